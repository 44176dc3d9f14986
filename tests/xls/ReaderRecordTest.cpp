// The record reader on workbooks built record by record in the test.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include "ReaderTestBytes.h"
#include "common/ValueText.h"
#include "xls/XLSCrypto.h"
#include "xls/XLSError.h"
#include "xls/XLSFile.h"
#include "xls/XLSReader.h"

namespace orv::xls {
namespace {

using namespace test;

// XF records: 0 General, 1 a date format (built-in 14), 2 a bordered General cell.
QByteArray XF(unsigned ifmt, unsigned borders = 0) {
    return Rec(rec::kXF, Bytes().u16(0).u16(ifmt).u16(1).u16(0x20).u16(0).u16(borders).zeros(8));
}
const QByteArray kXFs = XF(0) + XF(14) + XF(0, 0x1111);

QByteArray Formula(int row, int col, int xf, const QByteArray& result, const QByteArray& tokens) {
    return Rec(rec::kFormula, Bytes()
                                  .u16(row)
                                  .u16(col)
                                  .u16(xf)
                                  .raw(result)
                                  .u16(0)
                                  .u32(0)
                                  .u16(unsigned(tokens.size()))
                                  .raw(tokens));
}

std::unique_ptr<TXLSFile> Open(const QByteArray& stream, const QString& name = "Workbook") {
    auto f = std::make_unique<TXLSFile>();
    f->OpenBytes(CompoundFile(stream, name));
    return f;
}

std::string OpenError(const QByteArray& stream) {
    TXLSFile f;
    try {
        f.OpenBytes(CompoundFile(stream));
    } catch (const std::exception& e) {
        EXPECT_FALSE(f.DataFromFile());
        return e.what();
    }
    return "opened";
}

TEST(ReaderRecords, StreamNameInCapitalsIsFound) {
    auto f = Open(OneSheetBook({}, Number(0, 0, 0, 7)), "WORKBOOK");
    EXPECT_EQ(f->Workbook().Sheets().GetSheet(0)->Cells().GetCell(0, 0)->Value(),
              CellValue::Double(7));
}

// Zero-length records of identifier 0 among a sheet's records (as some report writers put them
// after the page margins) are passed over like any unknown record: the cells after them, and the
// later sheets, are read, and the read is whole.
TEST(ReaderRecords, ZeroRecordsArePassedOver) {
    const QByteArray zero = Rec(0x0000, QByteArray());
    const QByteArray stream = Bof() + BoundSheet("A") + BoundSheet("B") + Eof() + Bof() +
                              Rec(rec::kLeftMargin, Bytes().f64(0.25)) + zero +
                              Rec(rec::kRightMargin, Bytes().f64(0.25)) + zero + zero +
                              Number(0, 0, 0, 1) + Eof() + Bof() + zero + Number(2, 1, 0, 2) +
                              Eof();
    auto f = Open(stream);
    TSheets& s = f->Workbook().Sheets();
    EXPECT_EQ(s.GetSheet(0)->Cells().GetCell(0, 0)->Value(), CellValue::Double(1));
    EXPECT_EQ(s.GetSheet(1)->Cells().GetCell(2, 1)->Value(), CellValue::Double(2));
    EXPECT_TRUE(f->Warnings().isEmpty());
}

// A record stream that ends before every listed sheet is closed keeps what it read and says
// where it stopped; one that ends after the last sheet (padding) says nothing.
TEST(ReaderRecords, AStreamEndingInsideASheetIsSaidSo) {
    const QByteArray globals = Bof() + BoundSheet("A") + BoundSheet("B") + Eof();
    const QByteArray sheetA = Bof() + Number(0, 0, 0, 1) + Eof();
    const QByteArray cut = Number(1, 0, 0, 2).left(9);
    struct Case {
        const char* Name;
        QByteArray Stream;
        const char* Warning;
    } cases[] = {
        {"inside a record of the second sheet", globals + sheetA + Bof() + Number(0, 0, 0, 5) + cut,
         "the record stream ends in sheet 2 of 2 (\"B\"); the cells after that point are not "
         "read"},
        {"at a record boundary inside the first sheet", globals + Bof() + Number(0, 0, 0, 1),
         "the record stream ends in sheet 1 of 2 (\"A\"); the cells after that point are not "
         "read"},
        {"before the second sheet begins", globals + sheetA,
         "the record stream ends in sheet 2 of 2 (\"B\"); the cells after that point are not "
         "read"},
        {"whole, with zero padding", globals + sheetA + Bof() + Eof() + QByteArray(100, '\0'),
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto f = Open(c.Stream);
        EXPECT_TRUE(f->DataFromFile());
        EXPECT_EQ(f->Workbook().Sheets().GetSheet(0)->Cells().GetCell(0, 0)->Value(),
                  CellValue::Double(1));
        if (c.Warning)
            EXPECT_EQ(f->Warnings(), QStringList{QString::fromUtf8(c.Warning)});
        else
            EXPECT_TRUE(f->Warnings().isEmpty());
    }
}

// The records of an Excel 5.0/95 workbook (BIFF5 and BIFF7), which differ from BIFF8 in their
// texts (8-bit, in the CODEPAGE's code page, without an option byte) and in FONT, FORMAT and XF.
namespace biff5 {
QByteArray Bof(unsigned type = 0x0005) {
    return Rec(0x0809, Bytes().u16(0x0500).u16(type).zeros(4));
}
QByteArray Str8(const QByteArray& cp1251) {
    return Bytes().u8(unsigned(cp1251.size())).chars8(cp1251);
}
// FONT: height, options, colour, weight, escapement, underline, family, character set,
// reserved, name.
QByteArray Font(unsigned charSet = 0, const QByteArray& name = "Arial") {
    return Rec(
        rec::kFont,
        Bytes().u16(200).u16(0).u16(0x7FFF).u16(400).u16(0).u8(0).u8(0).u8(charSet).u8(0).raw(
            Str8(name)));
}
QByteArray XF(unsigned ifmt) {
    return Rec(rec::kXF, Bytes().u16(0).u16(ifmt).u16(1).u16(0).u32(0).u32(0));
}
QByteArray BoundSheet(const QByteArray& name) {
    return Rec(rec::kBoundSheet, Bytes().u32(0).u8(0).u8(0).raw(Str8(name)));
}
// LABEL, or RSTRING with its formatting runs (a count byte, then character and font bytes).
QByteArray Label(int row, int col, int xf, const QByteArray& text, const QByteArray& runs = {}) {
    return Rec(runs.isEmpty() ? rec::kLabel : rec::kRString,
               Bytes().u16(row).u16(col).u16(xf).u16(unsigned(text.size())).chars8(text).raw(runs));
}
// "Книга", "Лист", "Итого" and "Сумма" in windows-1251.
const QByteArray kBook = QByteArray::fromHex("caede8e3e0");
const QByteArray kSheet = QByteArray::fromHex("cbe8f1f2");
const QByteArray kTotal = QByteArray::fromHex("c8f2eee3ee");
const QByteArray kSum = QByteArray::fromHex("d1f3ecece0");
}  // namespace biff5

TEST(ReaderRecords, AnExcel95WorkbookIsRead) {
    using namespace biff5;
    const QByteArray stringResult = Bytes().u8(0).zeros(5).u16(0xFFFF);
    const QByteArray globals =
        biff5::Bof() + Rec(rec::kCodePage, Bytes().u16(1251)) + Font() + Font() + Font() + Font() +
        Font() + Rec(rec::kFormat, Bytes().u16(164).raw(Str8("dd.mm.yyyy"))) + biff5::XF(0) +
        biff5::XF(164) + biff5::XF(31) + Rec(rec::kName, Bytes().u16(0x20).zeros(12)) +
        biff5::BoundSheet(kBook) + biff5::BoundSheet(kSheet) + Eof();
    const QByteArray sheet1 = biff5::Bof(0x0010) + biff5::Label(0, 0, 0, kTotal) +
                              biff5::Label(0, 1, 0, kSum, Bytes().u8(1).u8(0).u8(1)) +
                              Number(1, 0, 1, 45000) + Number(1, 1, 2, 45000) +
                              Number(1, 2, 0, 45000) +
                              Formula(2, 0, 0, stringResult, Bytes().u8(0x17).u8(1).chars8("x")) +
                              Rec(rec::kString, Bytes().u16(5).chars8(kSum)) + Eof();
    const QByteArray sheet2 = biff5::Bof(0x0010) + biff5::Label(0, 0, 0, kBook) + Eof();
    for (const QString& stream : {QStringLiteral("Book"), QStringLiteral("BOOK")}) {
        SCOPED_TRACE(stream.toStdString());
        auto f = Open(globals + sheet1 + sheet2, stream);
        EXPECT_EQ(f->CodePage(), 1251);
        TSheets& s = f->Workbook().Sheets();
        ASSERT_EQ(s.Count(), 2);
        EXPECT_EQ(s.GetSheet(0)->Name(), QStringLiteral("Книга"));
        EXPECT_EQ(s.GetSheet(1)->Name(), QStringLiteral("Лист"));
        const RegionalSettings rs = RegionalSettings::Russian();
        TCells& cells = s.GetSheet(0)->Cells();
        EXPECT_EQ(cells.GetCell(0, 0)->ValueAsString(rs), QStringLiteral("Итого"));
        EXPECT_EQ(cells.GetCell(0, 1)->ValueAsString(rs), QStringLiteral("Сумма"));  // RSTRING
        EXPECT_EQ(cells.GetCell(1, 0)->Value(), CellValue::Date(EncodeDate(2023, 3, 15)));
        EXPECT_EQ(cells.GetCell(1, 0)->ValueAsString(rs), QStringLiteral("15.03.2023"));
        EXPECT_EQ(cells.GetCell(1, 1)->Value(), CellValue::Date(EncodeDate(2023, 3, 15)));  // 31
        EXPECT_EQ(cells.GetCell(1, 2)->Value(), CellValue::Double(45000));
        EXPECT_EQ(cells.GetCell(2, 0)->ValueAsString(rs), QStringLiteral("Сумма"));  // STRING
        EXPECT_EQ(s.GetSheet(1)->Cells().GetCell(0, 0)->ValueAsString(rs), QStringLiteral("Книга"));
    }
}

// The code page of an Excel 5.0/95 workbook's 8-bit texts (sheet names, cell texts, font
// names): the one its CODEPAGE record names, the Macintosh ones among them; without one, that
// of the fonts' character set (the first font that names one), else windows-1251. A code page
// the reader cannot decode is read as windows-1251 and said once.
TEST(ReaderRecords, Excel95CodePages) {
    using namespace biff5;
    const QByteArray cp1251 = kBook;                                   // "Книга"
    const QByteArray macCyrillic = QByteArray::fromHex("8aede8e3e0");  // "Книга"
    const QByteArray macLatin2 = "\x80rkusz1";                         // "Ärkusz1"
    const QByteArray cp1250 = QByteArray::fromHex("a3f3649f");         // "Łódź"
    const QByteArray cp1252 = "\xC4rkusz1";                            // "Ärkusz1"
    auto codePage = [](unsigned cp) { return Rec(rec::kCodePage, Bytes().u16(cp)); };
    const char* const kUnknown =
        "кодовая страница 10010 не поддерживается, текст прочитан как windows-1251";
    struct Case {
        const char* Name;
        QByteArray Records;  // before the sheet's BOUNDSHEET
        QByteArray Text;     // the sheet name and its cell's text
        int CodePage;
        const char* Expected;
        const char* Notice = nullptr;
    } cases[] = {
        {"Russian fonts, no CODEPAGE", Font(204, "Arial Cyr") + Font(204), cp1251, 1251, "Книга"},
        {"Central European fonts", Font(238) + Font(0), cp1250, 1250, "Łódź"},
        {"Western fonts", Font(0) + Font(204), cp1252, 1252, "Ärkusz1"},
        {"fonts that name no code page", Font(1) + Font(2), cp1251, 1251, "Книга"},
        {"the first font that names one", Font(1) + Font(161) + Font(204),
         QByteArray::fromHex("c2e9e2ebdfef"), 1253, "Βιβλίο"},
        {"no fonts", {}, cp1251, 1251, "Книга"},
        {"CODEPAGE over the fonts", codePage(1252) + Font(204), cp1252, 1252, "Ärkusz1"},
        {"CODEPAGE after the fonts", Font(204) + codePage(1252), cp1252, 1252, "Ärkusz1"},
        {"CODEPAGE 0 names none", codePage(0) + Font(204), cp1251, 1251, "Книга"},
        {"Mac Central European", codePage(10029) + Font(0), macLatin2, 10029, "Ärkusz1"},
        {"Mac Cyrillic", codePage(10007) + Font(0), macCyrillic, 10007, "Книга"},
        {"Mac Roman by Excel 95's own number", codePage(32768), "\x80rkusz1", 10000, "Ärkusz1"},
        {"an unknown code page, named twice", codePage(10010) + Font(0) + codePage(10010), cp1251,
         1251, "Книга", kUnknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray globals =
            biff5::Bof() + c.Records + biff5::XF(0) + biff5::BoundSheet(c.Text) + Eof();
        auto f = Open(globals + biff5::Bof(0x0010) + biff5::Label(0, 0, 0, c.Text) + Eof(),
                      QStringLiteral("Book"));
        EXPECT_EQ(f->CodePage(), c.CodePage);
        TSheet* sheet = f->Workbook().Sheets().GetSheet(0);
        EXPECT_EQ(sheet->Name(), QString::fromUtf8(c.Expected));
        EXPECT_EQ(sheet->Cells().GetCell(0, 0)->ValueAsString(RegionalSettings::Russian()),
                  QString::fromUtf8(c.Expected));
        EXPECT_EQ(f->Notices(),
                  c.Notice ? QStringList{QString::fromUtf8(c.Notice)} : QStringList());
        EXPECT_TRUE(f->Warnings().isEmpty());
    }
}

// A font's name is read in the code page its own character set names.
TEST(ReaderRecords, Excel95FontNameInItsCharacterSet) {
    using namespace biff5;
    const QByteArray globals = biff5::Bof() + Font(204, QByteArray::fromHex("c0f0e8e0eb")) +
                               biff5::XF(0) + biff5::BoundSheet("A") + Eof();
    auto f = Open(globals + biff5::Bof(0x0010) + Eof(), QStringLiteral("Book"));
    EXPECT_EQ(f->Workbook().FontTable().Font(0).NameText(), QStringLiteral("Ариал"));
}

// Excel 5.0/95 protects a workbook with XOR obfuscation only, which is refused; a "Book" stream
// of an older Excel (BIFF2 to BIFF4) is refused as such, and a compound file without a
// workbook stream as no workbook.
TEST(ReaderRecords, Excel95RefusalsAndOlderVersions) {
    const QByteArray filePass = Rec(rec::kFilePass, Bytes().u16(1).u16(0x1234));
    TXLSFile f;
    try {
        f.OpenBytes(CompoundFile(biff5::Bof() + filePass + Eof(), QStringLiteral("Book")));
        ADD_FAILURE() << "opened";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), kMsgEncryptionNotSupported);
    }
    for (unsigned bof : {0x0009u, 0x0209u, 0x0409u}) {
        SCOPED_TRACE(bof);
        const QByteArray old = Rec(uint16_t(bof), Bytes().u16(0).u16(0x0010).u16(0)) + Eof();
        try {
            f.OpenBytes(CompoundFile(old, QStringLiteral("Book")));
            ADD_FAILURE() << "opened";
        } catch (const EXLSError& e) {
            EXPECT_EQ(e.ErrorCode(), EXLS_OLDEXCEL);
            EXPECT_EQ(e.Fault(), TWorkbookFault::wfOldExcel);
            EXPECT_EQ(e.Cause(),
                      QStringLiteral("Книги Excel 2.x–4.0 (BIFF2–BIFF4) не поддерживаются."));
        }
    }
    try {
        f.OpenBytes(CompoundFile(Bof() + Eof(), QStringLiteral("WordDocument")));
        ADD_FAILURE() << "opened";
    } catch (const EXLSError& e) {
        EXPECT_EQ(e.ErrorCode(), EXLS_STREAMNOTFOUND);
        EXPECT_EQ(e.Cause(), QStringLiteral("Файл не является книгой (.xls, .xlsx, .ods)."));
    }
}

// An XF of an East-Asian built-in date format (27-36, 50-58) the workbook does not define makes
// its numbers dates, shown as short dates; one the workbook defines goes by its text.
TEST(ReaderRecords, EastAsianBuiltInFormatsAreDates) {
    const QByteArray globals = Rec(rec::kFormat, Bytes().u16(30).xlstr("0.00", false)) + XF(0) +
                               XF(31) + XF(57) + XF(30) + XF(26);
    auto f = Open(OneSheetBook(globals, Number(0, 0, 1, 45000) + Number(0, 1, 2, 45000) +
                                            Number(0, 2, 3, 45000) + Number(0, 3, 4, 45000)));
    TCells& cells = f->Workbook().Sheets().GetSheet(0)->Cells();
    const RegionalSettings rs = RegionalSettings::Russian();
    EXPECT_EQ(cells.GetCell(0, 0)->Value(), CellValue::Date(EncodeDate(2023, 3, 15)));
    EXPECT_EQ(cells.GetCell(0, 0)->ValueAsString(rs), QStringLiteral("15.03.2023"));
    EXPECT_EQ(cells.GetCell(0, 1)->Value(), CellValue::Date(EncodeDate(2023, 3, 15)));
    EXPECT_EQ(cells.GetCell(0, 2)->Value(), CellValue::Double(45000));
    EXPECT_EQ(cells.GetCell(0, 2)->ValueAsString(rs), QStringLiteral("45000,00"));
    EXPECT_EQ(cells.GetCell(0, 3)->Value(), CellValue::Double(45000));
}

TEST(ReaderRecords, SubstreamsFollowSheetsAndNestedChartsDoNotMoveThem) {
    const QByteArray chartBof = Rec(0x0809, Bytes().u16(0x0600).u16(0x0020).zeros(12));
    const QByteArray stream = Bof() + BoundSheet("A") + BoundSheet("Chart") + BoundSheet("C") +
                              Eof() +
                              // sheet A with an embedded chart, then a cell after it
                              Bof() + Number(0, 0, 0, 1) + chartBof + Number(9, 9, 0, 99) + Eof() +
                              Number(1, 0, 0, 2) + Eof() +
                              // chart sheet
                              Bof() + Eof() +
                              // sheet C
                              Bof() + Number(0, 0, 0, 3) + Eof();
    auto f = Open(stream);
    TSheets& s = f->Workbook().Sheets();
    ASSERT_EQ(s.Count(), 3);
    EXPECT_EQ(s.GetSheet(0)->Cells().GetCell(1, 0)->Value(), CellValue::Double(2));
    EXPECT_EQ(s.GetSheet(0)->Cells().FindCell(9, 9), nullptr);  // the chart's series
    EXPECT_EQ(s.GetSheet(1)->Cells().Count(), 0);
    EXPECT_EQ(s.GetSheet(2)->Cells().GetCell(0, 0)->Value(), CellValue::Double(3));
}

// Under a date format a serial is a date by the workbook's date system; one that names no date
// (29.02.1900, below 0, past 31.12.9999) stays a number, and one below 1 is a time of day.
TEST(ReaderRecords, DateSerialsFollowTheWorkbooksDateSystem) {
    const double kNoDate = -1;
    struct Case {
        bool Date1904;
        double Serial;
        double Days;  // kNoDate: a number
    } cases[] = {{false, 45000, EncodeDate(2023, 3, 15)},
                 {false, 59, EncodeDate(1900, 2, 28)},
                 {false, 60, kNoDate},
                 {false, 61, EncodeDate(1900, 3, 1)},
                 {false, 1, EncodeDate(1900, 1, 1)},
                 {false, 0.25, 0.25},
                 {false, -3, kNoDate},
                 {false, 1e12, kNoDate},
                 {true, 0, EncodeDate(1904, 1, 1)},
                 {true, 43538, EncodeDate(2023, 3, 15)},
                 {true, -1, kNoDate}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Serial);
        const QByteArray globals =
            (c.Date1904 ? Rec(rec::kDateMode, Bytes().u16(1)) : QByteArray()) + kXFs;
        auto f = Open(OneSheetBook(globals, Number(0, 0, 1, c.Serial) + Number(0, 1, 0, c.Serial)));
        TCells& cells = f->Workbook().Sheets().GetSheet(0)->Cells();
        EXPECT_EQ(cells.GetCell(0, 0)->Value(),
                  c.Days == kNoDate ? CellValue::Double(c.Serial) : CellValue::Date(c.Days));
        EXPECT_EQ(cells.GetCell(0, 1)->Value(), CellValue::Double(c.Serial));  // General: a number
    }
}

TEST(ReaderRecords, RKValues) {
    struct Case {
        uint32_t RK;
        double Value;
    } cases[] = {{0x3FF00000, 1.0}, {0x3FF00001, 0.01}, {0x00000006, 1},
                 {0x00000192, 100}, {0x00000193, 1.0},  {0xFFFFFFFE, -1}};
    for (const Case& c : cases) EXPECT_EQ(DecodeRK(c.RK), c.Value) << std::hex << c.RK;
}

TEST(ReaderRecords, CellRecords) {
    Bytes mulrk;
    mulrk.u16(2).u16(1);
    for (int i = 0; i < 5; ++i) mulrk.u16(0).u32(uint32_t((i + 1) * 4 + 2));
    mulrk.u16(5);
    const QByteArray sheet =
        Rec(rec::kMulRk, mulrk) +
        Rec(rec::kMulBlank, Bytes().u16(3).u16(0).u16(0).u16(0).u16(2).u16(2)) +
        Rec(rec::kBoolErr, Bytes().u16(4).u16(0).u16(0).u16(0x0107)) +  // #DIV/0!
        Rec(rec::kBoolErr, Bytes().u16(4).u16(1).u16(0).u16(1)) +
        Rec(rec::kLabel, Bytes().u16(5).u16(0).u16(0).u16(0)) + Label(5, 1, 0, "Ann", false) +
        Label(5, 2, 0, QStringLiteral("Анна"), true) +
        Rec(rec::kMergedCells,
            Bytes().u16(2).u16(6).u16(6).u16(0).u16(2).u16(7).u16(8).u16(0).u16(0).u16(9));
    auto f = Open(OneSheetBook(kXFs, sheet));
    TCells& cells = f->Workbook().Sheets().GetSheet(0)->Cells();
    for (int col = 1; col <= 5; ++col)
        EXPECT_EQ(cells.GetCell(2, col)->Value(), CellValue::Double(col)) << col;
    EXPECT_FALSE(cells.GetCell(2, 6)->Stored());
    EXPECT_FALSE(cells.GetCell(3, 0)->Stored());  // plain XF: no cell
    EXPECT_FALSE(cells.GetCell(3, 1)->Stored());
    EXPECT_TRUE(cells.GetCell(3, 2)->Stored());   // a bordered blank is a cell
    EXPECT_FALSE(cells.GetCell(4, 0)->Stored());  // an error cell is no cell
    EXPECT_EQ(cells.GetCell(4, 1)->Value(), CellValue::Boolean(true));
    EXPECT_EQ(cells.GetCell(5, 0)->Value(), CellValue::UString(QString()));
    EXPECT_EQ(cells.GetCell(5, 1)->Value(), CellValue::AnsiString("Ann"));
    EXPECT_EQ(cells.GetCell(5, 2)->Value(), CellValue::WideString(QStringLiteral("Анна")));
    const TSheet* first = f->Workbook().Sheets().GetSheet(0);
    EXPECT_TRUE(first->IsMergedCell(6, 0));
    EXPECT_TRUE(first->IsMergedCell(6, 2));
    EXPECT_TRUE(first->IsMergedCell(8, 0));
    EXPECT_FALSE(first->IsMergedCell(6, 3));
    EXPECT_FALSE(first->IsMergedCell(9, 0));      // the trailing incomplete rectangle is dropped
    EXPECT_FALSE(cells.GetCell(8, 0)->Stored());  // merged areas make no cells
}

TEST(ReaderRecords, FormulaResultsAndFormulaText) {
    const QByteArray stringResult = QByteArray::fromHex("000000000000FFFF");
    const QByteArray emptyResult = QByteArray::fromHex("03000000 0000FFFF");
    const QByteArray sumA1B1 =
        Bytes().u8(0x25).u16(0).u16(0).u16(0xC000).u16(0xC001).u8(0x19).u8(0x10).u16(
            0);                                            // A1:B1, SUM attribute
    const QByteArray unknown = Bytes().u8(0x18).u8(0x01);  // an extended token
    const QByteArray sheet =
        Formula(0, 0, 2, stringResult, sumA1B1) +
        Rec(rec::kShrFmla, Bytes().u16(0).u16(0).u8(0).u8(0).u16(0).u16(0)) +
        Rec(rec::kString, Bytes().u16(3).u8(0).chars8("abc")) +
        Formula(1, 0, 1, emptyResult, sumA1B1) + Formula(2, 0, 0, Bytes().f64(5), unknown) +
        Rec(rec::kString, Bytes().u16(1).u8(0).chars8("z"));  // no pending formula: ignored
    auto f = Open(OneSheetBook(kXFs, sheet));
    TCells& cells = f->Workbook().Sheets().GetSheet(0)->Cells();
    EXPECT_EQ(cells.GetCell(0, 0)->Value(), CellValue::AnsiString("abc"));
    EXPECT_EQ(cells.GetCell(0, 0)->XFTableIndex(), 2);
    EXPECT_EQ(cells.GetCell(0, 0)->Formula(), QByteArray("=SUM(A1:B1)"));
    EXPECT_TRUE(cells.GetCell(1, 0)->Value().IsEmpty());  // date-formatted empty result
    EXPECT_EQ(cells.GetCell(2, 0)->Value(), CellValue::Double(5));
    EXPECT_TRUE(cells.GetCell(2, 0)->Formula().isEmpty());

    TXLSFile strict;
    strict.ReaderOptions().RaiseErrorOnReadUnknownFormula = true;
    try {
        strict.OpenBytes(CompoundFile(OneSheetBook(kXFs, sheet)));
        ADD_FAILURE();
    } catch (const EXLSError& e) {
        EXPECT_STREQ(e.what(), "Formula not recognized.");
    }
}

TEST(ReaderRecords, BrokenReferencesFailWithTheirErrors) {
    EXPECT_EQ(OpenError(OneSheetBook({}, Rec(rec::kLabelSst, Bytes().u16(0).u16(0).u16(0).u32(3)))),
              "List index (3) out of bounds");
    EXPECT_EQ(OpenError(OneSheetBook({}, Number(0, 256, 0, 1))), "Invalid row or column number.");
    // Two sheet substreams for one BOUNDSHEET.
    EXPECT_EQ(OpenError(OneSheetBook({}, {}) + Bof() + Number(0, 0, 0, 1) + Eof()),
              "List index (1) out of bounds !");
}

// Cells refer to the shared strings by position; a second table continues the numbering of the
// first, and a cell given another value later lets go of its shared string.
TEST(ReaderRecords, SharedStringsOfSeveralTablesAndOverwrittenCells) {
    auto sst = [](std::initializer_list<const char*> texts) {
        Bytes b;
        b.u32(uint32_t(texts.size())).u32(uint32_t(texts.size()));
        for (const char* t : texts) b.u16(unsigned(std::strlen(t))).u8(0).chars8(t);
        return Rec(rec::kSst, b);
    };
    auto labelSst = [](int row, int col, uint32_t index) {
        return Rec(rec::kLabelSst, Bytes().u16(row).u16(col).u16(0).u32(index));
    };
    const QByteArray globals = sst({"a", "b"}) + sst({"c"});
    auto f = Open(OneSheetBook(globals, labelSst(0, 0, 0) + labelSst(0, 1, 2) + labelSst(1, 0, 1) +
                                            labelSst(2, 0, 1) + Number(2, 0, 0, 5) +
                                            labelSst(3, 0, 2) + Label(3, 0, 0, "own")));
    const TCells& cells = f->Workbook().Sheets().GetSheet(0)->Cells();
    EXPECT_EQ(cells.FindCell(0, 0)->Value(), CellValue::AnsiString("a"));
    EXPECT_EQ(cells.FindCell(0, 1)->Value(), CellValue::AnsiString("c"));
    ASSERT_NE(cells.FindCell(0, 1)->StoredValue(), nullptr);
    EXPECT_EQ(*cells.FindCell(0, 1)->StoredValue(), CellValue::AnsiString("c"));
    EXPECT_EQ(cells.FindCell(2, 0)->StoredValue(), nullptr);  // the number is in the cell
    EXPECT_EQ(cells.FindCell(1, 0)->Value(), CellValue::AnsiString("b"));
    EXPECT_EQ(cells.FindCell(2, 0)->Value(), CellValue::Double(5));
    EXPECT_EQ(cells.FindCell(3, 0)->Value(), CellValue::WideString("own"));
    EXPECT_EQ(OpenError(OneSheetBook(globals, labelSst(0, 0, 3))), "List index (3) out of bounds");
}

// Cells in the records' order are stored as they come; one at or before a stored address (a
// row written again, a later record for an earlier row) is found and given its value, and the
// cells after it keep their formats and values whichever way they were stored.
TEST(ReaderRecords, CellsOutOfOrderAndRepeatedAddresses) {
    const QByteArray globals =
        Rec(rec::kSst, Bytes().u32(2).u32(2).u16(1).u8(0).chars8("a").u16(1).u8(0).chars8("b")) +
        kXFs;
    auto labelSst = [](int row, int col, int xf, uint32_t index) {
        return Rec(rec::kLabelSst, Bytes().u16(row).u16(col).u16(xf).u32(index));
    };
    const QByteArray sheet = Number(1, 0, 1, 45000) + labelSst(1, 1, 2, 0) +
                             Number(1, 0, 0, 7) +      // the same address again
                             labelSst(0, 3, 2, 1) +    // a row above the stored ones
                             Number(1, 2, 1, 45001) +  // past the last stored cell again
                             Number(1, 3, 9, 2) +      // an XF the table does not have
                             labelSst(2, 0, 0, 1);
    auto f = Open(OneSheetBook(globals, sheet));
    const TCells& cells = f->Workbook().Sheets().GetSheet(0)->Cells();
    struct Want {
        int Row, Col;
        CellValue Value;
        int XF;
    } const want[] = {
        {1, 0, CellValue::Double(7), 0},       {1, 1, CellValue::AnsiString("a"), 2},
        {0, 3, CellValue::AnsiString("b"), 2}, {1, 2, CellValue::Date(EncodeDate(2023, 3, 16)), 1},
        {1, 3, CellValue::Double(2), 0},       {2, 0, CellValue::AnsiString("b"), 0}};
    ASSERT_EQ(cells.Count(), 6);
    for (int i = 0; i < 6; ++i) {
        const Want& w = want[i];
        SCOPED_TRACE(i);
        const TCell* cell = cells.FindCell(w.Row, w.Col);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cells.GetItem(i), cell);  // in the order of storing
        EXPECT_EQ(cell->Value(), w.Value);
        EXPECT_EQ(cell->XFTableIndex(), w.XF);
    }
    EXPECT_EQ(cells.FindCell(0, 0), nullptr);
    EXPECT_EQ(cells.LastStoredRow(), 2);
}

// A shared-string table that is the last record of a truncated stream ends the read; the record
// it looked ahead to is not handed back again and again.
TEST(ReaderRecords, LookAheadPastTheLastRecordEndsTheRead) {
    const QByteArray stream =
        Bof() + BoundSheet("S") + Rec(rec::kSst, Bytes().u32(1).u32(1).u16(2).u8(0).chars8("ok"));
    auto f = Open(stream);
    EXPECT_TRUE(f->DataFromFile());
    EXPECT_EQ(f->Workbook().Sheets().Count(), 1);
}

// The records that follow a handler that read ahead (shared strings, a drawing group, a string
// result cut short, drawing objects and text objects with their continuations) are handled in
// turn: the BOUNDSHEET after the globals' look-aheads, the NUMBER after the sheet's.
TEST(ReaderRecords, TheRecordAfterALookAheadIsHandled) {
    const QByteArray sst = Rec(rec::kSst, Bytes().u32(1).u32(1).u16(2).u8(0).chars8("ok"));
    const QByteArray obj =
        Rec(rec::kObj, Bytes().u16(0x15).u16(0x12).u16(0x19).u16(1).u16(0).zeros(12).u32(0));
    const QByteArray txo = Rec(rec::kTxo, Bytes().u16(0x212).u16(0).zeros(6).u16(2).u16(16).u32(0));
    const QByteArray text = Rec(rec::kContinue, Bytes().u8(0).chars8("ab"));
    const QByteArray runs = Rec(rec::kContinue, Bytes().u16(0).u16(0).u32(0).u16(2).u16(0).u32(0));
    const QByteArray stringResult = Bytes().u8(0).zeros(5).u16(0xFFFF);
    struct Case {
        const char* Name;
        QByteArray Globals, Sheet;
    } cases[] = {
        {"shared strings", sst, {}},
        {"shared strings with a continue", sst + Rec(rec::kContinue, QByteArray()), {}},
        {"drawing group",
         Rec(rec::kMsoDrawingGroup, Bytes().zeros(8)) + Rec(rec::kContinue, Bytes().zeros(8)),
         {}},
        {"string result cut short",
         {},
         Formula(1, 1, 0, stringResult, {}) +
             Rec(rec::kString, Bytes().u16(5).u8(0).chars8("abc"))},
        {"object", {}, obj},
        {"object with drawing data", {}, obj + Rec(rec::kContinue, Bytes().zeros(8))},
        {"text object", {}, txo},
        {"text object with its text", {}, txo + text},
        {"text object with text and runs", {}, txo + text + runs},
        {"text object with drawing data",
         {},
         txo + text + runs + Rec(rec::kContinue, Bytes().zeros(8))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto f = Open(OneSheetBook(c.Globals, c.Sheet + Number(0, 0, 0, 7)));
        ASSERT_EQ(f->Workbook().Sheets().Count(), 1);
        EXPECT_EQ(f->Workbook().Sheets().GetSheet(0)->Cells().GetCell(0, 0)->Value(),
                  CellValue::Double(7));
    }
}

// ---- encrypted workbooks

// Encrypts every record's data after the FILEPASS record the way the RC4 scheme does: each
// 1024-byte block with its own key, header bytes consuming key stream but left as they are.
QByteArray Encrypt(const QByteArray& plain, int from, const TMD5Digest& digest) {
    QByteArray out = plain;
    std::vector<bool> isData(size_t(plain.size()), false);
    for (int p = 0; p + 4 <= plain.size();) {
        const int id = uint8_t(plain[p]) | uint8_t(plain[p + 1]) << 8;
        const int len = uint8_t(plain[p + 2]) | uint8_t(plain[p + 3]) << 8;
        const bool clear = id == 0x0809;  // BOF records stay in the clear
        for (int i = p + 4; i < p + 4 + len && i < plain.size() && !clear; ++i)
            isData[size_t(i)] = true;
        p += 4 + len;
    }
    for (int block = 0; block * 1024 < plain.size(); ++block) {
        TRC4Key key = BIFF8BlockKey(digest, uint32_t(block));
        uint8_t stream[1024] = {};
        RC4Crypt(key, stream, stream, 1024);
        for (int i = 0; i < 1024 && block * 1024 + i < plain.size(); ++i) {
            const int p = block * 1024 + i;
            if (p >= from && isData[size_t(p)]) out[p] = char(uint8_t(out[p]) ^ stream[i]);
        }
    }
    return out;
}

QByteArray EncryptedBook(const QString& password) {
    uint8_t salt[16], verifier[16];
    for (int i = 0; i < 16; ++i) salt[i] = uint8_t(i * 7 + 1), verifier[i] = uint8_t(200 - i);
    const TMD5Digest digest = BIFF8DigestFromPassword(password, salt);
    const TMD5Digest hash = MD5(verifier, 16);
    uint8_t both[32];
    std::memcpy(both, verifier, 16);
    std::memcpy(both + 16, hash.data(), 16);
    TRC4Key key = BIFF8BlockKey(digest, 0);
    RC4Crypt(key, both, both, 32);
    const QByteArray filePass =
        Rec(rec::kFilePass, Bytes()
                                .u16(1)
                                .u16(1)
                                .u16(1)
                                .raw(QByteArray(reinterpret_cast<const char*>(salt), 16))
                                .raw(QByteArray(reinterpret_cast<const char*>(both), 32)));
    const QByteArray head = Bof() + filePass;
    QByteArray body;
    for (int i = 0; i < 120; ++i) body += Label(i, 0, 0, QStringLiteral("строка %1").arg(i));
    const QByteArray plain = head + BoundSheet("S") + Eof() + Bof() + body + Eof();
    return Encrypt(plain, int(head.size()), digest);
}

TEST(ReaderRecords, EncryptedWorkbooks) {
    auto f = Open(EncryptedBook(QString::fromUtf16(kBIFF8DefaultPassword)));
    TCells& cells = f->Workbook().Sheets().GetSheet(0)->Cells();
    EXPECT_EQ(cells.GetCell(119, 0)->Value(), CellValue::WideString(QStringLiteral("строка 119")));

    EXPECT_EQ(OpenError(EncryptedBook("secret")),
              "Error: file is protected, and password is invalid!");
    TXLSFile withPassword;
    EXPECT_NO_THROW(withPassword.OpenBytes(CompoundFile(EncryptedBook("secret")), "secret"));
    EXPECT_EQ(OpenError(Bof() + Rec(rec::kFilePass, Bytes().u16(0).u16(0x1234).u16(0x5678))),
              "Error: data is protected, and this encryption type not supported.");
    EXPECT_EQ(OpenError(Bof() + Rec(rec::kFilePass, Bytes().u16(1).u16(2).u16(2).zeros(48))),
              "Error: strong encryption not supported.");
}

// A workbook that cannot be decrypted fails with the code of the reason, and the protection
// method tells the same reasons apart before a read.
TEST(ReaderRecords, DecryptionFailuresKeepTheirCode) {
    struct Case {
        const char* Name;
        QByteArray Stream;
        TXLSReadErrorCode Code;
        int Protection;
    } cases[] = {
        {"another password", EncryptedBook("secret"), EXLSREAD_BADPASSWORD, 10},
        {"XOR obfuscation", Bof() + Rec(rec::kFilePass, Bytes().u16(0).u16(0x1234).u16(0x5678)),
         EXLSREAD_ENCRYPTIONNOTSUPPORTED, -1},
        {"CryptoAPI", Bof() + Rec(rec::kFilePass, Bytes().u16(1).u16(2).u16(2).zeros(48)),
         EXLSREAD_STRONGENCRYPTION, -1},
        {"header cut short", Bof() + Rec(rec::kFilePass, Bytes().u16(1).u16(1).u16(1).zeros(20)),
         EXLSREAD_BADPASSWORD, -1},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TXLSFile f;
        try {
            f.OpenBytes(CompoundFile(c.Stream));
            ADD_FAILURE();
        } catch (const EXLSReadError& e) {
            EXPECT_EQ(e.ErrorCode(), c.Code);
            EXPECT_STREQ(e.what(), XLSReadErrorText(c.Code));
        }
        const QString path = dir.filePath(QString::fromLatin1(c.Name) + ".xls");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(CompoundFile(c.Stream));
        file.close();
        EXPECT_EQ(TXLSReader::GetFileProtectionMethod(path), c.Protection);
    }
}

}  // namespace
}  // namespace orv::xls
