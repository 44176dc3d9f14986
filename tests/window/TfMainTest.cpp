#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <set>

#include "WindowFakes.h"
#include "WindowFixture.h"
#include "WindowTestEnv.h"
#include "app/window/LinkLabel.h"
#include "app/window/TfMain.h"
#include "convert/RunFormat.h"

namespace orv::test {
namespace {

const QString kTitle = QString::fromUtf8("Формирование книги покупок в XML");
const QString kDone = QString::fromUtf8("Выполнение завершено!");
const QString kForced =
    QString::fromUtf8("Формирование XML-файла в любом случае (при наличии ошибок) включено!");

TEST_F(WindowTest, FirstStartShowsTheDefaults) {
    auto w = NewWindow(false);
    EXPECT_EQ(w->windowTitle(), kTitle);
    w->show();
    EXPECT_EQ(w->windowTitle(), kTitle + " (ver. " ORVENDA_VERSION ")");
    // The first-start size, cut to the test's small screen.
    EXPECT_EQ(w->size(), kDefaultWindowSize.boundedTo(w->screen()->availableGeometry().size()));
    EXPECT_EQ(w->CurrentPage(), WindowPage::pgMain);
    // The focus is on the first field the file needs; the name is said to go nowhere.
    EXPECT_EQ(w->focusWidget(), Edit(*w, "eINN"));
    EXPECT_EQ(Edit(*w, "eName")->placeholderText(),
              QString::fromUtf8("для себя: в файл не записывается"));
    // The inspectorate codes say which is which: the file's name holds them in that order.
    EXPECT_TRUE(
        Edit(*w, "eMRI")->toolTip().contains(QString::fromUtf8("первый код в имени файла")));
    EXPECT_TRUE(
        Edit(*w, "eIFNS")->toolTip().contains(QString::fromUtf8("второй код в имени файла")));

    const ConversionSettings s = w->Settings();
    const ConversionSettings defaults;
    for (const QString* text : {&s.CompanyName, &s.CompanyInn, &s.CompanyKpp, &s.MriCode,
                                &s.IfnsCode, &s.SourcePath, &s.DestinationFolder})
        EXPECT_TRUE(text->isEmpty());
    EXPECT_EQ(s.CorrectionNumber, "0");
    EXPECT_FALSE(s.LastActual);
    EXPECT_FALSE(Check(*w, "cbLastActual")->isEnabled());
    EXPECT_EQ(s.Kind, BookKind::PurchaseBook);
    EXPECT_EQ(s.Layout, PartyIdLayout::SeparateColumns);
    EXPECT_EQ(s.NumberDateDivider, defaults.NumberDateDivider);
    EXPECT_FALSE(s.CurrencyCodeWithName);
    EXPECT_EQ(s.TypedTotal(0), "0");

    auto* pages = Child<QTabWidget>(*w, "pcMain");
    const QStringList captions = {" Формирование книги покупок в XML ", " Сообщения проверки ",
                                  " Книга ", " Доп.лист ", " Настройки "};
    ASSERT_EQ(pages->count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(pages->tabText(i), captions[i]);
        // The additional sheet's page only for the additional sheet.
        EXPECT_EQ(pages->isTabVisible(i), i != int(WindowPage::pgAdditional)) << i;
    }
    auto* kind = Child<QComboBox>(*w, "cbDataType");
    EXPECT_EQ(kind->itemText(0), QString::fromUtf8(" Книга покупок"));
    EXPECT_EQ(kind->itemText(1), QString::fromUtf8(" Доп.лист книги покупок"));
}

// The window's words as the user reads them: captions, hints and placeholders of every
// control keep the genitive "счета-фактуры".
TEST_F(WindowTest, CaptionsAndHintsSayScheta) {
    auto w = NewWindow();
    QStringList texts;
    for (const QWidget* c : w->findChildren<QWidget*>()) {
        texts << c->toolTip();
        if (auto* label = qobject_cast<const QLabel*>(c)) texts << label->text();
        if (auto* button = qobject_cast<const QAbstractButton*>(c)) texts << button->text();
        if (auto* edit = qobject_cast<const QLineEdit*>(c)) texts << edit->placeholderText();
    }
    EXPECT_GT(texts.filter(QString::fromUtf8("счета-фактуры")).size(), 1);
    EXPECT_EQ(texts.filter(QString::fromUtf8("счет-фактуры")), QStringList());
}

TEST_F(WindowTest, EditsStopAtTheirLimits) {
    auto w = NewWindow();
    const struct {
        const char* name;
        int limit;
    } limits[] = {{"eINN", 12}, {"eKPP", 9},  {"eCorrNo", 3},
                  {"eMRI", 4},  {"eIFNS", 4}, {"eNumDateSFDivider", 30},
                  {"e1", 12}};
    for (const auto& l : limits) {
        QLineEdit* e = Edit(*w, l.name);
        e->clear();
        QTest::keyClicks(e, QString(l.limit + 5, QLatin1Char('7')));
        EXPECT_EQ(e->text().size(), l.limit) << l.name;
    }
    QLineEdit* name = Edit(*w, "eName");
    QTest::keyClicks(name, QString(300, QLatin1Char('a')));
    EXPECT_EQ(name->text().size(), 300);
}

TEST_F(WindowTest, EveryStoredPropertyRoundTripsUnderItsValueName) {
    {
        auto w = NewWindow();
        Edit(*w, "eINN")->setText("7701234560");
        Edit(*w, "eKPP")->setText("770101001");
        Edit(*w, "eMRI")->setText("7700");
        Edit(*w, "eName")->setText(QString::fromUtf8("  ООО \"Ромашка\", филиал\t"));
        Edit(*w, "eIFNS")->setText("7701");
        Edit(*w, "eCorrNo")->setText("2");
        Check(*w, "cbLastActual")->setChecked(true);
        Edit(*w, "eExcel")->setText("/data/book.xls");
        Edit(*w, "edtXML2")->setText("/data/out");
        Edit(*w, "eNumDateSFDivider")->setText(QString::fromUtf8("№"));
        Check(*w, "cbCurrCode")->setChecked(true);
        Child<QComboBox>(*w, "cbDataType")->setCurrentIndex(1);
        Child<QRadioButton>(*w, "rb1C")->setChecked(true);
        Edit(*w, "e1")->setText("12345");
        auto* format = Child<QComboBox>(*w, "cbFormat");
        format->setCurrentIndex(format->findText("5.11"));
        Edit(*w, "eSchemaFile")->setText("/data/NO_NDS.8_1_003_01_05_11_01.xsd");
        w->close();
    }
    QSettings file(SettingsFile(), QSettings::IniFormat);
    EXPECT_EQ(file.childGroups(), QStringList{"TfMain"});
    file.beginGroup("TfMain");
    QStringList names = {"eINN_Text",
                         "eKPP_Text",
                         "eMRI_Text",
                         "eName_Text",
                         "eIFNS_Text",
                         "cbLastActual_Checked",
                         "cbLastActual_Enabled",
                         "eExcel_Text",
                         "eCorrNo_Text",
                         "edtXML2_Text",
                         "eNumDateSFDivider_Text",
                         "cbCurrCode_Checked",
                         "cbDataType_Kind",
                         "rb1C_Checked",
                         "rbCust_Checked",
                         "fMain_Width",
                         "fMain_Height",
                         "fMain_Maximized",
                         "cbFormat_Text",
                         "eSchemaFile_Text"};
    QStringList keys = file.childKeys();
    names.sort();
    keys.sort();
    EXPECT_EQ(keys, names);  // the total tax e1 is not among them
    EXPECT_EQ(file.value("eName_Text").toString(), QString::fromUtf8("ООО \"Ромашка\", филиал"));
    EXPECT_EQ(file.value("cbLastActual_Checked").toString(), "True");
    EXPECT_EQ(file.value("cbLastActual_Enabled").toString(), "True");
    EXPECT_EQ(file.value("rbCust_Checked").toString(), "False");
    EXPECT_EQ(file.value("cbDataType_Kind").toString(), "additional");
    EXPECT_EQ(file.value("cbFormat_Text").toString(), "5.11");
    file.endGroup();

    auto w = NewWindow();
    const ConversionSettings s = w->Settings();
    EXPECT_EQ(s.CompanyInn, "7701234560");
    EXPECT_EQ(s.CompanyKpp, "770101001");
    EXPECT_EQ(s.MriCode, "7700");
    EXPECT_EQ(s.CompanyName, QString::fromUtf8("ООО \"Ромашка\", филиал"));
    EXPECT_EQ(s.IfnsCode, "7701");
    EXPECT_EQ(s.CorrectionNumber, "2");
    EXPECT_TRUE(s.LastActual);
    EXPECT_TRUE(Check(*w, "cbLastActual")->isEnabled());
    EXPECT_EQ(s.SourcePath, "/data/book.xls");
    EXPECT_EQ(s.DestinationFolder, "/data/out");
    EXPECT_EQ(s.NumberDateDivider, QString::fromUtf8("№"));
    EXPECT_TRUE(s.CurrencyCodeWithName);
    EXPECT_EQ(s.Kind, BookKind::AdditionalSheet);
    EXPECT_EQ(s.Layout, PartyIdLayout::Combined1C);
    EXPECT_FALSE(Child<QRadioButton>(*w, "rbCust")->isChecked());
    EXPECT_EQ(s.TypedTotal(0), "0");
    EXPECT_EQ(s.Format, FormatVersion::v5_11);
    EXPECT_EQ(s.SchemaPath, "/data/NO_NDS.8_1_003_01_05_11_01.xsd");
}

TEST_F(WindowTest, SpacesOnlyDividerIsStoredEmptyAndComesBackAsOneSpace) {
    {
        auto w = NewWindow();
        Edit(*w, "eNumDateSFDivider")->setText("   ");
        w->close();
    }
    QSettings file(SettingsFile(), QSettings::IniFormat);
    EXPECT_TRUE(file.contains("TfMain/eNumDateSFDivider_Text"));
    EXPECT_EQ(file.value("TfMain/eNumDateSFDivider_Text").toString(), "");
    auto w = NewWindow();
    EXPECT_EQ(w->Settings().NumberDateDivider, " ");
}

TEST_F(WindowTest, BrokenStoreValuesLeaveTheDefaults) {
    {
        ASSERT_TRUE(
            WriteFile(SettingsFile(),
                      "[TfMain]\ncbDataType_ItemIndex=7\ncbCurrCode_Checked=maybe\neINN_Text=123\n"
                      "eCorrNo_Text=x\ncbFormat_Text=5.04\n"));
    }
    auto w = NewWindow();
    EXPECT_EQ(w->Settings().Kind, BookKind::PurchaseBook);
    EXPECT_FALSE(w->Settings().CurrencyCodeWithName);
    EXPECT_EQ(w->Settings().Format, kNewestFormat);  // a version the program does not write
    EXPECT_EQ(w->Settings().CompanyInn, "123");
    // A stored correction number that is no integer: no box, and the caption is complete.
    EXPECT_EQ(w->Settings().CorrectionNumber, "x");
    EXPECT_TRUE(Prompts.Shown.isEmpty());
    EXPECT_TRUE(w->windowTitle().endsWith(" (ver. " ORVENDA_VERSION ")"));
}

// A user's store from before kinds were kept by name: the list's index is read once.
TEST_F(WindowTest, OldStoredKindIndexIsKeptByNameAfterTheFirstRun) {
    ASSERT_TRUE(
        WriteFile(SettingsFile(), "[TfMain]\ncbDataType_ItemIndex=1\ncbFormat_Text=5.11\n"));
    {
        auto w = NewWindow();
        EXPECT_EQ(w->Settings().Kind, BookKind::AdditionalSheet);
        EXPECT_EQ(w->Settings().Format, FormatVersion::v5_11);
        w->close();
    }
    QSettings file(SettingsFile(), QSettings::IniFormat);
    EXPECT_EQ(file.value("TfMain/cbDataType_Kind").toString(), "additional");
    EXPECT_FALSE(file.contains("TfMain/cbDataType_ItemIndex"));
}

TEST_F(WindowTest, StoredCorrectionNumberSetsTheLastActualBox) {
    const struct {
        const char* corrNo;
        bool enabled, checked;
    } cases[] = {{"0", false, false}, {"2", true, true}};
    for (const auto& c : cases) {
        QSettings store(SettingsFile(), QSettings::IniFormat);
        store.setValue("TfMain/eCorrNo_Text", c.corrNo);
        store.setValue("TfMain/cbLastActual_Checked", "True");
        store.setValue("TfMain/cbLastActual_Enabled", "True");
        store.sync();
        auto w = NewWindow();
        EXPECT_EQ(Check(*w, "cbLastActual")->isEnabled(), c.enabled) << c.corrNo;
        EXPECT_EQ(Check(*w, "cbLastActual")->isChecked(), c.checked) << c.corrNo;
    }
}

TEST_F(WindowTest, CorrectionNumberRulesWithoutErrorBoxes) {
    auto w = NewWindow();
    QLineEdit* corr = Edit(*w, "eCorrNo");
    QCheckBox* last = Check(*w, "cbLastActual");
    corr->setFocus();
    corr->selectAll();
    QTest::keyClicks(corr, "5");
    EXPECT_TRUE(last->isEnabled());
    last->setChecked(true);

    // Deleting the last digit: not an integer, so the box keeps its state and nothing pops up.
    QTest::keyClick(corr, Qt::Key_Backspace);
    EXPECT_EQ(corr->text(), "");
    EXPECT_TRUE(last->isEnabled());
    EXPECT_TRUE(last->isChecked());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QTest::keyClicks(corr, ".");
    EXPECT_EQ(corr->text(), "");
    EXPECT_TRUE(last->isChecked());
    EXPECT_TRUE(Prompts.Shown.isEmpty());

    // Leaving the field: a blank text becomes "0", which disables and clears the box.
    corr->setText(" ");
    Edit(*w, "eMRI")->setFocus();
    EXPECT_EQ(corr->text(), "0");
    EXPECT_FALSE(last->isEnabled());
    EXPECT_FALSE(last->isChecked());

    // A non-blank text is left as it is.
    corr->setText("3.");
    corr->setFocus();
    Edit(*w, "eMRI")->setFocus();
    EXPECT_EQ(corr->text(), "3.");
}

TEST_F(WindowTest, CorrectionNumberKeyFilterAndPaste) {
    auto w = NewWindow();
    QLineEdit* corr = Edit(*w, "eCorrNo");
    corr->setFocus();
    corr->clear();
    QTest::keyClicks(corr, "a1-,2 x");
    QKeyEvent cyrillic(QEvent::KeyPress, 0x0431, Qt::NoModifier, QString::fromUtf8("б"));
    QApplication::sendEvent(corr, &cyrillic);
    EXPECT_EQ(corr->text(), "12");
    QTest::keyClicks(corr, ".");
    EXPECT_EQ(corr->text(), "12");
    QTest::keyClick(corr, Qt::Key_Home);
    QTest::keyClick(corr, Qt::Key_Delete);
    EXPECT_EQ(corr->text(), "2");
    // Ctrl+A selects the field, so that a digit typed next replaces it.
    QTest::keyClick(corr, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(corr->selectedText(), "2");
    QTest::keyClicks(corr, "3");
    EXPECT_EQ(corr->text(), "3");

    corr->clear();
    QGuiApplication::clipboard()->setText("x7");
    QTest::keyClick(corr, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(corr->text(), "x7");  // pasting is accepted, whatever the clipboard holds
}

// A correction number that is no integer (pasted, or kept from an earlier version) is refused
// with the other inputs, before the book is read: its box names the field, which gets the
// focus; an empty field counts as "0".
TEST_F(WindowTest, CorrectionNumberIsCheckedBeforeTheBookIsRead) {
    auto w = NewWindow();
    FillValidInputs(*w);
    int opens = 0;
    w->SetSheetOpener([&](const QString& path, bool automation, const RegionalSettings& rs,
                          const ReadProgress& progress) {
        ++opens;
        return OpenBook({CleanLine(1)})(path, automation, rs, progress);
    });
    QLineEdit* corr = Edit(*w, "eCorrNo");
    w->Log().Append("earlier run");
    corr->setText("2.");
    ClickConvert(*w);
    EXPECT_EQ(Prompts.Shown,
              QStringList{QString::fromUtf8("Information: Номер корректировки \"2.\" указан "
                                            "неверно: он должен быть целым числом!")});
    EXPECT_EQ(opens, 0);
    EXPECT_TRUE(w->Log().Lines().isEmpty());
    EXPECT_EQ(w->CurrentPage(), WindowPage::pgMain);
    EXPECT_TRUE(corr->hasFocus());
    EXPECT_TRUE(OutputFiles().isEmpty());

    Prompts.Shown.clear();
    corr->setText("");
    ClickConvert(*w);
    EXPECT_TRUE(Prompts.Shown.isEmpty()) << Prompts.Shown.join("\n").toStdString();
    EXPECT_EQ(corr->text(), "0");
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(OutputFiles().size(), 1);
}

TEST_F(WindowTest, AdditionalSheetTotalIsCheckedBeforeTheBookIsRead) {
    auto w = NewWindow();
    FillValidInputs(*w);
    int opens = 0;
    w->SetSheetOpener([&](const QString& path, bool automation, const RegionalSettings& rs,
                          const ReadProgress& progress) {
        ++opens;
        return OpenBook({CleanLine(1)})(path, automation, rs, progress);
    });
    QLineEdit* total = Edit(*w, "e1");
    total->setText("abc");
    // The purchase book does not use it.
    ClickConvert(*w);
    EXPECT_TRUE(Prompts.Shown.isEmpty()) << Prompts.Shown.join("\n").toStdString();
    EXPECT_EQ(opens, 1);

    Child<QComboBox>(*w, "cbDataType")->setCurrentIndex(1);
    w->Log().Append("earlier run");
    ClickConvert(*w);
    EXPECT_EQ(Prompts.Shown,
              QStringList{QString::fromUtf8(
                  "Information: Итоговая сумма налога по книге покупок \"abc\" указана неверно: "
                  "она должна быть числом, не более двух знаков после запятой, без пробелов "
                  "(например, 12345,67)!")});
    EXPECT_EQ(opens, 1);
    EXPECT_TRUE(w->Log().Lines().isEmpty());
    EXPECT_EQ(w->CurrentPage(), WindowPage::pgAdditional);
    EXPECT_TRUE(total->hasFocus());

    Prompts.Shown.clear();
    total->setText(" 1000,50 ");
    ClickConvert(*w);
    EXPECT_TRUE(Prompts.Shown.isEmpty()) << Prompts.Shown.join("\n").toStdString();
    EXPECT_EQ(opens, 2);
    EXPECT_EQ(OutputFiles().size(), 2) << w->Log().Lines().join("\n").toStdString();
}

// The window grows with the screen: it can be made larger and maximized, its pages and log
// follow, and its size is kept with the other settings (the normal size when maximized).
TEST_F(WindowTest, WindowSizeIsKeptWithTheOtherSettings) {
    {
        auto w = NewWindow();
        EXPECT_TRUE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_GT(w->maximumWidth(), 632);
        EXPECT_LE(w->minimumSizeHint().width(), 632);
        EXPECT_LE(w->minimumSizeHint().height(), 471);
        auto* log = Child<QPlainTextEdit>(*w, "mLog");
        auto* pages = Child<QTabWidget>(*w, "pcMain");
        pages->setCurrentIndex(int(WindowPage::pgMessages));
        w->resize(kClassicWindowSize);  // as small as the pages make do with
        QApplication::processEvents();
        EXPECT_EQ(w->size(), kClassicWindowSize);
        const QSize logBefore = log->size();
        w->resize(760, 560);  // within the test screen of 800 x 600
        QApplication::processEvents();
        EXPECT_EQ(log->width() - logBefore.width(), 760 - 632);
        EXPECT_EQ(log->height() - logBefore.height(), 560 - 471);
        EXPECT_GT(Edit(*w, "eExcel")->width(), 632 - 100);
        w->close();
    }
    QSettings store(SettingsFile(), QSettings::IniFormat);
    EXPECT_EQ(store.value("TfMain/fMain_Width").toString(), "760");
    EXPECT_EQ(store.value("TfMain/fMain_Height").toString(), "560");
    EXPECT_EQ(store.value("TfMain/fMain_Maximized").toString(), "False");
    {
        auto w = NewWindow();
        EXPECT_EQ(w->size(), QSize(760, 560));
        w->close();
    }
    // Maximized at the next start (a height that is no size is passed over).
    store.setValue("TfMain/fMain_Maximized", "True");
    store.setValue("TfMain/fMain_Height", "-5");
    store.sync();
    auto w = NewWindow();
    EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
}

// The additional sheet's page is shown only while the additional sheet is the kind chosen:
// at start (by the stored kind), and whether the user or the window changes the kind.
TEST_F(WindowTest, AdditionalSheetTabFollowsTheBookKind) {
    for (const char* stored : {"purchase", "additional"}) {
        {
            QSettings store(SettingsFile(), QSettings::IniFormat);
            store.setValue("TfMain/cbDataType_Kind", stored);
        }
        auto w = NewWindow();
        auto* pages = Child<QTabWidget>(*w, "pcMain");
        auto* kind = Child<QComboBox>(*w, "cbDataType");
        const bool additional = QByteArray(stored) == "additional";
        EXPECT_EQ(kind->currentIndex(), additional ? 1 : 0) << stored;
        EXPECT_EQ(pages->isTabVisible(int(WindowPage::pgAdditional)), additional) << stored;

        kind->setFocus();
        QTest::keyClick(kind, additional ? Qt::Key_Up : Qt::Key_Down);  // the user's pick
        EXPECT_EQ(pages->isTabVisible(int(WindowPage::pgAdditional)), !additional) << stored;
        kind->setCurrentIndex(additional ? 1 : 0);  // the window's own change
        EXPECT_EQ(pages->isTabVisible(int(WindowPage::pgAdditional)), additional) << stored;
        w->close();
    }
}

// The note beside the format list says the period each version serves, in words; the open
// list says it too, as each item's hint.
TEST_F(WindowTest, FormatNoteSaysThePeriodOfEachVersion) {
    auto w = NewWindow();
    auto* format = Child<QComboBox>(*w, "cbFormat");
    auto* note = Child<QLabel>(*w, "lblFormatNote");
    for (FormatVersion v : FormatVersions()) {
        const int item = format->findText(VersionText(v));
        format->setCurrentIndex(item);
        EXPECT_EQ(note->text(), VersionNote(v));
        EXPECT_TRUE(note->text().startsWith(VersionText(v) + QString::fromUtf8(" — ")));
        EXPECT_EQ(format->itemData(item, Qt::ToolTipRole).toString(), VersionNote(v));
    }
    // The schema's field under the note stays where it is whichever note is shown, at the
    // smallest width and at a wider one.
    auto* schema = Edit(*w, "eSchemaFile");
    Child<QTabWidget>(*w, "pcMain")->setCurrentIndex(int(WindowPage::pgSettings));
    for (const QSize size : {kClassicWindowSize, QSize(790, 560)}) {
        w->resize(size);
        QApplication::processEvents();
        std::set<int> places;
        for (FormatVersion v : FormatVersions()) {
            format->setCurrentIndex(format->findText(VersionText(v)));
            QApplication::processEvents();
            places.insert(schema->mapTo(w.get(), QPoint()).y());
            EXPECT_GE(note->height(), note->heightForWidth(note->width()))
                << VersionText(v).toStdString();
        }
        EXPECT_EQ(places.size(), 1u) << size.width();
    }
    EXPECT_TRUE(VersionNote(FormatVersion::v5_12)
                    .startsWith(QString::fromUtf8("5.12 — отчетность с I квартала 2026 года")));
    EXPECT_TRUE(VersionNote(FormatVersion::v5_08)
                    .startsWith(QString::fromUtf8(
                        "5.08 — за 2021 год и уточненные декларации за 2021 год")));
}

TEST_F(WindowTest, BrowseButtonsFillTheirFields) {
    auto w = NewWindow();
    Dialogs.SourceFile = "/data/Книга.xlsx";
    Dialogs.Folder = "/data/out";
    QTest::mouseClick(Child<QToolButton>(*w, "btn1"), Qt::LeftButton);
    QTest::mouseClick(Child<QToolButton>(*w, "btnXML2"), Qt::LeftButton);
    EXPECT_EQ(w->Settings().SourcePath, "/data/Книга.xlsx");
    EXPECT_EQ(w->Settings().DestinationFolder, "/data/out");
    Dialogs.SourceFile.clear();  // cancelled: the field keeps its path
    QTest::mouseClick(Child<QToolButton>(*w, "btn1"), Qt::LeftButton);
    EXPECT_EQ(w->Settings().SourcePath, "/data/Книга.xlsx");
    EXPECT_EQ(SourceFileFilters().size(), 2);
}

TEST_F(WindowTest, EachInputCheckLandsOnItsPageAndControl) {
    const QString missing = Dir.filePath("нет такого.xls");
    const struct {
        const char* field;
        QString value;
        const char* message;
        WindowPage page;
        const char* focus;
    } cases[] = {
        {"eINN", " ", "Пожалуйста, укажите ИНН!\r\nОн необходим для формирования имени файла",
         WindowPage::pgMain, "eINN"},
        {"eKPP", "", "Пожалуйста, укажите КПП!\r\nОн необходим для формирования имени файла",
         WindowPage::pgMain, "eKPP"},
        {"eExcel", "  ", "Пожалуйста, укажите путь к файлу-источнику Excel!", WindowPage::pgMain,
         "btn1"},
        // The parts of the file's name, as a stored text could hold them.
        {"eKPP", "7799",
         "КПП \"7799\" указан неверно: он должен состоять из 9 знаков, пятый и "
         "шестой - цифры или заглавные латинские буквы, остальные - цифры, не \"00\" в начале!",
         WindowPage::pgMain, "eKPP"},
        {"eMRI", "", "Пожалуйста, укажите код МРИ!\r\nОн необходим для формирования имени файла",
         WindowPage::pgMain, "eMRI"},
        {"eMRI", "ab77", "Код МРИ \"ab77\" указан неверно: он должен состоять из 4 цифр!",
         WindowPage::pgMain, "eMRI"},
        {"eIFNS", " ", "Пожалуйста, укажите код ИФНС!\r\nОн необходим для формирования имени файла",
         WindowPage::pgMain, "eIFNS"},
        {"eIFNS", "77", "Код ИФНС \"77\" указан неверно: он должен состоять из 4 цифр!",
         WindowPage::pgMain, "eIFNS"},
        {"eExcel", missing, "", WindowPage::pgMain, "btn1"},
        {"edtXML2", "", "Пожалуйста, укажите путь к каталогу назначения!", WindowPage::pgMain,
         "edtXML2"},
        {"eNumDateSFDivider", "", "Пожалуйста, укажите разделитель номер и даты СФ, документа!",
         WindowPage::pgSettings, "eNumDateSFDivider"},
        // A file where the folder should be (a folder that is not there is offered to be made).
        {"edtXML2", Dir.filePath("book.xls"), "Каталог назначения не существует!",
         WindowPage::pgMain, "edtXML2"},
    };
    for (const auto& c : cases) {
        Prompts.Shown.clear();
        auto w = NewWindow();
        FillValidInputs(*w);
        w->SetSheetOpener(OpenBook({CleanLine(1)}));
        Edit(*w, c.field)->setText(c.value);
        Child<QTabWidget>(*w, "pcMain")->setCurrentIndex(c.page == WindowPage::pgMain ? 1 : 0);
        w->Log().Append("earlier");
        ClickConvert(*w);
        const QString message =
            *c.message
                ? QString::fromUtf8(c.message)
                : QString::fromUtf8("Указанный файл-источник \"%1\" не существует!").arg(missing);
        EXPECT_EQ(Prompts.Shown, QStringList{"Information: " + message}) << c.field;
        EXPECT_EQ(w->CurrentPage(), c.page) << c.field;
        EXPECT_EQ(w->focusWidget(), Child<QWidget>(*w, c.focus)) << c.field;
        EXPECT_EQ(w->Log().Count(), 0) << c.field;  // the log was cleared, nothing written
        EXPECT_TRUE(OutputFiles().isEmpty());
    }
}

// The INN, the KPP and the codes take only what their form allows as they are typed.
// A destination folder that is not there is offered to be made: made on "Да" (with the folders
// above it) and the run goes on; on "Нет", or when it cannot be made, the run ends on its field.
TEST_F(WindowTest, MissingDestinationFolderIsOfferedToBeMade) {
    auto w = NewWindow();
    FillValidInputs(*w);
    w->SetSheetOpener(OpenBook({CleanLine(1)}));
    const QString folder = Dir.filePath(QString::fromUtf8("НДС/2026"));
    const QString question =
        QString::fromUtf8("Confirm: Каталог назначения \"%1\" не существует. Создать его?")
            .arg(QDir::toNativeSeparators(folder));
    Edit(*w, "edtXML2")->setText(folder);

    Prompts.Answers = {false};
    ClickConvert(*w);
    EXPECT_EQ(Prompts.Shown, QStringList{question});
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(w->focusWidget(), Edit(*w, "edtXML2"));
    EXPECT_EQ(w->Log().Count(), 0);

    Prompts.Shown.clear();
    Prompts.Answers = {true};
    ClickConvert(*w);
    EXPECT_EQ(Prompts.Shown, QStringList{question});
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1)
        << w->Log().Lines().join('\n').toStdString();

    // Under a file no folder can be made: the box says so.
    const QString underFile = Dir.filePath("book.xls/out");
    Edit(*w, "edtXML2")->setText(underFile);
    Prompts.Shown.clear();
    Prompts.Answers = {true};
    ClickConvert(*w);
    ASSERT_EQ(Prompts.Shown.size(), 2);
    EXPECT_EQ(Prompts.Shown[1],
              QString::fromUtf8("Warning: Не удалось создать каталог назначения \"%1\".")
                  .arg(QDir::toNativeSeparators(underFile)));
    EXPECT_EQ(w->focusWidget(), Edit(*w, "edtXML2"));
}

// Tab and Shift+Tab into the layout group land on the option that is checked.
TEST_F(WindowTest, TabIntoTheLayoutGroupLandsOnTheCheckedOption) {
    auto w = NewWindow();
    auto* kind = Child<QComboBox>(*w, "cbDataType");
    auto* excel = Edit(*w, "eExcel");
    for (const char* checked : {"rbCust", "rb1C", "rbCust"}) {
        auto* option = Child<QRadioButton>(*w, checked);
        option->setChecked(true);
        kind->setFocus();
        QTest::keyClick(kind, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), option) << checked;
        excel->setFocus();
        QTest::keyClick(excel, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), option) << checked;
        QTest::keyClick(option, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), excel) << checked;
    }
}

TEST_F(WindowTest, FileNameFieldsAreMasked) {
    auto w = NewWindow();
    const struct {
        const char* field;
        const char* typed;
        const char* kept;
    } cases[] = {
        {"eMRI", "ab7 7-0:1", "7701"},          {"eIFNS", "77012", "7701"},
        {"eINN", "77x01 234560", "7701234560"}, {"eKPP", "7701AB001", "7701AB001"},
        {"eKPP", "7701ab001", "7701001"},       {"eKPP", "77A01", "7701"},
    };
    for (const auto& c : cases) {
        QLineEdit* e = Edit(*w, c.field);
        e->clear();
        QTest::keyClicks(e, QString::fromUtf8(c.typed));
        EXPECT_EQ(e->text(), QString::fromUtf8(c.kept)) << c.field << " " << c.typed;
    }
}

TEST_F(WindowTest, CleanRunOfARealWorkbookThroughTheWindow) {
    const QString book = QStringLiteral(ORVENDA_FIXTURES_DIR "/xlsx/lo-book.xlsx");
    ASSERT_TRUE(QFile::exists(book));
    auto w = NewWindow();
    FillValidInputs(*w);
    Edit(*w, "eExcel")->setText(book);
    ClickConvert(*w);
    EXPECT_TRUE(Prompts.Shown.isEmpty()) << Prompts.Shown.join("\n").toStdString();
    ASSERT_EQ(OutputFiles().size(), 1) << w->Log().Lines().join("\n").toStdString();
    const QString path = QDir(Dir.filePath("out")).filePath(OutputFiles().first());
    // The .xlsx reader's progress went to the bar; the log holds the run's lines alone.
    EXPECT_EQ(
        w->Log().Lines(),
        (QStringList{FormatLogLine(w->Settings()),
                     QString::fromUtf8("XML файл сохранен под именем \"%1\".").arg(path), kDone}));
    EXPECT_EQ(w->CurrentPage(), WindowPage::pgMessages);
    EXPECT_TRUE(OutputFiles().first().startsWith("NO_NDS.8_7700_7701_7701234560770101001_"));
    // The run left the commands usable, and the file it wrote passes the check.
    EXPECT_TRUE(Child<QAction>(*w, "aConvertFromExcel")->isEnabled());
    Dialogs.XmlFile = path;
    QTest::keyClick(w.get(), Qt::Key_F2);
    WaitForRun(*w);  // the check runs on the worker thread
    EXPECT_EQ(w->Log().Lines(),
              (QStringList{QString::fromUtf8("Файл XML: '%1'.").arg(path),
                           QString::fromUtf8("Проверка завершена: ошибок нет!")}));
    auto* bar = Child<QProgressBar>(*w, "pbProgress");
    EXPECT_EQ(bar->text(), QString::fromUtf8("Проверка завершена: ошибок нет"));
    const QColor green = bar->palette().color(QPalette::Highlight);
    EXPECT_GT(green.green(), green.red() + 40);
}

// A "-" or "без НДС" in column 15 is said once, by the line's own check; the total opens no
// box for it, whether the run ends, stops at the error limit, is forced or writes no lines.
TEST_F(WindowTest, NoBoxForTaxCellsThatAreNoNumbers) {
    auto w = NewWindow();
    FillValidInputs(*w);
    std::vector<QStringList> lines;
    auto setBook = [&](int count) {
        lines.clear();
        for (int i = 1; i <= count; ++i) {
            QStringList l = CleanLine(i);
            l[14] = i % 2 ? QStringLiteral("-") : QString::fromUtf8("без НДС");
            lines.push_back(l);
        }
        w->SetSheetOpener(OpenBook(lines));
    };
    auto linesWith = [&](const char* text) {
        return w->Log().Lines().filter(QString::fromUtf8(text)).size();
    };
    const char* taxLine = "Не указана (или неверно указана) сумма НДС!";

    setBook(65);
    ClickConvert(*w);
    EXPECT_TRUE(Prompts.Shown.isEmpty()) << Prompts.Shown.join("\n").toStdString();
    EXPECT_EQ(linesWith(taxLine), 65);
    EXPECT_EQ(linesWith("№65: Не указана"), 1);
    EXPECT_EQ(linesWith("№66"), 0);
    EXPECT_EQ(w->Log().Lines().last(), kDone);
    EXPECT_TRUE(OutputFiles().isEmpty());

    // Stopped at the error limit: the lines after the stop are not named by the total either.
    setBook(400);
    ClickConvert(*w);
    EXPECT_TRUE(Prompts.Shown.isEmpty()) << Prompts.Shown.join("\n").toStdString();
    EXPECT_EQ(linesWith("Достигнуто максимально допустимое"), 1);
    EXPECT_LT(linesWith(taxLine), 400);
    EXPECT_EQ(linesWith("№400"), 0);

    // Forced: every line is checked (each tax cell said by its line), the file is written,
    // still no box.
    ClickConvert(*w, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_TRUE(Prompts.Shown.isEmpty()) << Prompts.Shown.join("\n").toStdString();
    EXPECT_GE(linesWith("№400: "), 1);
    EXPECT_GE(linesWith("НДС"), 400);
    EXPECT_EQ(linesWith("итоговую сумму"), 0);
    EXPECT_EQ(OutputFiles().size(), 1);

    // The data sent earlier are current: no lines are written, nothing is said of them.
    Edit(*w, "eCorrNo")->setText("1");
    Check(*w, "cbLastActual")->setChecked(true);
    ClickConvert(*w);
    EXPECT_TRUE(Prompts.Shown.isEmpty()) << Prompts.Shown.join("\n").toStdString();
    EXPECT_EQ(linesWith(taxLine), 0);
    EXPECT_EQ(linesWith("НДС"), 0) << w->Log().Lines().join("\n").toStdString();
    EXPECT_EQ(OutputFiles().size(), 2);
}

TEST_F(WindowTest, ForcedOnlyByShiftAloneAtTheClickThatStartsTheRun) {
    auto w = NewWindow();
    FillValidInputs(*w);
    w->SetSheetOpener(OpenBook({CleanLine(1), BadDateLine(2)}));
    const QString refused =
        QString::fromUtf8("Во время выполнения обнаружены ошибки! XML файл не сформирован.");

    ClickConvert(*w, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_TRUE(w->Log().Lines().contains(kForced));
    EXPECT_EQ(OutputFiles().size(), 1);

    ClickConvert(*w);  // a plain click right after a Shift-click is not forced
    EXPECT_FALSE(w->Log().Lines().contains(kForced));
    EXPECT_TRUE(w->Log().Lines().contains(refused));
    EXPECT_EQ(OutputFiles().size(), 1);

    // A right-button release with Shift starts nothing and arms nothing.
    w->Log().Clear();
    w->Log().Append("untouched");
    ClickConvert(*w, Qt::RightButton, Qt::ShiftModifier);
    EXPECT_EQ(w->Log().Lines(), QStringList{"untouched"});
    ClickConvert(*w);
    EXPECT_FALSE(w->Log().Lines().contains(kForced));

    for (Qt::KeyboardModifiers mods :
         {Qt::ShiftModifier | Qt::ControlModifier, Qt::ShiftModifier | Qt::AltModifier}) {
        ClickConvert(*w, Qt::LeftButton, mods);
        EXPECT_FALSE(w->Log().Lines().contains(kForced));
    }
    EXPECT_EQ(OutputFiles().size(), 1);

    // Triggering the action without a click (keyboard) is never forced.
    Child<QAction>(*w, "aConvertFromExcel")->trigger();
    EXPECT_TRUE(w->Log().Lines().contains(refused));
}

// Forced output in sight: the check box forces the run it starts (from a click, Ctrl+Enter or
// the action), is cleared after it and is never kept between starts; a refused run's bar says
// where it is.
TEST_F(WindowTest, ForceCheckBoxForcesOneRunAndIsNotKept) {
    auto w = NewWindow();
    FillValidInputs(*w);
    w->SetSheetOpener(OpenBook({CleanLine(1), BadDateLine(2)}));
    QCheckBox* force = Check(*w, "cbForce");
    ASSERT_TRUE(force->isVisible());
    EXPECT_FALSE(force->isChecked());

    force->setChecked(true);
    ClickConvert(*w);
    EXPECT_TRUE(w->Log().Lines().contains(kForced));
    EXPECT_EQ(OutputFiles().size(), 1);
    EXPECT_FALSE(force->isChecked());

    // Ctrl+Enter runs the conversion, here not forced: the bar names the check box.
    QTest::keyClick(Edit(*w, "eINN"), Qt::Key_Return, Qt::ControlModifier);
    WaitForRun(*w);
    EXPECT_TRUE(w->Log().Lines().contains(
        QString::fromUtf8("Во время выполнения обнаружены ошибки! XML файл не сформирован.")));
    EXPECT_TRUE(Child<QProgressBar>(*w, "pbProgress")
                    ->text()
                    .contains(QString::fromUtf8("«Сформировать файл, несмотря на ошибки»")));
    force->setChecked(true);
    QTest::keyClick(Edit(*w, "eKPP"), Qt::Key_Enter, Qt::ControlModifier);  // the keypad's
    WaitForRun(*w);
    EXPECT_TRUE(w->Log().Lines().contains(kForced));
    EXPECT_EQ(OutputFiles().size(), 2);

    // Not kept: a checked box is not stored, and the next start shows it clear.
    force->setChecked(true);
    w->close();
    auto next = NewWindow();
    EXPECT_FALSE(Check(*next, "cbForce")->isChecked());
}

// A 2026 book with values in column 7а makes no file unless forced: when that is all that keeps
// it from being made, the bar says so and how to have the file without the column.
TEST_F(WindowTest, RefusedRunOfColumn7aAloneSaysSoOnTheBar) {
    auto w = NewWindow();
    FillValidInputs(*w);
    QStringList header;
    for (int n = 1; n <= 19; ++n) header << QString::number(n);
    header.insert(7, QString::fromUtf8("7а"));
    auto with7a = [](QStringList line, const QString& cell) {
        line.insert(7, cell);
        return line;
    };
    const QStringList shipped = with7a(CleanLine(1), QString::fromUtf8("12 от 05.01.2026"));
    QProgressBar* bar = Child<QProgressBar>(*w, "pbProgress");

    w->SetSheetOpener(OpenBook({shipped, with7a(CleanLine(2), QString())}, header));
    ClickConvert(*w);
    EXPECT_TRUE(OutputFiles().isEmpty());
    EXPECT_EQ(bar->text(),
              QString::fromUtf8("Графа 7а пока не может быть записана в файл: ее реквизиты в "
                                "формате 5.12 не опубликованы; файл без графы 7а — с отметкой "
                                "«несмотря на ошибки»"));

    // With another error as well, the usual end line: the count and how to force.
    w->SetSheetOpener(OpenBook({shipped, with7a(BadDateLine(2), QString())}, header));
    ClickConvert(*w);
    EXPECT_EQ(bar->text(), QString::fromUtf8("XML файл не сформирован, ошибок: 2. С ошибками: "
                                             "«Сформировать файл, несмотря на ошибки»"));
}

TEST_F(WindowTest, CommandsAreDisabledWhileOneRuns) {
    auto w = NewWindow();
    FillValidInputs(*w);
    // The workbook cannot be opened: the run's box is up while the test looks around.
    w->SetSheetOpener([](const QString&, bool, const RegionalSettings&, const ReadProgress&) {
        return std::unique_ptr<SheetSource>();
    });
    auto* convert = Child<QAction>(*w, "aConvertFromExcel");
    auto* check = Child<QAction>(*w, "aCheckXMLValid");
    auto* link = Child<LinkLabel>(*w, "lblValidate");
    auto* saveLog = Child<QAction>(*w, "aSaveLog");
    auto* stop = Child<QAction>(*w, "aStop");
    auto* inn = Edit(*w, "eINN");
    std::vector<bool> seen;
    auto look = [&] {
        seen = {convert->isEnabled(), check->isEnabled(), link->isEnabled(),
                saveLog->isEnabled(), inn->isEnabled(),   stop->isEnabled()};
        w->aConvertFromExcelExecute();  // a second start from within the run does nothing
        w->aCheckXMLValidExecute();
    };
    Prompts.OnShow = look;
    Dialogs.OnShow = look;

    EXPECT_FALSE(stop->isEnabled());
    ClickConvert(*w);
    // Commands and inputs disabled, "Прервать" enabled only while the run goes on.
    EXPECT_EQ(seen, (std::vector<bool>{false, false, false, false, false, true}));
    EXPECT_EQ(Prompts.Shown.size(), 1);  // one box, no second run
    EXPECT_EQ(Dialogs.Calls, 0);
    EXPECT_TRUE(w->Log()
                    .Lines()
                    .value(w->Log().Count() - 1)
                    .startsWith(QString::fromUtf8("Невозможно открыть файл")))
        << Prompts.Shown.join("\n").toStdString() << w->Log().Lines().join("\n").toStdString();
    EXPECT_TRUE(convert->isEnabled() && check->isEnabled() && link->isEnabled() &&
                saveLog->isEnabled() && inn->isEnabled());
    EXPECT_FALSE(stop->isEnabled());

    // The check command: disabled while its dialog is open, enabled after a cancel.
    seen.clear();
    QTest::keyClick(w.get(), Qt::Key_F2);
    WaitForRun(*w);  // the check runs on the worker thread
    EXPECT_EQ(Dialogs.Calls, 1);
    EXPECT_EQ(seen, (std::vector<bool>{false, false, false, false, true, false}));
    EXPECT_TRUE(convert->isEnabled() && check->isEnabled() && link->isEnabled() &&
                saveLog->isEnabled());

    // An aborted run (the workbook's reader fails while the lines are read) ends in the error
    // box and leaves the commands enabled.
    Prompts.OnShow = nullptr;
    Prompts.Shown.clear();
    Edit(*w, "eMRI")->setText("7700");
    struct FailingSheet : BookSheet {
        using BookSheet::BookSheet;
        QString DisplayText(int row, int col) override {
            if (row > 1) throw std::runtime_error("the sheet is gone at \"x\"");
            return BookSheet::DisplayText(row, col);
        }
    };
    w->SetSheetOpener([](const QString&, bool, const RegionalSettings&, const ReadProgress&) {
        return std::unique_ptr<SheetSource>(new FailingSheet({CleanLine(1), CleanLine(2)}));
    });
    const QStringList before = OutputFiles();
    ClickConvert(*w);
    ASSERT_EQ(Prompts.Shown.size(), 1);
    EXPECT_TRUE(Prompts.Shown[0].startsWith("Error: ")) << Prompts.Shown[0].toStdString();
    EXPECT_TRUE(Prompts.Shown[0].contains("\"x\"")) << Prompts.Shown[0].toStdString();
    EXPECT_FALSE(w->Log().Lines().contains(kDone));
    EXPECT_EQ(OutputFiles(), before);
    EXPECT_TRUE(convert->isEnabled() && check->isEnabled() && link->isEnabled() &&
                saveLog->isEnabled());
}

TEST_F(WindowTest, CheckCommandFromTheLinkAndF2) {
    auto w = NewWindow();
    w->Log().Append("earlier run");
    Dialogs.XmlFile.clear();  // cancelled: nothing happens
    QTest::mouseClick(Child<LinkLabel>(*w, "lblValidate"), Qt::LeftButton);
    WaitForRun(*w);  // the check runs on the worker thread
    EXPECT_EQ(Dialogs.Calls, 1);
    EXPECT_EQ(w->Log().Lines(), QStringList{"earlier run"});
    EXPECT_EQ(w->CurrentPage(), WindowPage::pgMain);

    QFile broken(Dir.filePath("broken.xml"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<?xml version=\"1.0\"?><Файл><Документ></Файл>");
    broken.close();
    Dialogs.XmlFile = broken.fileName();
    QTest::keyClick(w.get(), Qt::Key_F2);
    WaitForRun(*w);  // the check runs on the worker thread
    EXPECT_EQ(Dialogs.Calls, 2);
    EXPECT_EQ(w->CurrentPage(), WindowPage::pgMessages);
    const QStringList lines = w->Log().Lines();
    ASSERT_EQ(lines.size(), 2) << lines.join("\n").toStdString();
    EXPECT_EQ(lines[0], QString::fromUtf8("Файл XML: '%1'.").arg(broken.fileName()));
    EXPECT_TRUE(lines[1].startsWith(
        QString::fromUtf8("Во время проверки были обнаружены следующие ошибки: ")));
    // The verdict is on the bar too, in red.
    auto* bar = Child<QProgressBar>(*w, "pbProgress");
    EXPECT_TRUE(bar->isTextVisible());
    EXPECT_EQ(bar->text(), QString::fromUtf8("XML файл не прошел проверку"));
    const QColor red = bar->palette().color(QPalette::Highlight);
    EXPECT_GT(red.red(), red.green() + 80);
}

TEST_F(WindowTest, LinkLabelUnderlinedWhileHovered) {
    auto w = NewWindow();
    auto* link = Child<LinkLabel>(*w, "lblValidate");
    EXPECT_FALSE(link->font().underline());
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(link, &enter);
    EXPECT_TRUE(link->font().underline());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link, &leave);
    EXPECT_FALSE(link->font().underline());
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(14, 58, 88));
}

// The real message boxes: caption, icon and buttons, answered by a timer.
TEST(MessageBoxPrompts, CaptionsIconsAndAnswers) {
    MessageBoxPrompts prompts(nullptr, QString::fromUtf8("Формирование книги покупок в XML"));
    struct Seen {
        QString caption, text;
        int icon = -1;
        QMessageBox::StandardButtons buttons;
    } seen;
    auto answer = [&seen](QMessageBox::StandardButton press) {
        QTimer::singleShot(0, [&seen, press] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen = {box->windowTitle(), box->text(), int(box->icon()), box->standardButtons()};
            box->button(press)->click();
        });
    };
    answer(QMessageBox::Ok);
    prompts.Information("info");
    EXPECT_EQ(seen.caption, QString::fromUtf8("Внимание"));
    EXPECT_EQ(seen.text, "info");
    EXPECT_EQ(seen.icon, int(QMessageBox::Warning));  // it says what is wrong
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);

    answer(QMessageBox::Ok);
    prompts.Warning("warning");
    EXPECT_EQ(seen.caption, QString::fromUtf8("Внимание"));
    EXPECT_EQ(seen.icon, int(QMessageBox::Warning));

    answer(QMessageBox::No);
    EXPECT_FALSE(prompts.Confirm("q"));
    EXPECT_EQ(seen.caption, QString::fromUtf8("Подтвердите"));
    EXPECT_EQ(seen.icon, int(QMessageBox::Question));
    EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
    answer(QMessageBox::Yes);
    EXPECT_TRUE(prompts.Confirm("q"));

    answer(QMessageBox::Ok);
    prompts.Error("boom");
    EXPECT_EQ(seen.caption, QString::fromUtf8("Формирование книги покупок в XML"));
    EXPECT_EQ(seen.icon, int(QMessageBox::Critical));
}

}  // namespace
}  // namespace orv::test
