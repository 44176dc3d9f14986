#pragma once
#include <functional>
#include <memory>

#include "book/FieldChecks.h"
#include "common/CheckLog.h"
#include "common/Progress.h"
#include "input/ColumnTable.h"

namespace orv {

class TBookWriter;
struct BookContext;

// Book lines per share of the work when a long book is written on two threads.
constexpr int kLinesPerShare = 16384;

// Makes the writer of a share of lines written on the helper thread: a writer of aBook's
// document with the share's own context (its log and its record of problems).
using ShareWriterMaker = std::function<std::unique_ptr<TBookWriter>(const TBookWriter& aBook,
                                                                      const BookContext& aOwn)>;
// The writer every run uses: same name, kind, correction, format and forced output; its current
// line number is "0".
std::unique_ptr<TBookWriter> ShareWriter(const TBookWriter& aBook, const BookContext& aOwn);

// Writes every book line of the table with the writer (number/date split, the line, its
// seller, intermediary and traceability details), stopping once more than kErrorLimit errors
// were counted unless output is forced; then computes and writes the totals. aContext is the
// one the writer was made with: its settings, divider and log are the run's. A line the
// writer rejects is checked to its end all the same (parties and traceability included), so
// one run logs every problem of a line; each problem is recorded under the line's index. Progress
// moves every 10 lines and at the last.
// A book of more than aLinesPerShare lines is written on two threads, in shares of that many
// lines; the document, the log, the records, the count and a failure are those of a run on one
// thread: what fails on the helper thread leaves this call as it would have on one thread, at
// its place in line order. aMakeShareWriter (empty: ShareWriter) makes the helper's writers.
void WriteBookLines(TBookWriter& aBook, const BookContext& aContext, const ColumnTable& aTable,
                    Progress& aBar, int aLinesPerShare = kLinesPerShare,
                    const ShareWriterMaker& aMakeShareWriter = {});

}  // namespace orv
