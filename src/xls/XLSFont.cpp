/*
 * Packs a font into one fixed 209-byte record, so the font table can compare and find fonts by
 * their bytes, and decodes fonts from the FONT records of a file. Bytes and FromBytes use the same
 * offsets and are each other's inverse. The table edits through a buffer: LoadFontToBuffer keeps a
 * stored record's bytes in FBuffer and its decoded font in FFontData, the caller changes Buffer(),
 * then SaveChangedBuffer hands the old and the new bytes to the data table's ChangeItem.
 * CodePageOfCharSet and DecodeFontRecord turn file data into TFontData.
 */
#include "xls/XLSFont.h"

#include "common/CodePage.h"
#include "xls/XLSError.h"

namespace orv::xls {

namespace {

// Byte offsets of the 209-byte font record.
enum : int {
    oBold = 0,
    oItalic = 1,
    oUnderline = 2,
    oStrikeOut = 3,
    oUnderlineStyle = 4,
    oSSStyle = 5,
    oColorIndex = 6,
    // Height takes two bytes, low byte first, so the name starts at 9 and its 100 two-byte units
    // end at byte 208, the record's last.
    oHeight = 7,
    oName = 9,
};

// Bytes past the end read as 0, so a short array decodes as if it were zero-padded.
unsigned U8(const uint8_t* d, std::size_t size, std::size_t at) { return at < size ? d[at] : 0; }
unsigned U16(const uint8_t* d, std::size_t size, std::size_t at) {
    return U8(d, size, at) | U8(d, size, at + 1) << 8;
}

}  // namespace

QString TFontData::NameText() const {
    // The name ends at its first zero unit, or after all 100 units when none is zero.
    int n = 0;
    while (n < kNameLength && Name[std::size_t(n)] != 0) ++n;
    return QString(reinterpret_cast<const QChar*>(Name.data()), n);
}

void TFontData::SetName(const QString& name) {
    // Zeroing first makes equal names give equal bytes, which equality and lookup by bytes rely
    // on.
    Name.fill(0);
    const int n = int(std::min<qsizetype>(name.size(), kNameLength));
    for (int i = 0; i < n; ++i) Name[std::size_t(i)] = name.at(i).unicode();
}

QByteArray TFontData::Bytes() const {
    QByteArray b(int(kSize), '\0');
    b[oBold] = char(Bold);
    b[oItalic] = char(Italic);
    b[oUnderline] = char(Underline);
    b[oStrikeOut] = char(StrikeOut);
    b[oUnderlineStyle] = char(UnderlineStyle);
    b[oSSStyle] = char(SSStyle);
    b[oColorIndex] = char(ColorIndex);
    b[oHeight] = char(Height & 0xFF);
    b[oHeight + 1] = char(Height >> 8);
    for (int i = 0; i < kNameLength; ++i) {
        // Each unit is written low byte first, the order in which FromBytes reads it back.
        b[oName + 2 * i] = char(Name[std::size_t(i)] & 0xFF);
        b[oName + 2 * i + 1] = char(Name[std::size_t(i)] >> 8);
    }
    return b;
}

TFontData TFontData::FromBytes(const QByteArray& bytes) {
    const auto* d = reinterpret_cast<const uint8_t*>(bytes.constData());
    const std::size_t n = std::size_t(bytes.size());
    TFontData f;
    // Any nonzero byte reads as true.
    f.Bold = U8(d, n, oBold) != 0;
    f.Italic = U8(d, n, oItalic) != 0;
    f.Underline = U8(d, n, oUnderline) != 0;
    f.StrikeOut = U8(d, n, oStrikeOut) != 0;
    f.UnderlineStyle = TXLFontUnderlineStyle(U8(d, n, oUnderlineStyle));
    f.SSStyle = TXLFontSSStyle(U8(d, n, oSSStyle));
    f.ColorIndex = TXLColorIndex(U8(d, n, oColorIndex));
    f.Height = uint16_t(U16(d, n, oHeight));
    for (int i = 0; i < kNameLength; ++i)
        f.Name[std::size_t(i)] = char16_t(U16(d, n, std::size_t(oName + 2 * i)));
    return f;
}

TVirtualFontTable::TVirtualFontTable() {
    // With no loaded record, the constructor saves a default TFontData (Arial, 10 points).
    ClearBuffer();
    SaveChangedBuffer();
}

TFontData& TVirtualFontTable::LoadFontToBuffer(int aIndex) {
    // The index is checked before anything changes, so a bad index leaves the buffer as it was.
    if (aIndex < 0 || aIndex >= Count()) ListIndexError(aIndex);
    // FBuffer keeps the record's bytes as they were loaded; SaveChangedBuffer passes them as the
    // item to change.
    FBuffer = FDataTable.GetItem(aIndex);
    FFontData = TFontData::FromBytes(FBuffer);
    return FFontData;
}

TFontData TVirtualFontTable::Font(int aIndex) const {
    if (aIndex < 0 || aIndex >= Count()) ListIndexError(aIndex);
    return TFontData::FromBytes(FDataTable.GetItem(aIndex));
}

TFontData& TVirtualFontTable::ClearBuffer() {
    // With FBuffer empty, the next SaveChangedBuffer passes no old record to ChangeItem.
    FBuffer.clear();
    FFontData = TFontData();
    return FFontData;
}

int TVirtualFontTable::SaveChangedBuffer() {
    return FDataTable.ChangeItem(FBuffer, FFontData.Bytes());
}

int TVirtualFontTable::SaveChangedBufferWithDuplicates() {
    // Unlike SaveChangedBuffer, this passes only the new bytes and never the loaded record's.
    return FDataTable.AddItemWithDuplicates(FFontData.Bytes());
}

void TVirtualFontTable::Clear() {
    // Also resets the buffer, so no record from the emptied table stays loaded.
    FDataTable.Clear();
    ClearBuffer();
}

// clang-format off
int CodePageOfCharSet(uint8_t charSet) {
    switch (charSet) {
        case 0: return 1252;    // ANSI
        case 77: return 10000;  // Macintosh
        case 128: return 932;   // Shift JIS
        case 129: return 949;   // Hangul
        case 134: return 936;   // GB2312
        case 136: return 950;   // Big5
        case 161: return 1253;  // Greek
        case 162: return 1254;  // Turkish
        case 163: return 1258;  // Vietnamese
        case 177: return 1255;  // Hebrew
        case 178: return 1256;  // Arabic
        case 186: return 1257;  // Baltic
        case 204: return 1251;  // Russian
        case 222: return 874;   // Thai
        case 238: return 1250;  // Eastern Europe
        default: return 0;
    }
}
// clang-format on

void DecodeFontRecord(const uint8_t* d, std::size_t n, int codePage, TFontData& font,
                      bool byteName) {
    // The name is zeroed after the defaults are taken, so a record whose name has no characters
    // gives an empty name rather than Arial.
    font = TFontData();
    font.Name.fill(0);
    // Twentieths of a point to whole points, halves to even.
    const unsigned twips = U16(d, n, 0);
    unsigned points = twips / 20;
    const unsigned rest = twips % 20;
    // For example, 230 twips is 11 points with 10 left over; 11 is odd, so the height becomes 12.
    // 210 twips stays 10, and 215 twips becomes 11.
    if (rest > 10 || (rest == 10 && points % 2 == 1)) ++points;
    font.Height = uint16_t(points);
    const unsigned options = U16(d, n, 2);
    font.Italic = (options & 0x0002) != 0;
    font.StrikeOut = (options & 0x0008) != 0;
    font.ColorIndex = ColorIndexFromFile(U16(d, n, 4));
    // Only a weight of exactly 700 counts as bold; 400 or 800 read as not bold.
    font.Bold = U16(d, n, 6) == 700;
    font.SSStyle = TXLFontSSStyle(U8(d, n, 8));
    const unsigned underline = U8(d, n, 10);
    // The underline byte is taken as the style value as it is; any nonzero byte also sets
    // Underline.
    font.UnderlineStyle = TXLFontUnderlineStyle(underline);
    font.Underline = underline != 0;
    const unsigned count = U8(d, n, 14);
    // Excel 5.0/95 writes the name's characters right after the count, without an option byte.
    const bool wide = !byteName && (U8(d, n, 15) & 0x01) != 0;
    const std::size_t start = byteName ? 15 : 16;
    QString name;
    if (wide) {
        // The loop stops before a unit whose second byte lies past n, so a cut-off record yields
        // only whole characters.
        for (unsigned i = 0; i < count && start + 2 * i + 1 < n; ++i)
            name += QChar(char16_t(U16(d, n, start + 2 * i)));
    } else if (start < n) {
        // count is capped at the bytes left, so a length byte larger than the record does not read
        // past its end.
        const std::size_t avail = std::min<std::size_t>(count, n - start);
        name = DecodeCodePage(reinterpret_cast<const char*>(d + start), qsizetype(avail), codePage);
    }
    // SetName cuts the decoded name to 100 UTF-16 units.
    font.SetName(name);
}

}  // namespace orv::xls
