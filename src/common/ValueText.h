#pragma once
#include <QString>
#include <QStringView>
#include <optional>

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

// A number under a date format is a date when it names one (README, "Values and their texts"):
// a serial of the workbook's date system from 0 up to 31.12.9999, other than 60 in the 1900
// system (the 29 February 1900 that never was). Any other stays a number, so that a mistake
// shows as a number rather than as a plausible date.
bool IsDateSerial(double serial, bool date1904);
// The date-time (days since 1899-12-30) of a serial: in the 1900 system 1 is 1900-01-01 and the
// days before 1 March 1900 are Excel's; below 1 it is a time of day, on 1899-12-30 (the day
// that a value text leaves out). In the 1904 system 0 is 1904-01-01.
double DateSerialDays(double serial, bool date1904);

// The general number text: at most 15 significant digits (halves away from zero on the
// 18-digit decimal expansion), no trailing zeros, no grouping, the regional decimal separator;
// plain notation from 0.0001 up to 10^15, else "1E20" / "1,5E-7".
QString GeneralNumberText(double x, QChar decimalSeparator);

// A date-time in a Windows pattern of the regional settings ("dd.MM.yyyy", "H:mm:ss"):
// d dd M MM MMM MMMM y yy yyyy h hh H HH m mm s ss t tt, quoted text literal.
QString FormatWindowsPattern(const QString& pattern, double days, const RegionalSettings& rs);

// Room for the value text of a number or a date, so that it needs no string of its own.
// The longest general number, "-1,23456789012345E-308", takes 22 units; integers are written
// backwards from the end, other forms forwards from the start.
struct ValueTextRoom {
    static constexpr int kSize = 48;
    char16_t Units[kSize];
    char16_t* End() { return Units + kSize; }
    // The text from `begin` to the end of the room.
    QStringView From(const char16_t* begin) const {
        return QStringView(begin, Units + kSize - begin);
    }
};
// The value text of a number, a Boolean or a date of the short form without a time, written
// into `room` (or a constant); nothing for any other value. Such a text never begins or ends
// with a character up to U+0020.
std::optional<QStringView> ScalarValueText(const CellValue& v, const RegionalSettings& rs,
                                           ValueTextRoom& room);

// The general value-to-text rule: empty for nothing/null, strings as they are (8-bit strings
// decoded with codePage), numbers by GeneralNumberText, dates as the short date form plus, when
// the time is not zero, a space and the long time form, Booleans "True"/"False".
QString ValueText(const CellValue& v, const RegionalSettings& rs, int codePage = 1251);
// The same text appended to `out`, without a string of its own in the common cases.
void AppendValueText(const CellValue& v, const RegionalSettings& rs, int codePage, QString& out);

}  // namespace orv
