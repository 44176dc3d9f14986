// The validator over libxml2: loading, the schema cache, reasons, and untrusted input.
#include <gtest/gtest.h>
#include <libxml/parserInternals.h>

#include <QFile>
#include <QTemporaryDir>

#include "common/CodePage.h"
#include "support/TestKit.h"
#include "validate/XSDValidator.h"

namespace orv {
namespace {

// Admits <Корень Код="NN"><Элемент/>*</Корень> in no namespace.
const QString kRootSchema = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" elementFormDefault=\"qualified\">\n"
    "  <xs:element name=\"Корень\">\n"
    "    <xs:complexType>\n"
    "      <xs:sequence>\n"
    "        <xs:element name=\"Элемент\" minOccurs=\"0\" maxOccurs=\"unbounded\">\n"
    "          <xs:complexType><xs:attribute name=\"Код\" use=\"required\">\n"
    "            <xs:simpleType><xs:restriction base=\"xs:string\">\n"
    "              <xs:pattern value=\"[0-9]{2}\"/>\n"
    "            </xs:restriction></xs:simpleType>\n"
    "          </xs:attribute></xs:complexType>\n"
    "        </xs:element>\n"
    "      </xs:sequence>\n"
    "    </xs:complexType>\n"
    "  </xs:element>\n"
    "</xs:schema>\n");

// Builds the smallest schema that declares one global element of any content, with a
// targetNamespace only when one is given; SchemaOf("c", "urn:c") declares c in urn:c, and
// SchemaOf("a") declares a in the empty namespace.
QString SchemaOf(const QString& element, const QString& targetNamespace = QString()) {
    const QString ns = targetNamespace.isEmpty()
                           ? QString()
                           : QStringLiteral(" targetNamespace=\"%1\"").arg(targetNamespace);
    // %1 takes the namespace attribute, or nothing, and %2 the element name; the two-argument arg
    // fills both in one pass.
    return QStringLiteral(
               "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"%1>"
               "<xs:element name=\"%2\"/></xs:schema>")
        .arg(ns, element);
}

using test::WriteFile;

TEST(XSDValidator, ValidatesAgainstTheSchemaAndReportsTheFirstErrorWithItsLine) {
    TXSDValidator v;
    EXPECT_EQ(v.Error(), QString());
    ASSERT_TRUE(v.AddXsd(kRootSchema)) << v.Error().toStdString();

    ASSERT_TRUE(v.ParseXml(QStringLiteral("<Корень>\n<Элемент Код=\"01\"/>\n</Корень>")));
    EXPECT_TRUE(v.Valid()) << v.Error().toStdString();
    EXPECT_EQ(v.Error(), QString());

    ASSERT_TRUE(v.ParseXml(QStringLiteral(
        "<Корень>\n<Элемент Код=\"01\"/>\n<Элемент Код=\"1\"/>\n<Элемент/>\n</Корень>")));
    EXPECT_FALSE(v.Valid());
    EXPECT_EQ(v.Error(),
              QStringLiteral("Строка 3: Element 'Элемент', attribute 'Код': [facet 'pattern'] "
                             "The value '1' is not accepted by the pattern '[0-9]{2}'."));
}

TEST(XSDValidator, NotWellFormedGivesTheParseReasonAndNoDocument) {
    TXSDValidator v;
    ASSERT_TRUE(v.AddXsd(kRootSchema));
    EXPECT_FALSE(v.ParseXml(QStringLiteral("<Корень>\n<Элемент Код=\"01\">\n</Корень>")));
    EXPECT_EQ(v.Error(),
              QStringLiteral("Строка 3: Документ XML построен неверно: закрывающий тег не "
                             "совпадает с открытым элементом (Opening and ending tag mismatch: "
                             "Элемент line 2 and Корень)"));
    EXPECT_EQ(v.XmlDoc(), nullptr);
    EXPECT_FALSE(v.Valid());
    // Valid on a missing document puts its own message in Error, replacing the parse reason read
    // just above.
    EXPECT_EQ(v.Error(), QStringLiteral("Документ XML не загружен"));

    // An undeclared prefix is an error too, as for any namespace-aware parser.
    EXPECT_FALSE(v.ParseXml(QStringLiteral("<Корень>\n<x:Элемент/></Корень>")));
    EXPECT_TRUE(v.Error().startsWith(QStringLiteral("Строка 2: "))) << v.Error().toStdString();
}

// Neither a successful ParseXml nor a successful Valid clears Error, so the reason of the earlier
// failure is still there afterwards.
TEST(XSDValidator, SuccessKeepsTheReasonOfAnEarlierFailure) {
    TXSDValidator v;
    ASSERT_TRUE(v.AddXsd(kRootSchema));
    EXPECT_FALSE(v.ParseXml(QStringLiteral("<Корень>")));
    const QString reason = v.Error();
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(v.ParseXml(QStringLiteral("<Корень/>")));
    EXPECT_TRUE(v.Valid());
    EXPECT_EQ(v.Error(), reason);
}

// The file's bytes are windows-1251 and say so in their declaration. The same text passed to
// ParseXml as a decoded QString still carries that declaration, yet it is expected to parse and
// validate too.
TEST(XSDValidator, ReadsFilesInTheirDeclaredEncodingAndTextsAsDecoded) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString doc = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<Корень><Элемент "
        "Код=\"12\"/></Корень>");
    ASSERT_TRUE(WriteFile(dir.filePath("schema.xsd"), EncodeCp1251(kRootSchema)));
    ASSERT_TRUE(WriteFile(dir.filePath("doc 1251.xml"), EncodeCp1251(doc)));

    TXSDValidator v;
    ASSERT_TRUE(v.AddXsdFile(dir.filePath("schema.xsd"))) << v.Error().toStdString();
    ASSERT_TRUE(v.ParseXmlFile(dir.filePath("doc 1251.xml"))) << v.Error().toStdString();
    EXPECT_TRUE(v.Valid()) << v.Error().toStdString();
    // The same text given decoded: its declaration no longer describes its bytes.
    ASSERT_TRUE(v.ParseXml(doc)) << v.Error().toStdString();
    EXPECT_TRUE(v.Valid()) << v.Error().toStdString();

    // A failed read names the path in Error and leaves no document, even though the previous parse
    // succeeded.
    EXPECT_FALSE(v.ParseXmlFile(dir.filePath("missing.xml")));
    EXPECT_TRUE(v.Error().contains(dir.filePath("missing.xml"))) << v.Error().toStdString();
    EXPECT_EQ(v.XmlDoc(), nullptr);
    EXPECT_FALSE(v.AddXsdFile(dir.filePath("missing.xsd")));
}

TEST(XSDValidator, SchemaThatDoesNotCompileIsRefused) {
    TXSDValidator v;
    EXPECT_FALSE(
        v.AddXsd(QStringLiteral("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
                                "<xs:element name=\"a\" type=\"НетТакогоТипа\"/></xs:schema>")));
    EXPECT_TRUE(v.Error().startsWith(QStringLiteral("Строка 2: "))) << v.Error().toStdString();
    EXPECT_TRUE(v.Error().contains(QStringLiteral("НетТакогоТипа"))) << v.Error().toStdString();

    EXPECT_FALSE(v.AddXsd(QStringLiteral("<xs:schema")));
    EXPECT_FALSE(v.Error().isEmpty());

    // Nothing was added: a document has no schema to be checked against.
    ASSERT_TRUE(v.ParseXml(QStringLiteral("<a/>")));
    // Both AddXsd calls failed, so no schema exists for the empty namespace and Valid refuses with
    // that namespace, quoted as ''.
    EXPECT_FALSE(v.Valid());
    EXPECT_EQ(v.Error(), QStringLiteral("Нет схемы XML для пространства имен ''"));
}

// Each AddXsd stores its schema under its targetNamespace, and a later schema for the same
// namespace replaces the earlier one. So after a, urn:c and b, the empty namespace admits only b,
// and urn:c admits only c.
TEST(XSDValidator, SchemaCacheIsKeyedByTargetNamespace) {
    TXSDValidator v;
    ASSERT_TRUE(v.AddXsd(SchemaOf("a")));
    ASSERT_TRUE(v.AddXsd(SchemaOf("c", "urn:c")));
    ASSERT_TRUE(v.AddXsd(SchemaOf("b")));  // replaces the schema of the empty namespace

    const struct {
        const char* Xml;
        bool Valid;
    } cases[] = {
        {"<a/>", false},
        {"<b/>", true},
        {"<c xmlns=\"urn:c\"/>", true},
        {"<b xmlns=\"urn:c\"/>", false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(v.ParseXml(QString::fromUtf8(c.Xml)));
        EXPECT_EQ(v.Valid(), c.Valid) << c.Xml << ": " << v.Error().toStdString();
    }
    // A namespace with no stored schema is reported by name, here urn:d.
    ASSERT_TRUE(v.ParseXml(QStringLiteral("<d xmlns=\"urn:d\"/>")));
    EXPECT_FALSE(v.Valid());
    EXPECT_EQ(v.Error(), QStringLiteral("Нет схемы XML для пространства имен 'urn:d'"));
}

// Records every resource libxml2 asks its entity loader for, and refuses it.
QStringList gRequested;
// Returning nullptr refuses every request. A null url is recorded as "(null)", so the test can
// still see that a request was made.
xmlParserInputPtr RecordingLoader(const char* url, const char*, xmlParserCtxtPtr) {
    gRequested << QString::fromUtf8(url != nullptr ? url : "(null)");
    return nullptr;
}

// Writes the files an external entity could point at. The fixture swaps libxml2's process-wide
// entity loader for the recording one and restores the saved loader in TearDown, so later tests
// see the original.
class ExternalEntities : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        ASSERT_TRUE(WriteFile(FDir.filePath("secret.txt"), "TOP-SECRET"));
        ASSERT_TRUE(WriteFile(FDir.filePath("params.dtd"), "<!ENTITY leak \"TOP-SECRET\">"));
        FSaved = xmlGetExternalEntityLoader();
        xmlSetExternalEntityLoader(RecordingLoader);
        // The list is global, so it is emptied for each test, and any request it holds comes from
        // this test alone.
        gRequested.clear();
    }
    void TearDown() override { xmlSetExternalEntityLoader(FSaved); }

    QString Url(const char* name) const {
        return QStringLiteral("file://") + FDir.filePath(QString::fromUtf8(name));
    }

    QTemporaryDir FDir;
    xmlExternalEntityLoader FSaved = nullptr;
};

// The DOCTYPE names an external subset, an external general entity and an external parameter
// entity. Both the string and the file path must parse without any of them being fetched.
TEST_F(ExternalEntities, AreNeverRead) {
    const QString xml = QStringLiteral(
                            "<?xml version=\"1.0\"?>\n"
                            "<!DOCTYPE Корень SYSTEM \"%3\" [\n"
                            "  <!ENTITY secret SYSTEM \"%1\">\n"
                            "  <!ENTITY % params SYSTEM \"%2\">\n"
                            "  %params;\n"
                            "]>\n"
                            "<Корень><Элемент Код=\"01\"/>&secret;</Корень>\n")
                            .arg(Url("secret.txt"), Url("params.dtd"), Url("outer.dtd"));
    ASSERT_TRUE(WriteFile(FDir.filePath("doc.xml"), xml.toUtf8()));

    TXSDValidator v;
    ASSERT_TRUE(v.AddXsd(kRootSchema));
    for (bool fromFile : {false, true}) {
        // Well-formed as it stands: the declarations are read, their targets are not.
        const bool parsed = fromFile ? v.ParseXmlFile(FDir.filePath("doc.xml")) : v.ParseXml(xml);
        ASSERT_TRUE(parsed) << v.Error().toStdString();
        // The result is ignored. Validation is run only so that the checks below also cover
        // anything it might load.
        v.Valid();
        // The root's text content is empty: Элемент has no text, and &secret; did not expand into
        // TOP-SECRET.
        xmlChar* content = xmlNodeGetContent(xmlDocGetRootElement(v.XmlDoc()));
        EXPECT_EQ(QString::fromUtf8(reinterpret_cast<const char*>(content)), QString());
        xmlFree(content);
        EXPECT_FALSE(v.Error().contains(QStringLiteral("TOP-SECRET")));
        EXPECT_TRUE(gRequested.isEmpty()) << gRequested.join(' ').toStdString();
    }
}

// Every case goes beyond 65535, the largest line a 16-bit field can hold, to show that reported
// lines are not cut to that range.
TEST(XSDValidator, LineNumbersPastTheShortRange) {
    // An attribute error and an element error beyond line 65535.
    const struct {
        const char* Last;
        int Line;
    } cases[] = {
        {"<Элемент Код=\"x\"/>\n", 70002},
        {"<Элемент Код=\"01\"/>\n\n<Лишний/>\n", 70004},
    };
    for (const auto& c : cases) {
        QString xml = QStringLiteral("<Корень>\n");
        for (int i = 0; i < 70000; ++i) xml += QStringLiteral("<Элемент Код=\"01\"/>\n");
        xml += QString::fromUtf8(c.Last) + QStringLiteral("</Корень>\n");
        TXSDValidator v;
        ASSERT_TRUE(v.AddXsd(kRootSchema));
        ASSERT_TRUE(v.ParseXml(xml));
        EXPECT_FALSE(v.Valid());
        EXPECT_TRUE(v.Error().startsWith(QStringLiteral("Строка %1: ").arg(c.Line)))
            << v.Error().toStdString();
    }
    // A parse error there keeps the parser's own line.
    QString broken = QStringLiteral("<Корень>\n");
    for (int i = 0; i < 70000; ++i) broken += QStringLiteral("<Элемент Код=\"01\"/>\n");
    broken += QStringLiteral("<Элемент>\n</Корень>\n");
    TXSDValidator v;
    // No schema is added here; parsing fails before a schema is needed.
    EXPECT_FALSE(v.ParseXml(broken));
    EXPECT_TRUE(v.Error().startsWith(QStringLiteral("Строка 70003: "))) << v.Error().toStdString();
}

}  // namespace
}  // namespace orv
