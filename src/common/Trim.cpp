/*
 * Trims characters up to U+0020 from both ends by moving two indices inward, then slicing once.
 */
#include "common/Trim.h"

#include <utility>

namespace orv {

QString Trimmed(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 0x20) ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20) --e;
    // A string with nothing to trim is returned as it is, without building a substring.
    if (b == 0 && e == s.size()) return s;
    return s.mid(b, e - b);
}

QString Trimmed(QString&& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 0x20) ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20) --e;
    if (b == 0 && e == s.size()) return std::move(s);
    return s.mid(b, e - b);
}

}  // namespace orv
