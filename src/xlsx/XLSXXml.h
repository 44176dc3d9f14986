#pragma once
#include <QByteArray>
#include <QString>
#include <cstring>

#include "xlsx/XLSXPackage.h"

struct _xmlTextReader;

namespace orv::xlsx {

// A pull parser over one part: no network, no DTD (a document with one is refused, so no
// entity is ever declared or expanded), errors raised as EXLSXError with the parser's message.
class TXmlReader {
public:
    enum TNodeKind { nkOther, nkElement, nkEndElement, nkText };

    explicit TXmlReader(TXLSXPartStream& stream);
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

    // Text content of the current element (text, CDATA and whitespace of its descendants), the
    // reader left on its end. With textName, only text inside elements of that name counts;
    // elements named skipName are left out with their content.
    QByteArray ReadElementText(const char* textName = nullptr, const char* skipName = nullptr);

    [[noreturn]] void Fail(TXLSXErrorCode code, const QString& detail) const;
    const QString& PartName() const { return FStream.Name(); }

private:
    static int ReadCallback(void* context, char* buffer, int len);
    [[noreturn]] void RaiseParserError() const;

    TXLSXPartStream& FStream;
    _xmlTextReader* FReader = nullptr;
    TNodeKind FKind = nkOther;
    bool FStreamFailed = false;
    QString FParserMessage;
    bool FParserFatal = false;
    friend void CollectXmlError(void*, void*);
};

}  // namespace orv::xlsx
