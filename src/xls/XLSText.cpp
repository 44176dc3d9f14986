/*
 * Reads the counted text fields of BIFF records from a cursor: names and format texts are decoded
 * to QString with the workbook's code page, while cell texts keep 8-bit characters as raw bytes.
 */
#include "xls/XLSText.h"

#include "common/CodePage.h"

namespace orv::xls {

QString ReadXLChars(TByteCursor& c, size_t cch, int codePage) {
    const uint8_t options = c.U8();
    if (options & 0x01) return c.Utf16(cch);
    const uint8_t* p = c.Take(cch);
    // An empty field returns before the decoder is called.
    if (cch == 0) return QString();
    return DecodeCodePage(reinterpret_cast<const char*>(p), qsizetype(cch), codePage);
}

QString ReadXLString(TByteCursor& c, int codePage) {
    const size_t cch = c.U16();
    return ReadXLChars(c, cch, codePage);
}

QString ReadShortXLString(TByteCursor& c, int codePage) {
    const size_t cch = c.U8();
    return ReadXLChars(c, cch, codePage);
}

void ReadCellChars(TByteCursor& c, size_t cch, TCellText& out) {
    const uint8_t options = c.U8();
    out.Wide = options & 0x01;
    // Only the field matching the width is filled, and the other is cleared so a value from an
    // earlier read cannot linger in it.
    if (out.Wide) {
        out.WideText = c.Utf16(cch);
        out.AnsiText.clear();
    } else {
        out.AnsiText = c.Bytes(cch);
        out.WideText.clear();
    }
}

QString ReadByteString(TByteCursor& c, int countBytes, int codePage) {
    // A countBytes of 1 reads a 1-byte count; any other value reads a 2-byte count.
    const size_t cch = countBytes == 1 ? c.U8() : c.U16();
    const uint8_t* p = c.Take(cch);
    if (cch == 0) return QString();
    return DecodeCodePage(reinterpret_cast<const char*>(p), qsizetype(cch), codePage);
}

void ReadCellBytes(TByteCursor& c, size_t cch, TCellText& out) {
    out.Wide = false;
    out.AnsiText = c.Bytes(cch);
    out.WideText.clear();
}

}  // namespace orv::xls
