#pragma once
#include <QByteArray>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>

#include "xls/VDataTable.h"
#include "xls/XLSFormatXF.h"

namespace orv::xls {

enum TXLFontUnderlineStyle : uint8_t {
    xlFontUnderlineNone,
    xlFontUnderlineSingle,
    xlFontUnderlineDouble,
    xlFontUnderlineSingleAcc,
    xlFontUnderlineDoubleAcc,
};

enum TXLFontSSStyle : uint8_t { xlFontSSNone, xlFontSSSuper, xlFontSSSub };

// A font record; compared and stored as its 209 bytes.
struct TFontData {
    static constexpr std::size_t kSize = 209;
    static constexpr int kNameLength = 100;  // UTF-16 units

    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    TXLFontUnderlineStyle UnderlineStyle = xlFontUnderlineNone;
    TXLFontSSStyle SSStyle = xlFontSSNone;
    TXLColorIndex ColorIndex = kColorWindowText;
    uint16_t Height = 10;  // points
    std::array<char16_t, kNameLength> Name{u'A', u'r', u'i', u'a', u'l'};

    QString NameText() const;
    // Sets the name, cut to 100 UTF-16 units, padded with zeros.
    void SetName(const QString& name);

    QByteArray Bytes() const;
    static TFontData FromBytes(const QByteArray& bytes);

    bool operator==(const TFontData& o) const { return Bytes() == o.Bytes(); }
    bool operator!=(const TFontData& o) const { return !(*this == o); }
};

// The workbook's font table: records found by their bytes, changed through an edit buffer.
class TVirtualFontTable {
public:
    TVirtualFontTable();  // holds the default font at position 0

    int Count() const { return FDataTable.Count(); }
    TFontData& LoadFontToBuffer(int aIndex);  // std::out_of_range outside the table
    TFontData Font(int aIndex) const;         // without touching the edit buffer
    TFontData& ClearBuffer();
    TFontData& Buffer() { return FFontData; }
    int SaveChangedBuffer();
    int SaveChangedBufferWithDuplicates();
    void Clear();

private:
    TVirtualDataTable FDataTable;
    TFontData FFontData;
    QByteArray FBuffer;
};

// The offset of the character set byte in a FONT record (BIFF5 to BIFF8).
constexpr int kFontCharSetOffset = 12;
// The Windows code page of a font's character set (0 ANSI: 1252, 204 Russian: 1251, ...); 0 for
// a character set that names none (1 default, 2 symbol, 255 OEM) and for one not known.
int CodePageOfCharSet(uint8_t charSet);

// Decodes the data of a BIFF8 FONT record into font, starting from the default font with an
// empty name. 8-bit names are decoded with codePage. Missing bytes of a short record read as 0.
// byteName: the record of Excel 5.0/95, whose name has no option byte.
void DecodeFontRecord(const uint8_t* data, std::size_t size, int codePage, TFontData& font,
                      bool byteName = false);

}  // namespace orv::xls
