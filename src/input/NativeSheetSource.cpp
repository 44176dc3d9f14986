#include <memory>

#include "common/ValueText.h"
#include "input/SheetOpen.h"
#include "xls/XLSFile.h"

namespace orv {

namespace {

// The first worksheet of an .xls workbook read by the native reader, rows and columns from 0.
// The whole workbook is in memory; every call is one lookup in the sheet's cell table.
class TNativeSheetSource : public SheetSource {
public:
    TNativeSheetSource(std::unique_ptr<xls::TXLSFile> file, const RegionalSettings& rs)
        : FFile(std::move(file)),
          FSheet(FFile->Workbook().Sheets().GetSheet(0)),
          FRegional(rs),
          FLimits(SheetLimits::Native()) {}

    const SheetLimits& Limits() const override { return FLimits; }

    QString DisplayText(int row, int col) override {
        const xls::TCell* cell = CellAt(row, col);
        return cell ? cell->ValueAsString(FRegional) : QString();
    }

    QString ValueText(int row, int col) override {
        const xls::TCell* cell = CellAt(row, col);
        return cell ? orv::ValueText(cell->Value(), FRegional, FFile->CodePage()) : QString();
    }

    void AppendValueText(int row, int col, QString& out) override {
        const xls::TCell* cell = CellAt(row, col);
        if (!cell) return;
        // Texts are read where the workbook keeps them, without a copy of the value.
        if (const CellValue* stored = cell->StoredValue())
            orv::AppendValueText(*stored, FRegional, FFile->CodePage(), out);
        else
            orv::AppendValueText(cell->Value(), FRegional, FFile->CodePage(), out);
    }

    // A text cell's text is trimmed where the workbook keeps it, and a number's or a date's
    // text is made on the stack: either goes into the list without a string in between.
    bool AppendTrimmedValueText(int row, int col, TextList& list) override {
        const xls::TCell* cell = CellAt(row, col);
        if (!cell) {
            list.append(QStringView());
            return true;
        }
        if (const CellValue* stored = cell->StoredValue()) {
            const QString* text = stored->WideText();
            if (!text) return false;
            const QChar* p = text->constData();
            qsizetype b = 0, e = text->size();
            while (b < e && p[b].unicode() <= 0x20) ++b;
            while (e > b && p[e - 1].unicode() <= 0x20) --e;
            list.append(QStringView(p + b, e - b));
            return true;
        }
        if (cell->ValueKind() == vkEmpty || cell->ValueKind() == vkNull) {
            list.append(QStringView());
            return true;
        }
        ValueTextRoom room;
        const std::optional<QStringView> text = ScalarValueText(cell->Value(), FRegional, room);
        if (!text) return false;
        list.append(*text);
        return true;
    }

    bool IsMerged(int row, int col) override {
        const xls::TCell* cell = CellAt(row, col);
        if (row < 0 || row > 65535 || col < 0) return false;
        return FSheet->IsMergedCell(row, col) || (cell && cell->Merged());
    }

    int RowCountHint() const override { return FSheet->Cells().LastStoredRow() + 1; }
    QStringList Warnings() const override { return FFile->Warnings(); }
    QStringList Notices() const override { return FFile->Notices(); }

private:
    // The stored cell at the address, or null: a cell the sheet does not hold shows empty texts
    // and is not merged, so no temporary cell (with the formats of its row and column) is made.
    // A column beyond the last one raises the model's row/column error.
    const xls::TCell* CellAt(int row, int col) {
        if (col > 255) return FSheet->Cells().FindCell(0, col);
        if (row < 0 || row > 65535 || col < 0) return nullptr;
        return FSheet->Cells().FindCell(row, col);
    }

    std::unique_ptr<xls::TXLSFile> FFile;
    xls::TSheet* FSheet;
    RegionalSettings FRegional;
    SheetLimits FLimits;
};

}  // namespace

std::unique_ptr<SheetSource> OpenNativeSheet(const QString& path, const RegionalSettings& rs,
                                             const ReadProgress& progress) {
    auto file = std::make_unique<xls::TXLSFile>();
    file->OnProgress = progress;
    file->OpenFile(path);
    file->OnProgress = nullptr;  // the caller's listener does not outlive the open
    return std::make_unique<TNativeSheetSource>(std::move(file), rs);
}

}  // namespace orv
