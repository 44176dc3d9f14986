/*
 * Builds the .ods reader's exception by mapping each error code to a general workbook fault and
 * handing the part-qualified message to the base error.
 */
#include "ods/ODSError.h"

#include "package/PackageError.h"

namespace orv::ods {

namespace {

TWorkbookFault FaultOf(TODSErrorCode code) {
    switch (code) {
        case EODS_NOT_SPREADSHEET:
            return TWorkbookFault::wfNotSpreadsheet;
        case EODS_ENCRYPTED:
            return TWorkbookFault::wfPassword;
        case EODS_TOO_MANY_CELLS:
            return TWorkbookFault::wfTooLarge;
        // A missing table or impossible content falls through, as does any other code, and counts
        // as a damaged workbook.
        case EODS_NO_TABLE:
        case EODS_BAD_CONTENT:
            break;
    }
    return TWorkbookFault::wfDamaged;
}

}  // namespace

EODSError::EODSError(TODSErrorCode code, const QString& part, const QString& detail)
    : EWorkbookError(FaultOf(code), package::PartMessage(part, detail),
                     package::PartMessage(part, detail)),
      FErrorCode(code),
      FPart(part) {}

}  // namespace orv::ods
