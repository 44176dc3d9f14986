#pragma once
#include <QString>
#include <stdexcept>
#include <string>

namespace orv::xlsx {

// What went wrong while reading a package; the detail text says where.
enum TXLSXErrorCode {
    EXLSX_ZIP_OPEN,        // not a zip package, or a broken one
    EXLSX_PART_MISSING,    // a part the workbook needs is not in the package
    EXLSX_PART_TOO_LARGE,  // a part declares (or inflates to) more than the caps allow
    EXLSX_PART_READ,       // decompression failed (bad data, checksum)
    EXLSX_BAD_XML,         // a part is not well-formed XML or carries a DTD
    EXLSX_BAD_CONTENT,     // well-formed XML whose content is impossible (a bad cell reference)
    EXLSX_NO_SHEET,        // the workbook lists no worksheet
    EXLSX_TOO_MANY_CELLS,  // more cells than the reader keeps in memory
};

// A failure of the .xlsx reader: its code, the part concerned and a detail text.
class EXLSXError : public std::runtime_error {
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
