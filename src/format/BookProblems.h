#pragma once
#include <QString>
#include <utility>
#include <vector>

#include "common/CheckLog.h"

namespace orv {

// One problem a run found: where it is in the book and in the sheet, what was read there and
// what the log said of it. The log line is made from this record.
struct BookProblem {
    int Line = -1;             // book line, from 0 (index into the column table); -1: none
    QString LineNo;            // the text of book column 1 on that line
    int SheetRow = 0;          // the sheet row of that line, from 1; 0 when not known
    std::vector<int> Columns;  // the book columns (1..19) it concerns; empty: the whole line
    QString Text;              // the text read
    QString Message;           // the log line, exactly as written
    bool Warning = false;      // a warning: written to the log, not counted as an error
    int LogLine = -1;          // index of its line in the log, -1 when it has none
    int Counted = 0;           // errors it adds to the run's count (0, 1, or 2 for a line that
                               // a second problem extended); the sum over a run is its count
};

// What a run found, for the book view and the report: every problem in the order of the log,
// and the sheet row of each book line of the column table.
struct BookProblems {
    std::vector<BookProblem> Items;
    std::vector<int> SheetRows;  // index: book line; value: its sheet row, from 1
    // The first book line the run did not check (the error limit stopped it before); the lines
    // from it on are neither clean nor faulty. -1: every line was checked.
    int UncheckedFrom = -1;

    // The sheet row of a book line; 0 when it is not known.
    int SheetRowOf(int aLine) const {
        return aLine >= 0 && size_t(aLine) < SheetRows.size() ? SheetRows[size_t(aLine)] : 0;
    }

    // Writes the problem's message as a line of the log and keeps its record, which then
    // knows that line.
    void Append(CheckLog& aLog, BookProblem aProblem) {
        aLog.Append(aProblem.Message);
        aProblem.LogLine = aLog.Count() - 1;
        Items.push_back(std::move(aProblem));
    }

    void Clear() {
        Items.clear();
        SheetRows.clear();
        UncheckedFrom = -1;
    }
};

}  // namespace orv
