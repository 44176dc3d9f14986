#pragma once
#include <QString>
#include <algorithm>

#include "format/BookFormat.h"
#include "format/BookProblems.h"

namespace orv {

// The end line of a run that made no file only because column 7а holds values (the format has
// no place for them yet): what keeps the file from being made and how to get it without the
// column; aForce names the way to force output ("с отметкой «несмотря на ошибки»", "с --force").
// Empty when no error was counted or another error than column 7а's was: the usual end line
// then.
inline QString Column7aEndLine(const BookProblems& aProblems, int aErrCount,
                               const QString& aVersion, const QString& aForce) {
    int counted = 0;
    for (const BookProblem& p : aProblems.Items)
        if (!p.Warning &&
            std::find(p.Columns.begin(), p.Columns.end(), kColumn7a) != p.Columns.end())
            counted += p.Counted;
    if (aErrCount <= 0 || counted != aErrCount) return {};
    return QStringLiteral(
               "Графа 7а пока не может быть записана в файл: ее реквизиты в формате %1 не "
               "опубликованы; файл без графы 7а — %2")
        .arg(aVersion, aForce);
}

}  // namespace orv
