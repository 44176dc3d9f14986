/*
 * Exercises the .xls format-record layer: TVirtualXFTable stores records and hands out an edit
 * buffer, DecodeXFRecord turns the 20 data bytes of a BIFF8 XF record into a TXFData, and
 * IsPlainXF and TXLPalette are checked too. The table tests follow the call order the table needs:
 * load or clear the buffer, change its fields, then save it. The save returns the index of the
 * record the buffer now equals. The decoder tests build records byte by byte with XFBytes and
 * check each decoded field.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "xls/XLSFormatXF.h"

using namespace orv::xls;

namespace {

// The 20 data bytes of a BIFF8 XF record.
struct XFBytes {
    // Starts as 20 zero bytes, so every field a test does not set decodes from zeros.
    std::vector<uint8_t> b = std::vector<uint8_t>(20, 0);
    // Writes v little-endian, low byte at `at` and high byte at `at`+1, and returns *this so
    // writes chain; the uint8_t casts drop any bits of v above 16.
    XFBytes& u16(int at, unsigned v) {
        b[std::size_t(at)] = uint8_t(v);
        b[std::size_t(at) + 1] = uint8_t(v >> 8);
        return *this;
    }
    // Splits v into two little-endian halves: u32(14, 1u << 26) puts 0 in bytes 14 and 15 and
    // 0x0400 in bytes 16 and 17, so byte 17 becomes 0x04.
    XFBytes& u32(int at, uint32_t v) { return u16(at, v & 0xFFFF).u16(at + 2, v >> 16); }
    XFBytes& u8(int at, unsigned v) {
        b[std::size_t(at)] = uint8_t(v);
        return *this;
    }
    // Decodes the whole buffer into a fresh default TXFData on each call.
    TXFData Decode() const {
        TXFData xf;
        DecodeXFRecord(b.data(), b.size(), xf);
        return xf;
    }
};

TEST(XFTable, NewTableHoldsTheDefaultRecord) {
    TVirtualXFTable t;
    // A new table is not empty: it holds one record, and that record is the default.
    EXPECT_EQ(t.Count(), 1);
    EXPECT_EQ(t.DefaultIndex(), 0);
    t.LoadXFToBuffer(0);
    // Saving an unchanged buffer adds nothing and returns the index of the equal record, here 0.
    EXPECT_EQ(t.SaveChangedBuffer(), 0);
    const TXFData d = t.XF(0);
    EXPECT_EQ(d.VAlign, xlVAlignBottom);
    EXPECT_EQ(d.FgColor, 57);
    EXPECT_EQ(d.BgColor, 58);
    EXPECT_EQ(d.LeftBorderColor, 58);
    EXPECT_TRUE(d.Locked);
    EXPECT_EQ(d.Bytes().size(), 23);
    // Index 1 is past Count() here, so loading it throws std::out_of_range.
    EXPECT_THROW(t.LoadXFToBuffer(1), std::out_of_range);
}

TEST(XFTable, EditBufferSharesEqualRecords) {
    TVirtualXFTable t;
    t.LoadXFToBuffer(0).HAlign = xlHAlignCenter;
    // The changed buffer equals no record, so it is appended as index 1.
    EXPECT_EQ(t.SaveChangedBuffer(), 1);
    t.LoadXFToBuffer(0).HAlign = xlHAlignCenter;
    // Making the same change again finds record 1 and adds no third record.
    EXPECT_EQ(t.SaveChangedBuffer(), 1);
    t.LoadXFToBuffer(1).HAlign = xlHAlignGeneral;
    // Setting record 1's alignment back to general makes the buffer equal record 0, and 0 is
    // returned instead of record 1 being edited.
    EXPECT_EQ(t.SaveChangedBuffer(), 0);
    EXPECT_EQ(t.XF(0).HAlign, xlHAlignGeneral);  // records never change in place
    EXPECT_EQ(t.Count(), 2);
}

TEST(XFTable, FileRecordsThenUpdateDefaultIndex) {
    TVirtualXFTable t;
    // After Clear the first save lands at index 0, so the table starts out empty.
    t.Clear();
    for (int i = 0; i < 21; ++i) {
        // Font indexes 1..21 make each record differ from the others and, as the final count
        // shows, from the default record.
        t.ClearBuffer().FontIndex = uint16_t(i + 1);
        EXPECT_EQ(t.SaveChangedBufferWithDuplicates(), i);
    }
    // No saved record equals the default, so UpdateDefaultIndex appends it: 21 file records plus
    // one make 22, and the default index is 21.
    t.UpdateDefaultIndex();
    EXPECT_EQ(t.Count(), 22);
    EXPECT_EQ(t.DefaultIndex(), 21);

    // A file that has the default record: the first equal one becomes the default.
    TVirtualXFTable u;
    u.Clear();
    for (int i = 0; i < 20; ++i) {
        TXFData& x = u.ClearBuffer();
        // Only records 15 and 17 keep the cleared buffer unchanged, so both equal the default
        // record.
        if (i != 15 && i != 17) x.StyleXF = true;
        // The duplicates variant appends even equal records, so 15 and 17 both stay and the count
        // is 20.
        u.SaveChangedBufferWithDuplicates();
    }
    u.UpdateDefaultIndex();
    EXPECT_EQ(u.Count(), 20);
    // When the default is already present, the first equal record (15, not 17) becomes the default
    // and nothing is appended.
    EXPECT_EQ(u.DefaultIndex(), 15);
}

TEST(XFTable, DecoderReadsTheFields) {
    const TXFData x = XFBytes()
                          .u16(0, 5)                        // font 5
                          .u16(2, 164)                      // format identifier 164
                          .u16(4, 0x0004)                   // unlocked, style XF
                          .u16(6, 0x2D1B)                   // right, wrap, vertical center, rot 45
                          .u8(8, 0x23)                      // indent 3, merge bit
                          .u16(10, 0x5321)                  // borders thin, medium, dashed, thick
                          .u16(12, 10 | 12 << 7)            // left colour 10, right 12
                          .u32(14, 8 | 9u << 7 | 3u << 26)  // top 8, bottom 9, pattern 3
                          .u16(18, 10 | 64 << 7)
                          .Decode();
    EXPECT_EQ(x.FontIndex, 5);
    EXPECT_EQ(x.FormatIndex, 164);
    EXPECT_FALSE(x.Locked);
    EXPECT_TRUE(x.StyleXF);
    // Byte 6 is 0x1B: its low three bits, 3, select right, bit 3 is the wrap flag, and bits 4-6
    // hold 1 for vertical center; byte 7, 0x2D, is the rotation 45.
    EXPECT_EQ(x.HAlign, xlHAlignRight);
    EXPECT_TRUE(x.Wrap);
    EXPECT_EQ(x.VAlign, xlVAlignCenter);
    EXPECT_EQ(x.Rotation, 45);
    EXPECT_EQ(x.Indent, 3);
    EXPECT_FALSE(x.Merge);  // the file's merge bit is ignored
    // The border word 0x5321 holds one nibble per side: left 1, right 2, top 3, bottom 5.
    EXPECT_EQ(x.LeftBorderStyle, bsThin);
    EXPECT_EQ(x.RightBorderStyle, bsMedium);
    EXPECT_EQ(x.TopBorderStyle, bsDashed);
    EXPECT_EQ(x.BottomBorderStyle, bsThick);
    // Colour fields of 8..65 come out 7 lower: left 10 becomes 3, right 12 becomes 5, top 8
    // becomes 1, bottom 9 becomes 2, and background 64 becomes 57.
    EXPECT_EQ(x.LeftBorderColor, 3);
    EXPECT_EQ(x.RightBorderColor, 5);
    EXPECT_EQ(x.TopBorderColor, 1);
    EXPECT_EQ(x.BottomBorderColor, 2);
    EXPECT_EQ(x.FillPattern, xlPatternGray75);
    EXPECT_EQ(x.FgColor, 3);
    EXPECT_EQ(x.BgColor, 57);
}

TEST(XFTable, SolidPatternSwapsTheColours) {
    const TXFData solid = XFBytes().u32(14, 1u << 26).u16(18, 10 | 64 << 7).Decode();
    // Fill pattern 1 makes the decoder swap the two colours: the field holding 10 lands in BgColor
    // as 3, and the one holding 64 lands in FgColor as 57.
    EXPECT_EQ(solid.BgColor, 3);
    EXPECT_EQ(solid.FgColor, 57);
    const TXFData none = XFBytes().u16(18, 10 | 64 << 7).Decode();
    // With pattern 0 the colours are not swapped.
    EXPECT_EQ(none.FgColor, 3);
    EXPECT_EQ(none.BgColor, 57);
    // Colour indexes outside 8..65 map to 1.
    const TXFData odd = XFBytes().u16(18, 7 | 127 << 7).Decode();
    EXPECT_EQ(odd.FgColor, 1);
    EXPECT_EQ(odd.BgColor, 1);
}

TEST(XFTable, ShortRecordDecodesWithoutReadingPastIt) {
    const uint8_t four[] = {0x02, 0x00, 0x0E, 0x00};
    TXFData x;
    DecodeXFRecord(four, sizeof four, x);
    // Only the font and format words are present; the protection bits are absent, so Locked comes
    // out false rather than the default true.
    EXPECT_EQ(x.FontIndex, 2);
    EXPECT_EQ(x.FormatIndex, 14);
    EXPECT_FALSE(x.Locked);
    // A null, zero-length record is accepted, and FontIndex drops from 2 to 0, so the decode does
    // not keep the earlier call's font.
    DecodeXFRecord(nullptr, 0, x);
    EXPECT_EQ(x.FontIndex, 0);
}

TEST(XFTable, PlainRecordTest) {
    TXFData x;
    EXPECT_TRUE(IsPlainXF(x));
    x.HAlign = xlHAlignCenter;
    x.FgColor = 3;
    x.StyleXF = true;
    x.FontIndex = 4;
    x.Rotation = 90;
    // Rotation is not looked at either.
    EXPECT_TRUE(IsPlainXF(x));  // alignment, colours, style and font are not looked at
    const auto spoilt = std::vector<void (*)(TXFData&)>{
        [](TXFData& d) { d.FormatIndex = 1; },
        [](TXFData& d) { d.Wrap = true; },
        [](TXFData& d) { d.FillPattern = xlPatternSolid; },
        [](TXFData& d) { d.Merge = true; },
        [](TXFData& d) { d.Indent = 1; },
        [](TXFData& d) { d.Locked = false; },
        [](TXFData& d) { d.BottomBorderStyle = bsThin; },
    };
    // Each change is made on a fresh default record, so exactly one field differs, and the
    // streamed index names the change that failed.
    for (std::size_t i = 0; i < spoilt.size(); ++i) {
        TXFData y;
        spoilt[i](y);
        EXPECT_FALSE(IsPlainXF(y)) << i;
    }
}

TEST(XFTable, PaletteNearestColour) {
    TXLPalette p;
    EXPECT_EQ(p.Color(1), 0x000000u);
    EXPECT_EQ(p.Color(3), 0xFF0000u);
    // 0xFE0101 is one step from index 3's colour in each channel, so 3 is the nearest.
    EXPECT_EQ(p.NearestIndex(0xFE0101), 3);
    EXPECT_EQ(p.NearestIndex(0xFFFFFF), 2);  // the lowest of equal colours
    // SetColor replaces an entry, and later searches use the new colour.
    p.SetColor(3, 0x123456);
    EXPECT_EQ(p.NearestIndex(0x123457), 3);
    // Indexes 0 and 59 lie outside 1..58, the range decoded colours fall in, and both read as 0.
    EXPECT_EQ(p.Color(0), 0u);
    EXPECT_EQ(p.Color(59), 0u);
}

}  // namespace
