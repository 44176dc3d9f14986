#pragma once
#include <QString>
#include <stdexcept>
#include <string>

#include "common/WorkbookError.h"

namespace orv::package {

// What went wrong while reading a zip package or the XML of one of its parts; the detail text
// says where.
enum TPackageErrorCode {
    EPACKAGE_ZIP_OPEN,        // not a zip package, or a broken one
    EPACKAGE_PART_MISSING,    // a part the workbook needs is not in the package
    EPACKAGE_PART_TOO_LARGE,  // a part declares (or inflates to) more than the caps allow
    EPACKAGE_PART_READ,       // decompression failed (bad data, checksum)
    EPACKAGE_BAD_XML,         // a part is not well-formed XML or carries a DTD
};

// A failure of the package layer: its code, the part concerned and a detail text.
class EPackageError : public EWorkbookError {
public:
    EPackageError(TPackageErrorCode code, const QString& part, const QString& detail);

    TPackageErrorCode ErrorCode() const { return FErrorCode; }
    const QString& Part() const { return FPart; }
    QString Message() const { return QString::fromUtf8(what()); }

private:
    TPackageErrorCode FErrorCode;
    QString FPart;
};

// The message of a failure about a part: "part: detail", or the detail alone.
std::string PartMessage(const QString& part, const QString& detail);

}  // namespace orv::package
