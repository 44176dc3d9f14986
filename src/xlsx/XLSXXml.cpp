/*
 * Wraps libxml2's streaming text reader so that the rest of the XLSX code reads one part node by
 * node. The constructor hands libxml2 ReadCallback, which pulls bytes from the part stream, and a
 * structured error handler that records the parser's message. Read advances the parser, maps its
 * node types to four kinds and refuses any DTD or entity node. Stream and parser failures become
 * exceptions through RaiseParserError. Attribute and ReadElementText are built on Read, Depth and
 * NameIs.
 */
#include "xlsx/XLSXXml.h"

#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>

namespace orv::xlsx {

// Befriended by TXmlReader so that it can store the message, which RaiseParserError reports later;
// warnings fall below XML_ERR_ERROR and are dropped.
void CollectXmlError(void* context, void* errorPtr) {
    auto* self = static_cast<TXmlReader*>(context);
    auto* error = static_cast<xmlError*>(errorPtr);
    // Keep the first fatal error; a recoverable one only until a fatal one comes.
    if (!error || error->level < XML_ERR_ERROR) return;
    if (self->FParserFatal) return;
    self->FParserFatal = error->level == XML_ERR_FATAL;
    self->FParserMessage =
        QStringLiteral("line %1: %2")
            .arg(error->line)
            .arg(QString::fromUtf8(error->message ? error->message : "").trimmed());
}

namespace {

void StructuredErrorThunk(void* context, xmlErrorPtr error) { CollectXmlError(context, error); }

}  // namespace

// A negative count from the stream is flagged, so the stream's own failure is raised instead of
// whatever parse error libxml2 derives from the short read.
int TXmlReader::ReadCallback(void* context, char* buffer, int len) {
    auto* self = static_cast<TXmlReader*>(context);
    const int n = self->FStream.Read(buffer, len);
    if (n < 0) self->FStreamFailed = true;
    return n;
}

TXmlReader::TXmlReader(TXLSXPartStream& stream) : FStream(stream) {
    // No entity substitution, no DTD loading, no network; errors come to our handler only.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                        XML_PARSE_NOCDATA | XML_PARSE_COMPACT;
    // No close callback is given, so the parser never closes the stream; the stream is held by
    // reference and must outlive this reader.
    FReader = xmlReaderForIO(&TXmlReader::ReadCallback, nullptr, this, nullptr, nullptr, options);
    if (!FReader) Fail(EXLSX_BAD_XML, QStringLiteral("cannot create the XML parser"));
    xmlTextReaderSetStructuredErrorHandler(FReader, &StructuredErrorThunk, this);
}

TXmlReader::~TXmlReader() { xmlFreeTextReader(FReader); }

void TXmlReader::Fail(TXLSXErrorCode code, const QString& detail) const {
    throw EXLSXError(code, FStream.Name(), detail);
}

void TXmlReader::RaiseParserError() const {
    // Stream failure wins over the parser message, since a parse error after a failed read is only
    // its consequence.
    if (FStreamFailed) throw FStream.Failure();
    Fail(EXLSX_BAD_XML,
         FParserMessage.isEmpty() ? QStringLiteral("malformed XML") : FParserMessage);
}

bool TXmlReader::Read() {
    const int ret = xmlTextReaderRead(FReader);
    // The flag is checked even when libxml2 reports success, so a failed read is never mistaken
    // for a normal node or the end of the document.
    if (ret < 0 || FStreamFailed) RaiseParserError();
    if (ret == 0) {
        FKind = nkOther;
        return false;
    }
    switch (xmlTextReaderNodeType(FReader)) {
        case XML_READER_TYPE_ELEMENT:
            FKind = nkElement;
            break;
        case XML_READER_TYPE_END_ELEMENT:
            FKind = nkEndElement;
            break;
        case XML_READER_TYPE_TEXT:
        case XML_READER_TYPE_CDATA:
        case XML_READER_TYPE_WHITESPACE:
        case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
            FKind = nkText;
            break;
        case XML_READER_TYPE_DOCUMENT_TYPE:
        case XML_READER_TYPE_ENTITY_REFERENCE:
        case XML_READER_TYPE_ENTITY:
            // Fail never returns, so this case cannot fall through into default.
            Fail(EXLSX_BAD_XML, QStringLiteral("a document type declaration is not allowed"));
        default:
            FKind = nkOther;
            break;
    }
    return true;
}

bool TXmlReader::IsEmptyElement() const { return xmlTextReaderIsEmptyElement(FReader) == 1; }

int TXmlReader::Depth() const { return xmlTextReaderDepth(FReader); }

const char* TXmlReader::LocalName() const {
    const xmlChar* name = xmlTextReaderConstLocalName(FReader);
    return name ? reinterpret_cast<const char*>(name) : "";
}

const char* TXmlReader::Value() const {
    const xmlChar* value = xmlTextReaderConstValue(FReader);
    return value ? reinterpret_cast<const char*>(value) : "";
}

bool TXmlReader::MoveToNextAttribute() { return xmlTextReaderMoveToNextAttribute(FReader) == 1; }

void TXmlReader::MoveToElement() { xmlTextReaderMoveToElement(FReader); }

// Scans the attributes from the first. A present but empty attribute yields an empty non-null
// array, and a missing one a null array. MoveToElement puts the reader back on the element so
// later Depth and IsEmptyElement calls refer to it.
QByteArray TXmlReader::Attribute(const char* localName) {
    QByteArray result;
    while (MoveToNextAttribute()) {
        if (NameIs(localName)) {
            result = QByteArray(Value());
            break;
        }
    }
    MoveToElement();
    return result;
}

QByteArray TXmlReader::ReadElementText(const char* textName, const char* skipName) {
    QByteArray text;
    if (IsEmptyElement()) return text;
    const int depth = Depth();
    int skipDepth = -1;                     // depth of the skipped element we are in, or -1
    // Without textName every text node counts, so the text depth starts as already inside.
    int textDepth = textName ? -1 : depth;  // depth of the text element we are in, or -1
    while (Read()) {
        if (FKind == nkEndElement) {
            const int d = Depth();
            if (d == depth) return text;
            if (d == skipDepth) skipDepth = -1;
            if (textName && d == textDepth) textDepth = -1;
        } else if (FKind == nkElement) {
            // An empty element produces no end node, so recording its depth would never be
            // cleared.
            if (IsEmptyElement()) continue;
            if (skipDepth < 0 && skipName && NameIs(skipName))
                skipDepth = Depth();
            else if (textName && textDepth < 0 && NameIs(textName))
                textDepth = Depth();
        } else if (FKind == nkText && skipDepth < 0 && textDepth >= 0) {
            text += Value();
        }
    }
    // Reached only when the document ends before the element's end tag.
    Fail(EXLSX_BAD_XML, QStringLiteral("the document ends inside an element"));
}

}  // namespace orv::xlsx
