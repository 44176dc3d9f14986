#pragma once
#include <QStringView>

namespace orv {

// Whether a number format shows dates or times: it holds a date or time code (d, m, y, h, s,
// AM/PM, A/P, or elapsed time [h] [m] [s]) outside quoted text, escaped characters, the
// characters after "_" and "*", and brackets (colours, conditions, locale tags).
bool FormatHasDateTimeCodes(QStringView format);

// The built-in formats of East-Asian versions of Excel (ids 27 to 36 and 50 to 58): dates, and
// times for 32 and 33, which a workbook may use without defining them.
inline bool IsEastAsianDateFormatId(int id) {
    return (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

}  // namespace orv
