/*
 * Maps the reader's error codes to fixed English messages and builds the exceptions that carry
 * them. EXLSError's three factories all take their text from XLSErrorText: Create uses it as it
 * is, CreateFmt puts an argument in place of its first "%s", and CreateWithText appends a space
 * and more text. EXLSReadError's constructor gets its message and user-facing fault from
 * XLSReadErrorText and XLSReadErrorFault. ListIndexError raises the out_of_range used by the
 * reader's indexed lists.
 */
#include "xls/XLSError.h"

namespace orv::xls {

const char* XLSErrorText(TXLSErrorCode code) {
    switch (code) {
        case EXLS_NOERROR: return "";
        case EXLS_NOTENOUGHBUFFER: return "Buffer size is too small.";
        case EXLS_STREAMNOTFOUND:
            return "Stream not found: %s. File format is not Excel 97 or higher.";
        case EXLS_BADCELLVALUE: return "Invalid cell value or type.";
        case EXLS_BADCELLPROPERTY: return "Invalid cell property value.";
        case EXLS_BADROWCOL: return "Invalid row or column number.";
        case EXLS_BADSHEETNAME: return "Invalid or duplicated sheet name.";
        case EXLS_BADSHEETNAMELENGTH: return "Sheet name must have a length 1..255.";
        case EXLS_BADFORMULA: return "Invalid formula.";
        case EXLS_BADFORMULAFUNCTION: return "Invalid function in formula: %s.";
        case EXLS_FMLASTRINGTOOLONG: return "String constants in formula must have a length 0..255.";
        case EXLS_INVALIDNAME: return "Invalid range name: %s.";
        case EXLS_NOSHEETS: return "There are no sheets in the workbook.";
        case EXLS_UNKNOWNFORMULA: return "Formula not recognized.";
        case EXLS_INVALIDLINKTABLE: return "Invalid data. Error in link table.";
        case EXLS_INVALIDDRAWING: return "Invalid data. Error in drawing stream.";
        case EXLS_INVALIDHLINK: return "Invalid data. Error in hyperlink.";
        case EXLS_OLDEXCEL: return "Excel 2.x-4.0 workbooks (BIFF2-BIFF4) are not supported.";
    }
    // Reached only by a value outside the enumerators, such as an int cast to the enum; it gets
    // empty text.
    return "";
}

EXLSError EXLSError::Create(TXLSErrorCode code) { return EXLSError(code, XLSErrorText(code)); }

EXLSError EXLSError::CreateFmt(TXLSErrorCode code, const QString& arg) {
    QString text = QString::fromLatin1(XLSErrorText(code));
    // Only the first "%s" is replaced. A text without one, such as EXLS_BADFORMULA's, comes back
    // unchanged and the argument is dropped. For example, EXLS_INVALIDNAME with "X1" gives
    // "Invalid range name: X1.".
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at >= 0) text.replace(at, 2, arg);
    // The text is stored as UTF-8, which Message() reads back with fromUtf8.
    return EXLSError(code, text.toStdString());
}

EXLSError EXLSError::CreateWithText(TXLSErrorCode code, const QString& text) {
    // For example, EXLS_INVALIDHLINK with "bad url" gives "Invalid data. Error in hyperlink. bad
    // url".
    return EXLSError(code,
                     (QString::fromLatin1(XLSErrorText(code)) + QChar(' ') + text).toStdString());
}

const char* const kMsgRecordNotProcessed = "Error: BIFF record can not be processed";
const char* const kMsgEncryptionNotSupported =
    "Error: data is protected, and this encryption type not supported.";
const char* const kMsgStrongEncryption = "Error: strong encryption not supported.";
const char* const kMsgBadPassword = "Error: file is protected, and password is invalid!";
const char* const kMsgTooManyMergedRanges = "Error: more merged areas than the reader keeps.";
const char* const kMsgTooManySharedStrings = "Error: more shared strings than the reader keeps.";

const char* XLSReadErrorText(TXLSReadErrorCode code) {
    switch (code) {
        case EXLSREAD_RECORDNOTPROCESSED: return kMsgRecordNotProcessed;
        case EXLSREAD_ENCRYPTIONNOTSUPPORTED: return kMsgEncryptionNotSupported;
        case EXLSREAD_STRONGENCRYPTION: return kMsgStrongEncryption;
        case EXLSREAD_BADPASSWORD: return kMsgBadPassword;
        case EXLSREAD_TOOMANYMERGEDRANGES: return kMsgTooManyMergedRanges;
        case EXLSREAD_TOOMANYSHAREDSTRINGS: return kMsgTooManySharedStrings;
    }
    return "";
}

// EXLSREAD_RECORDNOTPROCESSED, and any value outside the enumerators, come out as wfUnknown.
TWorkbookFault XLSReadErrorFault(TXLSReadErrorCode code) {
    switch (code) {
        case EXLSREAD_BADPASSWORD:
            return TWorkbookFault::wfPassword;
        case EXLSREAD_ENCRYPTIONNOTSUPPORTED:
        case EXLSREAD_STRONGENCRYPTION:
            return TWorkbookFault::wfEncryption;
        case EXLSREAD_TOOMANYMERGEDRANGES:
        case EXLSREAD_TOOMANYSHAREDSTRINGS:
            return TWorkbookFault::wfTooLarge;
        case EXLSREAD_RECORDNOTPROCESSED:
            break;
    }
    return TWorkbookFault::wfUnknown;
}

void ListIndexError(int64_t index, const char* tail) {
    // For example, index 5 with tail " !" gives "List index (5) out of bounds !".
    throw std::out_of_range("List index (" + std::to_string(index) + ") out of bounds" + tail);
}

}  // namespace orv::xls
