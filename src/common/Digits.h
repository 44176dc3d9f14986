#pragma once
#include <QChar>
#include <QString>

namespace orv {

// The digits of the book's texts are "0".."9" only: other scripts' digits and superscripts are
// letters like any other to the checks, the sums and the header match.
inline bool IsAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The digits "0".."9" of a text, in order.
QString DigitsOnly(const QString& s);

}  // namespace orv
