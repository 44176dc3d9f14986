#include <gtest/gtest.h>

#include "common/ValueText.h"
#include "support/CaseNames.h"
#include "xlsx/XLSXReader.h"

namespace orv::xlsx {
namespace {

using package::TSheetStore;

QString Fixture(const char* name) {
    return QStringLiteral(ORVENDA_FIXTURES_DIR "/xlsx/") + QString::fromUtf8(name);
}

CellValue Text(const char* s) { return CellValue::WideString(QString::fromUtf8(s)); }

// The same book written by LibreOffice in both date systems: the cells must read alike.
class LibreOfficeBook : public testing::TestWithParam<const char*> {};

TEST_P(LibreOfficeBook, ValuesTypesAndMerges) {
    const TSheetStore s = ReadFirstSheetFromFile(Fixture(GetParam()));
    EXPECT_EQ(s.Date1904(), QByteArray(GetParam()).contains("1904"));
    // Title merged over the whole width; the numbered header with "10" over two columns.
    EXPECT_EQ(s.Value(1, 1), Text("Книга покупок"));
    EXPECT_TRUE(s.IsMerged(1, 20));
    EXPECT_TRUE(s.Value(1, 2).IsEmpty());  // a styled blank of the merged area
    EXPECT_EQ(s.Value(4, 1), CellValue::Double(1));
    EXPECT_EQ(s.Value(4, 10), Text("10"));
    EXPECT_TRUE(s.IsMerged(4, 10));
    EXPECT_TRUE(s.IsMerged(4, 11));
    EXPECT_FALSE(s.IsMerged(4, 12));
    EXPECT_EQ(s.Value(4, 20), CellValue::Double(19));
    // A book line: typed date, texts, amount and a formula's cached result.
    EXPECT_EQ(s.Value(5, 2), Text("01"));
    EXPECT_EQ(s.Value(5, 3), Text("12 от 14.03.2021"));
    EXPECT_EQ(s.Value(5, 8), CellValue::Date(EncodeDate(2021, 3, 14)));
    EXPECT_EQ(s.Value(7, 8), CellValue::Date(EncodeDate(2020, 12, 31)));
    EXPECT_EQ(s.Value(6, 9), Text("АО \"Техснаб\""));
    EXPECT_EQ(s.Value(7, 10), Text("500100732259"));
    EXPECT_TRUE(s.Value(7, 11).IsEmpty());
    EXPECT_EQ(s.Value(5, 15), CellValue::Double(1234.5));
    EXPECT_EQ(s.Value(5, 16), CellValue::Double(205.75));
    EXPECT_EQ(s.Value(7, 15), CellValue::Double(0.1));
    // The totals row.
    EXPECT_EQ(s.Value(8, 1), Text("Всего"));
    EXPECT_EQ(s.Value(8, 15), CellValue::Double(121234.6));
    EXPECT_EQ(s.Value(8, 16), CellValue::Double(20205.77));
    EXPECT_TRUE(s.Value(9, 1).IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LibreOfficeBook,
                         testing::Values("lo-book.xlsx", "lo-book-1904.xlsx"),
                         orv::test::NameFromPrint());

TEST(XLSXFixture, OnlyTheFirstSheetIsRead) {
    // The second sheet holds "не книга" in B1; the first sheet has nothing there.
    const TSheetStore s = ReadFirstSheetFromFile(Fixture("lo-book.xlsx"));
    EXPECT_TRUE(s.Value(1, 2).IsEmpty());
    EXPECT_EQ(s.Value(2, 1), Text("1"));
    EXPECT_EQ(s.MergedAreas().size(), 3u);
}

}  // namespace
}  // namespace orv::xlsx
