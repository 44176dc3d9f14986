/*
 * Setters of per-item formatting route every change through the shared XF table, and through the
 * font table for font fields. An item holds only an XF index, which is replaced by the index of
 * the saved buffer. WriteXF is the single path: it loads the item's XF into the table's edit
 * buffer, lets a lambda alter it, saves it, and stores the item if the lambda asked. Row and
 * column setters then apply the same lambda to each stored cell of their line. Range operations
 * loop over their rectangles cell by cell, and ungrouping lowers outline levels line by line.
 */
#include <algorithm>

#include "xls/XLSWorkbook.h"

// The operations of the model that change formatting, merged areas and outlines after the
// fact: a program that edits a workbook uses them. Reading writes only the number format of a
// date (TCell::SetValue) and the font colour and underline of a hyperlink (TCell::SetHyperlink).
namespace orv::xls {

// ---- Items: formatting through the shared XF and font records ----

template <class F>
void TCustomXLSItem::ForEachCellOfLine(F&& f) {
    // A cell has no line of its own. The cast below relies on the kind being Row or Column.
    if (FItemKind == TXLSItemKind::Cell) return;
    const int index = static_cast<TCustomRowCol*>(this)->Index();
    const bool row = FItemKind == TXLSItemKind::Row;
    // Visits every stored cell of the sheet, so the cost grows with the whole sheet rather than
    // with the line.
    FOwner->Owner()->Cells().ForEach([&](TCell* c) {
        if ((row ? c->Row() : c->Col()) == index) f(c);
    });
}

// Loads the item's XF into the edit buffer, lets change() alter it (false: nothing changed,
// which ends the write unless always), saves it and stores the item when asked. A row or a
// column passes the same write on to every stored cell of its line.
template <class F>
void TCustomXLSItem::WriteXF(F&& change, bool always) {
    TVirtualXFTable& table = *Common().XFTable;
    TXFData& buffer = table.LoadXFToBuffer(FXFTableIndex);
    bool store = false;
    // change sets store only when the new value should make the item itself kept; the buffer is
    // saved even when store stays false.
    const bool changed = change(buffer, store);
    if (changed || always) {
        // The saved buffer may map to a different table index, so the item's index is replaced on
        // every save.
        FXFTableIndex = table.SaveChangedBuffer();
        if (store || always) StoreIt();
    }
}

template <class T>
void TCustomXLSItem::WriteXFField(T TXFData::*field, T value, bool storeWhenChanged) {
    // An equal value returns false, so nothing is saved. store follows storeWhenChanged, which
    // callers pass as false for values such as xlHAlignGeneral or indent 0.
    auto change = [&](TXFData& x, bool& store) {
        if (x.*field == value) return false;
        x.*field = value;
        store = storeWhenChanged;
        return true;
    };
    WriteXF(change, false);
    // Each cell of a row or column gets the same change, compared against that cell's own XF.
    ForEachCellOfLine([&](TCell* c) { c->WriteXF(change, false); });
}

void TCustomXLSItem::WriteFontRecord(const TFontData& font) {
    TVirtualFontTable& fonts = *Common().FontTable;
    // The font is written into a cleared buffer and saved first, and the item's XF then points at
    // the resulting index. StoreIt runs afterwards even when the index did not change.
    fonts.ClearBuffer() = font;
    const int fontIndex = fonts.SaveChangedBuffer();
    WriteXF(
        [&](TXFData& x, bool& store) {
            store = true;
            if (x.FontIndex == fontIndex) return false;
            x.FontIndex = uint16_t(fontIndex);
            return true;
        },
        false);
    StoreIt();
}

template <class T>
void TCustomXLSItem::WriteFontField(T TFontData::*field, T value) {
    auto write = [&](TCustomXLSItem* item) {
        // Each item's own font is compared, so cells that already hold the value are left alone
        // while each of the others gets a new font record.
        TFontData font = item->Font();
        if (font.*field == value) return;
        font.*field = value;
        item->WriteFontRecord(font);
    };
    write(this);
    ForEachCellOfLine(write);
}

void TCustomXLSItem::WriteFontName(const QString& name) {
    auto write = [&](TCustomXLSItem* item) {
        TFontData font = item->Font();
        // Compares the whole record after SetName, so a name that SetName leaves unchanged writes
        // nothing.
        TFontData renamed = font;
        renamed.SetName(name);
        if (renamed == font) return;
        item->WriteFontRecord(renamed);
    };
    write(this);
    ForEachCellOfLine(write);
}

TXLColorIndex TCustomXLSItem::FillPatternBGColorIndex() const { return XF().BgColor; }
void TCustomXLSItem::SetFillPatternBGColorIndex(TXLColorIndex v) {
    // Setting kColorWindowBackground changes the XF but does not ask for the item to be stored;
    // any other colour does.
    WriteXFField(&TXFData::BgColor, v, v != kColorWindowBackground);
}
TXLColorIndex TCustomXLSItem::FillPatternFGColorIndex() const { return XF().FgColor; }
void TCustomXLSItem::SetFillPatternFGColorIndex(TXLColorIndex v) {
    WriteXFField(&TXFData::FgColor, v, v != kColorWindowText);
}
uint32_t TCustomXLSItem::FillPatternFGColorRGB() const {
    return Common().Palette->Color(FillPatternFGColorIndex());
}
void TCustomXLSItem::SetFillPatternFGColorRGB(uint32_t rgb) {
    // The RGB value is mapped to the nearest palette index, so reading it back returns the palette
    // colour, which may differ from rgb.
    SetFillPatternFGColorIndex(Common().Palette->NearestIndex(rgb));
}
TCellHAlignment TCustomXLSItem::HAlign() const { return XF().HAlign; }
void TCustomXLSItem::SetHAlign(TCellHAlignment v) {
    WriteXFField(&TXFData::HAlign, v, v != xlHAlignGeneral);
}
void TCustomXLSItem::SetMerged(bool v) {
    // Rows and columns keep the flag for themselves.
    WriteXF(
        [&](TXFData& x, bool& store) {
            if (x.Merge == v) return false;
            x.Merge = v;
            // Only setting the flag asks for a store; clearing it saves the XF but not the item.
            store = v;
            return true;
        },
        false);
}
uint8_t TCustomXLSItem::Indent() const { return XF().Indent; }
void TCustomXLSItem::SetIndent(int v) {
    // Clamped to 0..15, so 20 becomes 15 and -3 becomes 0; only a nonzero indent asks for a store.
    const uint8_t i = uint8_t(std::clamp(v, 0, 15));
    WriteXFField(&TXFData::Indent, i, i != 0);
}
bool TCustomXLSItem::Locked() const { return XF().Locked; }
void TCustomXLSItem::SetLocked(bool v) {
    WriteXF(
        [&](TXFData& x, bool& store) {
            if (x.Locked == v) return false;
            x.Locked = v;
            // Unlocking asks for a store, while locking only saves the XF.
            store = !v;
            return true;
        },
        false);
}
TXLColorIndex TCustomXLSItem::BorderColorIndex(TXLBorderType side) const {
    return XF().BorderColor(side);
}
TXLBorderStyle TCustomXLSItem::BorderStyle(TXLBorderType side) const {
    return XF().BorderStyle(side);
}
void TCustomXLSItem::SetBorderStyle(TXLBorderType side, TXLBorderStyle v) {
    // Always reports a change, so every call saves the XF and stores the item and each cell of the
    // line, even when the style already matched.
    auto change = [&](TXFData& x, bool& store) {
        x.SetBorderStyle(side, v);
        store = true;
        return true;
    };
    WriteXF(change, true);
    ForEachCellOfLine([&](TCell* c) { c->WriteXF(change, true); });
}
void TCustomXLSItem::SetFormatStringIndex(int v) {
    // An out-of-range index goes to ListIndexError before anything is changed.
    if (v < 0 || v >= Common().FormatStringsTable->FormatsCount()) ListIndexError(v);
    auto change = [&](TXFData& x, bool& store) {
        // store only matters when the index differs, because WriteXF stops on an unchanged XF.
        store = true;
        if (x.FormatIndex == v) return false;
        x.FormatIndex = uint16_t(v);
        return true;
    };
    WriteXF(change, false);
    ForEachCellOfLine([&](TCell* c) { c->WriteXF(change, false); });
}

int TCustomXLSItem::FontTableIndex() const { return XF().FontIndex; }
bool TCustomXLSItem::FontBold() const { return Font().Bold; }
void TCustomXLSItem::SetFontBold(bool v) { WriteFontField(&TFontData::Bold, v); }
bool TCustomXLSItem::FontUnderline() const { return Font().Underline; }
void TCustomXLSItem::SetFontUnderline(bool v) { WriteFontField(&TFontData::Underline, v); }
QString TCustomXLSItem::FontName() const { return Font().NameText(); }
void TCustomXLSItem::SetFontName(const QString& v) { WriteFontName(v); }
TXLColorIndex TCustomXLSItem::FontColorIndex() const { return Font().ColorIndex; }
void TCustomXLSItem::SetFontColorIndex(TXLColorIndex v) {
    WriteFontField(&TFontData::ColorIndex, v);
}
uint16_t TCustomXLSItem::FontHeight() const { return Font().Height; }
void TCustomXLSItem::SetFontHeight(uint16_t v) { WriteFontField(&TFontData::Height, v); }

// ---- Ranges and sheets ----

void TRange::SetMergedOfCells(bool v) {
    TCells& cells = FSheet->Cells();
    for (const TRangeRect& r : FRects)
        for (int row = r.RowFrom; row <= r.RowTo; ++row)
            for (int col = r.ColumnFrom; col <= r.ColumnTo; ++col)
                cells.GetCell(row, col)->SetMerged(v);
}

void TRange::MergeCells() {
    // The range is marked merged before its cells get the flag.
    MarkMerged();
    SetMergedOfCells(true);
}

void TRange::UnMergeCells() {
    // Runs in the reverse order of MergeCells: the cells lose the flag first, and then the range
    // and the sheet's merged list are updated.
    SetMergedOfCells(false);
    FMerged = false;
    FSheet->MergedRangesChanged();
}

void TRange::SetValue(const CellValue& v) {
    TCells& cells = FSheet->Cells();
    for (const TRangeRect& r : FRects)
        for (int row = r.RowFrom; row <= r.RowTo; ++row)
            for (int col = r.ColumnFrom; col <= r.ColumnTo; ++col) {
                cells.GetCell(row, col)->SetValue(v);
                // A merged range receives the value in its first cell only, and the loop ends
                // after that one write.
                if (FMerged) return;
            }
}

void TSheet::UnGroupRows(int aRowFrom, int aRowTo) {
    // Lowers each row from aRowFrom to aRowTo, both included, by one call per row; columns below
    // follow the same rule.
    for (int r = aRowFrom; r <= aRowTo; ++r) FRows.GetRow(r)->LowerOutlineLevel();
}

void TSheet::UnGroupColumns(int aColumnFrom, int aColumnTo) {
    for (int c = aColumnFrom; c <= aColumnTo; ++c) FColumns.GetColumn(c)->LowerOutlineLevel();
}

}  // namespace orv::xls
