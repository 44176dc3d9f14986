// The totals of the book: the total tax computed over the tax column and written as
// attributes of the book element.
#include <charconv>
#include <cmath>

#include "book/BookOutput.h"
#include "book/XMLSalesBook.h"
#include "common/Trim.h"
#include "common/ValueText.h"

namespace orv {

namespace {

// A number in the regional form: optional sign, digits with at most one regional decimal
// separator, optional exponent; spaces around it are allowed, thousands separators are not.
bool ParseRegionalNumber(const QString& aText, QChar aDecimalSeparator, double* aValue) {
    const QString s = Trimmed(aText);
    QByteArray ascii;
    qsizetype i = 0;
    auto digitAt = [&](qsizetype k) {
        return k < s.size() && s.at(k) >= QLatin1Char('0') && s.at(k) <= QLatin1Char('9');
    };
    if (i < s.size() && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-')))
        ascii += char(s.at(i++).unicode());
    int mantissaDigits = 0;
    while (digitAt(i)) {
        ascii += char(s.at(i++).unicode());
        ++mantissaDigits;
    }
    if (i < s.size() && s.at(i) == aDecimalSeparator) {
        ascii += '.';
        ++i;
        while (digitAt(i)) {
            ascii += char(s.at(i++).unicode());
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0) return false;
    if (i < s.size() && (s.at(i) == QLatin1Char('e') || s.at(i) == QLatin1Char('E'))) {
        ascii += 'e';
        ++i;
        if (i < s.size() && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-')))
            ascii += char(s.at(i++).unicode());
        if (!digitAt(i)) return false;
        while (digitAt(i)) ascii += char(s.at(i++).unicode());
    }
    if (i != s.size()) return false;
    bool ok = false;
    const double value = QString::fromLatin1(ascii).toDouble(&ok);
    if (!ok || !std::isfinite(value)) return false;
    *aValue = value;
    return true;
}

// The common form of a tax amount, read without building strings: optional minus, digits,
// and one "." or "," with digits after it, nothing else. False for anything else (empty texts
// included), which then takes the general way.
bool ParsePlainAmount(const QString& aText, QChar aDecimalSeparator, double* aValue) {
    if (aDecimalSeparator != QLatin1Char('.') && aDecimalSeparator != QLatin1Char(','))
        return false;
    const qsizetype n = aText.size();
    if (n == 0 || n > 40) return false;
    char ascii[48];
    int k = 0;
    qsizetype i = 0;
    if (aText.at(0) == QLatin1Char('-')) ascii[k++] = aText.at(i++).toLatin1();
    const int intStart = k;
    while (i < n && aText.at(i) >= QLatin1Char('0') && aText.at(i) <= QLatin1Char('9'))
        ascii[k++] = aText.at(i++).toLatin1();
    if (k == intStart) return false;
    if (i < n) {
        if (aText.at(i) != QLatin1Char('.') && aText.at(i) != QLatin1Char(',')) return false;
        ascii[k++] = '.';
        ++i;
        const int fracStart = k;
        while (i < n && aText.at(i) >= QLatin1Char('0') && aText.at(i) <= QLatin1Char('9'))
            ascii[k++] = aText.at(i++).toLatin1();
        if (k == fracStart || i != n) return false;
    }
    double value = 0;
    const auto r = std::from_chars(ascii, ascii + k, value);
    if (r.ec != std::errc() || r.ptr != ascii + k || !std::isfinite(value)) return false;
    *aValue = value;
    return true;
}

QString ReplaceFirst(QString aText, QChar aWhat, const QString& aBy) {
    const qsizetype at = aText.indexOf(aWhat);
    if (at >= 0) aText.replace(at, 1, aBy);
    return aText;
}

}  // namespace

QString TXMLSalesBook::CalcTotalTax(const TextList& aNDSValues,
                                    const QString& aAdditionalSheetTotalTax) {
    const QChar sep = FContext.Regional.DecimalSeparator;
    double extra = 0;
    if (FContext.Settings.Kind == BookKind::AdditionalSheet) {
        // Only the first ".", "," and space are touched: "1 000,50" still reads as 1000.5.
        QString t = Trimmed(aAdditionalSheetTotalTax);
        t = ReplaceFirst(t, QLatin1Char('.'), sep);
        t = ReplaceFirst(t, QLatin1Char(','), sep);
        t = ReplaceFirst(t, QLatin1Char(' '), QString());
        if (!ParseRegionalNumber(t, sep, &extra)) {
            FContext.Log.Append(QStringLiteral("Не могу добавить \"") + aAdditionalSheetTotalTax +
                                QStringLiteral("\"."));
            FChecks.Count();
            extra = 0;
        }
    }
    double sum = 0;
    for (qsizetype i = 0; i < aNDSValues.size(); ++i) {
        const QString value = aNDSValues.at(i);
        double plain = 0;
        if (ParsePlainAmount(value, sep, &plain)) {
            sum += plain;
            continue;
        }
        QString t = Trimmed(value);
        if (t.isEmpty()) continue;
        t.replace(QLatin1Char('.'), sep);
        t.replace(QLatin1Char(','), sep);
        t.remove(QLatin1Char(' '));
        t.remove(QChar(0x00A0));
        double x = 0;
        if (!ParseRegionalNumber(t, sep, &x)) {
            FContext.Prompts.Warning(QStringLiteral("\n\"") + t +
                                     QStringLiteral("\" не является правильным числом"));
            continue;
        }
        sum += x;
    }
    // Kopecks, ties to the even neighbour on the binary value (rint in the default mode).
    const double total = std::rint((sum + extra) * 100) / 100;
    return GeneralNumberText(total, QLatin1Char('.'));
}

void TXMLSalesBook::SetBookAttr(int aDataType, const char* aName, const QString& aText) {
    QString value = Trimmed(aText);
    value.replace(QLatin1Char(','), QLatin1Char('.'));
    TXMLBookOutput::SetAttr(FOutput->Book(aDataType == 0 ? "КнигаПокуп" : "КнигаПокупДЛ"), aName,
                            value);
}

void TXMLSalesBook::WriteSummary(const QString& aTotalNDS, const QString& aTotalNDSBook,
                                 int aDataType) {
    if (Inactive()) return;
    const QString total = Trimmed(aTotalNDS);
    if (aDataType == 0) {
        if (!total.isEmpty() && FChecks.CheckNumber(total, QStringLiteral("19.2"), QString()))
            SetBookAttr(aDataType, "СумНДСВсКПк", aTotalNDS);
        return;
    }
    if (FChecks.CheckNumber(Trimmed(aTotalNDSBook), QStringLiteral("19.2"), QString()))
        SetBookAttr(aDataType, "СумНДСИтКПк", aTotalNDSBook);
    if (FChecks.CheckNumber(total, QStringLiteral("19.2"), QString()))
        SetBookAttr(aDataType, "СумНДСИтП1Р8", aTotalNDS);
}

}  // namespace orv
