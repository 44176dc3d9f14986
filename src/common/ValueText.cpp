#include "common/ValueText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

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

QString TwoDigits(int v) { return QString::number(v).rightJustified(2, QChar('0')); }

}  // namespace

DateTimeParts DecodeDateTime(double days) {
    DateTimeParts p;
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6) return p;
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

QString GeneralNumberText(double x, QChar sep) {
    if (std::isnan(x)) return QStringLiteral("NAN");
    if (std::isinf(x)) return x < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (x == 0) return QStringLiteral("0");
    // Whole numbers of up to 15 digits are their own text (line numbers, codes, most amounts).
    if (std::fabs(x) < 1e15 && x == std::trunc(x)) return QString::number(int64_t(x));
    // 18 significant digits of |x|: "d.ddddddddddddddddde+XX".
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(x),
                                   std::chars_format::scientific, 17);
    *res.ptr = 0;
    char digits[19];
    int nd = 0;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits[nd++] = *p;
    int e = std::atoi(p + 1);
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
    while (nd > 1 && digits[nd - 1] == '0') --nd;
    const int E = e + 1;  // x = 0.d1d2... * 10^E
    QString out;
    if (x < 0) out += QChar('-');
    if (E >= -3 && E <= 15) {
        if (E <= 0) {
            out += QChar('0');
            out += sep;
            for (int k = 0; k < -E; ++k) out += QChar('0');
            out += QString::fromLatin1(digits, nd);
        } else {
            for (int k = 0; k < E; ++k) out += QChar(k < nd ? digits[k] : '0');
            if (nd > E) {
                out += sep;
                out += QString::fromLatin1(digits + E, nd - E);
            }
        }
    } else {
        out += QChar(digits[0]);
        if (nd > 1) {
            out += sep;
            out += QString::fromLatin1(digits + 1, nd - 1);
        }
        out += QChar('E');
        if (e < 0) out += QChar('-');
        out += QString::number(std::abs(e));
    }
    return out;
}

QString FormatWindowsPattern(const QString& pattern, double days, const RegionalSettings& rs) {
    const DateTimeParts p = DecodeDateTime(days);
    QString out;
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = pattern.at(i);
        if (c == '\'' || c == '"') {
            qsizetype j = i + 1;
            while (j < n && pattern.at(j) != c) ++j;
            out += pattern.mid(i + 1, j - i - 1);
            i = j < n ? j + 1 : n;
            continue;
        }
        qsizetype j = i;
        while (j < n && pattern.at(j) == c) ++j;
        const int run = int(j - i);
        switch (c.unicode()) {
            case 'd':
                if (run == 1) out += QString::number(p.Day);
                else if (run == 2) out += TwoDigits(p.Day);
                else if (run == 3) out += rs.ShortDayNames[size_t(p.DayOfWeek)];
                else out += rs.LongDayNames[size_t(p.DayOfWeek)];
                break;
            case 'M':
                if (run == 1) out += QString::number(p.Month);
                else if (run == 2) out += TwoDigits(p.Month);
                else if (run == 3) out += rs.ShortMonthNames[size_t(p.Month - 1)];
                else out += rs.LongMonthNames[size_t(p.Month - 1)];
                break;
            case 'y':
                if (run <= 2) out += TwoDigits(p.Year % 100);
                else out += QString::number(p.Year).rightJustified(4, QChar('0'));
                break;
            case 'H':
                out += run == 1 ? QString::number(p.Hour) : TwoDigits(p.Hour);
                break;
            case 'h': {
                const int h12 = p.Hour % 12 == 0 ? 12 : p.Hour % 12;
                out += run == 1 ? QString::number(h12) : TwoDigits(h12);
                break;
            }
            case 'm':
                out += run == 1 ? QString::number(p.Minute) : TwoDigits(p.Minute);
                break;
            case 's':
                out += run == 1 ? QString::number(p.Second) : TwoDigits(p.Second);
                break;
            case 't':
                out += p.Hour < 12 ? rs.TimeAMString : rs.TimePMString;
                break;
            default:
                out += pattern.mid(i, run);
        }
        i = j;
    }
    return out;
}

QString ValueText(const CellValue& v, const RegionalSettings& rs, int codePage) {
    switch (v.Kind()) {
        case vkEmpty:
        case vkNull:
            return QString();
        case vkOleStr:
        case vkUString:
            return v.AsWide();
        case vkString: {
            const QByteArray a = v.AsAnsi();
            return DecodeCodePage(a, codePage);
        }
        case vkBoolean:
            return v.AsBool() ? QStringLiteral("True") : QStringLiteral("False");
        case vkDate: {
            const double d = v.AsDouble();
            QString s = FormatWindowsPattern(rs.ShortDateFormat, d, rs);
            const DateTimeParts p = DecodeDateTime(d);
            if (p.Hour || p.Minute || p.Second || p.MSec)
                s += QChar(' ') + FormatWindowsPattern(rs.LongTimeFormat, d, rs);
            return s;
        }
        default:
            if (v.IsNumeric()) return GeneralNumberText(v.AsDouble(), rs.DecimalSeparator);
            return QString();
    }
}

}  // namespace orv
