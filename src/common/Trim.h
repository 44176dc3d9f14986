#pragma once
#include <QString>

namespace orv {

// Removes leading and trailing characters whose code is at most U+0020
// (spaces and control characters). The one trim used everywhere.
QString Trimmed(const QString& s);
// The same for a string no longer needed: returned as it is when there is nothing to trim.
QString Trimmed(QString&& s);

}  // namespace orv
