#pragma once
#include "input/ColumnTable.h"
#include "input/SheetSource.h"

namespace orv {

// Whether the cell (row, col) is the header of the book column. Native sources compare the
// normalised display text exactly; automation sources compare the normalised value text,
// through DigitsOnly for every column but the line numbers'. A lettered column ("7а") matches
// its header or its Latin spelling.
bool HeaderCellMatches(SheetSource& sheet, int row, int col, const TBookColumn& column);

// After a header cell at (row, col) has matched `field`: when that cell is merged, appends the
// following columns of the header row that are merged and hold no text, up to the source's
// last merged-continuation column.
void AppendMergedContinuation(SheetSource& sheet, int row, int col, TColumnValues& field);

}  // namespace orv
