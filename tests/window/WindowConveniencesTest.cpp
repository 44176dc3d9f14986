#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWindow>
#include <atomic>
#include <functional>

#include "WindowFixture.h"
#include "app/window/BarProgress.h"
#include "app/window/FolderOpener.h"
#include "app/window/MemoCheckLog.h"
#include "app/window/RunLink.h"
#include "convert/RunFormat.h"
#include "input/ReadExcelFile.h"
#include "validate/EmbeddedSchemas.h"

namespace orv::test {
namespace {

const QString kDone = QString::fromUtf8("Выполнение завершено!");

// Drags `urls` over `target` and drops them there, through the window's native window as a
// desktop drag arrives (Qt finds the widget under the point that takes drops). Like most file
// managers, the drag carries the URLs also as plain text, which an edit would take. True when
// the drop was accepted.
bool DropUrls(TfMain& w, QWidget* target, const QList<QUrl>& urls) {
    QMimeData mime;
    mime.setUrls(urls);
    QStringList text;
    for (const QUrl& url : urls) text.append(url.toString());
    mime.setText(text.join('\n'));
    const QPointF at = target->mapTo(&w, target->rect().center());
    QWindow* window = w.windowHandle();
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &mime,
                          Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &mime, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    return drop.isAccepted();
}

TEST_F(WindowTest, DroppingOneWorkbookFileSetsTheSourcePath) {
    auto touch = [this](const QString& name) {
        EXPECT_TRUE(WriteFile(Dir.filePath(name)));
        return QUrl::fromLocalFile(Dir.filePath(name));
    };
    const QUrl xls = touch(QString::fromUtf8("Книга покупок.xls"));
    const QUrl xlsx = touch("book.XLSX");
    const QUrl ods = touch(QString::fromUtf8("книга.ods"));
    const QUrl xml = touch("book.xml");
    ASSERT_TRUE(QDir(Dir.path()).mkdir("folder.xls"));
    const struct {
        const char* what;
        QList<QUrl> urls;
        bool taken;
    } cases[] = {
        {".xls", {xls}, true},
        {".XLSX", {xlsx}, true},
        {".ods", {ods}, true},
        {"not a workbook", {xml}, false},
        {"two workbooks", {xls, xlsx}, false},
        {"missing file", {QUrl::fromLocalFile(Dir.filePath("gone.xls"))}, false},
        {"folder", {QUrl::fromLocalFile(Dir.filePath("folder.xls"))}, false},
        {"remote", {QUrl("https://example.com/book.xls")}, false},
    };
    auto w = NewWindow();
    // On the page itself, and on an edit that would otherwise take the URL as text.
    const char* targets[] = {"tsMain", "eINN"};
    for (const auto& c : cases) {
        for (const char* target : targets) {
            Edit(*w, "eExcel")->setText("/before.xls");
            Edit(*w, "eINN")->setText("7701234560");
            Child<QTabWidget>(*w, "pcMain")->setCurrentIndex(0);
            const bool accepted = DropUrls(*w, Child<QWidget>(*w, target), c.urls);
            const QString expected =
                c.taken ? QDir::toNativeSeparators(c.urls.front().toLocalFile()) : "/before.xls";
            EXPECT_EQ(w->Settings().SourcePath, expected) << c.what << " on " << target;
            // Anything else dropped on an edit is its own affair (Qt inserts the text).
            if (!c.taken && QByteArray(target) == "eINN") continue;
            EXPECT_EQ(w->Settings().CompanyInn, QString("7701234560"))
                << c.what << " on " << target;
            EXPECT_EQ(accepted, c.taken) << c.what << " on " << target;
        }
    }
    // A drop from the log page brings the user back to the field it filled.
    Child<QTabWidget>(*w, "pcMain")->setCurrentIndex(int(WindowPage::pgMessages));
    EXPECT_TRUE(DropUrls(*w, Child<QWidget>(*w, "mLog"), {xls}));
    EXPECT_EQ(w->CurrentPage(), WindowPage::pgMain);
    EXPECT_TRUE(Prompts.Shown.isEmpty());
}

TEST_F(WindowTest, OpenFolderButtonFollowsASavedRun) {
    auto w = NewWindow();
    FillValidInputs(*w);
    QList<QUrl> opened;
    bool opens = true;
    w->SetUrlOpener([&](const QUrl& url) {
        opened.append(url);
        return opens;
    });
    auto* button = Child<QPushButton>(*w, "btnOpenFolder");
    auto* log = Child<QPlainTextEdit>(*w, "mLog");
    EXPECT_FALSE(button->isVisibleTo(w.get()));

    w->SetSheetOpener(OpenBook({CleanLine(1)}));
    ClickConvert(*w);
    ASSERT_EQ(OutputFiles().size(), 1);
    const QStringList lines = w->Log().Lines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[lines.size() - 2].startsWith(QString::fromUtf8("XML файл сохранен")));
    ASSERT_TRUE(button->isVisible());
    EXPECT_GE(button->mapTo(w.get(), QPoint()).y(),
              log->mapTo(w.get(), QPoint()).y() + log->height());  // right under the log
    // Beside it, the saved file's name whole (its path in the hint).
    auto* name = Child<QLabel>(*w, "lblSavedFile");
    EXPECT_TRUE(name->isVisible());
    EXPECT_EQ(name->text(), OutputFiles().first());
    EXPECT_EQ(name->toolTip(),
              QDir::toNativeSeparators(QDir(Dir.filePath("out")).filePath(OutputFiles().first())));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(Dir.filePath("out"))});
    EXPECT_TRUE(Prompts.Shown.isEmpty());

    // Nothing could open it: the user is told so, and where the file is.
    opens = false;
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(Prompts.Shown, QStringList{QString::fromUtf8("Warning: Не найдена программа, которая "
                                                           "открывает каталоги.\r\nXML файл "
                                                           "сохранен в каталоге:\r\n%1")
                                             .arg(QDir::toNativeSeparators(Dir.filePath("out")))});

    // A cancelled check leaves the log and the button; a check that runs clears both.
    Dialogs.XmlFile.clear();
    QTest::keyClick(w.get(), Qt::Key_F2);
    WaitForRun(*w);  // the check runs on the worker thread
    EXPECT_TRUE(button->isVisible());
    Dialogs.XmlFile = QDir(Dir.filePath("out")).filePath(OutputFiles().first());
    QTest::keyClick(w.get(), Qt::Key_F2);
    WaitForRun(*w);  // the check runs on the worker thread
    EXPECT_FALSE(button->isVisibleTo(w.get()));

    // A run that writes no file shows no button.
    ClickConvert(*w);
    EXPECT_TRUE(button->isVisible());
    w->SetSheetOpener(OpenBook({BadDateLine(1)}));
    ClickConvert(*w);
    EXPECT_EQ(w->Log().Lines().last(), kDone);
    EXPECT_FALSE(button->isVisibleTo(w.get()));
}

TEST_F(WindowTest, LogIsCopiedAndSavedAsUtf8Text) {
    auto w = NewWindow();
    FillValidInputs(*w);
    w->SetSheetOpener(OpenBook({CleanLine(1), BadDateLine(2)}));
    ClickConvert(*w);
    const QStringList lines = w->Log().Lines();
    ASSERT_GE(lines.size(), 3);
    auto* log = Child<QPlainTextEdit>(*w, "mLog");

    // Copy: the whole log with Ctrl+A, or the part the user selected.
    log->setFocus();
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(log, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(log, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), lines.join('\n'));
    QTextCursor cursor(log->document()->findBlockByNumber(1));
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    log->setTextCursor(cursor);
    QTest::keyClick(log, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), lines[1]);

    // Save (Ctrl+S in the log) over a longer file: the new text replaces it whole, in UTF-8.
    const QString target = Dir.filePath(QString::fromUtf8("журнал.txt"));
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        for (int i = 0; i < 100; ++i) old.write("stale line\n");
    }
    Dialogs.LogFile = target;
    QTest::keyClick(log, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Dialogs.SuggestedLogFile,
              QDir(Dir.filePath("out")).filePath(QString::fromUtf8("Сообщения проверки.txt")));
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly | QIODevice::Text));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), lines.join('\n') + '\n');
    EXPECT_TRUE(Prompts.Shown.isEmpty());
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files),
              (QStringList{"book.xls", QString::fromUtf8("журнал.txt")}));  // no temporary left

    // A file that cannot be written: a warning, and nothing appears.
    Dialogs.LogFile = Dir.filePath("no such folder/log.txt");
    w->aSaveLogExecute();
    ASSERT_EQ(Prompts.Shown.size(), 1);
    EXPECT_TRUE(
        Prompts.Shown[0].startsWith(QString::fromUtf8("Warning: Не удалось сохранить файл \"%1\".")
                                        .arg(QDir::toNativeSeparators(Dialogs.LogFile))))
        << Prompts.Shown[0].toStdString();
    EXPECT_FALSE(QFile::exists(Dialogs.LogFile));

    // The context menu offers copying and saving.
    QStringList items;
    QTimer::singleShot(0, [&items] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) items.append(a->objectName());
        menu->close();
    });
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5),
                                log->viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(log->viewport(), &menuEvent);
    EXPECT_TRUE(items.contains("edit-copy")) << items.join(", ").toStdString();
    EXPECT_TRUE(items.contains("aSaveLog")) << items.join(", ").toStdString();
}

// The UI thread's turns: a timer counts them while a run goes on in the worker thread, which
// waits for a few of them where the test wants the window to have shown what the run told it.
struct UiTurns {
    std::atomic<int> Count{0};
    // Worker thread: returns once the UI thread has had `n` more turns (at most 10 seconds).
    void Await(int n) const {
        const int until = Count.load() + n;
        for (int waited = 0; Count.load() < until && waited < 10000; ++waited) QThread::msleep(1);
    }
};

// The book sheet, telling how far the reader has got and when it is released; every 50 rows it
// lets the window take a few turns.
class WatchedSheet : public BookSheet {
public:
    WatchedSheet(const std::vector<QStringList>& lines, std::atomic<int>& rows,
                 std::atomic<bool>& released, const UiTurns& turns)
        : BookSheet(lines), FRows(rows), FReleased(released), FTurns(turns) {}
    ~WatchedSheet() override { FReleased = true; }
    QString ValueText(int row, int col) override {
        if (row + 1 > FRows) {
            FRows = row + 1;
            if (row % 50 == 0) FTurns.Await(2);
        }
        return BookSheet::ValueText(row, col);
    }

private:
    std::atomic<int>& FRows;
    std::atomic<bool>& FReleased;
    const UiTurns& FTurns;
};

// The desktop's launcher is given the folder and left to run; one that ends with a failure (it
// found no program for folders) is reported then, one that succeeds is not.
TEST(FolderOpener, ReportsALauncherThatFails) {
    QTemporaryDir bin;
    const QString folder = bin.filePath(QString::fromUtf8("папка с файлом"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray path = qgetenv("PATH");
    for (int code : {0, 3}) {
        QFile::remove(bin.filePath("asked"));
        const QString launcher = bin.filePath("xdg-open");
        ASSERT_TRUE(WriteFile(launcher,
                              "#!/bin/sh\nsleep 0.2\nprintf '%s' \"$1\" > \"$(dirname "
                              "\"$0\")/asked\"\nexit " +
                                  QByteArray::number(code) + "\n"));
        QFile::setPermissions(launcher, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", bin.path().toLocal8Bit() + ':' + path);
        int failures = 0;
        EXPECT_TRUE(OpenFolderInDesktop(QUrl::fromLocalFile(folder), [&] { ++failures; }));
        qputenv("PATH", path);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return QFileInfo::exists(bin.filePath("asked")); }, 10000));
        if (code != 0) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return failures == 1; }, 10000));
        } else {
            QTest::qWait(500);  // time for its end to arrive: a success is not reported
            EXPECT_EQ(failures, 0);
        }
        QFile asked(bin.filePath("asked"));
        ASSERT_TRUE(asked.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromLocal8Bit(asked.readAll()), folder);
    }
}

// Every run leaves the bar full, coloured and captioned by what it came to; a run that never
// started (an input refused) leaves it blank. A file that cannot be written is one of them: the
// log says why and ends as every run does, with no error box.
TEST_F(WindowTest, EveryRunEndsWithTheBarTellingWhatHappened) {
    std::vector<QStringList> tooMany;
    for (int i = 1; i <= 302; ++i) tooMany.push_back(BadDateLine(i));
    const struct {
        const char* name;
        std::vector<QStringList> book;
        bool forced, removeFolder, noInn;
        BarState state;
        const char* text;
    } cases[] = {
        {"clean", {CleanLine(1)}, false, false, false, BarState::bsDone, "XML файл сохранен"},
        {"errors",
         {CleanLine(1), BadDateLine(2)},
         false,
         false,
         false,
         BarState::bsFailed,
         "XML файл не сформирован, ошибок: 1. С ошибками: «Сформировать файл, несмотря на "
         "ошибки»"},
        {"forced",
         {BadDateLine(1)},
         true,
         false,
         false,
         BarState::bsWarning,
         "XML файл сохранен с ошибками: 1"},
        {"error limit", tooMany, false, false, false, BarState::bsFailed,
         "Остановлено: более 300 ошибок, XML файл не сформирован"},
        {"no book", {}, false, false, false, BarState::bsFailed, "Книга покупок не прочитана"},
        {"not written",
         {CleanLine(1)},
         false,
         true,
         false,
         BarState::bsFailed,
         "XML файл не сохранен: каталог \"%1\" не найден"},
        {"rejected", {CleanLine(1)}, false, false, true, BarState::bsIdle, ""},
    };
    auto w = NewWindow();
    auto* bar = Child<QProgressBar>(*w, "pbProgress");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FillValidInputs(*w);
        Prompts.Shown.clear();
        const QString out = Dir.filePath("out");
        const SheetOpener open = OpenBook(c.book);
        w->SetSheetOpener([&](const QString& path, bool automation, const RegionalSettings& rs,
                              const ReadProgress& progress) {
            if (c.removeFolder) QDir(out).removeRecursively();
            return open(path, automation, rs, progress);
        });
        if (c.noInn) Edit(*w, "eINN")->clear();
        ClickConvert(*w, Qt::LeftButton, c.forced ? Qt::ShiftModifier : Qt::NoModifier);
        const QStringList lines = w->Log().Lines();
        EXPECT_EQ(Prompts.Shown.size(), c.noInn ? 1 : 0) << Prompts.Shown.join("\n").toStdString();
        // Every run that reached the conversion ends with its closing line.
        if (!c.noInn && !c.book.empty())
            EXPECT_EQ(lines.value(lines.size() - 1), QString::fromUtf8("Выполнение завершено!"));
        if (c.removeFolder) {
            ASSERT_GE(lines.size(), 2);
            EXPECT_TRUE(lines[lines.size() - 2].endsWith(
                QString::fromUtf8("\" не сохранен: каталог \"%1\" не найден.")
                    .arg(QDir::toNativeSeparators(out))))
                << lines[lines.size() - 2].toStdString();
        }
        const bool idle = c.state == BarState::bsIdle;
        EXPECT_EQ(bar->isTextVisible(), !idle);
        // A file not written: the bar ends with the cause, as the log's line does.
        QString text = QString::fromUtf8(c.text);
        if (text.contains("%1")) text = text.arg(QDir::toNativeSeparators(out));
        if (!idle) { EXPECT_EQ(bar->text(), text); }
        const QColor colour = bar->palette().color(QPalette::Highlight);
        if (c.state == BarState::bsDone) EXPECT_GT(colour.green(), colour.red() + 40);
        if (c.state == BarState::bsWarning) EXPECT_GT(colour.green(), colour.blue() + 40);
        if (c.state == BarState::bsFailed) EXPECT_GT(colour.red(), colour.green() + 80);
        EXPECT_EQ(bar->value(), idle ? bar->minimum() : bar->maximum());
        QDir(out).removeRecursively();
    }
}

// "Сохранить встроенную схему…" in the menu of the schema's button writes the schema the program
// carries for the selected kind and version, byte for byte (as orvenda-cli schema), to the file
// the user picks; a file that cannot be written is said in a box.
TEST_F(WindowTest, EmbeddedSchemaIsSavedFromTheSettingsPage) {
    auto w = NewWindow();
    FillValidInputs(*w);
    auto* button = Child<QToolButton>(*w, "btnSchemaFile");
    auto* save = Child<QAction>(*w, "aSaveSchema");
    ASSERT_NE(button->menu(), nullptr);
    EXPECT_TRUE(button->menu()->actions().contains(save));
    EXPECT_EQ(save->text(), QString::fromUtf8("Сохранить встроенную схему…"));

    Child<QComboBox>(*w, "cbDataType")->setCurrentIndex(1);
    auto* format = Child<QComboBox>(*w, "cbFormat");
    format->setCurrentIndex(format->findText("5.11"));
    Dialogs.SchemaFile = Dir.filePath("mine.xsd");
    save->trigger();
    // Offered in the destination folder, named as the program's own.
    EXPECT_EQ(Dialogs.SuggestedSchemaFile,
              QDir(Dir.filePath("out"))
                  .filePath(QString::fromUtf8("NO_NDS.81_1_003_02_05_11_01 (встроенная).xsd")));
    QFile file(Dialogs.SchemaFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
              SchemaBytes(BookFormatOf(BookKind::AdditionalSheet, FormatVersion::v5_11)));
    EXPECT_TRUE(
        w->statusBar()->currentMessage().contains(QDir::toNativeSeparators(Dialogs.SchemaFile)));
    EXPECT_TRUE(Prompts.Shown.isEmpty());

    // Cancelled: nothing written. Not writable: a box, and no file nor temporary file left.
    Dialogs.SchemaFile.clear();
    save->trigger();
    EXPECT_TRUE(Prompts.Shown.isEmpty());
    Dialogs.SchemaFile = Dir.filePath("no such folder/mine.xsd");
    save->trigger();
    ASSERT_EQ(Prompts.Shown.size(), 1);
    EXPECT_TRUE(
        Prompts.Shown[0].startsWith(QString::fromUtf8("Warning: Не удалось сохранить файл \"%1\".")
                                        .arg(QDir::toNativeSeparators(Dialogs.SchemaFile))))
        << Prompts.Shown[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(Dir.filePath("no such folder")));
}

// At its first-start size the log shows the lines a run ends with whole, for a folder of a
// usual depth: the format's line and the saved file's path.
TEST_F(WindowTest, FirstStartSizeShowsARunsEndLinesWhole) {
    auto w = NewWindow();
    w->resize(kDefaultWindowSize);  // the test's screen is smaller than the one it is made for
    w->findChild<QTabWidget*>("pcMain")->setCurrentIndex(int(WindowPage::pgMessages));
    QApplication::processEvents();
    auto* log = Child<QPlainTextEdit>(*w, "mLog");
    const QString saved = QString::fromUtf8(
        "XML файл сохранен под именем \"/home/buhgalter/Документы/Отчетность/НДС 2026/"
        "NO_NDS.8_7700_7701_7799000005779901001_20260415_4D0A4780-6A0F-443B-98F5-"
        "7B41A8A5C6D1.xml\".");
    const int room = log->viewport()->width() - 2 * int(log->document()->documentMargin());
    for (const QString& line : {FormatLogLine(w->Settings()), saved})
        EXPECT_LE(log->fontMetrics().horizontalAdvance(line), room) << line.toStdString();
    // The classic size did not show them.
    EXPECT_GT(log->fontMetrics().horizontalAdvance(saved), kClassicWindowSize.width());
}

// The bar's verdict belongs to the inputs of its run: a change of any input clears it.
TEST_F(WindowTest, ChangedInputClearsTheBarsVerdict) {
    auto w = NewWindow();
    FillValidInputs(*w);
    w->SetSheetOpener(OpenBook({CleanLine(1)}));
    auto* bar = Child<QProgressBar>(*w, "pbProgress");
    const std::function<void()> changes[] = {
        [&] { QTest::keyClick(Edit(*w, "eINN"), Qt::Key_Backspace); },
        [&] { Edit(*w, "eSchemaFile")->setText("/data/official.xsd"); },
        [&] { Check(*w, "cbCurrCode")->click(); },
        [&] { Child<QRadioButton>(*w, "rb1C")->click(); },
        [&] { Child<QComboBox>(*w, "cbFormat")->setCurrentIndex(0); },
        [&] { Child<QComboBox>(*w, "cbDataType")->setCurrentIndex(1); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        FillValidInputs(*w);
        Edit(*w, "eSchemaFile")->clear();
        Check(*w, "cbCurrCode")->setChecked(false);
        Child<QRadioButton>(*w, "rbCust")->setChecked(true);
        Child<QComboBox>(*w, "cbFormat")->setCurrentIndex(2);
        Child<QComboBox>(*w, "cbDataType")->setCurrentIndex(0);
        ClickConvert(*w);
        ASSERT_TRUE(bar->isTextVisible());
        EXPECT_EQ(bar->text(), QString::fromUtf8("XML файл сохранен"));
        changes[i]();
        EXPECT_FALSE(bar->isTextVisible());
        EXPECT_EQ(bar->value(), bar->minimum());
    }
    // The forced-output box is no input of the book: the red bar that names it stays while it
    // is checked.
    FillValidInputs(*w);
    w->SetSheetOpener(OpenBook({BadDateLine(1)}));
    ClickConvert(*w);
    ASSERT_TRUE(bar->isTextVisible());
    Check(*w, "cbForce")->click();
    EXPECT_TRUE(bar->isTextVisible());
}

// The read's progress lines tell how far it has come: the bar shows them, the log does not, and
// the log's count (which the problems' records point into) is that of the lines it shows.
TEST(RunLink, ReadProgressLinesGoToTheBarNotTheLog) {
    QPlainTextEdit memo;
    QProgressBar bar;
    MemoCheckLog log(memo);
    BarProgress progress(bar);
    FakePrompts prompts;
    StopFlag stop{false};
    RunLink link(RunTargets{log, progress, prompts, {}, {}}, stop);
    CheckLog& run = link.Log();
    const QString reading = QString::fromUtf8("Пожалуйста, подождите... чтение файла");

    run.Clear();
    link.Bar().SetPosition(0);  // as the read starts
    link.Bar().SetMaximum(19);
    run.Append(reading);
    link.Apply();
    EXPECT_EQ(bar.text(), reading);
    run.Append(QString::fromUtf8("Столбец 1"));
    run.ReplaceLast(QString::fromUtf8("Столбец 19"));
    link.Apply();
    EXPECT_EQ(bar.text(), QString::fromUtf8("Столбец 19"));
    run.Append(QString::fromUtf8("Заполнение данными..."));
    run.Append(QString::fromUtf8("Строка 0"));
    run.ReplaceLast(QString::fromUtf8("Строка 21"));
    link.Apply();
    EXPECT_TRUE(bar.isTextVisible());
    EXPECT_EQ(bar.text(), QString::fromUtf8("Строка 21"));
    EXPECT_EQ(run.Count(), 0);
    EXPECT_EQ(log.Count(), 0);

    // A message ends the caption and is the log's first line; a problem's record points at it.
    run.Append(QString::fromUtf8("№1: Поле \"Номер счета-фактуры продавца\"!"));
    EXPECT_EQ(run.Count(), 1);
    run.ExtendLast(QString::fromUtf8(" (и еще)"));
    // Texts that only look like counters are messages.
    run.Append(QString::fromUtf8("Строка 5: Атрибут \"НомерПор\" не заполнен."));
    run.Append(QString::fromUtf8("Столбец x"));
    link.Apply();
    EXPECT_FALSE(bar.isTextVisible());
    EXPECT_EQ(log.Lines(),
              (QStringList{QString::fromUtf8("№1: Поле \"Номер счета-фактуры продавца\"! (и еще)"),
                           QString::fromUtf8("Строка 5: Атрибут \"НомерПор\" не заполнен."),
                           QString::fromUtf8("Столбец x")}));
    EXPECT_EQ(run.Count(), 3);
}

// The run goes on in a worker thread: the window takes its turns meanwhile and shows how far
// the run has come.
TEST_F(WindowTest, LongRunLetsTheWindowWorkWithTheBarMoving) {
    const int n = 300;
    std::vector<QStringList> book;
    for (int i = 1; i <= n; ++i) book.push_back(CleanLine(i));
    std::atomic<int> rows{0};
    std::atomic<bool> opened{false}, released{false};
    UiTurns turns;

    auto w = NewWindow();
    FillValidInputs(*w);
    auto* bar = Child<QProgressBar>(*w, "pbProgress");
    // What the window shows at each of its turns during the run.
    struct Tick {
        bool opened, released;
        int rows, value, maximum;
        WindowPage page;
    };
    std::vector<Tick> ticks;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ticks.push_back({opened, released, rows, bar->value(), bar->maximum(), w->CurrentPage()});
        ++turns.Count;
    });
    w->SetSheetOpener([&](const QString&, bool, const RegionalSettings&, const ReadProgress&) {
        turns.Await(2);
        opened = true;
        return std::unique_ptr<SheetSource>(new WatchedSheet(book, rows, released, turns));
    });
    timer.start();
    ClickConvert(*w);
    timer.stop();
    ASSERT_EQ(w->Log().Lines().last(), kDone);
    ASSERT_EQ(OutputFiles().size(), 1);

    auto seen = [&ticks](const std::function<bool(const Tick&)>& when) {
        return std::any_of(ticks.begin(), ticks.end(), when);
    };
    // Before the workbook is opened: the log page is up and the bar is busy.
    EXPECT_TRUE(seen([](const Tick& t) {
        return !t.opened && t.page == WindowPage::pgMessages && t.maximum == 0;
    }));
    // While the book lines are walked (the native reader counts nothing: still busy).
    EXPECT_TRUE(seen([n](const Tick& t) {
        return t.opened && !t.released && t.rows > 0 && t.rows < n && t.maximum == 0;
    }));
    // Over: the bar is full and says that the file was saved.
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(bar->isTextVisible());
    EXPECT_EQ(bar->text(), QString::fromUtf8("XML файл сохранен"));
}

// The bar counts a workbook being read: busy until the reader tells how far it has come, then
// each share it tells is on the bar while the reader goes on.
TEST_F(WindowTest, BarCountsTheWorkbookBeingRead) {
    auto w = NewWindow();
    FillValidInputs(*w);
    auto* bar = Child<QProgressBar>(*w, "pbProgress");
    UiTurns turns;
    std::vector<std::pair<int, int>> shown;  // the bar's value and maximum at each turn
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        shown.emplace_back(bar->value(), bar->maximum());
        ++turns.Count;
    });
    // The run tells the bar from its worker through queued calls: every value is seen as it is
    // set, not only at the timer's turns, which may fall between two of those calls.
    QObject::connect(bar, &QProgressBar::valueChanged,
                     [&](int value) { shown.emplace_back(value, bar->maximum()); });
    std::atomic<int> shares{0};
    w->SetSheetOpener([&](const QString& path, bool automation, const RegionalSettings& rs,
                          const ReadProgress& progress) {
        turns.Await(2);
        return OpenSheet(path, automation, rs, [&](double share) {
            progress(share);
            ++shares;
            turns.Await(2);
        });
    });
    Edit(*w, "eExcel")->setText(QStringLiteral(ORVENDA_FIXTURES_DIR "/xlsx/lo-book.xlsx"));
    timer.start();
    ClickConvert(*w);
    timer.stop();
    EXPECT_EQ(OutputFiles().size(), 1) << w->Log().Lines().join("\n").toStdString();
    ASSERT_GE(shares.load(), 2);
    ASSERT_FALSE(shown.empty());
    // Busy before the reader tells anything.
    const auto busy = std::find(shown.begin(), shown.end(), std::make_pair(0, 0));
    ASSERT_NE(busy, shown.end());
    EXPECT_TRUE(std::none_of(shown.begin(), busy, [](const auto& v) { return v.second == 1000; }));
    // Then the shares read, in thousandths, part of the book first, never going back.
    std::vector<int> read;
    // 0 is no share: the range set before the first share's value, or the line loop's reset of
    // the bar before it gives its own maximum; a turn may fall between either pair of calls.
    for (const auto& [value, maximum] : shown)
        if (maximum == 1000 && value > 0 && (read.empty() || value != read.back()))
            read.push_back(value);
    ASSERT_GE(read.size(), 2u);
    EXPECT_GT(read.front(), 0);
    EXPECT_LT(read.front(), 1000);
    EXPECT_TRUE(std::is_sorted(read.begin(), read.end()));
    EXPECT_EQ(read.back(), 1000);
}

TEST_F(WindowTest, BusyBarEndsWhenTheRunEndsEarly) {
    auto w = NewWindow();
    FillValidInputs(*w);
    auto* bar = Child<QProgressBar>(*w, "pbProgress");
    // The workbook does not open; then one opens but holds no book.
    w->SetSheetOpener([](const QString&, bool, const RegionalSettings&, const ReadProgress&) {
        return std::unique_ptr<SheetSource>();
    });
    int barMaximumAtBox = -1;
    Prompts.OnShow = [&] { barMaximumAtBox = bar->maximum(); };
    ClickConvert(*w);
    ASSERT_EQ(Prompts.Shown.size(), 1);
    EXPECT_TRUE(Prompts.Shown[0].startsWith(QString::fromUtf8("Information: Невозможно открыть")));
    EXPECT_GT(barMaximumAtBox, 0);
    w->SetSheetOpener(OpenBook({}));
    ClickConvert(*w);
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->text(), QString::fromUtf8("Книга покупок не прочитана"));
}

// The README's walk through the example books: each converts cleanly through the window with
// the inputs it gives, and the file passes the check.
TEST_F(WindowTest, ExampleBooksOfTheReadmeConvertAndPassTheCheck) {
    const struct {
        const char* file;
        bool layout1C;
    } books[] = {{"purchase-book.xls", false},
                 {"purchase-book.xlsx", false},
                 {"purchase-book.ods", false},
                 {"purchase-book-1c.xls", true}};
    for (const auto& b : books) {
        QDir(Dir.filePath("out")).removeRecursively();
        auto w = NewWindow();
        FillValidInputs(*w);
        Edit(*w, "eINN")->setText("7799000005");
        Edit(*w, "eKPP")->setText("779901001");
        Edit(*w, "eExcel")
            ->setText(QStringLiteral(ORVENDA_FIXTURES_DIR "/../../examples/") + b.file);
        if (b.layout1C) QTest::mouseClick(Child<QRadioButton>(*w, "rb1C"), Qt::LeftButton);
        ClickConvert(*w);
        ASSERT_EQ(OutputFiles().size(), 1) << b.file << "\n"
                                           << w->Log().Lines().join("\n").toStdString();
        const QString path = QDir(Dir.filePath("out")).filePath(OutputFiles().first());
        const QStringList lines = w->Log().Lines();
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines.mid(lines.size() - 2),
                  (QStringList{QString::fromUtf8("XML файл сохранен под именем \"%1\".").arg(path),
                               kDone}))
            << b.file;
        Dialogs.XmlFile = path;
        QTest::keyClick(w.get(), Qt::Key_F2);
        WaitForRun(*w);  // the check runs on the worker thread
        EXPECT_EQ(w->Log().Lines(),
                  (QStringList{QString::fromUtf8("Файл XML: '%1'.").arg(path),
                               QString::fromUtf8("Проверка завершена: ошибок нет!")}))
            << b.file;
        EXPECT_TRUE(Prompts.Shown.isEmpty()) << b.file;
    }
}

}  // namespace
}  // namespace orv::test
