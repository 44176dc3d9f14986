#include "common/ValueText.h"

#include <QVarLengthArray>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

#include "common/CodePage.h"

namespace orv {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yy + (m <= 2));
}

constexpr int64_t kDelta1970 = 25569;  // days from 1899-12-30 to 1970-01-01

// Decimal digits of v written backwards from `end`; returns where they start (sign included).
char16_t* PutInteger(int64_t v, char16_t* end) {
    const bool negative = v < 0;
    uint64_t u = negative ? 0 - uint64_t(v) : uint64_t(v);
    do {
        *--end = char16_t('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (negative) *--end = '-';
    return end;
}

// A text being assembled: on the stack while it is short, made a string once at the end.
using TextBuffer = QVarLengthArray<QChar, 64>;

void Put(TextBuffer& out, QStringView text) { out.append(text.data(), text.size()); }

// The number's decimal text, left-padded with "0" to `width` characters (a sign counts as a
// character and stays after the padding, as Qt's rightJustified does).
void AppendPadded(TextBuffer& out, int64_t v, int width) {
    char16_t buf[24];
    char16_t* const end = buf + 24;
    const char16_t* begin = PutInteger(v, end);
    for (int k = int(end - begin); k < width; ++k) out.append(QLatin1Char('0'));
    out.append(reinterpret_cast<const QChar*>(begin), end - begin);
}

}  // namespace

DateTimeParts DecodeDateTime(double days) {
    DateTimeParts p;
    if (!std::isfinite(days) || std::fabs(days) > kMaxDateSerial) return p;
    double whole = std::trunc(days);
    int64_t ms = std::llround(std::fabs(days - whole) * 86400000.0);
    if (ms >= 86400000) {  // the fraction rounded up to a whole day
        ms -= 86400000;
        whole += days < 0 ? -1 : 1;
    }
    const int64_t z = int64_t(whole) - kDelta1970;
    CivilFromDays(z, p.Year, p.Month, p.Day);
    p.DayOfWeek = int(((z % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
    p.Hour = int(ms / 3600000);
    p.Minute = int(ms / 60000 % 60);
    p.Second = int(ms / 1000 % 60);
    p.MSec = int(ms % 1000);
    return p;
}

double EncodeDate(int year, int month, int day) {
    return double(DaysFromCivil(year, unsigned(month), unsigned(day)) + kDelta1970);
}

namespace {
constexpr double kDays1904 = 1462;       // 1899-12-30 to 1904-01-01
constexpr double kLastSerial = 2958466;  // the day after 31.12.9999 in the 1900 system
}  // namespace

bool IsDateSerial(double serial, bool date1904) {
    if (!std::isfinite(serial) || serial < 0) return false;
    if (date1904) return serial + kDays1904 < kLastSerial;
    return serial < kLastSerial && !(serial >= 60 && serial < 61);
}

double DateSerialDays(double serial, bool date1904) {
    if (date1904) return serial + kDays1904;
    if (serial < 1 || serial >= 61) return serial;
    return serial + 1;  // Excel counts a 29 February 1900
}

namespace {

using NumberText = ValueTextRoom;

// Whole numbers of up to 15 digits are their own text (line numbers, codes, most amounts).
QStringView WholeNumberText(double x, NumberText& text) {
    return text.From(PutInteger(int64_t(x), text.End()));
}

// Amounts of whole kopecks (|x| < 10^13, not whole): when m / 100 reads back as x, that decimal
// lies within half a unit of x's last bit and has at most 15 digits, so it is x rounded to 15
// digits. Nothing for any other number.
std::optional<QStringView> KopecksText(double x, QChar sep, NumberText& text) {
    const int64_t m = std::llround(x * 100);
    if (double(m) / 100 != x) return std::nullopt;
    const uint64_t a = m < 0 ? 0 - uint64_t(m) : uint64_t(m);
    char16_t* begin = text.End();
    const unsigned cents = unsigned(a % 100);  // not 0: x is not whole
    if (cents % 10 != 0) *--begin = char16_t('0' + cents % 10);
    *--begin = char16_t('0' + cents / 10);
    *--begin = sep.unicode();
    begin = PutInteger(int64_t(a / 100), begin);
    if (m < 0) *--begin = '-';
    return text.From(begin);
}

// Significant decimal digits of a positive number: |x| = d1.d2d3... * 10^Exponent.
struct Digits {
    char Digit[19];
    int Count = 0;
    int Exponent = 0;
};

// The digits of |x| in scientific notation, the shortest that reads back as x (precision
// < 0) or `precision` + 1 of them; at most 18 are kept.
Digits ScientificDigits(double a, int precision) {
    char buf[40];
    const auto res =
        precision < 0
            ? std::to_chars(buf, buf + sizeof buf - 1, a, std::chars_format::scientific)
            : std::to_chars(buf, buf + sizeof buf - 1, a, std::chars_format::scientific, precision);
    *res.ptr = 0;
    Digits d;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9' && d.Count < 18) d.Digit[d.Count++] = *p;
    d.Exponent = std::atoi(p + 1);
    return d;
}

// Rounds 18 digits to 15, halves away from zero.
void RoundTo15Digits(Digits& d) {
    if (d.Digit[15] >= '5') {
        int i = 14;
        while (i >= 0 && d.Digit[i] == '9') d.Digit[i--] = '0';
        if (i < 0) {
            d.Digit[0] = '1';
            for (int k = 1; k < 15; ++k) d.Digit[k] = '0';
            ++d.Exponent;
        } else {
            ++d.Digit[i];
        }
    }
    d.Count = 15;
}

// The digits the general form shows of |x|: at most 15, trailing zeros dropped. The shortest
// decimal that reads back as x, when it has at most 15 significant digits, lies within 1.1
// units of the 16th digit of x, so rounding x to 15 digits gives exactly it. Only longer ones
// (and subnormal x, whose units are coarser) need the 18-digit expansion and the rounding.
Digits ShownDigits(double x) {
    const double a = std::fabs(x);
    Digits d = ScientificDigits(a, -1);
    if (d.Count > 15 || a < std::numeric_limits<double>::min()) {
        d = ScientificDigits(a, 17);
        RoundTo15Digits(d);
    }
    while (d.Count > 1 && d.Digit[d.Count - 1] == '0') --d.Count;
    return d;
}

// "0,000ddd", "ddd,ddd" or "ddd000" for 10^-4 <= |x| < 10^15, written at `out`; returns the end.
char16_t* PutPlainNotation(const Digits& d, QChar sep, char16_t* out) {
    const int E = d.Exponent + 1;  // |x| = 0.d1d2... * 10^E
    if (E <= 0) {
        *out++ = '0';
        *out++ = sep.unicode();
        for (int k = 0; k < -E; ++k) *out++ = '0';
        for (int k = 0; k < d.Count; ++k) *out++ = char16_t(d.Digit[k]);
        return out;
    }
    for (int k = 0; k < E; ++k) *out++ = char16_t(k < d.Count ? d.Digit[k] : '0');
    if (d.Count > E) {
        *out++ = sep.unicode();
        for (int k = E; k < d.Count; ++k) *out++ = char16_t(d.Digit[k]);
    }
    return out;
}

// "d,dddE20" or "dE-7", written at `out`; returns the end.
char16_t* PutScientificNotation(const Digits& d, QChar sep, char16_t* out) {
    *out++ = char16_t(d.Digit[0]);
    if (d.Count > 1) {
        *out++ = sep.unicode();
        for (int k = 1; k < d.Count; ++k) *out++ = char16_t(d.Digit[k]);
    }
    *out++ = 'E';
    if (d.Exponent < 0) *out++ = '-';
    char16_t exponent[8];
    char16_t* const end = exponent + 8;
    for (const char16_t* e = PutInteger(std::abs(d.Exponent), end); e != end; ++e) *out++ = *e;
    return out;
}

// The general number text of any x, written into `text` (or a constant); the view is valid as
// long as `text` is.
QStringView GeneralNumberView(double x, QChar sep, NumberText& text) {
    if (std::isnan(x)) return u"NAN";
    if (std::isinf(x)) return x < 0 ? QStringView(u"-INF") : QStringView(u"INF");
    if (x == 0) return u"0";
    if (std::fabs(x) < 1e15 && x == std::trunc(x)) return WholeNumberText(x, text);
    if (std::fabs(x) < 1e13)
        if (const std::optional<QStringView> kopecks = KopecksText(x, sep, text)) return *kopecks;
    const Digits d = ShownDigits(x);
    char16_t* out = text.Units;
    if (x < 0) *out++ = '-';
    const int E = d.Exponent + 1;
    out = E >= -3 && E <= 15 ? PutPlainNotation(d, sep, out) : PutScientificNotation(d, sep, out);
    return QStringView(text.Units, out - text.Units);
}

}  // namespace

QString GeneralNumberText(double x, QChar sep) {
    NumberText text;
    return GeneralNumberView(x, sep, text).toString();
}

QString FormatWindowsPattern(const QString& pattern, double days, const RegionalSettings& rs) {
    const DateTimeParts p = DecodeDateTime(days);
    TextBuffer out;
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = pattern.at(i);
        if (c == '\'' || c == '"') {
            qsizetype j = i + 1;
            while (j < n && pattern.at(j) != c) ++j;
            Put(out, QStringView(pattern).mid(i + 1, j - i - 1));
            i = j < n ? j + 1 : n;
            continue;
        }
        qsizetype j = i;
        while (j < n && pattern.at(j) == c) ++j;
        const int run = int(j - i);
        switch (c.unicode()) {
            case 'd':
                if (run <= 2)
                    AppendPadded(out, p.Day, run);
                else if (run == 3)
                    Put(out, rs.ShortDayNames[size_t(p.DayOfWeek)]);
                else
                    Put(out, rs.LongDayNames[size_t(p.DayOfWeek)]);
                break;
            case 'M':
                if (run <= 2)
                    AppendPadded(out, p.Month, run);
                else if (run == 3)
                    Put(out, rs.ShortMonthNames[size_t(p.Month - 1)]);
                else
                    Put(out, rs.LongMonthNames[size_t(p.Month - 1)]);
                break;
            case 'y':
                if (run <= 2)
                    AppendPadded(out, p.Year % 100, 2);
                else
                    AppendPadded(out, p.Year, 4);
                break;
            case 'H':
                AppendPadded(out, p.Hour, run == 1 ? 1 : 2);
                break;
            case 'h': {
                const int h12 = p.Hour % 12 == 0 ? 12 : p.Hour % 12;
                AppendPadded(out, h12, run == 1 ? 1 : 2);
                break;
            }
            case 'm':
                AppendPadded(out, p.Minute, run == 1 ? 1 : 2);
                break;
            case 's':
                AppendPadded(out, p.Second, run == 1 ? 1 : 2);
                break;
            case 't':
                Put(out, p.Hour < 12 ? rs.TimeAMString : rs.TimePMString);
                break;
            default:
                Put(out, QStringView(pattern).mid(i, run));
        }
        i = j;
    }
    return QString(out.constData(), out.size());
}

namespace {

// The common short date form "dd.MM.yyyy" written directly into `text` (the pattern walk costs
// far more than the date itself); false for any other pattern or a year outside 1..9999.
bool DottedDate(const QString& pattern, const DateTimeParts& p, char16_t (&text)[10]) {
    if (p.Year < 1 || p.Year > 9999 || pattern != QLatin1String("dd.MM.yyyy")) return false;
    const char16_t digits[10] = {char16_t('0' + p.Day / 10),
                                 char16_t('0' + p.Day % 10),
                                 u'.',
                                 char16_t('0' + p.Month / 10),
                                 char16_t('0' + p.Month % 10),
                                 u'.',
                                 char16_t('0' + p.Year / 1000),
                                 char16_t('0' + p.Year / 100 % 10),
                                 char16_t('0' + p.Year / 10 % 10),
                                 char16_t('0' + p.Year % 10)};
    std::memcpy(text, digits, sizeof text);
    return true;
}

}  // namespace

QString ValueText(const CellValue& v, const RegionalSettings& rs, int codePage) {
    // A wide text is its own value text: handed on without a copy.
    if (v.Kind() == vkOleStr || v.Kind() == vkUString) return v.AsWide();
    QString out;
    AppendValueText(v, rs, codePage, out);
    return out;
}

std::optional<QStringView> ScalarValueText(const CellValue& v, const RegionalSettings& rs,
                                           ValueTextRoom& room) {
    switch (v.Kind()) {
        case vkEmpty:
        case vkNull:
        case vkOleStr:
        case vkUString:
        case vkString:
            return std::nullopt;
        case vkBoolean:
            return v.AsBool() ? QStringView(u"True") : QStringView(u"False");
        case vkDate: {
            const double d = v.AsDouble();
            if (d >= 0 && d < 1) return std::nullopt;  // a time of day
            const DateTimeParts p = DecodeDateTime(d);
            if (p.Hour || p.Minute || p.Second || p.MSec) return std::nullopt;
            char16_t dotted[10];
            if (!DottedDate(rs.ShortDateFormat, p, dotted)) return std::nullopt;
            std::memcpy(room.Units, dotted, sizeof dotted);
            return QStringView(room.Units, 10);
        }
        default:
            if (!v.IsNumeric()) return std::nullopt;
            return GeneralNumberView(v.AsDouble(), rs.DecimalSeparator, room);
    }
}

void AppendValueText(const CellValue& v, const RegionalSettings& rs, int codePage, QString& out) {
    switch (v.Kind()) {
        case vkEmpty:
        case vkNull:
            return;
        case vkOleStr:
        case vkUString:
            if (const QString* s = v.WideText()) out += *s;
            return;
        case vkString:
            if (const QByteArray* a = v.AnsiBytes()) {
                if (codePage == kLatin1CodePage) {
                    out += QLatin1String(*a);
                    return;
                }
                if (codePage != 1251 && codePage != 0) {
                    out += DecodeCodePage(*a, codePage);
                    return;
                }
                // windows-1251 decoded straight into the text.
                const qsizetype at = out.size();
                out.resize(at + a->size());
                DecodeCp1251(a->constData(), a->size(),
                             reinterpret_cast<char16_t*>(out.data()) + at);
            }
            return;
        case vkBoolean:
            out += v.AsBool() ? QLatin1String("True") : QLatin1String("False");
            return;
        case vkDate: {
            const double d = v.AsDouble();
            const DateTimeParts p = DecodeDateTime(d);
            // A time of day without a date (day 0): the time alone, as a date it is not.
            if (d >= 0 && d < 1) {
                out += FormatWindowsPattern(rs.LongTimeFormat, d, rs);
                return;
            }
            char16_t dotted[10];
            if (DottedDate(rs.ShortDateFormat, p, dotted))
                out.append(reinterpret_cast<const QChar*>(dotted), 10);
            else
                out += FormatWindowsPattern(rs.ShortDateFormat, d, rs);
            if (p.Hour || p.Minute || p.Second || p.MSec) {
                out += QLatin1Char(' ');
                out += FormatWindowsPattern(rs.LongTimeFormat, d, rs);
            }
            return;
        }
        default:
            if (v.IsNumeric()) {
                NumberText text;
                out += GeneralNumberView(v.AsDouble(), rs.DecimalSeparator, text);
            }
    }
}

}  // namespace orv
