// Merged areas kept as ranges: the cells they cover are found by lookup, none is made.
#include <gtest/gtest.h>

#include <random>

#include "ReaderTestBytes.h"
#include "xls/XLSFile.h"
#include "xls/XLSReader.h"

namespace orv::xls {
namespace {

using namespace test;

QByteArray MergedCells(const std::vector<TRangeRect>& rects) {
    Bytes b;
    b.u16(unsigned(rects.size()));
    for (const TRangeRect& r : rects)
        b.u16(r.RowFrom).u16(r.RowTo).u16(r.ColumnFrom).u16(r.ColumnTo);
    return Rec(rec::kMergedCells, b);
}

// Eight sheets, each a thousand merged areas over the whole grid, in a few dozen kilobytes:
// no cell is made, and the far corner is merged.
TEST(MergedAreas, WholeGridMergesMakeNoCells) {
    const std::vector<TRangeRect> whole(1000, TRangeRect{0, 65535, 0, 255, 0});
    QByteArray globals, sheets;
    for (int s = 0; s < 8; ++s) {
        globals += BoundSheet(QStringLiteral("S%1").arg(s));
        sheets += Bof() + Number(5, 5, 0, s) + MergedCells(whole) + Eof();
    }
    TXLSFile f;
    f.OpenBytes(CompoundFile(Bof() + globals + Eof() + sheets));
    ASSERT_EQ(f.Workbook().Sheets().Count(), 8);
    for (int s = 0; s < 8; ++s) {
        const TSheet* sheet = f.Workbook().Sheets().GetSheet(s);
        EXPECT_EQ(sheet->Cells().Count(), 1);
        EXPECT_TRUE(sheet->IsMergedCell(0, 0));
        EXPECT_TRUE(sheet->IsMergedCell(65535, 255));
        EXPECT_EQ(sheet->Ranges().RangesCount(), 1000);
    }
}

// The lookup answers as a walk over every rectangle would, for overlapping, nested, tall and
// single-cell areas, and follows ranges unmerged later.
TEST(MergedAreas, LookupAgreesWithTheRectangles) {
    std::mt19937 rng(17);
    TWorkbook wb(1);
    TSheet* sheet = wb.Sheets().GetSheet(0);
    std::vector<TRangeRect> rects;
    for (int i = 0; i < 300; ++i) {
        const int r1 = int(rng() % 2000), c1 = int(rng() % 60);
        const int tall = i % 10 == 0 ? int(rng() % 1500) : int(rng() % 4);
        const TRangeRect r{uint16_t(r1), uint16_t(r1 + tall), uint8_t(c1), uint8_t(c1 + rng() % 5),
                           0};
        rects.push_back(r);
        TRange* range = sheet->Ranges().Add();
        range->AddRect(r.RowFrom, r.RowTo, r.ColumnFrom, r.ColumnTo);
        range->MarkMerged();
    }
    auto brute = [&](int row, int col, size_t skip) {
        for (size_t i = 0; i < rects.size(); ++i)
            if (i != skip && row >= rects[i].RowFrom && row <= rects[i].RowTo &&
                col >= rects[i].ColumnFrom && col <= rects[i].ColumnTo)
                return true;
        return false;
    };
    for (int probe = 0; probe < 20000; ++probe) {
        const int row = int(rng() % 3600), col = int(rng() % 70);
        ASSERT_EQ(sheet->IsMergedCell(row, col), brute(row, col, rects.size()))
            << row << "," << col;
    }
    EXPECT_EQ(sheet->Cells().Count(), 0);
    sheet->Ranges().GetRange(0)->UnMergeCells();
    for (int probe = 0; probe < 5000; ++probe) {
        const int row = int(rng() % 3600), col = int(rng() % 70);
        ASSERT_EQ(sheet->IsMergedCell(row, col), brute(row, col, 0)) << row << "," << col;
    }
}

}  // namespace
}  // namespace orv::xls
