#include "package/PackageError.h"

namespace orv::package {

std::string PartMessage(const QString& part, const QString& detail) {
    return (part.isEmpty() ? detail : part + QStringLiteral(": ") + detail).toStdString();
}

namespace {

// A package that cannot be opened as a zip is told by the file's first bytes.
TWorkbookFault FaultOf(TPackageErrorCode code) {
    switch (code) {
        case EPACKAGE_ZIP_OPEN:
            return TWorkbookFault::wfUnknown;
        case EPACKAGE_PART_TOO_LARGE:
            return TWorkbookFault::wfTooLarge;
        case EPACKAGE_PART_MISSING:
        case EPACKAGE_PART_READ:
        case EPACKAGE_BAD_XML:
            break;
    }
    return TWorkbookFault::wfDamaged;
}

}  // namespace

EPackageError::EPackageError(TPackageErrorCode code, const QString& part, const QString& detail)
    : EWorkbookError(FaultOf(code), PartMessage(part, detail), PartMessage(part, detail)),
      FErrorCode(code),
      FPart(part) {}

}  // namespace orv::package
