#pragma once
#include <QString>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "common/WorkbookError.h"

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
    EXLS_OLDEXCEL,
};

// The fixed English text of a code; texts with "%s" are formats.
const char* XLSErrorText(TXLSErrorCode code);

// A failure of the workbook reader with its code and message: a workbook stream that is not
// there, or damage.
class EXLSError : public EWorkbookError {
public:
    static EXLSError Create(TXLSErrorCode code);
    static EXLSError CreateFmt(TXLSErrorCode code, const QString& arg);
    static EXLSError CreateWithText(TXLSErrorCode code, const QString& text);

    TXLSErrorCode ErrorCode() const { return FErrorCode; }
    QString Message() const { return QString::fromUtf8(what()); }

private:
    EXLSError(TXLSErrorCode code, const std::string& msg)
        : EWorkbookError(code == EXLS_STREAMNOTFOUND ? TWorkbookFault::wfNoWorkbookStream
                         : code == EXLS_OLDEXCEL     ? TWorkbookFault::wfOldExcel
                                                     : TWorkbookFault::wfDamaged,
                         msg, msg),
          FErrorCode(code) {}
    TXLSErrorCode FErrorCode;
};

// Codes of the failures of the record protocol, of decryption and of the reader's caps. Their
// messages begin "Error: " and say what stopped the read rather than that the file is damaged,
// which is why they are not EXLSError (the open reports an EXLSError as damage).
enum TXLSReadErrorCode {
    EXLSREAD_RECORDNOTPROCESSED,
    EXLSREAD_ENCRYPTIONNOTSUPPORTED,
    EXLSREAD_STRONGENCRYPTION,
    EXLSREAD_BADPASSWORD,
    EXLSREAD_TOOMANYMERGEDRANGES,
    EXLSREAD_TOOMANYSHAREDSTRINGS,
};

// The messages of those codes.
extern const char* const kMsgRecordNotProcessed;
extern const char* const kMsgEncryptionNotSupported;
extern const char* const kMsgStrongEncryption;
extern const char* const kMsgBadPassword;
extern const char* const kMsgTooManyMergedRanges;
extern const char* const kMsgTooManySharedStrings;

const char* XLSReadErrorText(TXLSReadErrorCode code);
// What a code comes to for the user: a password, an encryption, a cap, or nothing known.
TWorkbookFault XLSReadErrorFault(TXLSReadErrorCode code);

// A failure of the record protocol, of decryption or of a cap, with its code.
class EXLSReadError : public EWorkbookError {
public:
    explicit EXLSReadError(TXLSReadErrorCode code)
        : EWorkbookError(XLSReadErrorFault(code), XLSReadErrorText(code), XLSReadErrorText(code)),
          FErrorCode(code) {}
    TXLSReadErrorCode ErrorCode() const { return FErrorCode; }

private:
    TXLSReadErrorCode FErrorCode;
};

// The range error of the reader's indexed lists: std::out_of_range with the message
// "List index (n) out of bounds" followed by tail (the sheet list's is " !").
[[noreturn]] void ListIndexError(int64_t index, const char* tail = "");

}  // namespace orv::xls
