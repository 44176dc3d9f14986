#pragma once
#include <QString>

#include "common/CellValue.h"
#include "common/RegionalSettings.h"

namespace orv {

// Calendar parts of a date-time counted in days since 1899-12-30 (fraction = time of day).
struct DateTimeParts {
    int Year = 1899, Month = 12, Day = 30;
    int Hour = 0, Minute = 0, Second = 0, MSec = 0;
    int DayOfWeek = 0;  // 0 = Sunday
};
// Serials beyond this either way, and those not finite, decode as 1899-12-30 00:00 (day 0).
constexpr double kMaxDateSerial = 3.0e6;
DateTimeParts DecodeDateTime(double days);
// Days since 1899-12-30 of a calendar date (no range check).
double EncodeDate(int year, int month, int day);

// The general number text: at most 15 significant digits (halves away from zero on the
// 18-digit decimal expansion), no trailing zeros, no grouping, the regional decimal separator;
// plain notation from 0.0001 up to 10^15, else "1E20" / "1,5E-7".
QString GeneralNumberText(double x, QChar decimalSeparator);

// A date-time in a Windows pattern of the regional settings ("dd.MM.yyyy", "H:mm:ss"):
// d dd M MM MMM MMMM y yy yyyy h hh H HH m mm s ss t tt, quoted text literal.
QString FormatWindowsPattern(const QString& pattern, double days, const RegionalSettings& rs);

// The general value-to-text rule: empty for nothing/null, strings as they are (8-bit strings
// decoded with codePage), numbers by GeneralNumberText, dates as the short date form plus, when
// the time is not zero, a space and the long time form, Booleans "True"/"False".
QString ValueText(const CellValue& v, const RegionalSettings& rs, int codePage = 1251);
// The same text appended to `out`, without a string of its own in the common cases.
void AppendValueText(const CellValue& v, const RegionalSettings& rs, int codePage, QString& out);

}  // namespace orv
