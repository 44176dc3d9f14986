#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <string>

#include "support/ConvertTestKit.h"
#include "support/TestPackage.h"

namespace orv {
namespace {

using test::BookLine;
using test::CleanLine;
using test::RunKit;

const QString kStopped = QString::fromUtf8("Прервано пользователем.");

// Every name in a folder, hidden ones too.
QStringList Entries(const QString& aFolder) {
    return QDir(aFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                   QDir::NoDotAndDotDot);
}

// The bar of a run that asks for a stop once it is told position `At` (a book line), then lets
// the run's next stop point come due (the line loop lets events through every few milliseconds).
class StoppingBar : public Progress {
public:
    StoppingBar(StopFlag& aStop, int aAt) : FStop(aStop), FAt(aAt) {}
    void SetMaximum(int) override {}
    void SetPosition(int pos) override {
        Last = pos;
        if (pos < FAt || FStop.load()) return;
        FStop.store(true);
        QThread::msleep(20);
    }
    void ProcessEvents() override {}
    int Last = -1;

private:
    StopFlag& FStop;
    int FAt;
};

// A stop asked for during the line loop (on one thread, on two, forced or not) or while the book
// is read ends the run with its line; the destination folder is left as it was and no temporary
// file of the run is left in the temporary folder.
TEST(StopRun, StoppedRunLeavesTheFoldersAsTheyWere) {
    const struct {
        const char* name;
        int lines, linesPerShare, stopAt;
        bool forced, stopWhileReading;
    } cases[] = {
        {"line loop", 200, kLinesPerShare, 50, false, false},
        {"line loop, forced", 200, kLinesPerShare, 50, true, false},
        {"line loop on two threads", 400, 16, 100, false, false},
        {"line loop on two threads, forced", 400, 16, 100, true, false},
        {"after the last line", 30, kLinesPerShare, 29, false, false},
        {"while the book is read", 30, kLinesPerShare, 1000, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunKit kit;
        // The run's own temporary files go to a folder of the test's.
        QTemporaryDir temp;
        const QByteArray oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        std::vector<BookLine> lines;
        for (int i = 1; i <= c.lines; ++i) lines.push_back(CleanLine(i));
        kit.SetBook(lines);
        ASSERT_TRUE(test::WriteFile(QDir(kit.Settings.DestinationFolder).filePath("earlier.xml"),
                                    "<earlier/>"));
        const QStringList before = Entries(kit.Settings.DestinationFolder);

        StopFlag stop{false};
        StoppingBar bar(stop, c.stopAt);
        const SheetOpener open = kit.Context.OpenSheet;
        ConvertContext context{kit.Settings,
                               kit.Table,
                               kit.Log,
                               kit.Prompts,
                               bar,
                               kit.Regional,
                               {},
                               [&](const QString& path, bool automation, const RegionalSettings& rs,
                                   const ReadProgress& progress) {
                                   if (c.stopWhileReading) stop.store(true);
                                   return open(path, automation, rs, progress);
                               }};
        context.LinesPerShare = c.linesPerShare;
        context.Stop = &stop;
        const ConvertResult r = ConvertCommand(context).Execute(c.forced);

        EXPECT_EQ(r.Outcome, ConvertOutcome::coStopped);
        ASSERT_FALSE(kit.Log.Lines().isEmpty());
        EXPECT_EQ(kit.Log.Lines().last(), kStopped);
        EXPECT_FALSE(kit.Log.Lines().contains(QString::fromUtf8("Выполнение завершено!")));
        EXPECT_TRUE(kit.Prompts.Infos.isEmpty());
        EXPECT_EQ(Entries(kit.Settings.DestinationFolder), before);
        EXPECT_EQ(Entries(temp.path()), QStringList());
        // Stopped at the next stop point, not at the end of the book.
        if (c.stopWhileReading) {
            EXPECT_EQ(kit.Table.Column(1).StrValues.size(), 0);
        } else if (c.stopAt < c.lines - 1) {
            EXPECT_LT(bar.Last, c.lines - 1);
        }
        if (oldTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTemp);
    }
}

// The run without a stop asked for goes through the same stop points and saves.
TEST(StopRun, UnsetStopChangesNothing) {
    RunKit kit;
    kit.SetBook({CleanLine(1), CleanLine(2)});
    StopFlag stop{false};
    kit.Context.Stop = &stop;
    const ConvertResult r = ConvertCommand(kit.Context).Execute(false);
    EXPECT_EQ(r.Outcome, ConvertOutcome::coSaved);
    EXPECT_EQ(kit.OutputFiles().size(), 1);
}

// An .xlsx book of `aLines` clean lines under the header row, with inline texts.
QByteArray LargeXlsxBook(int aLines) {
    std::string data = "<row r=\"1\">";
    for (int c = 0; c < 19; ++c)
        data += "<c r=\"" + std::string(1, char('A' + c)) + "1\"><v>" + std::to_string(c + 1) +
                "</v></c>";
    data += "</row>";
    for (int i = 1; i <= aLines; ++i) {
        const std::string r = std::to_string(i + 1);
        data += "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + std::to_string(i) +
                "</v></c><c r=\"B" + r + "\" t=\"inlineStr\"><is><t>06</t></is></c><c r=\"C" + r +
                "\" t=\"inlineStr\"><is><t>" + std::to_string(100 + i) +
                " от 05.04.2021</t></is></c><c r=\"N" + r + "\"><v>1200</v></c><c r=\"O" + r +
                "\"><v>200</v></c></row>";
    }
    xlsx::test::TBook book;
    book.SheetData = data;
    return xlsx::test::MakeBook(book);
}

// orvenda-cli convert stopped by SIGINT or SIGTERM on a long book: the run notices the signal,
// says so, removes its temporary file and exits with 128 + the signal's number; the destination
// folder is as it was.
TEST(StopRun, CliStopsOnSigintAndSigterm) {
    QTemporaryDir dir;
    const QString book = dir.filePath("long.xlsx");
    ASSERT_TRUE(test::WriteFile(book, LargeXlsxBook(150000)));
    const QString out = dir.filePath("out");
    ASSERT_TRUE(QDir().mkpath(out));
    ASSERT_TRUE(test::WriteFile(QDir(out).filePath("earlier.xml"), "<earlier/>"));
    const QStringList before = Entries(out);
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        QProcess p;
        p.start(QStringLiteral(ORVENDA_CLI_PATH),
                {"convert", "--inn", "7701234560", "--kpp", "770101001", "--mri", "7700", "--ifns",
                 "7701", book, out});
        ASSERT_TRUE(p.waitForStarted());
        // The first line is printed once the workbook is open and its header is being read: the
        // handlers are in place, and the book is far from done.
        QByteArray output;
        QElapsedTimer waited;
        waited.start();
        while (!output.contains('\n') && p.state() == QProcess::Running &&
               waited.elapsed() < 120000) {
            p.waitForReadyRead(100);
            output += p.readAllStandardOutput();
        }
        ASSERT_EQ(p.state(), QProcess::Running) << output.toStdString();
        ::kill(pid_t(p.processId()), signal);
        ASSERT_TRUE(p.waitForFinished(120000));
        output += p.readAllStandardOutput();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 128 + signal);
        const QStringList lines = QString::fromUtf8(output).split('\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.last(), kStopped) << output.toStdString();
        EXPECT_EQ(Entries(out), before);
    }
}

}  // namespace
}  // namespace orv
