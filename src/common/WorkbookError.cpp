/*
 * Turns a reader failure's fault into the Russian cause shown to the user, quoting the UTF-8
 * detail where the fault carries one and the reader's own message otherwise.
 */
#include "common/WorkbookError.h"

namespace orv {

QString EWorkbookError::Cause() const {
    const QString detail = QString::fromStdString(FDetail);
    switch (FFault) {
        // The detail alone is the cause here, so it must be a full sentence; an empty detail gives
        // an empty cause.
        case TWorkbookFault::wfNotRegularFile:
            return detail;
        case TWorkbookFault::wfDamaged:
        case TWorkbookFault::wfContainerDamaged:
            return QString::fromUtf8("Файл поврежден: ") + detail;
        case TWorkbookFault::wfNoWorkbookStream:
            return QString::fromUtf8("Файл не является книгой (.xls, .xlsx, .ods).");
        case TWorkbookFault::wfOldExcel:
            return QString::fromUtf8("Книги Excel 2.x–4.0 (BIFF2–BIFF4) не поддерживаются.");
        case TWorkbookFault::wfPassword:
            return QString::fromUtf8("Файл защищен паролем.");
        case TWorkbookFault::wfEncryption:
            return QString::fromUtf8(
                "Файл зашифрован способом, который программа не поддерживает.");
        case TWorkbookFault::wfNotSpreadsheet:
            return QString::fromUtf8("Файл не является книгой (.xls, .xlsx, .ods).");
        case TWorkbookFault::wfTooLarge:
            return QString::fromUtf8("Книга слишком велика для программы: ") + detail;
        // wfUnknown leaves the switch and gets the damaged wording, quoting what() rather than the
        // detail.
        case TWorkbookFault::wfUnknown:
            break;
    }
    return QString::fromUtf8("Файл поврежден: ") + QString::fromUtf8(what());
}

}  // namespace orv
