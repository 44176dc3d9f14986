#pragma once
#include <QString>
#include <stdexcept>
#include <string>
#include <utility>

namespace orv {

// Why a workbook could not be read, as the user is told it. Every reader's own code maps to one.
enum class TWorkbookFault {
    wfUnknown,           // nothing more is known: the file's first bytes tell what it is
    wfNotRegularFile,    // missing, not a regular file, empty or unreadable; the detail says which
    wfDamaged,           // broken content; the detail says what
    wfContainerDamaged,  // a broken compound-file structure: damage only where the file is one
    wfNoWorkbookStream,  // a compound file without a workbook: an encrypted package, or no workbook
    wfOldExcel,          // a workbook of Excel 2.x to 4.0 (BIFF2 to BIFF4)
    wfPassword,          // protected by a password
    wfEncryption,        // encrypted in a way the program does not support
    wfNotSpreadsheet,    // an OpenDocument file of another kind (a text, a drawing)
    wfTooLarge,          // beyond a fixed cap of a reader; the detail says which
};

// The base of every failure of the workbook readers: the reader's own message (what()), the
// fault it comes to, and the detail the Russian cause quotes.
class EWorkbookError : public std::runtime_error {
public:
    EWorkbookError(TWorkbookFault fault, const std::string& message, std::string detail = {})
        : std::runtime_error(message), FFault(fault), FDetail(std::move(detail)) {}

    TWorkbookFault Fault() const { return FFault; }
    // The cause in Russian, as the open-failure message ends: "Файл поврежден: …". A fault
    // the file itself must settle (wfUnknown, wfNoWorkbookStream, wfContainerDamaged where
    // the file is no compound file) is settled by the caller.
    QString Cause() const;

private:
    TWorkbookFault FFault;
    std::string FDetail;  // UTF-8
};

}  // namespace orv
