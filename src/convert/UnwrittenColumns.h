#pragma once
#include <QString>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "format/BookFormat.h"
#include "format/BookProblems.h"

namespace orv {

// The end line of a run that made no file only because columns the format has no place for yet
// hold values (the purchase book's 7а in 5.12): what keeps the file from being made and how to
// get it without them; aForce names the way to force output ("с отметкой «несмотря на
// ошибки»", "с --force"). Empty when no error was counted, when another error than theirs was,
// or for a version the program does not write: the usual end line then.
inline QString UnwrittenColumnsEndLine(const BookProblems& aProblems, int aErrCount,
                                       BookKind aKind, const QString& aVersion,
                                       const QString& aForce) {
    FormatVersion version;
    if (aErrCount <= 0 || !VersionFromText(aVersion, &version)) return {};
    const TBookFormat& format = BookFormatOf(aKind, version);
    std::vector<int> unwritten;
    for (const TField& f : format.Fields)
        if (f.Xml == nullptr && f.Column > 0 &&
            std::find(unwritten.begin(), unwritten.end(), f.Column) == unwritten.end())
            unwritten.push_back(f.Column);
    int counted = 0;
    std::vector<int> met;
    for (const BookProblem& p : aProblems.Items) {
        if (p.Warning) continue;
        for (int c : p.Columns)
            if (std::find(unwritten.begin(), unwritten.end(), c) != unwritten.end()) {
                counted += p.Counted;
                if (std::find(met.begin(), met.end(), c) == met.end()) met.push_back(c);
                break;
            }
    }
    if (counted != aErrCount || met.empty()) return {};
    QStringList labels;
    for (int c : met) labels << format.Description->ColumnLabel(c);
    const QString named = labels.join(QStringLiteral(", "));
    return (met.size() == 1
                ? QStringLiteral("Графа %1 пока не может быть записана в файл: ее реквизиты в "
                                 "формате %2 не опубликованы; файл без графы %1 — %3")
                : QStringLiteral("Графы %1 пока не могут быть записаны в файл: их реквизиты в "
                                 "формате %2 не опубликованы; файл без граф %1 — %3"))
        .arg(named, aVersion, aForce);
}

}  // namespace orv
