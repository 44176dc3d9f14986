/*
 * Cell values are turned into text under regional settings. GeneralNumberText formats doubles, and
 * ValueText is the general rule for every value kind. AppendValueText and ScalarValueText are
 * other paths that must agree with it. Further tests cover date serials in the 1900 and 1904
 * systems, encoding and decoding day counts, trimming and windows-1251 encoding. Most checks use
 * the Russian settings, with a comma separator and a dotted short date.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "common/CodePage.h"
#include "common/Trim.h"
#include "common/ValueText.h"

using namespace orv;

namespace {

struct NumberCase {
    double value;
    const char* text;  // decimal separator ","
};

// Numbers keep at most 15 significant digits: 0.30000000000000004 prints 0,3 and
// 123456789012345678 prints 1,23456789012346E17. The exponent form starts at 1E15, so
// 999999999999999 stays plain. Below, it starts under 0.0001: 0,0001 is plain, but 0.00001 gives
// 1E-5.
TEST(GeneralNumberText, MatchesTheTableOfCases) {
    const NumberCase cases[] = {
        {1234.5, "1234,5"},
        {0.30000000000000004, "0,3"},
        {1e20, "1E20"},
        {0.00001, "1E-5"},
        {0.0001, "0,0001"},
        {0.00000015, "1,5E-7"},
        {0, "0"},
        {-5, "-5"},
        {999999999999999, "999999999999999"},
        {1e15, "1E15"},
        {123456789012345678.0, "1,23456789012346E17"},
        {0.1 + 0.2, "0,3"},
        {-0.5, "-0,5"},
        {100, "100"},
        {44269, "44269"},
        {1.0000000000000002, "1"},
        {9.9999999999999999e14, "1E15"},
        {2.5e-4, "0,00025"},
        // Whole kopecks, the shortest forms of up to 15 digits, and rounding from 17 digits
        // for longer ones and subnormal numbers.
        {-0.05, "-0,05"},
        {0.07, "0,07"},
        {9999999999999.99, "9999999999999,99"},
        {123456.78, "123456,78"},
        {-1234567.891, "-1234567,891"},
        {0.1 + 0.7, "0,8"},
        {999999999999999.4, "999999999999999"},
        {0.000123456789012345678, "0,000123456789012346"},
        {1.7976931348623157e308, "1,79769313486232E308"},
        {2.2250738585072014e-308, "2,2250738585072E-308"},
        {5e-324, "4,94065645841247E-324"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GeneralNumberText(c.value, QChar(',')), QString::fromUtf8(c.text)) << c.value;
    // The separator is used as given; with a dot the same number prints 1.5E-7.
    EXPECT_EQ(GeneralNumberText(0.00000015, QChar('.')), "1.5E-7");
}

// Empty and null cells give an empty text, and Booleans give True and False. A whole date prints
// the date alone, and a fraction adds the time: 3725/86400 of a day is 3725 seconds, printed
// 1:02:05 with the hour unpadded.
TEST(ValueText, GeneralRuleForEveryKind) {
    const RegionalSettings rs = RegionalSettings::Russian();
    EXPECT_EQ(ValueText(CellValue(), rs), "");
    EXPECT_EQ(ValueText(CellValue::Null(), rs), "");
    EXPECT_EQ(ValueText(CellValue::WideString("abc"), rs), "abc");
    EXPECT_EQ(ValueText(CellValue::AnsiString(QByteArray("\xC0\xE1", 2)), rs),
              QString::fromUtf8("Аб"));
    EXPECT_EQ(ValueText(CellValue::Double(100.10), rs), "100,1");
    EXPECT_EQ(ValueText(CellValue::Integer(vkInteger, 42), rs), "42");
    EXPECT_EQ(ValueText(CellValue::Boolean(true), rs), "True");
    EXPECT_EQ(ValueText(CellValue::Boolean(false), rs), "False");
    EXPECT_EQ(ValueText(CellValue::Date(44269), rs), "14.03.2021");
    EXPECT_EQ(ValueText(CellValue::Date(44269.5), rs), "14.03.2021 12:00:00");
    EXPECT_EQ(ValueText(CellValue::Date(44269 + 3725.0 / 86400), rs), "14.03.2021 1:02:05");
}

// The short date of the Russian settings is written without walking the pattern; it must
// agree with the pattern walk on every kind of date, years below 1000 and far ones included.
TEST(ValueText, DottedShortDateAgreesWithThePattern) {
    const RegionalSettings rs = RegionalSettings::Russian();
    std::vector<double> serials = {1,       59,      60,    61,    -1,    -693593, -657434, 2958465,
                                   2958466, -700000, 36526, 44255, 44256, 51134,   73050};
    // Every 997th day count is added between -693593 and 2958465, the last date, 31.12.9999.
    for (double d = -693593; d <= 2958465; d += 997) serials.push_back(d);
    for (double d : serials) {
        const QString expected = FormatWindowsPattern(rs.ShortDateFormat, d, rs);
        EXPECT_EQ(ValueText(CellValue::Date(d), rs), expected) << d;
    }
    // Under another short form the pattern itself is used: yyyy-MM-dd gives 2021-03-14.
    RegionalSettings other = rs;
    other.ShortDateFormat = "yyyy-MM-dd";
    EXPECT_EQ(ValueText(CellValue::Date(44269), other), "2021-03-14");
}

// Appending a value's text gives what the general rule gives, for every kind and code page.
TEST(ValueText, AppendingAgreesWithTheGeneralRule) {
    const RegionalSettings rs = RegionalSettings::Russian();
    const double inf = std::numeric_limits<double>::infinity();
    const CellValue values[] = {CellValue(),
                                CellValue::Null(),
                                CellValue::WideString("Ромашка; 7701"),
                                CellValue::WideString(QString()),
                                CellValue::AnsiString(QByteArray("\xC0\xE1\x98z", 4)),
                                CellValue::AnsiString(QByteArray()),
                                CellValue::Boolean(true),
                                CellValue::Boolean(false),
                                CellValue::Date(44269),
                                CellValue::Date(44269.5),
                                CellValue::Date(-700000),
                                CellValue::Date(2958466),
                                CellValue::Double(0),
                                CellValue::Double(-48960.15),
                                CellValue::Double(1e20),
                                CellValue::Double(1.5e-7),
                                CellValue::Double(0.1 + 0.2),
                                CellValue::Double(std::nan("")),
                                CellValue::Double(inf),
                                CellValue::Double(-inf),
                                CellValue::Integer(vkInteger, 42),
                                CellValue::Integer(vkCurrency, 123456),
                                CellValue::Single(2.5f)};
    // Each value is appended after an "x" in four code pages, 0 among them. The existing text must
    // stay, and the result must match ValueText for NaN, infinities and out-of-range dates too.
    for (int codePage : {1251, 0, 1252, 866})
        for (const CellValue& v : values) {
            QString out = QStringLiteral("x");
            AppendValueText(v, rs, codePage, out);
            EXPECT_EQ(out, QStringLiteral("x") + ValueText(v, rs, codePage))
                << int(v.Kind()) << " " << codePage;
        }
}

// The text of a number, a Boolean or a plain date made without a string is the general rule's
// text; a time, a date with a time or one the short form does not cover gets none.
TEST(ValueText, ScalarTextsAgreeWithTheGeneralRule) {
    const RegionalSettings rs = RegionalSettings::Russian();
    RegionalSettings isoDates = rs;
    isoDates.ShortDateFormat = QStringLiteral("yyyy-MM-dd");
    struct Case {
        CellValue Value;
        bool HasText;
        const RegionalSettings* Settings;
    } const cases[] = {
        {CellValue::Double(459815.51), true, &rs},
        {CellValue::Double(-48960.15), true, &rs},
        {CellValue::Double(475815049877), true, &rs},
        {CellValue::Double(1e20), true, &rs},
        {CellValue::Double(1.5e-7), true, &rs},
        {CellValue::Double(0.1 + 0.2), true, &rs},
        {CellValue::Double(std::nan("")), true, &rs},
        {CellValue::Integer(vkCurrency, 123456), true, &rs},
        {CellValue::Single(2.5f), true, &rs},
        {CellValue::Boolean(false), true, &rs},
        {CellValue::Date(44269), true, &rs},
        {CellValue::Date(44269.5), false, &rs},      // with a time
        {CellValue::Date(0.25), false, &rs},         // a time of day
        {CellValue::Date(44269), false, &isoDates},  // another short form
        {CellValue::Date(-700000), false, &rs},      // a year before 1
        {CellValue::WideString("7701"), false, &rs},
        {CellValue::AnsiString("7701"), false, &rs},
        {CellValue(), false, &rs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ValueText(c.Value, *c.Settings).toStdString());
        // Each call gets its own room, and the view it returns is read while that room still
        // exists.
        ValueTextRoom room;
        const std::optional<QStringView> text = ScalarValueText(c.Value, *c.Settings, room);
        // There is no text for strings, empty cells, times, dates with a time, another short form
        // or a year before 1; these are left to the general rule.
        ASSERT_EQ(text.has_value(), c.HasText);
        if (text) {
            EXPECT_EQ(text->toString(), ValueText(c.Value, *c.Settings));
        }
    }
}

// The rule for numbers under a date format: a serial is a date from 0 to 31.12.9999, not the
// 29 February 1900 that never was; below 1 it is a time of day, whose text is the time alone.
TEST(ValueText, DateSerialsAndTimesOfDay) {
    const struct {
        double Serial;
        bool Date1904;
        bool IsDate;
        double Days;
    } cases[] = {
        {0.5, false, true, 0.5},
        {0, false, true, 0},
        {1, false, true, 2},
        {59, false, true, 60},
        {60, false, false, 0},
        {60.5, false, false, 0},
        {61, false, true, 61},
        {45000, false, true, 45000},
        {2958465, false, true, 2958465},
        {2958466, false, false, 0},
        {1e12, false, false, 0},
        {-1, false, false, 0},
        {-0.25, false, false, 0},
        {0, true, true, 1462},
        {60, true, true, 1522},
        {2957003, true, true, 2958465},
        {2957004, true, false, 0},
        {-5, true, false, 0},
    };
    // In the 1900 system, serials 1 to 59 are moved on by one day (1 → 2, 59 → 60). Serial 60, the
    // 29 February, is refused, as is 60.5, and from 61 serial and day agree. Under 1904, serial 0
    // is day 1462, so the last date 2958465 is reached at 2957003. Negative serials and NaN are
    // refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Serial);
        EXPECT_EQ(IsDateSerial(c.Serial, c.Date1904), c.IsDate) << c.Date1904;
        if (c.IsDate) { EXPECT_EQ(DateSerialDays(c.Serial, c.Date1904), c.Days) << c.Date1904; }
    }
    EXPECT_FALSE(IsDateSerial(std::nan(""), false));
    const RegionalSettings rs = RegionalSettings::Russian();
    // CellValue::Date holds a day count with no serial shift. Below 1 only the time prints, and 0
    // prints 0:00:00. 1.75 is day 1, which is 31.12.1899, at 18:00.
    EXPECT_EQ(ValueText(CellValue::Date(0.5), rs), "12:00:00");
    EXPECT_EQ(ValueText(CellValue::Date(0), rs), "0:00:00");
    EXPECT_EQ(ValueText(CellValue::Date(1.75), rs), "31.12.1899 18:00:00");
}

// Day 0 is 30.12.1899, and counts follow the real calendar, so 01.03.1900 is day 61. 44269.75 is
// 14.03.2021 at 18:00, and DayOfWeek gives 0 for that Sunday.
TEST(DateTime, DecodesAndEncodesTheDaySerial) {
    const DateTimeParts p = DecodeDateTime(44269.75);
    EXPECT_EQ(p.Year, 2021);
    EXPECT_EQ(p.Month, 3);
    EXPECT_EQ(p.Day, 14);
    EXPECT_EQ(p.Hour, 18);
    EXPECT_EQ(p.DayOfWeek, 0);  // a Sunday
    EXPECT_EQ(EncodeDate(2021, 3, 14), 44269);
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_EQ(EncodeDate(1900, 3, 1), 61);
    // A trillionth below day 1 rounds up to day 1 itself, 31.12.1899 at hour 0.
    const DateTimeParts before = DecodeDateTime(1.0 - 1e-12);  // rounds up to the next day
    EXPECT_EQ(before.Day, 31);
    EXPECT_EQ(before.Hour, 0);
}

// Tabs, line breaks and spaces go from both ends. The no-break space U+00A0 is kept, and a text of
// spaces alone becomes empty.
TEST(Trim, RemovesControlsAndSpacesAtBothEnds) {
    EXPECT_EQ(Trimmed(QString::fromUtf8("\t 15 \r\n")), "15");
    EXPECT_EQ(Trimmed(QString::fromUtf8("\u00A015\u00A0")), QString::fromUtf8("\u00A015\u00A0"));
    EXPECT_EQ(Trimmed("   "), "");
    EXPECT_EQ(Trimmed(""), "");
}

// The flag tells whether every character had a windows-1251 byte. The Cyrillic text with "№" and
// guillemets comes back unchanged from DecodeCodePage, while the check mark U+2713 clears the
// flag.
TEST(CodePage, Cp1251RoundTripAndLoss) {
    const QString s = QString::fromUtf8("Книга покупок №1 «ООО»");
    bool lossless = false;
    const QByteArray b = EncodeCp1251(s, &lossless);
    EXPECT_TRUE(lossless);
    EXPECT_EQ(DecodeCodePage(b, 1251), s);
    EncodeCp1251(QString::fromUtf8("€ ✓"), &lossless);
    EXPECT_FALSE(lossless);
    EXPECT_TRUE(IsCp1251Char(0x0410));
    EXPECT_FALSE(IsCp1251Char(0x2713));
}

}  // namespace
