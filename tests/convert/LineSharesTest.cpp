// A long book is written on two threads in shares of lines. Whatever the share size, a run
// ends as a run on one thread does: the same document, log, records, count and outcome.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <climits>
#include <functional>
#include <memory>
#include <stdexcept>

#include "support/ConvertTestKit.h"
#include "convert/RunBookLines.h"
#include "book/BookWriter.h"

namespace orv {
namespace {

using test::BadDateLine;
using test::BookLine;
using test::CleanLine;
using test::RunKit;

// What a run leaves behind, with the run's random file identity taken out.
struct RunOutcome {
    ConvertOutcome Outcome;
    int ErrCount;
    QString ErrorText;
    QStringList Log;
    QString Xml;
    std::vector<BookProblem> Problems;
    std::vector<int> SheetRows;
    int UncheckedFrom = -1;
};

QString WithoutGuids(QString text) {
    static const QRegularExpression kGuid(
        QStringLiteral("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"));
    return text.replace(kGuid, QStringLiteral("GUID"));
}

RunOutcome RunBook(const std::vector<BookLine>& aLines, bool aForced, int aLinesPerShare,
                   const std::function<void(ConversionSettings&)>& aSettings = {},
                   qint64 aCheckHalvesFrom = qint64(1) << 40) {
    RunKit kit;
    if (aSettings) aSettings(kit.Settings);
    kit.Context.CheckHalvesFrom = aCheckHalvesFrom;
    BookProblems problems;
    kit.Context.Problems = &problems;
    kit.Context.LinesPerShare = aLinesPerShare;
    kit.Sheet.Header(3, 0);
    for (size_t i = 0; i < aLines.size(); ++i) kit.Sheet.Line(int(i) + 4, 0, aLines[i].Texts);
    const ConvertResult r = ConvertCommand(kit.Context).Execute(aForced);
    RunOutcome o{r.Outcome, r.ErrCount,     r.ErrorText,        {},
                 {},        problems.Items, problems.SheetRows, problems.UncheckedFrom};
    for (QString line : kit.Log.Lines())
        o.Log.append(WithoutGuids(line.replace(kit.Settings.DestinationFolder, "OUT")));
    const QStringList files = kit.OutputFiles();
    if (!files.isEmpty())
        o.Xml =
            WithoutGuids(RunKit::ReadXml(QDir(kit.Settings.DestinationFolder).filePath(files[0])));
    return o;
}

void ExpectSameRun(const RunOutcome& a, const RunOutcome& b) {
    EXPECT_EQ(a.Outcome, b.Outcome);
    EXPECT_EQ(a.ErrCount, b.ErrCount);
    EXPECT_EQ(a.ErrorText, b.ErrorText);
    // The first line that differs, rather than two long lists.
    for (qsizetype i = 0; i < std::min(a.Log.size(), b.Log.size()); ++i)
        ASSERT_EQ(a.Log[i], b.Log[i]) << "log line " << i;
    EXPECT_EQ(a.Log.size(), b.Log.size());
    EXPECT_EQ(a.Xml, b.Xml);
    EXPECT_EQ(a.SheetRows, b.SheetRows);
    EXPECT_EQ(a.UncheckedFrom, b.UncheckedFrom);
    ASSERT_EQ(a.Problems.size(), b.Problems.size());
    for (size_t i = 0; i < a.Problems.size(); ++i) {
        SCOPED_TRACE(i);
        const BookProblem& p = a.Problems[i];
        const BookProblem& q = b.Problems[i];
        EXPECT_EQ(p.Line, q.Line);
        EXPECT_EQ(p.LineNo, q.LineNo);
        EXPECT_EQ(p.SheetRow, q.SheetRow);
        EXPECT_EQ(p.Columns, q.Columns);
        EXPECT_EQ(p.Text, q.Text);
        EXPECT_EQ(p.Message, q.Message);
        EXPECT_EQ(p.Warning, q.Warning);
        EXPECT_EQ(p.LogLine, q.LogLine);
        EXPECT_EQ(p.Counted, q.Counted);
    }
}

// Runs the book on one thread and in shares of several sizes, and compares.
void ExpectSharesChangeNothing(const std::vector<BookLine>& aLines, bool aForced,
                               std::initializer_list<int> aShareSizes) {
    const RunOutcome one = RunBook(aLines, aForced, INT_MAX);
    for (int size : aShareSizes) {
        SCOPED_TRACE(size);
        ExpectSameRun(RunBook(aLines, aForced, size), one);
    }
}

// Clean lines, lines with one problem or several, warnings, a line that needs a seller, a
// line without a number (its messages and the totals' name the line before), in a pattern
// that puts each kind at the start and the end of shares.
std::vector<BookLine> MixedBook(int aCount) {
    std::vector<BookLine> lines;
    for (int no = 1; no <= aCount; ++no) {
        BookLine line = CleanLine(no);
        switch (no % 7) {
            case 1:
                line = BadDateLine(no);
                break;
            case 2:
                line.Set(14, "1 200,00").Set(8, "31.02.2021");
                break;
            case 3:
                line.Set(3, QString::fromUtf8("от 05.04.2021")).Set(10, "770123456/770101001");
                break;
            case 4:
                line.Set(7, "15");  // a payment document without its number: one line, two errors
                break;
            case 5:
                line.Set(3, QString::fromUtf8("15\t7 от 05.04.2021"));  // a warning
                break;
            case 6:
                line.Set(2, "01");  // needs a seller
                break;
            default:
                break;
        }
        if (no % 11 == 0) line.Set(1, " ");  // no number
        lines.push_back(line);
    }
    return lines;
}

TEST(LineShares, MixedBookIsWrittenAsOnOneThread) {
    const std::vector<BookLine> book = MixedBook(40);
    for (bool forced : {false, true}) {
        SCOPED_TRACE(forced);
        ExpectSharesChangeNothing(book, forced, {1, 2, 3, 7, 11, 39});
    }
    // A clean book is saved: the document is the lines of every share in order.
    std::vector<BookLine> clean;
    for (int no = 1; no <= 30; ++no) clean.push_back(CleanLine(no));
    const RunOutcome one = RunBook(clean, false, INT_MAX);
    ASSERT_EQ(one.Outcome, ConvertOutcome::coSaved);
    EXPECT_EQ(one.Xml.count(QString::fromUtf8("<КнПокСтр ")), 30);
    for (int size : {1, 4, 29}) ExpectSameRun(RunBook(clean, false, size), one);

    // The totals' messages name the last line with a number, also when the lines after it,
    // a share of their own, have none.
    std::vector<BookLine> unnumberedEnd = MixedBook(40);
    unnumberedEnd.push_back(CleanLine(41).Set(1, " "));
    auto hugeTypedTotal = [](ConversionSettings& s) {
        s.Kind = BookKind::AdditionalSheet;
        s.TypedTotals = {"123456789012345678901,00"};
    };
    const RunOutcome withTotals = RunBook(unnumberedEnd, true, INT_MAX, hugeTypedTotal);
    EXPECT_TRUE(withTotals.Log.filter(QString::fromUtf8("№40: ")).size() > 1);
    for (int size : {1, 8}) {
        SCOPED_TRACE(size);
        ExpectSameRun(RunBook(unnumberedEnd, true, size, hugeTypedTotal), withTotals);
    }
}

// The limit stops the run at the same line wherever it falls: in the caller's share, in a
// helper's share, or past a line without a number (which is not tested against the limit).
TEST(LineShares, ErrorLimitStopsWhereOneThreadStops) {
    std::vector<BookLine> bad;
    for (int no = 1; no <= 330; ++no) bad.push_back(BadDateLine(no));
    ExpectSharesChangeNothing(bad, false, {50, 100, 165, 200, 300});

    std::vector<BookLine> pastUnnumbered;
    for (int no = 1; no <= 300; ++no) pastUnnumbered.push_back(BadDateLine(no));
    pastUnnumbered.push_back(CleanLine(301).Set(1, " "));  // error 301, no test of the limit
    for (int no = 302; no <= 320; ++no) pastUnnumbered.push_back(CleanLine(no));
    const RunOutcome one = RunBook(pastUnnumbered, false, INT_MAX);
    EXPECT_EQ(one.ErrCount, 301);
    EXPECT_TRUE(one.Log.contains(QString::fromUtf8(
        "Достигнуто максимально допустимое во время формирования количество ошибок: 300.")));
    for (int size : {150, 301, 302, 310}) {
        SCOPED_TRACE(size);
        ExpectSameRun(RunBook(pastUnnumbered, false, size), one);
    }
    // Forced output goes through every share.
    ExpectSharesChangeNothing(bad, true, {50, 165});
}

// A column-6 correction number that is no integer is a problem of its line, listed at its
// place whichever share holds it; the run goes on to the end.
TEST(LineShares, Column6NumberThatIsNoIntegerIsListedAtItsLine) {
    for (int at : {2, 17, 38}) {
        SCOPED_TRACE(at);
        std::vector<BookLine> book = MixedBook(40);
        book[size_t(at)]
            .Set(5, QString::fromUtf8("55 от 01.04.2021"))
            .Set(6, QString::fromUtf8("x от 02.04.2021"));
        const RunOutcome one = RunBook(book, false, INT_MAX);
        EXPECT_EQ(one.Outcome, ConvertOutcome::coNotSaved);
        EXPECT_FALSE(
            one.Log.filter(QString::fromUtf8("№%1: ").arg(at + 1)).filter("\"x\"").isEmpty());
        EXPECT_TRUE(one.Log.contains(QString::fromUtf8("Выполнение завершено!")));
        for (int size : {1, 5, 20}) {
            SCOPED_TRACE(size);
            ExpectSameRun(RunBook(book, false, size), one);
        }
    }
}

// A log that fails as the message of one book line is appended to it: the writing of that
// line throws, on whichever thread writes it.
class FailingLog : public CheckLog {
public:
    FailingLog(CheckLog& aInner, const QString& aFailAt) : FInner(aInner), FFailAt(aFailAt) {}
    void Clear() override { FInner.Clear(); }
    void Append(const QString& line) override {
        if (line.startsWith(FFailAt)) throw std::runtime_error("the log is gone");
        FInner.Append(line);
    }
    void ReplaceLast(const QString& line) override { FInner.ReplaceLast(line); }
    void ExtendLast(const QString& text) override { FInner.ExtendLast(text); }
    int Count() const override { return FInner.Count(); }

private:
    CheckLog& FInner;
    QString FFailAt;
};

// What the runner leaves when it writes the lines straight into a writer: the log and the
// failure it raised (empty when it raised none).
struct Written {
    QStringList Log;
    QString Failure;
};

Written WriteLines(const std::vector<BookLine>& aLines, int aLinesPerShare, const QString& aFailAt,
                   const ShareWriterMaker& aMakeShareWriter = {}) {
    RunKit kit;
    kit.FillTable(aLines);
    FailingLog log(kit.Log, aFailAt);
    const BookContext context{kit.Settings, log, kit.Prompts, kit.Regional,
                              divider(kit.Settings, false)};
    TBookWriter book(kit.Dir.filePath("out/book.xml"), 0, false, BookFormatOf(kit.Settings), context);
    Written w;
    try {
        WriteBookLines(book, context, kit.Table, kit.Bar, aLinesPerShare, aMakeShareWriter);
    } catch (const std::exception& e) {
        w.Failure = QString::fromUtf8(e.what());
    }
    w.Log = kit.Log.Lines();
    return w;
}

// What fails on the helper thread leaves the runner as it does on one thread, with the log
// lines before it; the conversion then ends as an aborted run without a file (as it does for
// the correction number's error above). In shares of 5 of 20 lines, the helper writes lines
// 16..20 first.
TEST(LineShares, HelperFailureIsRaisedAsOnOneThread) {
    std::vector<BookLine> book;
    for (int no = 1; no <= 20; ++no) book.push_back(BadDateLine(no));
    const QString never = QStringLiteral("never");
    const Written whole = WriteLines(book, INT_MAX, never);
    ASSERT_TRUE(whole.Failure.isEmpty());
    ASSERT_EQ(whole.Log.size(), 20);  // one message per line
    ASSERT_TRUE(whole.Log[15].startsWith(QString::fromUtf8("№16: ")));

    // The share writers log through a FailingLog of their own.
    std::vector<std::unique_ptr<FailingLog>> shareLogs;
    auto failingShares = [&shareLogs](const QString& aFailAt) {
        return [&shareLogs, aFailAt](const TBookWriter& aBook, const BookContext& aOwn) {
            shareLogs.push_back(std::make_unique<FailingLog>(aOwn.Log, aFailAt));
            return ShareWriter(aBook, {aOwn.Settings, *shareLogs.back(), aOwn.Prompts,
                                       aOwn.Regional, aOwn.Divider, aOwn.Problems});
        };
    };
    for (const char* at : {"№18: ", "№16: ", "№4: "}) {
        SCOPED_TRACE(at);
        const QString failAt = QString::fromUtf8(at);
        const Written one = WriteLines(book, INT_MAX, failAt);
        ASSERT_EQ(one.Failure, "the log is gone");
        const Written shared = WriteLines(book, 5, failAt, failingShares(failAt));
        EXPECT_EQ(shared.Failure, one.Failure);
        EXPECT_EQ(shared.Log, one.Log);
    }

    // The helper cannot make the writer of its first share: the run fails where that share
    // begins, after the lines before it, rather than writing the share again on this thread.
    int made = 0;
    auto firstFails = [&made](const TBookWriter& aBook, const BookContext& aOwn) {
        if (made++ == 0) throw std::runtime_error("no writer");
        return ShareWriter(aBook, aOwn);
    };
    const Written unmade = WriteLines(book, 5, never, firstFails);
    EXPECT_EQ(unmade.Failure, "no writer");
    EXPECT_EQ(unmade.Log, whole.Log.mid(0, 15));
}

// A long document's last check runs in two halves at once and saves the same file. (The
// halves' verdicts on refused documents are compared with the whole check's in the check's
// own tests: the writer's checks leave it nothing to refuse in book lines.)
TEST(LineShares, CheckInHalvesSavesAsTheWholeCheck) {
    std::vector<BookLine> clean;
    for (int no = 1; no <= 40; ++no) clean.push_back(CleanLine(no));
    const RunOutcome whole = RunBook(clean, false, INT_MAX);
    ASSERT_EQ(whole.Outcome, ConvertOutcome::coSaved);
    ExpectSameRun(RunBook(clean, false, INT_MAX, {}, 1), whole);
    ExpectSameRun(RunBook(clean, false, 7, {}, 1), whole);

    // A correction: the head carries its number and flag.
    auto corrected = [](ConversionSettings& s) { s.CorrectionNumber = "1"; };
    const RunOutcome correction = RunBook(clean, false, INT_MAX, corrected);
    ASSERT_EQ(correction.Outcome, ConvertOutcome::coSaved);
    EXPECT_TRUE(correction.Xml.contains(QString::fromUtf8("НомКорр=\"1\"")));
    ExpectSameRun(RunBook(clean, false, INT_MAX, corrected, 1), correction);
}

}  // namespace
}  // namespace orv
