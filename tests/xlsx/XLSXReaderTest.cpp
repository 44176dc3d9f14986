/*
 * Drives ReadFirstSheetFromBuffer and ReadFirstSheetFromFile end to end. Each test builds a
 * workbook package from XML fragments with the test kit (TBook, BookParts, ZipParts, MakeBook),
 * reads the first worksheet into a TSheetStore, and checks its values, merged areas and cell
 * count. Failure tests turn the two exception families, EPackageError from the package layer and
 * EXLSXError from the .xlsx reader, into comparable texts through TFailure and FailureOf. The
 * cases cover cell types, number formats, date systems, references, row release during a walk,
 * broken or hostile packages, and the TXLSXLimits caps.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/ValueText.h"
#include "package/PackageError.h"
#include "support/TestKit.h"
#include "support/TestPackage.h"
#include "xlsx/XLSXError.h"
#include "xlsx/XLSXReader.h"

namespace orv::xlsx {
namespace {

using package::EPackageError;
using package::TCellRange;
using package::TSheetStore;
using package::TSheetStoreBuilder;
using package::TZipPackage;

// A failure's code, the package layer's or the .xlsx reader's own, as a text for comparing.
struct TFailure {
    // The prefix keeps a package code and an .xlsx code with the same number from comparing equal.
    TFailure(package::TPackageErrorCode c) : Text("package " + std::to_string(int(c))) {}
    TFailure(TXLSXErrorCode c) : Text("xlsx " + std::to_string(int(c))) {}
    std::string Text;
};

// The code of the failure `read` ends in, or "" when it ends normally.
std::string FailureOf(const std::function<void()>& read) {
    // Only the two reader exception types are caught; anything else propagates and fails the
    // calling test.
    try {
        read();
    } catch (const EPackageError& e) {
        return TFailure(e.ErrorCode()).Text;
    } catch (const EXLSXError& e) {
        return TFailure(e.ErrorCode()).Text;
    }
    // No TFailure text is empty, so a case that expects a failure cannot pass when the read
    // succeeds.
    return std::string();
}

using test::MakeBook;
using test::TBook;

using orv::test::U;

// Zips the book's parts and reads its first sheet, with default-constructed limits unless the test
// passes its own.
TSheetStore Read(const TBook& b, const TXLSXLimits& limits = {}) {
    return ReadFirstSheetFromBuffer(MakeBook(b), limits);
}

TEST(XLSXReader, CellTypes) {
    TBook b;
    // The second item has two runs plus a phonetic run, and the fourth has whitespace between its
    // tags.
    b.SharedItems =
        "<si><t>Ромашка</t></si>"
        "<si><r><rPr><b/></rPr><t>ООО </t></r><r><t xml:space=\"preserve\"> «Заря»</t></r>"
        "<rPh sb=\"0\" eb=\"1\"><t>ФОНЕТИКА</t></rPh><phoneticPr fontId=\"1\"/></si>"
        "<si><t xml:space=\"preserve\">   </t></si>"
        "<si>\n  <t>a_x000D_b</t>\n</si>";
    b.SheetData =
        "<row r=\"1\">"
        "<c r=\"A1\"><v>1234.5</v></c>"
        "<c r=\"B1\" t=\"s\"><v>0</v></c>"
        "<c r=\"C1\" t=\"s\"><v>1</v></c>"
        "<c r=\"D1\" t=\"s\"><v>2</v></c>"
        "<c r=\"E1\" t=\"s\"><v>3</v></c>"
        "<c r=\"F1\" t=\"inlineStr\"><is><r><t>гр.</t></r><r><t> 10</t></r></is></c>"
        "<c r=\"G1\" t=\"b\"><v>1</v></c>"
        "<c r=\"H1\" t=\"b\"><v>0</v></c>"
        "<c r=\"I1\" t=\"e\"><v>#DIV/0!</v></c>"
        "<c r=\"J1\" t=\"d\"><v>2021-03-14T12:00:00</v></c>"
        "<c r=\"K1\" t=\"str\"><f>A1&amp;\"x\"</f><v>1234.5x</v></c>"
        "<c r=\"L1\"><f>A1*2</f><v>2469</v></c>"
        "<c r=\"M1\"><f>A1*3</f></c>"
        "<c r=\"N1\" s=\"0\"/>"
        "<c r=\"O1\"><v>1E-7</v></c>"
        "<c r=\"P1\" t=\"inlineStr\"><is><t>_x005F_x0031_</t></is></c>"
        "</row>";
    const TSheetStore s = Read(b);
    EXPECT_EQ(s.Value(1, 1), CellValue::Double(1234.5));
    EXPECT_EQ(s.Value(1, 2), CellValue::WideString(U("Ромашка")));
    // The two runs join with both spaces kept, and the text of the phonetic run is left out.
    EXPECT_EQ(s.Value(1, 3), CellValue::WideString(U("ООО  «Заря»")));
    EXPECT_EQ(s.Value(1, 4), CellValue::WideString(U("   ")));
    // The whitespace around <t> in the fourth item is dropped and its escape is decoded.
    EXPECT_EQ(s.Value(1, 5), CellValue::WideString(U("a\rb")));
    EXPECT_EQ(s.Value(1, 6), CellValue::WideString(U("гр. 10")));
    EXPECT_EQ(s.Value(1, 7), CellValue::Boolean(true));
    EXPECT_EQ(s.Value(1, 8), CellValue::Boolean(false));
    // An error cell reads as empty.
    EXPECT_TRUE(s.Value(1, 9).IsEmpty());
    // A t="d" cell holds ISO text, and its 12:00 becomes the day fraction .5.
    EXPECT_EQ(s.Value(1, 10), CellValue::Date(EncodeDate(2021, 3, 14) + 0.5));
    EXPECT_EQ(s.Value(1, 11), CellValue::WideString(U("1234.5x")));
    EXPECT_EQ(s.Value(1, 12), CellValue::Double(2469));
    // A formula with no cached value is empty, and so is the styled blank N1.
    EXPECT_TRUE(s.Value(1, 13).IsEmpty());
    EXPECT_TRUE(s.Value(1, 14).IsEmpty());
    EXPECT_EQ(s.Value(1, 15), CellValue::Double(1e-7));
    EXPECT_EQ(s.Value(1, 16), CellValue::WideString(U("_x0031_")));
    EXPECT_TRUE(s.Value(1, 17).IsEmpty());
    EXPECT_TRUE(s.Value(2, 1).IsEmpty());
    // Thirteen cells hold values (A..H, J..L, O and P); the error cell, M1 and N1 are not counted.
    EXPECT_EQ(s.CellCount(), 13u);
}

TEST(XLSXReader, DateFormatsMakeDates) {
    TBook b;
    b.NumFmts =
        "<numFmt numFmtId=\"164\" formatCode=\"DD.MM.YYYY\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"#,##0.00\\ &quot;₽&quot;\"/>"
        "<numFmt numFmtId=\"166\" formatCode=\"[$-419]D\\ MMMM\\ YYYY\"/>";
    // xf 0 general, 1 built-in date 14, 2 custom date, 3 custom currency, 4 built-in 4,
    // 5 locale-tagged date, 6 built-in 47 (mm:ss.0), 7 built-in 49 (text)
    b.CellXfs =
        "<xf numFmtId=\"0\"/><xf numFmtId=\"14\" applyNumberFormat=\"1\"/><xf numFmtId=\"164\"/>"
        "<xf numFmtId=\"165\"/><xf numFmtId=\"4\"/><xf numFmtId=\"166\"/><xf numFmtId=\"47\"/>"
        "<xf numFmtId=\"49\"/>";
    b.SheetData =
        "<row r=\"1\"><c r=\"A1\" s=\"0\"><v>44269</v></c><c r=\"B1\" s=\"1\"><v>44269</v></c>"
        "<c r=\"C1\" s=\"2\"><v>44269.25</v></c><c r=\"D1\" s=\"3\"><v>44269</v></c>"
        "<c r=\"E1\" s=\"4\"><v>44269</v></c><c r=\"F1\" s=\"5\"><v>60</v></c>"
        "<c r=\"G1\" s=\"6\"><v>0.5</v></c><c r=\"H1\" s=\"7\"><v>12</v></c>"
        "<c r=\"I1\" s=\"99\"><v>44269</v></c></row>";
    const TSheetStore s = Read(b);
    const double day = EncodeDate(2021, 3, 14);
    // Style 0 is general, so the serial stays a number.
    EXPECT_EQ(s.Value(1, 1), CellValue::Double(44269));
    EXPECT_EQ(s.Value(1, 2), CellValue::Date(day));
    EXPECT_EQ(s.Value(1, 3), CellValue::Date(day + 0.25));
    // A custom currency format and built-in format 4 keep their values as numbers.
    EXPECT_EQ(s.Value(1, 4), CellValue::Double(44269));
    EXPECT_EQ(s.Value(1, 5), CellValue::Double(44269));
    EXPECT_EQ(s.Value(1, 6), CellValue::Double(60));  // 29.02.1900, a day that never was
    EXPECT_EQ(s.Value(1, 7), CellValue::Date(0.5));   // a time of day
    // A number under text format 49 stays a number.
    EXPECT_EQ(s.Value(1, 8), CellValue::Double(12));
    EXPECT_EQ(s.Value(1, 9), CellValue::Double(44269));  // a style index past the table
}

// A Strict workbook keeps a duration as ISO text in a date cell: it is the serial of its
// length, a date as a number under a time format is (24 hours is serial 1, 1900-01-01; in the
// 1904 system 1904-01-02); a negative one stays a number, any other text a text.
TEST(XLSXReader, StrictDurationsAreSerialsOfTheirLength) {
    // Both date systems run the same cells, and SCOPED_TRACE names the one that failed.
    for (const bool date1904 : {false, true}) {
        SCOPED_TRACE(date1904);
        TBook b;
        if (date1904) b.WorkbookPr = "date1904=\"1\"";
        b.SheetData =
            "<row r=\"1\"><c r=\"A1\" t=\"d\"><v>PT24H0M0.000S</v></c>"
            "<c r=\"B1\" t=\"d\"><v>PT8H27M48.765S</v></c>"
            "<c r=\"C1\" t=\"d\"><v>P1DT3H17M54S</v></c>"
            "<c r=\"D1\" t=\"d\"><v>-PT6H</v></c>"
            "<c r=\"E1\" t=\"d\"><v>P1Y</v></c></row>";
        const TSheetStore s = Read(b);
        // The epoch is the day before serial 1 in the 1900 system and serial 0 itself in 1904, so
        // 24 hours give 1900-01-01 in one and 1904-01-02 in the other.
        const double epoch = date1904 ? EncodeDate(1904, 1, 1) : EncodeDate(1899, 12, 31);
        // 8 h 27 min 48.765 s is 30468.765 seconds out of 86400.
        const double morning = (8 * 3600 + 27 * 60 + 48.765) / 86400;
        EXPECT_EQ(s.Value(1, 1), CellValue::Date(epoch + 1));
        // In the 1900 system a duration under one day is a serial below 1 and stays a bare time,
        // just as DateFromSerial keeps 0.5; in 1904 it lands on 1904-01-01.
        EXPECT_EQ(s.Value(1, 2), CellValue::Date(date1904 ? epoch + morning : morning));
        const CellValue c = s.Value(1, 3);
        EXPECT_EQ(c.Kind(), vkDate);
        // The value is one day plus 11874 seconds, compared within 1e-9 because a sum of day
        // fractions need not be exact.
        EXPECT_NEAR(c.AsDouble(), epoch + 1 + (3 * 3600 + 17 * 60 + 54) / 86400.0, 1e-9);
        // -PT6H is minus a quarter of a day.
        EXPECT_EQ(s.Value(1, 4), CellValue::Double(-0.25));
        // Years are not converted, so P1Y stays text.
        EXPECT_EQ(s.Value(1, 5), CellValue::WideString("P1Y"));
    }
}

TEST(XLSXReader, Date1904System) {
    TBook b;
    // The attribute value "true" counts the same as "1".
    b.WorkbookPr = "date1904=\"true\"";
    b.CellXfs = "<xf numFmtId=\"0\"/><xf numFmtId=\"14\"/>";
    b.SheetData = "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>42807</v></c><c r=\"B1\"><v>5</v></c></row>";
    const TSheetStore s = Read(b);
    EXPECT_TRUE(s.Date1904());
    EXPECT_EQ(s.Value(1, 1), CellValue::Date(EncodeDate(2021, 3, 14)));
    EXPECT_EQ(s.Value(1, 2), CellValue::Double(5));
}

// Excel's extension element <x15:workbookPr> (without date1904) after the workbook's own
// properties leaves the 1904 date system in force.
TEST(XLSXReader, Date1904SystemBesideAnExtensionsWorkbookPr) {
    TBook b;
    b.WorkbookPr = "date1904=\"1\"";
    b.WorkbookExt =
        "<ext uri=\"{140A7554-4E8B-4BDE-BA4E-5DA9E6A9E1E2}\" "
        "xmlns:x15=\"http://schemas.microsoft.com/office/spreadsheetml/2010/11/main\">"
        "<x15:workbookPr chartTrackingRefBase=\"1\"/></ext>";
    b.CellXfs = "<xf numFmtId=\"0\"/><xf numFmtId=\"14\"/>";
    b.SheetData = "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>42807</v></c></row>";
    const TSheetStore s = Read(b);
    EXPECT_TRUE(s.Date1904());
    EXPECT_EQ(s.Value(1, 1), CellValue::Date(EncodeDate(2021, 3, 14)));
}

// The East-Asian built-in formats (27-36, 50-58) are dates without a definition in the
// workbook; one the workbook defines goes by its definition.
TEST(XLSXReader, EastAsianBuiltInFormatsAreDates) {
    TBook b;
    b.NumFmts = "<numFmt numFmtId=\"30\" formatCode=\"0.00\"/>";
    // The cells use styles 1..6, so A1..F1 get ids 27, 31, 58, 30, 26 and 59.
    b.CellXfs =
        "<xf numFmtId=\"0\"/><xf numFmtId=\"27\"/><xf numFmtId=\"31\"/><xf numFmtId=\"58\"/>"
        "<xf numFmtId=\"30\"/><xf numFmtId=\"26\"/><xf numFmtId=\"59\"/>";
    b.SheetData =
        "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>44269</v></c><c r=\"B1\" s=\"2\"><v>44269</v></c>"
        "<c r=\"C1\" s=\"3\"><v>44269</v></c><c r=\"D1\" s=\"4\"><v>44269</v></c>"
        "<c r=\"E1\" s=\"5\"><v>44269</v></c><c r=\"F1\" s=\"6\"><v>44269</v></c></row>";
    const TSheetStore s = Read(b);
    const CellValue date = CellValue::Date(EncodeDate(2021, 3, 14));
    EXPECT_EQ(s.Value(1, 1), date);
    EXPECT_EQ(s.Value(1, 2), date);
    EXPECT_EQ(s.Value(1, 3), date);
    EXPECT_EQ(s.Value(1, 4), CellValue::Double(44269));  // 30, defined as "0.00"
    EXPECT_EQ(s.Value(1, 5), CellValue::Double(44269));  // 26 and 59 are no dates
    EXPECT_EQ(s.Value(1, 6), CellValue::Double(44269));
}

// Cell references and merged areas in lower case ("b2"), as spreadsheet programs read them.
TEST(XLSXReader, LowerCaseReferences) {
    TBook b;
    b.SheetData =
        "<row r=\"1\"><c r=\"a1\"><v>1</v></c><c r=\"Ab1\"><v>2</v></c></row>"
        "<row r=\"2\"><c r=\"b2\" t=\"inlineStr\"><is><t>x</t></is></c></row>";
    b.AfterData = "<mergeCells count=\"1\"><mergeCell ref=\"c3:d3\"/></mergeCells>";
    const TSheetStore s = Read(b);
    EXPECT_EQ(s.Value(1, 1), CellValue::Double(1));
    // Ab1 is column 1 × 26 + 2 = 28.
    EXPECT_EQ(s.Value(1, 28), CellValue::Double(2));
    EXPECT_EQ(s.Value(2, 2), CellValue::WideString(U("x")));
    // c3:d3 covers row 3, columns 3 and 4.
    EXPECT_TRUE(s.IsMerged(3, 4));
}

TEST(XLSXReader, CellsWithoutReferencesAreNumberedInOrder) {
    TBook b;
    // A row without r follows the previous row, the first being row 1. A cell without r takes the
    // column after the previous cell, so the cell after E1 is F1 and the one after C5 is D5.
    b.SheetData =
        "<row><c><v>1</v></c><c><v>2</v></c><c r=\"E1\"><v>5</v></c><c><v>6</v></c></row>"
        "<row r=\"4\"><c><v>41</v></c></row>"
        "<row><c r=\"C5\"><v>53</v></c><c><v>54</v></c></row>";
    const TSheetStore s = Read(b);
    EXPECT_EQ(s.Value(1, 1), CellValue::Double(1));
    EXPECT_EQ(s.Value(1, 2), CellValue::Double(2));
    EXPECT_EQ(s.Value(1, 5), CellValue::Double(5));
    EXPECT_EQ(s.Value(1, 6), CellValue::Double(6));
    EXPECT_EQ(s.Value(4, 1), CellValue::Double(41));
    EXPECT_EQ(s.Value(5, 3), CellValue::Double(53));
    EXPECT_EQ(s.Value(5, 4), CellValue::Double(54));
    EXPECT_EQ(s.CellCount(), 7u);
}

TEST(XLSXReader, CellsOutOfOrderAreSortedAndTheLastOfTwinsWins) {
    TBook b;
    b.SheetData =
        "<row r=\"3\"><c r=\"B3\"><v>32</v></c></row>"
        "<row r=\"1\"><c r=\"C1\"><v>13</v></c><c r=\"A1\"><v>11</v></c></row>"
        "<row r=\"3\"><c r=\"A3\"><v>31</v></c><c r=\"B3\"><v>99</v></c></row>";
    const TSheetStore s = Read(b);
    EXPECT_EQ(s.Value(1, 1), CellValue::Double(11));
    EXPECT_EQ(s.Value(1, 3), CellValue::Double(13));
    EXPECT_EQ(s.Value(3, 1), CellValue::Double(31));
    EXPECT_EQ(s.Value(3, 2), CellValue::Double(99));
    EXPECT_TRUE(s.Value(1, 2).IsEmpty());
    // Row 3 appears twice with B3 in both; the later 99 replaces 32, leaving four distinct cells.
    EXPECT_EQ(s.CellCount(), 4u);
}

// A reader walking a long sheet row by row releases the rows behind it: they read as empty,
// and every row after them (across chunk boundaries, with shared and inline strings) as before.
TEST(XLSXReader, RowsReleasedBehindTheReaderReadEmptyAndTheRestIntact) {
    TBook b;
    b.SharedItems = "<si><t>общая</t></si><si><t>shared 漢</t></si>";
    const int rows = 30000;
    // Each row holds the number r, an inline string т<r> and shared string r % 2.
    for (int r = 1; r <= rows; ++r)
        b.SheetData += "<row r=\"" + std::to_string(r) + "\"><c><v>" + std::to_string(r) +
                       "</v></c><c t=\"inlineStr\"><is><t>т" + std::to_string(r) +
                       "</t></is></c><c t=\"s\"><v>" + std::to_string(r % 2) + "</v></c></row>";
    const QString shared[] = {U("общая"), U("shared 漢")};
    TSheetStore stepped = Read(b);
    // The copy is taken before any release, so releasing rows of stepped leaves jumped whole.
    TSheetStore jumped = stepped;
    for (int r = 1; r <= rows; ++r) {
        ASSERT_EQ(stepped.Value(r, 1), CellValue::Double(r)) << r;
        QString text;
        // For the inline-string cell the call returns an empty value and appends the text to
        // `text` instead.
        ASSERT_TRUE(stepped.ValueOrAppendText(r, 2, text).IsEmpty());
        ASSERT_EQ(text, U("т") + QString::number(r));
        ASSERT_EQ(stepped.Value(r, 3), CellValue::WideString(shared[r % 2])) << r;
        // Each row is released once it has been read, so at the end even the last row reads empty.
        stepped.ReleaseRowsBefore(r + 1);
    }
    EXPECT_TRUE(stepped.Value(rows, 1).IsEmpty());

    // Jumping ahead releases rows 1..24999 at once.
    jumped.ReleaseRowsBefore(25000);
    jumped.ReleaseRowsBefore(10);  // no way back
    EXPECT_TRUE(jumped.Value(1, 1).IsEmpty());
    EXPECT_TRUE(jumped.Value(24999, 3).IsEmpty());
    size_t cells = 0;
    jumped.ForEachCell([&](int r, int c, const CellValue& v) {
        ++cells;
        if (c == 1) {
            EXPECT_EQ(v, CellValue::Double(r));
        }
    });
    // Rows 25000..30000 are 5001 rows of three cells, 15003 in all.
    EXPECT_EQ(cells, size_t(rows - 25000 + 1) * 3);
    // 25000 is even, so its shared string is the first one.
    EXPECT_EQ(jumped.Value(25000, 3), CellValue::WideString(shared[0]));
}

TEST(XLSXReader, MergedAreasCoverEveryCell) {
    TBook b;
    b.SheetData = "<row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>3</t></is></c></row>";
    b.AfterData =
        "<mergeCells count=\"3\"><mergeCell ref=\"B2:D3\"/><mergeCell ref=\"G1:F1\"/>"
        "<mergeCell ref=\"K9\"/></mergeCells>";
    const TSheetStore s = Read(b);
    for (int r = 2; r <= 3; ++r)
        for (int c = 2; c <= 4; ++c) EXPECT_TRUE(s.IsMerged(r, c)) << r << "," << c;
    EXPECT_FALSE(s.IsMerged(2, 1));
    EXPECT_FALSE(s.IsMerged(2, 5));
    EXPECT_FALSE(s.IsMerged(4, 2));
    EXPECT_TRUE(s.IsMerged(1, 6));  // corners given in reverse
    EXPECT_TRUE(s.IsMerged(1, 7));
    // K9 is row 9, column 11.
    EXPECT_TRUE(s.IsMerged(9, 11));
}

TEST(XLSXReader, FirstSheetIsFirstWorksheetInWorkbookOrder) {
    test::TParts p = test::BookParts(TBook{});
    // The first listed sheet is a chartsheet, and the lowest sheetId belongs to the third; the
    // reader must take Книга, the first worksheet in list order.
    p["xl/workbook.xml"] =
        std::string("<workbook ") + test::kNs +
        "><sheets><sheet name=\"Диаграмма\" sheetId=\"3\" r:id=\"rId9\"/>"
        "<sheet name=\"Книга\" sheetId=\"2\" r:id=\"rId7\"/>"
        "<sheet name=\"Старый\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    p["xl/_rels/workbook.xml.rels"] =
        test::Rels(test::Rel("rId1", "worksheet", "worksheets/sheet1.xml") +
                   test::Rel("rId7", "worksheet", "/xl/worksheets/sheet2.xml") +
                   test::Rel("rId9", "chartsheet", "chartsheets/sheet1.xml"));
    p["xl/worksheets/sheet2.xml"] = std::string("<worksheet ") + test::kNs +
                                    "><sheetData><row r=\"1\"><c r=\"A1\"><v>2</v></c></row>"
                                    "</sheetData></worksheet>";
    const TSheetStore s = ReadFirstSheetFromBuffer(test::ZipParts(p));
    // The value 2 exists only in sheet2, the part behind Книга.
    EXPECT_EQ(s.Value(1, 1), CellValue::Double(2));
}

// Each case breaks one thing; the reader must fail with the code, never crash.
TEST(XLSXReader, BadPackagesFailCleanly) {
    // Opens a sheet without closing it; each case appends what it needs.
    const std::string sheetHead = std::string("<worksheet ") + test::kNs + "><sheetData>";
    const struct {
        const char* Name;
        std::function<void(test::TParts&)> Break;
        TFailure Code;
    } cases[] = {
        {"no workbook", [](test::TParts& p) { p.erase("xl/workbook.xml"); },
         package::EPACKAGE_PART_MISSING},
        {"no sheet part", [](test::TParts& p) { p.erase("xl/worksheets/sheet1.xml"); },
         package::EPACKAGE_PART_MISSING},
        {"no worksheet listed",
         [](test::TParts& p) {
             // An empty sheet list is the reader's own failure, not a package failure.
             p["xl/workbook.xml"] = std::string("<workbook ") + test::kNs + "><sheets/></workbook>";
         },
         EXLSX_NO_SHEET},
        {"malformed sheet",
         [&](test::TParts& p) {
             // </c> closes while <v> is still open.
             p["xl/worksheets/sheet1.xml"] = sheetHead + "<row><c><v>1</c></row>";
         },
         package::EPACKAGE_BAD_XML},
        {"truncated sheet",
         [&](test::TParts& p) { p["xl/worksheets/sheet1.xml"] = sheetHead + "<row><c><v>1"; },
         package::EPACKAGE_BAD_XML},
        {"not XML at all",
         [](test::TParts& p) { p["xl/workbook.xml"] = std::string("PK\3\4\0\xff", 6); },
         package::EPACKAGE_BAD_XML},
        {"entity expansion",
         [](test::TParts& p) {
             // Nine levels of ten: expanded, this would be 10^10 characters.
             std::string dtd = "<!ENTITY e0 \"aaaaaaaaaa\">";
             // Each entity from e1 to e9 holds ten references to the one before it, built on e0's
             // ten letters.
             for (int i = 1; i <= 9; ++i) {
                 dtd += "<!ENTITY e" + std::to_string(i) + " \"";
                 for (int k = 0; k < 10; ++k) dtd += "&e" + std::to_string(i - 1) + ";";
                 dtd += "\">";
             }
             p["xl/sharedStrings.xml"] = "<?xml version=\"1.0\"?><!DOCTYPE sst [" + dtd +
                                         "]><sst><si><t>&e9;</t></si></sst>";
         },
         package::EPACKAGE_BAD_XML},
        {"document type in the workbook",
         [](test::TParts& p) {
             // A document type declaration is refused even when it declares no entity.
             p["xl/workbook.xml"] = std::string("<?xml version=\"1.0\"?><!DOCTYPE workbook>") +
                                    "<workbook " + test::kNs + "><sheets/></workbook>";
         },
         package::EPACKAGE_BAD_XML},
        {"external entity",
         [](test::TParts& p) {
             p["xl/sharedStrings.xml"] =
                 "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY x SYSTEM "
                 "\"file:///etc/passwd\">]><sst><si><t>&x;</t></si></sst>";
         },
         package::EPACKAGE_BAD_XML},
        {"missing shared string",
         [&](test::TParts& p) {
             // Index 5 points past the single shared item.
             p["xl/worksheets/sheet1.xml"] =
                 sheetHead +
                 "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>5</v></c></row></sheetData></worksheet>";
         },
         EXLSX_BAD_CONTENT},
        {"bad cell reference",
         [&](test::TParts& p) {
             p["xl/worksheets/sheet1.xml"] =
                 sheetHead + "<row><c r=\"1A\"><v>5</v></c></row></sheetData></worksheet>";
         },
         EXLSX_BAD_CONTENT},
        {"column past the sheet",
         [&](test::TParts& p) {
             // XFE is column 16385, one past XFD.
             p["xl/worksheets/sheet1.xml"] =
                 sheetHead + "<row><c r=\"XFE1\"><v>5</v></c></row></sheetData></worksheet>";
         },
         EXLSX_BAD_CONTENT},
        {"row past the sheet",
         [&](test::TParts& p) {
             // 1048577 is one row past 1048576.
             p["xl/worksheets/sheet1.xml"] =
                 sheetHead + "<row r=\"1048577\"><c><v>5</v></c></row></sheetData></worksheet>";
         },
         EXLSX_BAD_CONTENT},
        {"bad merged area",
         [&](test::TParts& p) {
             p["xl/worksheets/sheet1.xml"] =
                 sheetHead +
                 "</sheetData><mergeCells><mergeCell ref=\"A1:\"/></mergeCells></worksheet>";
         },
         EXLSX_BAD_CONTENT},
    };
    // Each case starts from a fresh, sound book, so the breaks never add up.
    for (const auto& c : cases) {
        TBook b;
        b.SharedItems = "<si><t>x</t></si>";
        b.SheetData = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
        test::TParts p = test::BookParts(b);
        c.Break(p);
        EXPECT_EQ(FailureOf([&] { ReadFirstSheetFromBuffer(test::ZipParts(p)); }), c.Code.Text)
            << c.Name;
    }
}

TEST(XLSXReader, NotAZipFailsCleanly) {
    const QByteArray inputs[] = {QByteArray(), QByteArray("just text"),
                                 QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(504, '\0'),
                                 test::MakeBook(TBook{}).left(100)};
    for (const QByteArray& in : inputs) {
        try {
            ReadFirstSheetFromBuffer(in);
            ADD_FAILURE() << "no error for " << in.size() << " bytes";
        } catch (const EPackageError& e) {
            EXPECT_EQ(e.ErrorCode(), package::EPACKAGE_ZIP_OPEN) << e.what();
        }
    }
    try {
        // A missing file reports the same open failure.
        ReadFirstSheetFromFile(QStringLiteral("/nonexistent/book.xlsx"));
        ADD_FAILURE() << "no error for a missing file";
    } catch (const EPackageError& e) {
        EXPECT_EQ(e.ErrorCode(), package::EPACKAGE_ZIP_OPEN) << e.what();
    }
}

TEST(XLSXReader, CapsStopHugeParts) {
    TBook b;
    // Three shared strings of 5, 6 and 5 characters, plus one inline string of 6 characters.
    b.SharedItems = "<si><t>first</t></si><si><t>second</t></si><si><t>third</t></si>";
    // Four cells hold values, and E1 is a styled blank.
    b.SheetData =
        "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c><c r=\"C1\"><v>3</v></c>"
        "<c r=\"D1\" t=\"inlineStr\"><is><t>inline</t></is></c><c r=\"E1\"/></row>";
    b.AfterData = "<mergeCells><mergeCell ref=\"A1:B1\"/><mergeCell ref=\"C1:D1\"/></mergeCells>";
    const QByteArray book = MakeBook(b);
    const struct {
        const char* Name;
        TXLSXLimits Limits;
        TFailure Code;
    } cases[] = {
        {"large part",
         [] {
             TXLSXLimits l;
             // 200 and 100 bytes are each below the size of at least one part of this book.
             l.MaxLargePart = 200;
             return l;
         }(),
         package::EPACKAGE_PART_TOO_LARGE},
        {"small part",
         [] {
             TXLSXLimits l;
             l.MaxSmallPart = 100;
             return l;
         }(),
         package::EPACKAGE_PART_TOO_LARGE},
        {"cells",
         [] {
             TXLSXLimits l;
             // Three cells are allowed and four are present.
             l.MaxCells = 3;
             return l;
         }(),
         EXLSX_TOO_MANY_CELLS},
        {"shared strings",
         [] {
             TXLSXLimits l;
             // Two strings are allowed and three shared strings are present.
             l.MaxStrings = 2;
             return l;
         }(),
         EXLSX_TOO_MANY_STRINGS},
        {"inline strings",
         [] {
             TXLSXLimits l;
             // Three shared strings plus the inline one make four, one over the limit.
             l.MaxStrings = 3;
             return l;
         }(),
         EXLSX_TOO_MANY_STRINGS},
        {"characters",
         [] {
             TXLSXLimits l;
             // 20 is below the 22 characters that the four strings hold together.
             l.MaxStringChars = 20;
             return l;
         }(),
         EXLSX_TOO_MANY_STRINGS},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FailureOf([&] { ReadFirstSheetFromBuffer(book, c.Limits); }), c.Code.Text)
            << c.Name;
    }
    // Exactly at the caps (the styled blank E1 holds no value and does not count).
    TXLSXLimits exact;
    exact.MaxCells = 4;
    exact.MaxStrings = 4;
    exact.MaxMergedAreas = 2;
    // Four cells, four strings and two merged areas each equal their limit and are accepted.
    EXPECT_EQ(ReadFirstSheetFromBuffer(book, exact).CellCount(), 4u);
}

// A part whose zip entry declares fewer bytes than it inflates to is refused, not read on.
TEST(XLSXReader, PartLongerThanDeclaredFails) {
    TBook b;
    // The 4000 trailing spaces make the sheet far longer than the 100 bytes it will declare.
    b.SheetData = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>" + std::string(4000, ' ');
    QByteArray zip = MakeBook(b);
    // Lower the uncompressed size of the sheet in its local header and central directory.
    const QByteArray name("xl/worksheets/sheet1.xml");
    int patched = 0;
    for (qsizetype at = zip.indexOf(name); at >= 0; at = zip.indexOf(name, at + 1)) {
        // A central directory header starts PK\1\2 and sits 46 bytes before the name; a local
        // header starts PK\3\4 and sits 30 bytes before it.
        const bool central = at >= 46 && zip.mid(at - 46, 4) == QByteArray("PK\1\2", 4);
        const bool local = at >= 30 && zip.mid(at - 30, 4) == QByteArray("PK\3\4", 4);
        // The uncompressed size sits at offset 24 of a central header and at offset 22 of a local
        // one.
        const qsizetype sizeAt = central ? at - 46 + 24 : local ? at - 30 + 22 : -1;
        // A match without a header signature at the right distance is not a header's name and is
        // skipped.
        if (sizeAt < 0) continue;
        // Writes 100 as a little-endian 32-bit size.
        zip[sizeAt] = 100;
        zip[sizeAt + 1] = 0;
        zip[sizeAt + 2] = 0;
        zip[sizeAt + 3] = 0;
        ++patched;
    }
    // Both headers of the sheet must be patched, or the test would prove nothing.
    ASSERT_EQ(patched, 2);
    try {
        ReadFirstSheetFromBuffer(zip);
        ADD_FAILURE() << "no error";
    } catch (const EPackageError& e) {
        // Either refusal code is accepted.
        EXPECT_TRUE(e.ErrorCode() == package::EPACKAGE_PART_TOO_LARGE ||
                    e.ErrorCode() == package::EPACKAGE_PART_READ)
            << e.what();
    }
}

}  // namespace
}  // namespace orv::xlsx

namespace orv::xlsx {
namespace {

// Packages the peers read: a shared-string cell with an empty value is an empty cell; a zip
// whose local headers disagree with its directory while every entry is sound is read; of two
// entries with one name the first is used.
TEST(XLSXReader, PackagesThePeersRead) {
    TBook b;
    b.SharedItems = "<si><t>x</t></si>";
    b.SheetData =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v></v></c><c r=\"B1\" t=\"s\"><v>0</v></c></row>";
    // A1's empty index makes it an empty cell, so only B1 is counted.
    const TSheetStore empty = ReadFirstSheetFromBuffer(test::MakeBook(b));
    EXPECT_EQ(empty.CellCount(), 1u);
    EXPECT_EQ(empty.Value(1, 2), CellValue::WideString("x"));

    b.SheetData = "<row r=\"1\"><c r=\"A1\"><v>7</v></c></row>";
    // The local header of the first entry gets another modification time than the directory.
    QByteArray zip = test::MakeBook(b);
    ASSERT_TRUE(zip.startsWith("PK\3\4"));
    // XOR with 0x55 changes the time field at offset 10 of the local header only, leaving the
    // directory copy untouched.
    zip[10] = char(zip[10] ^ 0x55);
    EXPECT_EQ(ReadFirstSheetFromBuffer(zip).Value(1, 1), CellValue::Double(7));

    // A second sheet part whose name is then made the first one's, in both headers.
    test::TParts parts = test::BookParts(b);
    parts["xl/worksheets/sheet9.xml"] = std::string("<worksheet ") + test::kNs +
                                        "><sheetData><row r=\"1\"><c r=\"A1\"><v>9</v></c>"
                                        "</row></sheetData></worksheet>";
    QByteArray twins = test::ZipParts(parts);
    // Both names have the same length, so offsets in the zip stay valid, and replace changes every
    // match, in local headers and directory alike.
    twins.replace("xl/worksheets/sheet9.xml", "xl/worksheets/sheet1.xml");
    // The value 7 from the original sheet shows which of the two entries was read.
    EXPECT_EQ(ReadFirstSheetFromBuffer(twins).Value(1, 1), CellValue::Double(7));
}

// The shared-string table is refused at its ceiling: by the count it declares, before a
// string is built, and by the strings it holds when it declares none or too few.
TEST(XLSXReader, SharedStringsBeyondTheCeilingAreRefused) {
    TXLSXLimits limits;
    limits.MaxSharedStrings = 3;
    const std::string four = "<si><t>a</t></si><si><t>b</t></si><si><t>c</t></si><si><t>d</t></si>";
    struct {
        const char* Sst;
        bool Refused;
    } cases[] = {
        {"uniqueCount=\"3\"", false},
        {"uniqueCount=\"4\"", true},
        {"", true},
        {"uniqueCount=\"2\"", true},
    };
    for (const auto& c : cases) {
        // A book whose A1 refers to shared string 0.
        test::TParts parts =
            test::BookParts(TBook{"<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>", "",
                                  "<si><t>x</t></si>", "", "", "", ""});
        // Every case except the declared 3 holds all four strings.
        const bool four_strings = std::string(c.Sst) != "uniqueCount=\"3\"";
        parts["xl/sharedStrings.xml"] = std::string("<?xml version=\"1.0\"?><sst ") + test::kNs +
                                        " " + c.Sst + ">" +
                                        (four_strings ? four : four.substr(0, 51)) + "</sst>";
        try {
            const TSheetStore sheet = ReadFirstSheetFromBuffer(test::ZipParts(parts), limits);
            // Reaching here means the read succeeded, which only the declared-3 case may do.
            EXPECT_FALSE(c.Refused) << c.Sst;
            EXPECT_EQ(sheet.Value(1, 1), CellValue::WideString("a"));
        } catch (const EXLSXError& e) {
            EXPECT_TRUE(c.Refused) << c.Sst << ": " << e.what();
            // Every refusal uses the strings code.
            EXPECT_EQ(e.ErrorCode(), EXLSX_TOO_MANY_STRINGS);
        }
    }
}

}  // namespace
}  // namespace orv::xlsx
