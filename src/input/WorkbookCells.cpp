#include "input/WorkbookCells.h"

#include <QFile>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "common/ValueText.h"
#include "input/OpenFailure.h"
#include "input/SheetSource.h"
#include "ods/ODSReader.h"
#include "xls/XLSFile.h"
#include "xlsx/XLSXPackage.h"
#include "xlsx/XLSXReader.h"

namespace orv {

namespace {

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

// An .xlsx package: the worksheets in the workbook's order; a cell shows its value text.
class TXlsxWorkbookCells : public WorkbookCells {
public:
    TXlsxWorkbookCells(std::vector<std::pair<QString, xlsx::TXLSXSheet>> sheets,
                       const RegionalSettings& rs)
        : FSheets(std::move(sheets)), FRegional(rs) {}

    int SheetCount() const override { return int(FSheets.size()); }
    QString SheetName(int sheet) const override { return FSheets.at(size_t(sheet)).first; }

    std::vector<ListedCell> Cells(int sheet) const override {
        std::vector<ListedCell> cells;
        FSheets.at(size_t(sheet)).second.ForEachCell([&](int row, int col, CellValue v) {
            if (!HoldsValue(v)) return;
            QString display = ValueText(v, FRegional);
            cells.push_back(ListedCell{row - 1, col - 1, std::move(v), std::move(display)});
        });
        return cells;
    }

    std::vector<ListedRange> MergedRanges(int sheet) const override {
        std::vector<ListedRange> ranges;
        for (const xlsx::TXLSXRange& r : FSheets.at(size_t(sheet)).second.MergedAreas())
            ranges.push_back(
                ListedRange{r.FirstRow - 1, r.FirstCol - 1, r.LastRow - 1, r.LastCol - 1});
        return ranges;
    }

private:
    std::vector<std::pair<QString, xlsx::TXLSXSheet>> FSheets;
    RegionalSettings FRegional;
};

}  // namespace

TContainer SniffContainer(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    const QByteArray head = file.read(8);
    if (head.startsWith(QByteArray("PK\x03\x04", 4))) return TContainer::Zip;
    if (head == QByteArray::fromHex("d0cf11e0a1b11ae1")) return TContainer::CompoundFile;
    return TContainer::Unknown;
}

void PrintShortRead(const QString& line) {
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

namespace {

std::unique_ptr<WorkbookCells> OpenListing(const QString& path, const RegionalSettings& rs) {
    switch (SniffContainer(path)) {
        case TContainer::Zip: {
            // .xlsx and .ods are both zip packages; the package says which it is.
            const auto package = xlsx::TXLSXPackage::FromFile(path);
            return std::make_unique<TXlsxWorkbookCells>(ods::IsOpenDocument(*package)
                                                            ? ods::ReadAllTables(*package)
                                                            : xlsx::ReadAllSheets(*package),
                                                        rs);
        }
        case TContainer::CompoundFile: {
            auto file = std::make_unique<xls::TXLSFile>();
            file->OpenFile(path);
            return std::make_unique<TXlsWorkbookCells>(std::move(file), rs);
        }
        case TContainer::Unknown:
            break;
    }
    throw std::runtime_error(path.toStdString() +
                             " is neither an .xlsx or .ods package nor an .xls file");
}

}  // namespace

std::unique_ptr<WorkbookCells> OpenWorkbookCells(const QString& path, const RegionalSettings& rs,
                                                 const ShortReadSink& sink) {
    EnsureWorkbookFile(path);
    std::unique_ptr<WorkbookCells> book = OpenListing(path, rs);
    if (sink)
        for (const QString& cause : book->Warnings()) sink(ShortReadMessage(cause));
    return book;
}

}  // namespace orv
