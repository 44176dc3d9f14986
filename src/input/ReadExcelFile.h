#pragma once
#include <functional>
#include <memory>

#include "common/CheckLog.h"
#include "common/ConversionSettings.h"
#include "common/Progress.h"
#include "common/RegionalSettings.h"
#include "common/UserPrompts.h"
#include "input/ColumnTable.h"
#include "input/SheetSource.h"

namespace orv {

// What the table reader works with; all owned by the caller.
struct ReadContext {
    const ConversionSettings& Settings;
    ColumnTable& Table;
    CheckLog& Log;
    Progress& Bar;
    UserPrompts& Prompts;
    const RegionalSettings& Regional;
};

// Opens SourcePath (trimmed) with the back-end UsesAutomation picks, reads the book into the
// table and releases the workbook. True when at least one book line was read. A workbook that
// cannot be opened gives the "Невозможно открыть файл" message box and false.
bool ReadExcelFile(ReadContext& ctx);

// Steps C to H on an open sheet source (the tests use in-memory sources).
bool ReadSheet(SheetSource& sheet, ReadContext& ctx);

}  // namespace orv
