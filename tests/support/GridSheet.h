#pragma once
#include <QString>
#include <QStringList>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

#include "common/CheckLog.h"
#include "input/SheetSource.h"
#include "support/TestKit.h"

namespace orv::test {

// An in-memory sheet with the numbering and limits of either back-end. A cell access outside
// the columns the sheet holds throws, as the native model does, so a test fails when the
// reader looks past the sheet's last column.
class GridSheet : public SheetSource {
public:
    explicit GridSheet(const SheetLimits& limits) : FLimits(limits) {}
    static GridSheet Native() { return GridSheet(SheetLimits::Native()); }
    static GridSheet Automation(int lastColumn = 16384) {
        return GridSheet(SheetLimits::AutomationLimits(lastColumn));
    }

    int Base() const { return FLimits.Automation ? 1 : 0; }

    // A cell whose display text and value text are the same.
    void Set(int row, int col, const QString& text) { Set(row, col, text, text); }
    void Set(int row, int col, const QString& display, const QString& value) {
        FCells[{row, col}] = {display, value};
    }
    void Merge(int row, int firstCol, int lastCol) {
        for (int c = firstCol; c <= lastCol; ++c) FMerged.insert({row, c});
    }
    // The header "1".."19" in row `row`, one number per column from `col`.
    void Header(int row, int col) {
        for (int n = 1; n <= 19; ++n) Set(row, col + n - 1, QString::number(n));
    }
    // A book line: `texts` in consecutive columns from `col`.
    void Line(int row, int col, const QStringList& texts) {
        for (int i = 0; i < texts.size(); ++i) Set(row, col + i, texts[i]);
    }

    const SheetLimits& Limits() const override { return FLimits; }
    QString DisplayText(int row, int col) override { return Find(row, col).first; }
    QString ValueText(int row, int col) override { return Find(row, col).second; }
    bool IsMerged(int row, int col) override {
        Check(row, col);
        return FMerged.count({row, col}) > 0;
    }

    QStringList Warnings() const override { return ShortReadCauses; }
    QStringList Notices() const override { return ReaderNotices; }

    int MaxColumnSeen() const { return FMaxColumn; }
    // What the sheet says its reader could not take in.
    QStringList ShortReadCauses;
    // What the sheet's reader tells of how it read the texts.
    QStringList ReaderNotices;

private:
    void Check(int row, int col) {
        if (row < Base() || col < Base() || col > FLimits.LastColumn)
            throw std::out_of_range("Invalid row or column number.");
        if (col > FMaxColumn) FMaxColumn = col;
    }
    std::pair<QString, QString> Find(int row, int col) {
        Check(row, col);
        auto it = FCells.find({row, col});
        return it == FCells.end() ? std::pair<QString, QString>() : it->second;
    }

    SheetLimits FLimits;
    std::map<std::pair<int, int>, std::pair<QString, QString>> FCells;
    std::set<std::pair<int, int>> FMerged;
    int FMaxColumn = -1;
};

}  // namespace orv::test
