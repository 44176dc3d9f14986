// The sheet row of every book line the table reader takes, and the records of the numbering
// problems it logs, through each back-end's own row numbering.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/RegionalSettings.h"
#include "input/ReadExcelFile.h"
#include "support/GridSheet.h"
#include "support/ReadKit.h"

namespace orv {
namespace {

using test::GridSheet;

// A read that records the sheet rows of its lines and its numbering problems.
struct RowReader : test::ReadKit {
    RowReader() { RecordProblems(); }
};

std::vector<int> Rows(int first, int count) {
    std::vector<int> rows;
    for (int i = 0; i < count; ++i) rows.push_back(first + i);
    return rows;
}

// The examples carry three title rows, a blank row and a row of column titles above the
// header row 6, so their 15 lines stand in sheet rows 7 to 21; the LibreOffice fixture has a
// blank row 2 and its 40 lines from row 5. Every reader path: the native .xls sheet, and the
// automation semantics over .xlsx, .ods and .xls (the 1C layout).
TEST(SheetRows, RealWorkbooksOfBothLayouts) {
    const QString examples = QStringLiteral(ORVENDA_FIXTURES_DIR "/../../examples/");
    const QString fixtures = QStringLiteral(ORVENDA_FIXTURES_DIR "/");
    const struct {
        QString path;
        PartyIdLayout layout;
        int first, count;
    } cases[] = {
        {examples + "purchase-book.xls", PartyIdLayout::SeparateColumns, 7, 15},
        {examples + "purchase-book.xlsx", PartyIdLayout::SeparateColumns, 7, 15},
        {examples + "purchase-book.ods", PartyIdLayout::SeparateColumns, 7, 15},
        {examples + "purchase-book-1c.xls", PartyIdLayout::Combined1C, 7, 15},
        {examples + "purchase-book.xlsx", PartyIdLayout::Combined1C, 7, 15},
        {fixtures + "xls/lo-purchase-book.xls", PartyIdLayout::SeparateColumns, 5, 40},
        {fixtures + "xls/lo-purchase-book.xls", PartyIdLayout::Combined1C, 5, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString() + (c.layout == PartyIdLayout::Combined1C ? " 1c" : ""));
        RowReader r;
        r.Settings.SourcePath = c.path;
        r.Settings.Layout = c.layout;
        ASSERT_TRUE(ReadExcelFile(r.Ctx));
        EXPECT_EQ(r.Lines(), c.count);
        EXPECT_EQ(r.Problems.SheetRows, Rows(c.first, c.count));
        EXPECT_TRUE(r.Problems.Items.empty());
    }
}

// The same sheet in either numbering gives the same sheet rows; a read that fails on its
// numbering leaves a record of the problem with the row it was found in and its log line.
TEST(SheetRows, NumberingProblemsAreRecordedWithTheirRow) {
    const QString repeated = QString::fromUtf8(
        "В исходном файле имеются строчки с одинаковым номером. Исправьте, пожалуйста, и "
        "запустите формирование заново.");
    for (bool automation : {false, true}) {
        SCOPED_TRACE(automation);
        GridSheet sheet = automation ? GridSheet::Automation() : GridSheet::Native();
        const int base = sheet.Base();
        // Sheet row 3: the header; rows 4 to 6: lines "1", "2", "2".
        sheet.Header(base + 2, base);
        for (int i = 0; i < 3; ++i)
            sheet.Set(base + 3 + i, base, QString::number(std::min(i + 1, 2)));
        RowReader r;
        EXPECT_FALSE(ReadSheet(sheet, r.Ctx));
        EXPECT_EQ(r.Problems.SheetRows, Rows(4, 2));
        ASSERT_EQ(r.Problems.Items.size(), 1u);
        const BookProblem& p = r.Problems.Items[0];
        EXPECT_EQ(p.Message, repeated);
        EXPECT_EQ(r.Log.Lines().value(p.LogLine), repeated);
        EXPECT_EQ(p.SheetRow, 6);
        EXPECT_EQ(p.Columns, std::vector<int>{1});
        EXPECT_EQ(p.Text, QStringLiteral("2"));
        EXPECT_EQ(p.Line, -1);
        EXPECT_EQ(p.Counted, 0);
    }

    // Native: a numbered row after a gap is where the problem lies.
    GridSheet sheet = GridSheet::Native();
    sheet.Header(0, 0);
    sheet.Set(1, 0, QStringLiteral("1"));
    sheet.Set(4, 0, QStringLiteral("5"));
    RowReader r;
    EXPECT_FALSE(ReadSheet(sheet, r.Ctx));
    ASSERT_EQ(r.Problems.Items.size(), 1u);
    EXPECT_EQ(r.Problems.Items[0].SheetRow, 5);
    EXPECT_EQ(r.Problems.Items[0].Text, QStringLiteral("5"));
    EXPECT_EQ(r.Log.Lines().value(r.Problems.Items[0].LogLine), r.Problems.Items[0].Message);
}

}  // namespace
}  // namespace orv
