#include "common/Digits.h"

namespace orv {

QString DigitsOnly(const QString& s) {
    QString digits;
    digits.reserve(s.size());
    for (QChar ch : s)
        if (IsAsciiDigit(ch)) digits.append(ch);
    return digits;
}

}  // namespace orv
