#pragma once
#include <QString>

#include "common/CellValue.h"
#include "common/RegionalSettings.h"

// The display text of a cell: number formats rewritten into the format language of our own
// number and date-time formatters, formatted with explicit regional settings. Pure functions.
namespace orv::xls {

// The class of a number format by which the reader decides whether a number is a date.
enum class TBaseValueType { None, General, Double, Date, Text, Integer };

// "general", "double", "date", "text", "integer"; empty for None.
QString BaseValueTypeName(TBaseValueType t);

// By built-in identifier: 0 general; 1..13, 37..44, 48 double; 14..22, 45..47 date; 49 text;
// None for every other identifier.
TBaseValueType BaseValueTypeByIfmt(int ifmt);
// By format text (a leading "[$...]" locale tag is ignored).
TBaseValueType BaseValueTypeByText(const QString& f);

// The format a built-in identifier stands for under the regional settings (used when a
// workbook built in memory gives no text); empty for identifiers without one.
QString RegionalBuiltInFormat(int ifmt, const RegionalSettings& rs);

// The text a spreadsheet shows for a value under a format (identifier and text); 8-bit strings
// are decoded with codePage, elapsed times counted in the workbook's date system.
QString ValueToDisplayText(const CellValue& value, int ifmt, const QString& formatText,
                           const RegionalSettings& rs, int codePage, bool date1904 = false);

// A number under a number format of up to three sections (percent, sections, padding,
// brackets and fractions handled, then the number formatter).
QString NumberText(const QString& f, double x, const RegionalSettings& rs);
// A date-time under a date format (elapsed-time tokens and "mmmmm" handled, then the
// date-time formatter).
// The time is rounded to the second shown (to the millisecond where the format shows a
// fraction); an elapsed-time token ([h], [hh], [mm], [ss], any letter case) counts the whole
// hours, minutes or seconds of the serial the date-time x stands for in the date system.
QString DateText(const QString& f, double x, const RegionalSettings& rs, bool date1904 = false);

// The fraction of x for the denominator part s of a "?/s" format ("?", "??", "???" or a
// whole number); empty when the fraction part is 0. std::invalid_argument when s is neither.
QString FractionText(const QString& s, double x);

// The number formatter for one section: 0 # . , E+ E- e+ e- and quoted literals.
QString FormatNumber(const QString& f, double x, const RegionalSettings& rs);
// The date-time formatter: d m y h n s z t c am/pm a/p ampm aaa aaaa e g / : and literals.
QString FormatDateTime(const QString& f, double x, const RegionalSettings& rs);

// A number stored in the file with a date format → days since 1899-12-30. In the 1900 system
// serial 1 is 1900-01-01 and the non-existent 1900-02-29 (serial 60) maps to 1900-03-01; in
// the 1904 system serial 0 is 1904-01-01.
double DateSerialToDateTime(double serial, bool date1904);

}  // namespace orv::xls
