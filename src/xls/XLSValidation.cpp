/*
 * Decodes one DV record from a byte cursor into a TDVData. The reads follow the record's byte
 * order: a 32-bit flag word unpacked into bit fields, four message strings, two formula token
 * blocks, and then a counted list of 8-byte cell rectangles. Each field is read from the shared
 * cursor, so the order of these calls has to stay as it is.
 */
#include "xls/XLSValidation.h"

#include "xls/XLSText.h"

namespace orv::xls {

namespace {

// The message texts of a validation: an unset one is stored as the single character 0.
QString ReadMessage(TByteCursor& c, int codePage) {
    const QString s = ReadXLString(c, codePage);
    // An unset message is stored as one NUL character, which becomes an empty QString.
    return s == QString(QChar(u'\0')) ? QString() : s;
}

QByteArray ReadFormula(TByteCursor& c) {
    // cce is the token byte count. The two bytes that follow it are skipped and not kept.
    const uint16_t cce = c.U16();
    c.Skip(2);
    return c.Bytes(cce);
}

}  // namespace

TDVData DecodeDataValidation(TByteCursor c, int codePage) {
    TDVData dv;
    const uint32_t flags = c.U32();
    // Example: flags 0x00300103 gives Type 3, AllowBlank from bit 8, and Operator 3 from bits
    // 20..23.
    dv.Type = flags & 0x0F;
    dv.ErrorStyle = (flags >> 4) & 0x07;
    dv.ExplicitList = flags & (1u << 7);
    dv.AllowBlank = flags & (1u << 8);
    dv.SuppressDropDown = flags & (1u << 9);
    dv.ImeMode = (flags >> 10) & 0xFF;
    dv.ShowInputMessage = flags & (1u << 18);
    dv.ShowErrorMessage = flags & (1u << 19);
    dv.Operator = (flags >> 20) & 0x0F;
    dv.PromptTitle = ReadMessage(c, codePage);
    dv.ErrorTitle = ReadMessage(c, codePage);
    dv.Prompt = ReadMessage(c, codePage);
    dv.Error = ReadMessage(c, codePage);
    dv.Formula1Tokens = ReadFormula(c);
    dv.Formula2Tokens = ReadFormula(c);
    const uint16_t count = c.U16();
    // Checks that the whole rectangle block is present before reserving space; for example, a
    // count of 3 needs 24 bytes.
    c.Need(size_t(count) * 8);
    dv.Ranges.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        TDVRect r;
        r.RowFirst = c.U16();
        r.RowLast = c.U16();
        r.ColFirst = c.U16();
        r.ColLast = c.U16();
        dv.Ranges.push_back(r);
    }
    return dv;
}

}  // namespace orv::xls
