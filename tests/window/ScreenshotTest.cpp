#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>

#include "WindowFakes.h"
#include "WindowTestEnv.h"
#include "app/window/BookPage.h"
#include "app/window/TfMain.h"

namespace orv::test {
namespace {

// The pictures of the README, made by the window itself: the main page with typical inputs, and
// the message and book pages after a run over a book with errors. scripts/screenshots runs this
// test with ORVENDA_SCREENSHOTS_DIR set to docs/; otherwise the pictures are only checked.
TEST(Screenshots, MainPageAndLogAfterARunWithErrors) {
    QFile::remove(SettingsFile());
    // A folder with a plain name, so the pictures show a path a user would have.
    QDir dir(QDir::temp().filePath(QString::fromUtf8("Бухгалтерия")));
    ASSERT_TRUE(dir.mkpath(QStringLiteral("XML")));
    struct Cleanup {
        QDir& d;
        ~Cleanup() { d.removeRecursively(); }
    } cleanup{dir};
    QFile source(dir.filePath(QString::fromUtf8("Книга покупок 1 кв.xls")));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.close();

    FakePrompts prompts;
    TfMain w;
    w.SetPrompts(&prompts);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The size of the first start on the screen it is made for (the test's screen is smaller).
    w.resize(kDefaultWindowSize);
    auto set = [&w](const char* name, const QString& text) {
        w.findChild<QLineEdit*>(QString::fromLatin1(name))->setText(text);
    };
    set("eName", QString::fromUtf8("ООО \"Северное сияние\""));
    set("eINN", "7799000005");
    set("eKPP", "779901001");
    set("eMRI", "7700");
    set("eIFNS", "7736");
    set("eExcel", source.fileName());
    set("edtXML2", dir.filePath("XML"));
    const QImage window = w.grab().toImage();
    EXPECT_EQ(window.size(), kDefaultWindowSize * w.devicePixelRatio());

    QStringList badMonth = CleanLine(3);
    badMonth[2] = QString::fromUtf8("103 от 05.13.2021");
    QStringList badSeller = CleanLine(4);
    badSeller[9] = "77012345;770101001";
    QStringList noDate = CleanLine(5);
    noDate[7] = QString::fromUtf8("вчера");
    w.SetSheetOpener(
        OpenBook({CleanLine(1), BadDateLine(2), badMonth, badSeller, noDate, CleanLine(6)}));
    w.aConvertFromExcelExecute();
    // The run goes on a worker thread; the window shows what it came to when it ends.
    for (int waited = 0; w.CommandRunning() && waited < 60000; waited += 5) QTest::qWait(5);
    ASSERT_FALSE(w.CommandRunning());
    EXPECT_TRUE(prompts.Shown.isEmpty()) << prompts.Shown.join("\n").toStdString();
    EXPECT_EQ(w.CurrentPage(), WindowPage::pgMessages);
    const QStringList log = w.Log().Lines();
    ASSERT_GE(log.size(), 4) << log.join("\n").toStdString();
    EXPECT_TRUE(log[0].startsWith(QString::fromUtf8("Формат файла обмена: ")));
    EXPECT_TRUE(log[1].startsWith(QString::fromUtf8("№2")));
    EXPECT_EQ(log.last(), QString::fromUtf8("Выполнение завершено!"));
    const QImage messages = w.grab().toImage();
    EXPECT_NE(messages, window);

    // The book page as the user opens it after reading the log.
    w.findChild<QTabWidget*>("pcMain")->setCurrentIndex(int(WindowPage::pgBook));
    EXPECT_EQ(w.Book().Model().rowCount(), 6);
    const QImage book = w.grab().toImage();
    EXPECT_NE(book, messages);

    const QString out = qEnvironmentVariable("ORVENDA_SCREENSHOTS_DIR");
    if (!out.isEmpty()) {
        ASSERT_TRUE(QDir().mkpath(out));
        EXPECT_TRUE(window.save(QDir(out).filePath("window.png")));
        EXPECT_TRUE(messages.save(QDir(out).filePath("window-log.png")));
        EXPECT_TRUE(book.save(QDir(out).filePath("window-book.png")));
    }
}

}  // namespace
}  // namespace orv::test
