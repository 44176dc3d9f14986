#pragma once
#include <QString>

namespace orv::xlsx {

// The base value type of a number format: what kind of value the format is meant for.
enum TBaseValueType { bvtNone, bvtGeneral, bvtDouble, bvtDate, bvtText, bvtInteger };

// By built-in identifier: 0 general; 1-13, 37-44, 48 double; 14-22, 45-47 date; 49 text;
// bvtNone for every other identifier.
TBaseValueType BaseValueTypeById(int id);

// By format text: a leading "[$...]" locale tag is dropped; empty or "General" is general, "@"
// text; a text with date or time codes (FormatHasDateTimeCodes) is a date format; otherwise
// double when it holds "," or ".", else integer.
TBaseValueType BaseValueTypeByText(const QString& format);

// Whether numbers shown with this format are dates: by identifier first, then by the text.
bool IsDateFormat(int id, const QString& format);

// A stored day serial as days since 1899-12-30. In the 1900 system serial 1 is 1900-01-01 and
// 60 the non-existent 1900-02-29 (taken as 1900-03-01); in the 1904 system 0 is 1904-01-01.
double DateFromSerial(double serial, bool date1904);

}  // namespace orv::xlsx
