/*
 * Tests the .xlsx helpers for number formats, date serials, text escapes and part names.
 * BaseValueTypeById and BaseValueTypeByText classify a format, and IsDateFormat decides between
 * identifier and text. DateFromSerial converts serials in both date systems. DecodeEscapes expands
 * _xHHHH_ escapes, and ResolvePartName resolves a relationship target against its source part.
 */
#include <gtest/gtest.h>

#include "common/ValueText.h"
#include "xlsx/XLSXNumberFormat.h"
#include "xlsx/XLSXReader.h"

namespace orv::xlsx {
namespace {

using package::TSheetStore;

// The ids sit on both sides of each band edge: 13/14 and 22/23 bound the first dates, 36/37 the
// next numbers, and 44/45 and 47/48 the second dates; 49 alone is text.
TEST(XLSXNumberFormat, BaseValueTypeById) {
    const struct {
        int Id;
        TBaseValueType Type;
    } cases[] = {{0, bvtGeneral}, {1, bvtDouble}, {13, bvtDouble}, {14, bvtDate},
                 {22, bvtDate},   {23, bvtNone},  {36, bvtNone},   {37, bvtDouble},
                 {44, bvtDouble}, {45, bvtDate},  {47, bvtDate},   {48, bvtDouble},
                 {49, bvtText},   {50, bvtNone},  {164, bvtNone}};
    // The id is streamed out with a failing case.
    for (const auto& c : cases) EXPECT_EQ(BaseValueTypeById(c.Id), c.Type) << c.Id;
}

// Matching ignores case (GENERAL, MM:SS.0, DD.MM.YYYY), bracketed prefixes such as [$-419] or
// [Red] do not decide the type, and [h] still counts as a date code; "0" and "0%" are integer
// while decimals or grouping ("0.00", "#,##0") make a double.
TEST(XLSXNumberFormat, BaseValueTypeByText) {
    const struct {
        const char* Format;
        TBaseValueType Type;
    } cases[] = {
        {"", bvtGeneral},
        {"GENERAL", bvtGeneral},
        {"@", bvtText},
        {"MM:SS.0", bvtDate},
        {"dd.mm.yyyy", bvtDate},
        {"[$-419]DD.MM.YYYY", bvtDate},
        {"\"итого\"", bvtInteger},  // quoted text holds no date codes
        {"General_)", bvtGeneral},
        {"[$-F400]h:mm:ss AM/PM", bvtDate},
        {"0.0 \"h\"", bvtDouble},
        {"[h]:mm:ss", bvtDate},
        {"0%", bvtInteger},
        {"0", bvtInteger},
        {"0.00", bvtDouble},
        {"#,##0", bvtDouble},
        {"[Red]0.00", bvtDouble},
        {"[$-419]General", bvtGeneral},
        {"#,##0.00\\ \"₽\"", bvtDouble},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BaseValueTypeByText(QString::fromUtf8(c.Format)), c.Type) << c.Format;
}

TEST(XLSXNumberFormat, IdentifierDecidesBeforeText) {
    EXPECT_TRUE(IsDateFormat(14, QStringLiteral("0.00")));   // built-in date id
    EXPECT_FALSE(IsDateFormat(2, QStringLiteral("dd.mm")));  // built-in number id
    // Ids that are not built in go by their text: 164 with day codes is a date, while 165 with
    // digits only is not.
    EXPECT_TRUE(IsDateFormat(164, QStringLiteral("dd.mm.yyyy")));
    EXPECT_FALSE(IsDateFormat(165, QStringLiteral("#,##0.00")));
    EXPECT_FALSE(IsDateFormat(200, QString()));  // unknown id without text: general
}

// Below 60 a serial counts from 1899-12-31, and from 61 on it counts from 1899-12-30; 60 names
// 1900-02-29 and is read as 1900-03-01.
TEST(XLSXNumberFormat, DateSerials) {
    EXPECT_EQ(DateFromSerial(44269, false), EncodeDate(2021, 3, 14));
    EXPECT_EQ(DateFromSerial(1, false), EncodeDate(1900, 1, 1));
    EXPECT_EQ(DateFromSerial(59, false), EncodeDate(1900, 2, 28));
    EXPECT_EQ(DateFromSerial(60, false), EncodeDate(1900, 3, 1));  // the phantom 1900-02-29
    EXPECT_EQ(DateFromSerial(61, false), EncodeDate(1900, 3, 1));
    EXPECT_EQ(DateFromSerial(44269.5, false), EncodeDate(2021, 3, 14) + 0.5);
    EXPECT_EQ(DateFromSerial(0.5, false), 0.5);  // a time of day
    // In the 1904 system serial 0 is 1904-01-01, and 42807 names the day that is 44269 in the 1900
    // system; the two systems differ by 1462.
    EXPECT_EQ(DateFromSerial(0, true), EncodeDate(1904, 1, 1));
    EXPECT_EQ(DateFromSerial(42807, true), EncodeDate(2021, 3, 14));
}

// An _xHHHH_ escape with four hex digits of either case becomes that character; anything without
// four hex digits and a closing underscore stays as written.
TEST(XLSXText, Escapes) {
    const struct {
        const char* In;
        const char* Out;
    } cases[] = {
        {"a_x000D_b", "a\rb"},
        {"_x0041__x0042_", "AB"},
        {"_x005F_x0041_", "_x0041_"},  // an escaped underscore keeps the rest literal
        {"_x004a_", "J"},
        {"_xZZZZ_", "_xZZZZ_"},
        {"_x0041", "_x0041"},
        {"ООО_x0020_", "ООО "},
        {"plain_text", "plain_text"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeEscapes(QString::fromUtf8(c.In)), QString::fromUtf8(c.Out)) << c.In;
}

// A target resolves against the source part's folder: a leading slash makes it absolute, ./ and
// %20 are resolved, and .. climbs one folder but never above the package root, while an empty
// source leaves the target as given.
TEST(XLSXText, PartNames) {
    const struct {
        const char* Source;
        const char* Target;
        const char* Part;
    } cases[] = {
        {"xl/workbook.xml", "worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
        {"xl/workbook.xml", "/xl/worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
        {"xl/workbook.xml", "./sheet%201.xml", "xl/sheet 1.xml"},
        {"xl/worksheets/sheet1.xml", "../sharedStrings.xml", "xl/sharedStrings.xml"},
        {"", "xl/workbook.xml", "xl/workbook.xml"},
        {"xl/workbook.xml", "../../../x.xml", "x.xml"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolvePartName(QString::fromUtf8(c.Source), QString::fromUtf8(c.Target)),
                  QString::fromUtf8(c.Part))
            << c.Target;
}

}  // namespace
}  // namespace orv::xlsx
