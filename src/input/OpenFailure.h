#pragma once
#include <QString>
#include <exception>

#include "common/WorkbookError.h"

namespace orv {

// Why a file cannot be a workbook before any reader looks at it: it is missing, not a regular
// file (a folder, a device, a pipe) or empty. Empty when none of these holds.
QString FileKindProblem(const QString& path);

// Opens nothing but a regular file: throws EWorkbookFile with the cause otherwise.
void EnsureWorkbookFile(const QString& path);

// The refusal of a file that is no workbook to read, with its cause in Russian (Cause()).
class EWorkbookFile : public EWorkbookError {
public:
    explicit EWorkbookFile(const QString& cause);
};

// Why a file could not be opened, in Russian: by the failure the reader raised (`failure`, may
// be null) and by the file itself. MaybeInUse: the file may be held by another program (it
// cannot be read), or no cause is known.
struct OpenFailure {
    QString Cause;
    bool MaybeInUse = false;
};
OpenFailure OpenFailureOf(const QString& path, std::exception_ptr failure);

// The cause alone (the last line of the open-failure message).
QString OpenFailureCause(const QString& path, std::exception_ptr failure);

// The open-failure message: "Невозможно открыть файл …", the sentence that the file may be in
// use where that may be so, and the cause, one a line.
QString OpenFailureMessage(const QString& path, std::exception_ptr failure);

// The same message as one line of the log.
QString OpenFailureLogLine(const QString& path, std::exception_ptr failure);

}  // namespace orv
