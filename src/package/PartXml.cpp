/*
 * Reads the XML of package parts in one of two ways. TXmlReader is a pull reader: libxml2's text
 * reader pulls bytes from a TPartStream through ReadCallback, and Read sorts each node into
 * element, end, text or other. ParseSax is a push parse: chunks of the stream go to a libxml2 SAX2
 * parser, whose callbacks pass elements and text to a TXmlSaxHandler through a shared TSaxState.
 * Both keep the first fatal parser message for the error text, report a failed stream as the
 * stream's own failure, and reject document type declarations. ParseLargePart tries ParseSaxFast
 * first and parses the part again with ParseSax when that throws TNeedsFullParser.
 */
#include "package/PartXml.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>

#include <exception>
#include <vector>

namespace orv::package {

// Warnings are ignored. A non-fatal error's message is kept only until a later error replaces it,
// and once a fatal error is stored nothing replaces it. For example, an error and then a fatal
// error leave the fatal one's line and text.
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

// Adapts libxml2's handler signature to CollectXmlError, which takes untyped pointers.
void StructuredErrorThunk(void* context, xmlErrorPtr error) { CollectXmlError(context, error); }

}  // namespace

// A negative count is passed on to libxml2 so that it stops. The flag lets Read report the
// stream's own failure rather than the XML error that the cut-off input would cause.
int TXmlReader::ReadCallback(void* context, char* buffer, int len) {
    auto* self = static_cast<TXmlReader*>(context);
    const int n = self->FStream.Read(buffer, len);
    if (n < 0) self->FStreamFailed = true;
    return n;
}

TXmlReader::TXmlReader(TPartStream& stream) : FStream(stream) {
    // No entity substitution, no DTD loading, no network; errors come to our handler only.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                        XML_PARSE_NOCDATA | XML_PARSE_COMPACT;
    FReader = xmlReaderForIO(&TXmlReader::ReadCallback, nullptr, this, nullptr, nullptr, options);
    if (!FReader) Fail(EPACKAGE_BAD_XML, QStringLiteral("cannot create the XML parser"));
    // Fail throws on a null reader, so the handler is only set on a reader that exists.
    xmlTextReaderSetStructuredErrorHandler(FReader, &StructuredErrorThunk, this);
}

TXmlReader::~TXmlReader() { xmlFreeTextReader(FReader); }

void TXmlReader::Fail(TPackageErrorCode code, const QString& detail) const {
    throw EPackageError(code, FStream.Name(), detail);
}

// A stream failure wins over any collected message, because a truncated stream also shows up as
// malformed XML.
void TXmlReader::RaiseParserError() const {
    if (FStreamFailed) throw FStream.Failure();
    Fail(EPACKAGE_BAD_XML,
         FParserMessage.isEmpty() ? QStringLiteral("malformed XML") : FParserMessage);
}

// The check for a failure comes before the node type is read, so the node kind is never updated
// from a broken parse. At the end of the document this returns false with the kind reset to
// nkOther.
bool TXmlReader::Read() {
    const int ret = xmlTextReaderRead(FReader);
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
            // Fail throws, so control never falls through into the default case.
            Fail(EPACKAGE_BAD_XML, QStringLiteral("a document type declaration is not allowed"));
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

// Walks the attributes of the current element and returns an empty array when the name is absent,
// which cannot be told apart from an empty value. MoveToElement puts the reader back on the
// element, so Read and Depth work as before.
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

namespace {

// The state of one SAX parse; libxml2 hands it to every callback.
struct TSaxState {
    TSaxState(TXmlSaxHandler& handler, TPartStream& stream) : Handler(handler), Stream(stream) {}
    TXmlSaxHandler& Handler;
    TPartStream& Stream;
    xmlParserCtxtPtr Context = nullptr;
    std::exception_ptr Pending;  // an error raised in a callback, rethrown after the parse
    QString ParserMessage;
    bool ParserFatal = false;
    std::vector<TXmlSaxHandler::TAttribute> Attributes;

    // The first exception wins and later ones are dropped. Stopping the parser keeps libxml2 from
    // making further callbacks.
    void Stop(std::exception_ptr e) {
        if (!Pending) Pending = e;
        xmlStopParser(Context);
    }
};

// Depends on ParseSax setting _private to its TSaxState before it feeds the first chunk.
TSaxState& StateOf(void* ctx) {
    auto* context = static_cast<xmlParserCtxtPtr>(ctx);
    return *static_cast<TSaxState*>(context->_private);
}

// Exceptions are caught rather than allowed through libxml2's C frames. They are stored and
// rethrown by ParseSax after xmlParseChunk returns.
void SaxStartElement(void* ctx, const xmlChar* localName, const xmlChar*, const xmlChar* uri, int,
                     const xmlChar**, int count, int, const xmlChar** attributes) {
    TSaxState& st = StateOf(ctx);
    if (st.Pending) return;
    try {
        st.Attributes.resize(size_t(count));
        for (int i = 0; i < count; ++i) {
            // An attribute's value is not null-terminated, so its length is the end pointer minus
            // the start pointer. For a value of "abc", a[4] - a[3] is 3.
            const xmlChar** a = attributes + 5 * i;  // localname, prefix, URI, value, end
            st.Attributes[size_t(i)] = {reinterpret_cast<const char*>(a[0]),
                                        reinterpret_cast<const char*>(a[3]), int(a[4] - a[3]),
                                        a[2] ? reinterpret_cast<const char*>(a[2]) : ""};
        }
        // The URI is set first so the handler knows the element's namespace when StartElement or
        // EndElement runs.
        st.Handler.SetElementUri(reinterpret_cast<const char*>(uri));
        st.Handler.StartElement(reinterpret_cast<const char*>(localName), st.Attributes.data(),
                                count);
    } catch (...) {
        st.Stop(std::current_exception());
    }
}

void SaxEndElement(void* ctx, const xmlChar* localName, const xmlChar*, const xmlChar* uri) {
    TSaxState& st = StateOf(ctx);
    if (st.Pending) return;
    try {
        st.Handler.SetElementUri(reinterpret_cast<const char*>(uri));
        st.Handler.EndElement(reinterpret_cast<const char*>(localName));
    } catch (...) {
        st.Stop(std::current_exception());
    }
}

// The text of one node may arrive in several calls. CDATA blocks come here as well.
void SaxCharacters(void* ctx, const xmlChar* data, int length) {
    TSaxState& st = StateOf(ctx);
    if (st.Pending) return;
    try {
        st.Handler.Characters(reinterpret_cast<const char*>(data), length);
    } catch (...) {
        st.Stop(std::current_exception());
    }
}

// A document type declaration ends the parse: no part of a package has one, and without it no
// entity can be declared.
void SaxInternalSubset(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    TSaxState& st = StateOf(ctx);
    st.Stop(std::make_exception_ptr(
        EPackageError(EPACKAGE_BAD_XML, st.Stream.Name(),
                      QStringLiteral("a document type declaration is not allowed"))));
}

// Follows the same rule as CollectXmlError, but finds its state through the parser context.
void SaxError(void* ctx, xmlErrorPtr error) {
    auto* context = static_cast<xmlParserCtxtPtr>(ctx);
    if (!context || !error || error->level < XML_ERR_ERROR) return;
    TSaxState& st = *static_cast<TSaxState*>(context->_private);
    if (st.ParserFatal) return;
    st.ParserFatal = error->level == XML_ERR_FATAL;
    st.ParserMessage = QStringLiteral("line %1: %2")
                           .arg(error->line)
                           .arg(QString::fromUtf8(error->message ? error->message : "").trimmed());
}

}  // namespace

// The stream is fed in 64 KiB chunks, and a read of zero bytes is sent as the final chunk with the
// terminate flag set. For example, a 150 KiB part gives parses of 64, 64, 22 and 0 bytes.
void ParseSax(TPartStream& stream, TXmlSaxHandler& handler) {
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = &SaxStartElement;
    sax.endElementNs = &SaxEndElement;
    sax.characters = &SaxCharacters;
    sax.cdataBlock = &SaxCharacters;
    sax.internalSubset = &SaxInternalSubset;
    sax.serror = &SaxError;

    TSaxState st(handler, stream);
    // Frees the context and any document it built on every way out, including the exceptions
    // thrown below.
    struct TContextOwner {
        xmlParserCtxtPtr Ptr;
        ~TContextOwner() {
            if (Ptr) {
                xmlFreeDoc(Ptr->myDoc);
                xmlFreeParserCtxt(Ptr);
            }
        }
    } owner{xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr)};
    if (!owner.Ptr)
        throw EPackageError(EPACKAGE_BAD_XML, stream.Name(),
                            QStringLiteral("cannot create the parser"));
    st.Context = owner.Ptr;
    owner.Ptr->_private = &st;
    xmlCtxtUseOptions(owner.Ptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);

    std::vector<char> buffer(size_t(1) << 16);
    bool failed = false;
    for (;;) {
        const int n = stream.Read(buffer.data(), int(buffer.size()));
        if (n < 0) throw stream.Failure();
        const int ret = xmlParseChunk(owner.Ptr, buffer.data(), n, n == 0);
        // An error raised by the handler is rethrown before the well-formedness check, so it takes
        // the place of a generic parse error.
        if (st.Pending) std::rethrow_exception(st.Pending);
        stream.TellProgress();
        // Either a nonzero return or a document that is no longer well-formed ends the loop with
        // the collected message.
        if (ret != 0 || !owner.Ptr->wellFormed) {
            failed = true;
            break;
        }
        if (n == 0) break;
    }
    if (failed)
        throw EPackageError(
            EPACKAGE_BAD_XML, stream.Name(),
            st.ParserMessage.isEmpty() ? QStringLiteral("malformed XML") : st.ParserMessage);
}

// The part is opened with the maxSize cap. The fallback opens it again because the first stream
// has already been consumed, and it calls makeHandler again for that attempt. PartDone gets the
// declared size from the first open, and it runs only when one of the two parses succeeds.
void ParseLargePart(const TZipPackage& package, const QString& part, int64_t maxSize,
                    const std::function<TXmlSaxHandler&()>& makeHandler, TReadMeter* meter) {
    const auto open = [&] {
        auto stream = package.OpenPart(part, maxSize);
        if (meter) stream->SetProgress([meter](int64_t taken) { meter->Tell(taken); });
        stream->StartReadAhead();
        return stream;
    };
    int64_t size = 0;
    try {
        auto stream = open();
        size = stream->DeclaredSize();
        ParseSaxFast(*stream, makeHandler());
    } catch (const TNeedsFullParser&) {
        auto stream = open();
        ParseSax(*stream, makeHandler());
    }
    if (meter) meter->PartDone(size);
}

}  // namespace orv::package
