/*
 * Tests for the OpenDocument spreadsheet reader. Each test builds a package in memory, using
 * Content for the document, Book for the zip and Row for table rows, or reads a fixture file. The
 * package goes through ReadFirstTableFromBuffer (usually via Read), ReadAllTables or
 * IsOpenDocument. Results are checked through TSheetStore's Value, IsMerged, CellCount and
 * RowCount, with 1-based rows and columns, or through Text, which renders a value under Russian
 * regional settings. Refused input is checked by the EODSError code and message it throws; zip and
 * XML failures must surface as package::EPackageError instead.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <functional>

#include "common/RegionalSettings.h"
#include "common/ValueText.h"
#include "ods/ODSError.h"
#include "ods/ODSReader.h"
#include "package/PackageError.h"
#include "support/TestKit.h"
#include "support/TestPackage.h"

namespace orv::ods {
namespace {

using package::TSheetStore;
using package::TZipPackage;
using xlsx::test::TParts;
using xlsx::test::ZipParts;

using orv::test::U;

// Book writes this mimetype by default. RefusedPackages and TellsOpenDocumentFromOfficeOpenXml
// also use it where a real spreadsheet package is wanted.
const char* kSpreadsheetType = "application/vnd.oasis.opendocument.spreadsheet";

// content.xml with the namespaces LibreOffice declares; `tables` is the inside of
// office:spreadsheet.
std::string Content(const std::string& tables) {
    // Only the office, table, text, draw, xlink and calcext prefixes are declared here. A test
    // whose markup needs style: or number: prefixes must build its own document, as
    // NumbersShownAsDatesOrBooleans does.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
           "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\" "
           "office:version=\"1.3\"><office:body><office:spreadsheet>" +
           tables + "</office:spreadsheet></office:body></office:document-content>";
}

// A package of one table with these rows.
QByteArray Book(const std::string& rows, const std::string& mimeType = kSpreadsheetType) {
    // The mimetype part is written only when mimeType is non-empty, so a caller can pass "" to get
    // a package without one.
    TParts parts;
    if (!mimeType.empty()) parts["mimetype"] = mimeType;
    // The table name is fixed; no test that reads through Book checks it.
    parts["content.xml"] = Content("<table:table table:name=\"Лист1\">" + rows + "</table:table>");
    return ZipParts(parts);
}

// Every cell string ends up in the first and only table. The default `{}` gives whatever
// TODSLimits' members default to; CapsOnCellsTextsAndMergedAreas passes smaller ones.
TSheetStore Read(const std::string& rows, const TODSLimits& limits = {}) {
    return ReadFirstTableFromBuffer(Book(rows), limits);
}

// The attributes get a leading space only when present. Row("x") yields
// `<table:table-row>x</table:table-row>` and Row("x", "a=\"1\"") yields `<table:table-row
// a="1">x</table:table-row>`.
std::string Row(const std::string& cells, const std::string& attrs = "") {
    return "<table:table-row" + (attrs.empty() ? "" : " " + attrs) + ">" + cells +
           "</table:table-row>";
}

// The Russian settings are why rendered numbers below use a decimal comma ("0,2", "1234,56") and
// dates read day.month.year.
QString Text(const TSheetStore& s, int row, int col) {
    return ValueText(s.Value(row, col), RegionalSettings::Russian());
}

// Each case is the tail of a table-cell start tag: its attributes, then ">" plus content or "/>".
// For durations, PT18H is 18/24 = 0.75 and stays below a day; P1DT12H is 1.5 days, expected as
// 1900-01-01 plus 0.5; PT27H17M54S is one day plus 3:17:54; PT1464H is 61 days. A type whose value
// cannot be parsed (abc, 2021-02-30, P1Y) falls back to the paragraph text.
TEST(ODSReader, ValuesByTheirType) {
    struct Case {
        const char* Cell;
        CellValue Want;
    } cases[] = {
        {"office:value-type=\"float\" office:value=\"1234.5\"><text:p>1 234,50</text:p>",
         CellValue::Double(1234.5)},
        {"office:value-type=\"float\" office:value=\"1E+020\">", CellValue::Double(1e20)},
        {"office:value-type=\"percentage\" office:value=\"0.2\"><text:p>20%</text:p>",
         CellValue::Double(0.2)},
        {"office:value-type=\"currency\" office:currency=\"RUB\" office:value=\"-7\">",
         CellValue::Double(-7)},
        {"office:value-type=\"date\" office:date-value=\"2021-03-14\"><text:p>x</text:p>",
         CellValue::Date(EncodeDate(2021, 3, 14))},
        {"office:value-type=\"date\" office:date-value=\"2021-03-14T06:00:00\">",
         CellValue::Date(EncodeDate(2021, 3, 14) + 0.25)},
        {"office:value-type=\"date\" office:date-value=\"1899-12-30T12:00:00.000Z\">",
         CellValue::Date(0.5)},
        // A duration is the serial of its length, a date as a number under a time format is:
        // 1.5 is 1900-01-01 12:00 (Excel's serial 1), a negative one stays a number.
        {"office:value-type=\"time\" office:time-value=\"PT18H00M00S\">", CellValue::Date(0.75)},
        {"office:value-type=\"time\" office:time-value=\"P1DT12H\">",
         CellValue::Date(EncodeDate(1900, 1, 1) + 0.5)},
        {"office:value-type=\"time\" office:time-value=\"PT27H17M54S\">",
         CellValue::Date(EncodeDate(1900, 1, 1) + (3 * 3600 + 17 * 60 + 54) / 86400.0)},
        {"office:value-type=\"time\" office:time-value=\"PT1464H\">",
         CellValue::Date(EncodeDate(1900, 3, 1))},
        {"office:value-type=\"time\" office:time-value=\"-PT6H\">", CellValue::Double(-0.25)},
        {"office:value-type=\"boolean\" office:boolean-value=\"true\">", CellValue::Boolean(true)},
        {"office:value-type=\"boolean\" office:boolean-value=\"false\">",
         CellValue::Boolean(false)},
        // LibreOffice keeps the Booleans of an .xlsx book as the formulas TRUE() and FALSE()
        // with a number result; any namespace prefix, or none.
        {"table:formula=\"of:=TRUE()\" office:value-type=\"float\" office:value=\"1\" "
         "calcext:value-type=\"float\"><text:p>TRUE</text:p>",
         CellValue::Boolean(true)},
        {"table:formula=\"of:=FALSE()\" office:value-type=\"float\" office:value=\"0\">"
         "<text:p>FALSE</text:p>",
         CellValue::Boolean(false)},
        {"table:formula=\"oooc:=true()\" office:value-type=\"float\" office:value=\"1\">",
         CellValue::Boolean(true)},
        {"table:formula=\"=FALSE()\" office:value-type=\"float\" office:value=\"0\">",
         CellValue::Boolean(false)},
        // Any other formula keeps its number.
        {"table:formula=\"of:=TRUE()+1\" office:value-type=\"float\" office:value=\"2\">",
         CellValue::Double(2)},
        {"table:formula=\"of:=NOT(TRUE())\" office:value-type=\"float\" office:value=\"0\">",
         CellValue::Double(0)},
        {"office:value-type=\"string\"><text:p>текст</text:p>", CellValue::WideString(U("текст"))},
        // A formula's text result is in office:string-value.
        {"office:value-type=\"string\" office:string-value=\"ab\"><text:p>shown</text:p>",
         CellValue::WideString("ab")},
        // An error result gives no value, as an error cell of .xlsx.
        {"office:value-type=\"string\" office:string-value=\"\" calcext:value-type=\"error\">"
         "<text:p>#DIV/0!</text:p>",
         CellValue()},
        {"office:value-type=\"float\" office:value=\"0\" calcext:value-type=\"error\">"
         "<text:p>#N/A</text:p>",
         CellValue()},
        // Without a type, or with one that does not fit its value, the cell's text stands.
        {"><text:p>без типа</text:p>", CellValue::WideString(U("без типа"))},
        {"office:value-type=\"float\" office:value=\"abc\"><text:p>abc</text:p>",
         CellValue::WideString("abc")},
        {"office:value-type=\"date\" office:date-value=\"2021-02-30\"><text:p>30.02</text:p>",
         CellValue::WideString("30.02")},
        {"office:value-type=\"time\" office:time-value=\"P1Y\"><text:p>год</text:p>",
         CellValue::WideString(U("год"))},
        {"office:value-type=\"void\"><text:p>v</text:p>", CellValue::WideString("v")},
        {"office:value-type=\"string\"/>", CellValue()},
        {"office:value-type=\"string\"><text:p/>", CellValue()},
        {"office:value-type=\"float\" office:value=\"5\"/>", CellValue::Double(5)},
    };
    // Each case is read as a book of its own, so its cell is always at row 1, column 1.
    for (const Case& c : cases) {
        // The tag is closed with an end tag unless it is already an empty element. For
        // `office:value="5"/>` the only '>' is the last character and '/' precedes it, so nothing
        // is added. For `"string"><text:p/>` the first '>' is not last, so `</table:table-cell>`
        // follows.
        std::string cell = std::string("<table:table-cell ") + c.Cell;
        if (cell.find('>') != cell.size() - 1 || cell[cell.size() - 2] != '/')
            cell += "</table:table-cell>";  // not an empty element
        const TSheetStore s = Read(Row(cell));
        // Streaming c.Cell names the failing case in the test output.
        EXPECT_EQ(s.Value(1, 1), c.Want) << c.Cell;
    }
}

// Paragraphs are joined by "\n", even an empty first one ("<text:p/><text:p>b" gives "\nb").
// text:s adds one space, or text:c of them. Tab and line-break give "\t" and "\n", and spans and
// links contribute their text. Annotations, frames, custom shapes and notes add nothing.
TEST(ODSReader, ParagraphsSpacesTabsAndBreaks) {
    struct Case {
        const char* Inside;
        const char* Want;
    } cases[] = {
        {"<text:p>первый</text:p><text:p>второй</text:p>", "первый\nвторой"},
        {"<text:p>a<text:s/>b</text:p>", "a b"},
        {"<text:p>a <text:s text:c=\"2\"/>b</text:p>", "a   b"},
        {"<text:p><text:s/>lead</text:p>", " lead"},
        {"<text:p>a<text:tab/>b<text:line-break/>c</text:p>", "a\tb\nc"},
        {"<text:p>ООО <text:span text:style-name=\"T1\">«Ромашка»</text:span> и "
         "<text:a xlink:href=\"x\">ссылка</text:a></text:p>",
         "ООО «Ромашка» и ссылка"},
        // White space in the text is kept as it stands, as LibreOffice reads it.
        {"<text:p>  a \n\t b  </text:p>", "  a \n\t b  "},
        {"<text:p>a <text:span> b</text:span></text:p>", "a  b"},
        {"<text:p/><text:p>b</text:p>", "\nb"},
        // A note and a shape in the cell are not its text.
        {"<office:annotation><text:p>заметка</text:p></office:annotation><text:p>текст</text:p>",
         "текст"},
        {"<text:p>a<draw:frame><draw:text-box><text:p>рамка</text:p></draw:text-box></draw:frame>"
         "b</text:p>",
         "ab"},
        {"<draw:custom-shape><text:p>фигура</text:p></draw:custom-shape><text:p>c</text:p>", "c"},
        {"<text:p>a<text:note><text:note-body><text:p>сноска</text:p></text:note-body>"
         "</text:note></text:p>",
         "a"},
    };
    // Every case is a string cell, so AsWide reads the joined text directly.
    for (const Case& c : cases) {
        const TSheetStore s =
            Read(Row(std::string("<table:table-cell office:value-type=\"string\">") + c.Inside +
                     "</table:table-cell>"));
        EXPECT_EQ(s.Value(1, 1).AsWide(), U(c.Want)) << c.Inside;
    }
}

// The first row is repeated 3 times. Its columns 1-2 hold 5, columns 3..16002 are 16000 empty
// cells, and column 16003 holds text. The million empty rows then take rows 4..1000003, and the
// last row lands at 1000004.
TEST(ODSReader, RepeatedRowsAndCells) {
    const std::string five = "office:value-type=\"float\" office:value=\"5\"";
    const TSheetStore s =
        Read(Row("<table:table-cell table:number-columns-repeated=\"2\" " + five +
                     "><text:p>5</text:p></table:table-cell>"
                     "<table:table-cell table:number-columns-repeated=\"16000\"/>"
                     "<table:table-cell office:value-type=\"string\"><text:p>за краем</text:p>"
                     "</table:table-cell>",
                 "table:number-rows-repeated=\"3\"") +
             // Empty rows and cells repeated a million times cost nothing.
             Row("<table:table-cell table:number-columns-repeated=\"16384\"/>",
                 "table:number-rows-repeated=\"1000000\"") +
             Row("<table:covered-table-cell table:number-columns-repeated=\"2\"/>"
                 "<table:table-cell "
                 "office:value-type=\"string\"><text:p>низ</text:p></table:table-cell>"));
    // Each of the three repeats of the first row carries the same cells.
    for (int r = 1; r <= 3; ++r) {
        EXPECT_EQ(Text(s, r, 1), "5");
        EXPECT_EQ(Text(s, r, 2), "5");
        EXPECT_EQ(Text(s, r, 3), "");
    }
    // The text sits at column 2 + 16000 + 1 = 16003.
    EXPECT_EQ(Text(s, 3, 16003), U("за краем"));
    // 2 numbers × 3 rows = 6, one text × 3 rows = 3, plus "низ" in the last row. None of the
    // repeated empty cells is stored.
    EXPECT_EQ(s.CellCount(), 6u + 3u + 1u);
    // 3 written rows + 1000000 repeated empty rows + 1 = 1000004. The two covered cells take
    // columns 1-2, so the text is in column 3.
    EXPECT_EQ(Text(s, 1000004, 3), U("низ"));
    EXPECT_EQ(Text(s, 4, 1), "");
    // Four rows hold cells (1, 2, 3 and 1000004), so the million empty rows do not count here.
    EXPECT_EQ(s.RowCount(), 4u);
}

// 16384 empty cells fill columns 1..16384, so the text falls in column 16385 and the read is
// refused. Empty repeats alone, as in the test above, are accepted.
TEST(ODSReader, TextBeyondTheLastColumnFails) {
    try {
        Read(
            Row("<table:table-cell table:number-columns-repeated=\"16384\"/>"
                "<table:table-cell office:value-type=\"string\"><text:p>x</text:p>"
                "</table:table-cell>"));
        // Reached only when the read did not throw.
        FAIL() << "read";
    } catch (const EODSError& e) {
        EXPECT_EQ(e.ErrorCode(), EODS_BAD_CONTENT);
        EXPECT_EQ(e.Message(), QStringLiteral("content.xml: more columns than a sheet holds"));
    }
}

// The first cell spans rows 1-2 and columns 1-3. The cell spanned over 2 columns in row 2 covers
// columns 4-5. In rows 3-5 no covered cells follow the repeated 2-wide cell, so its two copies
// start at columns 2 and 3, and their areas together cover columns 2..4 of each repeat.
TEST(ODSReader, MergedAreasAndTheirCoveredCells) {
    const TSheetStore s = Read(
        Row("<table:table-cell table:number-columns-spanned=\"3\" table:number-rows-spanned=\"2\" "
            "office:value-type=\"string\"><text:p>шапка</text:p></table:table-cell>"
            "<table:covered-table-cell office:value-type=\"string\"><text:p>скрыто</text:p>"
            "</table:covered-table-cell><table:covered-table-cell/>"
            "<table:table-cell office:value-type=\"float\" office:value=\"4\"/>") +
        Row("<table:covered-table-cell table:number-columns-repeated=\"3\"/>"
            "<table:table-cell table:number-columns-spanned=\"2\"/><table:covered-table-cell/>") +
        // A merged cell in a repeated row: every repeat is merged.
        Row("<table:table-cell/><table:table-cell table:number-columns-spanned=\"2\" "
            "table:number-columns-repeated=\"2\"/>",
            "table:number-rows-repeated=\"3\""));
    EXPECT_EQ(Text(s, 1, 1), U("шапка"));
    EXPECT_EQ(Text(s, 1, 2), U("скрыто"));  // a covered cell keeps what it holds
    // Column 4 of row 1 follows the two covered cells, so the span does not push it further right.
    EXPECT_EQ(Text(s, 1, 4), "4");
    // Indexed [row - 1][column - 1] against the 1-based IsMerged below.
    const bool merged[5][7] = {
        {true, true, true, false, false, false, false},
        {true, true, true, true, true, false, false},
        {false, true, true, true, false, false, false},
        {false, true, true, true, false, false, false},
        {false, true, true, true, false, false, false},
    };
    for (int r = 1; r <= 5; ++r)
        for (int c = 1; c <= 7; ++c)
            EXPECT_EQ(s.IsMerged(r, c), merged[r - 1][c - 1]) << r << "," << c;
    // Row 6 lies past the three repeats of the last row, so nothing merged reaches it.
    EXPECT_FALSE(s.IsMerged(6, 2));
}

// calculation-settings before the table is skipped. table-column, table-header-rows and
// table-row-group are read through, so the header row is row 1 and the grouped row is row 2. The
// table nested inside the "в группе" cell adds neither rows nor text, and "b" follows in column 2.
TEST(ODSReader, OnlyTheFirstTableOutsideAnyCell) {
    const std::string cell = "<table:table-cell office:value-type=\"string\"><text:p>";
    TParts parts;
    parts["mimetype"] = kSpreadsheetType;
    parts["content.xml"] = Content(
        "<table:calculation-settings/><table:table table:name=\"Первый\">"
        "<table:table-column table:number-columns-repeated=\"3\"/>"
        "<table:table-header-rows>" +
        Row(cell + "шапка</text:p></table:table-cell>") +
        "</table:table-header-rows><table:table-row-group>" +
        Row(cell + "в группе</text:p><table:table><table:table-row>" + cell +
            "вложенная</text:p></table:table-cell></table:table-row></table:table>"
            "</table:table-cell>" +
            cell + "b</text:p></table:table-cell>") +
        "</table:table-row-group></table:table><table:table table:name=\"Второй\">" +
        Row(cell + "второй лист</text:p></table:table-cell>") + "</table:table>");
    // Every table, for a listing of the file.
    const auto all = ReadAllTables(*TZipPackage::FromBuffer(ZipParts(parts)));
    // The nested table is not counted; only the two top-level tables are returned, each as a name
    // and a store.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].first, U("Первый"));
    EXPECT_EQ(all[1].first, U("Второй"));
    EXPECT_EQ(Text(all[0].second, 2, 2), "b");
    EXPECT_EQ(Text(all[1].second, 1, 1), U("второй лист"));
    // The second table's store holds only its own cell, with nothing carried over from the first.
    EXPECT_EQ(all[1].second.CellCount(), 1u);
    // For the book, the rest of the document is not read: broken XML after the first table does
    // no harm.
    parts["content.xml"].insert(parts["content.xml"].find("</office:spreadsheet>"), "<a><b></a>");
    const TSheetStore s = ReadFirstTableFromBuffer(ZipParts(parts));
    EXPECT_EQ(Text(s, 1, 1), U("шапка"));
    EXPECT_EQ(Text(s, 2, 1), U("в группе"));
    EXPECT_EQ(Text(s, 2, 2), "b");
    // The three cells are "шапка", "в группе" and "b"; the nested table's text is not among them.
    EXPECT_EQ(s.CellCount(), 3u);
}

// The same content through the fast scanner and, when it defers (a carriage return in a text),
// through libxml2 reads alike.
TEST(ODSReader, DeferredContentReadsTheSame) {
    // Repeated twice, so row 2 shows that the repeats of a row read the same either way.
    const std::string rows =
        Row("<table:table-cell office:value-type=\"string\"><text:p>a&#13;b</text:p>"
            "</table:table-cell><table:table-cell office:value-type=\"float\" "
            "office:value=\"2\" calcext:value-type=\"float\"/><table:table-cell "
            "office:value-type=\"string\"><text:p>x<text:s text:c=\"2\"/>y</text:p>"
            "</table:table-cell>",
            "table:number-rows-repeated=\"2\"");
    const TSheetStore fast = Read(rows);
    std::string raw = rows;
    // The 5-character reference "&#13;" becomes a raw "\r\n", the form that makes the fast scanner
    // defer to the full parser.
    raw.replace(raw.find("&#13;"), 5, "\r\n");
    const TSheetStore full = Read(raw);
    for (const TSheetStore* s : {&fast, &full}) {
        EXPECT_EQ(Text(*s, 2, 2), "2");
        EXPECT_EQ(Text(*s, 2, 3), "x  y");
    }
    // A carriage return written as a reference stays one; a line end in the XML is a line feed.
    EXPECT_EQ(fast.Value(1, 1).AsWide(), "a\rb");
    // XML line-end handling turns the raw "\r\n" into a single "\n", whereas the reference kept a
    // "\r".
    EXPECT_EQ(full.Value(1, 1).AsWide(), "a\nb");
}

// A formula's number written beside an error text, without LibreOffice's value type for errors,
// is an error (LibreOffice cannot compute the formula either): no value; a formula's number with
// its own text is the number.
TEST(ODSReader, AFormulaShowingAnErrorHasNoValue) {
    // Column 1 is a formula whose shown text is "#NAME?" and column 2 one showing "Err:502";
    // neither has calcext's error type. Column 3 is a formula showing its own result. Column 4
    // shows "#NAME?" but has no formula.
    const TSheetStore s = Read(
        Row("<table:table-cell table:formula=\"of:=NumFmt([.B2])\" office:value-type=\"float\" "
            "office:value=\"0\"><text:p>#NAME?</text:p></table:table-cell>"
            "<table:table-cell table:formula=\"of:=1/0\" office:value-type=\"float\" "
            "office:value=\"0\"><text:p>Err:502</text:p></table:table-cell>"
            "<table:table-cell table:formula=\"of:=2+3\" office:value-type=\"float\" "
            "office:value=\"5\"><text:p>5</text:p></table:table-cell>"
            "<table:table-cell office:value-type=\"float\" office:value=\"7\">"
            "<text:p>#NAME?</text:p></table:table-cell>"));
    EXPECT_TRUE(s.Value(1, 1).IsEmpty());
    EXPECT_TRUE(s.Value(1, 2).IsEmpty());
    EXPECT_EQ(s.Value(1, 3), CellValue::Double(5));
    EXPECT_EQ(s.Value(1, 4), CellValue::Double(7));  // no formula: the number stands
}

// A number whose cell style shows it as a date (or a time) is a date, one shown as TRUE/FALSE a
// Boolean, as LibreOffice reads them: by the cell's own style, its row's or its column's default
// style, and through parent styles in styles.xml; numbers count days from the null date.
TEST(ODSReader, NumbersShownAsDatesOrBooleans) {
    // Declares style: and number:, which Content does not, so this test writes its own documents.
    const std::string ns =
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"";
    // styles.xml holds the named style Dated, whose data style Nd is a date style; content.xml's
    // styles may name Dated as their parent.
    const std::string styles =
        "<?xml version=\"1.0\"?><office:document-styles " + ns +
        "><office:styles><number:date-style style:name=\"Nd\"><number:day/></number:date-style>"
        "<style:style style:name=\"Dated\" style:family=\"table-cell\" "
        "style:data-style-name=\"Nd\"/></office:styles></office:document-styles>";
    // ceChild has no data style of its own and inherits Dated's. ceT points to a time style and
    // ceB to a boolean style. ceN has its own number style and Dated as parent, to show that its
    // own style wins.
    const std::string automatic =
        "<office:automatic-styles>"
        "<number:time-style style:name=\"Nt\"><number:hours/></number:time-style>"
        "<number:boolean-style style:name=\"Nb\"><number:boolean/></number:boolean-style>"
        "<number:number-style style:name=\"Nn\"><number:number/></number:number-style>"
        "<style:style style:name=\"ceChild\" style:family=\"table-cell\" "
        "style:parent-style-name=\"Dated\"/>"
        "<style:style style:name=\"ceT\" style:family=\"table-cell\" "
        "style:data-style-name=\"Nt\"/>"
        "<style:style style:name=\"ceB\" style:family=\"table-cell\" "
        "style:data-style-name=\"Nb\"/>"
        "<style:style style:name=\"ceN\" style:family=\"table-cell\" "
        "style:data-style-name=\"Nn\" style:parent-style-name=\"Dated\"/>"
        "</office:automatic-styles>";
    // The style-name attribute is written only when a style is given.
    auto cell = [](const char* value, const char* style = nullptr) {
        return std::string("<table:table-cell ") +
               (style ? std::string("table:style-name=\"") + style + "\" " : std::string()) +
               "office:value-type=\"float\" office:value=\"" + value + "\"/>";
    };
    // Columns 1-5 have no default style, column 6 defaults to ceB, and columns 7-8 have none. Row
    // 1's seven cells therefore meet the column default only in column 6. Row 2 takes its style
    // from the row.
    auto content = [&](const std::string& settings) {
        return "<?xml version=\"1.0\"?><office:document-content " + ns + ">" + automatic +
               "<office:body><office:spreadsheet>" + settings +
               "<table:table table:name=\"T\">"
               "<table:table-column table:number-columns-repeated=\"5\"/>"
               "<table:table-column table:default-cell-style-name=\"ceB\"/>"
               "<table:table-column table:number-columns-repeated=\"2\"/>" +
               Row(cell("45000", "ceChild") + cell("0.75", "ceT") + cell("1", "ceB") +
                   cell("0", "ceB") + cell("45000", "ceN") + cell("2") + cell("45000")) +
               Row(cell("45000"), "table:default-cell-style-name=\"Dated\"") +
               "</table:table></office:spreadsheet></office:body></office:document-content>";
    };
    // Without calculation settings, serials count from the default null date, so the base is 0.
    // With the null date set to 1904-01-01, every date is expected shifted by EncodeDate(1904, 1,
    // 1).
    for (bool date1904 : {false, true}) {
        SCOPED_TRACE(date1904);
        TParts parts;
        parts["mimetype"] = kSpreadsheetType;
        parts["styles.xml"] = styles;
        parts["content.xml"] =
            content(date1904 ? "<table:calculation-settings><table:null-date "
                               "table:date-value=\"1904-01-01\"/></table:calculation-settings>"
                             : "");
        const TSheetStore s = ReadFirstTableFromBuffer(ZipParts(parts));
        const double base = date1904 ? EncodeDate(1904, 1, 1) : 0;
        EXPECT_EQ(s.Value(1, 1), CellValue::Date(base + 45000));  // a parent's date style
        EXPECT_EQ(s.Value(1, 2), CellValue::Date(base + 0.75));   // a time style
        EXPECT_EQ(s.Value(1, 3), CellValue::Boolean(true));
        EXPECT_EQ(s.Value(1, 4), CellValue::Boolean(false));
        // Dated would make it a date, but ceN's own number style decides first.
        EXPECT_EQ(s.Value(1, 5), CellValue::Double(45000));  // its own number style decides
        // Column 6's default ceB turns the value 2 into a Boolean; the expectation is true.
        EXPECT_EQ(s.Value(1, 6), CellValue::Boolean(true));  // the column's style
        // No cell, row or column style reaches column 7, so the number stays a number.
        EXPECT_EQ(s.Value(1, 7), CellValue::Double(45000));
        EXPECT_EQ(s.Value(2, 1), CellValue::Date(base + 45000));  // the row's style
    }
}

// Each case builds its package lazily and names the EODSError code and the exact message expected.
TEST(ODSReader, RefusedPackages) {
    struct Case {
        const char* Name;
        std::function<QByteArray()> Make;
        TODSErrorCode Code;
        const char* Message;
    };
    // Shared by the mimetype case: a well-formed single empty cell, so only the mimetype is at
    // fault.
    const std::string rows = Row("<table:table-cell/>");
    const Case cases[] = {
        {"a text document", [&] { return Book(rows, "application/vnd.oasis.opendocument.text"); },
         EODS_NOT_SPREADSHEET,
         "mimetype: not a spreadsheet: application/vnd.oasis.opendocument.text"},
        {"encrypted",
         [&] {
             // content.xml is not XML here. The expected message names the manifest, whose
             // encryption-data entry for content.xml causes the refusal.
             TParts p;
             p["mimetype"] = kSpreadsheetType;
             p["content.xml"] = "\x8f\x01 encrypted bytes";
             p["META-INF/manifest.xml"] =
                 "<manifest:manifest "
                 "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
                 "<manifest:file-entry manifest:full-path=\"content.xml\"><manifest:encryption-data"
                 " manifest:checksum=\"x\"/></manifest:file-entry></manifest:manifest>";
             return ZipParts(p);
         },
         EODS_ENCRYPTED,
         "META-INF/manifest.xml: the spreadsheet is encrypted (saved with a password)"},
        {"no table",
         [&] {
             // No mimetype part, and a spreadsheet body with no table inside.
             TParts p;
             p["content.xml"] = Content("");
             return ZipParts(p);
         },
         EODS_NO_TABLE, "content.xml: the spreadsheet holds no table"},
        {"a text's table",
         [&] {
             // A table inside office:text is not taken; only a table under office:spreadsheet
             // counts.
             TParts p;
             p["content.xml"] =
                 "<office:document-content "
                 "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                 "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\"><office:body>"
                 "<office:text><table:table/></office:text></office:body></"
                 "office:document-content>";
             return ZipParts(p);
         },
         EODS_NO_TABLE, "content.xml: the spreadsheet holds no table"},
        {"a bad repeat count",
         [&] { return Book(Row("<table:table-cell table:number-columns-repeated=\"0\"/>")); },
         EODS_BAD_CONTENT, "content.xml: a bad count in number-columns-repeated: \"0\""},
        {"a negative repeat count",
         [&] { return Book(Row("", "table:number-rows-repeated=\"-3\"")); }, EODS_BAD_CONTENT,
         "content.xml: a bad count in number-rows-repeated: \"-3\""},
        {"values past the last row",
         [&] {
             // The empty row repeated 1048576 times fills rows 1..1048576, so the value lands in
             // row 1048577.
             return Book(Row("<table:table-cell/>", "table:number-rows-repeated=\"1048576\"") +
                         Row("<table:table-cell office:value-type=\"float\" office:value=\"1\"/>"));
         },
         EODS_BAD_CONTENT, "content.xml: more rows than a sheet holds"},
        {"a value repeated over the whole sheet",
         [&] {
             // One written value repeated 16384 × 1048576 = 17179869184 times exceeds the reader's
             // cell limit before any row limit applies.
             return Book(
                 Row("<table:table-cell table:number-columns-repeated=\"16384\" "
                     "office:value-type=\"float\" office:value=\"1\"/>",
                     "table:number-rows-repeated=\"1048576\""));
         },
         EODS_TOO_MANY_CELLS, "content.xml: more cells than the reader keeps"},
        {"a huge run of spaces",
         [&] {
             // Each space count alone fits in an unsigned 32-bit value, but the two together make
             // 8000000000 characters, more than that range and than the reader keeps.
             return Book(
                 Row("<table:table-cell office:value-type=\"string\"><text:p>"
                     "<text:s text:c=\"4000000000\"/><text:s text:c=\"4000000000\"/>"
                     "</text:p></table:table-cell>"));
         },
         EODS_TOO_MANY_CELLS, "content.xml: a text longer than the reader keeps"},
    };
    for (const Case& c : cases) {
        try {
            // Read with the default limits.
            ReadFirstTableFromBuffer(c.Make());
            ADD_FAILURE() << c.Name << ": read";
        } catch (const EODSError& e) {
            EXPECT_EQ(e.ErrorCode(), c.Code) << c.Name;
            EXPECT_EQ(e.Message(), U(c.Message)) << c.Name;
        }
    }
    // The zip and XML layers fail with the package reader's errors.
    EXPECT_THROW(ReadFirstTableFromBuffer("PK\x03\x04 not really"), package::EPackageError);
    // The row is never closed, so the XML parse fails in the package layer.
    EXPECT_THROW(Read("<table:table-row>"), package::EPackageError);
}

TEST(ODSReader, CapsOnCellsTextsAndMergedAreas) {
    // Small caps so each limit is reached with a handful of cells.
    TODSLimits small;
    small.MaxCells = 10;
    small.MaxStrings = 4;
    small.MaxStringChars = 8;
    small.MaxMergedAreas = 2;
    small.MaxRepeatCopies = 6;
    // Returns the EODSError code, or -1 when the read succeeds.
    auto code = [&](const std::string& rows) {
        try {
            Read(rows, small);
        } catch (const EODSError& e) {
            return int(e.ErrorCode());
        }
        return -1;
    };
    const std::string num = "<table:table-cell office:value-type=\"float\" office:value=\"1\"/>";
    const std::string str =
        "<table:table-cell office:value-type=\"string\"><text:p>abcd</text:p></table:table-cell>";
    auto times = [](const std::string& s, int n) {
        std::string out;
        while (n-- > 0) out += s;
        return out;
    };
    // 5 + 5 = 10 cells is exactly MaxCells; one more in the next line is refused.
    EXPECT_EQ(code(Row(times(num, 5)) + Row(times(num, 5))), -1);
    EXPECT_EQ(code(Row(times(num, 5)) + Row(times(num, 6))), EODS_TOO_MANY_CELLS);
    // Eight cells from one written cell are seven copies, too many; six are not.
    EXPECT_EQ(code(Row("<table:table-cell table:number-columns-repeated=\"4\" "
                       "office:value-type=\"float\" office:value=\"1\"/>",
                       "table:number-rows-repeated=\"2\"")),
              EODS_TOO_MANY_CELLS);
    // 2 cells + 1 cell repeated over 7 rows: the 6 copies equal MaxRepeatCopies, and 9 cells stay
    // within 10.
    EXPECT_EQ(code(Row(num + num) + Row(num, "table:number-rows-repeated=\"7\"")), -1);
    // Two 4-character strings make 8 characters, exactly MaxStringChars; a third exceeds it.
    EXPECT_EQ(code(Row(str + str)), -1);
    EXPECT_EQ(code(Row(str + str + str)), EODS_TOO_MANY_CELLS);  // 12 characters
    // A 2-wide cell with no covered cell after it.
    const std::string merged = "<table:table-cell table:number-columns-spanned=\"2\"/>";
    // Repeats of a merged cell are one area; separate cells are one each.
    EXPECT_EQ(code(Row(merged + merged, "table:number-rows-repeated=\"1000\"")), -1);
    // Three separate merged cells in one row exceed MaxMergedAreas = 2, while the 1000-row repeat
    // above counted as two.
    EXPECT_EQ(code(Row(merged + merged + merged)), EODS_TOO_MANY_CELLS);
}

// A mimetype of any OpenDocument kind is accepted, and without a mimetype content.xml decides. A
// [Content_Types].xml part or a non-OpenDocument mimetype outweighs content.xml.
TEST(ODSReader, TellsOpenDocumentFromOfficeOpenXml) {
    auto is = [](const TParts& parts) {
        return IsOpenDocument(*TZipPackage::FromBuffer(ZipParts(parts)));
    };
    EXPECT_TRUE(is({{"mimetype", kSpreadsheetType}, {"content.xml", "x"}}));
    EXPECT_TRUE(is({{"mimetype", "application/vnd.oasis.opendocument.text"}}));
    EXPECT_TRUE(is({{"content.xml", "x"}}));  // no mimetype: by its parts
    EXPECT_FALSE(is({{"[Content_Types].xml", "x"}, {"content.xml", "x"}}));
    EXPECT_FALSE(is({{"mimetype", "application/zip"}, {"content.xml", "x"}}));
    // A workbook package of the other format, built from an empty book description.
    EXPECT_FALSE(is(xlsx::test::BookParts({})));
}

// LibreOffice's own file: the values of every kind, and a password-protected copy.
TEST(ODSReader, LibreOfficeFiles) {
    // The directory comes from ORVENDA_FIXTURES_DIR, defined outside the source.
    const QString dir = QStringLiteral(ORVENDA_FIXTURES_DIR "/ods/");
    const TSheetStore s = ReadFirstTableFromFile(dir + "lo-values.ods");
    EXPECT_EQ(Text(s, 1, 1), U("Значения"));
    EXPECT_TRUE(s.IsMerged(2, 3));
    // Leading and repeated spaces survive from the file as written.
    EXPECT_EQ(Text(s, 4, 3), U(" два   пробела"));
    EXPECT_EQ(Text(s, 4, 4), "0,2");
    EXPECT_EQ(Text(s, 4, 5), "1234,56");
    // A date-time rendered under the Russian settings, day first.
    EXPECT_EQ(Text(s, 4, 6), "14.03.2021 10:30:15");
    EXPECT_EQ(Text(s, 4, 9), "True");
    // The cell shows #DIV/0! in the file; an error result has no value, so it renders empty.
    EXPECT_EQ(Text(s, 4, 13), "");  // #DIV/0!
    EXPECT_EQ(Text(s, 4, 18), "5");
    EXPECT_EQ(Text(s, 5, 3), U("первый\nвторой абзац"));
    try {
        // Refused with EODS_ENCRYPTED; the message is not checked here.
        ReadFirstTableFromFile(dir + "lo-encrypted.ods");
        FAIL() << "read";
    } catch (const EODSError& e) {
        EXPECT_EQ(e.ErrorCode(), EODS_ENCRYPTED);
    }
}

// LibreOffice's durations: the serial of their length (27:17:54 is the date-time of serial
// 1.137..., 1900-01-01 03:17:54), as the same book saved as .xls or .xlsx gives; and the
// Booleans it keeps as the formulas TRUE() and FALSE(), with a Boolean or a number result.
TEST(ODSReader, LibreOfficeDurationsAndFormulaBooleans) {
    const QString dir = QStringLiteral(ORVENDA_FIXTURES_DIR "/ods/");
    const TSheetStore d = ReadFirstTableFromFile(dir + "lo-durations.ods");
    // Seconds in a day, to turn durations into day fractions.
    const double seconds = 86400;
    // 27:17:54 is 98274 seconds. DateSerialDays gives the same serial as 1900-01-01 plus the
    // remaining 3:17:54 (11874 seconds), as the next line checks.
    EXPECT_EQ(d.Value(1, 2), CellValue::Date(DateSerialDays(98274 / seconds, false)));
    EXPECT_EQ(d.Value(1, 2), CellValue::Date(EncodeDate(1900, 1, 1) + 11874 / seconds));
    EXPECT_EQ(d.Value(2, 2), CellValue::Date(EncodeDate(1900, 1, 1)));
    // 3723 seconds (1:02:03) is under a day, so it stays the bare fraction.
    EXPECT_EQ(d.Value(3, 2), CellValue::Date(3723 / seconds));
    EXPECT_EQ(Text(d, 4, 2), "8:27:48");
    const TSheetStore b = ReadFirstTableFromFile(dir + "lo-booleans-from-xlsx.ods");
    // Columns 2 and 3 both hold Booleans kept as TRUE()/FALSE() formulas in the fixture.
    for (int col : {2, 3}) {
        EXPECT_EQ(b.Value(1, col), CellValue::Boolean(true)) << col;
        EXPECT_EQ(b.Value(2, col), CellValue::Boolean(false)) << col;
    }
    // Row 3's cell is read as a plain number, not a Boolean.
    EXPECT_EQ(b.Value(3, 2), CellValue::Double(1));
}

}  // namespace
}  // namespace orv::ods
