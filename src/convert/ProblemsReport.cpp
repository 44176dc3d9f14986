/*
 * Turns the outcome of a convert run and the problems it logged into an indented JSON report. Each
 * problem becomes an object whose unknown line, sheet row and log line numbers are written as
 * null, and whose columns are listed by number or by lettered label. The summary's error count
 * comes from the result, while its warning count is tallied from the problems.
 */
#include "convert/ProblemsReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "format/BookFormat.h"

namespace orv {

// Each outcome has a fixed lower-case name; the empty text after the switch is reached only by a
// value outside the enum.
QString OutcomeName(ConvertOutcome aOutcome) {
    switch (aOutcome) {
        case ConvertOutcome::coSaved:
            return QStringLiteral("saved");
        case ConvertOutcome::coNotSaved:
            return QStringLiteral("not-saved");
        case ConvertOutcome::coNoBook:
            return QStringLiteral("no-book");
        case ConvertOutcome::coRejected:
            return QStringLiteral("rejected");
        case ConvertOutcome::coAborted:
            return QStringLiteral("aborted");
        case ConvertOutcome::coBusy:
            return QStringLiteral("busy");
        case ConvertOutcome::coStopped:
            return QStringLiteral("stopped");
    }
    return QString();
}

namespace {

// A number that is unknown below `aFirst` becomes null.
QJsonValue Known(int aValue, int aFirst) {
    // For example, a sheet row of 0 with aFirst 1 becomes null; a line of 0 with aFirst 0 stays 0,
    // and -1 becomes null.
    return aValue >= aFirst ? QJsonValue(aValue) : QJsonValue(QJsonValue::Null);
}

}  // namespace

QByteArray ProblemsReportJson(const QString& aSource, const ConvertResult& aResult,
                              const QString& aMessage, const BookProblems& aProblems,
                              const TKindDescription& aKind) {
    QJsonArray problems;
    int warnings = 0;
    for (const BookProblem& p : aProblems.Items) {
        QJsonArray columns;
        // A numbered column by its number; a lettered one (7а) by its label.
        for (int c : p.Columns) {
            // A column the kind does not describe falls back to its number.
            const TBookColumn* column = aKind.Column(c);
            columns.append(column != nullptr && column->Lettered()
                               ? QJsonValue(QString::fromUtf8(column->Header))
                               : QJsonValue(c));
        }
        problems.append(QJsonObject{
            {QStringLiteral("line"), Known(p.Line, 0)},
            {QStringLiteral("lineNo"), p.LineNo},
            {QStringLiteral("sheetRow"), Known(p.SheetRow, 1)},
            {QStringLiteral("columns"), columns},
            {QStringLiteral("text"), p.Text},
            {QStringLiteral("message"), p.Message},
            {QStringLiteral("warning"), p.Warning},
            {QStringLiteral("counted"), p.Counted},
            {QStringLiteral("logLine"), Known(p.LogLine, 0)},
        });
        if (p.Warning) ++warnings;
    }
    QJsonObject report{
        {QStringLiteral("source"), aSource},
        {QStringLiteral("outcome"), OutcomeName(aResult.Outcome)},
        {QStringLiteral("errors"), aResult.ErrCount},
        {QStringLiteral("warnings"), warnings},
        {QStringLiteral("problems"), problems},
    };
    // The keys format, output and message are added only when they have something to say.
    if (!aResult.Format.isEmpty()) report.insert(QStringLiteral("format"), aResult.Format);
    // A coNotSaved result also carries an OutputPath, but that file was never written, so only
    // coSaved reports it.
    if (aResult.Outcome == ConvertOutcome::coSaved)
        report.insert(QStringLiteral("output"), aResult.OutputPath);
    if (!aMessage.isEmpty()) report.insert(QStringLiteral("message"), aMessage);
    // The error limit stopped the run: the lines from here on were not checked.
    if (aProblems.UncheckedFrom >= 0)
        report.insert(QStringLiteral("uncheckedFrom"), aProblems.UncheckedFrom);
    return QJsonDocument(report).toJson(QJsonDocument::Indented);
}

}  // namespace orv
