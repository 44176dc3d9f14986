// The typed total tax of the additional sheet, checked with the other inputs before a book is
// read, by the same rules the totals apply to it after the lines.
#include "book/TypedTotal.h"

#include "book/DecimalSum.h"
#include "book/FieldChecks.h"
#include "common/Trim.h"

namespace orv {

bool TypedTotalTaxAccepted(const QString& aText, QChar aDecimalSeparator) {
    const QString typed = Trimmed(aText);
    // What the total adds: the first "." and "," read as the decimal separator.
    QString t = typed;
    for (QChar c : {QLatin1Char('.'), QLatin1Char(',')}) {
        const qsizetype at = t.indexOf(c);
        if (at >= 0) t[at] = aDecimalSeparator;
    }
    TDecimalSum sum;
    if (!sum.Add(t, aDecimalSeparator)) return false;
    // What is written: the "19.2" digits and a plain decimal, as the summary checks it.
    MemoryCheckLog quiet;
    TFieldChecks checks(quiet);
    return checks.CheckNumber(typed, QStringLiteral("19.2"), QString()) &&
           checks.CheckValue(typed, FieldForm::ffAmount, QString());
}

}  // namespace orv
