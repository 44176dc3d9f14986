/*
 * Decides what kind of value a number format is meant for, first by its built-in identifier and
 * then by its format text. IsDateFormat combines the two so the style reader can mark which cell
 * formats turn stored numbers into dates, and DateFromSerial converts such numbers.
 */
#include "xlsx/XLSXNumberFormat.h"

#include "common/FormatCodes.h"
#include "common/ValueText.h"

namespace orv::xlsx {

namespace {

// Equal when ASCII letters are compared without regard to case (other characters exactly).
bool AsciiEqualNoCase(const QString& a, const char* lower) {
    // Walks the lower-case pattern; a shorter text fails as soon as it runs out.
    qsizetype i = 0;
    for (; lower[i]; ++i) {
        if (i >= a.size()) return false;
        char16_t c = a.at(i).unicode();
        // Only ASCII capitals are folded, so "GENERAL" matches but accented letters must match
        // exactly.
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
        if (c != char16_t(static_cast<unsigned char>(lower[i]))) return false;
    }
    // The lengths must also agree: "generals" does not match "general".
    return i == a.size();
}

}  // namespace

TBaseValueType BaseValueTypeById(int id) {
    if (id == 0) return bvtGeneral;
    // Every identifier outside these listed ranges falls through to bvtNone, which IsDateFormat
    // treats as unknown.
    if ((id >= 1 && id <= 13) || (id >= 37 && id <= 44) || id == 48) return bvtDouble;
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47)) return bvtDate;
    if (id == 49) return bvtText;
    return bvtNone;
}

TBaseValueType BaseValueTypeByText(const QString& format) {
    QString f = format;
    // Drops a locale tag such as "[$-409]" and keeps what follows "]"; a tag without "]" is kept
    // whole.
    if (f.startsWith(QLatin1String("[$"))) {
        const qsizetype close = f.indexOf(QLatin1Char(']'));
        if (close >= 0) f = f.mid(close + 1);
    }
    if (f.isEmpty()) return bvtGeneral;
    // "General", also with padding after it ("General_)")
    if (AsciiEqualNoCase(f.left(7), "general")) return bvtGeneral;
    if (f == QLatin1String("@")) return bvtText;
    if (FormatHasDateTimeCodes(f)) return bvtDate;
    // Any separator makes it a double format: "#,##0" and "0.00" are both doubles, while "0" is an
    // integer.
    if (f.contains(QLatin1Char(',')) || f.contains(QLatin1Char('.'))) return bvtDouble;
    return bvtInteger;
}

bool IsDateFormat(int id, const QString& format) {
    // An East-Asian built-in id the workbook defines goes by its definition.
    if (IsEastAsianDateFormatId(id))
        return format.isEmpty() || BaseValueTypeByText(format) == bvtDate;
    const TBaseValueType byId = BaseValueTypeById(id);
    // An identifier with a known built-in type wins; only an unknown one, such as a custom 164, is
    // judged by its text.
    return (byId != bvtNone ? byId : BaseValueTypeByText(format)) == bvtDate;
}

double DateFromSerial(double serial, bool date1904) { return DateSerialDays(serial, date1904); }

}  // namespace orv::xlsx
