#pragma once
#include <QString>

namespace orv {

// Why a file could not be written, in Russian, from the system's error number: no right to
// write to the folder, the name too long, the disk full, … (`folder`: where the write was
// made). An error number without a sentence of its own gives the system's text (`reason`).
QString SaveFailureCause(int systemError, const QString& folder, const QString& reason);

// The log line of a file that was not saved: its path and the cause.
QString SaveFailureLine(const QString& path, const QString& cause);

}  // namespace orv
