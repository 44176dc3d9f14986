#include "ods/ODSError.h"

namespace orv::ods {

EODSError::EODSError(TODSErrorCode code, const QString& part, const QString& detail)
    : std::runtime_error(
          (part.isEmpty() ? detail : part + QStringLiteral(": ") + detail).toStdString()),
      FErrorCode(code),
      FPart(part) {}

}  // namespace orv::ods
