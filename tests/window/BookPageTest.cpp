#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>

#include "WindowFakes.h"
#include "WindowFixture.h"
#include "WindowTestEnv.h"
#include "app/window/BookPage.h"
#include "app/window/TfMain.h"

namespace orv::test {
namespace {

// A book of five lines on sheet rows 7..11 and the problems a run could have found in it:
// several columns of line 1, the whole line 3 and two problems on one cell of it (an error over
// a warning), and a problem that names no book line.
struct SampleBook {
    ColumnTable Table;
    BookProblems Problems;

    SampleBook() {
        InitXMLFields(Table);
        for (int line = 0; line < 5; ++line)
            for (int c = 0; c < 19; ++c)
                Table.Column(int(c) + 1).StrValues.append(
                    c == 0 ? QString::number(line + 1)
                           : QStringLiteral("L%1C%2").arg(line).arg(c + 1));
        Problems.SheetRows = {7, 8, 9, 10, 11};
        Add(1, {3}, false, "№2: bad invoice");
        Add(1, {8}, true, "№2: date warning");
        Add(3, {}, false, "№4: whole line");
        Add(3, {14, 15}, true, "№4: amounts warning");
        Add(3, {14}, false, "№4: cost error");
        Add(-1, {}, false, "file problem");
    }
    void Add(int line, std::vector<int> columns, bool warning, const char* message) {
        BookProblem p;
        p.Line = line;
        p.LineNo = line >= 0 ? QString::number(line + 1) : QString();
        p.SheetRow = line >= 0 ? line + 7 : 0;
        p.Columns = std::move(columns);
        p.Message = QString::fromUtf8(message);
        p.Warning = warning;
        p.LogLine = int(Problems.Items.size());
        Problems.Items.push_back(p);
    }
};

enum class Tint { None, Error, Warning };

Tint TintOf(const QVariant& brush) {
    if (!brush.isValid()) return Tint::None;
    const QColor c = brush.value<QBrush>().color();
    return c.red() > c.green() + 60 ? Tint::Error : Tint::Warning;
}

// A book of the 2026 form: column 7а is shown between 7 and 8, with its texts, caption and
// problems; a book without it shows the 19 columns.
TEST(BookModel, Column7aIsShownBetween7And8WhenTheBookHasIt) {
    SampleBook book;
    BookModel model;
    model.Show(book.Table, book.Problems);
    EXPECT_EQ(model.SectionOfId(kColumn7a), -1);
    for (int line = 0; line < 5; ++line)
        book.Table.Column(kColumn7a).StrValues.append(line == 1 ? QStringLiteral("12 от 05.01.2026")
                                                             : QString());
    book.Add(1, {kColumn7a}, false, "№2: 7a has no place");
    model.Show(book.Table, book.Problems);
    ASSERT_EQ(model.columnCount(), 20);
    EXPECT_EQ(model.IdOfSection(6), 7);
    EXPECT_EQ(model.IdOfSection(7), kColumn7a);
    EXPECT_EQ(model.IdOfSection(8), 8);
    EXPECT_EQ(model.headerData(7, Qt::Horizontal).toString(),
              QString::fromUtf8("7а\nСФ на отгрузку"));
    EXPECT_EQ(model.index(1, 7).data().toString(), "12 от 05.01.2026");
    EXPECT_EQ(model.index(1, 8).data().toString(), "L1C8");
    EXPECT_EQ(TintOf(model.index(1, 7).data(Qt::BackgroundRole)), Tint::Error);
    EXPECT_EQ(model.index(1, 7).data(Qt::ToolTipRole).toString(), "№2: 7a has no place");
    EXPECT_EQ(model.IndexOfProblem(int(book.Problems.Items.size()) - 1), model.index(1, 7));
    model.Clear();
    EXPECT_EQ(model.columnCount(), 19);
}

TEST(BookModel, ShowsTheLinesAsReadWithProblemsOnTheirCells) {
    SampleBook book;
    BookModel model;
    model.Show(book.Table, book.Problems);
    ASSERT_EQ(model.rowCount(), 5);
    ASSERT_EQ(model.columnCount(), 19);
    EXPECT_EQ(model.index(2, 0).data().toString(), "3");
    EXPECT_EQ(model.index(4, 18).data().toString(), "L4C19");
    EXPECT_FALSE(model.flags(model.index(1, 2)) & Qt::ItemIsEditable);
    const TKindDescription& kind = KindDescription(DefaultKind());
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), BookColumnCaption(*kind.Column(1)));
    EXPECT_TRUE(BookColumnCaption(*kind.Column(15)).startsWith("15\n"));

    const struct {
        int row, column;  // book column 1..19
        Tint tint;
        const char* tip;
    } cells[] = {
        {1, 3, Tint::Error, "№2: bad invoice"},
        {1, 8, Tint::Warning, "№2: date warning"},
        {1, 1, Tint::None, ""},
        {1, 4, Tint::None, ""},
        {3, 1, Tint::Error, "№4: whole line"},  // a problem of the whole line: its number
        {3, 2, Tint::None, ""},
        {3, 15, Tint::Warning, "№4: amounts warning"},
        {3, 14, Tint::Error, "№4: amounts warning\n№4: cost error"},
        {0, 1, Tint::None, ""},
    };
    for (const auto& c : cells) {
        const QModelIndex cell = model.index(c.row, c.column - 1);
        EXPECT_EQ(TintOf(cell.data(Qt::BackgroundRole)), c.tint) << c.row << " " << c.column;
        EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(), QString::fromUtf8(c.tip))
            << c.row << " " << c.column;
    }

    // The row header: the sheet row, tinted and explained for the lines with problems.
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toString(), "7");
    EXPECT_EQ(model.headerData(3, Qt::Vertical).toString(), "10");
    EXPECT_EQ(TintOf(model.headerData(0, Qt::Vertical, Qt::BackgroundRole)), Tint::None);
    EXPECT_EQ(TintOf(model.headerData(1, Qt::Vertical, Qt::BackgroundRole)), Tint::Error);
    EXPECT_EQ(model.headerData(1, Qt::Vertical, Qt::ToolTipRole).toString(),
              QString::fromUtf8("Строка листа 8\n№2: bad invoice\n№2: date warning"));

    // The log line of a problem leads to its cell; a problem without a book line to none.
    EXPECT_EQ(model.IndexOfProblem(model.ProblemOfLogLine(1)), model.index(1, 7));
    EXPECT_EQ(model.IndexOfProblem(model.ProblemOfLogLine(2)), model.index(3, 0));
    EXPECT_EQ(model.IndexOfProblem(model.ProblemOfLogLine(3)), model.index(3, 13));
    EXPECT_FALSE(model.IndexOfProblem(model.ProblemOfLogLine(5)).isValid());
    EXPECT_EQ(model.ProblemOfLogLine(6), -1);

    model.Clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 19);
}

TEST(BookModel, ToleratesProblemsAndRowsOutsideTheTable) {
    SampleBook book;
    book.Add(5, {3}, false, "beyond the last line");
    book.Add(0, {0, 20}, false, "no such columns");
    book.Problems.SheetRows.resize(2);
    BookModel model;
    model.Show(book.Table, book.Problems);
    EXPECT_EQ(model.LinesWithProblems(), 3);
    EXPECT_EQ(model.headerData(4, Qt::Vertical).toString(), "");
    // Columns outside 1..19 mark no cell; the problem is still found at the line's number.
    for (int c = 0; c < 19; ++c)
        EXPECT_EQ(TintOf(model.index(0, c).data(Qt::BackgroundRole)), Tint::None) << c;
    EXPECT_EQ(model.IndexOfProblem(model.ProblemOfLogLine(7)), model.index(0, 0));
    EXPECT_FALSE(model.IndexOfProblem(model.ProblemOfLogLine(6)).isValid());

    // A column shorter than column 1 shows empty cells below its end.
    ColumnTable ragged = book.Table;
    ragged.Column(5).StrValues = TextList{QStringLiteral("only")};
    model.Show(ragged, book.Problems);
    EXPECT_EQ(model.index(0, 4).data().toString(), "only");
    EXPECT_EQ(model.index(3, 4).data().toString(), "");
}

TEST(BookPage, FilterShowsOnlyTheLinesWithProblems) {
    SampleBook book;
    BookPage page;
    page.resize(600, 300);
    page.show();
    page.Show(book.Table, book.Problems);
    auto* filter = page.findChild<QCheckBox*>("cbOnlyProblems");
    auto* count = page.findChild<QLabel*>("lblBookCount");
    ASSERT_TRUE(filter && count);
    EXPECT_EQ(filter->text(), QString::fromUtf8("Только строки с замечаниями"));
    EXPECT_EQ(count->text(), QString::fromUtf8("Строк книги: 5, с замечаниями: 2"));

    page.View().setCurrentIndex(page.Model().index(3, 13));
    filter->click();
    BookModel& model = page.Model();
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toString(), "8");
    EXPECT_EQ(model.headerData(1, Qt::Vertical).toString(), "10");
    EXPECT_EQ(model.index(1, 2).data().toString(), "L3C3");
    EXPECT_EQ(TintOf(model.index(1, 13).data(Qt::BackgroundRole)), Tint::Error);
    EXPECT_EQ(page.View().currentIndex(), model.index(1, 13));  // the cell stays current
    EXPECT_EQ(model.IndexOfProblem(model.ProblemOfLogLine(2)), model.index(1, 0));

    EXPECT_TRUE(page.ShowProblemOfLogLine(0));
    EXPECT_EQ(page.View().currentIndex(), model.index(0, 2));
    EXPECT_FALSE(page.ShowProblemOfLogLine(5));
    EXPECT_EQ(page.View().currentIndex(), model.index(0, 2));

    filter->click();
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(page.View().currentIndex(), model.index(1, 2));

    page.Clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(count->text(), QString::fromUtf8("Строк книги: 0, с замечаниями: 0"));
}

// The lines the error limit left unchecked are neither clean nor faulty: their own tint and
// hint on every cell and on the row's header, and their number beside the count.
TEST(BookPage, LinesLeftUncheckedAreMarkedAsSuch) {
    SampleBook book;
    book.Problems.UncheckedFrom = 3;
    BookPage page;
    page.Show(book.Table, book.Problems);
    const BookModel& model = page.Model();
    auto* count = page.findChild<QLabel*>("lblBookCount");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->text(),
              QString::fromUtf8("Строк книги: 5, с замечаниями: 2, не проверено: 2"));
    EXPECT_FALSE(model.index(2, 5).data(Qt::BackgroundRole).isValid());  // checked, clean
    for (int row : {3, 4}) {
        for (int section : {0, 5, 13}) {
            const QVariant tint = model.index(row, section).data(Qt::BackgroundRole);
            ASSERT_TRUE(tint.isValid()) << row << " " << section;
            const QColor c = tint.value<QBrush>().color();
            EXPECT_LT(std::abs(c.red() - c.blue()), 40) << "grey, not red or yellow";
            EXPECT_EQ(model.index(row, section).data(Qt::ToolTipRole).toString(),
                      BookModel::UncheckedHint());
        }
        EXPECT_TRUE(model.headerData(row, Qt::Vertical, Qt::BackgroundRole).isValid());
        EXPECT_TRUE(model.headerData(row, Qt::Vertical, Qt::ToolTipRole)
                        .toString()
                        .contains(BookModel::UncheckedHint()));
    }
    EXPECT_FALSE(model.index(0, 5).data(Qt::BackgroundRole).isValid());
}

TEST(BookPage, CtrlCCopiesTheSelectedCellsAsTabSeparatedText) {
    SampleBook book;
    book.Table.Column(3).StrValues = TextList{"a", "b", "c\td", "say \"hi\"", "e"};
    BookPage page;
    page.show();
    page.Show(book.Table, book.Problems);
    BookModel& model = page.Model();
    BookView& view = page.View();
    QItemSelectionModel* selection = view.selectionModel();
    // A block of rows 1..3, columns 2..3, without the cell at row 2, column 2.
    selection->select(QItemSelection(model.index(1, 1), model.index(3, 2)),
                      QItemSelectionModel::ClearAndSelect);
    selection->select(model.index(2, 1), QItemSelectionModel::Deselect);
    view.setFocus();
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "L1C2\tb\n\t\"c\td\"\nL3C2\t\"say \"\"hi\"\"\"\n");

    // Cells apart from each other: only their rows and columns.
    selection->select(model.index(0, 0), QItemSelectionModel::ClearAndSelect);
    selection->select(model.index(4, 18), QItemSelectionModel::Select);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "1\t\n\tL4C19\n");
}

// A text of several lines shows on one line with its breaks marked, whole in the hint (over the
// cell's problems), and is copied as read; an individual's INN in the INN/KPP columns shows and
// copies without the ";" its empty KPP leaves.
TEST(BookPage, MultiLineTextsAndPartyIdsShowWhole) {
    SampleBook book;
    book.Table.Column(3).StrValues = TextList{"a", "101\nот 05.04.2021", "c", "d", "e"};
    book.Table.Column(10).StrValues = TextList{"500100732259;", "7701234560;770101001", "", "x", "y"};
    BookPage page;
    page.show();
    page.Show(book.Table, book.Problems);
    BookModel& model = page.Model();
    const QModelIndex multi = model.index(1, 2);
    EXPECT_EQ(multi.data().toString(), QString::fromUtf8("101\u21B5 от 05.04.2021"));
    EXPECT_EQ(multi.data(Qt::ToolTipRole).toString(),
              QString::fromUtf8("101\nот 05.04.2021\n\n№2: bad invoice"));
    EXPECT_EQ(model.index(2, 2).data(Qt::ToolTipRole), QVariant());  // one line, no problem
    EXPECT_EQ(model.index(0, 9).data().toString(), "500100732259");
    EXPECT_EQ(model.index(1, 9).data().toString(), "7701234560;770101001");
    EXPECT_EQ(BookCellText("ООО Ромашка;", 9, KindDescription(DefaultKind())),
              QString::fromUtf8("ООО Ромашка;"));  // not an INN

    BookView& view = page.View();
    view.selectionModel()->select(QItemSelection(model.index(0, 9), model.index(1, 9)),
                                  QItemSelectionModel::ClearAndSelect);
    view.selectionModel()->select(multi, QItemSelectionModel::Select);
    EXPECT_EQ(view.SelectedText(),
              QString::fromUtf8("\t500100732259\n\"101\nот 05.04.2021\"\t7701234560;770101001\n"));
    EXPECT_EQ(view.contextMenuPolicy(), Qt::CustomContextMenu);
}

// A new run's book starts at its top left, wherever the last one was scrolled to.
TEST(BookPage, ANewBookStartsAtItsFirstColumn) {
    SampleBook book;
    BookPage page;
    page.resize(300, 200);
    page.show();
    page.Show(book.Table, book.Problems);
    QScrollBar* sideways = page.View().horizontalScrollBar();
    ASSERT_GT(sideways->maximum(), 0);
    sideways->setValue(sideways->maximum());
    page.Clear();
    page.Show(book.Table, book.Problems);
    EXPECT_EQ(sideways->value(), 0);
}

// Double-clicks line `logLine` of the log, as the user does on the page " Сообщения проверки ".
void DoubleClickLogLine(TfMain& w, int logLine) {
    Child<QTabWidget>(w, "pcMain")->setCurrentIndex(int(WindowPage::pgMessages));
    auto* log = Child<QPlainTextEdit>(w, "mLog");
    QTextCursor cursor(log->document()->findBlockByNumber(logLine));
    QTest::mouseDClick(log->viewport(), Qt::LeftButton, Qt::NoModifier,
                       log->cursorRect(cursor).center());
}

// A run over a book with problems in several columns, two of them on one line: each problem's
// log line leads to its cell, on the row named by its sheet row, tinted and explained.
TEST_F(WindowTest, RunShowsEachProblemOnItsCell) {
    auto w = NewWindow();
    FillValidInputs(*w);
    QStringList twoColumns = CleanLine(3);
    twoColumns[7] = QString::fromUtf8("вчера");
    twoColumns[13] = "12O0,00";
    QStringList badSeller = CleanLine(4);
    badSeller[9] = "77012345;770101001";
    w->SetSheetOpener(OpenBook({CleanLine(1), BadDateLine(2), twoColumns, badSeller}));
    ClickConvert(*w);
    const QStringList log = w->Log().Lines();
    BookModel& model = w->Book().Model();
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toString(), "2");  // the header is row 1

    const struct {
        const char* start;  // of the log line
        int line, column;
    } problems[] = {
        {"№2: Дата \"31.02.2021\" не существует", 1, 3},
        {"№3: Неверный формат даты \"вчера\"", 2, 8},
        {"№3: Строка \"12O0,00\"", 2, 14},
        {"№4: Строка \"77012345\"", 3, 10},
    };
    for (const auto& p : problems) {
        int logLine = 0;
        while (logLine < log.size() && !log[logLine].startsWith(QString::fromUtf8(p.start)))
            ++logLine;
        ASSERT_LT(logLine, log.size()) << p.start << "\n" << log.join("\n").toStdString();
        DoubleClickLogLine(*w, logLine);
        EXPECT_EQ(w->CurrentPage(), WindowPage::pgBook) << p.start;
        const QModelIndex cell = w->Book().View().currentIndex();
        EXPECT_EQ(cell, model.index(p.line, p.column - 1)) << p.start;
        EXPECT_EQ(model.headerData(cell.row(), Qt::Vertical).toString(),
                  QString::number(p.line + 2));
        EXPECT_EQ(TintOf(cell.data(Qt::BackgroundRole)), Tint::Error) << p.start;
        EXPECT_TRUE(cell.data(Qt::ToolTipRole).toString().split('\n').contains(log[logLine]))
            << p.start;
    }
    EXPECT_EQ(TintOf(model.index(0, 2).data(Qt::BackgroundRole)), Tint::None);

    // The closing line names no cell.
    DoubleClickLogLine(*w, int(log.size()) - 1);
    EXPECT_EQ(w->CurrentPage(), WindowPage::pgMessages);

    Child<QCheckBox>(*w, "cbOnlyProblems")->click();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(Child<QLabel>(*w, "lblBookCount")->text(),
              QString::fromUtf8("Строк книги: 4, с замечаниями: 3"));
}

// After a run the page shows the book it read; a run that reads no book leaves it empty.
TEST_F(WindowTest, BookPageShowsTheBookOfTheLastRun) {
    auto w = NewWindow();
    FillValidInputs(*w);
    QStringList badMonth = CleanLine(3);
    badMonth[2] = QString::fromUtf8("103 от 05.13.2021");
    w->SetSheetOpener(OpenBook({CleanLine(1), BadDateLine(2), badMonth}));
    ClickConvert(*w);
    BookModel& model = w->Book().Model();
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(2, 2).data().toString(), QString::fromUtf8("103 от 05.13.2021"));
    EXPECT_EQ(model.index(1, 13).data().toString(), "1200,00");

    Edit(*w, "eINN")->clear();
    ClickConvert(*w);  // refused: no INN
    EXPECT_EQ(model.rowCount(), 0);
}

// Double-clicking a log line that names a problem opens the book page on its cell; other lines
// keep the log.
TEST_F(WindowTest, DoubleClickOnALogLineOpensItsCell) {
    SampleBook book;  // outlives the window that shows it
    auto w = NewWindow();
    FillValidInputs(*w);
    w->SetSheetOpener(OpenBook({CleanLine(1)}));
    ClickConvert(*w);
    w->Book().Show(book.Table, book.Problems);
    Child<QPlainTextEdit>(*w, "mLog")
        ->setPlainText("№2: bad invoice\n№2: date warning\n№4: whole line\n\n\nfile problem");
    auto dblClick = [&w](int logLine) { DoubleClickLogLine(*w, logLine); };
    dblClick(1);
    EXPECT_EQ(w->CurrentPage(), WindowPage::pgBook);
    EXPECT_EQ(w->Book().View().currentIndex(), w->Book().Model().index(1, 7));
    EXPECT_TRUE(w->Book().View().hasFocus());
    dblClick(2);
    EXPECT_EQ(w->CurrentPage(), WindowPage::pgBook);
    EXPECT_EQ(w->Book().View().currentIndex(), w->Book().Model().index(3, 0));
    dblClick(5);  // no book line
    EXPECT_EQ(w->CurrentPage(), WindowPage::pgMessages);
}

}  // namespace
}  // namespace orv::test
