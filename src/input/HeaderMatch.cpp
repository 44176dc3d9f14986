#include "input/HeaderMatch.h"

#include <algorithm>

#include "common/Trim.h"

namespace orv {

namespace {

// The text of a header cell as the source's back-end compares it.
QString HeaderText(SheetSource& sheet, int row, int col) {
    return sheet.Limits().Automation ? sheet.ValueText(row, col) : sheet.DisplayText(row, col);
}

// A lettered column ("7а"): its header (or its Latin spelling, "7a") exactly; for the automation
// semantics also with other characters around it, as long as its digits are the column's and
// its letters and digits end in the column's number and letter ("гр. 7а", "(7a)").
bool LetteredMatches(const QString& cell, const TBookColumn& column, bool automation) {
    const QString names[] = {NormalizeHeader(QString::fromUtf8(column.Header)),
                             NormalizeHeader(QString::fromUtf8(column.Latin))};
    if (!automation) return cell == names[0] || cell == names[1];
    if (DigitsOnly(cell) != DigitsOnly(names[0])) return false;
    QString letters;
    for (QChar c : cell)
        if (c.isLetterOrNumber()) letters += c;
    return letters.endsWith(names[0]) || letters.endsWith(names[1]);
}

}  // namespace

bool HeaderCellMatches(SheetSource& sheet, int row, int col, const TBookColumn& column) {
    const QString cell = NormalizeHeader(HeaderText(sheet, row, col));
    if (column.Lettered()) return LetteredMatches(cell, column, sheet.Limits().Automation);
    const QString name = NormalizeHeader(QString::fromUtf8(column.Header));
    if (!sheet.Limits().Automation || column.Id == kLineNumberColumn) return cell == name;
    return DigitsOnly(cell) == DigitsOnly(name);
}

void AppendMergedContinuation(SheetSource& sheet, int row, int col, TColumnValues& field) {
    if (!sheet.IsMerged(row, col)) return;
    const SheetLimits& limits = sheet.Limits();
    const int last = std::min(limits.LastMergedCol, limits.LastColumn);
    for (int m = col + 1; m <= last; ++m) {
        if (!sheet.IsMerged(row, m) || !Trimmed(HeaderText(sheet, row, m)).isEmpty()) break;
        field.Columns.push_back(m);
    }
}

}  // namespace orv
