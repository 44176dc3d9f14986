#pragma once
#include <QStringView>

namespace orv {

// Whether a number format shows dates or times: it holds a date or time code (d, m, y, h, s,
// AM/PM, A/P, or elapsed time [h] [m] [s]) outside quoted text, escaped characters, the
// characters after "_" and "*", and brackets (colours, conditions, locale tags).
bool FormatHasDateTimeCodes(QStringView format);

}  // namespace orv
