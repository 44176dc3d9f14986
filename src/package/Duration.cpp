/*
 * Converts an ISO 8601 duration's text into a count of days, summing each amount-and-unit pair as
 * seconds and dividing by 86400 at the end.
 */
#include "package/Duration.h"

#include "common/ValueText.h"

namespace orv::package {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A decimal number with an optional fraction ("27", "0.000") at p.
bool ReadAmount(const char*& p, const char* end, double& v) {
    const char* start = p;
    v = 0;
    int digits = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        // More than 15 whole-number digits are refused, so the integer part stays exact in a
        // double.
        if (++digits > 15) return false;
        v = v * 10 + (*p - '0');
    }
    if (p < end && *p == '.') {
        const char* f = ++p;
        double scale = 0.1;
        for (; p < end && *p >= '0' && *p <= '9'; ++p, scale /= 10) v += (*p - '0') * scale;
        // A point with no digits after it, as in "5.", is refused.
        if (p == f) return false;
    }
    return p != start;
}

}  // namespace

bool ParseIsoDuration(const char* b, const char* e, double& days) {
    while (b < e && IsBlank(*b)) ++b;
    while (e > b && IsBlank(e[-1])) --e;
    const char* p = b;
    const bool negative = p < e && *p == '-';
    if (negative) ++p;
    if (p == e || *p++ != 'P') return false;
    double seconds = 0;
    bool any = false, inTime = false;
    while (p < e) {
        if (*p == 'T') {
            if (inTime) return false;
            inTime = true;
            ++p;
            continue;
        }
        double n = 0;
        if (!ReadAmount(p, e, n) || p == e) return false;
        const char unit = *p++;
        // D counts only before the T, and H, M and S only after it, so years and months fail.
        // Example: "P1DT12H" gives 129600 seconds, which is 1.5 days.
        if (!inTime && unit == 'D')
            seconds += n * 86400;
        else if (inTime && unit == 'H')
            seconds += n * 3600;
        else if (inTime && unit == 'M')
            seconds += n * 60;
        else if (inTime && unit == 'S')
            seconds += n;
        else
            return false;
        any = true;
    }
    // A bare "P" or "PT" with no amounts is refused.
    if (!any || seconds > 86400.0 * kMaxDateSerial) return false;
    days = (negative ? -seconds : seconds) / 86400.0;
    return true;
}

}  // namespace orv::package
