#include "book/BookOutput.h"

#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <QDir>
#include <QSaveFile>
#include <QTemporaryFile>
#include <array>
#include <cstdint>
#include <cstring>

#include "common/CodePage.h"

namespace orv {

namespace {

const char kEncoding[] = "windows-1251";
// Indentation of the nesting levels: "Файл" 0, "Документ" 1, book element 2, book line 3.
const char kIndent2[] = "    ";
const char kIndent3[] = "      ";

xmlNodePtr N(TXMLBookOutput::Node aNode) { return static_cast<xmlNodePtr>(aNode); }
const xmlChar* X(const char* aText) { return reinterpret_cast<const xmlChar*>(aText); }

int AppendToBytes(void* aContext, const char* aBuffer, int aLength) {
    static_cast<QByteArray*>(aContext)->append(aBuffer, aLength);
    return aLength;
}

// windows-1251 byte of each UTF-16 code unit above 0x7F, 0 where the code page has none.
const std::array<uint8_t, 0x10000>& Cp1251Bytes() {
    static const std::array<uint8_t, 0x10000> table = [] {
        std::array<uint8_t, 0x10000> t{};
        for (int b = 0x80; b < 0x100; ++b) {
            const char byte = char(b);
            const QString decoded = DecodeCodePage(&byte, 1, 1251);
            if (decoded.size() == 1 && decoded.at(0).unicode() >= 0x80 &&
                decoded.at(0).unicode() != 0xFFFD)
                t[decoded.at(0).unicode()] = uint8_t(b);
        }
        return t;
    }();
    return table;
}

// UTF-8 to windows-1251 for libxml2's output buffers. A character the code page cannot hold
// answers -2, and libxml2 writes it as a character reference. Our own table instead of iconv:
// the conversion of every serialized line is on the hot path of long books.
int Utf8ToCp1251(unsigned char* aOut, int* aOutLen, const unsigned char* aIn, int* aInLen) {
    if (aIn == nullptr) {  // the call for heading bytes: windows-1251 has none
        *aOutLen = 0;
        *aInLen = 0;
        return 0;
    }
    const auto& table = Cp1251Bytes();
    const int inEnd = *aInLen, outEnd = *aOutLen;
    int i = 0, o = 0, result = 0;
    while (i < inEnd) {
        if (o >= outEnd) {
            result = -1;
            break;
        }
        const unsigned c = aIn[i];
        if (c < 0x80) {
            aOut[o++] = uint8_t(c);
            ++i;
            continue;
        }
        int length = 0;
        uint32_t code = 0;
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            code = c & 0x07;
        } else {
            result = -2;
            break;
        }
        if (i + length > inEnd) break;  // the rest of the sequence comes with the next call
        for (int k = 1; k < length; ++k) code = (code << 6) | (aIn[i + k] & 0x3F);
        const uint8_t byte = code < 0x10000 ? table[code] : 0;
        if (byte == 0) {
            result = -2;
            break;
        }
        aOut[o++] = byte;
        i += length;
    }
    *aInLen = i;
    *aOutLen = o;
    return result < 0 ? result : o;
}

char kEncoderName[] = "windows-1251";
xmlCharEncodingHandler kCp1251Encoder = [] {
    xmlCharEncodingHandler h{};
    h.name = kEncoderName;
    h.output = Utf8ToCp1251;
    return h;
}();

// A libxml2 output buffer that encodes into windows-1251; characters the code page cannot hold
// become character references. The encoder is not registered with libxml2, so other users of
// the library (parsing windows-1251 files) keep the library's own.
xmlOutputBufferPtr NewCp1251Output(xmlOutputWriteCallback aWrite, void* aContext) {
    return xmlOutputBufferCreateIO(aWrite, nullptr, aContext, &kCp1251Encoder);
}

// The node and its subtree in windows-1251, indented for its nesting level (its own first
// line is not indented). Empty with *aOk cleared when the encoder is missing.
QByteArray Dump(xmlDocPtr aDoc, xmlNodePtr aNode, int aLevel, bool* aOk) {
    QByteArray bytes;
    xmlOutputBufferPtr out = NewCp1251Output(AppendToBytes, &bytes);
    if (out == nullptr) {
        *aOk = false;
        return bytes;
    }
    xmlNodeDumpOutput(out, aDoc, aNode, aLevel, 1, nullptr);
    if (xmlOutputBufferClose(out) < 0) *aOk = false;
    return bytes;
}

// The start tag of a childless node: its dump "<X .../>" with the closing "/" dropped.
QByteArray StartTag(xmlDocPtr aDoc, xmlNodePtr aNode, bool* aOk) {
    QByteArray bytes = Dump(aDoc, aNode, 0, aOk);
    if (bytes.endsWith("/>")) bytes.remove(bytes.size() - 2, 1);
    return bytes;
}

QByteArray EndTag(xmlNodePtr aNode) {
    return "</" + EncodeCp1251(QString::fromUtf8(reinterpret_cast<const char*>(aNode->name))) + ">";
}

}  // namespace

// A book element: its childless node and the serialized lines written under it so far.
struct TXMLBookOutput::BookElement {
    xmlNodePtr Node = nullptr;
    std::unique_ptr<QTemporaryFile> Store;
    xmlOutputBufferPtr Out = nullptr;
    bool Failed = false;  // the store could not be created or written
    QString Error;
    qint64 Lines = 0;

    ~BookElement() {
        if (Out != nullptr) xmlOutputBufferClose(Out);
        if (Node != nullptr) xmlFreeNode(Node);
    }

    static int WriteToStore(void* aContext, const char* aBuffer, int aLength) {
        auto* self = static_cast<BookElement*>(aContext);
        if (self->Store->write(aBuffer, aLength) != aLength) {
            self->Fail(self->Store->errorString());
            return -1;
        }
        return aLength;
    }

    void Fail(const QString& aError) {
        if (!Failed) Error = aError;
        Failed = true;
    }

    // Opens the temporary store at the first line.
    bool EnsureStore() {
        if (Out != nullptr) return true;
        if (Failed) return false;
        Store = std::make_unique<QTemporaryFile>(QDir::tempPath() + "/orvenda-book-XXXXXX");
        if (!Store->open()) {
            Fail(Store->errorString());
            return false;
        }
        Out = NewCp1251Output(WriteToStore, this);
        if (Out == nullptr) Fail(QStringLiteral("нет кодировки windows-1251"));
        return Out != nullptr;
    }
};

TXMLBookOutput::TXMLBookOutput() {
    xmlDocPtr doc = xmlNewDoc(X("1.0"));
    // With the encoding declared on the document, libxml2 passes non-ASCII attribute text to
    // the encoder (which keeps Cyrillic) instead of writing every such character as a reference.
    doc->encoding = xmlStrdup(X(kEncoding));
    FDoc = doc;
    FRoot = xmlNewDocNode(doc, nullptr, X("Файл"), nullptr);
    FDocument = xmlNewDocNode(doc, nullptr, X("Документ"), nullptr);
}

TXMLBookOutput::~TXMLBookOutput() {
    if (FCurrentLine != nullptr) xmlFreeNode(N(FCurrentLine));
    FBooks.clear();
    xmlFreeNode(N(FDocument));
    xmlFreeNode(N(FRoot));
    xmlFreeDoc(static_cast<xmlDocPtr>(FDoc));
}

TXMLBookOutput::Node TXMLBookOutput::Book(const char* aName) {
    for (const auto& book : FBooks)
        if (xmlStrEqual(book->Node->name, X(aName))) return book->Node;
    auto book = std::make_unique<BookElement>();
    book->Node = xmlNewDocNode(static_cast<xmlDocPtr>(FDoc), nullptr, X(aName), nullptr);
    FBooks.push_back(std::move(book));
    return FBooks.back()->Node;
}

TXMLBookOutput::Node TXMLBookOutput::NewLine(const char* aBook, const char* aLine) {
    FinishLine();
    xmlNodePtr book = N(Book(aBook));
    for (const auto& b : FBooks)
        if (b->Node == book) FCurrentBook = b.get();
    FCurrentLine = xmlNewDocNode(static_cast<xmlDocPtr>(FDoc), nullptr, X(aLine), nullptr);
    return FCurrentLine;
}

void TXMLBookOutput::FinishLine() {
    if (FCurrentLine == nullptr) return;
    BookElement* book = FCurrentBook;
    if (book->EnsureStore()) {
        xmlOutputBufferWrite(book->Out, int(std::strlen(kIndent3)), kIndent3);
        xmlNodeDumpOutput(book->Out, static_cast<xmlDocPtr>(FDoc), N(FCurrentLine), 3, 1, nullptr);
        xmlOutputBufferWrite(book->Out, 1, "\n");
        ++book->Lines;
    }
    xmlFreeNode(N(FCurrentLine));
    FCurrentLine = nullptr;
    FCurrentBook = nullptr;
}

void TXMLBookOutput::SetAttr(Node aNode, const char* aName, const QString& aValue) {
    xmlSetProp(N(aNode), X(aName), X(aValue.toUtf8().constData()));
}

TXMLBookOutput::Node TXMLBookOutput::AppendChild(Node aParent, const char* aName) {
    return xmlNewChild(N(aParent), nullptr, X(aName), nullptr);
}

TXMLBookOutput::Node TXMLBookOutput::AppendTextChild(Node aParent, const char* aName,
                                                     const QString& aText) {
    // xmlNewTextChild escapes the text (xmlNewChild would parse entity references in it).
    return xmlNewTextChild(N(aParent), nullptr, X(aName), X(aText.toUtf8().constData()));
}

TXMLBookOutput::Node TXMLBookOutput::Child(Node aParent, const char* aName) {
    for (xmlNodePtr c = N(aParent)->children; c != nullptr; c = c->next)
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, X(aName))) return c;
    return AppendChild(aParent, aName);
}

bool TXMLBookOutput::Save(const QString& aFileName, QString* aError) {
    auto* doc = static_cast<xmlDocPtr>(FDoc);
    aError->clear();
    // A line that could not be stored is lost: such a document must not be written.
    for (const auto& book : FBooks)
        if (book->Failed) {
            *aError = book->Error;
            return false;
        }
    QSaveFile file(aFileName);
    if (!file.open(QIODevice::WriteOnly)) {
        *aError = file.errorString();
        return false;
    }
    bool ok = true;
    auto put = [&](const QByteArray& bytes) {
        if (ok && file.write(bytes) != bytes.size()) ok = false;
    };

    put(QByteArray("<?xml version=\"1.0\" encoding=\"") + kEncoding + "\"?>\n");
    put(StartTag(doc, N(FRoot), &ok) + "\n");
    if (FBooks.empty()) {
        put("  " + Dump(doc, N(FDocument), 1, &ok) + "\n");
    } else {
        put("  " + StartTag(doc, N(FDocument), &ok) + "\n");
        for (const auto& book : FBooks) {
            const bool holdsCurrent = FCurrentLine != nullptr && FCurrentBook == book.get();
            if (book->Lines == 0 && !holdsCurrent) {
                put(kIndent2 + Dump(doc, book->Node, 2, &ok) + "\n");
                continue;
            }
            put(kIndent2 + StartTag(doc, book->Node, &ok) + "\n");
            if (book->Lines > 0) {
                if (xmlOutputBufferFlush(book->Out) < 0 || !book->Store->flush())
                    book->Fail(book->Store->errorString());
                if (book->Failed) {
                    file.cancelWriting();
                    *aError = book->Error;
                    return false;
                }
                const qint64 end = book->Store->pos();
                book->Store->seek(0);
                while (ok && book->Store->pos() < end) {
                    const QByteArray chunk = book->Store->read(1 << 20);
                    if (chunk.isEmpty()) {
                        *aError = book->Store->errorString();
                        ok = false;
                    }
                    put(chunk);
                }
                book->Store->seek(end);
            }
            // The line still being written is part of the document as well.
            if (holdsCurrent) put(kIndent3 + Dump(doc, N(FCurrentLine), 3, &ok) + "\n");
            put(kIndent2 + EndTag(book->Node) + "\n");
        }
        put("  " + EndTag(N(FDocument)) + "\n");
    }
    put(EndTag(N(FRoot)) + "\n");

    if (!ok) {
        if (aError->isEmpty()) *aError = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *aError = file.errorString();
        return false;
    }
    return true;
}

}  // namespace orv
