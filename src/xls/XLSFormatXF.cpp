/*
 * Converts cell formats (XF records) between three forms: the BIFF8 and Excel 5.0/95 record data
 * read by DecodeXFRecord and DecodeXFRecordBiff5, the TXFData fields, and the fixed 23-byte image
 * that Bytes and FromBytes exchange and that TVirtualXFTable stores and looks up. Colour numbers
 * from the file pass through ColorIndexFromFile into indexes 1..58, which TXLPalette turns into
 * RGB colours. The table is edited through one buffer: LoadXFToBuffer or ClearBuffer fills it, the
 * caller changes the returned TXFData, and SaveChangedBuffer or SaveChangedBufferWithDuplicates
 * writes it back and yields a position.
 */
#include "xls/XLSFormatXF.h"

#include "xls/XLSError.h"

namespace orv::xls {

namespace {

// The spreadsheet's default colours of file indexes 8..63, then window text and background.
constexpr uint32_t kDefaultPalette[58] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000,
    0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366,
    0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00,
    0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99,
    0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99, 0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900,
    0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366,
    0x333399, 0x333333, 0x000000, 0xFFFFFF,
};

// Byte offsets of the 23-byte XF record.
enum : int {
    oFontIndex = 0,
    oFormatIndex = 2,
    oHAlign = 4,
    oVAlign = 5,
    oRotation = 6,
    oWrap = 7,
    oFillPattern = 8,
    oFgColor = 9,
    oBgColor = 10,
    oMerge = 11,
    oIndent = 12,
    oLeftBorderColor = 13,
    oRightBorderColor = 14,
    oTopBorderColor = 15,
    oBottomBorderColor = 16,
    oLeftBorderStyle = 17,
    oRightBorderStyle = 18,
    oTopBorderStyle = 19,
    oBottomBorderStyle = 20,
    oStyleXF = 21,
    oLocked = 22,
};

// Little-endian reads of the record data; bytes beyond the record read as 0.
unsigned U8(const uint8_t* d, std::size_t size, std::size_t at) { return at < size ? d[at] : 0; }
unsigned U16(const uint8_t* d, std::size_t size, std::size_t at) {
    return U8(d, size, at) | U8(d, size, at + 1) << 8;
}
uint32_t U32(const uint8_t* d, std::size_t size, std::size_t at) {
    return uint32_t(U16(d, size, at)) | uint32_t(U16(d, size, at + 2)) << 16;
}

}  // namespace

// Subtracts 7 so the file's 8..65 become 1..58: file index 8 gives 1, 64 gives 57
// (kColorWindowText) and 65 gives 58. Indexes 0..7 and anything above 65 fall back to 1, so the
// result always stays in the palette's range.
TXLColorIndex ColorIndexFromFile(unsigned fileIndex) {
    return fileIndex >= 8 && fileIndex <= 65 ? TXLColorIndex(fileIndex - 7) : TXLColorIndex(1);
}

// Entry i+1 takes kDefaultPalette[i], so the first default lands at index 1. Entry 0 stays 0 and
// is never read, because every accessor checks 1..58.
TXLPalette::TXLPalette() {
    for (int i = 0; i < 58; ++i) FColors[std::size_t(i + 1)] = kDefaultPalette[i];
}

uint32_t TXLPalette::Color(TXLColorIndex index) const {
    return index >= 1 && index <= 58 ? FColors[index] : 0;
}

void TXLPalette::SetColor(TXLColorIndex index, uint32_t rgb) {
    if (index >= 1 && index <= 58) FColors[index] = rgb & 0xFFFFFF;
}

// Uses squared distance over the red, green and blue bytes. For example, 0xFE0000 is 1 away from
// index 3 (0xFF0000 by default) and 254 squared away from index 1, so index 3 wins.
TXLColorIndex TXLPalette::NearestIndex(uint32_t rgb) const {
    TXLColorIndex best = 1;
    // -1 marks that nothing has been measured yet; the largest real distance, three times 255
    // squared, fits easily in long.
    long bestDist = -1;
    for (int i = 1; i <= 58; ++i) {
        const uint32_t c = FColors[std::size_t(i)];
        const long dr = long(c >> 16 & 0xFF) - long(rgb >> 16 & 0xFF);
        const long dg = long(c >> 8 & 0xFF) - long(rgb >> 8 & 0xFF);
        const long db = long(c & 0xFF) - long(rgb & 0xFF);
        const long d = dr * dr + dg * dg + db * db;
        if (bestDist < 0 || d < bestDist) {
            bestDist = d;
            best = TXLColorIndex(i);
        }
    }
    return best;
}

QByteArray TXFData::Bytes() const {
    // Starts from zeros and writes every offset 0..22, so the image is always kSize bytes. Bools
    // become 0 or 1, so two equal TXFData give identical bytes for operator== and for the table
    // lookup.
    QByteArray b(int(kSize), '\0');
    auto put = [&b](int at, unsigned v) { b[at] = char(uint8_t(v)); };
    put(oFontIndex, FontIndex & 0xFF);
    put(oFontIndex + 1, FontIndex >> 8);
    put(oFormatIndex, FormatIndex & 0xFF);
    put(oFormatIndex + 1, FormatIndex >> 8);
    put(oHAlign, HAlign);
    put(oVAlign, VAlign);
    put(oRotation, Rotation);
    put(oWrap, Wrap);
    put(oFillPattern, FillPattern);
    put(oFgColor, FgColor);
    put(oBgColor, BgColor);
    put(oMerge, Merge);
    put(oIndent, Indent);
    put(oLeftBorderColor, LeftBorderColor);
    put(oRightBorderColor, RightBorderColor);
    put(oTopBorderColor, TopBorderColor);
    put(oBottomBorderColor, BottomBorderColor);
    put(oLeftBorderStyle, LeftBorderStyle);
    put(oRightBorderStyle, RightBorderStyle);
    put(oTopBorderStyle, TopBorderStyle);
    put(oBottomBorderStyle, BottomBorderStyle);
    put(oStyleXF, StyleXF);
    put(oLocked, Locked);
    return b;
}

TXFData TXFData::FromBytes(const QByteArray& bytes) {
    // Every read goes through U8/U16 with the array's size, so a short or empty array decodes its
    // missing fields as 0 (font 0, HAlign general, Locked false) instead of reading past the data.
    const auto* d = reinterpret_cast<const uint8_t*>(bytes.constData());
    const std::size_t n = std::size_t(bytes.size());
    TXFData x;
    x.FontIndex = uint16_t(U16(d, n, oFontIndex));
    x.FormatIndex = uint16_t(U16(d, n, oFormatIndex));
    x.HAlign = TCellHAlignment(U8(d, n, oHAlign));
    x.VAlign = TCellVAlignment(U8(d, n, oVAlign));
    x.Rotation = uint8_t(U8(d, n, oRotation));
    x.Wrap = U8(d, n, oWrap) != 0;
    x.FillPattern = TXLPattern(U8(d, n, oFillPattern));
    x.FgColor = TXLColorIndex(U8(d, n, oFgColor));
    x.BgColor = TXLColorIndex(U8(d, n, oBgColor));
    x.Merge = U8(d, n, oMerge) != 0;
    x.Indent = uint8_t(U8(d, n, oIndent));
    x.LeftBorderColor = TXLColorIndex(U8(d, n, oLeftBorderColor));
    x.RightBorderColor = TXLColorIndex(U8(d, n, oRightBorderColor));
    x.TopBorderColor = TXLColorIndex(U8(d, n, oTopBorderColor));
    x.BottomBorderColor = TXLColorIndex(U8(d, n, oBottomBorderColor));
    x.LeftBorderStyle = TXLBorderStyle(U8(d, n, oLeftBorderStyle));
    x.RightBorderStyle = TXLBorderStyle(U8(d, n, oRightBorderStyle));
    x.TopBorderStyle = TXLBorderStyle(U8(d, n, oTopBorderStyle));
    x.BottomBorderStyle = TXLBorderStyle(U8(d, n, oBottomBorderStyle));
    x.StyleXF = U8(d, n, oStyleXF) != 0;
    x.Locked = U8(d, n, oLocked) != 0;
    return x;
}

TXLColorIndex TXFData::BorderColor(TXLBorderType side) const {
    switch (side) {
        case xlBorderLeft:
            return LeftBorderColor;
        case xlBorderRight:
            return RightBorderColor;
        case xlBorderTop:
            return TopBorderColor;
        case xlBorderBottom:
            return BottomBorderColor;
        // xlBorderAll names no single side, so the getters answer defaults instead: colour 58 here
        // and bsNone in BorderStyle.
        default:
            return kColorWindowBackground;
    }
}

TXLBorderStyle TXFData::BorderStyle(TXLBorderType side) const {
    switch (side) {
        case xlBorderLeft:
            return LeftBorderStyle;
        case xlBorderRight:
            return RightBorderStyle;
        case xlBorderTop:
            return TopBorderStyle;
        case xlBorderBottom:
            return BottomBorderStyle;
        default:
            return bsNone;
    }
}

void TXFData::SetBorderColor(TXLBorderType side, TXLColorIndex c) {
    if (side == xlBorderLeft || side == xlBorderAll) LeftBorderColor = c;
    if (side == xlBorderRight || side == xlBorderAll) RightBorderColor = c;
    if (side == xlBorderTop || side == xlBorderAll) TopBorderColor = c;
    if (side == xlBorderBottom || side == xlBorderAll) BottomBorderColor = c;
}

void TXFData::SetBorderStyle(TXLBorderType side, TXLBorderStyle s) {
    if (side == xlBorderLeft || side == xlBorderAll) LeftBorderStyle = s;
    if (side == xlBorderRight || side == xlBorderAll) RightBorderStyle = s;
    if (side == xlBorderTop || side == xlBorderAll) TopBorderStyle = s;
    if (side == xlBorderBottom || side == xlBorderAll) BottomBorderStyle = s;
}

TVirtualXFTable::TVirtualXFTable() {
    // Keeps the default image for UpdateDefaultIndex, then stores that same record through the
    // ordinary buffer path; ClearBuffer has emptied FBuffer, so ChangeItem gets no previous bytes.
    FDefaultBuffer = TXFData().Bytes();
    ClearBuffer();
    FDefaultIndex = SaveChangedBuffer();
}

TXFData& TVirtualXFTable::LoadXFToBuffer(int aIndex) {
    if (aIndex < 0 || aIndex >= Count()) ListIndexError(aIndex);
    // FBuffer keeps the bytes as loaded, apart from the decoded FXFData, so SaveChangedBuffer can
    // hand the data table both the old and the edited form. The returned reference is FXFData
    // itself, and edits made through it reach the table only when a save method runs.
    FBuffer = FDataTable.GetItem(aIndex);
    FXFData = TXFData::FromBytes(FBuffer);
    return FXFData;
}

TXFData TVirtualXFTable::XF(int aIndex) const {
    if (aIndex < 0 || aIndex >= Count()) ListIndexError(aIndex);
    return TXFData::FromBytes(FDataTable.GetItem(aIndex));
}

int TVirtualXFTable::FormatIndexOf(int aIndex) const {
    if (aIndex < 0 || aIndex >= Count()) ListIndexError(aIndex);
    const QByteArray& b = FDataTable.GetItem(aIndex);
    return int(
        U16(reinterpret_cast<const uint8_t*>(b.constData()), std::size_t(b.size()), oFormatIndex));
}

TXFData& TVirtualXFTable::ClearBuffer() {
    FBuffer.clear();
    FXFData = TXFData();
    return FXFData;
}

// Passes the loaded bytes (empty after ClearBuffer) together with the buffer's current image, and
// returns the position the data table reports.
int TVirtualXFTable::SaveChangedBuffer() { return FDataTable.ChangeItem(FBuffer, FXFData.Bytes()); }

int TVirtualXFTable::SaveChangedBufferWithDuplicates() {
    return FDataTable.AddItemWithDuplicates(FXFData.Bytes());
}

void TVirtualXFTable::Clear() {
    // FDefaultIndex is left as it was, so it may point at nothing until UpdateDefaultIndex runs.
    FDataTable.Clear();
    ClearBuffer();
}

void TVirtualXFTable::UpdateDefaultIndex() {
    // FindItem reports -1 when no stored record has these bytes. In that case the default is
    // stored through ClearBuffer and SaveChangedBuffer, which also discards whatever the edit
    // buffer held.
    FDefaultIndex = FDataTable.FindItem(FDefaultBuffer);
    if (FDefaultIndex == -1) {
        ClearBuffer();
        FDefaultIndex = SaveChangedBuffer();
    }
}

namespace {

// The fields every XF form begins with: font, format, protection and the alignment word; the
// alignment word is returned for the bits each form keeps elsewhere.
unsigned DecodeXFStart(const uint8_t* d, std::size_t n, TXFData& xf) {
    xf.FontIndex = uint16_t(U16(d, n, 0));
    xf.FormatIndex = uint16_t(U16(d, n, 2));
    const unsigned prot = U16(d, n, 4);
    xf.Locked = (prot & 0x0001) != 0;
    xf.StyleXF = (prot & 0x0004) != 0;
    // The alignment word splits as bits 0..2 horizontal, bit 3 wrap and bits 4..6 vertical; 0x0021
    // gives HAlign 1 (left), no wrap and VAlign 2 (bottom). The high byte goes back to the caller
    // because the two record forms pack rotation there differently.
    const unsigned align = U16(d, n, 6);
    xf.HAlign = TCellHAlignment(align & 0x07);
    xf.Wrap = (align & 0x08) != 0;
    xf.VAlign = TCellVAlignment(align >> 4 & 0x07);
    return align;
}

// The fill's two colours: a solid fill paints with the pattern's colour as its background.
void SetFillColors(TXFData& xf, TXLColorIndex first, TXLColorIndex second) {
    // Example: file colours 10 and 65 become indexes 3 and 58. Under a solid fill BgColor is 3 and
    // FgColor 58; under any other pattern FgColor is 3 and BgColor 58. FillPattern must already be
    // decoded when this runs.
    if (xf.FillPattern == xlPatternSolid) {
        xf.BgColor = first;
        xf.FgColor = second;
    } else {
        xf.FgColor = first;
        xf.BgColor = second;
    }
}

}  // namespace

void DecodeXFRecord(const uint8_t* d, std::size_t n, TXFData& xf) {
    const unsigned align = DecodeXFStart(d, n, xf);
    xf.Rotation = uint8_t(align >> 8);
    xf.Indent = uint8_t(U8(d, n, 8) & 0x0F);
    xf.Merge = false;  // the file's merge bit is not read
    // Four 4-bit border styles, left in the lowest nibble through bottom in the highest; 0x0021
    // gives left thin, right medium, and top and bottom none.
    const unsigned styles = U16(d, n, 10);
    xf.LeftBorderStyle = TXLBorderStyle(styles & 0x0F);
    xf.RightBorderStyle = TXLBorderStyle(styles >> 4 & 0x0F);
    xf.TopBorderStyle = TXLBorderStyle(styles >> 8 & 0x0F);
    xf.BottomBorderStyle = TXLBorderStyle(styles >> 12 & 0x0F);
    const unsigned lr = U16(d, n, 12);
    xf.LeftBorderColor = ColorIndexFromFile(lr & 0x7F);
    xf.RightBorderColor = ColorIndexFromFile(lr >> 7 & 0x7F);
    // Top and bottom colours are 7-bit fields at bits 0..6 and 7..13, like left and right above.
    // The fill pattern sits in bits 26..31 and is set here, before SetFillColors needs it.
    const uint32_t tb = U32(d, n, 14);
    xf.TopBorderColor = ColorIndexFromFile(tb & 0x7F);
    xf.BottomBorderColor = ColorIndexFromFile(tb >> 7 & 0x7F);
    xf.FillPattern = TXLPattern(tb >> 26 & 0x3F);
    // The two fill colours: a word 0x208A holds 10 in bits 0..6 and 65 in bits 7..13.
    const unsigned colors = U16(d, n, 18);
    const TXLColorIndex first = ColorIndexFromFile(colors & 0x7F);
    const TXLColorIndex second = ColorIndexFromFile(colors >> 7 & 0x7F);
    SetFillColors(xf, first, second);
}

// The 16-byte XF of Excel 5.0/95: the same font, format and protection fields, the alignment
// in one word, and fill and borders packed in two double words.
void DecodeXFRecordBiff5(const uint8_t* d, std::size_t n, TXFData& xf) {
    const unsigned align = DecodeXFStart(d, n, xf);
    static const uint8_t kRotation[4] = {0, 255, 90, 180};  // none, stacked, up, down
    // The masked two bits index the four-entry table; for example, the value 2 gives a rotation of
    // 90.
    xf.Rotation = kRotation[align >> 8 & 0x03];
    xf.Indent = 0;
    xf.Merge = false;
    // Fill double word: colours at bits 0..6 and 7..13, pattern at 16..21, a 3-bit bottom border
    // style at 22..24 and the bottom colour at 25..31.
    const uint32_t fill = U32(d, n, 8);
    const TXLColorIndex first = ColorIndexFromFile(fill & 0x7F);
    const TXLColorIndex second = ColorIndexFromFile(fill >> 7 & 0x7F);
    xf.FillPattern = TXLPattern(fill >> 16 & 0x3F);
    xf.BottomBorderStyle = TXLBorderStyle(fill >> 22 & 0x07);
    xf.BottomBorderColor = ColorIndexFromFile(fill >> 25 & 0x7F);
    // Border double word: top, left and right styles in 3-bit fields from bit 0, then top, left
    // and right colours as 7-bit fields at bits 9, 16 and 23. Styles here can only reach 0..7.
    const uint32_t lines = U32(d, n, 12);
    xf.TopBorderStyle = TXLBorderStyle(lines & 0x07);
    xf.LeftBorderStyle = TXLBorderStyle(lines >> 3 & 0x07);
    xf.RightBorderStyle = TXLBorderStyle(lines >> 6 & 0x07);
    xf.TopBorderColor = ColorIndexFromFile(lines >> 9 & 0x7F);
    xf.LeftBorderColor = ColorIndexFromFile(lines >> 16 & 0x7F);
    xf.RightBorderColor = ColorIndexFromFile(lines >> 23 & 0x7F);
    // Runs last so that FillPattern, decoded above, decides which colour becomes the foreground.
    SetFillColors(xf, first, second);
}

bool IsPlainXF(const TXFData& xf) {
    // Font, alignment, rotation, colours and StyleXF are not compared, so a record that differs
    // from the default only in those still counts as plain; an unlocked record never does.
    return xf.FormatIndex == 0 && !xf.Wrap && xf.FillPattern == xlPatternNone && !xf.Merge &&
           xf.Indent == 0 && xf.Locked && xf.LeftBorderStyle == bsNone &&
           xf.RightBorderStyle == bsNone && xf.TopBorderStyle == bsNone &&
           xf.BottomBorderStyle == bsNone;
}

}  // namespace orv::xls
