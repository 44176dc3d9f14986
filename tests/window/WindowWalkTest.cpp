// The window as an accountant meets it: the real file and folder dialogs, the colours of the
// command strip, the end of the log after a long run, and the run that leaves the book out.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QInputDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>

#include "WindowFixture.h"
#include "convert/RunFormat.h"
#include "app/window/LinkLabel.h"
#include "common/CodePage.h"

namespace orv::test {
namespace {

const QString kDone = QString::fromUtf8("Выполнение завершено!");

// Runs `inside` on the modal widget of type T once it is open (from the event loop of its exec).
template <class T>
void WhenOpen(const std::function<void(T*)>& inside) {
    QTimer::singleShot(0, [inside] {
        T* w = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&w] { return (w = qobject_cast<T*>(QApplication::activeModalWidget())) != nullptr; }));
        inside(w);
    });
}

// Types a name into a file dialog's name field, as the user does.
void TypeName(QFileDialog* d, const char* name) {
    auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(QString::fromUtf8(name));
}

// Presses the dialog's accept button; a dialog that stays open is a failure and is closed, so
// that the test goes on.
void Accept(QDialog* d, bool staysOpen = false) {
    d->accept();
    EXPECT_EQ(d->isVisible(), staysOpen);
    if (d->isVisible() && !staysOpen) d->reject();
}

// What an open file dialog shows: its filter captions, the selected one, its folder, and the
// files it lists (once its listing has arrived).
struct TDialogView {
    QStringList Captions;
    QString Selected;
    QString Folder;
    QStringList Files;
};

TDialogView ViewOf(QFileDialog* d, int expectedFiles) {
    TDialogView v;
    if (auto* combo = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        for (int i = 0; i < combo->count(); ++i) v.Captions << combo->itemText(i);
    v.Selected = d->selectedNameFilter();
    v.Folder = d->directory().absolutePath();
    auto* view = d->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    EXPECT_NE(view, nullptr);
    if (view == nullptr) return v;
    auto files = [view] {
        QStringList names;
        const QModelIndex root = view->rootIndex();
        for (int r = 0; r < view->model()->rowCount(root); ++r) {
            const QModelIndex i = view->model()->index(r, 0, root);
            const QFileInfo info(i.data(QFileSystemModel::FilePathRole).toString());
            if (info.isFile() && (view->model()->flags(i) & Qt::ItemIsEnabled))
                names << info.fileName();
        }
        names.sort();
        return names;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return files().size() >= expectedFiles; }));
    v.Files = files();
    return v;
}

TEST(WindowDialogs, SourceDialogListsBothBookKindsInTheCurrentSourcesFolder) {
    QTemporaryDir dir;
    for (const char* name : {"a.xls", "b.xlsx", "c.txt", "d.xml", "e.ods"})
        ASSERT_TRUE(WriteFile(dir.filePath(name))) << name;
    FileDialogs dialogs(nullptr);
    TDialogView seen;
    WhenOpen<QFileDialog>([&seen](QFileDialog* d) {
        seen = ViewOf(d, 3);
        d->reject();
    });
    EXPECT_EQ(dialogs.ChooseSourceFile(dir.filePath("a.xls")), QString());
    // The dialog shows the captions with their spaces simplified.
    const QStringList captions = {QString::fromUtf8("Файл Excel 97-2003 (*.xls)"),
                                  QString::fromUtf8("Книга (*.xls, *.xlsx, *.ods)")};
    EXPECT_EQ(seen.Captions, captions);
    EXPECT_EQ(seen.Selected, captions.last());
    EXPECT_EQ(seen.Folder, dir.path());
    EXPECT_EQ(seen.Files, (QStringList{"a.xls", "b.xlsx", "e.ods"}));
}

TEST(WindowDialogs, CheckDialogShowsXmlFilesOfTheFolderItIsGiven) {
    QTemporaryDir dir;
    for (const char* name : {"NO_NDS.8_1.xml", "a.xls"})
        ASSERT_TRUE(WriteFile(dir.filePath(name))) << name;
    FileDialogs dialogs(nullptr);
    TDialogView seen;
    WhenOpen<QFileDialog>([&seen](QFileDialog* d) {
        seen = ViewOf(d, 1);
        TypeName(d, "NO_NDS.8_1.xml");
        Accept(d);
    });
    EXPECT_EQ(dialogs.ChooseXmlFile(dir.path()), dir.filePath("NO_NDS.8_1.xml"));
    EXPECT_EQ(seen.Captions, QStringList{QString::fromUtf8("Файл XML (*.xml)")});
    EXPECT_EQ(seen.Folder, dir.path());
    EXPECT_EQ(seen.Files, QStringList{"NO_NDS.8_1.xml"});
}

// Answers the next question box with `answer`, after checking what exists at that moment.
void AnswerQuestion(QMessageBox::StandardButton answer, const QString& mustNotExist) {
    WhenOpen<QMessageBox>([answer, mustNotExist](QMessageBox* box) {
        EXPECT_EQ(box->windowTitle(), QString::fromUtf8("Подтвердите"));
        EXPECT_FALSE(QFileInfo::exists(mustNotExist)) << "created before the answer";
        box->button(answer)->click();
    });
}

TEST(WindowDialogs, FolderPickerAsksBeforeItCreatesAFolder) {
    QTemporaryDir dir;
    FileDialogs dialogs(nullptr);
    const QString typed = dir.filePath(QString::fromUtf8("Новый"));

    // A typed name of a folder that does not exist: "No" keeps the dialog open, "Yes" creates it.
    WhenOpen<QFileDialog>([&](QFileDialog* d) {
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8("Выберите каталог"));
        EXPECT_EQ(d->directory().absolutePath(), dir.path());
        TypeName(d, "Новый");
        AnswerQuestion(QMessageBox::No, typed);
        Accept(d, true);
        EXPECT_FALSE(QFileInfo::exists(typed));
        AnswerQuestion(QMessageBox::Yes, typed);
        Accept(d);
    });
    EXPECT_EQ(dialogs.ChooseFolder(dir.path()), typed);
    EXPECT_TRUE(QFileInfo(typed).isDir());

    // The new-folder button asks for the name first; cancelling creates nothing.
    const QString made = dir.filePath(QString::fromUtf8("Отчеты"));
    WhenOpen<QFileDialog>([&](QFileDialog* d) {
        auto* button = d->findChild<QToolButton*>(QStringLiteral("newFolderButton"));
        ASSERT_NE(button, nullptr);
        WhenOpen<QInputDialog>([](QInputDialog* ask) { ask->reject(); });
        button->click();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                  QStringList{QString::fromUtf8("Новый")});
        WhenOpen<QInputDialog>([&made](QInputDialog* ask) {
            EXPECT_EQ(ask->textValue(), QString::fromUtf8("Новая папка"));
            EXPECT_FALSE(QFileInfo::exists(made));
            ask->setTextValue(QString::fromUtf8("Отчеты"));
            ask->accept();
        });
        button->click();
        EXPECT_TRUE(QFileInfo(made).isDir());
        Accept(d);
    });
    EXPECT_EQ(dialogs.ChooseFolder(dir.path()), made);
}

TEST_F(WindowTest, CheckDialogOpensInTheDestinationFolder) {
    auto w = NewWindow();
    Edit(*w, "edtXML2")->setText(Dir.path());
    QTest::keyClick(w.get(), Qt::Key_F2);
    WaitForRun(*w);  // the check runs on the worker thread
    EXPECT_EQ(Dialogs.XmlFolder, Dir.path());
}

// The darkest pixel of a picture: the core of the text drawn on it.
QColor Darkest(const QImage& image) {
    QColor darkest(Qt::white);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.lightness() < darkest.lightness()) darkest = c;
        }
    return darkest;
}

TEST_F(WindowTest, LinkIsDrawnInItsColourAtRestHoveredAndAfterACommand) {
    auto w = NewWindow();
    auto* link = Child<LinkLabel>(*w, "lblValidate");
    const QColor colour(14, 58, 88);
    auto drawn = [link] { return Darkest(link->grab().toImage()); };
    auto near = [&colour](const QColor& c) {
        return std::abs(c.red() - colour.red()) <= 12 &&
               std::abs(c.green() - colour.green()) <= 12 &&
               std::abs(c.blue() - colour.blue()) <= 12;
    };
    EXPECT_TRUE(near(drawn())) << drawn().name().toStdString();
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(link, &enter);
    EXPECT_TRUE(link->font().underline());
    EXPECT_TRUE(near(drawn())) << drawn().name().toStdString();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link, &leave);
    // A command disables the link while it runs and enables it again.
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(Dialogs.Calls, 1);
    EXPECT_TRUE(link->isEnabled());
    EXPECT_TRUE(near(drawn())) << drawn().name().toStdString();
}

TEST_F(WindowTest, ConvertButtonHasAFrameAtRest) {
    auto w = NewWindow();
    auto* button = Child<QToolButton>(*w, "btnConvertFromExcel");
    auto* bar = Child<QToolBar>(*w, "tbCommands");
    // The strip's own background, between the button and the link.
    const QImage strip = bar->grab().toImage();
    const QPoint gap = button->geometry().topRight() + QPoint(20, button->height() / 2);
    const QColor background = strip.pixelColor(gap * strip.devicePixelRatio());
    const QImage picture = button->grab().toImage();
    int framed = 0;
    for (int y = 0; y < picture.height(); ++y)
        if (std::abs(picture.pixelColor(0, y).lightness() - background.lightness()) > 20) ++framed;
    EXPECT_GT(framed, picture.height() / 2) << background.name().toStdString();
}

TEST_F(WindowTest, LogShowsTheStartOfItsLastLineAfterAForcedRunOf50ProblemLines) {
    auto w = NewWindow();
    FillValidInputs(*w);
    // A deep destination folder: the saved file's path is longer than the pane is wide.
    const QString deep = Dir.filePath(
        QString::fromUtf8("out/Бухгалтерия/Отчетность по НДС/2024 год/Первый квартал/Книги"));
    ASSERT_TRUE(QDir().mkpath(deep));
    Edit(*w, "edtXML2")->setText(deep);
    std::vector<QStringList> book;
    for (int i = 1; i <= 50; ++i) book.push_back(BadDateLine(i));
    w->SetSheetOpener(OpenBook(book));
    ClickConvert(*w, Qt::LeftButton, Qt::ShiftModifier);

    auto* log = Child<QPlainTextEdit>(*w, "mLog");
    const QStringList lines = w->Log().Lines();
    ASSERT_GE(lines.size(), 52);
    ASSERT_EQ(lines.last(), kDone);
    ASSERT_TRUE(Child<QPushButton>(*w, "btnOpenFolder")->isVisible());
    // The last line lies whole inside the pane, which ends above the panel under it.
    const QTextBlock last = log->document()->lastBlock();
    const QRect lastRect = log->cursorRect(QTextCursor(last));
    EXPECT_GE(lastRect.top(), 0);
    EXPECT_LE(lastRect.bottom(), log->viewport()->height());
    // The path line stays one line, not broken where it would read as two (at "NO_NDS."):
    // the pane can scroll sideways, and stays at the left edge, where every line starts.
    const QTextBlock saved = last.previous();
    ASSERT_TRUE(saved.text().startsWith(QString::fromUtf8("XML файл сохранен")));
    EXPECT_EQ(saved.layout()->lineCount(), 1);
    EXPECT_GT(log->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(log->horizontalScrollBar()->value(), 0);
    // Lines added afterwards keep it there, even with the cursor at the end of a long line.
    QTextCursor end(saved);
    end.movePosition(QTextCursor::EndOfBlock);
    log->setTextCursor(end);
    log->ensureCursorVisible();
    ASSERT_GT(log->horizontalScrollBar()->value(), 0);
    w->Log().Append(saved.text());
    EXPECT_EQ(log->horizontalScrollBar()->value(), 0);
}

TEST_F(WindowTest, RunThatLeavesTheBookOutSaysSo) {
    const struct {
        int kind;
        const char* line;
        const char* bookElement;
    } cases[] = {
        {0,
         "Ранее переданные сведения актуальны (номер корректировки 2): книга покупок в файл не "
         "включается, файл содержит только заголовок.",
         "КнигаПокуп"},
        {1,
         "Ранее переданные сведения актуальны (номер корректировки 2): дополнительный лист книги "
         "покупок в файл не включается, файл содержит только заголовок.",
         "КнигаПокупДЛ"},
    };
    for (const auto& c : cases) {
        QDir(Dir.filePath("out")).removeRecursively();
        auto w = NewWindow();
        FillValidInputs(*w);
        Child<QComboBox>(*w, "cbDataType")->setCurrentIndex(c.kind);
        Edit(*w, "eCorrNo")->setText("2");
        Check(*w, "cbLastActual")->setChecked(true);
        w->SetSheetOpener(OpenBook({CleanLine(1)}));
        ClickConvert(*w);
        ASSERT_EQ(OutputFiles().size(), 1);
        const QString path = QDir(Dir.filePath("out")).filePath(OutputFiles().first());
        EXPECT_EQ(w->Log().Lines(),
                  (QStringList{FormatLogLine(w->Settings()), QString::fromUtf8(c.line),
                               QString::fromUtf8("XML файл сохранен под именем \"%1\".").arg(path),
                               kDone}));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        EXPECT_TRUE(saved.contains(EncodeCp1251(QString::fromUtf8("<Документ "))));
        EXPECT_FALSE(saved.contains(EncodeCp1251(QString::fromUtf8(c.bookElement))));

        // Correction 0: the box is unchecked and the book is written, with no such line.
        Edit(*w, "eCorrNo")->setText("0");
        ClickConvert(*w);
        EXPECT_EQ(w->Log().Lines().size(), 3) << w->Log().Lines().join("\n").toStdString();
    }
}

}  // namespace
}  // namespace orv::test
