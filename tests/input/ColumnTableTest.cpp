/*
 * Tests of the column-table helpers. InitXMLFields must name book columns 1 to 19 by their numbers
 * and clear them, and NormalizeHeader must tidy header text. UsesAutomation picks the back end
 * from a file's first bytes and the layout. HeaderCellMatches accepts different header spellings
 * under each back end, and AppendMergedContinuation spreads a header over the empty merged cells
 * beside it. The sheets are GridSheet grids, and the UsesAutomation files are small ones written
 * to a temporary folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "input/ColumnTable.h"
#include "input/HeaderMatch.h"
#include "support/GridSheet.h"

namespace orv {
namespace {

// Entry 5 gets columns and values before the call, so the test shows that InitXMLFields drops
// earlier data as well as setting the names.
TEST(ColumnTable, InitXMLFieldsNamesColumnsAndDropsEarlierData) {
    ColumnTable table;
    table.Column(5).Columns = {7, 8};
    table.Column(5).StrValues = TextList{"x"};
    InitXMLFields(table);
    // Columns are addressed from 1 and each is named by its own number: entry 1 is "1", entry 19
    // is "19".
    for (int i = 0; i < 19; ++i) {
        EXPECT_EQ(table.Column(i + 1).FieldName, QString::number(i + 1));
        EXPECT_TRUE(table.Column(i + 1).Columns.empty());
        EXPECT_TRUE(table.Column(i + 1).StrValues.isEmpty());
    }
}

TEST(ColumnTable, NormalizeHeaderTrimsControlsAndUpperCasesUnicode) {
    // Tab, spaces, CR and LF go at both ends and the Cyrillic letters are upper-cased. The second
    // case shows that a leading no-break space is kept as it is.
    EXPECT_EQ(NormalizeHeader(QString::fromUtf8("\t гр. 10\r\n")), QString::fromUtf8("ГР. 10"));
    EXPECT_EQ(NormalizeHeader(QString::fromUtf8("\u00a015")), QString::fromUtf8("\u00a015"));
}

// The semantics follow the file's first bytes and the layout, never a name: a zip package is
// read with the automation semantics whatever it is called, a compound file natively, also in
// a folder whose name holds ".ods" or ".xlsx".
TEST(ColumnTable, UsesAutomationFollowsLayoutAndTheFilesContent) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Only the first bytes of each file count for the choice; the text after them is filler.
    const QByteArray zip = QByteArray("PK\x03\x04", 4) + " rest of a package";
    const QByteArray compound = QByteArray::fromHex("d0cf11e0a1b11ae1") + "rest";
    // Creates any folder the name holds, such as the ".ods" folder, writes the bytes and returns
    // the full path.
    auto make = [&](const QString& name, const QByteArray& bytes) {
        EXPECT_TRUE(QDir().mkpath(QFileInfo(dir.filePath(name)).path()));
        EXPECT_TRUE(test::WriteFile(dir.filePath(name), bytes));
        return dir.filePath(name);
    };
    const QString xls = make("book.xls", compound);
    const QString xlsInOdsFolder = make(QString::fromUtf8("книги.ods/book.xls"), compound);
    const QString xlsNamedXlsx = make("book.xlsx", compound);
    const QString xlsxNamedXls = make("book.xlsx.xls", zip);
    const QString zipNamedXls = make("package.xls", zip);
    const QString ods = make("Book.ODS", zip);
    // Neither a text file named .xlsx nor a folder named .xlsx starts like a package, so both stay
    // native under the SeparateColumns layout.
    const QString text = make("notes.xlsx", "just text");
    const QString folderXlsx = dir.filePath("folder.xlsx");
    ASSERT_TRUE(QDir().mkdir(folderXlsx));

    struct Case {
        QString path;
        PartyIdLayout layout;
        bool automation;
    } cases[] = {
        {xls, PartyIdLayout::SeparateColumns, false},
        {xls, PartyIdLayout::Combined1C, true},
        {xlsInOdsFolder, PartyIdLayout::SeparateColumns, false},
        {xlsNamedXlsx, PartyIdLayout::SeparateColumns, false},
        {xlsxNamedXls, PartyIdLayout::SeparateColumns, true},
        {zipNamedXls, PartyIdLayout::SeparateColumns, true},
        {ods, PartyIdLayout::SeparateColumns, true},
        {text, PartyIdLayout::SeparateColumns, false},
        {dir.filePath("missing.xlsx"), PartyIdLayout::SeparateColumns, false},
        {dir.filePath("missing.xlsx"), PartyIdLayout::Combined1C, true},
        {folderXlsx, PartyIdLayout::SeparateColumns, false},
        {"", PartyIdLayout::SeparateColumns, false},
        {test::Fixture("xlsx/lo-book.xlsx.xls"), PartyIdLayout::SeparateColumns, false},
        {test::Fixture("xlsx/lo-book.xlsx"), PartyIdLayout::SeparateColumns, true},
    };
    // Combined1C gives true even for a compound file and a missing file, while SeparateColumns
    // gives false for them. So the layout alone can choose automation, and a name's extension
    // never does.
    for (const Case& c : cases) {
        ConversionSettings s;
        s.SourcePath = c.path;
        s.Layout = c.layout;
        EXPECT_EQ(UsesAutomation(s), c.automation) << c.path.toStdString();
    }
}

TEST(ColumnTable, HeaderMatchDiffersByBackEnd) {
    ColumnTable table;
    InitXMLFields(table);
    struct Case {
        const char* cell;
        int entry;  // book column - 1
        bool native, automation;
    } cases[] = {
        {"15", 14, true, true},   {"  15\t", 14, true, true}, {"15.", 14, false, true},
        {"15*", 14, false, true}, {"(15)", 14, false, true},  {"гр. 15", 14, false, true},
        {"1 5", 14, false, true}, {"151", 14, false, false},  {"", 14, false, false},
        {"1", 0, true, true},     {" 1 ", 0, true, true},     {"1.", 0, false, false},
        {"1*", 0, false, false},  {"01", 0, false, false},
    };
    // Natively only the bare number counts once it is trimmed. Automation also takes "15.", "15*",
    // "(15)", "гр. 15" and "1 5", but never "151" or an empty cell. For column 1 neither back end
    // takes "1.", "1*" or "01".
    for (const Case& c : cases) {
        auto native = test::GridSheet::Native();
        native.Set(3, 3, QString::fromUtf8(c.cell));
        auto automation = test::GridSheet::Automation();
        automation.Set(3, 3, QString::fromUtf8(c.cell));
        // entry is the book column minus 1, so entry 14 looks up book column 15.
        const TBookColumn& f = *table.Kind().Column(c.entry + 1);
        EXPECT_EQ(HeaderCellMatches(native, 3, 3, f), c.native) << c.cell;
        EXPECT_EQ(HeaderCellMatches(automation, 3, 3, f), c.automation) << c.cell;
    }
}

TEST(ColumnTable, HeaderMatchUsesDisplayTextNativeAndValueTextAutomation) {
    ColumnTable table;
    InitXMLFields(table);
    // Shown as "5", stored as 5.0001 (a number format hides the fraction).
    auto native = test::GridSheet::Native();
    // The first text is what the cell shows and the second what it stores. The native check
    // matches on the shown "5", while automation sees the stored fraction and refuses.
    native.Set(0, 0, "5", "5,0001");
    EXPECT_TRUE(HeaderCellMatches(native, 0, 0, *table.Kind().Column(5)));
    auto automation = test::GridSheet::Automation();
    automation.Set(1, 1, "5", "5,0001");
    EXPECT_FALSE(HeaderCellMatches(automation, 1, 1, *table.Kind().Column(5)));
}

// Traced through the cases: a header at 10 merged to 14, with 12 numbered, takes {10, 11}. A
// header at 98 merged to 110 stops at column 100, and a header at 120 keeps only itself.
TEST(ColumnTable, MergedContinuationTakesEmptyMergedCellsUpToColumn100) {
    struct Case {
        const char* what;
        int headerCol;
        int mergedTo;      // last column of the header's merged area (-1: not merged)
        int numberedNext;  // a merged neighbour carrying a number (-1: none)
        std::vector<int> columns;
    } cases[] = {
        {"unmerged", 10, -1, -1, {10}},
        {"over three", 10, 12, -1, {10, 11, 12}},
        {"stops at a numbered merged cell", 10, 14, 12, {10, 11}},
        {"stops at column 100", 98, 110, -1, {98, 99, 100}},
        {"beyond column 100", 120, 125, -1, {120}},
    };
    for (const Case& c : cases) {
        auto sheet = test::GridSheet::Native();
        sheet.Set(0, c.headerCol, "3");
        if (c.mergedTo >= 0) sheet.Merge(0, c.headerCol, c.mergedTo);
        if (c.numberedNext >= 0) sheet.Set(0, c.numberedNext, "4");
        // The field starts with the header's own column, so the call only appends the columns
        // after it.
        TColumnValues field{3, "3", {c.headerCol}, {}};
        AppendMergedContinuation(sheet, 0, c.headerCol, field);
        EXPECT_EQ(field.Columns, c.columns) << c.what;
    }
}

}  // namespace
}  // namespace orv
