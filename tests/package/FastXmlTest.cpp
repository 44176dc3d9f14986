// The fast scanner of the large parts against libxml2: the same callbacks for the documents it
// takes, and the full parser for every document it must not judge.
#include <gtest/gtest.h>

#include <stdexcept>

#include "package/PartXml.h"
#include "support/TestPackage.h"
#include "xlsx/XLSXError.h"
#include "xlsx/XLSXReader.h"

namespace orv::package {
namespace {

namespace test = xlsx::test;
using xlsx::EXLSXError;
using xlsx::ReadFirstSheetFromBuffer;

// The callbacks as one text; neighbouring character data is joined, as the handlers do. A
// name in a namespace is written "{uri}name".
class RecordingHandler : public TXmlSaxHandler {
public:
    static std::string Qualified(const char* uri, const char* name) {
        return *uri ? "{" + std::string(uri) + "}" + name : std::string(name);
    }
    void StartElement(const char* name, const TAttribute* attrs, int count) override {
        Flush();
        Log += "<" + Qualified(ElementUri(), name);
        for (int i = 0; i < count; ++i)
            Log += " " + Qualified(attrs[i].Uri, attrs[i].Name) + "=[" +
                   std::string(attrs[i].Value, size_t(attrs[i].Length)) + "]";
        Log += ">";
    }
    void EndElement(const char* name) override {
        Flush();
        Log += "</" + Qualified(ElementUri(), name) + ">";
    }
    void Characters(const char* data, int length) override { Text.append(data, size_t(length)); }
    void Flush() {
        if (!Text.empty()) Log += "{" + Text + "}";
        Text.clear();
    }
    std::string Log, Text;
};

enum class Outcome { Same, Deferred };

// Parses the document both ways; returns what the fast scanner did and checks that what it
// delivered equals libxml2's callbacks.
Outcome Compare(const std::string& doc, std::string* fastLog = nullptr) {
    const QByteArray zip = test::ZipParts({{"p.xml", doc}});  // the package reads it in place
    const auto package = TZipPackage::FromBuffer(zip);
    RecordingHandler full, fast;
    bool fullFailed = false;
    try {
        ParseSax(*package->OpenPart("p.xml", 1 << 20), full);
    } catch (const EPackageError&) {
        fullFailed = true;
    }
    full.Flush();
    try {
        ParseSaxFast(*package->OpenPart("p.xml", 1 << 20), fast);
    } catch (const TNeedsFullParser&) {
        return Outcome::Deferred;
    }
    fast.Flush();
    EXPECT_FALSE(fullFailed) << "the fast scanner took a document libxml2 refuses: " << doc;
    EXPECT_EQ(fast.Log, full.Log) << doc;
    if (fastLog) *fastLog = fast.Log;
    return Outcome::Same;
}

TEST(FastXml, TakesPlainDocumentsWithLibxml2sCallbacks) {
    const std::string taken[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<a xmlns=\"u\" "
        "xmlns:r=\"v\"><b r:id=\"x\" c='y'>t&amp;&lt;&gt;&quot;&apos;&#1046;&#x41;</b><c/>"
        "<![CDATA[<x>&amp;]]></a>",
        "\xEF\xBB\xBF<x:a xmlns:x=\"u\"><x:b x:v=\"1&#10;2\tz\nw\">a\tb\nc</x:b></x:a>",
        "<!-- c --><?pi data?><a>1<!--x-->2<?p?></a><!-- end -->\n",
        "<a t=\"Книга «покупок»\">ООО «Ромашка» 😀</a>",
        "<a  x = \"1>2\"\n y='say \"hi\"'\r\n></a >",
        "<?xml version='1.0'?><a xml:space=\"preserve\"> </a>",
        "<sst xmlns=\"u\"><si><t>one</t></si><si><r><t>tw</t></r><r><t>o</t></r></si></sst>",
        // Namespaces: the same local name in two of them, a prefix declared again inside, a
        // default namespace taken away, attributes without a prefix in none.
        "<o:c xmlns:o=\"uo\" xmlns:c=\"uc\" o:t=\"float\" c:t=\"error\" t=\"1\">"
        "<o:p xmlns:o=\"inner\" o:t=\"2\"/><o:p/></o:c>",
        "<a xmlns=\"d\"><b xmlns=\"\"><c/></b><c xml:lang=\"ru\"/></a>",
        // Tags as a sheet has them, in a default namespace: empty values, either quote, the
        // other quote inside a value, names with digits, "." and "-", more attributes than
        // the plainest tags have, an empty element with attributes.
        "<w xmlns=\"s\"><row r=\"1\" x.y-2=\"\" q='a\"b' z=\"it's\"><c r=\"A1\" s=\"0\" t=\"n\">"
        "<v>1</v></c><c r=\"B1\" s=\"1\"/></row><r a=\"1\" b=\"2\" c=\"3\" d=\"4\" e=\"5\" "
        "f=\"6\" g=\"7\" h=\"8\" i=\"9\"/></w>",
    };
    for (const std::string& doc : taken) EXPECT_EQ(Compare(doc), Outcome::Same) << doc;
    std::string log;
    Compare(taken[1], &log);
    EXPECT_EQ(log, "<{u}a><{u}b {u}v=[1\n2 z w]>{a\tb\nc}</{u}b></{u}a>");  // values normalized
    Compare(taken[7], &log);
    EXPECT_EQ(log,
              "<{uo}c {uo}t=[float] {uc}t=[error] t=[1]><{inner}p {inner}t=[2]></{inner}p>"
              "<{uo}p></{uo}p></{uo}c>");
}

TEST(FastXml, LeavesEverythingElseToLibxml2) {
    const std::string deferred[] = {
        "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?><a/>",
        "<a>one\r\ntwo</a>",                      // line ends inside text
        "<a v=\"x\ry\"/>",                        // and inside values
        "<a>\x01</a>",                            // a control character
        "<a>\xC3\x28</a>",                        // broken UTF-8
        "<a>\xC0\xAF</a>",                        // an overlong form
        "<a>\xED\xA0\x80</a>",                    // a surrogate
        "<p:a/>",                                 // an undeclared prefix
        "<a><b></a></b>",                         // crossed tags
        "<a>",                                    // unclosed
        "<a x=\"1\" x=\"2\"/>",                   // a repeated attribute
        "<a>&nbsp;</a>",                          // an entity no DTD declared
        "<a x=\"<\"/>",                           // "<" in a value
        "<a>]]></a>",                             // "]]>" in text
        "<a/>text",                               // text after the root
        "<a/><b/>",                               // two roots
        "<!-- a -- b --><a/>",                    // "--" in a comment
        "",                                       // nothing
        "<a/><?xml version=\"1.0\"?>",            // a declaration not at the start
        " <?xml version=\"1.0\"?><a/>",           // not even after white space
        "<a>&#0;</a>",                            // a reference to no XML character
        "<a x=\"1\"y=\"2\"/>",                    // attributes not apart
        "<a x=\"1\" y='2' x='3'/>",               // repeated, in the other quotes
        "<a x=1/>",                               // a value without quotes
        "<a x=\"1\"/ >",                          // a broken empty tag
        std::string("\xFF\xFE<\0a\0/\0>\0", 10),  // UTF-16
        // the same attribute by two prefixes, and an undeclared prefix of an attribute
        "<a xmlns:p=\"u\" xmlns:q=\"u\" p:x=\"1\" q:x=\"2\"/>",
        "<a xmlns:p=\"u\"><b p:x=\"1\"/><c q:x=\"1\"/></a>",
    };
    for (const std::string& doc : deferred) EXPECT_EQ(Compare(doc), Outcome::Deferred) << doc;
    // Nesting beyond what the scanner judges is left to libxml2 as well.
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "<a>";
    for (int i = 0; i < 300; ++i) deep += "</a>";
    EXPECT_EQ(Compare(deep), Outcome::Deferred);
}

// A part the scanner leaves to libxml2 is read again from its start by a fresh handler: raw
// line ends in a shared string and in an inline string come out as libxml2 gives them.
TEST(FastXml, ReaderParsesADeferredPartAgainWithLibxml2) {
    test::TBook b;
    b.SharedItems = "<si><t>a\r\nb</t></si><si><t>c</t></si>";
    b.SheetData =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
        "<c r=\"C1\" t=\"inlineStr\"><is><t>d\re</t></is></c><c r=\"D1\"><v>7</v></c></row>";
    const TSheetStore s = ReadFirstSheetFromBuffer(test::MakeBook(b));
    EXPECT_EQ(s.Value(1, 1).AsWide(), QStringLiteral("a\nb"));
    EXPECT_EQ(s.Value(1, 2).AsWide(), QStringLiteral("c"));
    EXPECT_EQ(s.Value(1, 3).AsWide(), QStringLiteral("d\ne"));
    EXPECT_EQ(s.Value(1, 4).AsDouble(), 7);
    EXPECT_EQ(s.CellCount(), 4u);

    // The second attempt starts from the shared strings alone: an inline string read by the
    // first is no shared string to refer to.
    b.SheetData =
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>x</t></is></c>"
        "<c r=\"B1\" t=\"inlineStr\"><is><t>d\re</t></is></c>"
        "<c r=\"C1\" t=\"s\"><v>2</v></c></row>";
    EXPECT_THROW(ReadFirstSheetFromBuffer(test::MakeBook(b)), EXLSXError);
}

// ---- a large part, scanned on a thread of its own ----

// Stops the parse with an error of its own after `limit` callbacks, as a handler refusing a
// cell does.
class StoppingHandler : public RecordingHandler {
public:
    explicit StoppingHandler(size_t limit) : FLimit(limit) {}
    void StartElement(const char* name, const TAttribute* attrs, int count) override {
        Count();
        RecordingHandler::StartElement(name, attrs, count);
    }
    void EndElement(const char* name) override {
        Count();
        RecordingHandler::EndElement(name);
    }
    void Characters(const char* data, int length) override {
        Count();
        RecordingHandler::Characters(data, length);
    }

private:
    void Count() {
        if (++FCalls > FLimit) throw std::runtime_error("stopped by the handler");
    }
    size_t FLimit;
    size_t FCalls = 0;
};

struct TScan {
    std::string Log;
    std::string Failure;  // "deferred", the error's text, or empty
};

// Scans the part with the given handler, on this thread or (reading ahead) on two.
TScan Scan(const QByteArray& zip, bool twoThreads, RecordingHandler& handler) {
    const auto package = TZipPackage::FromBuffer(zip);
    auto stream = package->OpenPart(QStringLiteral("p.xml"), int64_t(1) << 30);
    if (twoThreads) {
        stream->StartReadAhead();
        EXPECT_TRUE(stream->ReadsAhead());
    }
    TScan r;
    try {
        ParseSaxFast(*stream, handler);
    } catch (const TNeedsFullParser&) {
        r.Failure = "deferred";
    } catch (const std::exception& e) {
        r.Failure = e.what();
    }
    handler.Flush();
    r.Log = handler.Log;
    return r;
}

// A part of several MiB: namespaces, prefixed and plain names, values with references and
// white space to normalize, text with references, CDATA, comments and long text runs.
std::string LargeDocument(const std::string& middle = std::string()) {
    std::string doc =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<w:root xmlns:w=\"uw\" xmlns=\"ud\">";
    for (int i = 0; i < 60000; ++i) {
        const std::string n = std::to_string(i);
        doc += "<row r=\"" + n + "\" w:spans=\"1:3\"><c r=\"A" + n +
               "\" t=\"s\" a=\"x&amp;y\tz\"><v>" + n + "</v></c><c r=\"B" + n +
               "\"><is><t>Книга &lt;" + n + "&gt; ООО «Ромашка»</t></is></c>";
        if (i % 1000 == 7) doc += "<!-- note --><![CDATA[<raw>&]]>" + std::string(5000, 'x');
        doc += "</row>";
        if (i == 40000) doc += middle;
    }
    return doc + "</w:root>";
}

TEST(FastXml, ALargePartScannedOnTwoThreadsGivesTheSameCallbacksAndFailures) {
    const std::string doc = LargeDocument();
    ASSERT_GT(doc.size(), size_t(6) << 20);
    const QByteArray zip = test::ZipParts({{"p.xml", doc}});
    {
        RecordingHandler one, two;
        const TScan a = Scan(zip, false, one), b = Scan(zip, true, two);
        EXPECT_EQ(a.Failure, "");
        EXPECT_EQ(b.Failure, "");
        EXPECT_TRUE(a.Log == b.Log);
    }
    // The handler stops the parse early, late, and on the very first callback.
    for (size_t limit : {size_t(0), size_t(1000), size_t(500000)}) {
        StoppingHandler one(limit), two(limit);
        const TScan a = Scan(zip, false, one), b = Scan(zip, true, two);
        EXPECT_EQ(a.Failure, "stopped by the handler");
        EXPECT_EQ(b.Failure, a.Failure) << limit;
        EXPECT_TRUE(a.Log == b.Log) << limit;
    }
    // A construct the scanner leaves to libxml2 deep in the part: the same callbacks up to it.
    {
        const QByteArray deferring = test::ZipParts({{"p.xml", LargeDocument("<q:x/>")}});
        RecordingHandler one, two;
        const TScan a = Scan(deferring, false, one), b = Scan(deferring, true, two);
        EXPECT_EQ(a.Failure, "deferred");
        EXPECT_EQ(b.Failure, "deferred");
        EXPECT_GT(a.Log.size(), size_t(1) << 20);
        EXPECT_TRUE(a.Log == b.Log);
    }
    // Damaged deflate data: the same callbacks, then the same failure of the stream.
    {
        QByteArray damaged = zip;
        for (int i = 0; i < 64; ++i)
            damaged[damaged.size() / 2 + i] = char(damaged[damaged.size() / 2 + i] ^ 0x5A);
        RecordingHandler one, two;
        const TScan a = Scan(damaged, false, one), b = Scan(damaged, true, two);
        EXPECT_NE(a.Failure, "");
        EXPECT_EQ(b.Failure, a.Failure);
        EXPECT_TRUE(a.Log == b.Log);
    }
}

}  // namespace
}  // namespace orv::package
