/*
 * Exercises the in-memory workbook model with no file involved. A TWorkbook owns the sheets, the
 * shared XF, font and format-string tables, and a palette; each TSheet owns its cells, rows,
 * columns and ranges. Cells are reached through TCells::GetCell, which returns either the stored
 * cell or one reused temporary cell, and each property setter decides whether a write stores that
 * cell. Formatting is held as indexes into the shared tables, so the tests compare indexes and
 * table counts. ThrownMessage checks the exact text of refused calls.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "xls/XLSError.h"
#include "xls/XLSWorkbook.h"

using namespace orv;
using namespace orv::xls;

namespace {

// The message of an exception thrown by f, or "" when nothing is thrown.
template <class F>
std::string ThrownMessage(F&& f) {
    // Only std::exception and its subclasses are caught, so anything else propagates and fails the
    // test.
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// Members are initialised in declaration order, so wb must stay above sheet and cells, which point
// into it.
struct ModelTest : ::testing::Test {
    TWorkbook wb{1};
    TSheet* sheet = wb.Sheets().GetSheet(0);
    TCells& cells = sheet->Cells();
};

TEST_F(ModelTest, StoredAndTemporaryCells) {
    // Setting a value stores the cell, which then becomes item 0.
    cells.GetCell(2, 1)->SetValue(CellValue::Double(7));
    EXPECT_EQ(cells.Count(), 1);
    TCell* b3 = cells.GetCell(2, 1);
    EXPECT_TRUE(b3->Stored());
    EXPECT_EQ(b3->Value(), CellValue::Double(7));
    EXPECT_EQ(cells.GetItem(0), b3);

    // A1 is a miss, so GetCell returns the temporary cell: unstored, empty, with the default XF,
    // and not counted.
    TCell* a1 = cells.GetCell(0, 0);
    EXPECT_FALSE(a1->Stored());
    EXPECT_TRUE(a1->Value().IsEmpty());
    EXPECT_FALSE(a1->Merged());
    EXPECT_EQ(a1->XFTableIndex(), wb.XFTable().DefaultIndex());
    EXPECT_EQ(a1->ValueAsString(RegionalSettings::Russian()), "");
    EXPECT_EQ(cells.Count(), 1);
    // A hit leaves the temporary cell alone; a miss replaces it.
    EXPECT_EQ(cells.GetCell(2, 1), b3);
    EXPECT_EQ(cells.TmpItem(), a1);
    TCell* k11 = cells.GetCell(10, 10);
    TCell* l12 = cells.GetCell(11, 11);
    EXPECT_EQ(cells.TmpItem(), l12);
    EXPECT_EQ(l12, k11);  // the one temporary cell is reused, not piled up
    EXPECT_EQ(l12->Row(), 11);
    EXPECT_EQ(cells.Count(), 1);
    // GetItem indexes stored cells only, which here means index 0 alone.
    EXPECT_THROW(cells.GetItem(1), std::out_of_range);
    EXPECT_EQ(ThrownMessage([&] { cells.GetItem(5); }), "List index (5) out of bounds");
}

// Columns run 0..255 and rows 0..65535; one past the last column throws with code EXLS_BADROWCOL.
TEST_F(ModelTest, ColumnLimit) {
    EXPECT_NO_THROW(cells.GetCell(0, 255));
    EXPECT_NO_THROW(cells.GetCell(65535, 0));
    try {
        cells.GetCell(0, 256);
        FAIL() << "column 256 accepted";
    } catch (const EXLSError& e) {
        EXPECT_EQ(e.ErrorCode(), EXLS_BADROWCOL);
        EXPECT_STREQ(e.what(), "Invalid row or column number.");
    }
}

// A Null value leaves a temporary cell unstored, while an empty CellValue stores it; once the cell
// is stored, no temporary cell is left.
TEST_F(ModelTest, EmptyValueStoresNullDoesNot) {
    TCell* c = cells.GetCell(4, 4);
    c->SetValue(CellValue::Null());
    EXPECT_FALSE(c->Stored());
    EXPECT_EQ(cells.Count(), 0);
    c->SetValue(CellValue());
    EXPECT_TRUE(c->Stored());
    EXPECT_EQ(cells.Count(), 1);
    EXPECT_EQ(cells.TmpItem(), nullptr);
}

TEST_F(ModelTest, ValueKindsRoundTrip) {
    const CellValue values[] = {
        CellValue::Double(-1.5),
        CellValue::Date(44269.75),
        CellValue::Boolean(true),
        CellValue::WideString("Текст"),
        CellValue::UString(""),
        CellValue::AnsiString(QByteArray("\xC0\xC1", 2)),
        CellValue::Integer(vkInt64, 9007199254740993LL),
        CellValue::Integer(vkCurrency, 12345),
        CellValue::Single(0.1f),
    };
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so its round trip shows that int64
    // values are not passed through a double.
    int row = 0;
    for (const CellValue& v : values) {
        TCell* c = cells.GetCell(row++, 0);
        c->SetValue(v);
        EXPECT_EQ(c->Value(), v) << row;
        // Kinds the cell does not hold itself are also readable where they are kept.
        const CellValue* stored = c->StoredValue();
        // These four kinds are kept inline in the cell, so StoredValue returns null for them; the
        // other kinds are kept separately.
        const bool inCell = v.Kind() == vkDouble || v.Kind() == vkDate || v.Kind() == vkBoolean ||
                            v.Kind() == vkSingle;
        EXPECT_EQ(stored == nullptr, inCell) << row;
        if (stored) { EXPECT_EQ(*stored, v) << row; }
    }
    // Replacing a pooled value by an inline one and back keeps the right content.
    TCell* c = cells.GetCell(3, 0);
    c->SetValue(CellValue::Double(2));
    c->SetValue(CellValue::WideString("second"));
    EXPECT_EQ(c->Value(), CellValue::WideString("second"));
    // Row 4's separately kept empty string is unaffected by the changes to row 3.
    EXPECT_EQ(cells.GetCell(4, 0)->Value(), CellValue::UString(""));
}

TEST_F(ModelTest, RefusedValuesLeaveTheCell) {
    TCell* c = cells.GetCell(0, 0);
    c->SetValue(CellValue::Double(1));
    // Each refused kind throws the same message and keeps the earlier value.
    for (VarKind k : {vkDispatch, vkError, vkVariant, vkUnknown, vkDecimal, vkUInt64}) {
        EXPECT_EQ(ThrownMessage([&] { c->SetValue(CellValue::OfKind(k)); }),
                  "Invalid cell value or type.")
            << k;
    }
    // Strings are limited to 65535 characters or bytes: 65536 is refused and 65535 is accepted.
    EXPECT_THROW(c->SetValue(CellValue::WideString(QString(65536, QChar('x')))), EXLSError);
    EXPECT_THROW(c->SetValue(CellValue::AnsiString(QByteArray(65536, 'x'))), EXLSError);
    EXPECT_NO_THROW(c->SetValue(CellValue::WideString(QString(65535, QChar('x')))));
    TCell* d = cells.GetCell(1, 0);
    d->SetValue(CellValue::Double(2));
    // The failed write leaves d's value at 2.
    EXPECT_THROW(d->SetValue(CellValue::OfKind(vkError)), EXLSError);
    EXPECT_EQ(d->Value(), CellValue::Double(2));
}

TEST_F(ModelTest, DatesOnGeneralGetFormat13) {
    TCell* a = cells.GetCell(0, 0);
    // A date on the General format switches the cell to built-in format 13.
    a->SetValue(CellValue::Date(44269));
    EXPECT_EQ(a->FormatStringIndex(), 13);
    TCell* b = cells.GetCell(0, 1);
    // The first custom format goes after the 36 built-ins (0..35), at index 36, and a date keeps
    // it.
    b->SetFormatStringIndex(wb.FormatStrings().AddFormat("dd.mm.yyyy"));
    b->SetValue(CellValue::Date(44269));
    EXPECT_EQ(b->FormatStringIndex(), 36);
    // A date replacing a date keeps a General format chosen meanwhile.
    a->SetFormatStringIndex(0);
    a->SetValue(CellValue::Date(44270));
    EXPECT_EQ(a->FormatStringIndex(), 0);
    // Only indexes 0..36 exist now, so 37 is refused.
    EXPECT_EQ(ThrownMessage([&] { a->SetFormatStringIndex(37); }), "List index (37) out of bounds");
}

TEST_F(ModelTest, CellsShareXFRecords) {
    TCell* a = cells.GetCell(0, 0);
    a->SetValue(CellValue::Double(1));
    TCell* b = cells.GetCell(1, 1);
    b->SetValue(CellValue::Double(2));
    const int before = wb.XFTable().Count();
    // Both centred cells share one new XF record, so the table grows by exactly one.
    a->SetHAlign(xlHAlignCenter);
    b->SetHAlign(xlHAlignCenter);
    EXPECT_NE(a->XFTableIndex(), 0);
    EXPECT_EQ(a->XFTableIndex(), b->XFTableIndex());
    EXPECT_EQ(wb.XFTable().Count(), before + 1);
    // Going back to General finds the default XF again, and b keeps its own index.
    a->SetHAlign(xlHAlignGeneral);
    EXPECT_EQ(a->XFTableIndex(), wb.XFTable().DefaultIndex());
    EXPECT_EQ(b->HAlign(), xlHAlignCenter);
    // Setting alignment back to General does not store a temporary cell.
    TCell* t = cells.GetCell(5, 5);
    // A write that changes nothing leaves the temporary cell unstored; a real change stores it.
    t->SetHAlign(xlHAlignGeneral);
    EXPECT_FALSE(t->Stored());
    t->SetHAlign(xlHAlignRight);
    EXPECT_TRUE(t->Stored());
}

TEST_F(ModelTest, FontPropertiesGoThroughTheFontTable) {
    TCell* a = cells.GetCell(0, 0);
    // Bold adds font 1 and stores the cell.
    a->SetFontBold(true);
    EXPECT_TRUE(a->Stored());
    EXPECT_TRUE(a->FontBold());
    EXPECT_EQ(a->FontTableIndex(), 1);
    TCell* b = cells.GetCell(0, 1);
    b->SetFontBold(true);
    // b, made bold the same way, reuses a's XF.
    EXPECT_EQ(b->XFTableIndex(), a->XFTableIndex());
    b->SetFontName("Times New Roman");
    b->SetFontHeight(14);
    EXPECT_EQ(b->FontName(), "Times New Roman");
    EXPECT_EQ(b->FontHeight(), 14);
    // a keeps Arial, so b's name and size changes made new fonts rather than altering the shared
    // one.
    EXPECT_EQ(a->FontName(), "Arial");
    EXPECT_EQ(wb.FontTable().Count(), 4);
}

TEST_F(ModelTest, StoreRulesOfProperties) {
    // Each write of a "nothing set" value leaves a temporary cell temporary.
    TCell* t = cells.GetCell(3, 3);
    t->SetLocked(true);
    t->SetFillPatternFGColorIndex(57);
    t->SetFillPatternBGColorIndex(58);
    t->SetIndent(0);
    t->SetMerged(false);
    EXPECT_FALSE(t->Stored());
    // An indent of 40 is kept as 15 and stores the cell.
    t->SetIndent(40);
    EXPECT_EQ(t->Indent(), 15);
    EXPECT_TRUE(t->Stored());
    TCell* u = cells.GetCell(3, 4);
    // Unlocking differs from the default, so it stores the cell.
    u->SetLocked(false);
    EXPECT_TRUE(u->Stored());
    // Border writers always store, even without a change.
    TCell* v = cells.GetCell(3, 5);
    v->SetBorderStyle(xlBorderLeft, bsNone);
    EXPECT_TRUE(v->Stored());
    // As a setter, xlBorderAll sets each side; as a getter, it reads as bsNone with colour index
    // 58 rather than as any one side.
    v->SetBorderStyle(xlBorderAll, bsThin);
    EXPECT_EQ(v->BorderStyle(xlBorderBottom), bsThin);
    EXPECT_EQ(v->BorderStyle(xlBorderAll), bsNone);
    EXPECT_EQ(v->BorderColorIndex(xlBorderAll), 58);
    // An RGB fill colour is turned into palette index 3.
    v->SetFillPatternFGColorRGB(0xFF0000);
    EXPECT_EQ(v->FillPatternFGColorIndex(), 3);
}

TEST_F(ModelTest, MergedArea) {
    cells.GetCell(0, 0)->SetValue(CellValue::WideString("Header"));
    TRange* r = sheet->Ranges().Add();
    // One row, columns 0..2: merging stores all three cells and marks each one merged.
    r->AddRect(0, 0, 0, 2);
    r->MergeCells();
    EXPECT_TRUE(r->Merged());
    EXPECT_EQ(cells.Count(), 3);
    for (int col = 0; col <= 2; ++col) {
        TCell* c = cells.GetCell(0, col);
        EXPECT_TRUE(c->Stored()) << col;
        EXPECT_TRUE(c->Merged()) << col;
    }
    // Merging keeps the first cell's value and leaves the others empty.
    EXPECT_TRUE(cells.GetCell(0, 1)->Value().IsEmpty());
    EXPECT_EQ(cells.GetCell(0, 0)->Value(), CellValue::WideString("Header"));
    EXPECT_FALSE(cells.GetCell(0, 3)->Merged());
    TRangeRect rect;
    // The lookup returns the whole merged rectangle for any cell inside it.
    ASSERT_TRUE(sheet->FindMergedRectContainingCellCoord(0, 2, rect));
    EXPECT_EQ(rect.ColumnTo, 2);
    EXPECT_FALSE(sheet->FindMergedRectContainingCellCoord(1, 0, rect));
    // A rectangle whose ends are reversed touches no cell.
    TRange* back = sheet->Ranges().Add();
    // Rows 5 to 4 are reversed, so merging stores nothing.
    back->AddRect(5, 4, 0, 0);
    back->MergeCells();
    EXPECT_EQ(cells.Count(), 3);
    r->UnMergeCells();
    EXPECT_FALSE(cells.GetCell(0, 1)->Merged());
}

TEST_F(ModelTest, RangeValueAndNames) {
    TRange* r = sheet->Ranges().Add();
    r->AddRect(1, 2, 1, 2);
    // A value set on the 2×2 range B2:C3 stores all four cells.
    r->SetValue(CellValue::Double(5));
    EXPECT_EQ(cells.Count(), 4);
    // ';' separates rectangles: D1:E2 is rows 0..1 and columns 3..4, and G1 is column 6.
    TRange* m = sheet->Ranges().AddFromA1Ref("D1:E2;G1", QChar(';'));
    EXPECT_EQ(m->RectsCount(), 2);
    EXPECT_EQ(m->GetRect(0).ColumnFrom, 3);
    EXPECT_EQ(m->GetRect(0).RowTo, 1);
    EXPECT_EQ(m->GetRect(1).ColumnTo, 6);
    m->MergeCells();
    // On a merged range only the first cell of each rectangle takes the value: D1 gets 9 and E2
    // stays empty.
    m->SetValue(CellValue::Double(9));
    EXPECT_EQ(cells.GetCell(0, 3)->Value(), CellValue::Double(9));
    EXPECT_TRUE(cells.GetCell(1, 4)->Value().IsEmpty());
    m->SetName("Итого");
    // Name lookup is case-sensitive, and a refused name leaves the old one in place.
    EXPECT_EQ(sheet->Ranges().GetRangeByName("Итого"), m);
    EXPECT_EQ(sheet->Ranges().GetRangeByName("итого"), nullptr);
    EXPECT_EQ(ThrownMessage([&] { m->SetName("Two words"); }), "Invalid range name: Two words.");
    EXPECT_EQ(m->Name(), "Итого");
    // Rows in A1 references start at 1, so A0 is refused.
    EXPECT_THROW(sheet->Ranges().AddFromA1Ref("A0", QChar(';')), EXLSError);
}

TEST_F(ModelTest, A1References) {
    // Letters are case-insensitive and '$' markers are skipped; AA is column 26 and IV65536 is the
    // last cell, in column 255.
    EXPECT_EQ(cells.GetCellByA1Ref("A1")->Row(), 0);
    EXPECT_EQ(cells.GetCellByA1Ref("$b$3")->Col(), 1);
    EXPECT_EQ(cells.GetCellByA1Ref("AA10")->Col(), 26);
    EXPECT_EQ(cells.GetCellByA1Ref("IV65536")->Col(), 255);
    // Each bad reference gives the same message: a missing part, row 0, letters after digits, a
    // column past IV, a row past 65536, or a doubled '$'.
    for (const char* bad : {"", "A", "1", "A0", "1A", "A1B", "IW1", "A65537", "$$A1"})
        EXPECT_EQ(ThrownMessage([&] { cells.GetCellByA1Ref(bad); }),
                  "Invalid row or column number.")
            << bad;
}

TEST_F(ModelTest, CellAttributes) {
    TCell* c = cells.GetCell(0, 0);
    // A formula alone stores the cell.
    c->SetFormula("SUM(A2:A3)");
    EXPECT_TRUE(c->Stored());
    c->SetRichFormat("runs");
    EXPECT_EQ(c->Formula(), "SUM(A2:A3)");
    EXPECT_EQ(c->RichFormat(), "runs");
    c->SetFormula("1");
    EXPECT_EQ(c->Formula(), "1");
    EXPECT_EQ(c->RichFormat(), "runs");
    const QByteArray m("\xFF\x00\xFF\x63", 4);
    // Formula and rich format share one byte string; each part is tagged and framed by the
    // four-byte marker m.
    EXPECT_EQ(c->StringData(), m + "F" + m + "1" + m + m + "R" + m + "runs" + m);
    // Clearing the formula leaves the rich format in place.
    c->SetFormula("");
    EXPECT_EQ(c->Formula(), "");
    EXPECT_EQ(c->RichFormat(), "runs");

    TCell* h = cells.GetCell(1, 0);
    // A hyperlink type alone does not store the cell.
    h->SetHyperlinkType('U');
    EXPECT_FALSE(h->Stored());
    EXPECT_EQ(h->HyperlinkType(), 'U');
    // Setting the link stores the cell, writes the link as its value, and gives it font colour 5
    // and an underline.
    h->SetHyperlink("https://nalog.ru/пример");
    EXPECT_TRUE(h->Stored());
    EXPECT_EQ(h->Hyperlink(), "https://nalog.ru/пример");
    EXPECT_EQ(h->Value(), CellValue::WideString("https://nalog.ru/пример"));
    EXPECT_EQ(h->FontColorIndex(), 5);
    EXPECT_TRUE(h->FontUnderline());
    EXPECT_EQ(h->HyperlinkType(), 'U');
}

TEST_F(ModelTest, ClearingACell) {
    for (int r = 0; r < 5; ++r) cells.GetCell(r, 0)->SetValue(CellValue::Double(r));
    // Clearing removes the cell from the stored list, so later items shift down and index 2 is now
    // row 3.
    cells.GetCell(2, 0)->Clear();
    EXPECT_EQ(cells.Count(), 4);
    EXPECT_FALSE(cells.GetCell(2, 0)->Stored());
    EXPECT_EQ(cells.GetItem(2)->Row(), 3);
    // A new cell after the last row goes to the end, at index 4.
    cells.GetCell(7, 0)->SetValue(CellValue::Double(7));
    EXPECT_EQ(cells.GetItem(4)->Row(), 7);
    EXPECT_EQ(cells.GetCell(4, 0)->Value(), CellValue::Double(4));
}

TEST_F(ModelTest, ManyCellsStayFindable) {
    for (int r = 0; r < 3000; ++r)
        for (int c = 0; c < 20; ++c) cells.GetCell(r, c)->SetValue(CellValue::Double(r * 100 + c));
    EXPECT_EQ(cells.Count(), 60000);
    for (int r = 0; r < 3000; r += 7)
        for (int c = 0; c < 20; c += 3)
            ASSERT_EQ(cells.GetCell(r, c)->Value(), CellValue::Double(r * 100 + c));
    // The last item is the last cell stored, in row 2999.
    EXPECT_EQ(cells.GetItem(59999)->Row(), 2999);
    TRangeRect used;
    // The used rectangle ends at the last row and column written.
    ASSERT_TRUE(sheet->GetUsedRect(used));
    EXPECT_EQ(used.RowTo, 2999);
    EXPECT_EQ(used.ColumnTo, 19);
}

TEST_F(ModelTest, RowsAndColumns) {
    TRow* r = sheet->Rows().GetRow(4);
    // An untouched row is a temporary one with the default height.
    EXPECT_FALSE(r->Stored());
    EXPECT_DOUBLE_EQ(r->Height(), TRow::kDefaultHeight);
    // Un-hiding an unstored row changes nothing and does not store it.
    r->SetHidden(false);
    EXPECT_FALSE(r->Stored());
    r->SetHidden(true);
    EXPECT_TRUE(r->Stored());
    r->SetHidden(false);
    EXPECT_TRUE(r->Hidden());
    EXPECT_EQ(r->VisibleHeightPx(), 0);
    // 30 points give 40 pixels, 4/3 of the point height; AutoFit later clears the size-changed
    // flag.
    r->SetHeight(30);
    EXPECT_TRUE(r->SizeChanged());
    EXPECT_EQ(r->HeightPx(), 40);
    r->AutoFit();
    EXPECT_FALSE(r->SizeChanged());
    // Nine groupings of row 4 stop at outline level 7.
    for (int i = 0; i < 9; ++i) sheet->GroupRows(4, 4);
    EXPECT_EQ(r->OutlineLevel(), 7);
    // A reversed span groups nothing, so no row is added.
    sheet->GroupRows(6, 5);
    EXPECT_EQ(sheet->Rows().Count(), 1);
    // Grouping columns 1..3 stores three columns at level 1; ungrouping column 2 takes it back to
    // 0.
    sheet->GroupColumns(1, 3);
    EXPECT_EQ(sheet->Columns().Count(), 3);
    EXPECT_EQ(sheet->Columns().GetColumn(2)->OutlineLevel(), 1);
    sheet->UnGroupColumns(2, 2);
    EXPECT_EQ(sheet->Columns().GetColumn(2)->OutlineLevel(), 0);
    // Only one row is stored, so index 1 is out of range.
    EXPECT_EQ(ThrownMessage([&] { sheet->Rows().GetItem(1); }), "List index (1) out of bounds");
    // XF index: stored only when it changes.
    TColumn* col = sheet->Columns().GetColumn(9);
    col->SetXFTableIndex(col->XFTableIndex());
    EXPECT_FALSE(col->Stored());
    col->SetXFTableIndex(5);
    EXPECT_TRUE(col->Stored());
}

TEST_F(ModelTest, RowFormatsReachItsCells) {
    TCell* a = cells.GetCell(3, 0);
    a->SetValue(CellValue::Double(1));
    TCell* other = cells.GetCell(4, 0);
    other->SetValue(CellValue::Double(2));
    // The row's format reaches only the stored cell of that row.
    sheet->Rows().GetRow(3)->SetHAlign(xlHAlignCenter);
    EXPECT_EQ(a->HAlign(), xlHAlignCenter);
    EXPECT_EQ(other->HAlign(), xlHAlignGeneral);
    // Outside reading, a new cell of the row starts from the row's format.
    TCell* later = cells.GetCell(3, 7);
    EXPECT_EQ(later->HAlign(), xlHAlignCenter);
    EXPECT_FALSE(later->Stored());
    // While reading it does not.
    wb.SetProcessingState(psReading);
    EXPECT_EQ(cells.GetCell(3, 8)->HAlign(), xlHAlignGeneral);
}

TEST_F(ModelTest, RowAndColumnFormatsCombine) {
    sheet->Rows().GetRow(2)->SetHAlign(xlHAlignRight);
    sheet->Rows().GetRow(2)->SetFontBold(true);
    sheet->Columns().GetColumn(1)->SetFormatStringIndex(2);
    sheet->Columns().GetColumn(1)->SetFontHeight(14);
    // The cell takes alignment and bold from row 2, and format and height from column 1, without
    // being stored.
    TCell* c = cells.GetCell(2, 1);
    EXPECT_FALSE(c->Stored());
    EXPECT_EQ(c->HAlign(), xlHAlignRight);
    EXPECT_EQ(c->FormatStringIndex(), 2);
    EXPECT_TRUE(c->FontBold());
    EXPECT_EQ(c->FontHeight(), 14);
    // A column XF index beyond the table (as a COLINFO record may give) counts as none.
    sheet->Columns().GetColumn(5)->SetXFTableIndex(9999);
    // With column 5's XF ignored, the cell falls back to row 2's alignment, or in row 0 to the
    // default XF.
    EXPECT_EQ(cells.GetCell(2, 5)->HAlign(), xlHAlignRight);
    EXPECT_EQ(cells.GetCell(0, 5)->XFTableIndex(), wb.XFTable().DefaultIndex());
}

TEST(ModelSheets, NamesAndLookup) {
    TWorkbook wb(2);
    EXPECT_EQ(wb.Sheets().Count(), 2);
    // Sheets made by the constructor are named Sheet1, Sheet2 and so on, and only the first is
    // selected.
    EXPECT_EQ(wb.Sheets().GetSheet(1)->Name(), "Sheet2");
    EXPECT_TRUE(wb.Sheets().GetSheet(0)->Selected());
    EXPECT_FALSE(wb.Sheets().GetSheet(1)->Selected());
    EXPECT_EQ(wb.Sheets().GetSheet(0)->ProtectMode(), 0x4400);
    TSheet* data = wb.Sheets().Add("Data");
    EXPECT_EQ(data->Index(), 2);
    EXPECT_EQ(wb.SheetByName("Data"), data);
    // Sheet lookup by name is case-sensitive.
    EXPECT_EQ(wb.SheetByName("data"), nullptr);
    struct {
        QString name;
        const char* message;
    } refused[] = {
        {"Data", "Invalid or duplicated sheet name."},
        {" ", "Invalid or duplicated sheet name."},
        {"\t\n", "Invalid or duplicated sheet name."},
        {"", "Sheet name must have a length 1..255."},
        {QString(256, QChar('x')), "Sheet name must have a length 1..255."},
    };
    // Duplicate and blank names give one message and bad lengths another; the allowed length is
    // 1..255 characters.
    for (const auto& r : refused)
        EXPECT_EQ(ThrownMessage([&] { wb.Sheets().Add(r.name); }), r.message) << r.name.size();
    // The refused adds leave the count at 3.
    EXPECT_EQ(wb.Sheets().Count(), 3);
    EXPECT_NO_THROW(wb.Sheets().Add(QString(255, QChar('x'))));
    data->SetName("Книга покупок");
    EXPECT_EQ(data->Name(), "Книга покупок");
    // Renaming a sheet to another sheet's name is refused.
    EXPECT_THROW(data->SetName("Sheet1"), EXLSError);
}

TEST(ModelSheets, GetSheetOutOfRange) {
    TWorkbook wb(0);
    // This message ends in " !", unlike the other list-index messages.
    EXPECT_EQ(ThrownMessage([&] { wb.Sheets().GetSheet(0); }), "List index (0) out of bounds !");
    wb.Sheets().Add("One");
    EXPECT_EQ(ThrownMessage([&] { wb.Sheets().GetSheet(-1); }), "List index (-1) out of bounds !");
}

TEST(ModelWorkbook, ClearStartsAfresh) {
    TWorkbook wb(1);
    wb.Sheets().GetSheet(0)->Cells().GetCell(0, 0)->SetHAlign(xlHAlignCenter);
    wb.FormatStrings().AddFormat("0.0");
    wb.FontTable().ClearBuffer().Bold = true;
    wb.FontTable().SaveChangedBuffer();
    wb.SetProtectPasswordHash(0x1234);
    wb.SetDate1904(true);
    wb.SetProcessingState(psDataFromFile);
    wb.Palette().SetColor(3, 0x010203);
    // Clear drops the sheets, added formats, XF and font entries past the defaults, protection and
    // the 1904 flag; the processing state and the palette survive.
    wb.Clear();
    EXPECT_EQ(wb.Sheets().Count(), 0);
    EXPECT_EQ(wb.FormatStrings().FormatsCount(), 36);
    EXPECT_EQ(wb.XFTable().Count(), 1);
    EXPECT_EQ(wb.FontTable().Count(), 1);
    EXPECT_FALSE(wb.IsProtected());
    EXPECT_FALSE(wb.Date1904());
    EXPECT_EQ(wb.ProcessingState(), psDataFromFile);
    EXPECT_EQ(wb.Palette().Color(3), 0x010203u);
    // Sheets added afterwards use the fresh tables.
    TCell* c = wb.Sheets().Add("New")->Cells().GetCell(0, 0);
    c->SetValue(CellValue::Date(1));
    EXPECT_EQ(c->FormatStringIndex(), 13);
}

TEST(ModelWorkbook, LinkTablePartIsClearedWithTheWorkbook) {
    struct Part : TWorkbookPart {
        int* cleared;
        explicit Part(int* c) : cleared(c) {}
        void Clear() override { ++*cleared; }
    };
    int cleared = 0;
    TWorkbook wb(1);
    // The workbook owns the link table part; Clear calls the part's Clear once and keeps the part.
    wb.SetLinkTable(std::make_unique<Part>(&cleared));
    wb.Clear();
    EXPECT_EQ(cleared, 1);
    EXPECT_NE(wb.LinkTable(), nullptr);
}

}  // namespace
