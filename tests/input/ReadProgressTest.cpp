// Every workbook reader tells how far it has come, and the bar shows it.
#include <gtest/gtest.h>

#include <vector>

#include "input/OpenWorkbook.h"
#include "input/ReadExcelFile.h"
#include "support/TestKit.h"

namespace orv {
namespace {

using test::Fixture;

// The shares a reader tells while it opens a workbook: they rise to the whole, with steps on
// the way, and the book read is the same as without a listener.
TEST(ReadProgress, EveryReaderRisesToTheEnd) {
    const struct {
        const char* File;
        TSheetsToRead Which;
    } cases[] = {
        {"cfb/lo-long-book.xls", TSheetsToRead::FirstSheet},
        {"xlsx/lo-book.xlsx", TSheetsToRead::FirstSheet},
        {"xlsx/lo-book.xlsx", TSheetsToRead::AllSheets},
        {"ods/lo-book.ods", TSheetsToRead::FirstSheet},
        {"ods/lo-book.ods", TSheetsToRead::AllSheets},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        std::vector<double> shares;
        const OpenedWorkbook book =
            OpenWorkbook(Fixture(c.File), c.Which, [&](double share) { shares.push_back(share); });
        ASSERT_GE(shares.size(), 2u);
        EXPECT_GT(shares.front(), 0);
        EXPECT_LT(shares.front(), 1);
        for (size_t i = 1; i < shares.size(); ++i) EXPECT_GE(shares[i], shares[i - 1]);
        EXPECT_EQ(shares.back(), 1.0);
        const OpenedWorkbook quiet = OpenWorkbook(Fixture(c.File), c.Which);
        if (book.Xls) {
            ASSERT_TRUE(quiet.Xls);
            EXPECT_EQ(book.Xls->Workbook().Sheets().GetSheet(0)->Cells().LastStoredRow(),
                      quiet.Xls->Workbook().Sheets().GetSheet(0)->Cells().LastStoredRow());
        } else {
            ASSERT_EQ(book.Sheets.size(), quiet.Sheets.size());
            EXPECT_EQ(book.Sheets.front().second.CellCount(),
                      quiet.Sheets.front().second.CellCount());
        }
    }
}

// The bar gets the shares in thousandths, its range once, never a step back, and the window
// its events as the bar moves.
TEST(ReadProgress, BarShowsTheSharesInThousandths) {
    test::RecordingProgress bar;
    ReadProgressOnBar onBar(bar);
    for (double share : {0.0, 0.1004, 0.1006, 0.05, 0.5, 0.5, 1.0, 1.0}) onBar(share);
    EXPECT_EQ(bar.Maximum, ReadProgressOnBar::kSteps);
    EXPECT_EQ(bar.Positions, (std::vector<int>{0, 100, 500, 1000}));
    EXPECT_GT(bar.EventRuns, 0);
}

}  // namespace
}  // namespace orv
