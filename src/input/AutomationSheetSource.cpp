#include <stdexcept>

#include "common/ValueText.h"
#include "input/SheetOpen.h"
#include "input/WorkbookCells.h"
#include "ods/ODSReader.h"
#include "xls/XLSFile.h"
#include "xlsx/XLSXReader.h"

namespace orv {

namespace {

// The first worksheet of an .xlsx package, or the first table of an .ods one, with the automation
// semantics: rows and columns from 1, value texts by the general rule, every cell of a merged area
// merged. The package is read whole when the source is made; cells are then looked up directly.
class TXlsxAutomationSheet : public SheetSource {
public:
    TXlsxAutomationSheet(xlsx::TXLSXSheet sheet, const RegionalSettings& rs)
        : FSheet(std::move(sheet)),
          FRegional(rs),
          FLimits(SheetLimits::AutomationLimits(xlsx::TXLSXSheet::kMaxCols)) {}

    const SheetLimits& Limits() const override { return FLimits; }
    // The automation back-end has no display text of its own; the value text stands for it.
    QString DisplayText(int row, int col) override { return ValueText(row, col); }
    QString ValueText(int row, int col) override {
        return orv::ValueText(FSheet.Value(row, col), FRegional);
    }
    void AppendValueText(int row, int col, QString& out) override {
        orv::AppendValueText(FSheet.ValueOrAppendText(row, col, out), FRegional, 1251, out);
    }
    bool AppendTrimmedValueText(int row, int col, TextList& list) override {
        return FSheet.AppendTrimmedText(row, col, list);
    }
    bool IsMerged(int row, int col) override { return FSheet.IsMerged(row, col); }
    int RowCountHint() const override { return int(FSheet.RowCount()); }
    void ReleaseRowsBefore(int row) override { FSheet.ReleaseRowsBefore(row); }

private:
    xlsx::TXLSXSheet FSheet;
    RegionalSettings FRegional;
    SheetLimits FLimits;
};

// The first worksheet of an .xls workbook (the 1C layout, or an .xls whose name holds ".xlsx")
// with the automation semantics over the native model: rows and columns from 1, value texts of
// the cells' stored values, the model's merged flag (set on every cell of a merged area).
// Addresses beyond the 65536 x 256 cells of the format hold nothing.
class TXlsAutomationSheet : public SheetSource {
public:
    static constexpr int kRows = 65536;
    static constexpr int kCols = 256;

    TXlsAutomationSheet(std::unique_ptr<xls::TXLSFile> file, const RegionalSettings& rs)
        : FFile(std::move(file)),
          FSheet(FFile->Workbook().Sheets().GetSheet(0)),
          FRegional(rs),
          FLimits(SheetLimits::AutomationLimits(kCols)) {}

    const SheetLimits& Limits() const override { return FLimits; }
    QString DisplayText(int row, int col) override { return ValueText(row, col); }
    QString ValueText(int row, int col) override {
        const xls::TCell* cell = CellAt(row, col);
        return cell ? orv::ValueText(cell->Value(), FRegional, FFile->CodePage()) : QString();
    }
    void AppendValueText(int row, int col, QString& out) override {
        if (const xls::TCell* cell = CellAt(row, col))
            orv::AppendValueText(cell->Value(), FRegional, FFile->CodePage(), out);
    }
    bool IsMerged(int row, int col) override {
        if (row < 1 || row > kRows || col < 1 || col > kCols) return false;
        const xls::TCell* cell = CellAt(row, col);
        return FSheet->IsMergedCell(row - 1, col - 1) || (cell && cell->Merged());
    }
    int RowCountHint() const override { return FSheet->Cells().LastStoredRow() + 1; }
    QStringList Warnings() const override { return FFile->Warnings(); }

private:
    const xls::TCell* CellAt(int row, int col) {
        if (row < 1 || row > kRows || col < 1 || col > kCols) return nullptr;
        return FSheet->Cells().GetCell(row - 1, col - 1);
    }

    std::unique_ptr<xls::TXLSFile> FFile;
    xls::TSheet* FSheet;
    RegionalSettings FRegional;
    SheetLimits FLimits;
};

}  // namespace

std::unique_ptr<SheetSource> OpenAutomationSheet(const QString& path, const RegionalSettings& rs) {
    switch (SniffContainer(path)) {
        case TContainer::Zip: {
            // Which kind of package it is, by its parts (not by the file's name).
            const auto package = xlsx::TXLSXPackage::FromFile(path);
            return std::make_unique<TXlsxAutomationSheet>(ods::IsOpenDocument(*package)
                                                              ? ods::ReadFirstTable(*package)
                                                              : xlsx::ReadFirstSheet(*package),
                                                          rs);
        }
        case TContainer::CompoundFile: {
            auto file = std::make_unique<xls::TXLSFile>();
            file->OpenFile(path);
            return std::make_unique<TXlsAutomationSheet>(std::move(file), rs);
        }
        case TContainer::Unknown:
            break;
    }
    throw std::runtime_error(path.toStdString() +
                             " is neither an .xlsx or .ods package nor an .xls file");
}

}  // namespace orv
