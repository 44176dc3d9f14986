/*
 * Turns a workbook that OpenWorkbook opened into the WorkbookCells view: an .xls file goes through
 * TXlsWorkbookCells and a package's sheets go through TPackageWorkbookCells. Each adapter lists a
 * sheet's cells that hold a value, with the value and its display text, and lists the sheet's
 * merged rectangles. OpenWorkbookCells first checks that the path is a workbook file, then opens
 * all sheets and picks the adapter. If a sink is given, it also passes on the reader's warnings
 * and notices as finished log lines.
 */
#include "input/WorkbookCells.h"

#include <algorithm>
#include <cstdio>

#include "common/ValueText.h"
#include "input/OpenFailure.h"
#include "input/OpenWorkbook.h"
#include "input/SheetSource.h"
#include "xls/XLSFile.h"

namespace orv {

namespace {

// A cell counts when it is neither empty nor null and, if it is a string, has at least one
// character, so cells holding "" are left out of every listing.
bool HoldsValue(const CellValue& v) {
    if (v.IsEmptyOrNull()) return false;
    return !v.IsString() || v.StringLength() > 0;
}

// An .xls workbook read by the native reader: display texts by the cells' number formats.
class TXlsWorkbookCells : public WorkbookCells {
public:
    TXlsWorkbookCells(std::unique_ptr<xls::TXLSFile> file, const RegionalSettings& rs)
        : FFile(std::move(file)), FRegional(rs) {}

    int SheetCount() const override { return FFile->Workbook().Sheets().Count(); }
    QString SheetName(int sheet) const override { return Sheet(sheet).Name(); }
    int CodePage() const override { return FFile->CodePage(); }
    QStringList Warnings() const override { return FFile->Warnings(); }
    QStringList Notices() const override { return FFile->Notices(); }

    // The cell store is walked in its own order, so the cells are first gathered and sorted by
    // key; the listing then runs row by row. Only cells that hold a value get a display text,
    // formatted by the regional settings.
    std::vector<ListedCell> Cells(int sheet) const override {
        std::vector<const xls::TCell*> stored;
        Sheet(sheet).Cells().ForEach([&](const xls::TCell* cell) { stored.push_back(cell); });
        std::sort(stored.begin(), stored.end(), [](const xls::TCell* a, const xls::TCell* b) {
            return a->Key() < b->Key();  // row, then column
        });
        std::vector<ListedCell> cells;
        for (const xls::TCell* cell : stored) {
            CellValue v = cell->Value();
            if (HoldsValue(v))
                cells.push_back(ListedCell{cell->Row(), cell->Col(), std::move(v),
                                           cell->ValueAsString(FRegional)});
        }
        return cells;
    }

    // Ranges that are not merged are skipped. A merged range made of several rectangles gives one
    // entry per rectangle.
    std::vector<ListedRange> MergedRanges(int sheet) const override {
        std::vector<ListedRange> ranges;
        const xls::TRanges& list = Sheet(sheet).Ranges();
        for (int i = 0; i < list.RangesCount(); ++i) {
            const xls::TRange* range = list.GetRange(i);
            if (!range->Merged()) continue;
            for (int k = 0; k < range->RectsCount(); ++k) {
                const xls::TRangeRect& r = range->GetRect(k);
                ranges.push_back(ListedRange{r.RowFrom, r.ColumnFrom, r.RowTo, r.ColumnTo});
            }
        }
        return ranges;
    }

private:
    xls::TSheet& Sheet(int sheet) const { return *FFile->Workbook().Sheets().GetSheet(sheet); }

    std::unique_ptr<xls::TXLSFile> FFile;
    RegionalSettings FRegional;
};

// An .xlsx or .ods package: the worksheets in the workbook's order; a cell shows its value text.
class TPackageWorkbookCells : public WorkbookCells {
public:
    TPackageWorkbookCells(std::vector<std::pair<QString, package::TSheetStore>> sheets,
                          const RegionalSettings& rs)
        : FSheets(std::move(sheets)), FRegional(rs) {}

    int SheetCount() const override { return int(FSheets.size()); }
    // at() throws std::out_of_range for a sheet index outside the package's sheets.
    QString SheetName(int sheet) const override { return FSheets.at(size_t(sheet)).first; }

    std::vector<ListedCell> Cells(int sheet) const override {
        std::vector<ListedCell> cells;
        // The package numbers rows and columns one higher than ListedCell does, hence the minus
        // one here and in MergedRanges.
        FSheets.at(size_t(sheet)).second.ForEachCell([&](int row, int col, CellValue v) {
            if (!HoldsValue(v)) return;
            QString display = ValueText(v, FRegional);
            cells.push_back(ListedCell{row - 1, col - 1, std::move(v), std::move(display)});
        });
        return cells;
    }

    std::vector<ListedRange> MergedRanges(int sheet) const override {
        std::vector<ListedRange> ranges;
        for (const package::TCellRange& r : FSheets.at(size_t(sheet)).second.MergedAreas())
            ranges.push_back(
                ListedRange{r.FirstRow - 1, r.FirstCol - 1, r.LastRow - 1, r.LastCol - 1});
        return ranges;
    }

private:
    std::vector<std::pair<QString, package::TSheetStore>> FSheets;
    RegionalSettings FRegional;
};

}  // namespace

// The stream is flushed at once so each short-read line shows up as soon as it is printed.
void PrintShortRead(const QString& line) {
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

std::unique_ptr<WorkbookCells> OpenWorkbookCells(const QString& path, const RegionalSettings& rs,
                                                 const ShortReadSink& sink) {
    EnsureWorkbookFile(path);
    OpenedWorkbook opened = OpenWorkbook(path, TSheetsToRead::AllSheets);
    std::unique_ptr<WorkbookCells> book;
    // A filled Xls member means a compound .xls file was opened; otherwise the package's sheets
    // were.
    if (opened.Xls)
        book = std::make_unique<TXlsWorkbookCells>(std::move(opened.Xls), rs);
    else
        book = std::make_unique<TPackageWorkbookCells>(std::move(opened.Sheets), rs);
    // Without a sink, nothing is reported here; the causes stay readable through the book's
    // Warnings and Notices.
    if (sink) {
        for (const QString& cause : book->Warnings()) sink(ShortReadMessage(cause));
        for (const QString& notice : book->Notices()) sink(NoticeLine(notice));
    }
    return book;
}

}  // namespace orv
