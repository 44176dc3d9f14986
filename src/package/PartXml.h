#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstring>
#include <functional>

#include "package/ReadMeter.h"
#include "package/ZipPackage.h"

struct _xmlTextReader;

namespace orv::package {

// A pull parser over one part: no network, no DTD (a document with one is refused, so no
// entity is ever declared or expanded), errors raised as EPackageError with the parser's message.
class TXmlReader {
public:
    enum TNodeKind { nkOther, nkElement, nkEndElement, nkText };

    explicit TXmlReader(TPartStream& stream);
    ~TXmlReader();
    TXmlReader(const TXmlReader&) = delete;
    TXmlReader& operator=(const TXmlReader&) = delete;

    // The next node; false at the end of the document.
    bool Read();
    TNodeKind Kind() const { return FKind; }
    bool IsEmptyElement() const;
    int Depth() const;
    // Local name of the current element or attribute (no prefix), UTF-8.
    const char* LocalName() const;
    bool NameIs(const char* name) const { return std::strcmp(LocalName(), name) == 0; }
    // Text of a text node or value of the current attribute, UTF-8.
    const char* Value() const;

    // Attributes of the current element: MoveToNextAttribute walks them, MoveToElement returns.
    bool MoveToNextAttribute();
    void MoveToElement();
    // Value of the element's attribute with this local name; null when it has none.
    QByteArray Attribute(const char* localName);

    [[noreturn]] void Fail(TPackageErrorCode code, const QString& detail) const;
    const QString& PartName() const { return FStream.Name(); }

private:
    static int ReadCallback(void* context, char* buffer, int len);
    [[noreturn]] void RaiseParserError() const;

    TPartStream& FStream;
    _xmlTextReader* FReader = nullptr;
    TNodeKind FKind = nkOther;
    bool FStreamFailed = false;
    QString FParserMessage;
    bool FParserFatal = false;
    friend void CollectXmlError(void*, void*);
};

// Callbacks of a streaming (SAX) parse: faster than the pull parser, used for the large parts.
// A callback may throw EPackageError; the parse stops and the error reaches the caller of Parse.
class TXmlSaxHandler {
public:
    // An attribute: its local name (NUL-terminated), its value (Length bytes, UTF-8) and its
    // namespace name ("" for an unprefixed attribute).
    struct TAttribute {
        const char* Name;
        const char* Value;
        int Length;
        const char* Uri;
        bool NameIs(const char* n) const { return std::strcmp(Name, n) == 0; }
        bool ValueIs(const char* v) const {
            return int(std::strlen(v)) == Length && std::memcmp(Value, v, size_t(Length)) == 0;
        }
    };
    virtual ~TXmlSaxHandler() = default;
    virtual void StartElement(const char* localName, const TAttribute* attributes, int count) = 0;
    virtual void EndElement(const char* localName) = 0;
    virtual void Characters(const char* data, int length) = 0;

    // The namespace name of the element whose StartElement or EndElement runs ("" for none).
    // Namespace names (also those of attributes) stay in place, unchanged, for the whole parse,
    // so a handler may remember what it found at a place.
    const char* ElementUri() const { return FElementUri; }
    // Set by the parsers before each of those calls.
    void SetElementUri(const char* uri) { FElementUri = uri ? uri : ""; }

private:
    const char* FElementUri = "";
};

// Parses a large part (a worksheet, the shared strings, a spreadsheet's content) through the
// handler `makeHandler` returns: with the fast scanner, and when the scanner leaves the part to
// libxml2, once more from its start with libxml2, which decides. `makeHandler` is called for
// each attempt and returns a fresh handler (the scanner may have made callbacks before it
// gave up). Errors of the part's stream and of the handler come through as they are. A meter,
// when given, hears how far the parse has come, on this thread.
void ParseLargePart(const TZipPackage& package, const QString& part, int64_t maxSize,
                    const std::function<TXmlSaxHandler&()>& makeHandler,
                    TReadMeter* meter = nullptr);

// The two parses ParseLargePart tries (readers call ParseLargePart; the tests compare them).
// ParseSax parses a whole part with the same safety as TXmlReader (no network, no DTD, no
// entities).
void ParseSax(TPartStream& stream, TXmlSaxHandler& handler);

// Thrown by ParseSaxFast for a part it leaves to ParseSax; the handler may have had callbacks
// already, so the part is parsed again from its start with a fresh handler.
struct TNeedsFullParser {};

// The same callbacks as ParseSax, much faster, for parts in plain UTF-8 without unusual
// constructs; any other part ends in TNeedsFullParser. Errors of the stream and of the handler
// come through as they are. A part read ahead (a large one) is scanned on a thread of its own
// while the handler runs on the caller's: the callbacks and failures are the same.
void ParseSaxFast(TPartStream& stream, TXmlSaxHandler& handler);

}  // namespace orv::package
