/*
 * Builds the .xlsx reader's exception, turning its code into a workbook-level fault kind and
 * keeping the code and part for callers.
 */
#include "xlsx/XLSXError.h"

#include "package/PackageError.h"

namespace orv::xlsx {

// Only the two size codes report wfTooLarge; every other code counts as a damaged workbook.
EXLSXError::EXLSXError(TXLSXErrorCode code, const QString& part, const QString& detail)
    : EWorkbookError(code == EXLSX_TOO_MANY_CELLS || code == EXLSX_TOO_MANY_STRINGS
                         ? TWorkbookFault::wfTooLarge
                         : TWorkbookFault::wfDamaged,
                     package::PartMessage(part, detail), package::PartMessage(part, detail)),
      FErrorCode(code),
      FPart(part) {}

}  // namespace orv::xlsx
