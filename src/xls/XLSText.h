#pragma once
#include <QByteArray>
#include <QString>

#include "xls/XLSCursor.h"

namespace orv::xls {

// The characters of a text field after its count: an option byte (bit 0: 16-bit characters)
// and cch characters. Names and format texts are decoded with the code page.
QString ReadXLChars(TByteCursor& c, size_t cch, int codePage);
// XLUnicodeString: a 2-byte count, then as ReadXLChars.
QString ReadXLString(TByteCursor& c, int codePage);
// ShortXLUnicodeString: a 1-byte count, then as ReadXLChars.
QString ReadShortXLString(TByteCursor& c, int codePage);

// A text that becomes a cell value: 16-bit characters as UTF-16, 8-bit ones kept as bytes.
struct TCellText {
    bool Wide = false;
    QString WideText;
    QByteArray AnsiText;
};
void ReadCellChars(TByteCursor& c, size_t cch, TCellText& out);

}  // namespace orv::xls
