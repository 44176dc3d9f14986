#pragma once
#include <QString>
#include <Qt>

namespace orv {

// The key filter of the correction-number field: a typed character is let through when it is a
// decimal digit or Backspace, or Ctrl+V, Ctrl+C, Ctrl+X or Ctrl+A. A "." is dropped: the number
// is a whole one. Keys that type no character (arrows, Delete, Home, Tab, Escape) are not
// filtered.
bool CorrNoKeyAccepted(int key, const QString& text, Qt::KeyboardModifiers modifiers);

// The correction number as an integer: an optional sign and decimal digits, nothing else.
// False (and n untouched) for any other text, the empty one included.
bool CorrNoToInt(const QString& text, int& n);

}  // namespace orv
