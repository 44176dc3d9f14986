#include "common/ValueText.h"

#include <QVarLengthArray>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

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

// The general number text, written into `text` (or a constant); the view is valid as long as
// `text` is.
QStringView GeneralNumberView(double x, QChar sep, char16_t (&text)[48]) {
    if (std::isnan(x)) return u"NAN";
    if (std::isinf(x)) return x < 0 ? QStringView(u"-INF") : QStringView(u"INF");
    if (x == 0) return u"0";
    // Whole numbers of up to 15 digits are their own text (line numbers, codes, most amounts).
    if (std::fabs(x) < 1e15 && x == std::trunc(x)) {
        const char16_t* begin = PutInteger(int64_t(x), text + 48);
        return QStringView(begin, text + 48 - begin);
    }
    // Amounts of whole kopecks: when m / 100 reads back as x, that decimal lies within half a
    // unit of x's last bit and has at most 15 digits, so it is x rounded to 15 digits.
    if (std::fabs(x) < 1e13) {
        const int64_t m = std::llround(x * 100);
        if (double(m) / 100 == x) {
            const uint64_t a = m < 0 ? 0 - uint64_t(m) : uint64_t(m);
            char16_t* const end = text + 48;
            char16_t* begin = end;
            const unsigned cents = unsigned(a % 100);  // not 0: x is not whole
            if (cents % 10 != 0) *--begin = char16_t('0' + cents % 10);
            *--begin = char16_t('0' + cents / 10);
            *--begin = sep.unicode();
            begin = PutInteger(int64_t(a / 100), begin);
            if (m < 0) *--begin = '-';
            return QStringView(begin, end - begin);
        }
    }
    // The shortest decimal that reads back as x: when it has at most 15 significant digits it
    // lies within 1.1 units of the 16th digit of x, so rounding x to 15 digits gives exactly
    // it. Only longer ones (and subnormal x, whose units are coarser) need the 18-digit
    // expansion and the rounding below.
    char buf[40];
    auto res =
        std::to_chars(buf, buf + sizeof buf - 1, std::fabs(x), std::chars_format::scientific);
    *res.ptr = 0;
    char digits[19];
    int nd = 0;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9' && nd < 18) digits[nd++] = *p;
    int e = std::atoi(p + 1);
    if (nd > 15 || std::fabs(x) < std::numeric_limits<double>::min()) {
        // 18 significant digits of |x|: "d.ddddddddddddddddde+XX".
        res = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(x), std::chars_format::scientific,
                            17);
        *res.ptr = 0;
        nd = 0;
        for (p = buf; *p && *p != 'e'; ++p)
            if (*p >= '0' && *p <= '9') digits[nd++] = *p;
        e = std::atoi(p + 1);
        // Round to 15 digits, halves away from zero.
        if (digits[15] >= '5') {
            int i = 14;
            while (i >= 0 && digits[i] == '9') digits[i--] = '0';
            if (i < 0) {
                digits[0] = '1';
                for (int k = 1; k < 15; ++k) digits[k] = '0';
                ++e;
            } else {
                ++digits[i];
            }
        }
        nd = 15;
    }
    while (nd > 1 && digits[nd - 1] == '0') --nd;
    const int E = e + 1;  // x = 0.d1d2... * 10^E
    int n = 0;
    if (x < 0) text[n++] = '-';
    if (E >= -3 && E <= 15) {
        if (E <= 0) {
            text[n++] = '0';
            text[n++] = sep.unicode();
            for (int k = 0; k < -E; ++k) text[n++] = '0';
            for (int k = 0; k < nd; ++k) text[n++] = char16_t(digits[k]);
        } else {
            for (int k = 0; k < E; ++k) text[n++] = char16_t(k < nd ? digits[k] : '0');
            if (nd > E) {
                text[n++] = sep.unicode();
                for (int k = E; k < nd; ++k) text[n++] = char16_t(digits[k]);
            }
        }
    } else {
        text[n++] = char16_t(digits[0]);
        if (nd > 1) {
            text[n++] = sep.unicode();
            for (int k = 1; k < nd; ++k) text[n++] = char16_t(digits[k]);
        }
        text[n++] = 'E';
        if (e < 0) text[n++] = '-';
        char16_t* const end = text + 48;
        const char16_t* begin = PutInteger(std::abs(e), end);
        while (begin != end) text[n++] = *begin++;
    }
    return QStringView(text, n);
}

}  // namespace

QString GeneralNumberText(double x, QChar sep) {
    char16_t text[48];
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
                char16_t text[48];
                out += GeneralNumberView(v.AsDouble(), rs.DecimalSeparator, text);
            }
    }
}

}  // namespace orv
