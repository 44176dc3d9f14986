#pragma once
#include <QChar>
#include <QString>
#include <optional>

namespace orv {

// The digits of the book's texts are "0".."9" only: other scripts' digits and superscripts are
// letters like any other to the checks, the sums and the header match.
inline bool IsAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The digits "0".."9" of a text, in order.
QString DigitsOnly(const QString& s);

// The whole number a text holds: an optional "+" or "-" and the digits "0".."9", nothing else
// (no spaces), within the range of int; nothing for any other text, the empty one included.
// The one integer parse of the correction numbers, in the window, the CLI and the writer.
std::optional<int> IntegerOf(const QString& text);

}  // namespace orv
