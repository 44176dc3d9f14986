#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <stdexcept>

#include "common/RegionalSettings.h"
#include "input/EventPump.h"
#include "input/ReadExcelFile.h"
#include "support/GridSheet.h"
#include "support/ReadKit.h"

namespace orv {
namespace {

using test::GridSheet;

const QString kRepeated = QString::fromUtf8(
    "В исходном файле имеются строчки с одинаковым номером. Исправьте, пожалуйста, и запустите "
    "формирование заново.");

QString GapMessage(int row) {
    return QString::fromUtf8(
               "В исходном файле имеется разрыв в нумерации графы \"№ п/п\" после строки %1. "
               "Исправьте, пожалуйста и запустите формирование заново.")
        .arg(row);
}

using Reader = test::ReadKit;

// The 19 texts of a book line numbered `no`: the number, then "c2".."c19".
QStringList LineTexts(const QString& no) {
    QStringList texts{no};
    for (int n = 2; n <= 19; ++n) texts << QString("c%1").arg(n);
    return texts;
}

// A header at (row, col) and one line per number right below it.
void Book(GridSheet& sheet, int row, int col, const QStringList& numbers) {
    sheet.Header(row, col);
    for (int i = 0; i < numbers.size(); ++i) sheet.Line(row + 1 + i, col, LineTexts(numbers[i]));
}

TEST(ReadSheet, HeaderIsSearchedWithinEachBackEndsCandidateCells) {
    struct Case {
        bool automation;
        int row, col;
        bool found;
    } cases[] = {
        {false, 0, 0, true},     {false, 1000, 0, true},  {false, 7, 237, true},
        {false, 1001, 0, false}, {false, 0, 251, false},  {false, 3, 240, false},
        {true, 1, 1, true},      {true, 30, 10, true},    {true, 31, 1, false},
        {true, 1, 11, false},    {true, 0 + 1, 10, true},
    };
    for (const Case& c : cases) {
        GridSheet sheet = c.automation ? GridSheet::Automation() : GridSheet::Native();
        Book(sheet, c.row, c.col, {"1", "2"});
        Reader r;
        EXPECT_EQ(r.Read(sheet), c.found) << c.automation << " " << c.row << "," << c.col;
        if (c.found) {
            EXPECT_EQ(r.Table.Column(19).Columns, std::vector<int>{c.col + 18});
            EXPECT_EQ(r.Table.Column(19).StrValues, QStringList({"c19", "c19"}));
            EXPECT_EQ(r.Table.Column(1).StrValues, QStringList({"1", "2"}));
        }
    }
}

TEST(ReadSheet, NumbersOutOfOrderFailTheCandidate) {
    for (bool automation : {false, true}) {
        GridSheet sheet = automation ? GridSheet::Automation() : GridSheet::Native();
        const int b = sheet.Base();
        Book(sheet, b, b, {"1"});
        sheet.Set(b, b + 2, "4");
        sheet.Set(b, b + 3, "3");
        Reader r;
        EXPECT_FALSE(r.Read(sheet)) << automation;
        EXPECT_EQ(r.Lines(), 0);
    }
}

// A stray "1" whose row does not hold all numbers is a failed candidate: its scan ends at the
// sheet's last column, the search goes on, and the real header gets clean column lists.
TEST(ReadSheet, FailedCandidateIsDroppedAndTheRealHeaderFound) {
    auto native = GridSheet::Native();
    native.Set(0, 250, "1");
    native.Set(0, 252, "2");
    native.Set(2, 0, "1");
    native.Set(2, 5, "2");
    native.Set(2, 9, "3");
    Book(native, 4, 0, {"1", "2"});
    Reader r;
    EXPECT_TRUE(r.Read(native));
    EXPECT_EQ(native.MaxColumnSeen(), 255);
    for (int k = 0; k < 19; ++k) EXPECT_EQ(r.Table.Column(k + 1).Columns, std::vector<int>{k});
    EXPECT_EQ(r.Lines(), 2);
    EXPECT_TRUE(r.Log.Lines().isEmpty());

    // An .xls workbook read with automation semantics holds 256 columns (1..256).
    auto automation = GridSheet::Automation(256);
    automation.Set(1, 1, "1");
    automation.Set(1, 2, "2");
    automation.Set(1, 4, "3");
    automation.Set(2, 9, "1");
    Book(automation, 3, 1, {"1", "2", "3"});
    Reader a;
    EXPECT_TRUE(a.Read(automation));
    for (int k = 0; k < 19; ++k) EXPECT_EQ(a.Table.Column(k + 1).Columns, std::vector<int>{k + 1});
    EXPECT_EQ(
        a.Log.Lines(),
        QStringList({QString::fromUtf8("Пожалуйста, подождите... чтение файла"),
                     QString::fromUtf8("Столбец 3"), QString::fromUtf8("Столбец 1"),
                     QString::fromUtf8("Столбец 19"), QString::fromUtf8("Заполнение данными..."),
                     QString::fromUtf8("Строка 6")}));
    EXPECT_EQ(a.Bar.Maximum, 19);
    ASSERT_FALSE(a.Bar.Positions.empty());
    EXPECT_EQ(a.Bar.Positions.front(), 0);
    EXPECT_EQ(a.Bar.Positions.back(), 19);
    EXPECT_GT(a.Bar.EventRuns, 0);
}

TEST(ReadSheet, NativeReadWritesNoMessagesAndMovesNoProgress) {
    auto sheet = GridSheet::Native();
    Book(sheet, 0, 0, {"1", "2"});
    Reader r;
    r.Log.Append("earlier line");
    EXPECT_TRUE(r.Read(sheet));
    EXPECT_EQ(r.Log.Lines(), QStringList{"earlier line"});
    EXPECT_TRUE(r.Bar.Positions.empty());
    EXPECT_GT(r.Bar.EventRuns, 0);  // the window still gets its events during a long book
}

// Header "1" merged over two columns, header "3" merged over three, "4" merged over two but
// followed by a merged cell holding text; the line texts join the columns with ";".
TEST(ReadSheet, MergedHeadersGiveMultiColumnEntriesAndJoinedTexts) {
    for (bool automation : {false, true}) {
        GridSheet sheet = automation ? GridSheet::Automation() : GridSheet::Native();
        const int b = sheet.Base();
        const int h = b + 1;
        sheet.Set(h, b, "1");
        sheet.Merge(h, b, b + 1);
        sheet.Set(h, b + 2, "2");
        sheet.Set(h, b + 3, "3");
        sheet.Merge(h, b + 3, b + 5);
        sheet.Set(h, b + 6, "4");
        sheet.Merge(h, b + 6, b + 8);
        sheet.Set(h, b + 8, "note");
        for (int n = 5; n <= 19; ++n) sheet.Set(h, b + 4 + n, QString::number(n));
        // Line: "3" spans b+3..b+5, second cell empty; "4" is b+6 alone.
        sheet.Set(h + 1, b, "1");
        sheet.Set(h + 1, b + 1, "ignored");
        sheet.Set(h + 1, b + 3, QString::fromUtf8(" 123 "));
        sheet.Set(h + 1, b + 5, QString::fromUtf8("01.02.2021"));
        sheet.Set(h + 1, b + 6, "x");
        sheet.Set(h + 1, b + 7, "y");
        sheet.Set(h + 2, b, "2");
        sheet.Set(h + 2, b + 3, "77");

        Reader r;
        ASSERT_TRUE(r.Read(sheet)) << automation;
        EXPECT_EQ(r.Table.Column(1).Columns, std::vector<int>{b});
        EXPECT_EQ(r.Table.Column(3).Columns, (std::vector<int>{b + 3, b + 4, b + 5}));
        EXPECT_EQ(r.Table.Column(4).Columns, (std::vector<int>{b + 6, b + 7}));
        EXPECT_EQ(r.Table.Column(1).StrValues, QStringList({"1", "2"}));
        if (automation) {
            EXPECT_EQ(r.Table.Column(3).StrValues, QStringList({"123;01.02.2021", "77"}));
            EXPECT_EQ(r.Table.Column(4).StrValues, QStringList({"x;y", ""}));
        } else {
            EXPECT_EQ(r.Table.Column(3).StrValues, QStringList({"123;;01.02.2021", "77;;"}));
            EXPECT_EQ(r.Table.Column(4).StrValues, QStringList({"x;y", ";"}));
        }
    }
}

TEST(ReadSheet, AutomationMatchesDecoratedHeaderDigits) {
    auto sheet = GridSheet::Automation();
    sheet.Header(2, 1);
    sheet.Set(2, 10, QString::fromUtf8("гр. 10"));
    sheet.Set(2, 15, QString::fromUtf8(" 15* "));
    sheet.Line(3, 1, LineTexts("1"));
    Reader r;
    EXPECT_TRUE(r.Read(sheet));
    EXPECT_EQ(r.Table.Column(10).Columns, std::vector<int>{10});
    EXPECT_EQ(r.Table.Column(15).Columns, std::vector<int>{15});
}

// Where the book ends: the numbers column, per back-end. Each case lists the "1" texts of
// the rows below the header (display text = value text) and the lines read.
// Column 7а between 7 and 8: "7а" or "7a" in either back-end (the automation semantics with
// anything around it); any other text there is no column of the book, and a book without it
// reads as before.
TEST(ReadSheet, Column7aBetween7And8IsReadInBothBackEnds) {
    const struct {
        const char* Name;
        bool Automation;
        const char* Header;
        bool Found;
    } cases[] = {
        {"native, Cyrillic", false, "7а", true},
        {"native, Latin", false, "7a", true},
        {"native, capital, spaces", false, " 7А ", true},
        {"native, decorated", false, "гр. 7а", false},
        {"native, another letter", false, "7б", false},
        {"automation, Cyrillic", true, "7а", true},
        {"automation, decorated", true, "графа 7а", true},
        {"automation, Latin in brackets", true, "(7a)", true},
        {"automation, another letter", true, "7б", false},
        {"automation, another number", true, "17а", false},
    };
    for (const auto& c : cases) {
        GridSheet sheet = c.Automation ? GridSheet::Automation(30) : GridSheet::Native();
        const int b = sheet.Base();
        QStringList header, line;
        for (int n = 1; n <= 19; ++n) {
            header << QString::number(n);
            line << (n == 1 ? QStringLiteral("1") : QStringLiteral("c%1").arg(n));
            if (n == 7) {
                header << QString::fromUtf8(c.Header);
                line << QStringLiteral("12 от 05.01.2026");
            }
        }
        sheet.Line(b, b, header);
        sheet.Line(b + 1, b, line);
        Reader r;
        ASSERT_TRUE(r.Read(sheet)) << c.Name;
        EXPECT_EQ(r.Columns(kColumn7a), c.Found ? std::vector<int>{b + 7} : std::vector<int>{})
            << c.Name;
        EXPECT_EQ(r.Values(kColumn7a),
                  c.Found ? QStringList{QStringLiteral("12 от 05.01.2026")} : QStringList{})
            << c.Name;
        // The columns around it keep their texts.
        EXPECT_EQ(r.Values(7), QStringList{"c7"}) << c.Name;
        EXPECT_EQ(r.Values(8), QStringList{"c8"}) << c.Name;
        EXPECT_EQ(r.Columns(8), std::vector<int>{b + 8}) << c.Name;
    }
    // A book of the older form has no column 7а and no texts for it.
    GridSheet sheet = GridSheet::Native();
    Book(sheet, 0, 0, {"1", "2"});
    Reader r;
    ASSERT_TRUE(r.Read(sheet));
    EXPECT_TRUE(r.Columns(kColumn7a).empty());
    EXPECT_EQ(r.Table.Column(kColumn7a).FieldName, QString::fromUtf8("7а"));
    EXPECT_EQ(r.Values(kColumn7a), QStringList{});
    EXPECT_EQ(r.Values(19), QStringList({"c19", "c19"}));
}

TEST(ReadSheet, EndOfBookPerBackEnd) {
    // The automation semantics end the book at a "1" text that is no whole number; unless it is
    // the totals row, it is then a gap: a book is not read short without a word.
    struct Case {
        const char* what;
        QStringList numbers;
        int nativeLines, automationLines;
        bool automationRefused;
    } cases[] = {
        {"numbers need not rise by 1", {"1", "3", "7"}, 3, 3, false},
        {"dot after the number", {"1", "2", "3."}, 3, 2, true},
        {"total row", {"1", "2", QString::fromUtf8("Всего")}, 3, 2, false},
        {"space before the number", {"1", " 2"}, 2, 1, true},
        {"no line at all", {}, 0, 0, false},
    };
    for (const Case& c : cases) {
        for (bool automation : {false, true}) {
            GridSheet sheet = automation ? GridSheet::Automation() : GridSheet::Native();
            Book(sheet, sheet.Base(), sheet.Base(), c.numbers);
            Reader r;
            const int expected = automation ? c.automationLines : c.nativeLines;
            const bool refused = automation && c.automationRefused;
            EXPECT_EQ(r.Read(sheet), expected > 0 && !refused) << c.what << " " << automation;
            EXPECT_EQ(r.Lines(), expected) << c.what << " " << automation;
            // Every column of the book has a text per line; 7а, which it lacks, has none.
            for (const TColumnValues& f : r.Table)
                EXPECT_EQ(int(f.StrValues.size()), &f == &r.Table.Column(kColumn7a) ? 0 : expected);
        }
    }
}

// A sheet its reader could not take in whole says so in the log after the read, whether or not
// a book was found in what was read.
// A reader's notice (a code page it could not decode) is a line of its own in the log, as a
// sentence, after the read.
TEST(ReadSheet, AReadersNoticeIsSaidInTheLog) {
    auto sheet = GridSheet::Native();
    Book(sheet, 0, 0, {"1"});
    sheet.ReaderNotices = {QString::fromUtf8(
        "кодовая страница 1234 не поддерживается, текст прочитан как windows-1251")};
    Reader r;
    EXPECT_TRUE(r.Read(sheet));
    EXPECT_EQ(r.Log.Lines(), QStringList{QString::fromUtf8("Кодовая страница 1234 не "
                                                           "поддерживается, текст прочитан как "
                                                           "windows-1251.")});
}

TEST(ReadSheet, ASheetReadShortIsSaidInTheLog) {
    const QString cause = QStringLiteral("the record stream ends in sheet 1 of 1 (\"A\")");
    const QString line =
        QString::fromUtf8("Книга прочитана не полностью: ") + cause + QLatin1Char('.');
    for (bool automation : {false, true}) {
        for (bool withBook : {true, false}) {
            SCOPED_TRACE(automation * 2 + withBook);
            GridSheet sheet = automation ? GridSheet::Automation() : GridSheet::Native();
            if (withBook) Book(sheet, sheet.Base(), sheet.Base(), {"1", "2"});
            sheet.ShortReadCauses = {cause};
            Reader r;
            EXPECT_EQ(r.Read(sheet), withBook);
            EXPECT_EQ(r.Lines(), withBook ? 2 : 0);
            ASSERT_FALSE(r.Log.Lines().isEmpty());
            EXPECT_EQ(r.Log.Lines().last(), line);
            EXPECT_EQ(r.Log.Lines().count(line), 1);
        }
    }
}

TEST(ReadSheet, RepeatedNumberStopsTheRead) {
    for (bool automation : {false, true}) {
        GridSheet sheet = automation ? GridSheet::Automation() : GridSheet::Native();
        Book(sheet, sheet.Base(), sheet.Base(), {"1", "2", "2", "3"});
        Reader r;
        EXPECT_FALSE(r.Read(sheet));
        EXPECT_EQ(r.Log.Lines().last(), kRepeated);
        EXPECT_EQ(r.Lines(), 2);
    }
}

// The automation read's counter names the line it ended at, however fast the lines go by: the
// last line, the repeated line before its message, the line whose cells failed to read.
TEST(ReadSheet, AutomationLogNamesTheLineTheReadEndedAt) {
    // A sheet whose cells in one row fail to read.
    struct FailingSheet : GridSheet {
        FailingSheet() : GridSheet(SheetLimits::AutomationLimits(16384)) {}
        int FailingRow = -1;
        QString ValueText(int row, int col) override {
            if (row == FailingRow) throw std::runtime_error("unreadable");
            return GridSheet::ValueText(row, col);
        }
    };
    const QString head = QString::fromUtf8("Заполнение данными...");
    // The counter names sheet rows; the header is in row 1, line k in row 1 + k.
    auto row = [](int n) { return QString::fromUtf8("Строка %1").arg(n); };
    struct Case {
        QStringList numbers;
        int failingRow;  // 0: none
        QStringList logEnd;
    } cases[] = {
        {{"1", "2", "3", "4", "5"}, 0, {head, row(6)}},
        {{"1", "2", "3", "3", "5"}, 0, {head, row(5), kRepeated}},
        // Row 4's number is read right after line 2 (row 3).
        {{"1", "2", "3", "4", "5"}, 4, {head, row(3)}},
        {{}, 0, {head, row(0)}},
    };
    for (const Case& c : cases) {
        FailingSheet sheet;
        Book(sheet, 1, 1, c.numbers);
        sheet.FailingRow = c.failingRow;
        Reader r;
        if (c.failingRow > 0)
            EXPECT_THROW(r.Read(sheet), std::runtime_error);
        else
            r.Read(sheet);
        const QStringList log = r.Log.Lines();
        ASSERT_GE(log.size(), c.logEnd.size());
        EXPECT_EQ(log.mid(log.size() - c.logEnd.size()), c.logEnd)
            << c.numbers.join(",").toStdString();
    }
}

// The repeated-number test compares the display text natively: two values shown alike.
TEST(ReadSheet, NativeRepeatedNumberComparesDisplayText) {
    auto sheet = GridSheet::Native();
    Book(sheet, 0, 0, {"1", "2"});
    sheet.Set(2, 0, "1", "1,4");
    Reader r;
    EXPECT_FALSE(r.Read(sheet));
    EXPECT_EQ(r.Log.Lines(), QStringList{kRepeated});
}

TEST(ReadSheet, GapCheckCoversTheNext1000RowsInBothSemantics) {
    struct Case {
        int strayOffset;  // the stray numbered row, counted after the last line
        bool gap;
    } cases[] = {{2, true}, {1000, true}, {1001, false}};
    for (bool automation : {false, true})
        for (const Case& c : cases) {
            GridSheet sheet = automation ? GridSheet::Automation() : GridSheet::Native();
            Book(sheet, 3, 1, {"1", "2"});  // lines in rows 4 and 5
            sheet.Set(5 + c.strayOffset, 1, "3");
            Reader r;
            EXPECT_EQ(r.Read(sheet), !c.gap) << automation << " " << c.strayOffset;
            if (c.gap)  // the last line's row counted from 0
                EXPECT_EQ(r.Log.Lines().last(), GapMessage(automation ? 4 : 5));
            else
                EXPECT_EQ(r.Lines(), 2);
        }
}

// What lies below the book's end in either semantics: a numbered row is a gap, a row with a
// line's data but no number is named by its sheet row, and the totals row with the signatures
// below it is no line. Each case gives the "1" texts of the rows below the header (null: an
// empty row; "-": a row with a line's data but an empty "1" cell) and what the read says.
TEST(ReadSheet, RowsBelowTheBookAreNeverDroppedSilently) {
    const char* kTotals = "TOTALS";
    const char* kSignature = "SIGN";
    const struct {
        const char* Name;
        std::vector<const char*> Numbers;
        int Lines;         // lines read when the book is taken
        int ProblemRow;    // the row (from the header, 1 = first below it) the problem names;
                           // 0: no problem
        bool Unnumbered;   // the problem is a line without a number (else a gap)
    } cases[] = {
        {"line number cleared mid-book", {"1", "-", "3", "4"}, 0, 2, true},
        {"empty row mid-book", {"1", "2", nullptr, "3", "4"}, 0, 4, false},
        {"line number cleared on the last line", {"1", "2", "-"}, 0, 3, true},
        {"totals row then signatures", {"1", "2", kTotals, nullptr, kSignature, kSignature}, 2, 0,
         false},
        {"empty row, then totals and signatures", {"1", "2", nullptr, kTotals, kSignature}, 2, 0,
         false},
        {"a month's totals with lines after them", {"1", "2", kTotals, "3", "4"}, 0, 4, false},
        {"text in column 1 below the book", {"1", "2", nullptr, "x"}, 0, 4, false},
    };
    for (bool automation : {false, true})
        for (const auto& c : cases) {
            GridSheet sheet = automation ? GridSheet::Automation() : GridSheet::Native();
            const int b = sheet.Base();
            const int h = b + 2;
            sheet.Header(h, b);
            for (size_t i = 0; i < c.Numbers.size(); ++i) {
                const int row = h + 1 + int(i);
                const char* n = c.Numbers[i];
                if (n == nullptr) continue;
                if (n == kTotals) {
                    sheet.Set(row, b + 8, QString::fromUtf8("ВСЕГО по книге:"));
                    sheet.Set(row, b + 13, "1000,00");
                    sheet.Set(row, b + 14, "166,67");
                } else if (n == kSignature) {
                    sheet.Set(row, b, QString::fromUtf8("Главный бухгалтер"));
                    sheet.Set(row, b + 8, QString::fromUtf8("Иванов И. И."));
                } else {
                    sheet.Line(row, b, LineTexts(QString::fromUtf8(n)));
                    if (QString::fromUtf8(n) == "-") sheet.Set(row, b, QString());
                }
            }
            Reader r;
            r.RecordProblems();
            const bool taken = c.ProblemRow == 0;
            EXPECT_EQ(r.Read(sheet), taken) << automation << " " << c.Name;
            if (taken) {
                EXPECT_EQ(r.Lines(), c.Lines) << c.Name;
                EXPECT_TRUE(r.Problems.Items.empty()) << c.Name;
                continue;
            }
            ASSERT_EQ(r.Problems.Items.size(), 1u) << automation << " " << c.Name;
            const BookProblem& p = r.Problems.Items.front();
            const int row = h + c.ProblemRow;
            EXPECT_EQ(p.SheetRow, row - b + 1) << c.Name;
            EXPECT_EQ(r.Log.Lines().last(), p.Message);
            if (c.Unnumbered)
                EXPECT_EQ(p.Message, QString::fromUtf8("Строка листа %1: есть данные строки "
                                                       "книги, но нет номера по порядку (графа 1)")
                                         .arg(row - b + 1))
                    << c.Name;
            else
                EXPECT_TRUE(p.Message.startsWith(QString::fromUtf8("В исходном файле имеется "
                                                                   "разрыв в нумерации")))
                    << automation << " " << c.Name << " " << p.Message.toStdString();
        }
}

// A sheet column inside the book's header span whose number is not recognised is never dropped
// silently once it holds a value on a book line: one counted problem of the header, the book
// still read. Empty, or right of the last book column (notes), it stays silent.
TEST(ReadSheet, UnrecognisedColumnWithValuesIsAProblemOfTheHeader) {
    const struct {
        const char* Name;
        const char* Header;  // in the inserted column between 7 and 8
        bool Values;         // the lines have values in it
        bool Problem;
    } cases[] = {
        {"empty header", "", true, true},
        {"7б", "7б", true, true},
        {"a letter", "а", true, true},
        {"no values", "7б", false, false},
        {"7а is a column of the book", "7а", true, false},
    };
    for (bool automation : {false, true})
        for (const auto& c : cases) {
            GridSheet sheet = automation ? GridSheet::Automation() : GridSheet::Native();
            const int b = sheet.Base();
            const int h = b + 1;
            // "1".."7", the inserted column, "8".."19", then a note column.
            for (int n = 1; n <= 19; ++n)
                sheet.Set(h, b + n - 1 + (n >= 8 ? 1 : 0), QString::number(n));
            sheet.Set(h, b + 7, QString::fromUtf8(c.Header));
            sheet.Set(h, b + 20, QString::fromUtf8("Примечание"));
            for (int line = 1; line <= 3; ++line) {
                const int row = h + line;
                for (int col = 0; col <= 20; ++col) sheet.Set(row, b + col, QString("v%1").arg(col));
                sheet.Set(row, b, QString::number(line));
                sheet.Set(row, b + 7, c.Values && line == 2 ? QString("12 от 01.02.2026") : "");
            }
            Reader r;
            r.RecordProblems();
            EXPECT_TRUE(r.Read(sheet)) << c.Name;
            EXPECT_EQ(r.Lines(), 3) << c.Name;
            EXPECT_EQ(r.Ctx.ErrCount, c.Problem ? 1 : 0) << automation << " " << c.Name;
            if (!c.Problem) {
                EXPECT_TRUE(r.Problems.Items.empty()) << c.Name;
                continue;
            }
            ASSERT_EQ(r.Problems.Items.size(), 1u) << c.Name;
            const BookProblem& p = r.Problems.Items.front();
            EXPECT_EQ(p.Message, QString::fromUtf8("Столбец H листа: есть значения, но номер графы "
                                                   "не распознан (в строке номеров граф: \"%1\")")
                                     .arg(QString::fromUtf8(c.Header)))
                << c.Name;
            EXPECT_EQ(p.Counted, 1);
            EXPECT_EQ(p.SheetRow, 2);
            EXPECT_EQ(r.Values(8), QStringList({"v8", "v8", "v8"}));  // column 8 itself is found
        }
}

TEST(ReadSheet, NativeGapAfterHeaderWithoutLinesNamesTheHeaderRow) {
    auto sheet = GridSheet::Native();
    Book(sheet, 6, 2, {});
    sheet.Line(8, 2, LineTexts("1"));
    Reader r;
    EXPECT_FALSE(r.Read(sheet));
    EXPECT_EQ(r.Log.Lines(), QStringList{GapMessage(6)});
}

TEST(ReadSheet, NoHeaderGivesFalseWithoutMessage) {
    auto sheet = GridSheet::Native();
    sheet.Line(0, 0, LineTexts("1"));
    Reader r;
    EXPECT_FALSE(r.Read(sheet));
    EXPECT_TRUE(r.Log.Lines().isEmpty());
}

// The box leads with the cause when it is known, and the log keeps it; a workbook that failed
// for no known reason may be held by another program, and the box says so.
TEST(ReadExcelFile, UnopenableWorkbookGivesItsCauseInTheBoxAndTheLog) {
    Reader r;
    r.Settings.SourcePath = QString::fromUtf8("  /nonexistent/книга.xls \t");
    EXPECT_FALSE(ReadExcelFile(r.Ctx));
    EXPECT_EQ(r.Prompts.Infos, QStringList{QString::fromUtf8("Невозможно открыть файл "
                                                             "\"/nonexistent/книга.xls\".\r\n"
                                                             "Файл не найден.")});
    EXPECT_EQ(r.Log.Lines(), QStringList{QString::fromUtf8("Невозможно открыть файл "
                                                           "\"/nonexistent/книга.xls\". "
                                                           "Файл не найден.")});

    QTemporaryDir dir;
    const QString book = dir.filePath("book.xls");
    ASSERT_TRUE(test::WriteFile(book, "a workbook no reader named a fault of"));
    Reader unknown;
    unknown.Settings.SourcePath = book;
    EXPECT_FALSE(ReadExcelFile(
        unknown.Ctx, [](const QString&, bool, const RegionalSettings&, const ReadProgress&) {
            return std::unique_ptr<SheetSource>();
        }));
    EXPECT_EQ(unknown.Prompts.Infos,
              QStringList{QString::fromUtf8("Невозможно открыть файл \"%1\".\r\nВозможно он "
                                            "используется или открыт в другой программе.\r\n"
                                            "Файл поврежден.")
                              .arg(book)});
    EXPECT_EQ(unknown.Log.Count(), 1);
}

TEST(ReadExcelFile, OpensTheTrimmedPathWithTheChosenBackEndAndReleasesIt) {
    struct Probe {
        QString path;
        bool automation = false;
        bool released = false;
    } probe;
    // A sheet that says when it is released.
    class ProbeSheet : public GridSheet {
    public:
        ProbeSheet(GridSheet grid, bool& released)
            : GridSheet(std::move(grid)), FReleased(released) {}
        ~ProbeSheet() override { FReleased = true; }

    private:
        bool& FReleased;
    };
    Reader r;
    r.Settings.SourcePath = "  /books/any.xls  ";
    r.Settings.Layout = PartyIdLayout::Combined1C;
    const bool found = ReadExcelFile(r.Ctx, [&](const QString& path, bool automation,
                                                const RegionalSettings&, const ReadProgress&) {
        probe.path = path;
        probe.automation = automation;
        auto grid = GridSheet::Automation();
        Book(grid, 1, 1, {"1"});
        return std::unique_ptr<SheetSource>(new ProbeSheet(std::move(grid), probe.released));
    });
    EXPECT_TRUE(found);
    EXPECT_EQ(probe.path, "/books/any.xls");
    EXPECT_TRUE(probe.automation);
    EXPECT_TRUE(probe.released);
    EXPECT_EQ(r.Lines(), 1);
}

TEST(EventPump, RunsEventsAtMostOncePerInterval) {
    test::RecordingProgress bar;
    EventPump everyTime(bar, 0);
    for (int i = 0; i < 5; ++i) everyTime.Run();
    EXPECT_EQ(bar.EventRuns, 5);

    test::RecordingProgress slow;
    EventPump hourly(slow, 3600 * 1000);
    for (int i = 0; i < 5; ++i) hourly.Run();
    EXPECT_EQ(slow.EventRuns, 1);
}

}  // namespace
}  // namespace orv
