// The problems of a run as records: one per problem the log lists, in its order, made from the
// same text, placed on the book line, its sheet row and the columns it concerns; and every
// problem of a line listed in one run.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <numeric>

#include "support/ConvertTestKit.h"
#include "convert/ProblemsReport.h"

namespace orv {
namespace {

using test::BookLine;
using test::CleanLine;
using test::RunKit;

// The records agree with the log line for line, and their counts with the run's.
void ExpectRecordsMatchTheLog(const BookProblems& aProblems, const QStringList& aLog,
                              int aErrCount) {
    int counted = 0;
    int previous = -1;
    for (const BookProblem& p : aProblems.Items) {
        ASSERT_GE(p.LogLine, 0) << p.Message.toStdString();
        ASSERT_LT(p.LogLine, aLog.size()) << p.Message.toStdString();
        EXPECT_EQ(aLog[p.LogLine], p.Message);
        EXPECT_GT(p.LogLine, previous) << "in the order of the log";
        previous = p.LogLine;
        counted += p.Counted;
    }
    EXPECT_EQ(counted, aErrCount);
}

// A run over a sheet whose header stands in sheet row 4, so the lines are in rows 5 to 9.
struct ProblemRun {
    RunKit Kit;
    BookProblems Problems;
    ConvertResult Result;

    explicit ProblemRun(const std::vector<BookLine>& aLines, bool aForced = false) {
        Kit.Context.Problems = &Problems;
        Kit.Sheet.Header(3, 0);
        for (size_t i = 0; i < aLines.size(); ++i) Kit.Sheet.Line(int(i) + 4, 0, aLines[i].Texts);
        Result = ConvertCommand(Kit.Context).Execute(aForced);
    }
};

TEST(BookProblems, EveryProblemOfALineInOneRunOnItsCells) {
    const std::vector<BookLine> lines = {
        CleanLine(1),
        // A cost with spaces and an acceptance date that is no date: both are listed.
        CleanLine(2).Set(14, "1 200,00").Set(8, "31.02.2021"),
        // No invoice number and no tax (each ends the line), and a seller INN of 9 digits,
        // checked although the line is not written.
        CleanLine(3)
            .Set(3, QString::fromUtf8("от 05.04.2021"))
            .Set(15, "")
            .Set(10, "770123456/770101001"),
        // A payment document without its number: one line that counts twice.
        CleanLine(4).Set(7, "15"),
        // A tab inside the invoice number: a warning, not counted.
        CleanLine(5).Set(3, QString::fromUtf8("15\t7 от 05.04.2021")),
    };
    ProblemRun run(lines);
    EXPECT_EQ(run.Result.Outcome, ConvertOutcome::coNotSaved);
    EXPECT_EQ(run.Problems.SheetRows, (std::vector<int>{5, 6, 7, 8, 9}));

    const struct {
        int line;
        std::vector<int> columns;
        int counted;
        bool warning;
        const char* text;
        const char* message;
    } expected[] = {
        {1,
         {14},
         1,
         false,
         "1 200,00",
         "№2: Строка \"1 200,00\" не может быть отформатирована как число - в ней содержатся "
         "пробелы! (неверно заполнено значение стоимости покупки)"},
        // Explains the problem above it: not counted again.
        {1, {14}, 0, false, "1 200,00", "№2: Не указана (или неверно указана) стоимость покупки!"},
        {1,
         {8},
         1,
         false,
         "31.02.2021",
         "№2: Дата \"31.02.2021\" не существует: нет такого дня в "
         "этом месяце."},
        {2, {3}, 1, false, "", "№3: Значение не заполнено"},
        {2, {3}, 0, false, "", "№3: Поле \"Номер счета-фактуры продавца\"!"},
        {2, {15}, 1, false, "", "№3: Не указана (или неверно указана) сумма НДС!"},
        {2,
         {10},
         1,
         false,
         "770123456",
         "№3: Строка \"770123456\" должна состоять из 10 знаков (в ней 9 знаков) / ИНН продавца "
         "(графа 10)"},
        {3,
         {7},
         2,
         false,
         "",
         "№4: Значение не заполнено. Поле \"Номер документа, "
         "подтверждающего уплату налога\" должно быть заполнено!"},
        {4,
         {3},
         0,
         true,
         "15\t7",
         "№5: Поле \"Номер счета-фактуры продавца\": управляющие символы заменены пробелами, "
         "значение \"15 7\" (предупреждение)"},
    };
    ASSERT_EQ(run.Problems.Items.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const BookProblem& p = run.Problems.Items[i];
        const auto& e = expected[i];
        EXPECT_EQ(p.Line, e.line);
        EXPECT_EQ(p.LineNo, QString::number(e.line + 1));
        EXPECT_EQ(p.SheetRow, e.line + 5);
        EXPECT_EQ(p.Columns, e.columns);
        EXPECT_EQ(p.Counted, e.counted);
        EXPECT_EQ(p.Warning, e.warning);
        EXPECT_EQ(p.Text, QString::fromUtf8(e.text));
        EXPECT_EQ(p.Message, QString::fromUtf8(e.message));
    }
    EXPECT_EQ(run.Result.ErrCount, 7);
    ExpectRecordsMatchTheLog(run.Problems, run.Kit.Log.Lines(), run.Result.ErrCount);
}

// Forced output writes what the checks let through; a line whose number cannot be written is
// checked to its end all the same and stays an empty element.
TEST(BookProblems, ForcedRunRecordsTheSameProblems) {
    const std::vector<BookLine> lines = {
        CleanLine(1).Set(1, "1 1").Set(8, "1.2.21"),
        CleanLine(2).Set(14, "").Set(13, "8400"),
    };
    ProblemRun run(lines, true);
    ASSERT_EQ(run.Result.Outcome, ConvertOutcome::coSaved);
    const QString xml = RunKit::ReadXml(run.Result.OutputPath);
    EXPECT_TRUE(xml.contains(QString::fromUtf8("<КнПокСтр/>"))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QString::fromUtf8("ОКВ=\"8400\" СумНДСВыч=\"200.00\"")))
        << xml.toStdString();
    std::vector<std::pair<int, std::vector<int>>> where;
    for (const BookProblem& p : run.Problems.Items) where.push_back({p.Line, p.Columns});
    EXPECT_EQ(where, (std::vector<std::pair<int, std::vector<int>>>{
                         {0, {1}}, {0, {8}}, {1, {13}}, {1, {14}}}));
    ExpectRecordsMatchTheLog(run.Problems, run.Kit.Log.Lines(), run.Result.ErrCount);
}

// Lines with several problems each reach the limit sooner; the run stops at the first test
// past 300 counted errors, and the records stop with the log.
TEST(BookProblems, ErrorLimitStillStops) {
    std::vector<BookLine> lines;
    for (int i = 1; i <= 200; ++i) lines.push_back(CleanLine(i).Set(14, "").Set(8, "32.01.2021"));
    ProblemRun run(lines);
    EXPECT_EQ(run.Result.Outcome, ConvertOutcome::coNotSaved);
    EXPECT_EQ(run.Result.ErrCount, 302);  // two a line: the limit is passed on line 151
    const QStringList& log = run.Kit.Log.Lines();
    const QString limit = QString::fromUtf8(
        "Достигнуто максимально допустимое во время формирования количество ошибок: 300.");
    // The log's first line names the format.
    ASSERT_EQ(log.indexOf(limit), 303);
    EXPECT_TRUE(log[302].startsWith(QString::fromUtf8("№151: Дата \"32.01.2021\" не существует")));
    EXPECT_EQ(run.Problems.Items.size(), 302u);
    EXPECT_EQ(run.Problems.Items.back().Line, 150);
    ExpectRecordsMatchTheLog(run.Problems, log, run.Result.ErrCount);
    // What the limit left unchecked is said, recorded and reported, never taken for clean.
    EXPECT_EQ(log[304], QString::fromUtf8("Строки книги с 152 по 200 не проверены."));
    EXPECT_EQ(run.Problems.UncheckedFrom, 151);
    const QJsonObject report =
        QJsonDocument::fromJson(ProblemsReportJson("book.xls", run.Result, {}, run.Problems, KindDescription(DefaultKind())))
            .object();
    EXPECT_EQ(report.value("uncheckedFrom").toInt(-1), 151);
    EXPECT_FALSE(QJsonDocument::fromJson(ProblemsReportJson("book.xls", run.Result, {}, {}, KindDescription(DefaultKind())))
                     .object()
                     .contains("uncheckedFrom"));
}

// One wrong amount is one error: the line that explains it does not count again, so the
// limit is not reached twice as fast.
TEST(BookProblems, AnExplanationIsNotCountedAgain) {
    ProblemRun run(
        {CleanLine(1).Set(15, QString::fromUtf8("сто рублей")), CleanLine(2).Set(15, "")});
    EXPECT_EQ(run.Result.ErrCount, 2);  // the tax of line 1, the missing tax of line 2
    ASSERT_GE(run.Problems.Items.size(), 2u);
    EXPECT_EQ(run.Problems.Items[0].Counted, 1);
    EXPECT_EQ(run.Problems.Items[1].Counted, 0);
    EXPECT_EQ(run.Problems.Items[1].Message,
              QString::fromUtf8("№1: Не указана (или неверно указана) сумма НДС!"));
    ExpectRecordsMatchTheLog(run.Problems, run.Kit.Log.Lines(), run.Result.ErrCount);
}

// The totals' problems belong to no line; a new run starts its records afresh.
TEST(BookProblems, TotalsBelongToNoLineAndRunsStartAfresh) {
    ProblemRun run({CleanLine(1)});
    EXPECT_TRUE(run.Problems.Items.empty());
    run.Kit.Settings.Kind = BookKind::AdditionalSheet;
    run.Kit.Settings.TypedTotals = {"1 000 000"};
    run.Result = ConvertCommand(run.Kit.Context).Execute(false);
    ASSERT_EQ(run.Problems.Items.size(), 2u);
    EXPECT_EQ(run.Problems.Items[0].Message, QString::fromUtf8("Не могу добавить \"1 000 000\"."));
    for (const BookProblem& p : run.Problems.Items) {
        EXPECT_EQ(p.Line, -1);
        EXPECT_EQ(p.SheetRow, 0);
    }
    EXPECT_EQ(run.Problems.SheetRows, std::vector<int>{5});
    ExpectRecordsMatchTheLog(run.Problems, run.Kit.Log.Lines(), run.Result.ErrCount);
}

}  // namespace
}  // namespace orv
