// Amounts summed in machine words and amounts summed digit by digit must give the same exact
// total: the same numbers written once plainly and once with an exponent (which always takes
// the digit-by-digit way) are summed side by side.
#include <gtest/gtest.h>

#include <cstdint>

#include "book/DecimalSum.h"

namespace orv {
namespace {

TEST(DecimalSum, WordSumsAgreeWithDigitSums) {
    uint32_t seed = 2024;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
    for (int round = 0; round < 50; ++round) {
        TDecimalSum plain, exponent;
        for (int i = 0; i < 200; ++i) {
            const bool negative = next() % 3 == 0;
            const int scale = int(next() % 5);  // 0 to 4 decimals
            // Up to 15 digits, now and then the largest such, so the words fold often.
            const uint64_t digits = next() % 8 == 0
                                        ? 999999999999999ull
                                        : (uint64_t(next()) << 24 | next()) % 1000000000000000ull;
            QString whole = QString::number(digits);
            if (whole.size() <= scale) whole.prepend(QString(scale + 1 - whole.size(), u'0'));
            const QString sign = negative ? QStringLiteral("-") : QString();
            const QString text = scale == 0 ? sign + whole
                                            : sign + whole.left(whole.size() - scale) +
                                                  QLatin1Char(',') + whole.right(scale);
            ASSERT_TRUE(plain.Add(text, QLatin1Char(','))) << text.toStdString();
            ASSERT_TRUE(exponent.Add(
                sign + QString::number(digits) + QStringLiteral("e-") + QString::number(scale),
                QLatin1Char(',')));
        }
        EXPECT_EQ(plain.Rounded(6), exponent.Rounded(6));
        EXPECT_EQ(plain.Rounded(2), exponent.Rounded(2));
    }
}

TEST(DecimalSum, FoldsBeforeAWordOverflows) {
    TDecimalSum sum;
    // Fifteen nines in units of 10^-4 fill more than half a word: nearly every one folds.
    for (int i = 0; i < 2000; ++i) ASSERT_TRUE(sum.Add(u"999999999999999", QLatin1Char(',')));
    EXPECT_EQ(sum.Rounded(4), QStringLiteral("1999999999999998000"));
    // Amounts the words do not take mix with those they do.
    ASSERT_TRUE(sum.Add(u"-1999999999999998000,00001", QLatin1Char(',')));
    EXPECT_EQ(sum.Rounded(5), QStringLiteral("-0.00001"));
}

// What the words do not take is still read as before: the text decides, not the way.
TEST(DecimalSum, TextsTheWordsRefuseAreJudgedAsBefore) {
    for (const char16_t* bad : {u"", u"-", u"+,", u"1,2,3", u"1 000", u"1,5x", u"--1"}) {
        TDecimalSum sum;
        EXPECT_FALSE(sum.Add(QStringView(bad), QLatin1Char(',')))
            << QString::fromUtf16(bad).toStdString();
        EXPECT_EQ(sum.Rounded(2), QStringLiteral("0"));
    }
    TDecimalSum sum;
    for (const char16_t* good : {u"1,", u",5", u"+2", u"-0", u"0,00001"})
        EXPECT_TRUE(sum.Add(QStringView(good), QLatin1Char(',')));
    EXPECT_EQ(sum.Rounded(5), QStringLiteral("3.50001"));
}

}  // namespace
}  // namespace orv
