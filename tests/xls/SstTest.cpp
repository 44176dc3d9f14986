// The shared-string table across CONTINUE records.
#include <gtest/gtest.h>

#include "ReaderTestBytes.h"
#include "xls/XLSSst.h"

namespace orv::xls {
namespace {

using test::Bytes;

// The records after the SST: CONTINUE (0x3C) records are handed out, the first other one stops.
class TRecords : public TContinuedSource {
public:
    explicit TRecords(std::vector<std::pair<uint16_t, QByteArray>> records)
        : FRecords(std::move(records)) {}
    bool NextContinue(TByteCursor& data) override {
        if (FNext >= FRecords.size() || FRecords[FNext].first != 0x3C) return false;
        data = TByteCursor(FRecords[FNext++].second);
        return true;
    }
    size_t Next() const { return FNext; }

private:
    std::vector<std::pair<uint16_t, QByteArray>> FRecords;
    size_t FNext = 0;
};

const QByteArray kCounts = Bytes().u32(9).u32(9);

TEST(Sst, StringsCrossContinuationsAndSwitchWidth) {
    // "abc" 8-bit, then "дом" split after its count, then "xyЖ" starting 8-bit and going on
    // 16-bit in the next CONTINUE.
    const QByteArray sst = Bytes().raw(kCounts).u16(3).u8(0).chars8("abc").u16(3);
    TRecords more({{0x3C, Bytes().u8(1).chars16(QStringLiteral("дом")).u16(3).u8(0).chars8("xy")},
                   {0x3C, Bytes().u8(1).chars16(QStringLiteral("Ж"))},
                   {0x00FF, QByteArray(8, '\0')}});
    std::vector<TSSTEntry> table;
    ReadSST(TByteCursor(sst), more, table);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_FALSE(table[0].Wide);
    EXPECT_EQ(table[0].AnsiText, QByteArray("abc"));
    EXPECT_TRUE(table[1].Wide);
    EXPECT_EQ(table[1].WideText, QStringLiteral("дом"));
    EXPECT_TRUE(table[2].Wide);  // the 8-bit part widened byte by byte
    EXPECT_EQ(table[2].WideText, QStringLiteral("xyЖ"));
    EXPECT_EQ(more.Next(), 2u);  // EXTSST is left to the record loop
}

TEST(Sst, RunsAndExtendedBlockSplitAcrossBoundaries) {
    // Option 0x0D: 16-bit, extended block, runs. 2 runs, 6-byte block, split everywhere.
    const QByteArray sst = Bytes().raw(kCounts).u16(4).u8(0x0D).u16(2).u32(6).chars16("ab");
    std::vector<TSSTEntry> table;
    TRecords src({{0x3C, Bytes().u8(1).chars16("cd").u16(1).u16(5).u16(3)},
                  {0x3C, Bytes().u16(6).zeros(4)},
                  {0x3C, Bytes().zeros(2).u16(1).u8(0).chars8("z")}});
    ReadSST(TByteCursor(sst), src, table);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].WideText, QStringLiteral("abcd"));
    ASSERT_EQ(table[0].Runs.size(), 2u);
    EXPECT_EQ(table[0].Runs[0].First, 1);
    EXPECT_EQ(table[0].Runs[0].Font, 5);
    EXPECT_EQ(table[0].Runs[1].First, 3);
    EXPECT_EQ(table[0].Runs[1].Font, 6);
    EXPECT_EQ(table[1].AnsiText, QByteArray("z"));  // read after the skipped block
}

TEST(Sst, EndsCleanlyAtARecordBoundaryAndWhenCutShort) {
    {
        const QByteArray sst = Bytes().raw(kCounts).u16(2).u8(0).chars8("ok");
        TRecords more({{0x00FF, QByteArray(8, '\0')}});
        std::vector<TSSTEntry> table;
        ReadSST(TByteCursor(sst), more, table);
        ASSERT_EQ(table.size(), 1u);
        EXPECT_EQ(more.Next(), 0u);
    }
    {
        // An empty CONTINUE is passed over; a LABELSST where characters were due ends the table
        // with what was read.
        const QByteArray sst = Bytes().raw(kCounts).u16(6).u8(0).chars8("par");
        TRecords more({{0x3C, QByteArray()}, {0x3C, Bytes().u8(0).chars8("t")}, {0x00FD, "x"}});
        std::vector<TSSTEntry> table;
        ReadSST(TByteCursor(sst), more, table);
        ASSERT_EQ(table.size(), 1u);
        EXPECT_EQ(table[0].AnsiText, QByteArray("part"));
    }
}

TEST(Sst, RichFormatDescribesRunsThatCoverCharacters) {
    auto font = [](int f) { return QByteArray("F") + QByteArray::number(f); };
    const std::vector<TFormatRun> runs = {{0, 0}, {2, 5}, {2, 1}, {4, 2}};
    // Font 0 dropped, the empty run 2..2 dropped, 5 lowered to 4, last run to the end.
    EXPECT_EQ(RichFormatText(runs, 6, font, false, false), QByteArray("2,2,F1;4,2,F2;"));
    // Comments keep font 0 and let the last run end one character after the text.
    EXPECT_EQ(RichFormatText({{0, 0}, {3, 1}}, 4, font, true, true), QByteArray("0,3,F0;3,2,F1;"));
}

}  // namespace
}  // namespace orv::xls
