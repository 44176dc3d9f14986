#pragma once
#include <QAbstractTableModel>
#include <QTableView>
#include <QWidget>
#include <vector>

#include "format/BookProblems.h"
#include "input/ColumnTable.h"

class QCheckBox;
class QLabel;

namespace orv {

// The caption of a book column over the book page: its number and a short name.
QString BookColumnCaption(const TBookColumn& column);

// The text a cell of book column `column` shows and copies: the text read, but for the parties'
// INN/KPP columns without the ";" an empty KPP leaves at the end.
QString BookCellText(const QString& text, int column, const TKindDescription& kind);

// The book lines as a run read them: one row per book line, one column per book column, with
// the run's problems on their cells. The model reads the column table in place and copies no
// texts; what it builds is an index of the problems by line, so that a book of 300,000 lines
// shows at once. Both the table and the problems must stay unchanged while they are shown.
class BookModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit BookModel(QObject* parent = nullptr);

    // Shows the book lines of `table` and the problems of `problems`.
    void Show(const ColumnTable& table, const BookProblems& problems);
    // Shows nothing (before a run changes the table, or after a run that read no book).
    void Clear();
    // Only the lines with at least one problem, or all lines.
    void SetOnlyWithProblems(bool only);
    bool OnlyWithProblems() const { return FOnlyWithProblems; }

    int LineCount() const { return FLines; }
    int LinesWithProblems() const { return int(FProblemLines.size()); }
    // The book lines the run did not check (it stopped at the error limit before them).
    int UncheckedLines() const;
    // Whether the run left the book line unchecked; its cells are tinted as such, never clean.
    bool Unchecked(int line) const;
    // The hint of an unchecked line's cells.
    static QString UncheckedHint();
    // The book line of a row, and the row of a book line (-1 when the line is not shown).
    int LineOfRow(int row) const;
    int RowOfLine(int line) const;
    // The cell a problem is shown on (its first column, or column 1 for the whole line);
    // invalid when the problem has no book line that is shown.
    QModelIndex IndexOfProblem(int problem) const;
    // The problem written as line `logLine` of the log, or -1.
    int ProblemOfLogLine(int logLine) const;
    // The book column shown in a section of the table (0 for none), and the section of a book
    // column (-1 when it is not shown): the columns 1..19 always, 7а between 7 and 8 when the
    // book has it.
    int IdOfSection(int section) const;
    int SectionOfId(int id) const;
    // The kind whose columns are shown.
    const TKindDescription& Kind() const { return *FKind; }
    // The problems shown on a cell (book line, book column id), in log order.
    std::vector<int> ProblemsOfCell(int line, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // Problems of line `line`: FLineProblems[FLineStart[line] .. FLineStart[line + 1]).
    std::pair<const int*, const int*> ProblemsOfLine(int line) const;
    // Error, warning or none among the given problems: the tint of their cell.
    QVariant Tint(const std::vector<int>& problems, bool header) const;
    QString Messages(const std::vector<int>& problems) const;

    const ColumnTable* FTable = nullptr;
    const TKindDescription* FKind;  // the kind of the table shown (the default one before)
    std::vector<int> FIds;          // the book column of each section
    const BookProblems* FProblems = nullptr;
    int FLines = 0;
    std::vector<int> FLineStart;
    std::vector<int> FLineProblems;
    std::vector<int> FProblemLines;  // the lines with problems, ascending
    bool FOnlyWithProblems = false;
};

// The table of the book page: read-only cells; Ctrl+C (or "Копировать" in its context menu)
// copies the selected cells as tab-separated text, one line per row. A text of several lines
// shows its line breaks as marks on one line, and whole in the cell's hint.
class BookView : public QTableView {
    Q_OBJECT
public:
    explicit BookView(QWidget* parent = nullptr);
    // The selected cells as text: rows in view order, the cells of a row separated by tabs,
    // cells inside the selection's span that are not selected left empty.
    QString SelectedText() const;

    void CopySelection();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowMenu(const QPoint& pos);
};

// The page " Книга ": the filter check box, the line count and the book table.
class BookPage : public QWidget {
    Q_OBJECT
public:
    explicit BookPage(QWidget* parent = nullptr);

    void Show(const ColumnTable& table, const BookProblems& problems);
    void Clear();
    // Puts the cell of the problem written as log line `logLine` under the cursor; false when
    // no problem with a shown book line has that log line.
    bool ShowProblemOfLogLine(int logLine);

    BookModel& Model() { return FModel; }
    BookView& View() { return *tvBook; }

private:
    void UpdateCount();
    // The widths of the shown columns.
    void SizeColumns();

    BookModel FModel;
    QCheckBox* cbOnlyProblems = nullptr;
    QLabel* lblBookCount = nullptr;
    BookView* tvBook = nullptr;
};

}  // namespace orv
