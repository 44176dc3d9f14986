/*
 * Stores one worksheet's cells as compact records grouped by row and answers lookups by row and
 * column. TSheetStoreBuilder collects cells through its Add methods and tracks whether they arrive
 * row by row, left to right. Finish sorts and de-duplicates the cells only when that order broke,
 * then hands the store over by move. Lookups go through Find, which remembers the row and cell it
 * met last, so a caller walking the sheet in reading order mostly skips the searches. Value and
 * the Append methods turn the found record into a CellValue or text, and ReleaseRowsBefore only
 * moves forward, freeing whole chunks of records behind the reader.
 */
#include "package/SheetStore.h"

#include <algorithm>
#include <climits>
#include <numeric>

namespace orv::package {

const TSheetStore::TCell* TSheetStore::Find(int row, int col) const {
    // Released rows read as empty even where their records still sit in a chunk that has not been
    // freed.
    if (row < FReleasedBefore) return nullptr;
    // The table reader walks the sheet row by row: the row found last, or the one after it,
    // is mostly the one asked for.
    auto r = FRows.end();
    if (FFoundRow < FRows.size() && FRows[FFoundRow].Row == row)
        r = FRows.begin() + std::ptrdiff_t(FFoundRow);
    else if (FFoundRow + 1 < FRows.size() && FRows[FFoundRow + 1].Row == row)
        r = FRows.begin() + std::ptrdiff_t(FFoundRow + 1);
    else
        r = std::lower_bound(FRows.begin(), FRows.end(), row,
                             [](const TRow& a, int b) { return a.Row < b; });
    if (r == FRows.end() || r->Row != row) return nullptr;
    const size_t found = size_t(r - FRows.begin());
    // A row's cells run up to the next row's first cell, or to the end of all cells for the last
    // row.
    const size_t end = r + 1 == FRows.end() ? FCells.size() : (r + 1)->First;
    size_t lo = r->First, hi = end;
    // Within a row it asks for columns left to right: the search starts past the cell found
    // last, whose successor is mostly the one asked for.
    if (found == FFoundRow && FFoundCell >= lo && FFoundCell < end) {
        const int last = FCells[FFoundCell].Col;
        if (last == col) return &FCells[FFoundCell];
        // When the cached cell lies right of the asked column, the full binary search over the row
        // runs instead.
        if (last < col) {
            lo = FFoundCell + 1;
            // Example: cells at columns 2, 5 and 9 sit in indices 10 to 12, and index 10 is
            // cached. Asking for column 5 sets lo to 11, and since that cell's column is not less
            // than 5, hi becomes 11 as well. The loop is skipped and index 11 is returned.
            if (lo < end && FCells[lo].Col >= col) hi = lo;
        }
    }
    // The row is cached whenever it is found, even when the column then turns out to be missing.
    FFoundRow = found;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (FCells[mid].Col < col)
            lo = mid + 1;
        else
            hi = mid;
    }
    // The cache moves to the first cell at or right of the asked column, even when that column is
    // absent, so the next column asked for starts from there.
    if (lo < end) FFoundCell = lo;
    return lo < end && FCells[lo].Col == col ? &FCells[lo] : nullptr;
}

void TSheetStore::ReleaseRowsBefore(int row) {
    // Releasing only moves forward: an equal or lower row changes nothing.
    if (row <= FReleasedBefore) return;
    FReleasedBefore = row;
    // Before FNextRelease no further whole chunk can be freed, so the searches are skipped.
    if (row < FNextRelease) return;
    const auto byRow = [](const TRow& a, int b) { return a.Row < b; };
    const auto r = std::lower_bound(FRows.begin(), FRows.end(), row, byRow);
    // When no row lies at or past `row`, every cell lies before it.
    const size_t first = r == FRows.end() ? FCells.size() : r->First;
    FCells.releaseBefore(first);
    // The chunk holding `first` can go once a row starting past its end is reached.
    const size_t nextEnd = (first / FCells.kChunk + 1) * FCells.kChunk;
    const auto n = std::lower_bound(r, FRows.end(), nextEnd,
                                    [](const TRow& a, size_t b) { return a.First < b; });
    // The next call frees more only once it reaches the first row whose cells start at or past the
    // end of the chunk holding `first`. INT_MAX when no such row exists, so later calls only move
    // FReleasedBefore.
    FNextRelease = n == FRows.end() ? INT_MAX : n->Row;
}

CellValue TSheetStore::Value(int row, int col) const {
    const TCell* c = Find(row, col);
    return c ? ValueOf(*c) : CellValue();
}

CellValue TSheetStore::ValueOrAppendText(int row, int col, QString& out) const {
    const TCell* c = Find(row, col);
    if (c == nullptr) return CellValue();
    if (c->Kind != ckString) return ValueOf(*c);
    AppendString(c->Str, out);
    return CellValue();
}

CellValue TSheetStore::AppendTrimmedTextOrValue(int row, int col, TextList& list) const {
    const TCell* c = Find(row, col);
    // A missing cell still adds one empty entry, so each missing or text cell adds exactly one
    // entry to `list`.
    if (c == nullptr) {
        list.append(QStringView());
        return CellValue();
    }
    if (c->Kind != ckString) return ValueOf(*c);
    qsizetype at = 0;
    const TextList& from = StringList(c->Str, at);
    list.appendTrimmed(from, at);
    return CellValue();
}

const TextList& TSheetStore::StringList(uint32_t index, qsizetype& at) const {
    // Shared strings come first in the index space: with 100 shared strings, index 7 is FShared's
    // 7 and index 103 is FOwn's 3. FSharedCount is 0 when FShared is null, so the null pointer is
    // never dereferenced.
    if (index < FSharedCount) {
        at = index;
        return *FShared;
    }
    at = index - FSharedCount;
    return FOwn;
}

void TSheetStore::AppendString(uint32_t index, QString& out) const {
    qsizetype at = 0;
    const TextList& list = StringList(index, at);
    list.appendTo(at, out);
}

CellValue TSheetStore::ValueOf(const TCell& c) const {
    switch (c.Kind) {
        case ckNumber:
            return CellValue::Double(c.Num);
        case ckDate:
            return CellValue::Date(c.Num);
        case ckBoolean:
            return CellValue::Boolean(c.Num != 0);
        case ckString: {
            QString text;
            AppendString(c.Str, text);
            return CellValue::WideString(text);
        }
    }
    return CellValue();
}

bool TSheetStore::IsMerged(int row, int col) const {
    return std::any_of(FMerged.begin(), FMerged.end(),
                       [&](const TCellRange& r) { return r.Contains(row, col); });
}

TSheetStoreBuilder::TSheetStoreBuilder(bool date1904, std::shared_ptr<const TextList> shared) {
    FSheet.FDate1904 = date1904;
    // The count is read before the move below, which leaves `shared` null.
    FSheet.FSharedCount = shared ? uint32_t(shared->size()) : 0;
    FSheet.FShared = std::move(shared);
}

void TSheetStoreBuilder::Add(int row, int col, TSheetStore::TCell cell) {
    cell.Col = col;
    // An equal column in the same row also counts as out of order, so that Finish drops the
    // duplicate.
    if (FSorted && (row < FLastRow || (row == FLastRow && col <= FLastCol))) {
        // Out of order: remember every cell's row so that Finish can sort them.
        FSorted = false;
        // The rows of the cells added so far exist only as FRows runs. They are spelled out here
        // once, one entry per cell, and FRows is not updated again until Finish rebuilds it.
        FCellRows.reserve(FSheet.FCells.size() + 1);
        for (size_t i = 0; i < FSheet.FRows.size(); ++i) {
            const size_t end =
                i + 1 < FSheet.FRows.size() ? FSheet.FRows[i + 1].First : FSheet.FCells.size();
            FCellRows.insert(FCellRows.end(), end - FSheet.FRows[i].First, FSheet.FRows[i].Row);
        }
    }
    if (FSorted) {
        if (row != FLastRow) FSheet.FRows.push_back({row, uint32_t(FSheet.FCells.size())});
        FLastRow = row;
        FLastCol = col;
    } else {
        FCellRows.push_back(row);
    }
    FSheet.FCells.push_back(cell);
}

void TSheetStoreBuilder::AddNumber(int row, int col, double v) {
    TSheetStore::TCell c{};
    c.Num = v;
    c.Kind = TSheetStore::ckNumber;
    Add(row, col, c);
}

void TSheetStoreBuilder::AddDate(int row, int col, double days) {
    TSheetStore::TCell c{};
    c.Num = days;
    c.Kind = TSheetStore::ckDate;
    Add(row, col, c);
}

void TSheetStoreBuilder::AddBoolean(int row, int col, bool v) {
    TSheetStore::TCell c{};
    c.Num = v ? 1 : 0;
    c.Kind = TSheetStore::ckBoolean;
    Add(row, col, c);
}

void TSheetStoreBuilder::AddStringRef(int row, int col, uint32_t index) {
    TSheetStore::TCell c{};
    c.Str = index;
    c.Kind = TSheetStore::ckString;
    Add(row, col, c);
}

void TSheetStoreBuilder::AddString(int row, int col, QStringView s) {
    // The index is taken before the append, so it names the new string: with 100 shared and 2 own
    // strings it is 102, which is FOwn's 2.
    const uint32_t index = StringCount();
    FSheet.FOwn.append(s);
    AddStringRef(row, col, index);
}

TSheetStore TSheetStoreBuilder::Finish() {
    if (!FSorted) {
        auto& cells = FSheet.FCells;
        std::vector<uint32_t> order(cells.size());
        std::iota(order.begin(), order.end(), 0u);
        // Cells at the same row and column keep their add order, which the duplicate skip below
        // relies on.
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            return FCellRows[a] != FCellRows[b] ? FCellRows[a] < FCellRows[b]
                                                : cells[a].Col < cells[b].Col;
        });
        ChunkedArray<TSheetStore::TCell> sorted;
        PodVector<TSheetStore::TRow> rows;
        for (size_t k = 0; k < order.size(); ++k) {
            const uint32_t i = order[k];
            // Of equal positions the stable sort keeps file order: the last one wins.
            if (k + 1 < order.size() && FCellRows[order[k + 1]] == FCellRows[i] &&
                cells[order[k + 1]].Col == cells[i].Col)
                continue;
            if (rows.empty() || rows.back().Row != FCellRows[i])
                rows.push_back({FCellRows[i], uint32_t(sorted.size())});
            sorted.push_back(cells[i]);
        }
        cells = std::move(sorted);
        FSheet.FRows = std::move(rows);
        FCellRows.clear();
        FSorted = true;
    }
    // The builder's sheet is moved out, so the builder no longer holds the cells.
    return std::move(FSheet);
}

}  // namespace orv::package
