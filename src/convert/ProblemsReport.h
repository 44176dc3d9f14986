#pragma once
#include <QByteArray>
#include <QString>

#include "convert/ConvertCommand.h"
#include "format/BookProblems.h"

namespace orv {

// The problems of a convert run as a JSON document, for batch use: the source workbook, the
// run's verdict and one object per problem, in the order of the log.
//
//   {"source": PATH, "outcome": "saved"|"not-saved"|"no-book"|"rejected"|"aborted"|
//    "stopped",
//    "output": PATH (saved only), "errors": N, "warnings": N, "message": TEXT (rejected,
//    aborted), "problems": [{"line", "lineNo", "sheetRow", "columns", "text", "message",
//    "warning", "counted", "logLine"}, ...]}
//
// "line" (from 0), "sheetRow" (from 1) and "logLine" (from 0) are null when not known.
// aMessage: the message box text of a rejected run or the error of an aborted one.
QByteArray ProblemsReportJson(const QString& aSource, const ConvertResult& aResult,
                              const QString& aMessage, const BookProblems& aProblems,
                              const TKindDescription& aKind);

// The outcome's name in the report.
QString OutcomeName(ConvertOutcome aOutcome);

}  // namespace orv
