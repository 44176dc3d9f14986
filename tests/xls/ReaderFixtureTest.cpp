// The real workbooks of tests/fixtures/xls read cell by cell and compared with what Debian's
// python3-xlrd read from the same files (tests/fixtures/xls/xlrd-cells.txt, made by
// crosscheck_xlrd.py), plus what the facade does with files it must refuse.
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <map>

#include "common/CodePage.h"
#include "common/ValueText.h"
#include "xls/CFile.h"
#include "xls/XLSError.h"
#include "xls/XLSFile.h"
#include "xls/XLSFormat.h"
#include "xls/XLSReader.h"

namespace orv::xls {
namespace {

// The trailing slash lets each test append a bare fixture name to this directory.
const QString kDir = QStringLiteral(ORVENDA_FIXTURES_DIR "/xls/");

// A number as Python's repr writes it ("3.0", "1000.5").
QString PyRepr(double d) {
    // A 64-byte buffer is far larger than any shortest round-trip double needs, so the conversion
    // below cannot run out of room.
    char buf[64];
    // Without a format argument, to_chars writes the shortest text that reads back as the same
    // double, as Python's repr does; 3.0 comes out as "3".
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    QString s = QString::fromLatin1(buf, int(r.ptr - buf));
    // The ".0" goes only on integral texts: "3" becomes "3.0", "1000.5" stays as it is, and an
    // exponent form such as "1e+20" is left alone.
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e'))) s += QStringLiteral(".0");
    return s;
}

// The code page is needed only for 8-bit texts, whose bytes are decoded with it; wide texts
// already hold UTF-16.
QString CellLine(const TCell& c, int codePage) {
    const CellValue v = c.Value();
    switch (v.Kind()) {
        // Empty and null cells give an empty line, which Dump drops, so blank cells never reach
        // the comparison.
        case vkEmpty:
        case vkNull:
            return QString();
        case vkDate: {
            const DateTimeParts p = DecodeDateTime(v.AsDouble());
            QString s = QString::asprintf("date %04d-%02d-%02d", p.Year, p.Month, p.Day);
            // The time is added only when some part of it is non-zero, so a midnight date prints
            // as "date 2023-03-02" alone.
            if (p.Hour || p.Minute || p.Second)
                s += QString::asprintf(" %02d:%02d:%02d", p.Hour, p.Minute, p.Second);
            return s;
        }
        case vkBoolean:
            return v.AsBool() ? QStringLiteral("bool True") : QStringLiteral("bool False");
        case vkString:
            return QStringLiteral("text ") + DecodeCodePage(v.AsAnsi(), codePage);
        case vkOleStr:
        case vkUString:
            return QStringLiteral("text ") + v.AsWide();
        // Every other kind of value is printed as a number through PyRepr.
        default:
            return QStringLiteral("number ") + PyRepr(v.AsDouble());
    }
}

// The first sheet in the cross-check's form.
QStringList Dump(TXLSFile& f, const QString& name) {
    TWorkbook& wb = f.Workbook();
    QStringList names;
    for (int i = 0; i < wb.Sheets().Count(); ++i) names << wb.Sheets().GetSheet(i)->Name();
    QStringList out;
    // The header line holds the fixture name, datemode 1 for a 1904 workbook and 0 otherwise, and
    // every sheet name joined by '|'.
    out << QStringLiteral("== %1 datemode=%2 sheets=%3")
               .arg(name)
               .arg(wb.Date1904() ? 1 : 0)
               .arg(names.join(QLatin1Char('|')));
    TSheet* sheet = wb.Sheets().GetSheet(0);
    // The (row, column) key sorts the lines row by row, then column by column, whatever order
    // ForEach visits the cells in.
    std::map<std::pair<int, int>, QString> cells;
    sheet->Cells().ForEach([&](TCell* c) {
        const QString line = CellLine(*c, f.CodePage());
        if (!line.isEmpty()) cells[{c->Row(), c->Col()}] = line;
    });
    for (const auto& [rc, line] : cells)
        out << QStringLiteral("%1,%2 %3").arg(rc.first).arg(rc.second).arg(line);
    QStringList merged;
    for (int i = 0; i < sheet->Ranges().RangesCount(); ++i) {
        const TRange* r = sheet->Ranges().GetRange(i);
        // Ranges that are not merged do not appear in the dump.
        if (!r->Merged()) continue;
        for (int k = 0; k < r->RectsCount(); ++k) {
            const TRangeRect& x = r->GetRect(k);
            merged << QStringLiteral("merged %1..%2,%3..%4")
                          .arg(x.RowFrom)
                          .arg(x.RowTo)
                          .arg(x.ColumnFrom)
                          .arg(x.ColumnTo);
        }
    }
    // The merged lines are sorted as text, so their order depends neither on how the ranges are
    // stored nor on their numeric order: "merged 10..." sorts before "merged 2...".
    merged.sort();
    out << merged;
    return out;
}

// The cross-check file, split by fixture.
std::map<QString, QStringList> XlrdSections() {
    QFile file(kDir + QStringLiteral("xlrd-cells.txt"));
    // A failed open is reported here but does not stop the read; readAll then yields nothing, and
    // the size check in the test fails.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    std::map<QString, QStringList> sections;
    QString current;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // A header line starts a new section keyed by its first word, the fixture file name. The
        // header itself joins that section, matching the first line of Dump.
        if (line.startsWith(QStringLiteral("== ")))
            current = line.mid(3).section(QLatin1Char(' '), 0, 0);
        // Lines before the first header and empty lines, such as the one after the final newline,
        // are dropped.
        if (!current.isEmpty() && !line.isEmpty()) sections[current] << line;
    }
    return sections;
}

TEST(ReaderFixture, EveryCellAgreesWithXlrd) {
    const auto sections = XlrdSections();
    // Nine fixtures must be present, so a truncated cross-check file cannot pass by comparing
    // fewer workbooks.
    ASSERT_EQ(sections.size(), 9u);
    for (const auto& [name, expected] : sections) {
        SCOPED_TRACE(name.toStdString());
        TXLSFile f;
        f.OpenFile(kDir + name);
        EXPECT_TRUE(f.DataFromFile());
        const QStringList got = Dump(f, name);
        // The sizes are asserted first so that indexing expected[i] below stays in range.
        ASSERT_EQ(got.size(), expected.size());
        for (int i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]);
    }
}

TEST(ReaderFixture, DisplayTextsFollowTheStoredFormats) {
    TXLSFile f;
    f.OpenFile(kDir + QStringLiteral("lo-purchase-book.xls"));
    TCells& cells = f.Workbook().Sheets().GetSheet(0)->Cells();
    const RegionalSettings rs = RegionalSettings::Russian();
    // RegionalSettings::Russian writes dates as dd.mm.yyyy and numbers with a decimal comma and a
    // no-break space between thousands, so 1000.5 shows as "1 000,50" at column 15.
    EXPECT_EQ(cells.GetCell(3, 0)->ValueAsString(rs), QStringLiteral("1"));
    EXPECT_EQ(cells.GetCell(4, 0)->ValueAsString(rs), QStringLiteral("1"));
    EXPECT_EQ(cells.GetCell(4, 7)->ValueAsString(rs), QStringLiteral("02.03.2023"));
    EXPECT_EQ(cells.GetCell(4, 15)->ValueAsString(rs), QStringLiteral("1\u00A0000,50"));
    const TSheet* sheet = f.Workbook().Sheets().GetSheet(0);
    // Row 3 is merged across columns 9 and 10 only; column 11 lies outside the area.
    EXPECT_TRUE(sheet->IsMergedCell(3, 9));
    EXPECT_TRUE(sheet->IsMergedCell(3, 10));
    EXPECT_FALSE(sheet->IsMergedCell(3, 11));
}

TEST(ReaderFixture, FormulaCellsKeepTheirResultsAndGetText) {
    for (const char* name : {"lo-formula-column.xls", "gnumeric-formula-column.xls"}) {
        SCOPED_TRACE(name);
        TXLSFile f;
        f.OpenFile(kDir + QString::fromLatin1(name));
        TCell* tax = f.Workbook().Sheets().GetSheet(0)->Cells().GetCell(4, 16);
        // 166.75 is 1000.5 * 20 / 120, rounded to two places.
        EXPECT_EQ(tax->Value(), CellValue::Double(166.75));
        // The formula text comes back with ';' between arguments, so the comma of the written form
        // is replaced before comparing.
        EXPECT_EQ(tax->Formula(), QByteArray("=ROUND(P5*20/120,2)").replace(',', ';'));
    }
}

TEST(ReaderFixture, A1904WorkbookGivesTheDatesExcelShows) {
    TXLSFile f;
    f.OpenFile(kDir + QStringLiteral("lo-1904-dates.xls"));
    EXPECT_TRUE(f.Workbook().Date1904());
    const CellValue v = f.Workbook().Sheets().GetSheet(0)->Cells().GetCell(4, 7)->Value();
    ASSERT_EQ(v.Kind(), vkDate);
    // The 1904 serial comes back as the same day encoded in the shared date form, so the cell
    // equals EncodeDate(2023, 3, 2), the date Excel shows.
    EXPECT_EQ(v.AsDouble(), EncodeDate(2023, 3, 2));
}

TEST(ReaderFixture, RefusedFilesGiveTheirMessagesAndNoData) {
    struct Case {
        const char* File;
        const char* Message;
    } cases[] = {
        {"book_sources.py",
         "Can not open a file (probably it is already opened or does not exist)"},
        {"no-such-file.xls",
         "Can not open a file (probably it is already opened or does not exist)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        TXLSFile f;
        // A good workbook is opened first, so the check after the failed open shows that a refusal
        // drops data already read.
        f.OpenFile(kDir + QStringLiteral("lo-several-sheets.xls"));
        ASSERT_TRUE(f.DataFromFile());
        try {
            // A text file and a missing path are both refused with the same open message.
            f.OpenFile(kDir + QString::fromLatin1(c.File));
            // This line is reached only if the open did not throw.
            ADD_FAILURE() << "opened";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
        // DataFromFile is false after the refusal, even though the earlier open had succeeded.
        EXPECT_FALSE(f.DataFromFile());
    }
}

// An Excel 5.0/95 workbook: sheet names and texts in windows-1251 by its CODEPAGE record, the
// second sheet in its place, numbers and dates by the older XF and FORMAT records.
TEST(ReaderFixture, AnExcel95WorkbookIsRead) {
    TXLSFile f;
    f.OpenFile(kDir + QStringLiteral("gnumeric-excel95-sheets.xls"));
    EXPECT_EQ(f.CodePage(), 1251);
    TSheets& sheets = f.Workbook().Sheets();
    ASSERT_EQ(sheets.Count(), 2);
    EXPECT_EQ(sheets.GetSheet(1)->Name(), QStringLiteral("Справка"));
    const RegionalSettings rs = RegionalSettings::Russian();
    TCells& cells = sheets.GetSheet(1)->Cells();
    EXPECT_EQ(cells.GetCell(0, 0)->ValueAsString(rs), QStringLiteral("Итого"));
    EXPECT_EQ(cells.GetCell(0, 1)->Value(), CellValue::Double(3));
    EXPECT_EQ(cells.GetCell(1, 0)->Value(), CellValue::Date(EncodeDate(2024, 2, 29)));
    EXPECT_EQ(cells.GetCell(1, 1)->ValueAsString(rs), QStringLiteral("-12,50"));
    // A correct read of this file raises no warnings.
    EXPECT_TRUE(f.Warnings().isEmpty());
}

// A Russian Excel 95 workbook without a CODEPAGE record: its fonts' character set (204) says
// windows-1251, as LibreOffice and gnumeric read it.
TEST(ReaderFixture, AnExcel95WorkbookWithoutCodePageFollowsItsFonts) {
    TXLSFile f;
    f.OpenFile(kDir + QStringLiteral("gnumeric-excel95-without-codepage.xls"));
    // No CODEPAGE record is present, so 1251 can only have come from the fonts' character set.
    EXPECT_EQ(f.CodePage(), 1251);
    TSheets& sheets = f.Workbook().Sheets();
    ASSERT_EQ(sheets.Count(), 1);
    EXPECT_EQ(sheets.GetSheet(0)->Name(), QStringLiteral("УПД"));
    const RegionalSettings rs = RegionalSettings::Russian();
    TCells& cells = sheets.GetSheet(0)->Cells();
    EXPECT_EQ(cells.GetCell(0, 0)->ValueAsString(rs),
              QStringLiteral("Универсальный передаточный документ"));
    EXPECT_EQ(cells.GetCell(1, 0)->ValueAsString(rs), QStringLiteral("Счет-фактура №"));
    EXPECT_EQ(cells.GetCell(1, 1)->Value(), CellValue::Double(17));
    EXPECT_EQ(cells.GetCell(1, 2)->Value(), CellValue::Date(EncodeDate(2024, 2, 29)));
    EXPECT_EQ(cells.GetCell(1, 3)->ValueAsString(rs), QStringLiteral("1\u00A0200,50"));
    EXPECT_TRUE(f.Notices().isEmpty());
    EXPECT_TRUE(f.Warnings().isEmpty());
}

// LibreOffice's durations saved as .xls: numbers under elapsed-time formats show the hours and
// minutes of their length, a time the second it rounds to.
TEST(ReaderFixture, DurationsShowTheirLength) {
    TXLSFile f;
    f.OpenFile(QStringLiteral(ORVENDA_FIXTURES_DIR "/ods/lo-durations.xls"));
    TCells& cells = f.Workbook().Sheets().GetSheet(0)->Cells();
    const RegionalSettings rs = RegionalSettings::Russian();
    // 27:17:54 is 27*3600 + 17*60 + 54 = 98274 seconds; an elapsed-hours format does not wrap past
    // 24.
    EXPECT_EQ(cells.GetCell(0, 1)->ValueAsString(rs), QStringLiteral("27:17:54"));
    // Exactly one day shows as 24:00:00, not 00:00:00.
    EXPECT_EQ(cells.GetCell(1, 1)->ValueAsString(rs), QStringLiteral("24:00:00"));
    EXPECT_EQ(cells.GetCell(2, 1)->ValueAsString(rs), QStringLiteral("62:03"));
    // A plain time format shows the time of day, rounded to the second.
    EXPECT_EQ(cells.GetCell(3, 1)->ValueAsString(rs), QStringLiteral("08:27:49"));
    // The stored value is the date kind holding 98274/86400 of a day, about 1.1374, under the 1900
    // date system.
    EXPECT_EQ(cells.GetCell(0, 1)->Value(),
              CellValue::Date(DateSerialToDateTime(98274.0 / 86400, false)));
}

TEST(ReaderFixture, VersionAndProtectionOfRealFiles) {
    // GetFileVersion gives 8 for a BIFF8 workbook and 0 for both the Excel 95 file and a file that
    // is not a workbook.
    EXPECT_EQ(TXLSReader::GetFileVersion(kDir + QStringLiteral("lo-purchase-book.xls")), 8);
    EXPECT_EQ(TXLSReader::GetFileVersion(kDir + QStringLiteral("gnumeric-excel95.xls")), 0);
    EXPECT_EQ(TXLSReader::GetFileVersion(kDir + QStringLiteral("book_sources.py")), 0);
    // Protection method 0 means an unencrypted workbook.
    EXPECT_EQ(TXLSReader::GetFileProtectionMethod(kDir + QStringLiteral("lo-purchase-book.xls")),
              0);
}

}  // namespace
}  // namespace orv::xls

namespace orv::xls {
namespace {

// LibreOffice's RC4-encrypted workbooks (made for the record stream's tests): the one with the
// format's default password opens with OpenFile and reads like the plain one.
TEST(ReaderFixture, EncryptedWorkbooksOfLibreOffice) {
    const QString dir = QStringLiteral(ORVENDA_FIXTURES_DIR "/cfb/");
    TXLSFile plain, encrypted;
    plain.OpenFile(dir + QStringLiteral("lo-purchase-book.xls"));
    encrypted.OpenFile(dir + QStringLiteral("lo-encrypted-default.xls"));
    EXPECT_TRUE(encrypted.DataFromFile());
    // mid(1) skips the header line, so only the cell lines and merged areas of the two reads are
    // compared.
    EXPECT_EQ(Dump(encrypted, "x").mid(1), Dump(plain, "x").mid(1));
    // More than 30 lines shows that the comparison covers real content, not two empty dumps.
    EXPECT_GT(Dump(encrypted, "x").size(), 30);

    TXLSFile refused;
    try {
        refused.OpenFile(dir + QStringLiteral("lo-encrypted-password.xls"));
        ADD_FAILURE();
    } catch (const std::exception& e) {
        // Without the password, OpenFile refuses a workbook encrypted with a password other than
        // the default one.
        EXPECT_STREQ(e.what(), "Error: file is protected, and password is invalid!");
    }
    // Given the right password, OpenProtectedFile reads it like the plain file.
    refused.OpenProtectedFile(dir + QStringLiteral("lo-encrypted-password.xls"),
                              QStringLiteral("пароль"));
    EXPECT_EQ(Dump(refused, "x").mid(1), Dump(plain, "x").mid(1));

    // Encryption with the default password reports method 0, the same as an unencrypted file,
    // while a real password gives 10.
    EXPECT_EQ(TXLSReader::GetFileProtectionMethod(dir + QStringLiteral("lo-encrypted-default.xls")),
              0);
    EXPECT_EQ(
        TXLSReader::GetFileProtectionMethod(dir + QStringLiteral("lo-encrypted-password.xls")), 10);
}

}  // namespace
}  // namespace orv::xls
