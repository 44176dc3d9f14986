#pragma once
#include <QString>
#include <stdexcept>

#include "common/WorkbookError.h"

namespace orv::ods {

// What makes an OpenDocument package unreadable beyond the zip and XML layers (those fail with
// the package layer's EPackageError).
enum TODSErrorCode {
    EODS_NOT_SPREADSHEET,  // another kind of OpenDocument file (a text, a drawing)
    EODS_ENCRYPTED,        // the manifest carries encryption data: the book has a password
    EODS_NO_TABLE,         // the spreadsheet holds no table
    EODS_BAD_CONTENT,      // well-formed XML whose content is impossible
    EODS_TOO_MANY_CELLS,   // more cells, strings or merged areas than the reader keeps
};

// A failure of the .ods reader: its code, the part concerned and a detail text.
class EODSError : public EWorkbookError {
public:
    EODSError(TODSErrorCode code, const QString& part, const QString& detail);

    TODSErrorCode ErrorCode() const { return FErrorCode; }
    const QString& Part() const { return FPart; }
    QString Message() const { return QString::fromUtf8(what()); }

private:
    TODSErrorCode FErrorCode;
    QString FPart;
};

}  // namespace orv::ods
