// The totals of the book: the total tax computed over the tax column and written as
// attributes of the book element.
#include <QVarLengthArray>

#include "book/BookOutput.h"
#include "book/DecimalSum.h"
#include "book/BookWriter.h"
#include "common/Trim.h"

namespace orv {

namespace {

QString ReplaceFirst(QString aText, QChar aWhat, const QString& aBy) {
    const qsizetype at = aText.indexOf(aWhat);
    if (at >= 0) aText.replace(at, 1, aBy);
    return aText;
}

}  // namespace

QString TBookWriter::CalcTotal(const TBookTotal& aTotal, const TextList& aValues,
                               const QString& aTyped, const TextList* aLineNos) {
    const QChar sep = FContext.Regional.DecimalSeparator;
    // Exact decimals: a long book of kopecks sums to the kopeck, and any total is written out
    // in full, never with an exponent.
    TDecimalSum sum;
    // A total that has a typed part (the original book's) adds it to the sum.
    if (aTotal.TypedAttr != nullptr) {
        // Only the first ".", "," and space are touched: "1 000,50" still reads as 1000.5.
        QString t = Trimmed(aTyped);
        t = ReplaceFirst(t, QLatin1Char('.'), sep);
        t = ReplaceFirst(t, QLatin1Char(','), sep);
        t = ReplaceFirst(t, QLatin1Char(' '), QString());
        if (!sum.Add(Trimmed(t), sep))
            FChecks.Report({}, aTyped,
                           QStringLiteral("Не могу добавить \"") + aTyped + QStringLiteral("\"."));
    }
    QVarLengthArray<char16_t, 64> buffer;
    QString value, lineNo;
    for (qsizetype i = 0; i < aValues.size(); ++i) {
        aValues.copyTo(i, value);
        buffer.resize(value.size());
        // Trimmed, "," as ".", spaces and no-break spaces dropped: "." and "," both separate
        // the decimals.
        const qsizetype n = NormalizeAmountInto(value, buffer.data());
        if (n == 0) continue;
        const QStringView t(buffer.data(), n);
        if (!sum.Add(t, QLatin1Char('.')) && aLineNos != nullptr) {
            // A line with a number had its column checked, and that check refuses every text
            // the sum cannot add and has said so: only a line that was not checked is named.
            aLineNos->copyTo(i, lineNo);
            if (!Trimmed(lineNo).isEmpty()) continue;
            FChecks.SetLine(int(i), lineNo);
            const QString label = FFormat.Description->ColumnLabel(aTotal.Column);
            FChecks.Report({aTotal.Column}, value,
                           QStringLiteral("Строка книги %1 (без номера), графа %2: \"%3\" не "
                                          "является числом и не вошло в итоговую %4.")
                               .arg(i + 1)
                               .arg(label, value, QString::fromUtf8(aTotal.SumName)));
        }
    }
    FChecks.SetLine(-1, QString());
    // Kopecks, ties to the even neighbour.
    return sum.Rounded(2);
}

void TBookWriter::SetBookAttr(const char* aName, const QString& aText) {
    QString value = Trimmed(aText);
    value.replace(QLatin1Char(','), QLatin1Char('.'));
    TXMLBookOutput::SetAttr(FOutput->Book(FFormat.BookElement), aName, value);
}

void TBookWriter::WriteTotal(const TBookTotal& aTotal, const QString& aSum,
                             const QString& aTyped) {
    if (Inactive()) return;
    const QString total = Trimmed(aSum);
    // The sum is checked as an amount of its column; the typed total stands for no column.
    const int column = aTotal.Column;
    QString amount;
    for (const TField& field : FFormat.Fields)
        if (field.Column == column && field.Form == FieldForm::ffAmount)
            amount = CheckFormatOf(field);
    // A total without a typed part is written only when there is a sum.
    if (aTotal.TypedAttr == nullptr) {
        if (!total.isEmpty() && FChecks.CheckNumber(total, amount, QString(), {column}))
            SetBookAttr(aTotal.Attr, aSum);
        return;
    }
    const QString typed = Trimmed(aTyped);
    if (FChecks.CheckNumber(typed, amount, QString()) &&
        (typed.isEmpty() || FChecks.CheckValue(typed, FieldForm::ffAmount, QString())))
        SetBookAttr(aTotal.TypedAttr, aTyped);
    if (FChecks.CheckNumber(total, amount, QString(), {column})) SetBookAttr(aTotal.Attr, aSum);
}

}  // namespace orv
