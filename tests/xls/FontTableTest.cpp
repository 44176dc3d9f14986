#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "xls/XLSFont.h"

using namespace orv::xls;

namespace {

// BIFF8 FONT record data: height, options, colour, weight, escapement, underline, family,
// charset, reserved, then the name (count, flags, characters).
std::vector<uint8_t> FontRecord(unsigned height, unsigned options, unsigned color, unsigned weight,
                                unsigned escapement, unsigned underline,
                                const std::vector<uint8_t>& name) {
    std::vector<uint8_t> b = {
        uint8_t(height),
        uint8_t(height >> 8),  // 0  height in twips
        uint8_t(options),
        uint8_t(options >> 8),  // 2  options
        uint8_t(color),
        uint8_t(color >> 8),  // 4  colour index
        uint8_t(weight),
        uint8_t(weight >> 8),  // 6  weight
        uint8_t(escapement),
        uint8_t(escapement >> 8),  // 8  escapement
        uint8_t(underline),
        0x02,
        0xCC,
        0x00,  // 10 underline, family, charset, reserved
    };
    b.insert(b.end(), name.begin(), name.end());
    return b;
}

TFontData Decode(const std::vector<uint8_t>& b, int codePage = 1251) {
    TFontData f;
    DecodeFontRecord(b.data(), b.size(), codePage, f);
    return f;
}

const std::vector<uint8_t> kArial = {5, 0, 'A', 'r', 'i', 'a', 'l'};

TEST(FontTable, HeightRoundsHalvesToEven) {
    struct {
        unsigned twips;
        int points;
    } cases[] = {{200, 10}, {210, 10}, {230, 12}, {250, 12}, {270, 14}, {229, 11}, {231, 12}};
    for (const auto& c : cases)
        EXPECT_EQ(Decode(FontRecord(c.twips, 0, 8, 400, 0, 0, kArial)).Height, c.points) << c.twips;
}

TEST(FontTable, DecoderReadsTheFields) {
    const TFontData f = Decode(FontRecord(220, 0x000A, 10, 700, 2, 0x21, kArial));
    EXPECT_TRUE(f.Bold);
    EXPECT_TRUE(f.Italic);
    EXPECT_TRUE(f.StrikeOut);
    EXPECT_EQ(f.ColorIndex, 3);
    EXPECT_EQ(f.SSStyle, xlFontSSSub);
    EXPECT_TRUE(f.Underline);
    EXPECT_EQ(f.UnderlineStyle, 0x21);  // the byte as it is
    EXPECT_EQ(f.NameText(), "Arial");
    // Bold only at exactly 700; automatic colour 0x7FFF maps to 1.
    const TFontData g = Decode(FontRecord(200, 0, 0x7FFF, 800, 0, 0, kArial));
    EXPECT_FALSE(g.Bold);
    EXPECT_FALSE(g.Italic);
    EXPECT_FALSE(g.Underline);
    EXPECT_EQ(g.ColorIndex, 1);
}

TEST(FontTable, NamesIn8And16BitCharacters) {
    // "Тест" in windows-1251 and in UTF-16.
    EXPECT_EQ(Decode(FontRecord(200, 0, 8, 400, 0, 0, {4, 0, 0xD2, 0xE5, 0xF1, 0xF2})).NameText(),
              QString::fromUtf8("Тест"));
    EXPECT_EQ(Decode(FontRecord(200, 0, 8, 400, 0, 0, {2, 1, 0x22, 0x04, 0x35, 0x04})).NameText(),
              QString::fromUtf8("Те"));
    // A name longer than the field is cut to 100 units.
    std::vector<uint8_t> longName = {200, 0};
    longName.insert(longName.end(), 200, 'x');
    const TFontData f = Decode(FontRecord(200, 0, 8, 400, 0, 0, longName));
    EXPECT_EQ(f.NameText(), QString(100, QChar('x')));
    // A record cut short inside the name keeps what is there.
    EXPECT_EQ(Decode(FontRecord(200, 0, 8, 400, 0, 0, {9, 0, 'T', 'i'})).NameText(), "Ti");
    EXPECT_EQ(Decode(std::vector<uint8_t>{0xC8}).NameText(), "");
}

TEST(FontTable, TableAndEditBuffer) {
    TVirtualFontTable t;
    EXPECT_EQ(t.Count(), 1);
    const TFontData d = t.Font(0);
    EXPECT_EQ(d.Height, 10);
    EXPECT_EQ(d.ColorIndex, 57);
    EXPECT_EQ(d.NameText(), "Arial");
    EXPECT_EQ(d.Bytes().size(), 209);
    t.LoadFontToBuffer(0).Bold = true;
    EXPECT_EQ(t.SaveChangedBuffer(), 1);
    t.LoadFontToBuffer(1).Bold = false;
    EXPECT_EQ(t.SaveChangedBuffer(), 0);
    t.Clear();
    EXPECT_EQ(t.Count(), 0);
    EXPECT_THROW(t.LoadFontToBuffer(0), std::out_of_range);
    t.ClearBuffer();
    EXPECT_EQ(t.SaveChangedBufferWithDuplicates(), 0);
    EXPECT_EQ(t.SaveChangedBufferWithDuplicates(), 1);
    EXPECT_EQ(TFontData::FromBytes(t.Font(1).Bytes()), t.Font(0));
}

}  // namespace
