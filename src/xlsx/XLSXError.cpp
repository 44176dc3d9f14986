#include "xlsx/XLSXError.h"

#include "package/PackageError.h"

namespace orv::xlsx {

EXLSXError::EXLSXError(TXLSXErrorCode code, const QString& part, const QString& detail)
    : std::runtime_error(package::PartMessage(part, detail)), FErrorCode(code), FPart(part) {}

}  // namespace orv::xlsx
