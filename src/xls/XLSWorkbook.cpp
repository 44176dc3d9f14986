/*
 * Implements the in-memory workbook: cells, rows, columns, ranges, sheets and the workbook that
 * owns the shared font, XF and format tables. A cell keeps a few value kinds inline in its
 * payload; other kinds go to per-collection value pools whose freed slots are reused. Its formula,
 * hyperlink and rich text are tagged segments inside one pooled byte string. A lookup that misses
 * fills the collection's single temporary slot, and a write through StoreIt turns that temporary
 * item into a stored one. Outside reading, a new cell starts from its row's and column's formats,
 * which may add font and XF records. Each sheet answers merged-cell queries from a sorted index
 * that it builds lazily.
 */
#include "xls/XLSWorkbook.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "common/Trim.h"
#include "xls/XLSError.h"
#include "xls/XLSFormat.h"

namespace orv::xls {

namespace {

// Kinds a cell value may have.
bool AcceptedKind(VarKind k) {
    switch (k) {
        case vkEmpty:
        case vkNull:
        case vkSmallint:
        case vkInteger:
        case vkSingle:
        case vkDouble:
        case vkCurrency:
        case vkDate:
        case vkOleStr:
        case vkBoolean:
        case vkShortInt:
        case vkByte:
        case vkWord:
        case vkLongWord:
        case vkInt64:
        case vkString:
        case vkUString:
            return true;
        default:
            return false;
    }
}

// Kinds kept in the cell itself rather than in the collection's value pool.
bool InlineKind(VarKind k) {
    // These six kinds fit the payload as a double or a bool. StoredValue, Value and ReleaseValue
    // all rely on this same list to decide where a kind lives.
    switch (k) {
        case vkEmpty:
        case vkNull:
        case vkSingle:
        case vkDouble:
        case vkDate:
        case vkBoolean:
            return true;
        default:
            return false;
    }
}

const char kMarker[] = "\xFF\x00\xFF\x63";
const QByteArray& Marker() {
    // The explicit length keeps the embedded zero byte, where a length-less constructor would
    // stop.
    static const QByteArray m(kMarker, 4);
    return m;
}

// "A1", "$AB$12" → row and column from 0; false when the text is not such a reference.
bool ParseA1(const QString& ref, int& row, int& col) {
    qsizetype i = 0;
    const qsizetype n = ref.size();
    if (i < n && ref.at(i) == '$') ++i;
    int c = 0, letters = 0;
    // A fourth letter may still be read, so that the check below rejects it instead of leaving
    // letters in the digit part. Example: "$AB$12" gives c = 1*26+2 = 28 and r = 12, so row 11 and
    // column 27.
    while (i < n && letters < 4) {
        const char16_t u = ref.at(i).toUpper().unicode();
        if (u < 'A' || u > 'Z') break;
        c = c * 26 + (u - 'A' + 1);
        ++letters;
        ++i;
    }
    // Up to three letters are accepted here, which reaches columns far above 255; GetCell and
    // AddFromA1Ref apply the column limit themselves.
    if (letters == 0 || letters > 3) return false;
    if (i < n && ref.at(i) == '$') ++i;
    long r = 0;
    int digits = 0;
    while (i < n && ref.at(i).isDigit() && digits < 7) {
        r = r * 10 + (ref.at(i).unicode() - '0');
        ++digits;
        ++i;
    }
    // The reference must end right after its digits. Row numbers 1..65536 become rows 0..65535,
    // and an eighth digit fails because it is left unread.
    if (digits == 0 || i != n || r < 1 || r > 65536) return false;
    row = int(r - 1);
    col = c - 1;
    return true;
}

}  // namespace

// ---- Items ----

TCommonWorkbookCellData& TCustomXLSItem::Common() const { return FOwner->Common(); }

// Only the collection's temporary item becomes stored; an item that is already stored stays as it
// is.
void TCustomXLSItem::StoreIt() { FOwner->StoreItem(this); }

void TCustomXLSItem::SetXFTableIndex(int aIndex) {
    // An unchanged index returns early, so a temporary item is not stored just by writing back its
    // own index.
    if (aIndex == FXFTableIndex) return;
    FXFTableIndex = aIndex;
    StoreIt();
}

TXFData TCustomXLSItem::XF() const { return Common().XFTable->XF(FXFTableIndex); }
// Reads the XF record first and then the font record that its FontIndex names.
TFontData TCustomXLSItem::Font() const { return Common().FontTable->Font(XF().FontIndex); }

bool TCustomXLSItem::Merged() const { return XF().Merge; }

int TCustomXLSItem::FormatStringIndex() const {
    return Common().XFTable->FormatIndexOf(FXFTableIndex);
}

// ---- Cells ----

TCells* TCell::Cells() const { return static_cast<TCells*>(FOwner); }

CellValue TCell::Value() const {
    // Pooled and shared values are copied out. The inline kinds are rebuilt from the payload, and
    // a Single kept as a double is narrowed back to float.
    if (const CellValue* stored = StoredValue()) return *stored;
    switch (VarKind(FKind)) {
        case vkEmpty:
            return CellValue();
        case vkNull:
            return CellValue::Null();
        case vkSingle:
            return CellValue::Single(float(FPayload.D));
        case vkDouble:
            return CellValue::Double(FPayload.D);
        case vkDate:
            return CellValue::Date(FPayload.D);
        case vkBoolean:
            return CellValue::Boolean(FPayload.B);
        default:  // not reached: the kinds above are the ones the cell holds itself
            return CellValue();
    }
}

const CellValue* TCell::StoredValue() const {
    // The shared bit is tested first because FKind then carries the shared value's own kind, which
    // may not be an inline one.
    if (FKind & kSharedBit) return &Common().SharedValues[FPayload.Slot];
    if (InlineKind(VarKind(FKind))) return nullptr;
    return &Cells()->FValues[FPayload.Slot];
}

void TCell::SetValue(const CellValue& v) {
    const VarKind k = v.Kind();
    if (!AcceptedKind(k) || (v.IsString() && v.StringLength() > 65535))
        throw EXLSError::Create(EXLS_BADCELLVALUE);
    // Only a cell that is not yet a date and has format position 0 gets the date format. A cell
    // that already has a number format keeps it.
    if (k == vkDate && FKind != vkDate && FormatStringIndex() == 0) SetFormatStringIndex(13);
    // An equal value of the same kind skips re-pooling, but the cell is still stored below.
    if (k != ValueKind() || Value() != v) {
        TCells* cells = Cells();
        // Frees the cell's old pool slot and resets it to empty before the new kind is written.
        cells->ReleaseValue(this);
        FKind = k;
        switch (k) {
            case vkEmpty:
            case vkNull:
                FPayload.D = 0;
                break;
            case vkSingle:
            case vkDouble:
            case vkDate:
                FPayload.D = v.AsDouble();
                break;
            case vkBoolean:
                FPayload.B = v.AsBool();
                break;
            // Every accepted kind that is not inline (integers, currency, strings) takes a slot in
            // the collection's value pool.
            default:
                FPayload.Slot = cells->PutValue(v);
        }
    }
    // Writing null leaves a temporary cell temporary.
    if (k != vkNull) StoreIt();
}

void TCell::SetSharedValue(uint32_t index) {
    Cells()->ReleaseValue(this);
    // The shared value's kind is kept along with the bit; ValueKind masks the bit off. The index
    // is not checked here.
    FKind = uint16_t(Common().SharedValues[index].Kind()) | kSharedBit;
    FPayload.Slot = index;
    StoreIt();
}

QString TCell::ValueAsString(const RegionalSettings& rs) const {
    // Empty and null cells show no text, and no format lookup is made for them.
    if (FKind == vkEmpty || FKind == vkNull) return QString();
    const TCommonWorkbookCellData& common = Common();
    const TNumberFormat& entry = common.FormatStringsTable->FormatAt(FormatStringIndex());
    // The table's format text goes along only for data read from a file or for user-defined format
    // numbers; built-in formats go with an empty format string.
    const bool storedText =
        common.ProcessingState == psDataFromFile || entry.ifmt >= kFirstUserIfmt;
    const TWorkbook* workbook = Cells()->Owner()->Workbook();
    return ValueToDisplayText(Value(), entry.ifmt, storedText ? entry.FormatString : QString(), rs,
                              workbook->CodePage(), workbook->Date1904());
}

QByteArray TCell::StringData() const {
    // FStringData is the slot plus one, so 0 means there is no string data.
    return FStringData ? Cells()->FStringDatas[FStringData - 1] : QByteArray();
}

QByteArray TCell::Attribute(char tag) const {
    if (!FStringData) return QByteArray();
    const QByteArray& s = Cells()->FStringDatas[FStringData - 1];
    // A segment is laid out as marker, tag, marker, data, marker. For tag 'F' with data "xy" this
    // returns "xy"; when the closing marker is missing, it returns everything to the end.
    const QByteArray head = Marker() + tag + Marker();
    const qsizetype at = s.indexOf(head);
    if (at < 0) return QByteArray();
    const qsizetype from = at + head.size();
    const qsizetype end = s.indexOf(Marker(), from);
    return s.mid(from, end < 0 ? -1 : end - from);
}

bool TCell::WriteAttribute(char tag, const QByteArray& data) {
    // Writing data equal to the current data reports no change. This includes an empty write for a
    // tag that is absent.
    if (data == Attribute(tag)) return false;
    const QByteArray segment =
        data.isEmpty() ? QByteArray() : Marker() + tag + Marker() + data + Marker();
    QByteArray s = StringData();
    const QByteArray head = Marker() + tag + Marker();
    const qsizetype at = s.indexOf(head);
    if (at < 0) {
        s += segment;
    } else {
        const qsizetype end = s.indexOf(Marker(), at + head.size());
        if (end < 0)
            s = segment;  // a segment without its closing marker spoils the whole text
        else
            s.replace(at, end + Marker().size() - at, segment);
    }
    TCells* cells = Cells();
    // The old slot is always freed, and a slot is taken again only for non-empty text. A cell
    // whose last attribute is removed returns to 0.
    cells->ReleaseStringData(this);
    if (!s.isEmpty()) FStringData = cells->PutStringData(s) + 1;
    return true;
}

QByteArray TCell::Formula() const { return Attribute('F'); }
void TCell::SetFormula(const QByteArray& v) {
    if (WriteAttribute('F', v)) StoreIt();
}

QString TCell::Hyperlink() const {
    const QByteArray b = Attribute('H');
    // The link is kept as raw UTF-16 code units of 2 bytes each; an odd trailing byte is dropped.
    return QString(reinterpret_cast<const QChar*>(b.constData()), b.size() / 2);
}

void TCell::SetHyperlink(const QString& v) {
    const QByteArray bytes(reinterpret_cast<const char*>(v.utf16()), v.size() * 2);
    if (!WriteAttribute('H', bytes)) return;
    SetFontColorIndex(5);
    SetFontUnderline(true);
    // An empty cell shows the link text as its value.
    if (FKind == vkEmpty) SetValue(CellValue::WideString(v));
    // Stores the cell even when the formatting calls did not.
    StoreIt();
}

char TCell::HyperlinkType() const {
    const QByteArray b = Attribute('L');
    return b.isEmpty() ? char(0) : b.at(0);
}

// A zero type removes the 'L' segment.
void TCell::SetHyperlinkType(char v) { WriteAttribute('L', v ? QByteArray(1, v) : QByteArray()); }

QByteArray TCell::RichFormat() const { return Attribute('R'); }
void TCell::SetRichFormat(const QByteArray& v) {
    if (WriteAttribute('R', v)) StoreIt();
}

void TCell::Clear() {
    // A temporary cell is left alone, since it holds nothing in the store.
    if (FStored) Cells()->RemoveCell(this);
}

TCells::~TCells() = default;

uint32_t TCells::PutValue(const CellValue& v) {
    // Freed slots are reused last-in first-out before the pool grows.
    if (!FFreeValues.empty()) {
        const uint32_t slot = FFreeValues.back();
        FFreeValues.pop_back();
        FValues[slot] = v;
        return slot;
    }
    FValues.push_back(v);
    return uint32_t(FValues.size() - 1);
}

void TCells::ReleaseValue(TCell* c) {
    // Only the collection's own pool slot is freed. Shared values belong to the workbook, and
    // inline kinds have no slot.
    if (!(c->FKind & TCell::kSharedBit) && !InlineKind(VarKind(c->FKind))) {
        FValues[c->FPayload.Slot] = CellValue();
        FFreeValues.push_back(c->FPayload.Slot);
    }
    c->FKind = vkEmpty;
    c->FPayload.D = 0;
}

uint32_t TCells::PutStringData(const QByteArray& data) {
    if (!FFreeStringDatas.empty()) {
        const uint32_t slot = FFreeStringDatas.back();
        FFreeStringDatas.pop_back();
        FStringDatas[slot] = data;
        return slot;
    }
    FStringDatas.push_back(data);
    return uint32_t(FStringDatas.size() - 1);
}

void TCells::ReleaseStringData(TCell* c) {
    if (c->FStringData) {
        FStringDatas[c->FStringData - 1] = QByteArray();
        FFreeStringDatas.push_back(c->FStringData - 1);
        c->FStringData = 0;
    }
}

TCell* TCells::GetCell(int aRow, int aCol) {
    // The key puts the row in the high 16 bits; for example, row 2, column 3 gives 0x00020003.
    if (aCol < 0 || aCol > 255 || aRow < 0 || aRow > 65535) throw EXLSError::Create(EXLS_BADROWCOL);
    if (TCell* hit = FStore.Find(uint32_t(aRow) << 16 | uint32_t(aCol))) return hit;
    TCell* c = NewTmpCell(aRow, aCol);
    // While reading, each cell's XF comes from its record, so row and column formats are not taken
    // over.
    if (Common().ProcessingState != psReading) TakeOverLineFormats(c);
    return c;
}

TCell* TCells::NewTmpCell(int aRow, int aCol) {
    // The previous temporary cell, if any, lives in the same slot and is replaced.
    TCell* c = NewTmpItem();
    // The slot may still hold the previous temporary cell's pooled value and string data.
    // Releasing them first returns those slots to the free lists before the assignment below wipes
    // the indexes.
    ReleaseValue(c);
    ReleaseStringData(c);
    *c = TCell();
    c->FOwner = this;
    c->FRow = uint16_t(aRow);
    c->FCol = uint16_t(aCol);
    c->FXFTableIndex = Common().XFTable->DefaultIndex();
    return c;
}

TCell* TCells::AppendCell(int aRow, int aCol, int aXF) {
    if (aCol < 0 || aCol > 255 || aRow < 0 || aRow > 65535) return nullptr;
    // Outside reading this always returns null, and callers must use GetCell.
    if (Common().ProcessingState != psReading) return nullptr;
    const uint32_t key = uint32_t(aRow) << 16 | uint32_t(aCol);
    if (!FStore.Appends(key)) return nullptr;
    TCell* c = NewTmpCell(aRow, aCol);
    // The record's XF replaces the default that NewTmpCell set, and the cell is stored at once.
    c->FXFTableIndex = aXF;
    TXLSItems::StoreItem(c);
    return c;
}

TCell* TCells::FindCell(int aRow, int aCol) const {
    if (aCol < 0 || aCol > 255 || aRow < 0 || aRow > 65535) throw EXLSError::Create(EXLS_BADROWCOL);
    return FStore.Find(uint32_t(aRow) << 16 | uint32_t(aCol));
}

TCell* TCells::GetCellByA1Ref(const QString& aRef) {
    int row = 0, col = 0;
    if (!ParseA1(aRef, row, col)) throw EXLSError::Create(EXLS_BADROWCOL);
    return GetCell(row, col);
}

void TCells::RemoveCell(TCell* c) {
    ReleaseValue(c);
    // The pools are released before the cell leaves the store, so its slots can be reused.
    ReleaseStringData(c);
    FStore.Remove(c);
    c->FStored = false;
}

// A cell made outside reading starts from the format of its row and column: the one that has
// its own format wins; when both have one, they are combined property by property.
void TCells::TakeOverLineFormats(TCell* c) {
    TVirtualXFTable& xfs = *Common().XFTable;
    TVirtualFontTable& fonts = *Common().FontTable;
    const int def = xfs.DefaultIndex();
    // An index beyond the table (COLINFO indexes are not checked) counts as no format.
    auto own = [&](const TCustomXLSItem* item) {
        // An unstored row or column counts as having no format of its own.
        if (!item || !item->Stored()) return def;
        const int i = item->XFTableIndex();
        return i >= 0 && i < xfs.Count() ? i : def;
    };
    const int r = own(FOwner->Rows().Find(c->Row()));
    const int k = own(FOwner->Columns().Find(c->Col()));
    // When only one side has a format, its index is used as it is and no record is added.
    if (r == def) {
        c->FXFTableIndex = k;
        return;
    }
    if (k == def) {
        c->FXFTableIndex = r;
        return;
    }
    const TXFData rx = xfs.XF(r), kx = xfs.XF(k);
    auto fontOf = [&](const TXFData& x) {
        return x.FontIndex < fonts.Count() ? fonts.Font(x.FontIndex) : TFontData();
    };
    const TFontData rf = fontOf(rx), kf = fontOf(kx);
    // Takes the row's value unless it equals the "none" value, and the column's otherwise.
    // Example: a row with general alignment and a column with centred alignment give centred.
    auto pick = [](auto a, auto b, auto none) { return a != none ? a : b; };
    // Properties not combined below keep the defaults of a fresh TXFData or TFontData, not those
    // of either source.
    TXFData x;
    x.LeftBorderColor = pick(rx.LeftBorderColor, kx.LeftBorderColor, kColorWindowBackground);
    x.RightBorderColor = pick(rx.RightBorderColor, kx.RightBorderColor, kColorWindowBackground);
    x.TopBorderColor = pick(rx.TopBorderColor, kx.TopBorderColor, kColorWindowBackground);
    x.BottomBorderColor = pick(rx.BottomBorderColor, kx.BottomBorderColor, kColorWindowBackground);
    x.LeftBorderStyle = pick(rx.LeftBorderStyle, kx.LeftBorderStyle, bsNone);
    x.RightBorderStyle = pick(rx.RightBorderStyle, kx.RightBorderStyle, bsNone);
    x.TopBorderStyle = pick(rx.TopBorderStyle, kx.TopBorderStyle, bsNone);
    x.BottomBorderStyle = pick(rx.BottomBorderStyle, kx.BottomBorderStyle, bsNone);
    x.BgColor = pick(rx.BgColor, kx.BgColor, kColorWindowBackground);
    x.FgColor = pick(rx.FgColor, kx.FgColor, kColorWindowText);
    x.FillPattern = pick(rx.FillPattern, kx.FillPattern, xlPatternNone);
    x.FormatIndex = pick(rx.FormatIndex, kx.FormatIndex, uint16_t(0));
    x.HAlign = pick(rx.HAlign, kx.HAlign, xlHAlignGeneral);
    x.VAlign = pick(rx.VAlign, kx.VAlign, xlVAlignTop);
    x.Rotation = pick(rx.Rotation, kx.Rotation, uint8_t(0));
    x.Indent = pick(rx.Indent, kx.Indent, uint8_t(0));
    x.Wrap = rx.Wrap || kx.Wrap;
    TFontData f;
    f.UnderlineStyle = pick(rf.UnderlineStyle, kf.UnderlineStyle, xlFontUnderlineNone);
    f.SSStyle = pick(rf.SSStyle, kf.SSStyle, xlFontSSNone);
    // The row's font name wins unless it is "Arial".
    f.Name = rf.NameText() != QLatin1String("Arial") ? rf.Name : kf.Name;
    f.ColorIndex = pick(rf.ColorIndex, kf.ColorIndex, kColorWindowText);
    f.Height = pick(rf.Height, kf.Height, uint16_t(10));
    f.Bold = rf.Bold || kf.Bold;
    f.Italic = rf.Italic || kf.Italic;
    f.Underline = rf.Underline || kf.Underline;
    f.StrikeOut = rf.StrikeOut || kf.StrikeOut;
    // The combined font is saved through the font table's buffer, and its index goes into the
    // combined XF. That XF is saved the same way, and the cell gets the resulting index.
    fonts.ClearBuffer() = f;
    x.FontIndex = uint16_t(fonts.SaveChangedBuffer());
    xfs.ClearBuffer() = x;
    c->FXFTableIndex = xfs.SaveChangedBuffer();
}

// ---- Rows and columns ----

void TCustomRowCol::SetHidden(bool v) {
    // Unhiding is not possible through this call.
    if (!v) return;
    FHidden = true;
    FChanged = true;
    StoreIt();
}

void TCustomRowCol::RaiseOutlineLevel() {
    if (FOutlineLevel >= 7) return;
    ++FOutlineLevel;
    FChanged = true;
    StoreIt();
}

void TCustomRowCol::LowerOutlineLevel() {
    if (FOutlineLevel == 0) return;
    --FOutlineLevel;
    FChanged = true;
    StoreIt();
}

void TCustomRowCol::SetSize(double size, int sizePx) {
    FSize = size;
    FSizePx = sizePx;
    FChanged = true;
    // The size-changed flag stays set until TRow::AutoFit clears it.
    FSizeChanged = true;
    StoreIt();
}

// Points at 96 pixels per inch.
void TRow::SetHeight(double points) {
    if (points == FSize) return;
    // Example: 15 points gives 15*96/72 = 20 px.
    SetSize(points, int(std::lround(points * 96.0 / 72.0)));
}

void TRow::SetHeightPx(int px) {
    if (px == FSizePx) return;
    // Example: 20 px gives 15 points.
    SetSize(px * 72.0 / 96.0, px);
}

// Characters of a 7-pixel digit plus 5 pixels of padding.
void TColumn::SetWidth(double chars) {
    if (chars == FSize) return;
    // Example: 8.43 characters gives lround(64.01) = 64 px. A width of zero or less gives 0 px.
    SetSize(chars, chars <= 0 ? 0 : int(std::lround(chars * 7.0 + 5.0)));
}

void TColumn::SetWidthPx(int px) {
    if (px == FSizePx) return;
    // Example: 64 px gives 59/7, about 8.43 characters. Five pixels or fewer give 0.
    SetSize(px <= 5 ? 0.0 : (px - 5) / 7.0, px);
}

// ---- Ranges ----

void TRange::SetName(const QString& aName) {
    // Only spaces are rejected; any other text is accepted.
    if (aName.contains(QChar(' '))) throw EXLSError::CreateFmt(EXLS_INVALIDNAME, aName);
    FName = aName;
}

void TRange::MarkMerged() {
    FMerged = true;
    // Drops the sheet's merged-cell index, so the next IsMergedCell builds it again with this
    // range included.
    FSheet->MergedRangesChanged();
}

TRange* TRanges::Add() {
    FItems.push_back(std::make_unique<TRange>(FSheet));
    return FItems.back().get();
}

TRange* TRanges::AddFromA1Ref(const QString& aRef, QChar listSeparator) {
    auto range = std::make_unique<TRange>(FSheet);
    // Each part is "A1" or "A1:B2"; a single reference gives a one-cell rectangle because front
    // and back are the same.
    for (const QString& part : aRef.split(listSeparator)) {
        const QStringList ends = part.trimmed().split(QChar(':'));
        int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
        if (ends.size() > 2 || !ParseA1(ends.front(), r1, c1) || !ParseA1(ends.back(), r2, c2) ||
            c1 > 255 || c2 > 255)
            throw EXLSError::Create(EXLS_BADROWCOL);
        range->AddRect(r1, r2, c1, c2);
    }
    // The range joins the list only after every part has parsed, so a throw leaves the list
    // unchanged.
    FItems.push_back(std::move(range));
    return FItems.back().get();
}

TRange* TRanges::GetRange(int aIndex) const {
    if (aIndex < 0 || aIndex >= RangesCount()) ListIndexError(aIndex);
    return FItems[std::size_t(aIndex)].get();
}

TRange* TRanges::GetRangeByName(const QString& aName) const {
    // Names need not be unique, and the first range in list order wins.
    for (const auto& r : FItems)
        if (r->Name() == aName) return r.get();
    return nullptr;
}

// ---- Sheets ----

TSheet::TSheet(TWorkbook* wbk, TCommonWorkbookCellData* common)
    : FWbk(wbk), FCells(this, common), FColumns(this, common), FRows(this, common), FRanges(this) {}

void TSheet::SetName(const QString& aName) {
    // Because the sheet itself is compared too, setting its current name again raises
    // EXLS_BADSHEETNAME.
    FWbk->Sheets().CheckName(aName, this);
    FName = aName;
}

void TSheet::GroupRows(int aRowFrom, int aRowTo) {
    // A missing row is fetched as a temporary one, and raising its level stores it. Nothing
    // happens when from is greater than to.
    for (int r = aRowFrom; r <= aRowTo; ++r) FRows.GetRow(r)->RaiseOutlineLevel();
}

void TSheet::GroupColumns(int aColumnFrom, int aColumnTo) {
    for (int c = aColumnFrom; c <= aColumnTo; ++c) FColumns.GetColumn(c)->RaiseOutlineLevel();
}

bool TSheet::IsMergedCell(int aRow, int aColumn) const {
    // The index is built on first use inside this const method, which is why it is mutable.
    if (!FMergedIndex) {
        auto index = std::make_unique<TMergedIndex>();
        for (int i = 0; i < FRanges.RangesCount(); ++i) {
            const TRange* r = FRanges.GetRange(i);
            if (!r->Merged()) continue;
            for (int k = 0; k < r->RectsCount(); ++k) {
                const TRangeRect& rect = r->GetRect(k);
                // Rectangles whose first row or column is past their last one are left out.
                if (rect.RowFrom <= rect.RowTo && rect.ColumnFrom <= rect.ColumnTo)
                    index->Rects.push_back(rect);
            }
        }
        std::sort(index->Rects.begin(), index->Rects.end(),
                  [](const TRangeRect& a, const TRangeRect& b) { return a.RowFrom < b.RowFrom; });
        uint16_t reach = 0;
        for (const TRangeRect& rect : index->Rects)
            index->MaxRowTo.push_back(reach = std::max<uint16_t>(reach, rect.RowTo));
        FMergedIndex = std::move(index);
    }
    const std::vector<TRangeRect>& rects = FMergedIndex->Rects;
    // The rectangles that start at or above the row, walked upwards while one may reach it.
    auto end = std::upper_bound(rects.begin(), rects.end(), aRow,
                                [](int row, const TRangeRect& r) { return row < r.RowFrom; });
    // With the rows above, a query for row 7 starts at index 1 and stops at once, since 5 < 7. A
    // query for row 4 checks the rectangles at indexes 1 and 0.
    for (auto i = end - rects.begin() - 1; i >= 0 && FMergedIndex->MaxRowTo[size_t(i)] >= aRow;
         --i) {
        const TRangeRect& r = rects[size_t(i)];
        if (aRow <= r.RowTo && aColumn >= r.ColumnFrom && aColumn <= r.ColumnTo) return true;
    }
    return false;
}

bool TSheet::FindMergedRectContainingCellCoord(int aRow, int aColumn, TRangeRect& aRect) const {
    // Scans the ranges in list order without the index and returns the first merged rectangle
    // found.
    for (int i = 0; i < FRanges.RangesCount(); ++i) {
        const TRange* r = FRanges.GetRange(i);
        if (!r->Merged()) continue;
        const int at = r->FindRectContainingCellCoord(aRow, aColumn);
        if (at >= 0) {
            aRect = r->GetRect(at);
            return true;
        }
    }
    return false;
}

bool TSheet::FindMergedRectContainingCell(const TCell* aCell, TRangeRect& aRect) const {
    return FindMergedRectContainingCellCoord(aCell->Row(), aCell->Col(), aRect);
}

bool TSheet::GetUsedRect(TRangeRect& aRect) const {
    if (FCells.Count() == 0) return false;
    // The start values are the extremes, so the first cell narrows them.
    int r1 = 65535, r2 = 0, c1 = 255, c2 = 0;
    FCells.ForEach([&](const TCell* c) {
        r1 = std::min(r1, c->Row());
        r2 = std::max(r2, c->Row());
        c1 = std::min(c1, c->Col());
        c2 = std::max(c2, c->Col());
    });
    aRect = TRangeRect{uint16_t(r1), uint16_t(r2), uint8_t(c1), uint8_t(c2), 0};
    return true;
}

void TSheets::CheckName(const QString& aName, const TSheet*) const {
    // The length is counted in UTF-16 code units.
    if (aName.isEmpty() || aName.size() > 255) throw EXLSError::Create(EXLS_BADSHEETNAMELENGTH);
    if (Trimmed(aName).isEmpty()) throw EXLSError::Create(EXLS_BADSHEETNAME);
    for (const auto& s : FSheets)
        if (s->FName == aName) throw EXLSError::Create(EXLS_BADSHEETNAME);
}

TSheet* TSheets::Add(const QString& aSheetName) {
    CheckName(aSheetName, nullptr);
    auto sheet = std::make_unique<TSheet>(FWbk, &FWbk->CommonData());
    sheet->FName = aSheetName;
    // A sheet's index is its position when it was added.
    sheet->FIndex = Count();
    FSheets.push_back(std::move(sheet));
    return FSheets.back().get();
}

TSheet* TSheets::GetSheet(int aInd) const {
    if (aInd < 0 || aInd >= Count()) ListIndexError(aInd, " !");
    return FSheets[std::size_t(aInd)].get();
}

TSheet* TSheets::GetSheetByName(const QString& aSheetName) const {
    for (const auto& s : FSheets)
        if (s->Name() == aSheetName) return s.get();
    return nullptr;
}

// ---- Workbook ----

TWorkbook::TWorkbook(int aSheetCount) {
    // Every sheet and item reaches these tables through FCommon, so all of them share the
    // workbook's tables.
    FCommon.FontTable = &FFontTable;
    FCommon.XFTable = &FXFTable;
    FCommon.FormatStringsTable = &FFormatStrings;
    FCommon.Palette = &FPalette;
    FCommon.ProcessingState = psNothing;
    FSheets = std::make_unique<TSheets>(this);
    for (int i = 1; i <= aSheetCount; ++i) FSheets->Add(QStringLiteral("Sheet%1").arg(i));
    if (aSheetCount > 0) FSheets->GetSheet(0)->SetSelected(true);
}

TWorkbook::~TWorkbook() = default;

void TWorkbook::Clear() {
    // Replacing TSheets destroys every sheet along with its cells. The tables are reassigned in
    // place, so the pointers in FCommon stay valid.
    FSheets = std::make_unique<TSheets>(this);
    FCommon.SharedValues.clear();
    FFormatStrings = TFormatStrings();
    FFontTable = TVirtualFontTable();
    FXFTable = TVirtualXFTable();
    if (FLinkTable) FLinkTable->Clear();
    FProtectPasswordHash = 0;
    FDate1904 = false;
}

TSheet* TWorkbook::SheetByName(const QString& aSheetName) const {
    return FSheets->GetSheetByName(aSheetName);
}

}  // namespace orv::xls
