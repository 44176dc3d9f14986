#include "input/HeaderMatch.h"

#include <algorithm>

#include "common/Trim.h"

namespace orv {

namespace {

// The text of a header cell as the source's back-end compares it.
QString HeaderText(SheetSource& sheet, int row, int col) {
    return sheet.Limits().Automation ? sheet.ValueText(row, col) : sheet.DisplayText(row, col);
}

}  // namespace

bool HeaderCellMatches(SheetSource& sheet, int row, int col, const TXMLField& field, int entry) {
    const QString cell = NormalizeHeader(HeaderText(sheet, row, col));
    const QString name = NormalizeHeader(field.FieldName);
    if (!sheet.Limits().Automation || entry == 0) return cell == name;
    return DigitsOnly(cell) == DigitsOnly(name);
}

void AppendMergedContinuation(SheetSource& sheet, int row, int col, TXMLField& field) {
    if (!sheet.IsMerged(row, col)) return;
    const SheetLimits& limits = sheet.Limits();
    const int last = std::min(limits.LastMergedCol, limits.LastColumn);
    for (int m = col + 1; m <= last; ++m) {
        if (!sheet.IsMerged(row, m) || !Trimmed(HeaderText(sheet, row, m)).isEmpty()) break;
        field.Columns.push_back(m);
    }
}

}  // namespace orv
