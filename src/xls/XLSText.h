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

// The byte strings of Excel 5.0/95 (BIFF5 and BIFF7): a count of 1 or 2 bytes, then that many
// 8-bit characters in the workbook's code page, without an option byte.
QString ReadByteString(TByteCursor& c, int countBytes, int codePage);

// A text that becomes a cell value: 16-bit characters as UTF-16, 8-bit ones kept as bytes.
struct TCellText {
    bool Wide = false;
    QString WideText;
    QByteArray AnsiText;
};
void ReadCellChars(TByteCursor& c, size_t cch, TCellText& out);
// The cch 8-bit characters of an Excel 5.0/95 cell text (no option byte), kept as bytes.
void ReadCellBytes(TByteCursor& c, size_t cch, TCellText& out);

}  // namespace orv::xls
