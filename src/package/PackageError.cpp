#include "package/PackageError.h"

namespace orv::package {

std::string PartMessage(const QString& part, const QString& detail) {
    return (part.isEmpty() ? detail : part + QStringLiteral(": ") + detail).toStdString();
}

EPackageError::EPackageError(TPackageErrorCode code, const QString& part, const QString& detail)
    : std::runtime_error(PartMessage(part, detail)), FErrorCode(code), FPart(part) {}

}  // namespace orv::package
