#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <atomic>
#include <thread>

#include "WindowFixture.h"
#include "app/window/BookPage.h"

namespace orv::test {
namespace {

const QString kStopped = QString::fromUtf8("Прервано пользователем.");

// A book whose opening waits for the test: the run is under way (its worker thread inside the
// reader) until the test lets it go on.
struct HeldBook {
    std::atomic<bool> Opened{false};
    std::atomic<bool> Release{false};
    SheetOpener Opener() {
        std::vector<QStringList> lines;
        for (int i = 1; i <= 2000; ++i) lines.push_back(CleanLine(i));
        return [this, lines](const QString& path, bool automation, const RegionalSettings& rs,
                             const ReadProgress& progress) {
            Opened = true;
            for (int waited = 0; !Release && waited < 60000; ++waited) QThread::msleep(1);
            return OpenBook(lines)(path, automation, rs, progress);
        };
    }
};

// "Прервать" and Escape stop a run: no file, the log's last line says so, the bar is red, and
// the window is usable again.
TEST_F(WindowTest, StopButtonAndEscapeStopTheRun) {
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "button");
        auto w = NewWindow();
        FillValidInputs(*w);
        HeldBook book;
        w->SetSheetOpener(book.Opener());
        auto* stop = Child<QAction>(*w, "aStop");
        QTest::mouseClick(Child<QToolButton>(*w, "btnConvertFromExcel"), Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return book.Opened.load(); }));
        EXPECT_TRUE(w->CommandRunning());
        EXPECT_TRUE(stop->isEnabled());
        EXPECT_FALSE(Edit(*w, "eINN")->isEnabled());
        if (escape)
            QTest::keyClick(w.get(), Qt::Key_Escape);
        else
            QTest::mouseClick(Child<QToolButton>(*w, "btnStop"), Qt::LeftButton);
        book.Release = true;
        WaitForRun(*w);
        ASSERT_FALSE(w->Log().Lines().isEmpty());
        EXPECT_EQ(w->Log().Lines().last(), kStopped);
        EXPECT_TRUE(OutputFiles().isEmpty());
        EXPECT_TRUE(Prompts.Shown.isEmpty()) << Prompts.Shown.join("\n").toStdString();
        auto* bar = Child<QProgressBar>(*w, "pbProgress");
        EXPECT_EQ(bar->text(), QString::fromUtf8("Прервано пользователем"));
        const QColor colour = bar->palette().color(QPalette::Highlight);
        EXPECT_GT(colour.red(), colour.green() + 80);
        EXPECT_FALSE(stop->isEnabled());
        EXPECT_TRUE(Edit(*w, "eINN")->isEnabled());
        EXPECT_EQ(w->Book().Model().rowCount(), 0);

        // The next run is a whole one.
        w->SetSheetOpener(OpenBook({CleanLine(1)}));
        ClickConvert(*w);
        EXPECT_EQ(w->Log().Lines().last(), QString::fromUtf8("Выполнение завершено!"));
        EXPECT_EQ(OutputFiles().size(), 1);
        QDir(Dir.filePath("out")).removeRecursively();
    }
}

// Closing the window during a run asks first: "No" leaves the run going on; "Yes" stops it and
// the window closes once it has ended, with no file written.
TEST_F(WindowTest, ClosingDuringARunStopsItAndCloses) {
    auto w = NewWindow();
    FillValidInputs(*w);
    HeldBook book;
    w->SetSheetOpener(book.Opener());
    QTest::mouseClick(Child<QToolButton>(*w, "btnConvertFromExcel"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return book.Opened.load(); }));

    const QString question = "Confirm: " + QString::fromUtf8("Прервать формирование?");
    Prompts.Answers = {false};
    EXPECT_FALSE(w->close());
    EXPECT_EQ(Prompts.Shown, QStringList{question});
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->CommandRunning());

    Prompts.Answers = {true};
    EXPECT_FALSE(w->close());  // closes once the run has ended
    EXPECT_EQ(Prompts.Shown, (QStringList{question, question}));
    book.Release = true;
    EXPECT_TRUE(WaitUntil([&] { return !w->isVisible(); }));
    EXPECT_FALSE(w->CommandRunning());
    EXPECT_EQ(w->Log().Lines().last(), kStopped);
    EXPECT_TRUE(OutputFiles().isEmpty());
    EXPECT_EQ(Prompts.Shown.size(), 2);
}

// A window destroyed during a run (the application quits) stops the run and waits for it.
TEST_F(WindowTest, WindowGoneDuringARunStopsIt) {
    HeldBook book;
    std::thread releaser;
    {
        auto w = NewWindow();
        FillValidInputs(*w);
        w->SetSheetOpener(book.Opener());
        QTest::mouseClick(Child<QToolButton>(*w, "btnConvertFromExcel"), Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return book.Opened.load(); }));
        // The book goes on once the window is going away.
        releaser = std::thread([&book] {
            QThread::msleep(100);
            book.Release = true;
        });
    }
    if (releaser.joinable()) releaser.join();
    EXPECT_TRUE(OutputFiles().isEmpty());
}

}  // namespace
}  // namespace orv::test
