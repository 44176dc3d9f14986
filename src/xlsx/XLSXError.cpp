#include "xlsx/XLSXError.h"

namespace orv::xlsx {

namespace {

std::string ComposeMessage(const QString& part, const QString& detail) {
    return (part.isEmpty() ? detail : part + QStringLiteral(": ") + detail).toStdString();
}

}  // namespace

EXLSXError::EXLSXError(TXLSXErrorCode code, const QString& part, const QString& detail)
    : std::runtime_error(ComposeMessage(part, detail)), FErrorCode(code), FPart(part) {}

}  // namespace orv::xlsx
