// The totals of the book: the total tax computed over the tax column and written as
// attributes of the book element.
#include <QVarLengthArray>

#include "book/BookOutput.h"
#include "book/DecimalSum.h"
#include "book/XMLSalesBook.h"
#include "common/Trim.h"

namespace orv {

namespace {

QString ReplaceFirst(QString aText, QChar aWhat, const QString& aBy) {
    const qsizetype at = aText.indexOf(aWhat);
    if (at >= 0) aText.replace(at, 1, aBy);
    return aText;
}

}  // namespace

QString TXMLSalesBook::CalcTotalTax(const TextList& aNDSValues,
                                    const QString& aAdditionalSheetTotalTax,
                                    const TextList* aLineNos) {
    const QChar sep = FContext.Regional.DecimalSeparator;
    // Exact decimals: a long book of kopecks sums to the kopeck, and any total is written out
    // in full, never with an exponent.
    TDecimalSum sum;
    // A kind whose book carries the typed total of the purchase book adds it to the sum.
    if (BookFormatOf(FContext.Settings.Kind, FFormat.Version).TypedTotalAttr != nullptr) {
        // Only the first ".", "," and space are touched: "1 000,50" still reads as 1000.5.
        QString t = Trimmed(aAdditionalSheetTotalTax);
        t = ReplaceFirst(t, QLatin1Char('.'), sep);
        t = ReplaceFirst(t, QLatin1Char(','), sep);
        t = ReplaceFirst(t, QLatin1Char(' '), QString());
        if (!sum.Add(Trimmed(t), sep)) {
            FChecks.SetField({}, aAdditionalSheetTotalTax);
            FChecks.Report(QStringLiteral("Не могу добавить \"") + aAdditionalSheetTotalTax +
                           QStringLiteral("\"."));
        }
    }
    QVarLengthArray<char16_t, 64> buffer;
    QString value, lineNo;
    for (qsizetype i = 0; i < aNDSValues.size(); ++i) {
        aNDSValues.copyTo(i, value);
        buffer.resize(value.size());
        // Trimmed, "," as ".", spaces and no-break spaces dropped: "." and "," both separate
        // the decimals.
        const qsizetype n = NormalizeAmountInto(value, buffer.data());
        if (n == 0) continue;
        const QStringView t(buffer.data(), n);
        if (!sum.Add(t, QLatin1Char('.')) && aLineNos != nullptr) {
            // A line with a number had its tax checked, and that check refuses every text the
            // sum cannot add and has said so: only a line that was not checked is named here.
            aLineNos->copyTo(i, lineNo);
            if (!Trimmed(lineNo).isEmpty()) continue;
            FChecks.SetLine(int(i), lineNo);
            FChecks.SetField({15}, value);
            FChecks.Report(QStringLiteral("Строка книги %1 (без номера), графа 15: \"%2\" не "
                                          "является числом и не вошло в итоговую сумму НДС.")
                               .arg(i + 1)
                               .arg(value));
        }
    }
    FChecks.SetLine(-1, QString());
    // Kopecks, ties to the even neighbour.
    return sum.Rounded(2);
}

void TXMLSalesBook::SetBookAttr(int aDataType, const char* aName, const QString& aText) {
    QString value = Trimmed(aText);
    value.replace(QLatin1Char(','), QLatin1Char('.'));
    TXMLBookOutput::SetAttr(FOutput->Book(FormatOf(aDataType).BookElement), aName, value);
}

void TXMLSalesBook::WriteSummary(const QString& aTotalNDS, const QString& aTotalNDSBook,
                                 int aDataType) {
    if (Inactive()) return;
    const QString total = Trimmed(aTotalNDS);
    // The computed total stands for the tax column; the typed total for no column of the book.
    const TBookFormat& format = FormatOf(aDataType);
    const TField& tax = format.Field(FieldId::fiTax);
    const QString amount = QString::fromLatin1(tax.Format);
    FChecks.SetField({tax.Column}, total);
    // A kind without a typed total writes the computed one only when there is one.
    if (format.TypedTotalAttr == nullptr) {
        if (!total.isEmpty() && FChecks.CheckNumber(total, amount, QString()))
            SetBookAttr(aDataType, format.TotalAttr, aTotalNDS);
        return;
    }
    const QString typed = Trimmed(aTotalNDSBook);
    FChecks.SetField({}, typed);
    if (FChecks.CheckNumber(typed, amount, QString()) &&
        (typed.isEmpty() || FChecks.CheckValue(typed, ValueKind::vkDecimal, QString())))
        SetBookAttr(aDataType, format.TypedTotalAttr, aTotalNDSBook);
    FChecks.SetField({tax.Column}, total);
    if (FChecks.CheckNumber(total, amount, QString()))
        SetBookAttr(aDataType, format.TotalAttr, aTotalNDS);
}

}  // namespace orv
