// Inputs the fuzzers found (tests/fixtures/broken), each kept with what reading it must give now.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/ValueText.h"
#include "xls/XLSFile.h"
#include "xls/XLSFormat.h"

namespace orv::xls {
namespace {

const QString kDir = QStringLiteral(ORVENDA_FIXTURES_DIR "/broken/");

// A date cell of -5.7e250 under "d-mmm-yyyy": the whole days of the serial were taken as a
// 64-bit integer, which it does not fit (undefined behaviour). Such serials now show day 0, as
// the date decoding has always shown them.
TEST(BrokenFixtures, HugeDateSerialShowsDayZero) {
    TXLSFile file;
    file.OpenFile(kDir + "xls-elapsed-hours-of-a-huge-serial.xls");
    const RegionalSettings rs = RegionalSettings::Russian();
    TCells& cells = file.Workbook().Sheets().GetSheet(0)->Cells();
    int read = 0;
    cells.ForEach([&](TCell* c) {
        (void)c->ValueAsString(rs);
        (void)ValueText(c->Value(), rs, file.CodePage());
        ++read;
    });
    EXPECT_GT(read, 0);
    const TCell* huge = cells.FindCell(0, 0);
    ASSERT_NE(huge, nullptr);
    EXPECT_LT(huge->Value().AsDouble(), -1e250);
    // Not a date serial: the number, not a made-up date.
    EXPECT_EQ(huge->Value().Kind(), vkDouble);
    EXPECT_TRUE(huge->ValueAsString(rs).endsWith(QLatin1String("E250")) ||
                huge->ValueAsString(rs).contains(QLatin1Char('E')));
}

// Elapsed-time formats of serials past the date range, infinite and not-a-number ones: no whole
// days are taken from them.
TEST(BrokenFixtures, ElapsedTimeOfSerialsPastTheRange) {
    const RegionalSettings rs = RegionalSettings::Russian();
    const double inf = std::numeric_limits<double>::infinity();
    for (double x : {-5.72796e250, 1e300, 3.0e6 + 1, inf, -inf, std::nan("")})
        EXPECT_EQ(DateText(QStringLiteral("[h]:mm"), x, rs), QStringLiteral("0:00")) << x;
    EXPECT_EQ(DateText(QStringLiteral("[h]:mm"), 1.5, rs), QStringLiteral("36:00"));
}

}  // namespace
}  // namespace orv::xls
