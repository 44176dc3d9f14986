#include <gtest/gtest.h>

#include "common/Digits.h"

namespace orv {
namespace {

TEST(Digits, DigitsOnlyKeepsDecimalDigitsInOrder) {
    EXPECT_EQ(DigitsOnly(QString::fromUtf8("гр. 1 0.")), "10");
    EXPECT_EQ(DigitsOnly("(15)*"), "15");
    EXPECT_EQ(DigitsOnly("abc"), "");
    EXPECT_EQ(DigitsOnly(""), "");
    // Only ASCII digits count: Arabic-Indic digits and superscripts are dropped.
    EXPECT_EQ(DigitsOnly(QString::fromUtf8("1\u0663\u00b2")), "1");
    EXPECT_FALSE(IsAsciiDigit(QChar(0x0663)));
    EXPECT_FALSE(IsAsciiDigit(QChar(0xFF11)));  // fullwidth one
}

}  // namespace
}  // namespace orv
