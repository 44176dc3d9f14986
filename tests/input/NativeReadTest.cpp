// What ReadExcelFile puts into the column table from the real .xls fixtures, read through the
// native sheet source.
#include <gtest/gtest.h>

#include "common/CodePage.h"
#include "common/RegionalSettings.h"
#include "input/ReadExcelFile.h"
#include "input/SheetOpen.h"
#include "support/GridSheet.h"
#include "support/ReadKit.h"

namespace orv {
namespace {

// Fixture folder with a trailing slash, so names are appended directly; relative names such as
// "../cfb/..." reach sibling fixture folders from here.
const QString kDir = QStringLiteral(ORVENDA_FIXTURES_DIR "/xls/");

// A read of a fixture of tests/fixtures/xls in the layout of separate columns.
struct NativeRead : test::ReadKit {
    // Prepares the table fields before the settings are filled in, points the source at the
    // fixture in the layout of separate columns, and returns ReadExcelFile's success; the kit's
    // Prompts, Log, Lines and At then show the outcome.
    bool Read(const QString& file) {
        InitXMLFields(Table);
        Settings.SourcePath = kDir + file;
        Settings.Layout = PartyIdLayout::SeparateColumns;
        return ReadExcelFile(Ctx);
    }
};

// A long seller name that mixes Cyrillic, accented Latin, CJK and the euro sign, with k set into
// three numbers: for k = 3 it reads "№ 3", "д. 13" and "помещение 103Н".
QString SellerName(int k) {
    return QStringLiteral(
               "Общество с ограниченной ответственностью «Торговый дом Северное сияние № %1» "
               "(филиал в г. Санкт-Петербург, ул. Большая Морская, д. %2, литера А, помещение "
               "%3Н) Grüße, Ærø, 中文, €uro продолжение наименования продолжение наименования "
               "продолжение наименования")
        .arg(k)
        .arg(10 + k)
        .arg(100 + k);
}

// Every fixture holds Lines rows whose values all follow from k = line + 1, so the files from both
// writers are checked against one formula.
TEST(NativeRead, PurchaseBooksOfBothWritersGiveTheSameTable) {
    struct Case {
        const char* File;
        int Lines;
        bool Excel95 = false;  // texts in windows-1251, which lacks some letters of the names
    } cases[] = {{"lo-purchase-book.xls", 40},      {"gnumeric-purchase-book.xls", 40},
                 {"lo-formula-column.xls", 5},      {"gnumeric-formula-column.xls", 5},
                 {"lo-several-sheets.xls", 3},      {"lo-1904-dates.xls", 3},
                 {"gnumeric-excel95.xls", 3, true}, {"gnumeric-excel95-sheets.xls", 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        NativeRead r;
        ASSERT_TRUE(r.Read(QString::fromLatin1(c.File)));
        EXPECT_TRUE(r.Prompts.Infos.isEmpty());
        EXPECT_EQ(r.Log.Count(), 0);
        ASSERT_EQ(r.Lines(), c.Lines);
        for (int line = 0; line < c.Lines; ++line) {
            const int k = line + 1;
            EXPECT_EQ(r.At(1, line), QString::number(k));
            EXPECT_EQ(r.At(2, line), QStringLiteral("01"));
            // The day cycles through 01 to 28: k = 1 gives "101 от 02.03.2023", and k = 28 gives
            // "128 от 01.03.2023".
            EXPECT_EQ(r.At(3, line), QStringLiteral("%1 от %2.03.2023")
                                         .arg(100 + k)
                                         .arg(k % 28 + 1, 2, 10, QLatin1Char('0')));
            EXPECT_EQ(r.At(4, line), QString());
            EXPECT_EQ(r.At(8, line),
                      QStringLiteral("%1.03.2023").arg(k % 28 + 1, 2, 10, QLatin1Char('0')));
            // For the windows-1251 fixtures the expected name is encoded to code page 1251 and
            // decoded back, so it matches what that format could store rather than the full name.
            EXPECT_EQ(r.At(9, line), c.Excel95 ? DecodeCodePage(EncodeCp1251(SellerName(k)), 1251)
                                               : SellerName(k));
            // Column 10 spans two sheet columns under a merged header: INN and KPP joined.
            EXPECT_EQ(r.At(10, line),
                      QStringLiteral("77070838%1;7736010%1").arg(k % 100, 2, 10, QLatin1Char('0')));
            EXPECT_EQ(r.At(14, line), QStringLiteral("643"));
            // The amount keeps its decimal comma: k = 2 gives "2000,5".
            EXPECT_EQ(r.At(15, line), QString::number(k) + QStringLiteral("000,5"));
            // This is 20/120 of the amount, rounded to two decimals: k = 1 gives 1000.5 × 20 / 120
            // = 166.75, shown as "166,75".
            const double tax = qRound((1000.0 * k + 0.5) * 20 / 120 * 100) / 100.0;
            EXPECT_EQ(r.At(16, line),
                      QString::number(tax, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(',')));
            EXPECT_EQ(r.At(19, line), QString::number(3 * k));
        }
    }
}

// The message box names the cause on its last line.
TEST(NativeRead, WorkbooksItCannotOpenGiveTheMessageBox) {
    const struct {
        const char* File;
        const char* Cause;
    } cases[] = {
        {"book_sources.py", "Файл не является книгой (.xls, .xlsx, .ods)."},
        {"../cfb/lo-encrypted-password.xls", "Файл защищен паролем."},
        {"no-such-book.xls", "Файл не найден."},
        {"..", "Это папка, а не файл."},
    };
    for (const auto& c : cases) {
        const char* file = c.File;
        SCOPED_TRACE(file);
        NativeRead r;
        EXPECT_FALSE(r.Read(QString::fromLatin1(file)));
        ASSERT_EQ(r.Prompts.Infos.size(), 1);
        const QString head =
            QStringLiteral("Невозможно открыть файл \"%1\".").arg(kDir + QString::fromLatin1(file));
        EXPECT_EQ(r.Prompts.Infos[0], head + QStringLiteral("\r\n") + QString::fromUtf8(c.Cause));
        EXPECT_EQ(r.Log.Lines(), QStringList{head + QLatin1Char(' ') + QString::fromUtf8(c.Cause)});
    }
}

// The example purchase book saved as Excel 5.0/95 gives the same table as the book itself.
TEST(NativeRead, AnExcel95SaveOfTheExampleBookGivesTheSameTable) {
    NativeRead book, excel95;
    ASSERT_TRUE(book.Read(QStringLiteral("../../../examples/purchase-book.xls")));
    ASSERT_TRUE(excel95.Read(QStringLiteral("gnumeric-excel95-purchase-book.xls")));
    EXPECT_EQ(excel95.Log.Count(), 0);
    ASSERT_EQ(excel95.Lines(), book.Lines());
    // Every cell of columns 1 to 19 must match, and a failure names its column and line.
    for (int column = 1; column <= 19; ++column)
        for (int line = 0; line < book.Lines(); ++line)
            EXPECT_EQ(excel95.At(column, line), book.At(column, line)) << column << " " << line;
}

// Queries the sheet source directly with Russian regional settings, both inside the data and far
// beyond it.
TEST(NativeRead, SheetSourceOutsideTheSheet) {
    auto sheet =
        OpenNativeSheet(kDir + QStringLiteral("lo-purchase-book.xls"), RegionalSettings::Russian());
    EXPECT_EQ(sheet->DisplayText(4, 7), QStringLiteral("02.03.2023"));
    EXPECT_EQ(sheet->ValueText(4, 15), QStringLiteral("1000,5"));
    // The display text is formatted, with a no-break space between thousands and two decimals,
    // while the value text at 120 is the bare number.
    EXPECT_EQ(sheet->DisplayText(4, 15), QStringLiteral("1\u00A0000,50"));
    EXPECT_TRUE(sheet->IsMerged(3, 10));
    // A cell far past the data but within the grid gives empty text and no merge rather than an
    // error.
    EXPECT_EQ(sheet->DisplayText(5000, 200), QString());
    EXPECT_FALSE(sheet->IsMerged(5000, 200));
    EXPECT_EQ(sheet->ValueText(70000, 3), QString());
    try {
        // Column 256 is out of range and must throw, unlike row 70000 above, which only gives
        // empty text; ADD_FAILURE records a missing throw.
        sheet->DisplayText(3, 256);
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Invalid row or column number.");
    }
}

}  // namespace
}  // namespace orv
