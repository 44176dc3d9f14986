/*
 * Checks how cell values become the text a spreadsheet shows. A table of value, format identifier
 * and format text cases runs through ValueToDisplayText under one set of regional settings and
 * code page 1251. Separate tests cover the helpers behind it: the 1904 date system, base value
 * types by format text or identifier, regional built-in formats, fractions, the date serial rule,
 * and a workbook cell choosing between stored and regional format text. Every expected string
 * depends on Settings(), so changing its separators changes expectations throughout the file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "common/ValueText.h"
#include "xls/XLSFormat.h"
#include "xls/XLSWorkbook.h"

using namespace orv;
using namespace orv::xls;

namespace {

// Decimal comma, thousands space, date point, time colon, dd.MM.yyyy.
RegionalSettings Settings() {
    // Only the thousands separator is overridden. The month names, the dd.MM.yyyy short date and
    // the other separators in the expected strings all come from the Russian preset, and grouped
    // outputs such as "1 234,50" use an ordinary space.
    RegionalSettings rs = RegionalSettings::Russian();
    rs.ThousandSeparator = QChar(' ');
    return rs;
}

// One table row. The name is also the gtest parameter suffix and the failure label, ifmt is the
// format identifier passed alongside the format text, and expected is compared after UTF-8
// decoding.
struct DisplayCase {
    const char* name;
    CellValue value;
    int ifmt;
    const char* format;
    const char* expected;
};

// Makes gtest print only the case name when a parameterized case fails, instead of a dump of the
// struct.
void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }

// Used as the base of the date, time-of-day and rounding-into-the-next-day cases below.
const double kMarch14 = 44269;  // 2021-03-14 as a date-time (serial 44269 in the file)
// A duration of 27:17:54 as the date-time of its serial, 1900-01-01 03:17:54.
const double kDuration = DateSerialDays((27 * 3600 + 17 * 60 + 54) / 86400.0, false);

// Fixture for the parameterized table; it holds no state of its own.
class DisplayTextTable : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayTextTable, ShowsTheSpreadsheetText) {
    const DisplayCase& c = GetParam();
    // Code page 1251 is what the ansi_text_1251 case relies on to decode its 8-bit bytes.
    EXPECT_EQ(ValueToDisplayText(c.value, c.ifmt, QString::fromUtf8(c.format), Settings(), 1251),
              QString::fromUtf8(c.expected))
        << c.name;
}

// The final lambda names each instance after DisplayCase::name, so names must stay unique and use
// only letters, digits and underscores. Worked examples from the table: whole shows 1234.5 under
// "0" as 1235. half_away_from_zero shows 2.5 as 3, not the even 2. fraction_rounds_whole shows
// 1.75 under "# ?/?" as "2 3/4", with the integer part rounded. seconds_round_into_next_day shows
// 0.4 seconds before midnight rounding up to 15.03.2021 00:00:00.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, DisplayTextTable,
    ::testing::Values(
        DisplayCase{"general", CellValue::Double(1234.5), 0, "General", "1234,5"},
        DisplayCase{"two_decimals", CellValue::Double(1234.5), 2, "0.00", "1234,50"},
        DisplayCase{"grouped", CellValue::Double(1234.5), 4, "#,##0.00", "1 234,50"},
        DisplayCase{"whole", CellValue::Double(1234.5), 1, "0", "1235"},
        DisplayCase{"half_away_from_zero", CellValue::Double(2.5), 1, "0", "3"},
        DisplayCase{"float_noise", CellValue::Double(0.30000000000000004), 0, "General", "0,3"},
        DisplayCase{"huge", CellValue::Double(1e20), 0, "General", "1E20"},
        DisplayCase{"tiny", CellValue::Double(0.00001), 0, "General", "1E-5"},
        DisplayCase{"small_plain", CellValue::Double(0.0001), 0, "General", "0,0001"},
        DisplayCase{"builtin_14", CellValue::Date(kMarch14), 14, "mm/dd/yy", "03.14.21"},
        DisplayCase{"own_date", CellValue::Date(kMarch14), 164, "dd.mm.yyyy", "14.03.2021"},
        DisplayCase{"locale_tag", CellValue::Date(kMarch14), 165, "[$-419]dd.mm.yyyy",
                    "14.03.2021"},
        DisplayCase{"percent", CellValue::Double(0.25), 9, "0%", "25%"},
        DisplayCase{"paren_section", CellValue::Double(-5), 37, "(#,##0_);(#,##0)", "(5)"},
        DisplayCase{"minus_section", CellValue::Double(-5), 164, "0.00;-0.00", "--5,00"},
        DisplayCase{"one_section_negative", CellValue::Double(-5), 2, "0.00", "-5,00"},
        DisplayCase{"fraction", CellValue::Double(1.25), 12, "# ?/?", "1 1/4"},
        DisplayCase{"fraction_rounds_whole", CellValue::Double(1.75), 12, "# ?/?", "2 3/4"},
        DisplayCase{"fraction_empty", CellValue::Double(2), 12, "# ?/?", "2 "},
        DisplayCase{"elapsed_hours", CellValue::Date(1.5), 46, "[h]:mm:ss", "36:00:00"},
        DisplayCase{"text", CellValue::WideString("01.02.2021"), 14, "mm/dd/yy", "01.02.2021"},
        DisplayCase{"boolean", CellValue::Boolean(true), 0, "General", "TRUE"},
        DisplayCase{"boolean_false", CellValue::Boolean(false), 2, "0.00", "FALSE"},
        DisplayCase{"no_value", CellValue(), 2, "0.00", ""},
        DisplayCase{"ansi_text_1251", CellValue::AnsiString(QByteArray("\xC0\xC1", 2)), 0,
                    "General", "АБ"},
        // Further cases the table reader meets in purchase books.
        DisplayCase{"date_on_general", CellValue::Date(kMarch14), 0, "General", "14.03.2021"},
        DisplayCase{"text_format_number", CellValue::Double(7), 49, "@", "7"},
        DisplayCase{"bracket_without_end", CellValue::Double(5), 164, "[0", "[5"},
        DisplayCase{"colour_tag", CellValue::Double(-1234.567), 164, "[Red]#,##0.00", "-1 234,57"},
        DisplayCase{"hash_decimals_drop_zeros", CellValue::Double(2.5), 164, "0.##", "2,5"},
        DisplayCase{"hash_decimals_none_left", CellValue::Double(2), 164, "0.##", "2"},
        DisplayCase{"leading_zeros", CellValue::Double(7), 164, "000", "007"},
        DisplayCase{"literal_text", CellValue::Double(3), 164, "0\" шт.\"", "3 шт."},
        DisplayCase{"scientific", CellValue::Double(1234.5), 11, "0.00E+00", "1,23E+03"},
        DisplayCase{"scientific_small", CellValue::Double(0.000123), 11, "0.00E+00", "1,23E-04"},
        DisplayCase{"scientific_rounds_up", CellValue::Double(9.999), 11, "0.00E+00", "1,00E+01"},
        DisplayCase{"rounded_to_zero_keeps_sign", CellValue::Double(-0.001), 2, "0.00", "-0,00"},
        DisplayCase{"time_of_day", CellValue::Date(kMarch14 + 0.5 + 1.0 / 1440), 164,
                    "dd.mm.yyyy hh:mm", "14.03.2021 12:01"},
        DisplayCase{"twelve_hour_clock", CellValue::Date(0.75), 18, "h:mm AM/PM", "6:00 PM"},
        DisplayCase{"month_name", CellValue::Date(kMarch14), 164, "d mmmm yyyy", "14 Март 2021"},
        DisplayCase{"month_first_letter", CellValue::Date(kMarch14), 164, "mmmmm", "М"},
        DisplayCase{"regional_short_date_for_14", CellValue::Date(kMarch14), 14, "", "14.03.2021"},
        DisplayCase{"regional_dd_mmm_yy", CellValue::Date(kMarch14), 15, "", "14.мар.21"},
        DisplayCase{"integer_kind", CellValue::Integer(vkInteger, 1234567), 3, "#,##0",
                    "1 234 567"},
        // Elapsed time counts the serial's length (27:17:54 is serial 1.137..., the date-time
        // of 1900-01-01 03:17:54), in any letter case, with as many digits as the token has.
        DisplayCase{"elapsed_upper_case", CellValue::Date(kDuration), 164, "[HH]:MM:SS",
                    "27:17:54"},
        DisplayCase{"elapsed_two_digits", CellValue::Date(DateSerialDays(1.0 / 24, false)), 164,
                    "[hh]:mm", "01:00"},
        DisplayCase{"elapsed_day", CellValue::Date(DateSerialDays(1, false)), 164, "[HH]:MM:SS",
                    "24:00:00"},
        DisplayCase{"elapsed_past_march_1900", CellValue::Date(DateSerialDays(61.5, false)), 164,
                    "[h]", "1476"},
        DisplayCase{"elapsed_minutes", CellValue::Date(kDuration), 164, "[mm]:ss", "1637:54"},
        DisplayCase{"elapsed_one_letter_minutes", CellValue::Date(kDuration), 164, "[m]", "1637"},
        DisplayCase{"elapsed_seconds", CellValue::Date(kDuration), 164, "[ss]", "98274"},
        DisplayCase{"elapsed_quoted_is_text", CellValue::Date(kDuration), 164, "\"[h]\" h",
                    "[h] 3"},
        // The second shown is the one the time rounds to, into the next day if need be.
        DisplayCase{"seconds_round", CellValue::Date((8 * 3600 + 27 * 60 + 48.765) / 86400), 21,
                    "h:mm:ss", "8:27:49"},
        DisplayCase{"seconds_round_down", CellValue::Date((8 * 3600 + 27 * 60 + 48.4) / 86400), 21,
                    "h:mm:ss", "8:27:48"},
        DisplayCase{"seconds_round_into_next_day",
                    CellValue::Date(kMarch14 + (86400 - 0.4) / 86400), 164, "dd.mm.yyyy hh:mm:ss",
                    "15.03.2021 00:00:00"},
        DisplayCase{"elapsed_seconds_round", CellValue::Date(DateSerialDays(1.6 / 86400, false)),
                    164, "[ss]", "02"}),
    [](const ::testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });

// In the 1904 system a serial counts from 1904-01-01: its length is that of the serial.
TEST(DisplayText, ElapsedTimeInThe1904System) {
    // DateSerialDays with true turns a length of 1.5 days into a date-time in the 1904 system.
    const RegionalSettings rs = Settings();
    // The trailing true selects the 1904 system, so the elapsed hours are 1.5 × 24 = 36 both here
    // and through the full ValueToDisplayText path.
    EXPECT_EQ(DateText("[h]:mm:ss", DateSerialDays(1.5, true), rs, true), "36:00:00");
    EXPECT_EQ(ValueToDisplayText(CellValue::Date(DateSerialDays(1.5, true)), 46, "[h]:mm:ss", rs,
                                 1251, true),
              "36:00:00");
}

// The table shows which formats count as which type. "0%" and a format of only quoted text count
// as Integer, while "0.00" and "#,##0" count as Double. Colour and locale prefixes in brackets
// leave the type unchanged, and "[h]:mm" still counts as a date.
TEST(DisplayText, BaseValueTypes) {
    struct {
        const char* text;
        TBaseValueType type;
    } cases[] = {
        {"", TBaseValueType::General},
        {"GENERAL", TBaseValueType::General},
        {"@", TBaseValueType::Text},
        {"MM:SS.0", TBaseValueType::Date},
        {"0%", TBaseValueType::Integer},
        {"0.00", TBaseValueType::Double},
        {"#,##0", TBaseValueType::Double},
        {"dd.mm.yyyy", TBaseValueType::Date},
        {"\" Excellent\"", TBaseValueType::Integer},  // quoted text holds no date codes
        {"General_)", TBaseValueType::General},
        {"[Red]0.00", TBaseValueType::Double},
        {"[$-419]General", TBaseValueType::General},
        {"[$-F400]h:mm:ss AM/PM", TBaseValueType::Date},
        {"[h]:mm", TBaseValueType::Date},
        {"0.0 \"m\"", TBaseValueType::Double},
        {"#,##0\\ \"sec\"", TBaseValueType::Double},
        {"_-* #,##0_-;-* #,##0_-;_-* \"-\"_-;_-@_-", TBaseValueType::Double},
    };
    // Each failure prints the format text, so a mismatch names the format that caused it.
    for (const auto& c : cases)
        EXPECT_EQ(BaseValueTypeByText(QString::fromLatin1(c.text)), c.type) << c.text;

    EXPECT_EQ(BaseValueTypeByIfmt(0), TBaseValueType::General);
    for (int id : {1, 13, 37, 44, 48}) EXPECT_EQ(BaseValueTypeByIfmt(id), TBaseValueType::Double);
    for (int id : {14, 22, 45, 47}) EXPECT_EQ(BaseValueTypeByIfmt(id), TBaseValueType::Date);
    EXPECT_EQ(BaseValueTypeByIfmt(49), TBaseValueType::Text);
    // Identifiers 23, 26, 59 and own formats such as 164 have no type by identifier and give None.
    for (int id : {23, 26, 59, 164}) EXPECT_EQ(BaseValueTypeByIfmt(id), TBaseValueType::None);
    // The East-Asian built-ins.
    for (int id : {27, 32, 36, 50, 58}) EXPECT_EQ(BaseValueTypeByIfmt(id), TBaseValueType::Date);
    // The type name is the lower-case word shown here.
    EXPECT_EQ(BaseValueTypeName(TBaseValueType::Date), "date");
}

// Built-in identifiers are rewritten for the regional settings. Dates take the regional short
// date, currency formats are built from the currency symbol and the placement codes, and an
// identifier with no regional form, such as 26, gives an empty string.
TEST(DisplayText, RegionalBuiltInFormats) {
    RegionalSettings rs = Settings();
    EXPECT_EQ(RegionalBuiltInFormat(14, rs), "dd.MM.yyyy");
    EXPECT_EQ(RegionalBuiltInFormat(22, rs), "dd.MM.yyyy H:mm");
    EXPECT_EQ(RegionalBuiltInFormat(15, rs), "dd.mmm.yy");
    EXPECT_EQ(RegionalBuiltInFormat(4, rs), "#,##0.00");
    EXPECT_EQ(RegionalBuiltInFormat(26, rs), "");
    EXPECT_EQ(RegionalBuiltInFormat(30, rs), "dd.MM.yyyy");
    EXPECT_EQ(RegionalBuiltInFormat(33, rs), "h:mm:ss");
    // Negative placement 8: "-1 ₽"; positive placement 3: "1 ₽".
    EXPECT_EQ(RegionalBuiltInFormat(37, rs), "#,##0_;#,##0");
    EXPECT_EQ(RegionalBuiltInFormat(40, rs), "#,##0.00_;#,##0.00");
    EXPECT_EQ(RegionalBuiltInFormat(7, rs),
              QString::fromUtf8("#,##0.00 \"₽\"_;-#,##0.00 \"₽\""));
    // With both placements at 0, the symbol goes before the amount and negatives are wrapped in
    // parentheses, which the dollar cases below expect.
    rs.CurrencyFormat = 0;
    rs.NegCurrFormat = 0;
    rs.CurrencyString = "$";
    EXPECT_EQ(RegionalBuiltInFormat(37, rs), "(#,##0_);(#,##0)");
    EXPECT_EQ(RegionalBuiltInFormat(5, rs), "\"$\"#,##0_;((\"$\"#,##0))");
    EXPECT_EQ(RegionalBuiltInFormat(42, rs), "_(\"$\"#,##0_);((\"$\"#,##0))");
    // A currency amount under the built-in format of a workbook made in memory: the negative
    // section is wrapped twice, and only "( (" is folded.
    EXPECT_EQ(ValueToDisplayText(CellValue::Double(-1234.5), 7, "", rs, 1251), "(($1 234,50))");
}

TEST(DisplayText, Fractions) {
    EXPECT_EQ(FractionText("?", 0.5), "1/2");
    EXPECT_EQ(FractionText("??", 0.3333), "1/3");
    EXPECT_EQ(FractionText("???", 0.123), "100/813");
    EXPECT_EQ(FractionText("100", 1.25), "25/100");
    EXPECT_EQ(FractionText("?", 3.0), "");
    EXPECT_EQ(FractionText("?", 0.01), "");  // rounds to 0/9
    // A denominator part that is neither question marks nor digits is rejected with
    // std::invalid_argument.
    EXPECT_THROW(FractionText("x", 0.5), std::invalid_argument);
    // A whole-number denominator; the integer placeholder still rounds the whole value.
    EXPECT_EQ(NumberText("# ?/4", 2.5, Settings()), "3 2/4");
    // Here 0.25 is exactly 1/4, so the whole part stays 2.
    EXPECT_EQ(NumberText("# ?/4", 2.25, Settings()), "2 1/4");
}

// Serials 59, 60 and 61 pin the 1900 rule. Serial 60 stands for the nonexistent 1900-02-29 and
// maps to 1900-03-01, the same day as 61, while 59 is still 1900-02-28.
TEST(DisplayText, DateSerialRule) {
    struct {
        double serial;
        int y, m, d;
    } cases1900[] = {{1, 1900, 1, 1},  {59, 1900, 2, 28},    {60, 1900, 3, 1},
                     {61, 1900, 3, 1}, {44269, 2021, 3, 14}, {45000, 2023, 3, 15}};
    for (const auto& c : cases1900)
        EXPECT_EQ(DateSerialToDateTime(c.serial, false), EncodeDate(c.y, c.m, c.d)) << c.serial;
    // The 1904 system: serial 0 is 1904-01-01; the same day is 1462 serials earlier.
    EXPECT_EQ(DateSerialToDateTime(0, true), EncodeDate(1904, 1, 1));
    // 44269 − 1462 = 42807 in the 1904 system lands on the same 2021-03-14 as 44269 in the 1900
    // system.
    EXPECT_EQ(DateSerialToDateTime(44269 - 1462, true), EncodeDate(2021, 3, 14));
    // The time of day is kept; below 1 it is a time on 1899-12-30.
    EXPECT_DOUBLE_EQ(DateSerialToDateTime(44269.25, false), 44269.25);
    EXPECT_DOUBLE_EQ(DateSerialToDateTime(0.25, false), 0.25);
}

// ValueAsString reads the workbook's processing state, so the order of the SetProcessingState
// calls below decides which format text each expectation sees.
TEST(DisplayText, CellChoosesStoredOrRegionalFormatText) {
    const RegionalSettings rs = Settings();
    TWorkbook wb(1);
    TCell* c = wb.Sheets().GetSheet(0)->Cells().GetCell(0, 0);
    c->SetValue(CellValue::Date(kMarch14));  // General → position 13 (identifier 14)
    // Built in memory: identifier 14 means the regional short date.
    EXPECT_EQ(c->ValueAsString(rs), "14.03.2021");
    // Read from a file: the stored text "mm/dd/yy".
    wb.SetProcessingState(psDataFromFile);
    EXPECT_EQ(c->ValueAsString(rs), "03.14.21");
    // A workbook's own format is used in every state.
    wb.SetProcessingState(psNothing);
    // AddFormat returns the table position rather than the identifier, and that position is what
    // the cell stores.
    c->SetFormatStringIndex(wb.FormatStrings().AddFormat("yyyy-mm-dd"));
    EXPECT_EQ(c->ValueAsString(rs), "2021-03-14");
    // 8-bit texts are decoded with the workbook's code page.
    TCell* t = wb.Sheets().GetSheet(0)->Cells().GetCell(1, 0);
    t->SetValue(CellValue::AnsiString(QByteArray("\xC0", 1)));
    // The expected character is built from its code point, so the check does not depend on the
    // encoding of the source file.
    EXPECT_EQ(t->ValueAsString(rs), QString(QChar(0x0410)));
}

}  // namespace
