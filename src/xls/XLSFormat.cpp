#include "xls/XLSFormat.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "common/CodePage.h"
#include "common/FormatCodes.h"
#include "common/ValueText.h"
#include "xls/XLSFormatStr.h"

namespace orv::xls {

namespace {

QString Quoted(const QString& s) { return QChar('"') + s + QChar('"'); }

// Halves to the even neighbour.
double RoundEven(double v) { return std::nearbyint(v); }

// |x| as 0.d1d2...d18 × 10^E (18 significant digits); empty digits for 0.
struct TDecimal {
    std::string Digits;
    int E = 0;
};

TDecimal Expand(double ax) {
    TDecimal r;
    if (ax == 0) return r;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17e", ax);
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') r.Digits += *p;
    r.E = std::atoi(p + 1) + 1;
    return r;
}

// Rounds to `decimals` places, halves away from zero: the integer digits (no leading zeros,
// empty for 0) and exactly `decimals` decimal digits.
void RoundFixed(TDecimal d, int decimals, std::string& intPart, std::string& decPart) {
    intPart.clear();
    decPart.clear();
    if (!d.Digits.empty()) {
        const int keep = d.E + decimals;
        if (keep < 0) {
            d.Digits.clear();
        } else if (keep < int(d.Digits.size())) {
            const bool up = d.Digits[std::size_t(keep)] >= '5';
            d.Digits.resize(std::size_t(keep));
            if (up) {
                int i = keep - 1;
                while (i >= 0 && d.Digits[std::size_t(i)] == '9') d.Digits[std::size_t(i--)] = '0';
                if (i < 0) {
                    d.Digits.insert(d.Digits.begin(), '1');
                    ++d.E;
                } else {
                    ++d.Digits[std::size_t(i)];
                }
            }
        }
    }
    if (d.Digits.empty()) {
        decPart.assign(std::size_t(decimals), '0');
        return;
    }
    // Place the digits around the decimal point.
    std::string all = d.Digits;
    int e = d.E;
    if (e < 0) {
        all.insert(0, std::size_t(-e), '0');
        e = 0;
    }
    if (int(all.size()) < e + decimals) all.append(std::size_t(e + decimals) - all.size(), '0');
    intPart = all.substr(0, std::size_t(e));
    decPart = all.substr(std::size_t(e), std::size_t(decimals));
    const std::size_t nz = intPart.find_first_not_of('0');
    intPart = nz == std::string::npos ? std::string() : intPart.substr(nz);
}

QString TwoDigits(int v) { return QString::number(v).rightJustified(2, QChar('0')); }

bool StartsWithCI(const QString& f, qsizetype at, const char* what) {
    const QString w = QString::fromLatin1(what);
    return f.mid(at, w.size()).compare(w, Qt::CaseInsensitive) == 0;
}

QString DateTimeFormatted(const QString& f, double x, const RegionalSettings& rs, int depth);

}  // namespace

QString BaseValueTypeName(TBaseValueType t) {
    switch (t) {
        case TBaseValueType::General:
            return QStringLiteral("general");
        case TBaseValueType::Double:
            return QStringLiteral("double");
        case TBaseValueType::Date:
            return QStringLiteral("date");
        case TBaseValueType::Text:
            return QStringLiteral("text");
        case TBaseValueType::Integer:
            return QStringLiteral("integer");
        default:
            return QString();
    }
}

TBaseValueType BaseValueTypeByIfmt(int ifmt) {
    if (ifmt == 0) return TBaseValueType::General;
    if ((ifmt >= 1 && ifmt <= 13) || (ifmt >= 37 && ifmt <= 44) || ifmt == 48)
        return TBaseValueType::Double;
    if ((ifmt >= 14 && ifmt <= 22) || (ifmt >= 45 && ifmt <= 47)) return TBaseValueType::Date;
    if (ifmt == 49) return TBaseValueType::Text;
    if (IsEastAsianDateFormatId(ifmt)) return TBaseValueType::Date;
    return TBaseValueType::None;
}

TBaseValueType BaseValueTypeByText(const QString& text) {
    // Views, not copies: this runs for every number cell shown with its format.
    QStringView f = text;
    if (f.startsWith(u"[$") && f.contains(u']')) f = f.mid(f.indexOf(u']') + 1);
    if (f.isEmpty() || f == u"General") return TBaseValueType::General;
    if (f.size() >= 7 && f.left(7).compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
        return TBaseValueType::General;  // "General", also with padding after it ("General_)")
    if (f == u"@") return TBaseValueType::Text;
    if (FormatHasDateTimeCodes(f)) return TBaseValueType::Date;
    if (f.contains(u',') || f.contains(u'.')) return TBaseValueType::Double;
    return TBaseValueType::Integer;
}

QString RegionalBuiltInFormat(int ifmt, const RegionalSettings& rs) {
    if ((ifmt >= 0 && ifmt <= 4) || (ifmt >= 9 && ifmt <= 13) || (ifmt >= 15 && ifmt <= 21) ||
        (ifmt >= 45 && ifmt <= 49)) {
        QString f = TFormatStrings::BuiltInFormat(ifmt);
        if (ifmt >= 15 && ifmt <= 17) f.replace(QChar('-'), rs.DateSeparator);
        return f;
    }
    if (ifmt == 14) return rs.ShortDateFormat;
    // The East-Asian built-ins have no text of their own here: dates show as short dates,
    // the two times (32 and 33) as hours and minutes, and seconds.
    if (ifmt == 32) return QStringLiteral("h:mm");
    if (ifmt == 33) return QStringLiteral("h:mm:ss");
    if (IsEastAsianDateFormatId(ifmt)) return rs.ShortDateFormat;
    if (ifmt == 22) return rs.ShortDateFormat + QChar(' ') + rs.ShortTimeFormat;
    const int neg = rs.NegCurrFormat;
    const bool parens = neg == 0 || neg == 4 || neg == 14 || neg == 15;
    auto amount = [&](int decimals) {
        QString n = QStringLiteral("#,##0");
        if (decimals > 0) n += QChar('.') + QString(decimals, QChar('0'));
        return n;
    };
    if (ifmt >= 37 && ifmt <= 40) {
        const QString n = amount(ifmt >= 39 ? rs.CurrencyDecimals : 0);
        return parens ? QChar('(') + n + QStringLiteral("_);(") + n + QChar(')')
                      : n + QStringLiteral("_;") + n;
    }
    if ((ifmt >= 5 && ifmt <= 8) || (ifmt >= 41 && ifmt <= 44)) {
        const bool whole = ifmt == 5 || ifmt == 6 || ifmt == 41 || ifmt == 42;
        const QString n = amount(whole ? 0 : rs.CurrencyDecimals);
        const QString c = Quoted(rs.CurrencyString);
        QString pos;
        switch (rs.CurrencyFormat) {
            case 0:
                pos = c + n + QChar('_');
                break;
            case 1:
                pos = n + c + QChar('_');
                break;
            case 2:
                pos = c + QChar(' ') + n + QChar('_');
                break;
            default:
                pos = n + QChar(' ') + c + QChar('_');
                break;
        }
        if (parens && ifmt >= 41) pos = QStringLiteral("_(") + pos + QChar(')');
        const QString sp(QChar(' '));
        QString negSection;
        switch (neg) {
            case 0:
                negSection = "(" + c + n + ")";
                break;
            case 1:
                negSection = "-" + c + n;
                break;
            case 2:
                negSection = c + "-" + n;
                break;
            case 3:
                negSection = c + n + "-";
                break;
            case 4:
                negSection = "(" + n + c + ")";
                break;
            case 5:
                negSection = "-" + n + c;
                break;
            case 6:
                negSection = n + "-" + c;
                break;
            case 7:
                negSection = n + c + "-";
                break;
            case 8:
                negSection = "-" + n + sp + c;
                break;
            case 9:
                negSection = "-" + c + sp + n;
                break;
            case 10:
                negSection = n + sp + c + "-";
                break;
            case 11:
                negSection = c + sp + n + "-";
                break;
            case 12:
                negSection = c + " -" + n;
                break;
            case 13:
                negSection = n + "- " + c;
                break;
            case 14:
                negSection = "(" + c + sp + n + ")";
                break;
            default:
                negSection = "(" + n + sp + c + ")";
                break;
        }
        if (parens) negSection = "(" + negSection + ")";
        return pos + QChar(';') + negSection;
    }
    return QString();
}

QString FractionText(const QString& s, double x) {
    const double v = x - std::trunc(x);
    if (v == 0) return QString();
    double best = 2;
    if (!s.contains(QChar('?'))) {
        bool ok = false;
        const int d = s.toInt(&ok);
        if (!ok)
            throw std::invalid_argument("'" + s.toStdString() + "' is not a valid integer value");
        best = d;
    } else {
        const int largest = s == QLatin1String("??") ? 99 : s == QLatin1String("???") ? 999 : 9;
        double bestError = 2 * v;
        for (int e = largest; e >= 1; --e) {
            const double error = std::fabs(v - RoundEven(e * v) / e);
            if (error <= bestError) {
                best = e;
                bestError = error;
            }
        }
    }
    const double numerator = RoundEven(best * v);
    if (numerator == 0) return QString();
    return QString::number(qint64(numerator)) + QChar('/') + QString::number(qint64(best));
}

QString NumberText(const QString& format, double x, const RegionalSettings& rs) {
    QString f = format;
    if (f.isEmpty()) return GeneralNumberText(x, rs.DecimalSeparator);
    if (f.endsWith(QChar('%'))) {
        f.replace(QChar('%'), QStringLiteral("\"%\""));
        x *= 100;
    }
    // Section choice; a third section (zero) is never used.
    if (x < 0) {
        const qsizetype semi = f.indexOf(QChar(';'));
        if (semi >= 0) {
            const qsizetype next = f.indexOf(QChar(';'), semi + 1);
            f = f.mid(semi + 1, next < 0 ? -1 : next - semi - 1);
        }
        if (f.contains(QChar('(')) && f.contains(QChar(')'))) x = -x;
    } else {
        const qsizetype semi = f.indexOf(QChar(';'));
        if (semi >= 0) f = f.left(semi);
    }
    // Padding the width of the currency symbol becomes one space.
    const QByteArray symbol = EncodeCp1251(rs.CurrencyString);
    QByteArray padding;
    for (const char b : symbol) {
        padding += '_';
        padding += b;
    }
    const QString p = DecodeCodePage(padding, 1251);
    if (!p.isEmpty()) f.replace(p, QStringLiteral(" "));
    f.remove(QStringLiteral("_-"));
    f.remove(QStringLiteral("_("));
    f.remove(QStringLiteral("_)"));
    f.replace(QChar('_'), QStringLiteral("   "));
    f.remove(QChar('\\'));
    f.remove(QStringLiteral("-*"));
    f.remove(QChar('*'));
    f.replace(QStringLiteral("( ("), QStringLiteral("("));
    if (f.contains(QChar('(')) && !f.contains(QChar(')'))) f.remove(QChar('('));
    if (f.contains(QChar(')')) && !f.contains(QChar('('))) f.remove(QChar(')'));
    while (f.startsWith(QChar('[')) && f.contains(QChar(']'))) f = f.mid(f.indexOf(']') + 1);
    const qsizetype frac = f.indexOf(QStringLiteral("?/"));
    if (frac >= 0) {
        const qsizetype from = frac + 2;
        const qsizetype space = f.indexOf(QChar(' '), from);
        const QString s = f.mid(from, space < 0 ? -1 : space - from);
        f.replace(QStringLiteral("?/") + s, Quoted(FractionText(s, x)));
        f.remove(QChar('?'));
    }
    if (f.isEmpty()) return GeneralNumberText(x, rs.DecimalSeparator);
    return FormatNumber(f, x, rs);
}

namespace {

// The layout of one number section: its placeholders before and after the point, grouping and
// exponent.
struct TNumberLayout {
    int IntCount = 0;   // "0"/"#" places before the point
    QString DecPlaces;  // the "0"/"#" after the point, in order
    bool Thousands = false;
    qsizetype ExpAt = -1, ExpEnd = -1;  // the "E+0…" run, when there is one
    int ExpZeros = 0;
    int Decimals() const { return int(DecPlaces.size()); }
};

TNumberLayout ParseNumberSection(const QString& f) {
    TNumberLayout l;
    const qsizetype n = f.size();
    bool seenPoint = false;
    QChar quote;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = f.at(i);
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if ((c == 'E' || c == 'e') && i + 2 < n && l.ExpAt < 0 &&
                   (f.at(i + 1) == '+' || f.at(i + 1) == '-') && f.at(i + 2) == '0') {
            l.ExpAt = i;
            qsizetype j = i + 2;
            while (j < n && f.at(j) == '0') ++j;
            l.ExpZeros = int(j - i - 2);
            l.ExpEnd = j;
            i = j - 1;
        } else if (l.ExpAt >= 0) {
            continue;  // after the exponent everything is literal
        } else if (c == '0' || c == '#') {
            if (seenPoint)
                l.DecPlaces += c;
            else
                ++l.IntCount;
        } else if (c == '.') {
            seenPoint = true;
        } else if (c == ',') {
            l.Thousands = true;
        }
    }
    return l;
}

// |x| rounded for a layout: the integer and decimal digits, the exponent of a scientific
// layout, and how many decimals are shown.
struct TRoundedNumber {
    std::string IntDigits, DecDigits;
    int Exponent = 0;
    int Shown = 0;
};

TRoundedNumber RoundForLayout(double ax, const TNumberLayout& l) {
    TRoundedNumber r;
    const int decimals = l.Decimals();
    if (l.ExpAt >= 0) {
        TDecimal d = Expand(ax);
        if (!d.Digits.empty()) {
            r.Exponent = d.E - l.IntCount;
            d.E = l.IntCount;
            RoundFixed(d, decimals, r.IntDigits, r.DecDigits);
            if (int(r.IntDigits.size()) > l.IntCount && l.IntCount > 0) {
                // The mantissa rounded up to the next power of ten: 10.0 → 1.0 × 10.
                ++r.Exponent;
                r.IntDigits = "1" + std::string(std::size_t(l.IntCount - 1), '0');
                r.DecDigits.assign(std::size_t(decimals), '0');
            }
        } else {
            r.DecDigits.assign(std::size_t(decimals), '0');
        }
    } else {
        RoundFixed(Expand(ax), decimals, r.IntDigits, r.DecDigits);
    }
    // "#" places drop trailing zeros; "0" places are always filled.
    r.Shown = decimals;
    const int lastZero = int(l.DecPlaces.lastIndexOf(QChar('0')));
    while (r.Shown > lastZero + 1 && r.DecDigits[std::size_t(r.Shown - 1)] == '0') --r.Shown;
    return r;
}

// Writes the section with the rounded digits in its places, its literals and separators.
QString EmitNumber(const QString& f, bool negative, const TNumberLayout& l, const TRoundedNumber& r,
                   const RegionalSettings& rs) {
    const qsizetype n = f.size();
    QString out;
    if (negative) out += QChar('-');
    const int intLen = int(r.IntDigits.size());
    auto putIntDigit = [&](int pos, QChar digit) {
        out += digit;
        if (l.Thousands && pos > 0 && pos % 3 == 0) out += rs.ThousandSeparator;
    };
    int intSeen = 0, decSeen = 0;
    bool pointDone = false;
    auto putLeftoverInt = [&]() {
        // No integer placeholder: the integer digits stand before the point.
        if (l.IntCount == 0 && !pointDone)
            for (int k = 0; k < intLen; ++k)
                putIntDigit(intLen - 1 - k, QChar(r.IntDigits[std::size_t(k)]));
    };
    QChar quote;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = f.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            continue;
        }
        if (i == l.ExpAt) {
            out += c;
            const QChar sign = f.at(i + 1);
            if (r.Exponent < 0)
                out += QChar('-');
            else if (sign == '+')
                out += QChar('+');
            out += QString::number(std::abs(r.Exponent))
                       .rightJustified(std::min(l.ExpZeros, 4), QChar('0'));
            i = l.ExpEnd - 1;
            continue;
        }
        if (l.ExpAt >= 0 && i > l.ExpAt) {
            out += c;
            continue;
        }
        if (c == '0' || c == '#') {
            if (intSeen < l.IntCount) {
                // Integer places are filled from the right; the leftmost one also takes the
                // digits no place is left for.
                const int pos = l.IntCount - 1 - intSeen;
                if (intSeen == 0)
                    for (int k = 0; k < intLen - l.IntCount; ++k)
                        putIntDigit(intLen - 1 - k, QChar(r.IntDigits[std::size_t(k)]));
                if (pos < intLen)
                    putIntDigit(pos, QChar(r.IntDigits[std::size_t(intLen - 1 - pos)]));
                else if (c == '0')
                    putIntDigit(pos, QChar('0'));
                ++intSeen;
                continue;
            }
            if (decSeen < r.Shown) out += QChar(r.DecDigits[std::size_t(decSeen)]);
            ++decSeen;
            continue;
        }
        if (c == '.') {
            if (!pointDone) {
                putLeftoverInt();
                pointDone = true;
                if (r.Shown > 0) out += rs.DecimalSeparator;
            }
            continue;
        }
        if (c == ',') continue;
        out += c;
    }
    if (!pointDone) putLeftoverInt();
    return out;
}

}  // namespace

QString FormatNumber(const QString& f, double x, const RegionalSettings& rs) {
    if (f.isEmpty() || !std::isfinite(x)) return GeneralNumberText(x, rs.DecimalSeparator);
    const double ax = std::fabs(x);
    if (ax >= 1e18) return GeneralNumberText(x, rs.DecimalSeparator);
    const TNumberLayout layout = ParseNumberSection(f);
    return EmitNumber(f, x < 0, layout, RoundForLayout(ax, layout), rs);
}

namespace {

// The serial a date-time stands for, whose length elapsed-time tokens count: the inverse of
// DateSerialDays (in the 1900 system the days before 1 March 1900 are Excel's, one more than
// the calendar's).
double ElapsedSerial(double x, bool date1904) {
    if (date1904) return x - 1462;
    return x >= 2 && x < 61 ? x - 1 : x;
}

// Writes every elapsed-time token of f ("[h]", "[hh]", "[HH]", "[mm]", "[s]", ...: one letter
// h, m or s repeated, in brackets, outside quotes) as the count of whole hours, minutes or
// seconds in totalSeconds, with at least as many digits as the token has letters, quoted;
// the minutes right after elapsed hours become "n" tokens.
QString ElapsedTokens(const QString& f, qint64 totalSeconds, bool negative) {
    QString out;
    const qsizetype n = f.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = f.at(i);
        if (c == '"' || c == '\'') {
            qsizetype j = i + 1;
            while (j < n && f.at(j) != c) ++j;
            out += f.mid(i, j < n ? j - i + 1 : n - i);
            i = j < n ? j + 1 : n;
            continue;
        }
        const QChar letter = i + 1 < n ? f.at(i + 1).toLower() : QChar();
        if (c == '[' && (letter == 'h' || letter == 'm' || letter == 's')) {
            qsizetype j = i + 1;
            while (j < n && f.at(j).toLower() == letter) ++j;
            if (j < n && f.at(j) == ']') {
                const qint64 count = letter == 'h'   ? totalSeconds / 3600
                                     : letter == 'm' ? totalSeconds / 60
                                                     : totalSeconds;
                QString digits = QString::number(count).rightJustified(j - i - 1, QChar('0'));
                if (negative && totalSeconds != 0) digits.prepend(QChar('-'));
                out += Quoted(digits);
                i = j + 1;
                // Minutes after elapsed hours, in either letter case ("[HH]:MM"): the hour
                // token is gone, so they are written as such.
                if (letter == 'h' && i + 1 < n && f.at(i) == ':' && f.at(i + 1).toLower() == 'm') {
                    out += QChar(':');
                    for (++i; i < n && f.at(i).toLower() == 'm'; ++i) out += QChar('n');
                }
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

}  // namespace

QString DateText(const QString& format, double x, const RegionalSettings& rs, bool date1904) {
    QString f = format;
    const qsizetype semi = f.indexOf(QChar(';'));
    if (semi >= 0) f = f.left(semi);
    f.replace(QStringLiteral("_-"), QStringLiteral(" "));
    f.replace(QChar('_'), QChar(' '));
    f.remove(QChar('\\'));
    f.remove(QStringLiteral("-*"));
    f.remove(QChar('*'));
    f.replace(QStringLiteral(":mm"), QStringLiteral(":nn"));
    f.replace(QStringLiteral(".0"), QStringLiteral(".z"));
    // Serials the date decoding does not take count as day 0 here too (a huge or infinite one
    // has no whole number of days to show).
    const bool inRange = std::isfinite(x) && std::fabs(x) <= kMaxDateSerial;
    // The time is shown to its second, as the value rounds to it (08:27:48.765 shows :49, and
    // 23:59:59.6 the next day's 0:00:00), or to the millisecond where a fraction is shown.
    if (inRange) {
        const double unit = f.contains(QStringLiteral(".z")) ? 86400000.0 : 86400.0;
        x = std::round(x * unit) / unit;
    }
    const DateTimeParts p = DecodeDateTime(x);
    f.replace(QStringLiteral("mmmmm"), Quoted(rs.LongMonthNames[std::size_t(p.Month - 1)].left(1)));
    const double serial = inRange ? ElapsedSerial(x, date1904) : 0;
    f = ElapsedTokens(f, std::llround(std::fabs(serial) * 86400000.0) / 1000, serial < 0);
    return FormatDateTime(f, x, rs);
}

QString FormatDateTime(const QString& f, double x, const RegionalSettings& rs) {
    return DateTimeFormatted(f, x, rs, 0);
}

namespace {

QString YearText(int year, int count) {
    return count <= 2 ? TwoDigits(year % 100) : QString::number(year).rightJustified(4, QChar('0'));
}

// m, mm, mmm, mmmm: the number, two digits, the short and the long name.
QString MonthText(int month, int count, const RegionalSettings& rs) {
    if (count == 1) return QString::number(month);
    if (count == 2) return TwoDigits(month);
    if (count == 3) return rs.ShortMonthNames[std::size_t(month - 1)];
    return rs.LongMonthNames[std::size_t(month - 1)];
}

// d, dd, ddd, dddd: the day and the weekday's names; ddddd and longer: the regional short and
// long date.
QString DayText(const DateTimeParts& p, int count, double x, const RegionalSettings& rs,
                int depth) {
    if (count == 1) return QString::number(p.Day);
    if (count == 2) return TwoDigits(p.Day);
    if (count == 3) return rs.ShortDayNames[std::size_t(p.DayOfWeek)];
    if (count == 4) return rs.LongDayNames[std::size_t(p.DayOfWeek)];
    return DateTimeFormatted(count == 5 ? rs.ShortDateFormat : rs.LongDateFormat, x, rs, depth + 1);
}

// Whether the hour token ending at `from` is on a 12-hour clock: an AM/PM marker follows
// before the next hour token (quoted text is passed over).
bool TwelveHourClockFollows(const QString& f, qsizetype from) {
    const qsizetype n = f.size();
    for (qsizetype k = from; k < n; ++k) {
        const QChar q = f.at(k);
        if (q == '"' || q == '\'') {
            qsizetype e = k + 1;
            while (e < n && f.at(e) != q) ++e;
            k = e;
            continue;
        }
        if (q == 'h' || q == 'H') return false;
        if (StartsWithCI(f, k, "AM/PM") || StartsWithCI(f, k, "A/P") || StartsWithCI(f, k, "AMPM"))
            return true;
    }
    return false;
}

QString HourText(int hour, int count, bool twelve) {
    if (twelve) hour = hour % 12 == 0 ? 12 : hour % 12;
    return count == 1 ? QString::number(hour) : TwoDigits(hour);
}

// The token starting with "a" at i: the markers AM/PM and A/P (in the format's own letters),
// AMPM (the regional strings), aaa and aaaa (the weekday's names), or a literal "a". end is
// set past what was taken.
QString AmPmOrDayText(const QString& f, qsizetype i, const DateTimeParts& p,
                      const RegionalSettings& rs, qsizetype& end) {
    const bool pm = p.Hour >= 12;
    if (StartsWithCI(f, i, "AM/PM")) {
        end = i + 5;
        return pm ? f.mid(i + 3, 2) : f.mid(i, 2);
    }
    if (StartsWithCI(f, i, "A/P")) {
        end = i + 3;
        return pm ? f.at(i + 2) : f.at(i);
    }
    if (StartsWithCI(f, i, "AMPM")) {
        end = i + 4;
        return pm ? rs.TimePMString : rs.TimeAMString;
    }
    if (StartsWithCI(f, i, "AAAA")) {
        end = i + 4;
        return rs.LongDayNames[std::size_t(p.DayOfWeek)];
    }
    if (StartsWithCI(f, i, "AAA")) {
        end = i + 3;
        return rs.ShortDayNames[std::size_t(p.DayOfWeek)];
    }
    end = i + 1;
    return f.at(i);
}

QString DateTimeFormatted(const QString& f, double x, const RegionalSettings& rs, int depth) {
    QString out;
    if (depth > 2) return out;  // a regional form that names itself
    const DateTimeParts p = DecodeDateTime(x);
    const qsizetype n = f.size();
    char lastToken = 0;
    for (qsizetype i = 0; i < n;) {
        const QChar c = f.at(i);
        if (c == '"' || c == '\'') {
            qsizetype j = i + 1;
            while (j < n && f.at(j) != c) ++j;
            out += f.mid(i + 1, j - i - 1);
            i = j < n ? j + 1 : n;
            continue;
        }
        const char16_t u = c.unicode();
        char token = (u >= 'a' && u <= 'z') ? char(u - 32) : (u >= 'A' && u <= 'Z') ? char(u) : 0;
        if (token == 0) {
            if (c == '/')
                out += rs.DateSeparator;
            else if (c == ':')
                out += rs.TimeSeparator;
            else
                out += c;
            ++i;
            continue;
        }
        // Minutes after hours are written "m" as well as "n".
        if (token == 'M' && lastToken == 'H') token = 'N';
        lastToken = token;
        qsizetype j = i + 1;
        while (j < n && f.at(j).toUpper() == c.toUpper()) ++j;
        const int count = int(j - i);
        switch (token) {
            case 'Y':
                out += YearText(p.Year, count);
                break;
            case 'M':
                out += MonthText(p.Month, count, rs);
                break;
            case 'D':
                out += DayText(p, count, x, rs, depth);
                break;
            case 'H':
                out += HourText(p.Hour, count, TwelveHourClockFollows(f, j));
                break;
            case 'N':
                out += count == 1 ? QString::number(p.Minute) : TwoDigits(p.Minute);
                break;
            case 'S':
                out += count == 1 ? QString::number(p.Second) : TwoDigits(p.Second);
                break;
            case 'Z':
                out += QString::number(p.MSec).rightJustified(std::min(count, 3), QChar('0'));
                break;
            case 'T':
                out += DateTimeFormatted(count == 1 ? rs.ShortTimeFormat : rs.LongTimeFormat, x, rs,
                                         depth + 1);
                break;
            case 'C':
                out += DateTimeFormatted(rs.ShortDateFormat, x, rs, depth + 1);
                if (p.Hour || p.Minute || p.Second || p.MSec)
                    out += QChar(' ') + DateTimeFormatted(rs.LongTimeFormat, x, rs, depth + 1);
                break;
            case 'A':
                out += AmPmOrDayText(f, i, p, rs, j);
                break;
            case 'E':
                out += QString::number(p.Year);  // the Gregorian era: year of the era = year
                break;
            case 'G':
                break;  // era names are not part of the regional settings
            default:
                out += f.mid(i, count);
                break;
        }
        i = j;
    }
    return out;
}

}  // namespace

QString ValueToDisplayText(const CellValue& value, int ifmt, const QString& formatText,
                           const RegionalSettings& rs, int codePage, bool date1904) {
    switch (value.Kind()) {
        case vkEmpty:
        case vkNull:
            return QString();
        case vkOleStr:
        case vkUString:
            return value.AsWide();
        case vkString:
            return DecodeCodePage(value.AsAnsi(), codePage);
        case vkBoolean:
            return value.AsBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        default:
            break;
    }
    const bool isDate = value.Kind() == vkDate;
    if (!isDate && !value.IsNumeric()) return QString();
    QString f = formatText.isEmpty() ? RegionalBuiltInFormat(ifmt, rs) : formatText;
    if (f.startsWith(QLatin1String("[$")) && f.contains(QChar(']'))) f = f.mid(f.indexOf(']') + 1);
    TBaseValueType t = BaseValueTypeByText(f);
    if (t == TBaseValueType::General || t == TBaseValueType::Text) f.clear();
    if (isDate && t != TBaseValueType::Date) {
        f = rs.ShortDateFormat;
        t = TBaseValueType::Date;
    }
    const double x = value.AsDouble();
    // A number the reader did not take for a date (below 0, past 31.12.9999, the 29 February
    // 1900 that never was) shows as the number it is, never as a made-up date.
    if (!isDate && t == TBaseValueType::Date && !(x >= 0 && x < 2958466 && !(x >= 60 && x < 61)))
        return NumberText(QString(), x, rs);
    return t == TBaseValueType::Date ? DateText(f, x, rs, date1904) : NumberText(f, x, rs);
}

double DateSerialToDateTime(double serial, bool date1904) {
    return DateSerialDays(serial, date1904);
}

}  // namespace orv::xls
