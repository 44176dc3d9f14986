#include "common/ValueText.h"
#include "input/OpenWorkbook.h"
#include "input/SheetOpen.h"
#include "xls/XLSFile.h"

namespace orv {

namespace {

// The first worksheet of an .xlsx package, or the first table of an .ods one, with the automation
// semantics: rows and columns from 1, value texts by the general rule, every cell of a merged area
// merged. The package is read whole when the source is made; cells are then looked up directly.
class TPackageAutomationSheet : public SheetSource {
public:
    TPackageAutomationSheet(package::TSheetStore sheet, const RegionalSettings& rs)
        : FSheet(std::move(sheet)),
          FRegional(rs),
          FLimits(SheetLimits::AutomationLimits(package::TSheetStore::kMaxCols)) {}

    const SheetLimits& Limits() const override { return FLimits; }
    // The automation back-end has no display text of its own; the value text stands for it.
    QString DisplayText(int row, int col) override { return ValueText(row, col); }
    QString ValueText(int row, int col) override {
        return orv::ValueText(FSheet.Value(row, col), FRegional);
    }
    void AppendValueText(int row, int col, QString& out) override {
        orv::AppendValueText(FSheet.ValueOrAppendText(row, col, out), FRegional, 1251, out);
    }
    // A text goes into the list from the sheet's strings, a number's or a plain date's text is
    // made on the stack: no string in between, and the cell is looked up once.
    bool AppendTrimmedValueText(int row, int col, TextList& list) override {
        const CellValue value = FSheet.AppendTrimmedTextOrValue(row, col, list);
        if (value.IsEmpty()) return true;
        ValueTextRoom room;
        const std::optional<QStringView> text = ScalarValueText(value, FRegional, room);
        if (!text) return false;
        list.append(*text);
        return true;
    }
    bool IsMerged(int row, int col) override { return FSheet.IsMerged(row, col); }
    int RowCountHint() const override { return int(FSheet.RowCount()); }
    void ReleaseRowsBefore(int row) override { FSheet.ReleaseRowsBefore(row); }

private:
    package::TSheetStore FSheet;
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
    QStringList Notices() const override { return FFile->Notices(); }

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

std::unique_ptr<SheetSource> OpenAutomationSheet(const QString& path, const RegionalSettings& rs,
                                                 const ReadProgress& progress) {
    OpenedWorkbook book = OpenWorkbook(path, TSheetsToRead::FirstSheet, progress);
    if (book.Xls) return std::make_unique<TXlsAutomationSheet>(std::move(book.Xls), rs);
    return std::make_unique<TPackageAutomationSheet>(std::move(book.Sheets.front().second), rs);
}

}  // namespace orv
