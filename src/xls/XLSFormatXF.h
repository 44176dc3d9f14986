#pragma once
#include <QByteArray>
#include <array>
#include <cstddef>
#include <cstdint>

#include "xls/VDataTable.h"

namespace orv::xls {

enum TCellHAlignment : uint8_t {
    xlHAlignGeneral,
    xlHAlignLeft,
    xlHAlignCenter,
    xlHAlignRight,
    xlHAlignFill,
    xlHAlignJustify,
    xlHAlignCenterAcrossSelection,
};

enum TCellVAlignment : uint8_t { xlVAlignTop, xlVAlignCenter, xlVAlignBottom, xlVAlignJustify };

enum TXLPattern : uint8_t {
    xlPatternNone,
    xlPatternSolid,
    xlPatternGray50,
    xlPatternGray75,
    xlPatternGray25,
    xlPatternHorizontal,
    xlPatternVertical,
    xlPatternDown,
    xlPatternUp,
    xlPatternCrissCross,
    xlPatternChecker,
    xlPatternLightHorizontal,
    xlPatternLightVertical,
    xlPatternLightDown,
    xlPatternLightUp,
    xlPatternGrid,
    xlPatternSemiGray75,
    xlPatternGray16,
    xlPatternGray8,
};

enum TXLBorderStyle : uint8_t {
    bsNone,
    bsThin,
    bsMedium,
    bsDashed,
    bsDotted,
    bsThick,
    bsDouble,
    bsHair,
    bsMediumDashed,
    bsDashDot,
    bsMediumDashDot,
    bsDashDotDot,
    bsMediumDashDotDot,
    bsSlantedDashDot,
};

enum TXLBorderType : uint8_t {
    xlBorderLeft,
    xlBorderRight,
    xlBorderTop,
    xlBorderBottom,
    xlBorderAll
};

// Colour index 1..58: the file's index minus 7. 57 = window text (automatic foreground),
// 58 = window background (automatic background).
using TXLColorIndex = uint8_t;
constexpr TXLColorIndex kColorWindowText = 57;
constexpr TXLColorIndex kColorWindowBackground = 58;

// File colour index 8..65 → 1..58; anything else → 1.
TXLColorIndex ColorIndexFromFile(unsigned fileIndex);
inline unsigned ColorIndexToFile(TXLColorIndex index) { return unsigned(index) + 7; }

// The colour table through which colour indexes become RGB colours (0xRRGGBB), entries 1..58.
class TXLPalette {
public:
    TXLPalette();                                      // the spreadsheet's default colours
    uint32_t Color(TXLColorIndex index) const;         // index outside 1..58: black
    void SetColor(TXLColorIndex index, uint32_t rgb);  // ignored outside 1..58
    // The index 1..58 whose colour is nearest to rgb (the lowest index among equals).
    TXLColorIndex NearestIndex(uint32_t rgb) const;

private:
    std::array<uint32_t, 59> FColors{};
};

// A cell format (XF) record; compared and stored as its 23 bytes.
struct TXFData {
    static constexpr std::size_t kSize = 23;

    uint16_t FontIndex = 0;
    uint16_t FormatIndex = 0;  // position in the number-format table, not the identifier
    TCellHAlignment HAlign = xlHAlignGeneral;
    TCellVAlignment VAlign = xlVAlignBottom;
    uint8_t Rotation = 0;
    bool Wrap = false;
    TXLPattern FillPattern = xlPatternNone;
    TXLColorIndex FgColor = kColorWindowText;
    TXLColorIndex BgColor = kColorWindowBackground;
    bool Merge = false;
    uint8_t Indent = 0;
    TXLColorIndex LeftBorderColor = kColorWindowBackground;
    TXLColorIndex RightBorderColor = kColorWindowBackground;
    TXLColorIndex TopBorderColor = kColorWindowBackground;
    TXLColorIndex BottomBorderColor = kColorWindowBackground;
    TXLBorderStyle LeftBorderStyle = bsNone;
    TXLBorderStyle RightBorderStyle = bsNone;
    TXLBorderStyle TopBorderStyle = bsNone;
    TXLBorderStyle BottomBorderStyle = bsNone;
    bool StyleXF = false;
    bool Locked = true;

    QByteArray Bytes() const;
    // The record of 23 bytes (missing bytes read as 0).
    static TXFData FromBytes(const QByteArray& bytes);

    TXLColorIndex BorderColor(TXLBorderType side) const;       // xlBorderAll: 58
    TXLBorderStyle BorderStyle(TXLBorderType side) const;      // xlBorderAll: bsNone
    void SetBorderColor(TXLBorderType side, TXLColorIndex c);  // xlBorderAll: all four
    void SetBorderStyle(TXLBorderType side, TXLBorderStyle s);

    bool operator==(const TXFData& o) const { return Bytes() == o.Bytes(); }
    bool operator!=(const TXFData& o) const { return !(*this == o); }
};

// The workbook's XF table: records found by their bytes, changed through an edit buffer.
class TVirtualXFTable {
public:
    TVirtualXFTable();  // holds the default record at position 0, DefaultIndex 0

    int Count() const { return FDataTable.Count(); }
    int DefaultIndex() const { return FDefaultIndex; }

    // Copies the record at aIndex into the edit buffer; std::out_of_range outside the table.
    TXFData& LoadXFToBuffer(int aIndex);
    TXFData& GetXF(int aIndex) { return LoadXFToBuffer(aIndex); }
    // The record at aIndex without touching the edit buffer.
    TXFData XF(int aIndex) const;
    // XF(aIndex).FormatIndex without decoding the rest of the record.
    int FormatIndexOf(int aIndex) const;
    // Puts the default record into the edit buffer and forgets what it was loaded from.
    TXFData& ClearBuffer();
    TXFData& Buffer() { return FXFData; }
    // Position of a record equal to the edit buffer (added when missing).
    int SaveChangedBuffer();
    // Appends the edit buffer as a new record.
    int SaveChangedBufferWithDuplicates();
    // Empties the table (the default record is not re-added) and clears the buffer.
    void Clear();
    // Points DefaultIndex at the first record equal to the default one, appending it if none.
    void UpdateDefaultIndex();

private:
    TVirtualDataTable FDataTable;
    TXFData FXFData;
    QByteArray FDefaultBuffer;
    QByteArray FBuffer;
    int FDefaultIndex = 0;
};

// Decodes the 20 data bytes of a BIFF8 XF record into xf (fields it does not set keep their
// values; the file's merge bit is not read). Missing bytes of a short record read as 0.
void DecodeXFRecord(const uint8_t* data, std::size_t size, TXFData& xf);
// The same for the 16 data bytes of an Excel 5.0/95 XF record.
void DecodeXFRecordBiff5(const uint8_t* data, std::size_t size, TXFData& xf);

// True when the record carries no formatting a blank cell would need to be kept for.
bool IsPlainXF(const TXFData& xf);

}  // namespace orv::xls
