#pragma once
#include <QString>
#include <QStringList>

#include "common/TextList.h"

namespace orv {

// The numbering and limits of a back-end: data of the source, read by the table reader.
struct SheetLimits {
    bool Automation = false;    // automation semantics (header digits, end test, joins, messages)
    int FirstCandidateRow = 0;  // candidate cells for header "1", inclusive
    int LastCandidateRow = 1000;
    int FirstCandidateCol = 0;
    int LastCandidateCol = 250;
    int ScanWidth = 300;      // further header cells: columns c+1 .. c+ScanWidth
    int LastMergedCol = 100;  // last column of a merged continuation
    int LastColumn = 255;     // last column the sheet can hold; header scans stop there
    int GapRows = 1000;       // rows checked after the end of the book (0: no gap check)
    int FirstRow = 0;         // the number of the sheet's first row in this numbering

    static SheetLimits Native() { return SheetLimits{}; }
    static SheetLimits AutomationLimits(int lastColumn) {
        SheetLimits l;
        l.Automation = true;
        l.FirstCandidateRow = 1;
        l.LastCandidateRow = 30;
        l.FirstCandidateCol = 1;
        l.LastCandidateCol = 10;
        l.LastColumn = lastColumn;
        l.FirstRow = 1;
        return l;
    }
};

// The first worksheet of a workbook as the table reader sees it, addressed in the back-end's
// own numbering. A cell the sheet does not hold gives empty texts and is not merged.
class SheetSource {
public:
    virtual ~SheetSource() = default;
    virtual const SheetLimits& Limits() const = 0;
    // The text the spreadsheet shows in the cell (native back-end).
    virtual QString DisplayText(int row, int col) = 0;
    // The cell's stored value by the general value-to-text rule.
    virtual QString ValueText(int row, int col) = 0;
    // ValueText appended to `out`; sources override it to spare a string per cell.
    virtual void AppendValueText(int row, int col, QString& out) { out += ValueText(row, col); }
    // The cell's ValueText, without its leading and trailing characters up to U+0020, appended
    // to `list` as a new text, where the source can do so without a string of its own (a text
    // cell); false, with nothing appended, where it cannot.
    virtual bool AppendTrimmedValueText(int /*row*/, int /*col*/, TextList& /*list*/) {
        return false;
    }
    virtual bool IsMerged(int row, int col) = 0;
    // At least the number of rows that hold a cell, or -1 when not known. Only sizes the
    // reader's lists; the end of the book is found from the cells.
    virtual int RowCountHint() const { return -1; }
    // The reader will not ask for the rows before `row` again: a source may give their memory
    // back, and they may read as empty afterwards.
    virtual void ReleaseRowsBefore(int /*row*/) {}
    // What the workbook reader could not take in although it went on (a record stream that
    // ends inside a sheet), one cause each; empty after a whole read.
    virtual QStringList Warnings() const { return {}; }
    // What the workbook reader tells of how it read the texts (a code page it could not decode,
    // read as windows-1251), each once: said in the log as it stands.
    virtual QStringList Notices() const { return {}; }
};

// The line of a reader's notice: the sentence with its first letter capital and a full stop.
inline QString NoticeLine(const QString& notice) {
    if (notice.isEmpty()) return notice;
    QString line = notice.left(1).toUpper() + notice.mid(1);
    if (!line.endsWith(QLatin1Char('.'))) line += QLatin1Char('.');
    return line;
}

// The line that tells of a workbook read short, with the reader's cause.
inline QString ShortReadMessage(const QString& cause) {
    return QString::fromUtf8("Книга прочитана не полностью: %1.").arg(cause);
}

}  // namespace orv
