#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/CellValue.h"
#include "common/RegionalSettings.h"
#include "xls/XLSError.h"
#include "xls/XLSFont.h"
#include "xls/XLSFormatStr.h"
#include "xls/XLSFormatXF.h"
#include "xls/XLSItemStore.h"
#include "xls/XLSSheetParts.h"

// The in-memory workbook the record reader fills and the table reader queries. Cells, rows and
// columns hold only an index into the workbook's shared XF table; a lookup of an address the
// sheet does not hold returns a temporary item that becomes stored when something is written
// into it.
namespace orv::xls {

enum TXLSProcessingState : uint8_t { psNothing, psReading, psDataFromFile };

class TWorkbook;
class TSheet;
class TCustomXLSItems;
template <class Item>
class TXLSItems;
template <class Item>
class TRowColItems;
class TCells;

// What every sheet, collection and item of a workbook shares.
struct TCommonWorkbookCellData {
    TVirtualFontTable* FontTable = nullptr;
    TVirtualXFTable* XFTable = nullptr;
    TFormatStrings* FormatStringsTable = nullptr;
    TXLPalette* Palette = nullptr;
    TXLSProcessingState ProcessingState = psNothing;
    // String values that many cells of a read workbook share (its shared-string table): a
    // cell refers to one by position instead of holding a copy.
    std::vector<CellValue> SharedValues;
};

enum class TXLSItemKind : uint8_t { Cell, Row, Column };

// A cell, row or column: its XF index and the formatting properties read and written through
// the XF and font tables. A write that changes a record never alters it in place: the item
// gets the index of an equal record, added when none exists.
class TCustomXLSItem {
public:
    bool Stored() const { return FStored; }
    TXLSItemKind ItemKind() const { return FItemKind; }

    int XFTableIndex() const { return FXFTableIndex; }
    // Stores the item when the value differs (not checked against the XF table).
    void SetXFTableIndex(int aIndex);
    int FormatIndex() const { return FXFTableIndex; }
    void SetFormatIndex(int aIndex) { SetXFTableIndex(aIndex); }

    TXFData XF() const;      // the item's XF record
    TFontData Font() const;  // the font record its XF designates
    bool Merged() const;
    // Position in the number-format table.
    int FormatStringIndex() const;

    // Formatting written into the item (XLSItemFormat.cpp). Reading a workbook uses only the
    // number format of a date, and the font colour and underline of a hyperlink.
    TXLColorIndex FillPatternBGColorIndex() const;
    void SetFillPatternBGColorIndex(TXLColorIndex v);
    TXLColorIndex FillPatternFGColorIndex() const;
    void SetFillPatternFGColorIndex(TXLColorIndex v);
    uint32_t FillPatternFGColorRGB() const;
    void SetFillPatternFGColorRGB(uint32_t rgb);
    TCellHAlignment HAlign() const;
    void SetHAlign(TCellHAlignment v);
    void SetMerged(bool v);
    uint8_t Indent() const;
    void SetIndent(int v);  // above 15 becomes 15
    bool Locked() const;
    void SetLocked(bool v);
    TXLColorIndex BorderColorIndex(TXLBorderType side) const;
    TXLBorderStyle BorderStyle(TXLBorderType side) const;
    void SetBorderStyle(TXLBorderType side, TXLBorderStyle v);
    // std::out_of_range at or beyond FormatsCount.
    void SetFormatStringIndex(int v);

    int FontTableIndex() const;
    bool FontBold() const;
    void SetFontBold(bool v);
    bool FontUnderline() const;
    void SetFontUnderline(bool v);
    QString FontName() const;
    void SetFontName(const QString& v);
    TXLColorIndex FontColorIndex() const;
    void SetFontColorIndex(TXLColorIndex v);
    uint16_t FontHeight() const;
    void SetFontHeight(uint16_t v);

protected:
    explicit TCustomXLSItem(TXLSItemKind kind) : FItemKind(kind) {}
    TCommonWorkbookCellData& Common() const;
    void StoreIt();

    TCustomXLSItems* FOwner = nullptr;
    int32_t FXFTableIndex = 0;
    bool FStored = false;
    TXLSItemKind FItemKind;

private:
    template <class T>
    void WriteXFField(T TXFData::*field, T value, bool storeWhenChanged);
    template <class F>
    void WriteXF(F&& change, bool always);
    template <class T>
    void WriteFontField(T TFontData::*field, T value);
    void WriteFontName(const QString& name);
    void WriteFontRecord(const TFontData& font);
    template <class F>
    void ForEachCellOfLine(F&& f);
    template <class Item>
    friend class TXLSItems;
    template <class Item>
    friend class TRowColItems;
    friend class TCells;
};

// One cell: its value, its StringData attributes (formula, hyperlink, rich text) and its XF.
class TCell : public TCustomXLSItem {
public:
    TCell() : TCustomXLSItem(TXLSItemKind::Cell) {}

    int Row() const { return FRow; }
    int Col() const { return FCol; }
    uint32_t Key() const { return uint32_t(FRow) << 16 | FCol; }

    VarKind ValueKind() const { return VarKind(FKind & kKindMask); }
    CellValue Value() const;
    // The value where the workbook keeps it (strings and other kinds not held in the cell
    // itself), without a copy; null for the kinds the cell holds (use Value()). Valid until
    // the cell or its collection changes.
    const CellValue* StoredValue() const;
    // Kinds 0..8, 11, 16..20, 256, 258; strings up to 65535 characters; else EXLS_BADCELLVALUE.
    // A date on a General cell gets format position 13. Any value but null stores the cell.
    void SetValue(const CellValue& v);
    // The workbook's shared value at this position (see TCommonWorkbookCellData); stores the
    // cell. The position must be valid.
    void SetSharedValue(uint32_t index);
    // The text a spreadsheet shows in the cell (8-bit texts decoded with the workbook's code page).
    QString ValueAsString(const RegionalSettings& rs) const;

    QByteArray StringData() const;
    QByteArray Formula() const;
    void SetFormula(const QByteArray& v);
    QString Hyperlink() const;
    // Also sets font colour 5 and underline; an empty cell gets the text as its value.
    void SetHyperlink(const QString& v);
    char HyperlinkType() const;
    void SetHyperlinkType(char v);  // does not store the cell
    QByteArray RichFormat() const;
    void SetRichFormat(const QByteArray& v);

    // A stored cell leaves its collection and must not be used afterwards; a temporary one is
    // left alone.
    void Clear();

private:
    friend class TCells;
    TCells* Cells() const;
    QByteArray Attribute(char tag) const;
    bool WriteAttribute(char tag, const QByteArray& data);

    // FKind holds the value's kind; with kSharedBit set, FPayload.Slot is a position in the
    // workbook's shared values rather than in the collection's value pool.
    static constexpr uint16_t kSharedBit = 0x8000;
    static constexpr uint16_t kKindMask = 0x7FFF;

    uint16_t FRow = 0;
    uint16_t FCol = 0;
    uint16_t FKind = vkEmpty;
    uint32_t FStringData = 0;  // pool slot of StringData + 1; 0 = empty
    union {
        double D;
        uint32_t Slot;  // pool slot of a string or boxed value
        bool B;
    } FPayload{0.0};
};

// A row or column: size, hiding, outline level and its XF.
class TCustomRowCol : public TCustomXLSItem {
public:
    int Index() const { return FIndex; }
    uint32_t Key() const { return FIndex; }
    uint8_t OutlineLevel() const { return FOutlineLevel; }
    bool Changed() const { return FChanged; }
    bool SizeChanged() const { return FSizeChanged; }
    bool Hidden() const { return FHidden; }
    // true hides and stores; false has no effect.
    void SetHidden(bool v);
    void RaiseOutlineLevel();  // not above 7
    void LowerOutlineLevel();  // not below 0

protected:
    explicit TCustomRowCol(TXLSItemKind kind) : TCustomXLSItem(kind) {}
    void SetSize(double size, int sizePx);

    uint8_t FOutlineLevel = 0;
    double FSize = 0;
    int32_t FSizePx = 0;
    bool FHidden = false;
    uint16_t FIndex = 0;
    bool FChanged = false;
    bool FSizeChanged = false;
    template <class Item>
    friend class TRowColItems;
};

class TRow : public TCustomRowCol {
public:
    static constexpr double kDefaultHeight = 12.75;  // points
    TRow() : TCustomRowCol(TXLSItemKind::Row) {
        FSize = kDefaultHeight;
        FSizePx = 17;
    }
    double Height() const { return FSize; }
    void SetHeight(double points);
    int HeightPx() const { return FSizePx; }
    void SetHeightPx(int px);
    double VisibleHeight() const { return FHidden ? 0 : FSize; }
    int VisibleHeightPx() const { return FHidden ? 0 : FSizePx; }
    void AutoFit() { FSizeChanged = false; }
};

class TColumn : public TCustomRowCol {
public:
    static constexpr double kDefaultWidth = 8.43;  // characters
    TColumn() : TCustomRowCol(TXLSItemKind::Column) {
        FSize = kDefaultWidth;
        FSizePx = 64;
    }
    double Width() const { return FSize; }
    void SetWidth(double chars);
    int WidthPx() const { return FSizePx; }
    void SetWidthPx(int px);
    double VisibleWidth() const { return FHidden ? 0 : FSize; }
    int VisibleWidthPx() const { return FHidden ? 0 : FSizePx; }
};

// Base of the cell, row and column collections: what an item needs of its collection.
class TCustomXLSItems {
public:
    virtual ~TCustomXLSItems() = default;
    TSheet* Owner() const { return FOwner; }
    TCommonWorkbookCellData& Common() const { return *FCommonWorkbookCellData; }
    virtual int Count() const = 0;

protected:
    TCustomXLSItems(TSheet* owner, TCommonWorkbookCellData* common)
        : FOwner(owner), FCommonWorkbookCellData(common) {}
    friend class TCustomXLSItem;
    // Makes the collection's temporary item a stored one; any other item is left as it is.
    virtual void StoreItem(TCustomXLSItem* item) = 0;

    TSheet* FOwner;
    TCommonWorkbookCellData* FCommonWorkbookCellData;
};

// The stored items of one kind, found by their key (see TItemStore), and at most one temporary
// item: the one a lookup that missed made, which becomes stored when something is written
// into it.
template <class Item>
class TXLSItems : public TCustomXLSItems {
public:
    int Count() const override { return FStore.Count(); }
    // The i-th stored item in the order of storing.
    Item* GetItem(int aIndex) const {
        if (aIndex < 0 || aIndex >= Count()) ListIndexError(aIndex);
        return FStore.ItemAt(aIndex);
    }
    Item* TmpItem() const { return FTmpItem; }
    // Calls f for every stored item, in the order of storing.
    template <class F>
    void ForEach(F&& f) const {
        FStore.ForEach(f);
    }

protected:
    TXLSItems(TSheet* owner, TCommonWorkbookCellData* common) : TCustomXLSItems(owner, common) {}

    // The slot of the temporary item, taken over as the new temporary item (the previous one
    // lived there and is gone): the caller gives it its content.
    Item* NewTmpItem() {
        FTmpItem = FStore.TempSlot();
        return FTmpItem;
    }
    void StoreItem(TCustomXLSItem* item) override {
        if (item->FStored || !FStore.IsTempSlot(static_cast<Item*>(item))) return;
        item->FStored = true;
        const uint32_t key = static_cast<Item*>(item)->Key();
        if (int64_t(key) > FHighestKey) FHighestKey = key;
        FStore.StoreTemp();
        FTmpItem = nullptr;
    }

    TItemStore<Item> FStore;
    Item* FTmpItem = nullptr;
    int64_t FHighestKey = -1;  // the highest key ever stored, -1 before the first
};

class TCells : public TXLSItems<TCell> {
public:
    TCells(TSheet* owner, TCommonWorkbookCellData* common) : TXLSItems(owner, common) {}
    ~TCells() override;

    // The stored cell at the address, else a fresh temporary one (valid until the next missed
    // lookup or until stored). A column above 255 raises EXLS_BADROWCOL.
    TCell* GetCell(int aRow, int aCol);
    // The stored cell at the address, or null; no temporary cell is made. A column above 255
    // raises EXLS_BADROWCOL, as GetCell does.
    TCell* FindCell(int aRow, int aCol) const;
    // While a workbook is read: a new cell at the address, with the XF, stored at once, when
    // the address lies past every stored cell (a workbook's records give cells in order), so
    // no lookup is made; null otherwise, and the reader goes through GetCell.
    TCell* AppendCell(int aRow, int aCol, int aXF);
    // "A1", "$B$3", "aa10"; a reference that does not parse raises EXLS_BADROWCOL.
    TCell* GetCellByA1Ref(const QString& aRef);
    // The highest row a cell was ever stored in, -1 when none was (after removals an upper
    // bound): lets readers size their lists. A cell's key holds its row in the high half.
    int LastStoredRow() const { return FHighestKey < 0 ? -1 : int(FHighestKey >> 16); }

private:
    friend class TCell;
    uint32_t PutValue(const CellValue& v);
    void ReleaseValue(TCell* c);
    // The temporary slot made a fresh cell at the address, with the default XF.
    TCell* NewTmpCell(int aRow, int aCol);
    uint32_t PutStringData(const QByteArray& data);
    void ReleaseStringData(TCell* c);
    void RemoveCell(TCell* c);
    void TakeOverLineFormats(TCell* c);

    std::vector<CellValue> FValues;  // strings and kinds without an inline payload
    std::vector<uint32_t> FFreeValues;
    std::vector<QByteArray> FStringDatas;
    std::vector<uint32_t> FFreeStringDatas;
};

// Rows or columns, found by their index.
template <class Item>
class TRowColItems : public TXLSItems<Item> {
public:
    Item* Find(int aIndex) const { return this->FStore.Find(uint32_t(uint16_t(aIndex))); }

protected:
    TRowColItems(TSheet* owner, TCommonWorkbookCellData* common) : TXLSItems<Item>(owner, common) {}
    // The stored row (column) with the index, else a fresh temporary one with the defaults.
    // An index outside 0..65535 raises EXLS_BADROWCOL.
    Item* GetByIndex(int aIndex) {
        if (aIndex < 0 || aIndex > 65535) throw EXLSError::Create(EXLS_BADROWCOL);
        if (Item* hit = this->FStore.Find(uint32_t(aIndex))) return hit;
        Item* item = this->NewTmpItem();
        *item = Item();
        item->FOwner = this;
        item->FIndex = uint16_t(aIndex);
        item->FXFTableIndex = this->Common().XFTable->DefaultIndex();
        return item;
    }
};

class TRows : public TRowColItems<TRow> {
public:
    TRows(TSheet* owner, TCommonWorkbookCellData* common) : TRowColItems(owner, common) {}
    TRow* GetRow(int aRow) { return GetByIndex(aRow); }
};

class TColumns : public TRowColItems<TColumn> {
public:
    TColumns(TSheet* owner, TCommonWorkbookCellData* common) : TRowColItems(owner, common) {}
    TColumn* GetColumn(int aCol) { return GetByIndex(aCol); }
};

// A named or merged area of a sheet: a list of rectangles.
class TRange : public TRangeRects {
public:
    explicit TRange(TSheet* sheet) : FSheet(sheet) {}
    TSheet* Sheet() const { return FSheet; }
    QString Name() const { return FName; }
    // A name containing a space raises EXLS_INVALIDNAME.
    void SetName(const QString& aName);
    bool Merged() const { return FMerged; }
    bool Empty() const { return FRects.empty(); }
    // Makes the range a merged area without touching its cells: they are found merged by the
    // sheet's lookup (TSheet::IsMergedCell), so a range costs the same whatever it covers.
    void MarkMerged();
    // Marks every cell of every rectangle merged (cells become stored).
    void MergeCells();
    void UnMergeCells();
    // Every cell in rectangle order, row by row; a merged range: its first cell only.
    void SetValue(const CellValue& v);

private:
    void SetMergedOfCells(bool v);
    TSheet* FSheet;
    QString FName;
    bool FMerged = false;
};

class TRanges {
public:
    explicit TRanges(TSheet* sheet) : FSheet(sheet) {}
    TRange* Add();
    // Rectangles from A1 references ("A1:B2"), several separated by listSeparator.
    TRange* AddFromA1Ref(const QString& aRef, QChar listSeparator);
    TRange* GetRange(int aIndex) const;  // std::out_of_range outside the list
    int RangesCount() const { return int(FItems.size()); }
    TRange* GetRangeByName(const QString& aName) const;

private:
    TSheet* FSheet;
    std::vector<std::unique_ptr<TRange>> FItems;
};

class TSheet {
public:
    TSheet(TWorkbook* wbk, TCommonWorkbookCellData* common);
    TSheet(const TSheet&) = delete;
    TSheet& operator=(const TSheet&) = delete;

    TWorkbook* Workbook() const { return FWbk; }
    TCells& Cells() { return FCells; }
    const TCells& Cells() const { return FCells; }
    TColumns& Columns() { return FColumns; }
    TRows& Rows() { return FRows; }
    TRanges& Ranges() { return FRanges; }
    const TRanges& Ranges() const { return FRanges; }
    QString Name() const { return FName; }
    // Checked like TSheets::Add against every sheet of the workbook, this one included.
    void SetName(const QString& aName);
    int Index() const { return FIndex; }

    TPageSetup& PageSetup() { return FPageSetup; }
    TCellCoords& PageBreaks() { return FPageBreaks; }
    TXLSImages& Images() { return FImages; }
    TCellValidations& CellValidations() { return FCellValidations; }
    TCellComments& CellComments() { return FCellComments; }
    TSheetWindowOptions& WindowOptions() { return FWindowOptions; }
    const TSheetWindowOptions& WindowOptions() const { return FWindowOptions; }

    bool IsProtected() const { return FProtectPasswordHash != 0; }
    uint16_t ProtectPasswordHash() const { return FProtectPasswordHash; }
    void SetProtectPasswordHash(uint16_t v) { FProtectPasswordHash = v; }
    uint16_t ProtectMode() const { return FProtectMode; }
    void SetProtectMode(uint16_t v) { FProtectMode = v; }
    bool Selected() const { return FSelected; }
    void SetSelected(bool v) { FSelected = v; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v; }

    // Raise (lower) the outline level of every row (column) from..to by one.
    void GroupRows(int aRowFrom, int aRowTo);
    void UnGroupRows(int aRowFrom, int aRowTo);
    void GroupColumns(int aColumnFrom, int aColumnTo);
    void UnGroupColumns(int aColumnFrom, int aColumnTo);

    // Whether a merged range holds the cell, by lookup in the merged rectangles (sorted by
    // their first row); no cell is made or looked at.
    bool IsMergedCell(int aRow, int aColumn) const;
    // The merged ranges changed: the lookup is built again when next asked.
    void MergedRangesChanged() { FMergedIndex.reset(); }
    // The rectangle of a merged range containing the cell.
    bool FindMergedRectContainingCellCoord(int aRow, int aColumn, TRangeRect& aRect) const;
    bool FindMergedRectContainingCell(const TCell* aCell, TRangeRect& aRect) const;
    // The smallest rectangle holding every stored cell; false when there is none.
    bool GetUsedRect(TRangeRect& aRect) const;

private:
    friend class TSheets;
    TWorkbook* FWbk;
    TCells FCells;
    TColumns FColumns;
    TRows FRows;
    TRanges FRanges;
    int FIndex = 0;
    QString FName;
    TPageSetup FPageSetup;
    TCellCoords FPageBreaks;
    TXLSImages FImages;
    uint16_t FProtectPasswordHash = 0;
    uint16_t FProtectMode = 0x4400;
    TCellValidations FCellValidations;
    TCellComments FCellComments;
    bool FVisible = true;
    bool FSelected = false;
    // The rectangles of the merged ranges by first row, with the highest last row of each
    // prefix, so a lookup stops where no earlier rectangle reaches down to the row.
    struct TMergedIndex {
        std::vector<TRangeRect> Rects;
        std::vector<uint16_t> MaxRowTo;
    };
    mutable std::unique_ptr<TMergedIndex> FMergedIndex;
    TSheetWindowOptions FWindowOptions;
};

class TSheets {
public:
    explicit TSheets(TWorkbook* wbk) : FWbk(wbk) {}
    // Empty or longer than 255: EXLS_BADSHEETNAMELENGTH; blank or duplicated: EXLS_BADSHEETNAME.
    TSheet* Add(const QString& aSheetName);
    // std::out_of_range "List index (n) out of bounds !" outside 0..Count-1.
    TSheet* GetSheet(int aInd) const;
    int Count() const { return int(FSheets.size()); }
    TSheet* GetSheetByName(const QString& aSheetName) const;

private:
    friend class TSheet;
    void CheckName(const QString& aName, const TSheet* self) const;
    TWorkbook* FWbk;
    std::vector<std::unique_ptr<TSheet>> FSheets;
};

// Another layer's part of the workbook (the reader's link table): the workbook owns it and
// empties it in Clear.
class TWorkbookPart {
public:
    virtual ~TWorkbookPart() = default;
    virtual void Clear() = 0;
};

class TWorkbook {
public:
    // A workbook with aSheetCount sheets "Sheet1", "Sheet2", ...; the first is selected.
    explicit TWorkbook(int aSheetCount = 1);
    TWorkbook(const TWorkbook&) = delete;
    TWorkbook& operator=(const TWorkbook&) = delete;
    ~TWorkbook();

    // No sheets, fresh format, font and XF tables, the link table emptied, no protection, the
    // 1900 date system. The palette, the code page and the processing state are kept.
    void Clear();

    TXLSProcessingState ProcessingState() const { return FCommon.ProcessingState; }
    void SetProcessingState(TXLSProcessingState aState) { FCommon.ProcessingState = aState; }

    TSheets& Sheets() { return *FSheets; }
    const TSheets& Sheets() const { return *FSheets; }
    TSheet* SheetByName(const QString& aSheetName) const;
    TFormatStrings& FormatStrings() { return FFormatStrings; }
    const TFormatStrings& FormatStrings() const { return FFormatStrings; }
    TVirtualFontTable& FontTable() { return FFontTable; }
    TVirtualXFTable& XFTable() { return FXFTable; }
    const TVirtualXFTable& XFTable() const { return FXFTable; }
    TXLPalette& Palette() { return FPalette; }
    TCommonWorkbookCellData& CommonData() { return FCommon; }

    TWorkbookPart* LinkTable() const { return FLinkTable.get(); }
    void SetLinkTable(std::unique_ptr<TWorkbookPart> aLinkTable) {
        FLinkTable = std::move(aLinkTable);
    }

    bool IsProtected() const { return FProtectPasswordHash != 0; }
    uint16_t ProtectPasswordHash() const { return FProtectPasswordHash; }
    void SetProtectPasswordHash(uint16_t v) { FProtectPasswordHash = v; }

    // The 1904 date system (the file's DATEMODE record): serial 0 is 1904-01-01.
    bool Date1904() const { return FDate1904; }
    void SetDate1904(bool v) { FDate1904 = v; }
    // Code page of the 8-bit cell texts (the facade sets it); 1251 by default.
    int CodePage() const { return FCodePage; }
    void SetCodePage(int v) { FCodePage = v; }

private:
    TFormatStrings FFormatStrings;
    TVirtualFontTable FFontTable;
    TVirtualXFTable FXFTable;
    TXLPalette FPalette;
    TCommonWorkbookCellData FCommon;
    std::unique_ptr<TSheets> FSheets;
    std::unique_ptr<TWorkbookPart> FLinkTable;
    uint16_t FProtectPasswordHash = 0;
    bool FDate1904 = false;
    int FCodePage = 1251;
};

}  // namespace orv::xls
