#pragma once
#include <QString>
#include <stdexcept>

#include "common/WorkbookError.h"

namespace orv::xlsx {

// What makes an .xlsx workbook unreadable beyond the zip and XML layers (those fail with the
// package layer's EPackageError).
enum TXLSXErrorCode {
    EXLSX_BAD_CONTENT,       // well-formed XML whose content is impossible (a bad cell reference)
    EXLSX_NO_SHEET,          // the workbook lists no worksheet
    EXLSX_TOO_MANY_CELLS,    // more cells or merged areas than the reader keeps in memory
    EXLSX_TOO_MANY_STRINGS,  // more strings, or longer ones, than the reader keeps
};

// A failure of the .xlsx reader: its code, the part concerned and a detail text.
class EXLSXError : public EWorkbookError {
public:
    EXLSXError(TXLSXErrorCode code, const QString& part, const QString& detail);

    TXLSXErrorCode ErrorCode() const { return FErrorCode; }
    const QString& Part() const { return FPart; }
    QString Message() const { return QString::fromUtf8(what()); }

private:
    TXLSXErrorCode FErrorCode;
    QString FPart;
};

}  // namespace orv::xlsx
