#pragma once
#include "book/FieldChecks.h"
#include "common/CheckLog.h"
#include "common/ConversionSettings.h"
#include "common/Progress.h"
#include "input/ColumnTable.h"

namespace orv {

class TXMLSalesBook;

// Book lines per share of the work when a long book is written on two threads.
constexpr int kLinesPerShare = 16384;

// Writes every book line of the table with the writer (number/date split, the line, its
// seller, intermediary and traceability details), stopping once more than kErrorLimit errors
// were counted unless output is forced; then computes and writes the totals. A line the
// writer rejects is checked to its end all the same (parties and traceability included), so
// one run logs every problem of a line; each problem is recorded under the line's index. Progress
// moves every 10 lines and at the last. A column-6 correction number that is not an integer raises
// EConvertError naming the text and the book line.
// A book of more than aLinesPerShare lines is written on two threads, in shares of that many
// lines; the document, the log, the records and the count are those of a run on one thread.
void WriteBookLines(TXMLSalesBook& aBook, const ColumnTable& aTable,
                    const ConversionSettings& aSettings, const QString& aDivider, CheckLog& aLog,
                    Progress& aBar, int aLinesPerShare = kLinesPerShare);

}  // namespace orv
