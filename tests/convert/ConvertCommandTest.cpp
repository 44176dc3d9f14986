/*
 * These tests drive ConvertCommand through a RunKit, which holds the settings, log, prompts,
 * progress bar, a temporary folder and counters of sheet opens and page switches, and each test
 * builds a fresh kit. Execute runs the input checks in a fixed order, opens the sheet, converts,
 * checks against the schema and saves. CreateBookFile converts a table the kit has already filled
 * and skips those input checks. Each run ends with a log the tests compare line by line. The file
 * also covers OutputFileName/OutputFilePath, SaveFailureCause's mapping of system error numbers to
 * causes, and the refusal of a run started inside another.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cerrno>
#include <deque>
#include <string>

#include "support/ConvertTestKit.h"
#include "convert/RunFormat.h"
#include "convert/SaveFailure.h"
#include "validate/SchemaMessages.h"

namespace orv {
namespace {

using test::BadDateLine;
using test::BookLine;
using test::CleanLine;
using test::RunKit;

// Last log line of every run that gets to its end, whether or not a file was saved.
const QString kDone = QString::fromUtf8("Выполнение завершено!");
// Logged when a run found problems and output was not forced.
const QString kNotSaved =
    QString::fromUtf8("Во время выполнения обнаружены ошибки! XML файл не сформирован.");
// Logged second, right after the format line, when a run is called with true.
const QString kForcedLine =
    QString::fromUtf8("Формирование XML-файла в любом случае (при наличии ошибок) включено!");

// Saved-file log line; arg puts the full output path where %1 stands.
QString SavedLine(const QString& path) {
    return QString::fromUtf8("XML файл сохранен под именем \"%1\".").arg(path);
}

// The message of a KPP that has not the KPP's form.
const char* kKppMessage(const char* aKpp) {
    // Case keeps a raw const char*, so each text must outlive this call. A static deque keeps its
    // elements in place on push_back, so pointers from earlier calls stay valid; a vector could
    // reallocate and leave them dangling.
    static std::deque<std::string> texts;  // the texts stay where they are as more come
    texts.push_back(std::string("КПП \"") + aKpp +
                    "\" указан неверно: он должен состоять из 9 знаков, пятый и шестой - цифры или "
                    "заглавные латинские буквы, остальные - цифры, не \"00\" в начале!");
    // Each call adds an entry, even for a KPP seen before; the pointer lives until the program
    // ends.
    return texts.back().c_str();
}

// Each case breaks settings of an otherwise valid kit. Cases that break two settings show which
// check comes first, because the expected message names the earlier one.
TEST(ConvertCommand, InputChecksInOrderWithTheirPageAndControl) {
    using P = ConvertPage;
    using F = FocusControl;
    // Case's page and focus are the page and control the rejected result must point the user to;
    // for passing cases they are not compared.
    struct Case {
        const char* what;
        std::function<void(RunKit&)> change;
        const char* message;  // nullptr: the checks pass
        P page;
        F focus;
    } cases[] = {
        {"no INN", [](RunKit& k) { k.Settings.CompanyInn = " \t"; },
         "Пожалуйста, укажите ИНН!\r\nОн необходим для формирования имени файла", P::cpMain,
         F::fcInn},
        {"no KPP", [](RunKit& k) { k.Settings.CompanyKpp = "  "; },
         "Пожалуйста, укажите КПП!\r\nОн необходим для формирования имени файла", P::cpMain,
         F::fcKpp},
        {"no KPP, 12-character INN",
         [](RunKit& k) {
             // A 12-character INN lets an empty KPP pass, so this case expects no message.
             k.Settings.CompanyInn = "770123456703";
             k.Settings.CompanyKpp = "";
         },
         nullptr, P::cpMain, F::fcNone},
        {"no KPP, INN of 11 digits and a space: the INN is refused",
         [](RunKit& k) {
             // The INN is judged as typed, so 11 digits plus a space is not a 12-character INN and
             // does not excuse the empty KPP; the INN itself is refused.
             k.Settings.CompanyInn = "77012345608 ";
             k.Settings.CompanyKpp = "";
         },
         "ИНН \"77012345608 \" указан неверно: он должен состоять из 10 или 12 цифр с верными "
         "контрольными цифрами!",
         P::cpMain, F::fcInn},
        {"no source", [](RunKit& k) { k.Settings.SourcePath = " "; },
         "Пожалуйста, укажите путь к файлу-источнику Excel!", P::cpMain, F::fcSourceBrowse},
        {"missing source", [](RunKit& k) { k.Settings.SourcePath = "/no/such/книга.xls"; },
         "Указанный файл-источник \"/no/such/книга.xls\" не существует!", P::cpMain,
         F::fcSourceBrowse},
        {"source is a folder", [](RunKit& k) { k.Settings.SourcePath = k.Dir.path(); }, nullptr,
         P::cpMain, F::fcSourceBrowse},
        {"no destination", [](RunKit& k) { k.Settings.DestinationFolder = ""; },
         "Пожалуйста, укажите путь к каталогу назначения!", P::cpMain, F::fcDestinationFolder},
        {"no divider, checked before the folder's existence",
         [](RunKit& k) {
             // Divider and destination are both broken, but the divider message is expected, and
             // it sends the user to the settings page.
             k.Settings.NumberDateDivider = "";
             k.Settings.DestinationFolder = "/no/such/folder";
         },
         "Пожалуйста, укажите разделитель номер и даты СФ, документа!", P::cpSettings,
         F::fcDivider},
        {"divider of spaces passes", [](RunKit& k) { k.Settings.NumberDateDivider = "  "; },
         nullptr, P::cpMain, F::fcNone},
        {"missing destination", [](RunKit& k) { k.Settings.DestinationFolder = "/no/such/dir"; },
         "Каталог назначения не существует!", P::cpMain, F::fcDestinationFolder},
        // The INN, the KPP and the codes make the file's name, as typed.
        {"INN with a folder separator", [](RunKit& k) { k.Settings.CompanyInn = "../7799000005"; },
         "ИНН \"../7799000005\" указан неверно: он должен состоять из 10 или 12 цифр с верными "
         "контрольными цифрами!",
         P::cpMain, F::fcInn},
        {"INN with a space before it", [](RunKit& k) { k.Settings.CompanyInn = " 7701234560"; },
         "ИНН \" 7701234560\" указан неверно: он должен состоять из 10 или 12 цифр с верными "
         "контрольными цифрами!",
         P::cpMain, F::fcInn},
        {"INN with a wrong check digit, checked before the KPP and the codes",
         [](RunKit& k) {
             // INN, KPP and MRI code are all broken; only the INN is reported.
             k.Settings.CompanyInn = "7701234561";
             k.Settings.CompanyKpp = "7799";
             k.Settings.MriCode = "";
         },
         "ИНН \"7701234561\" указан неверно: он должен состоять из 10 или 12 цифр с верными "
         "контрольными цифрами!",
         P::cpMain, F::fcInn},
        {"KPP of 4 digits, checked before the codes",
         [](RunKit& k) {
             // KPP and MRI code are both broken; the KPP is reported.
             k.Settings.CompanyKpp = "7799";
             k.Settings.MriCode = "ab77";
         },
         kKppMessage("7799"), P::cpMain, F::fcKpp},
        {"KPP with a backslash", [](RunKit& k) { k.Settings.CompanyKpp = "7736\\0100"; },
         kKppMessage("7736\\0100"), P::cpMain, F::fcKpp},
        {"KPP with small letters", [](RunKit& k) { k.Settings.CompanyKpp = "7701ab001"; },
         kKppMessage("7701ab001"), P::cpMain, F::fcKpp},
        {"KPP starting with 00", [](RunKit& k) { k.Settings.CompanyKpp = "007701001"; },
         kKppMessage("007701001"), P::cpMain, F::fcKpp},
        {"KPP with a space after it", [](RunKit& k) { k.Settings.CompanyKpp = "770101001 "; },
         kKppMessage("770101001 "), P::cpMain, F::fcKpp},
        {"KPP with capitals in places 5 and 6",
         [](RunKit& k) { k.Settings.CompanyKpp = "7701AB001"; }, nullptr, P::cpMain, F::fcNone},
        {"KPP typed for an individual has the KPP's form too",
         [](RunKit& k) {
             // A typed KPP is held to the KPP's form even when the INN is of 12 characters.
             k.Settings.CompanyInn = "770123456703";
             k.Settings.CompanyKpp = "7799";
         },
         kKppMessage("7799"), P::cpMain, F::fcKpp},
        {"no MRI code", [](RunKit& k) { k.Settings.MriCode = " "; },
         "Пожалуйста, укажите код МРИ!\r\nОн необходим для формирования имени файла", P::cpMain,
         F::fcMri},
        {"no IFNS code", [](RunKit& k) { k.Settings.IfnsCode = ""; },
         "Пожалуйста, укажите код ИФНС!\r\nОн необходим для формирования имени файла", P::cpMain,
         F::fcIfns},
        {"MRI code with letters", [](RunKit& k) { k.Settings.MriCode = "ab77"; },
         "Код МРИ \"ab77\" указан неверно: он должен состоять из 4 цифр!", P::cpMain, F::fcMri},
        {"MRI code of 2 digits", [](RunKit& k) { k.Settings.MriCode = "77"; },
         "Код МРИ \"77\" указан неверно: он должен состоять из 4 цифр!", P::cpMain, F::fcMri},
        {"MRI code of 5 digits", [](RunKit& k) { k.Settings.MriCode = "77000"; },
         "Код МРИ \"77000\" указан неверно: он должен состоять из 4 цифр!", P::cpMain, F::fcMri},
        {"MRI code with a colon", [](RunKit& k) { k.Settings.MriCode = "77:0"; },
         "Код МРИ \"77:0\" указан неверно: он должен состоять из 4 цифр!", P::cpMain, F::fcMri},
        {"IFNS code with a space inside", [](RunKit& k) { k.Settings.IfnsCode = "77 1"; },
         "Код ИФНС \"77 1\" указан неверно: он должен состоять из 4 цифр!", P::cpMain, F::fcIfns},
        {"IFNS code with a space after it", [](RunKit& k) { k.Settings.IfnsCode = "7701 "; },
         "Код ИФНС \"7701 \" указан неверно: он должен состоять из 4 цифр!", P::cpMain, F::fcIfns},
        {"IFNS code of Arabic-Indic digits",
         [](RunKit& k) { k.Settings.IfnsCode = QString::fromUtf8("٧٧٠١"); },
         "Код ИФНС \"٧٧٠١\" указан неверно: он должен состоять из 4 цифр!", P::cpMain, F::fcIfns},
        // The correction number of the return: an integer, refused before the book is read.
        {"correction number with a letter", [](RunKit& k) { k.Settings.CorrectionNumber = "1a"; },
         "Номер корректировки \"1a\" указан неверно: он должен быть целым числом!", P::cpMain,
         F::fcCorrection},
        {"empty correction number", [](RunKit& k) { k.Settings.CorrectionNumber = ""; },
         "Номер корректировки \"\" указан неверно: он должен быть целым числом!", P::cpMain,
         F::fcCorrection},
        {"correction number 12", [](RunKit& k) { k.Settings.CorrectionNumber = "12"; }, nullptr,
         P::cpMain, F::fcNone},
    };
    // The cases run one after another, each on its own kit, so no change leaks into the next case.
    for (const Case& c : cases) {
        RunKit kit;
        // A clean line gives passing cases something to convert.
        kit.SetBook({CleanLine(1)});
        c.change(kit);
        // This line must be gone after the run (see the empty-log check below), so the run clears
        // the log it is given.
        kit.Log.Append("line of an earlier run");
        const ConvertResult r = ConvertCommand(kit.Context).Execute(false);
        // The folder's message names the kit's temporary path, known only at run time, so it is
        // built below rather than stored in the table. A folder given as the source is refused as
        // a missing file.
        const bool folderCase = QString(c.what) == "source is a folder";
        // Passing cases may end saved or otherwise; the test only requires that they were not
        // rejected and showed no message box.
        if (c.message == nullptr && !folderCase) {
            EXPECT_NE(r.Outcome, ConvertOutcome::coRejected) << c.what;
            EXPECT_TRUE(kit.Prompts.Infos.isEmpty()) << c.what;
            continue;
        }
        const QString message =
            folderCase ? QString::fromUtf8("Указанный файл-источник \"%1\" не существует!")
                             .arg(kit.Dir.path())
                       : QString::fromUtf8(c.message);
        // A rejection shows exactly one message box, sets page and focus, and leaves the log
        // empty. It asks no question and never opens the sheet, so every input check comes before
        // reading.
        EXPECT_EQ(r.Outcome, ConvertOutcome::coRejected) << c.what;
        EXPECT_EQ(kit.Prompts.Infos, QStringList{message}) << c.what;
        EXPECT_EQ(r.Page, c.page) << c.what;
        EXPECT_EQ(r.Focus, c.focus) << c.what;
        EXPECT_TRUE(kit.Log.Lines().isEmpty()) << c.what;
        EXPECT_TRUE(kit.Prompts.Questions.isEmpty()) << c.what;
        EXPECT_EQ(kit.Opens, 0) << c.what;
    }
}

// Clean run: two good lines, no forcing.
TEST(ConvertCommand, CleanRunLogAndFile) {
    RunKit kit;
    kit.SetBook({CleanLine(1), CleanLine(2).Set(10, "7701234560/770101001")});
    kit.Log.Append("line of an earlier run");
    const ConvertResult r = ConvertCommand(kit.Context).Execute(false);
    ASSERT_EQ(r.Outcome, ConvertOutcome::coSaved);
    EXPECT_EQ(r.ErrCount, 0);
    // Exactly three log lines: format, saved path and done; the earlier line is cleared.
    EXPECT_EQ(kit.Log.Lines(),
              QStringList({FormatLogLine(kit.Settings), SavedLine(r.OutputPath), kDone}));
    // Pages records each page switch; a clean run switches once, to the messages page.
    EXPECT_EQ(kit.Pages, std::vector<ConvertPage>{ConvertPage::cpMessages});
    EXPECT_EQ(kit.Opens, 1);
    // The output folder holds only the new file, and it is the configured destination.
    EXPECT_EQ(kit.OutputFiles(), QStringList{QFileInfo(r.OutputPath).fileName()});
    EXPECT_EQ(QFileInfo(r.OutputPath).absolutePath(), kit.Settings.DestinationFolder);

    const QString xml = RunKit::ReadXml(r.OutputPath);
    // One line element per book line: two lines give two.
    EXPECT_EQ(xml.count(QString::fromUtf8("<КнПокСтр ")), 2);
    EXPECT_TRUE(xml.contains(QString::fromUtf8("НомСчФПрод=\"102\" ДатаСчФПрод=\"05.04.2021\"")));
    EXPECT_TRUE(xml.contains(QString::fromUtf8("СумНДСВсКПк=\"400\"")));
    // The file identifier written in the XML equals the file name without its .xml ending.
    EXPECT_TRUE(xml.contains(
        QString::fromUtf8("ИдФайл=\"%1\"").arg(QFileInfo(r.OutputPath).completeBaseName())));
}

TEST(ConvertCommand, NoBookIsReported) {
    // Only three numbers at row 0 and no book headers, so no book is found.
    RunKit kit;  // the sheet holds nothing
    kit.Sheet.Line(0, 0, QStringList{"1", "2", "3"});
    const ConvertResult r = ConvertCommand(kit.Context).Execute(false);
    EXPECT_EQ(r.Outcome, ConvertOutcome::coNoBook);
    // The log holds only the no-book line naming the source; no format line comes before it.
    EXPECT_EQ(kit.Log.Lines(),
              QStringList{QString::fromUtf8("В файле \"%1\" не содержится Книга покупок, для нее "
                                            "не определены заголовки столбцов или имеются "
                                            "другие ошибки.")
                              .arg(kit.Settings.SourcePath)});
    // A run with no book leaves the output folder empty.
    EXPECT_TRUE(kit.OutputFiles().isEmpty());
}

// Without a sheet opener the run opens with the workbook readers; a file that is no workbook
// gives the open message box and its cause in the log, and nothing after it that says otherwise.
TEST(ConvertCommand, UnreadableWorkbookGivesOpenMessageAndNoBookLine) {
    RunKit kit;
    // With the opener cleared, the real readers try the kit's source and fail.
    kit.Context.OpenSheet = {};
    const ConvertResult r = ConvertCommand(kit.Context).Execute(false);
    EXPECT_EQ(r.Outcome, ConvertOutcome::coNoBook);
    // The box splits the text with CR-LF; the log carries the same text on one line.
    EXPECT_EQ(kit.Prompts.Infos,
              QStringList{QString::fromUtf8("Невозможно открыть файл \"%1\".\r\n"
                                            "Файл не является книгой (.xls, .xlsx, .ods).")
                              .arg(kit.Settings.SourcePath)});
    EXPECT_EQ(kit.Log.Lines(),
              QStringList{QString::fromUtf8("Невозможно открыть файл \"%1\". Файл не является "
                                            "книгой (.xls, .xlsx, .ods).")
                              .arg(kit.Settings.SourcePath)});
}

TEST(ConvertCommand, FileNameShape) {
    // A fixed GUID and date make the name exact.
    const QUuid guid("{0f8fad5b-d9cb-469f-a165-70867728950e}");
    const QDate march5(2021, 3, 5);
    struct Case {
        BookKind kind;
        QString mri, ifns, inn, kpp;
        // Name is prefix, MRI, IFNS, INN+KPP, date yyyyMMdd and upper-case GUID without braces.
        // Example: 2021-03-05 gives 20210305, and NO_NDS.8 becomes NO_NDS.81 for the additional
        // sheet. A 12-character INN with an empty KPP gives the INN alone.
        const char* name;
    } cases[] = {
        {BookKind::PurchaseBook, "7700", "7701", "7701234560", "770101001",
         "NO_NDS.8_7700_7701_7701234560770101001_20210305_0F8FAD5B-D9CB-469F-A165-70867728950E"
         ".xml"},
        {BookKind::AdditionalSheet, "7700", "7701", "770123456703", "",
         "NO_NDS.81_7700_7701_770123456703_20210305_0F8FAD5B-D9CB-469F-A165-70867728950E.xml"},
    };
    for (const Case& c : cases) {
        ConversionSettings s;
        s.Kind = c.kind;
        s.MriCode = c.mri;
        s.IfnsCode = c.ifns;
        s.CompanyInn = c.inn;
        s.CompanyKpp = c.kpp;
        s.DestinationFolder = "/out";
        EXPECT_EQ(OutputFileName(s, march5, guid), c.name);
        // The path is the destination folder, a slash, then the name.
        EXPECT_EQ(OutputFilePath(s, march5, guid), QString("/out/") + c.name);
    }

    // A real run: today's date and a fresh GUID.
    RunKit kit;
    kit.SetBook({CleanLine(1)});
    // The date is read before and after the run, so a run across midnight matches either day.
    const QDate before = QDate::currentDate();
    const ConvertResult r = ConvertCommand(kit.Context).Execute(false);
    const QDate after = QDate::currentDate();
    ASSERT_EQ(r.Outcome, ConvertOutcome::coSaved);
    // Only the date is captured; the GUID part must be upper-case hex in 8-4-4-4-12 groups.
    const QRegularExpression shape(
        "^NO_NDS\\.8_7700_7701_7701234560770101001_(\\d{8})_[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-"
        "[0-9A-F]{4}-[0-9A-F]{12}\\.xml$");
    const auto m = shape.match(QFileInfo(r.OutputPath).fileName());
    ASSERT_TRUE(m.hasMatch()) << r.OutputPath.toStdString();
    EXPECT_TRUE(m.captured(1) == before.toString("yyyyMMdd") ||
                m.captured(1) == after.toString("yyyyMMdd"));
    // A second kit with equal settings on the same day still gets a different name, from its fresh
    // GUID.
    RunKit second;
    second.SetBook({CleanLine(1)});
    EXPECT_NE(QFileInfo(ConvertCommand(second.Context).Execute(false).OutputPath).fileName(),
              QFileInfo(r.OutputPath).fileName());
}

TEST(ConvertCommand, ForcedOutputSavesWithErrors) {
    RunKit kit;
    kit.SetBook({BadDateLine(1), CleanLine(2)});
    const ConvertResult plain = ConvertCommand(kit.Context).Execute(false);
    EXPECT_EQ(plain.Outcome, ConvertOutcome::coNotSaved);
    EXPECT_EQ(plain.ErrCount, 1);
    // The first two lines are the format line and the line-1 problem; after them come not-saved
    // and done.
    EXPECT_EQ(kit.Log.Lines().mid(2), QStringList({kNotSaved, kDone}));
    EXPECT_TRUE(kit.OutputFiles().isEmpty());

    // The same kit is run again, forced; the log is cleared, so five lines follow.
    const ConvertResult forced = ConvertCommand(kit.Context).Execute(true);
    ASSERT_EQ(forced.Outcome, ConvertOutcome::coSaved);
    EXPECT_EQ(forced.ErrCount, 1);
    ASSERT_EQ(kit.Log.Count(), 5);
    EXPECT_EQ(kit.Log.Lines()[0], FormatLogLine(kit.Settings));
    EXPECT_EQ(kit.Log.Lines()[1], kForcedLine);
    EXPECT_TRUE(kit.Log.Lines()[2].startsWith(QString::fromUtf8("№1: Дата ")));
    EXPECT_EQ(kit.Log.Lines().mid(3), QStringList({SavedLine(forced.OutputPath), kDone}));
    EXPECT_EQ(kit.OutputFiles().size(), 1);
}

TEST(ConvertCommand, LastActualWithCorrectionWritesHeaderOnly) {
    RunKit kit;
    kit.SetBook({CleanLine(1), BadDateLine(2)});
    kit.Settings.CorrectionNumber = "2";
    kit.Settings.LastActual = true;
    const ConvertResult r = ConvertCommand(kit.Context).Execute(false);
    ASSERT_EQ(r.Outcome, ConvertOutcome::coSaved);
    const QString xml = RunKit::ReadXml(r.OutputPath);
    EXPECT_TRUE(xml.contains(QString::fromUtf8("НомКорр=\"2\" ПризнСвед8=\"1\"")));
    EXPECT_FALSE(xml.contains(QString::fromUtf8("КнигаПокуп")));
    EXPECT_FALSE(xml.contains(QString::fromUtf8("КнПокСтр")));
}

// A book element without lines is not a file the tax service accepts: the last check before
// saving refuses it (forced output writes it).
TEST(ConvertCommand, EmptyTableGivesBookWithoutLinesOnlyWhenForced) {
    // No FillTable: CreateBookFile converts an empty table.
    RunKit kit;
    const ConvertResult r = ConvertCommand(kit.Context).CreateBookFile(false);
    ASSERT_EQ(r.Outcome, ConvertOutcome::coNotSaved);
    EXPECT_EQ(r.ErrCount, 1);
    EXPECT_TRUE(kit.OutputFiles().isEmpty());
    ASSERT_EQ(kit.Log.Lines().size(), 4);
    // Expected text goes through SchemaMessageText, the validator's raw message as the program
    // words it.
    EXPECT_EQ(kit.Log.Lines()[1],
              QString::fromUtf8("№0: Файл XML не прошел проверку по схеме: ") +
                  SchemaMessageText(QString::fromUtf8("Element 'КнигаПокуп': Missing child "
                                                      "element(s). Expected is ( КнПокСтр )."),
                                    QString()));
    EXPECT_TRUE(kit.Log.Lines()[1].contains(QString::fromUtf8("КнПокСтр")))
        << kit.Log.Lines()[1].toStdString();
    EXPECT_EQ(kit.Log.Lines()[3], kDone);

    // Forcing writes the empty book element with a zero total, and the progress bar's maximum
    // stays 0 with no lines.
    RunKit forced;
    const ConvertResult f = ConvertCommand(forced.Context).CreateBookFile(true);
    ASSERT_EQ(f.Outcome, ConvertOutcome::coSaved);
    const QString xml = RunKit::ReadXml(f.OutputPath);
    EXPECT_TRUE(xml.contains(QString::fromUtf8("<КнигаПокуп СумНДСВсКПк=\"0\"/>")));
    EXPECT_EQ(forced.Bar.Maximum, 0);
}

// A correction number of the return that is no integer ends a run on a filled table (the
// input checks refuse it before a book is read): no file, no closing line, an error text that
// names the text.
TEST(ConvertCommand, NonIntegerCorrectionNumberOfTheReturnAbortsTheRun) {
    RunKit kit;
    // The table is filled so CreateBookFile runs without Execute's input checks, and the bad
    // number is met during conversion.
    kit.FillTable({CleanLine(1)});
    kit.Settings.CorrectionNumber = "1a";
    ConvertResult r = ConvertCommand(kit.Context).CreateBookFile(true);
    EXPECT_EQ(r.Outcome, ConvertOutcome::coAborted);
    EXPECT_TRUE(r.ErrorText.contains("\"1a\"")) << r.ErrorText.toStdString();
    // An aborted run logs only the format line: no done line.
    EXPECT_EQ(kit.Log.Lines(), QStringList{FormatLogLine(kit.Settings)});
    EXPECT_TRUE(kit.OutputFiles().isEmpty());
}

// Column 6's correction number that is no integer is a problem of its line, as in column 4:
// the run goes on to the end, lists every line's problems, and saves only when forced.
TEST(ConvertCommand, NonIntegerColumn6NumberIsAProblemOfItsLine) {
    // The same table is run unforced and then forced, each time on a fresh kit.
    for (bool forced : {false, true}) {
        RunKit line;
        // Problems are also collected as items, so the tests can read line numbers and columns.
        line.Context.Problems = &line.Problems;
        line.FillTable({CleanLine(1),
                        CleanLine(7)
                            .Set(5, QString::fromUtf8("55 от 01.04.2021"))
                            .Set(6, QString::fromUtf8("1а от 02.04.2021")),
                        BadDateLine(8)});
        const ConvertResult r = ConvertCommand(line.Context).CreateBookFile(forced);
        EXPECT_EQ(r.Outcome, forced ? ConvertOutcome::coSaved : ConvertOutcome::coNotSaved);
        EXPECT_EQ(r.ErrCount, 2);
        ASSERT_EQ(line.Problems.Items.size(), 2u);
        const BookProblem& p = line.Problems.Items.front();
        EXPECT_EQ(p.LineNo, "7");
        EXPECT_EQ(p.Columns, std::vector<int>{6});
        EXPECT_TRUE(p.Message.startsWith(QString::fromUtf8("№7: "))) << p.Message.toStdString();
        EXPECT_TRUE(p.Message.contains(QString::fromUtf8("\"1а\""))) << p.Message.toStdString();
        EXPECT_EQ(line.Problems.Items.back().LineNo, "8");
        EXPECT_TRUE(line.Log.Lines().contains(kDone));
        EXPECT_EQ(line.OutputFiles().size(), forced ? 1 : 0);
    }
}

// A file that cannot be written is said in the log, in Russian, and the run ends as every run
// does; nothing is left in the folder. The folder goes away while the book is read (as a
// removed stick would), or the name is longer than a file name can be (forced: the check
// before saving would refuse so long a file identifier first).
TEST(ConvertCommand, FailedSaveIsLoggedAndTheRunEnds) {
    // Each case sets whether the folder is removed, the MRI code's length, whether output is
    // forced, and the expected cause text (%1 is the folder).
    const struct {
        const char* name;
        bool removeFolder;
        int mriLength;
        bool forced;
        const char* cause;
    } cases[] = {
        {"folder gone", true, 4, false, "каталог \"%1\" не найден"},
        {"folder gone, forced", true, 4, true, "каталог \"%1\" не найден"},
        {"name too long", false, 250, true, "слишком длинное имя файла или путь к нему"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunKit kit;
        kit.SetBook({CleanLine(1)});
        // Four characters is a normal code; 250 makes the file name too long.
        kit.Settings.MriCode = QString(c.mriLength, QLatin1Char('7'));
        const QString folder = kit.Settings.DestinationFolder;
        const SheetOpener open = kit.Context.OpenSheet;
        // The wrapper removes the destination when the sheet is opened, after the input checks
        // have found the folder and before the save. Captures are by reference and last only for
        // this iteration.
        kit.Context.OpenSheet = [&](const QString& path, bool automation,
                                    const RegionalSettings& rs, const ReadProgress& progress) {
            if (c.removeFolder) QDir(folder).removeRecursively();
            return open(path, automation, rs, progress);
        };
        // The input checks refuse so long a code: the conversion proper is run on its own.
        if (c.mriLength != 4) kit.FillTable({CleanLine(1)});
        ConvertCommand command(kit.Context);
        const ConvertResult r =
            c.mriLength != 4 ? command.CreateBookFile(c.forced) : command.Execute(c.forced);
        EXPECT_EQ(r.Outcome, ConvertOutcome::coNotSaved);
        QString cause = QString::fromUtf8(c.cause);
        if (c.removeFolder) cause = cause.arg(folder);
        EXPECT_EQ(r.WriteFailure, cause);
        // Expected log: format line, forced line if forced, the not-saved line with path and
        // cause, and done.
        QStringList expected{
            QString::fromUtf8("XML файл \"%1\" не сохранен: %2.").arg(r.OutputPath, r.WriteFailure),
            kDone};
        if (c.forced) expected.prepend(kForcedLine);
        expected.prepend(FormatLogLine(kit.Settings));
        EXPECT_EQ(kit.Log.Lines(), expected);
        // A failed save is reported only in the log, not in a message box.
        EXPECT_TRUE(kit.Prompts.Infos.isEmpty());
        // Only when the folder still exists must it be shown to hold no partial file.
        if (!c.removeFolder) {
            EXPECT_TRUE(kit.OutputFiles().isEmpty());
        }
    }
}

// The causes the system's error numbers name; those a test cannot bring about here (a folder
// without rights, as the superuser; a full disk) are read from the table alone.
TEST(ConvertCommand, SaveFailureCauses) {
    const QString f = QStringLiteral("/srv/out");
    // Arguments are the error number, the folder and the system's own text; mapped numbers ignore
    // that text.
    EXPECT_EQ(SaveFailureCause(EACCES, f, "Permission denied"),
              QString::fromUtf8("нет прав на запись в каталог \"/srv/out\""));
    // EPERM gives the same cause as EACCES.
    EXPECT_EQ(SaveFailureCause(EPERM, f, {}),
              QString::fromUtf8("нет прав на запись в каталог \"/srv/out\""));
    EXPECT_EQ(SaveFailureCause(EROFS, f, {}),
              QString::fromUtf8("каталог \"/srv/out\" доступен только для чтения"));
    EXPECT_EQ(SaveFailureCause(ENOSPC, f, {}),
              QString::fromUtf8("на диске не хватает места (каталог \"/srv/out\")"));
    // A quota exceeded is reported as a full disk.
    EXPECT_EQ(SaveFailureCause(EDQUOT, f, {}), SaveFailureCause(ENOSPC, f, {}));
    EXPECT_EQ(
        SaveFailureCause(EFBIG, f, {}),
        QString::fromUtf8("файл больше, чем позволяет записать система (каталог \"/srv/out\")"));
    // A name too long gives a cause without the folder.
    EXPECT_EQ(SaveFailureCause(ENAMETOOLONG, f, {}),
              QString::fromUtf8("слишком длинное имя файла или путь к нему"));
    // Anything else keeps the system's own text, or says that the cause is not known.
    EXPECT_EQ(SaveFailureCause(EXDEV, f, "Invalid cross-device link"),
              QString::fromUtf8("ошибка системы (Invalid cross-device link)"));
    // Zero means no known cause.
    EXPECT_EQ(SaveFailureCause(0, f, {}), QString::fromUtf8("причина неизвестна"));
}

// A command started from the events a run lets through is refused, not run on the same table.
TEST(ConvertCommand, SecondRunDuringARunIsRefused) {
    RunKit kit;
    kit.SetBook({CleanLine(1)});
    std::vector<ConvertOutcome> inner;
    ConvertCommand* self = nullptr;
    // The context is built by hand so its page-switch hook can call back into the command while
    // the run is going on.
    ConvertCommand command(ConvertContext{kit.Settings, kit.Table, kit.Log, kit.Prompts, kit.Bar,
                                          kit.Regional,
                                          [&](ConvertPage) {
                                              // The hook fires during the run, so Running() must
                                              // be true here.
                                              EXPECT_TRUE(self->Running());
                                              // Both entry points must return coBusy without
                                              // touching the table; inner ends with two entries,
                                              // so the hook fired once.
                                              inner.push_back(self->Execute(false).Outcome);
                                              inner.push_back(self->CreateBookFile(false).Outcome);
                                          },
                                          kit.Context.OpenSheet});
    // self is set after construction because the hook needs the command's address.
    self = &command;
    EXPECT_EQ(command.Execute(false).Outcome, ConvertOutcome::coSaved);
    EXPECT_EQ(inner, (std::vector<ConvertOutcome>{ConvertOutcome::coBusy, ConvertOutcome::coBusy}));
    // Running() is false again after the run, and the inner calls added no file of their own.
    EXPECT_FALSE(command.Running());
    EXPECT_EQ(kit.OutputFiles().size(), 1);
}

}  // namespace
}  // namespace orv
