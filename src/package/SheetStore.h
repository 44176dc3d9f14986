#pragma once
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/CellValue.h"
#include "common/ChunkedArray.h"
#include "common/PodVector.h"
#include "common/TextList.h"

namespace orv::package {

// A rectangle of cells, rows and columns from 1, corners inclusive.
struct TCellRange {
    int FirstRow = 0;
    int FirstCol = 0;
    int LastRow = 0;
    int LastCol = 0;
    bool Contains(int row, int col) const {
        return row >= FirstRow && row <= LastRow && col >= FirstCol && col <= LastCol;
    }
};

// The values and merged areas of one worksheet, rows and columns from 1. Cells are kept as
// 12-byte records grouped by row (strings by index: the package's shared strings, then the
// sheet's own), so a large sheet stays small and a cell is found by two binary searches. The
// records are kept in chunks, so a reader done with the first rows can give their memory back.
class TSheetStore {
public:
    static constexpr int kMaxRows = 1048576;
    static constexpr int kMaxCols = 16384;

    // The cell's value: empty when the sheet holds none; numbers are doubles, numbers with a
    // date format dates, texts wide strings, Booleans Booleans.
    CellValue Value(int row, int col) const;
    // As Value, but a text cell's text is appended to `out` and an empty value returned: the
    // table reader takes texts without a string of their own.
    CellValue ValueOrAppendText(int row, int col, QString& out) const;
    // A text cell's text, or an empty one for a cell the sheet does not hold, appended to `list`
    // trimmed (TextList::appendTrimmed), and an empty value returned; any other cell's value is
    // returned with nothing appended. One lookup either way.
    CellValue AppendTrimmedTextOrValue(int row, int col, TextList& list) const;
    bool IsMerged(int row, int col) const;
    // The reader is done with the rows before `row`: whole chunks of their cells are given
    // back, and those rows read as empty from now on.
    void ReleaseRowsBefore(int row);
    // Calls f(row, col, value) for every cell the sheet holds, row by row, left to right.
    template <class F>
    void ForEachCell(F&& f) const {
        for (size_t r = 0; r < FRows.size(); ++r) {
            if (FRows[r].Row < FReleasedBefore) continue;
            const size_t end = r + 1 < FRows.size() ? FRows[r + 1].First : FCells.size();
            for (size_t i = FRows[r].First; i < end; ++i)
                f(FRows[r].Row, FCells[i].Col, ValueOf(FCells[i]));
        }
    }

    // How many rows hold a cell.
    size_t RowCount() const { return FRows.size(); }
    bool Date1904() const { return FDate1904; }
    size_t CellCount() const { return FCells.size(); }
    const std::vector<TCellRange>& MergedAreas() const { return FMerged; }

private:
    friend class TSheetStoreBuilder;
    enum TCellKind : uint8_t { ckNumber, ckDate, ckBoolean, ckString };
    // 12 bytes: a long book holds millions of them.
#pragma pack(push, 4)
    struct TCell {
        union {
            double Num;    // ckNumber, ckDate (days since 1899-12-30), ckBoolean (0 or 1)
            uint32_t Str;  // ckString: index into FShared, then FOwn
        };
        int32_t Col : 24;  // at most kMaxCols
        TCellKind Kind : 8;
    };
#pragma pack(pop)
    struct TRow {
        int32_t Row;
        uint32_t First;  // index of the row's first cell in FCells
    };
    static_assert(sizeof(TCell) == 12, "a cell record is 12 bytes");
    const TCell* Find(int row, int col) const;
    CellValue ValueOf(const TCell& c) const;
    // The list a string index points into, and the string's place in it.
    const TextList& StringList(uint32_t index, qsizetype& at) const;
    void AppendString(uint32_t index, QString& out) const;

    PodVector<TRow> FRows;                    // ascending rows
    ChunkedArray<TCell> FCells;               // by row, ascending columns within a row
    std::shared_ptr<const TextList> FShared;  // null when the package has none
    uint32_t FSharedCount = 0;
    TextList FOwn;  // the sheet's inline strings
    std::vector<TCellRange> FMerged;
    bool FDate1904 = false;
    mutable size_t FFoundRow = 0;   // index in FRows of the row found last
    mutable size_t FFoundCell = 0;  // index in FCells of the cell met last in that row
    int FReleasedBefore = 0;        // rows before it are released
    int FNextRelease = 0;           // the row from which another chunk can be released
};

// Fills a sheet cell by cell. Cells normally come row by row, left to right; any other order
// is sorted at Finish, a cell given twice keeps its last value.
class TSheetStoreBuilder {
public:
    explicit TSheetStoreBuilder(bool date1904, std::shared_ptr<const TextList> shared = nullptr);
    // The strings a cell can refer to: the shared ones and those added so far.
    uint32_t StringCount() const { return FSheet.FSharedCount + uint32_t(FSheet.FOwn.size()); }
    size_t CellCount() const { return FSheet.FCells.size(); }
    void AddNumber(int row, int col, double v);
    void AddDate(int row, int col, double days);
    void AddBoolean(int row, int col, bool v);
    // A string of the table by index (the caller checks the index against StringCount).
    void AddStringRef(int row, int col, uint32_t index);
    void AddString(int row, int col, QStringView s);
    void AddMerged(const TCellRange& r) { FSheet.FMerged.push_back(r); }
    size_t MergedCount() const { return FSheet.FMerged.size(); }
    TSheetStore Finish();

private:
    void Add(int row, int col, TSheetStore::TCell cell);
    TSheetStore FSheet;
    int FLastRow = 0;
    int FLastCol = 0;
    bool FSorted = true;
    std::vector<int32_t> FCellRows;  // row of each cell, kept only once the order breaks
};

}  // namespace orv::package
