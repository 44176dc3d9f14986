#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "common/RegionalSettings.h"
#include "input/ReadExcelFile.h"
#include "input/SheetOpen.h"
#include "support/CaseNames.h"
#include "support/GridSheet.h"
#include "support/ReadKit.h"

namespace orv {
namespace {

using test::Fixture;
using test::U;
using Reader = test::ReadKit;

TEST(AutomationSheet, SourceOverXlsx) {
    auto sheet = OpenAutomationSheet(Fixture("xlsx/lo-book.xlsx"), RegionalSettings::Russian());
    const SheetLimits& l = sheet->Limits();
    EXPECT_TRUE(l.Automation);
    EXPECT_EQ(l.FirstCandidateRow, 1);
    EXPECT_EQ(l.LastCandidateRow, 30);
    EXPECT_EQ(l.LastCandidateCol, 10);
    EXPECT_EQ(l.LastColumn, 16384);
    EXPECT_EQ(l.GapRows, 1000);
    EXPECT_EQ(sheet->ValueText(4, 1), U("1"));  // a number in the header row
    EXPECT_EQ(sheet->ValueText(5, 8), U("14.03.2021"));
    EXPECT_EQ(sheet->ValueText(5, 15), U("1234,5"));
    EXPECT_EQ(sheet->ValueText(8, 1), U("Всего"));
    EXPECT_EQ(sheet->DisplayText(5, 8), sheet->ValueText(5, 8));
    EXPECT_EQ(sheet->ValueText(0, 1), QString());  // outside the sheet: nothing, no error
    EXPECT_EQ(sheet->ValueText(1, 0), QString());
    EXPECT_EQ(sheet->ValueText(1, 20000), QString());
    EXPECT_TRUE(sheet->IsMerged(1, 1));
    EXPECT_TRUE(sheet->IsMerged(1, 20));  // not only the top-left cell of the area
    EXPECT_TRUE(sheet->IsMerged(4, 11));
    EXPECT_FALSE(sheet->IsMerged(4, 12));
    EXPECT_FALSE(sheet->IsMerged(5, 10));
}

// The LibreOffice book in both date systems, and saved as .ods, gives the same column table.
class AutomationBook : public testing::TestWithParam<const char*> {};

// What the LibreOffice and openpyxl books share: the columns of the merged header, three book
// lines ("Всего" ends the book) and the texts of the columns both fill alike.
void ExpectCommonBookLines(const Reader& r) {
    for (int k = 1; k <= 19; ++k) {
        if (k == 10)
            EXPECT_EQ(r.Columns(k), (std::vector<int>{10, 11}));  // header "10" merged over two
        else
            EXPECT_EQ(r.Columns(k), std::vector<int>{k <= 10 ? k : k + 1}) << k;
        EXPECT_EQ(r.Values(k).size(), 3) << k;
    }
    EXPECT_EQ(r.Values(1), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(r.Values(2), (QStringList{"01", "01;02", "02"}));
    EXPECT_EQ(r.Values(3), (QStringList{U("12 от 14.03.2021"), U("А-7 от 01.02.2021"),
                                        U("15/3 от 31.12.2020")}));
    EXPECT_EQ(r.Values(8), (QStringList{"14.03.2021", "01.02.2021", "31.12.2020"}));
    EXPECT_EQ(r.Values(9),
              (QStringList{U("ООО «Ромашка»"), U("АО \"Техснаб\""), U("ИП Петров П.П.")}));
    // INN and KPP joined; an empty KPP adds nothing.
    EXPECT_EQ(r.Values(10),
              (QStringList{"7707083893;773601001", "5408131552;540801001", "500100732259"}));
    EXPECT_EQ(r.Values(13), (QStringList{"643", "643", "643"}));
    EXPECT_EQ(r.Values(14), (QStringList{"1234,5", "120000", "0,1"}));
}

TEST_P(AutomationBook, ColumnTable) {
    Reader r;
    ASSERT_TRUE(r.ReadFile(Fixture(GetParam())));
    EXPECT_TRUE(r.Prompts.Infos.isEmpty());
    ExpectCommonBookLines(r);
    EXPECT_EQ(r.Values(4), (QStringList{"", "", ""}));
    EXPECT_EQ(r.Values(15), (QStringList{"205,75", "20000", "0,02"}));
    // The stray "1", "2" in row 2 is a candidate that fails; the log shows how far it got.
    EXPECT_EQ(r.Log.Lines(),
              (QStringList{U("Пожалуйста, подождите... чтение файла"), U("Столбец 2"),
                           U("Столбец 19"), U("Заполнение данными..."), U("Строка 7")}));
    EXPECT_EQ(r.Bar.Maximum, 19);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, AutomationBook,
                         testing::Values("xlsx/lo-book.xlsx", "xlsx/lo-book-1904.xlsx",
                                         "ods/lo-book.ods"),
                         test::NameFromPrint());

// The same book written by openpyxl: inline strings with character references, a merged
// header cell, typed dates and amounts, and a tax formula saved without a computed value.
TEST(AutomationSheet, OpenpyxlBookColumnTable) {
    Reader r;
    ASSERT_TRUE(r.ReadFile(Fixture("xlsx/openpyxl-book.xlsx")));
    EXPECT_TRUE(r.Prompts.Infos.isEmpty());
    ExpectCommonBookLines(r);
    EXPECT_EQ(r.Values(15), (QStringList{"", "", ""}));  // no value was saved with the formula
    EXPECT_EQ(r.Log.Lines(),
              (QStringList{U("Пожалуйста, подождите... чтение файла"), U("Столбец 19"),
                           U("Заполнение данными..."), U("Строка 7")}));
}

// The 1C layout keeps INN/KPP in one cell and is read with the automation semantics also from
// an .xls file, whatever its name (one holds ".xlsx"; the name alone changes nothing).
struct XlsCase {
    const char* File;
    PartyIdLayout Layout;
};

void PrintTo(const XlsCase& c, std::ostream* os) {
    *os << c.File << ' ';
    PrintTo(c.Layout, os);
}

class AutomationXls : public testing::TestWithParam<XlsCase> {};

TEST_P(AutomationXls, ColumnTable) {
    Reader r;
    r.Settings.Layout = GetParam().Layout;
    ASSERT_TRUE(r.ReadFile(Fixture(GetParam().File)));
    for (int k = 1; k <= 19; ++k) EXPECT_EQ(r.Columns(k), std::vector<int>{k}) << k;
    EXPECT_EQ(r.Values(1), (QStringList{"1", "2", "3"}));  // "Всего" ends the book
    EXPECT_EQ(r.Values(3), (QStringList{U("12 от 14.03.2021"), U("А-7 от 01.02.2021"),
                                        U("15/3 от 31.12.2020")}));
    EXPECT_EQ(r.Values(8), (QStringList{"14.03.2021", "01.02.2021", "31.12.2020"}));
    EXPECT_EQ(r.Values(10),
              (QStringList{"7707083893/773601001", "5408131552/540801001", "500100732259"}));
    EXPECT_EQ(r.Values(14), (QStringList{"1234,5", "120000", "0,1"}));
    EXPECT_EQ(r.Values(15), (QStringList{"205,75", "20000", "0,02"}));
    EXPECT_EQ(r.Log.Lines(),
              (QStringList{U("Пожалуйста, подождите... чтение файла"), U("Столбец 2"),
                           U("Столбец 19"), U("Заполнение данными..."), U("Строка 7")}));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, AutomationXls,
                         testing::Values(XlsCase{"xlsx/lo-book-1c.xls", PartyIdLayout::Combined1C},
                                         XlsCase{"xlsx/lo-book.xlsx.xls",
                                                 PartyIdLayout::Combined1C}),
                         test::NameFromPrint());

TEST(AutomationSheet, SourceOverXls) {
    auto sheet = OpenAutomationSheet(Fixture("xlsx/lo-book-1c.xls"), RegionalSettings::Russian());
    EXPECT_TRUE(sheet->Limits().Automation);
    EXPECT_EQ(sheet->Limits().LastColumn, 256);
    EXPECT_EQ(sheet->ValueText(4, 1), U("1"));
    EXPECT_EQ(sheet->ValueText(5, 8), U("14.03.2021"));
    EXPECT_EQ(sheet->ValueText(8, 1), U("Всего"));
    EXPECT_EQ(sheet->ValueText(1, 257), QString());  // beyond the format: nothing, no error
    EXPECT_EQ(sheet->ValueText(65537, 1), QString());
    EXPECT_TRUE(sheet->IsMerged(1, 1));
    EXPECT_TRUE(sheet->IsMerged(1, 19));
    EXPECT_FALSE(sheet->IsMerged(1, 20));
    EXPECT_FALSE(sheet->IsMerged(4, 10));
    // The native back-end reads the same sheet from 0 and takes the totals row as a line.
    auto native = OpenNativeSheet(Fixture("xlsx/lo-book-1c.xls"), RegionalSettings::Russian());
    Reader r;
    ASSERT_TRUE(ReadSheet(*native, r.Ctx));
    EXPECT_EQ(r.Values(1), (QStringList{"1", "2", "3", U("Всего")}));
}

// One book saved by LibreOffice as .ods, .xlsx and .xls: every cell reads to the same text and
// merged flag, and the book to the same lines. Its cells hold a value of every kind a spreadsheet
// stores (see tests/fixtures/ods/make_fixtures.py). The .xls and .xlsx differ from the .ods by a
// day in column 7 (times alone) and 8 (a date before 1 March 1900): their readers count serials
// below 61 by Excel's 1900 calendar, which LibreOffice does not write, and a time alone as a
// serial of that range; the .ods holds those dates and times as text.
TEST(AutomationSheet, ThreeFormatsReadAlike) {
    const char* files[] = {"ods/lo-values.ods", "ods/lo-values.xlsx", "ods/lo-values.xls"};
    std::vector<std::unique_ptr<SheetSource>> sheets;
    for (const char* f : files)
        sheets.push_back(OpenAutomationSheet(Fixture(f), RegionalSettings::Russian()));
    const auto compared = [](size_t k, int col) { return k == 0 || (col != 7 && col != 8); };
    int filled = 0;
    for (int r = 1; r <= 12; ++r)
        for (int c = 1; c <= 22; ++c) {
            const QString text = sheets[0]->ValueText(r, c);
            filled += !text.isEmpty();
            for (size_t k = 1; k < sheets.size(); ++k) {
                if (!compared(k, c)) continue;
                EXPECT_EQ(sheets[k]->ValueText(r, c), text) << files[k] << " " << r << "," << c;
                EXPECT_EQ(sheets[k]->IsMerged(r, c), sheets[0]->IsMerged(r, c))
                    << files[k] << " " << r << "," << c;
            }
        }
    EXPECT_GE(filled, 60);
    EXPECT_EQ(sheets[0]->ValueText(4, 7), "8:05:00");  // a time of day, without a date
    EXPECT_EQ(sheets[0]->ValueText(5, 14), "1,23456789012346E17");

    std::vector<std::vector<QStringList>> lines;
    for (const char* f : files) {
        Reader r;
        r.Settings.Layout = PartyIdLayout::Combined1C;  // the same semantics for the .xls
        ASSERT_TRUE(r.ReadFile(Fixture(f))) << f;
        std::vector<QStringList> table;
        for (int k = 1; k <= 19; ++k) table.push_back(r.Values(k));
        lines.push_back(table);
    }
    EXPECT_EQ(lines[0][2], (QStringList{U("два   пробела"), U("первый\nвторой абзац")}));
    EXPECT_EQ(lines[0][6], (QStringList{"8:05:00", "23:59:59"}));
    EXPECT_EQ(lines[0][7], (QStringList{"28.02.1900", "29.02.2024"}));
    EXPECT_EQ(lines[0][9], (QStringList{"7707083893;773601001", "500100732259"}));
    EXPECT_EQ(lines[2], lines[1]);
    for (size_t k = 0; k < 19; ++k)
        if (compared(1, int(k) + 1)) { EXPECT_EQ(lines[1][k], lines[0][k]) << k + 1; }
}

TEST(AutomationSheet, HeaderBelowRow30IsNotFound) {
    Reader r;
    EXPECT_FALSE(r.ReadFile(Fixture("xlsx/lo-header-row31.xlsx")));
    EXPECT_TRUE(r.Prompts.Infos.isEmpty());
    EXPECT_TRUE(r.Table.Column(1).StrValues.isEmpty());
    EXPECT_FALSE(r.Log.Lines().contains(U("Заполнение данными...")));
}

TEST(AutomationSheet, FilesThatAreNoWorkbookCannotBeOpened) {
    QTemporaryDir dir;
    const auto write = [&](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        EXPECT_TRUE(test::WriteFile(path, bytes));
        return path;
    };
    QByteArray zipNoBook("PK\x05\x06", 4);
    zipNoBook.append(QByteArray(18, '\0'));  // an empty zip directory
    const struct {
        QString Path;
        const char* Cause;  // the last line of the message box (its start for a broken file)
    } cases[] = {
        {write("text.xlsx", "Книга покупок;1;2;3\n"),
         "Файл не является книгой (.xls, .xlsx, .ods)."},
        {write("empty.xlsx", QByteArray()), "Файл пуст."},
        {write("nobook.xlsx", zipNoBook), "Файл поврежден: "},
        {write("cut.xlsx",
               [] {
                   QFile f(Fixture("xlsx/lo-book.xlsx"));
                   f.open(QIODevice::ReadOnly);
                   return f.read(3000);
               }()),
         "Файл поврежден: "},
        {dir.filePath("missing.xlsx"), "Файл не найден."},
        {Fixture("ods/lo-encrypted.ods"), "Файл защищен паролем."},
    };
    for (const auto& c : cases) {
        const QString& path = c.Path;
        EXPECT_THROW(OpenAutomationSheet(path, RegionalSettings::Russian()), std::exception)
            << path.toStdString();
        Reader r;
        r.Settings.Layout = PartyIdLayout::Combined1C;  // automation also for a missing file
        EXPECT_FALSE(r.ReadFile(path));
        ASSERT_EQ(r.Prompts.Infos.size(), 1) << path.toStdString();
        const QString head = U("Невозможно открыть файл \"%1\".").arg(path);
        EXPECT_TRUE(r.Prompts.Infos[0].startsWith(head + U("\r\n") + U(c.Cause)))
            << r.Prompts.Infos[0].toStdString();
        ASSERT_EQ(r.Log.Count(), 1);
        EXPECT_TRUE(r.Log.Lines()[0].startsWith(head + U(" ") + U(c.Cause)))
            << r.Log.Lines()[0].toStdString();
    }
}

}  // namespace
}  // namespace orv
