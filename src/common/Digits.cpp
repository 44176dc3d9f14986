/*
 * Extracts the ASCII digits of a text and parses a strict signed decimal integer.
 */
#include "common/Digits.h"

namespace orv {

QString DigitsOnly(const QString& s) {
    QString digits;
    digits.reserve(s.size());
    for (QChar ch : s)
        if (IsAsciiDigit(ch)) digits.append(ch);
    return digits;
}

std::optional<int> IntegerOf(const QString& text) {
    qsizetype i = 0;
    if (!text.isEmpty() && (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-'))) i = 1;
    // A lone "+" or "-" is refused, and so is the empty text.
    if (i >= text.size()) return std::nullopt;
    for (qsizetype k = i; k < text.size(); ++k)
        if (!IsAsciiDigit(text[k])) return std::nullopt;
    bool ok = false;
    // The loop above has already refused any character that is not a digit, so this fails only on
    // overflow, e.g. "2147483648".
    const int value = text.toInt(&ok, 10);  // refuses values outside int
    if (!ok) return std::nullopt;
    return value;
}

}  // namespace orv
