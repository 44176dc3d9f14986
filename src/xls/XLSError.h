#pragma once
#include <QString>
#include <stdexcept>
#include <string>

namespace orv::xls {

// Codes of the workbook reader's own failures, numbered from 0 in this order.
enum TXLSErrorCode {
    EXLS_NOERROR,
    EXLS_NOTENOUGHBUFFER,
    EXLS_STREAMNOTFOUND,
    EXLS_BADCELLVALUE,
    EXLS_BADCELLPROPERTY,
    EXLS_BADROWCOL,
    EXLS_BADSHEETNAME,
    EXLS_BADSHEETNAMELENGTH,
    EXLS_BADFORMULA,
    EXLS_BADFORMULAFUNCTION,
    EXLS_FMLASTRINGTOOLONG,
    EXLS_INVALIDNAME,
    EXLS_NOSHEETS,
    EXLS_UNKNOWNFORMULA,
    EXLS_INVALIDLINKTABLE,
    EXLS_INVALIDDRAWING,
    EXLS_INVALIDHLINK,
};

// The fixed English text of a code; texts with "%s" are formats.
const char* XLSErrorText(TXLSErrorCode code);

// A failure of the workbook reader with its code and message.
class EXLSError : public std::runtime_error {
public:
    static EXLSError Create(TXLSErrorCode code);
    static EXLSError CreateFmt(TXLSErrorCode code, const QString& arg);
    static EXLSError CreateWithText(TXLSErrorCode code, const QString& text);

    TXLSErrorCode ErrorCode() const { return FErrorCode; }
    QString Message() const { return QString::fromUtf8(what()); }

private:
    EXLSError(TXLSErrorCode code, const std::string& msg)
        : std::runtime_error(msg), FErrorCode(code) {}
    TXLSErrorCode FErrorCode;
};

}  // namespace orv::xls
