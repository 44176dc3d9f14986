#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

#include "CliRunKit.h"
#include "support/TestKit.h"

namespace {

using orv::test::CliRun;
using orv::test::RunCli;

using orv::test::Fixture;
using orv::test::WriteFile;

// Every sheet in order, each cell once with its kind, value and display text, merged areas
// after the sheet's cells.
TEST(CliCells, ListsEverySheetOfAnXlsWorkbook) {
    const CliRun r = RunCli({"cells", Fixture("xls/lo-several-sheets.xls")});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    const QStringList lines = r.OutLines();
    for (const char* expected : {
             "1\tКнига\tA1\ttext\tКнига покупок\tКнига покупок",
             "1\tКнига\tA5\tnumber\t1\t1",
             "1\tКнига\tH5\tdate\t2023-03-02\t02.03.2023",
             "1\tКнига\tP5\tnumber\t1000.5\t1\u00A0000,50",
             "merged\t1\tJ3:K3",
             "2\tСправка\tB1\tnumber\t3\t3",
             "3\tПусто\tA1\ttext\tлист без книги\tлист без книги",
         })
        EXPECT_TRUE(lines.contains(QString::fromUtf8(expected))) << expected;
    // Sheet 1 with its merged areas before sheet 2; within a sheet row by row.
    EXPECT_LT(lines.indexOf("merged\t1\tJ4:K4"),
              lines.indexOf(QString::fromUtf8("2\tСправка\tA1\ttext\tИтого\tИтого")));
    EXPECT_LT(lines.indexOf(QString::fromUtf8("1\tКнига\tA5\tnumber\t1\t1")),
              lines.indexOf(QString::fromUtf8("1\tКнига\tH5\tdate\t2023-03-02\t02.03.2023")));
}

TEST(CliCells, OneSheetOnRequest) {
    const CliRun r = RunCli({"cells", "--sheet", "2", Fixture("xls/lo-several-sheets.xls")});
    ASSERT_EQ(r.Exit, 0);
    EXPECT_EQ(r.OutLines(), QStringList({QString::fromUtf8("2\tСправка\tA1\ttext\tИтого\tИтого"),
                                         QString::fromUtf8("2\tСправка\tB1\tnumber\t3\t3")}));
}

TEST(CliCells, XlsxWorkbook) {
    const CliRun r = RunCli({"cells", Fixture("xlsx/openpyxl-book.xlsx")});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    const QStringList lines = r.OutLines();
    EXPECT_TRUE(lines.contains(QString::fromUtf8("1\tКнига покупок\tA4\tnumber\t1\t1")));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) {
        return l.startsWith(QLatin1String("merged\t1\t"));
    }));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) {
        return l.section('\t', 3, 3) == QLatin1String("date");
    }));
}

// An .ods workbook lists like the .xlsx LibreOffice saved from the same source. Dates before
// 1900-03-01 differ on purpose: a serial day number there counts Excel's phantom 29 February 1900
// (and serial 60, that day, stays a number), an .ods date is the calendar date itself.
TEST(CliCells, OdsWorkbookListsLikeItsXlsxTwin) {
    const CliRun ods = RunCli({"cells", Fixture("ods/lo-values.ods")});
    const CliRun xlsx = RunCli({"cells", Fixture("ods/lo-values.xlsx")});
    ASSERT_EQ(ods.Exit, 0) << ods.Err.toStdString();
    ASSERT_EQ(xlsx.Exit, 0) << xlsx.Err.toStdString();
    QStringList early;  // the cells of the .ods holding such a date
    for (const QString& l : ods.OutLines())
        if (l.section('\t', 4, 4).startsWith(QLatin1String("1899-")) ||
            l.section('\t', 4, 4).startsWith(QLatin1String("1900-0")))
            early << l.section('\t', 0, 2);
    auto comparable = [&](const QStringList& lines) {
        QStringList kept;
        for (const QString& l : lines)
            if (!early.contains(l.section('\t', 0, 2))) kept << l;
        return kept;
    };
    EXPECT_FALSE(early.isEmpty());
    const QStringList odsLines = comparable(ods.OutLines());
    EXPECT_GT(odsLines.size(), 50);
    EXPECT_EQ(odsLines, comparable(xlsx.OutLines()));
    EXPECT_TRUE(std::any_of(odsLines.begin(), odsLines.end(), [](const QString& l) {
        return l.startsWith(QLatin1String("merged\t"));
    }));
}

// Wrong command lines exit 2; a sheet the book does not have and a file that is no workbook
// exit 1 with a message.
TEST(CliCells, Refusals) {
    QTemporaryDir dir;
    const QString text = dir.filePath("not-a-book.xls");
    ASSERT_TRUE(WriteFile(text, "just some text\n"));
    struct {
        QStringList Args;
        int Exit;
    } cases[] = {
        {{"cells"}, 2},
        {{"cells", "", Fixture("xls/lo-several-sheets.xls")}, 2},
        {{"cells", "--sheet", "0", Fixture("xls/lo-several-sheets.xls")}, 2},
        {{"cells", "--colour", Fixture("xls/lo-several-sheets.xls")}, 2},
        {{"cells", "--sheet", "4", Fixture("xls/lo-several-sheets.xls")}, 1},
        {{"cells", text}, 1},
        {{"cells", dir.filePath("missing.xls")}, 1},
    };
    for (const auto& c : cases) {
        const CliRun r = RunCli(c.Args);
        EXPECT_EQ(r.Exit, c.Exit) << c.Args.join(' ').toStdString();
        EXPECT_TRUE(r.Out.isEmpty()) << c.Args.join(' ').toStdString();
        EXPECT_FALSE(r.Err.isEmpty()) << c.Args.join(' ').toStdString();
    }
}

}  // namespace

namespace {

// Only regular files are opened: a device, a pipe without a writer, a folder and an empty file
// are refused at once, by read and by cells alike, with the cause under the open message.
TEST(CliOpen, FilesThatAreNoWorkbookAreRefusedWithTheirCause) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.xls");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString empty = dir.filePath("empty.xls");
    QFile f(empty);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const struct {
        QString Path;
        const char* Cause;
    } cases[] = {
        {"/dev/zero", "Это не обычный файл (устройство или канал)."},
        {fifo, "Это не обычный файл (устройство или канал)."},
        {dir.path(), "Это папка, а не файл."},
        {empty, "Файл пуст."},
    };
    for (const auto& c : cases)
        for (const char* command : {"read", "cells"}) {
            const CliRun r = RunCli({command, c.Path});
            EXPECT_EQ(r.Exit, 1) << command << " " << c.Path.toStdString();
            EXPECT_TRUE(r.Err.contains(QString::fromUtf8("Невозможно открыть файл")));
            EXPECT_TRUE(r.Err.contains(QString::fromUtf8(c.Cause)))
                << command << ": " << r.Err.toStdString();
        }
}

// read says why it printed no book line.
TEST(CliOpen, ReadSaysWhenNoHeaderRowIsFound) {
    const CliRun r = RunCli({"read", Fixture("xls/lo-latin1-chart.xls")});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_TRUE(r.Out.isEmpty());
    EXPECT_EQ(r.Err.trimmed(), QStringLiteral("orvenda-cli: no header row with the column numbers "
                                              "1 to 19 in the first sheet"));
}

}  // namespace
