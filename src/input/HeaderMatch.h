#pragma once
#include "input/ColumnTable.h"
#include "input/SheetSource.h"

namespace orv {

// Whether the cell (row, col) is the header of book column entry+1. Native sources compare
// the normalised display text exactly; automation sources compare the normalised value text,
// through DigitsOnly for every entry but the first. Column 7а (entry kColumn7a - 1) matches its
// header "7а" or "7a".
bool HeaderCellMatches(SheetSource& sheet, int row, int col, const TXMLField& field, int entry);

// After a header cell at (row, col) has matched `field`: when that cell is merged, appends the
// following columns of the header row that are merged and hold no text, up to the source's
// last merged-continuation column.
void AppendMergedContinuation(SheetSource& sheet, int row, int col, TXMLField& field);

}  // namespace orv
