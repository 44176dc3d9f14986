// What real workbooks hold beyond the plain records: 8-bit texts, charts and macro sheets,
// odd record identifiers and stream names, and faults in parts the cells do not need.
#include <gtest/gtest.h>

#include "ReaderTestBytes.h"
#include "common/CodePage.h"
#include "common/ValueText.h"
#include "xls/XLSFile.h"
#include "xls/XLSReader.h"

namespace orv::xls {
namespace {

using namespace test;

std::unique_ptr<TXLSFile> Open(const QByteArray& stream, const QString& name = "Workbook") {
    auto f = std::make_unique<TXLSFile>();
    f->OpenBytes(CompoundFile(stream, name));
    return f;
}

QString Text(TXLSFile& f, int sheet, int row, int col) {
    const TCell* c = f.Workbook().Sheets().GetSheet(sheet)->Cells().FindCell(row, col);
    return c ? ValueText(c->Value(), RegionalSettings::Russian(), f.CodePage()) : QString();
}

// BOF of a substream of the given type: 0x0005 globals, 0x0010 worksheet, 0x0020 chart,
// 0x0040 macro sheet.
QByteArray BofOf(unsigned type) { return Rec(0x0809, Bytes().u16(0x0600).u16(type).zeros(12)); }
QByteArray ShortBoundSheet(const QByteArray& latin1Name) {
    return Rec(0x0085,
               Bytes().u32(0).u8(0).u8(0).u8(unsigned(latin1Name.size())).u8(0).chars8(latin1Name));
}

// A BIFF8 8-bit string holds the low bytes of UTF-16 code units; a CODEPAGE other than 1200
// says the writer stored ANSI text in that code page instead.
TEST(ReaderPeers, EightBitTextsAreLatin1UnlessACodePageIsNamed) {
    const QByteArray sheet = Label(0, 0, 0, QString::fromUtf8("Äcker × Econômica"), false);
    struct {
        QByteArray Globals;
        const char* Expected;
        const char* Name;
    } cases[] = {
        {{}, "Äcker × Econômica", "Blätt1"},
        {Rec(rec::kCodePage, Bytes().u16(1200)), "Äcker × Econômica", "Blätt1"},
        {Rec(rec::kCodePage, Bytes().u16(1251)), "Дcker Ч Econфmica", "Blдtt1"},
        {Rec(rec::kCodePage, Bytes().u16(1252)), "Äcker × Econômica", "Blätt1"},
    };
    for (const auto& c : cases) {
        const QByteArray stream =
            Bof() + c.Globals + ShortBoundSheet("Bl\xE4tt1") + Eof() + Bof() + sheet + Eof();
        auto f = Open(stream);
        EXPECT_EQ(Text(*f, 0, 0, 0), QString::fromUtf8(c.Expected));
        EXPECT_EQ(f->Workbook().Sheets().GetSheet(0)->Name(), QString::fromUtf8(c.Name));
        EXPECT_EQ(f->Workbook().Sheets().GetSheet(0)->Cells().FindCell(0, 0)->ValueAsString(
                      RegionalSettings::Russian()),
                  QString::fromUtf8(c.Expected));
    }
}

// The records of an embedded chart are its cached series, and chart and macro sheets hold no
// cells of the book: none of them reaches a sheet's cells; sheet numbering is kept.
TEST(ReaderPeers, ChartAndMacroSubstreamsHoldNoCells) {
    const QByteArray stream =
        Bof() + BoundSheet("A") + BoundSheet("Chart") + BoundSheet("Macro") + BoundSheet("D") +
        Eof() +
        // sheet A: a cell, an embedded chart whose series overwrite it and add one, a cell after
        BofOf(0x10) + Number(0, 0, 0, 1) + BofOf(0x20) + Number(0, 0, 0, 42) +
        Label(9, 9, 0, "series") + Eof() + Number(1, 0, 0, 2) + Eof() +
        // a chart sheet and a macro sheet with cell records of their own
        BofOf(0x20) + Number(0, 0, 0, 5) + Eof() + BofOf(0x40) + Label(0, 0, 0, "macro") + Eof() +
        // sheet D
        BofOf(0x10) + Number(0, 0, 0, 3) + Eof();
    auto f = Open(stream);
    TSheets& s = f->Workbook().Sheets();
    ASSERT_EQ(s.Count(), 4);
    EXPECT_EQ(s.GetSheet(0)->Cells().Count(), 2);
    EXPECT_EQ(Text(*f, 0, 0, 0), "1");
    EXPECT_EQ(Text(*f, 0, 1, 0), "2");
    EXPECT_EQ(s.GetSheet(1)->Cells().Count(), 0);
    EXPECT_EQ(s.GetSheet(2)->Cells().Count(), 0);
    EXPECT_EQ(Text(*f, 3, 0, 0), "3");
}

// FORMULA under its BIFF4 identifier (written into BIFF8 by some tools) is a formula; a
// hyperlink on a blank cell leaves it blank, on a text cell keeps the text.
TEST(ReaderPeers, Formula0406AndHyperlinksOnBlankCells) {
    const QByteArray formula =
        Rec(rec::kFormula4,
            Bytes().u16(0).u16(0).u16(0).f64(12.5).u16(0).u32(0).u16(3).u8(0x1E).u16(12));
    Bytes hlink;
    hlink.u16(1).u16(1).u16(0).u16(1).zeros(16).u32(2).u32(0x03);  // A2:B2, a URL
    hlink.raw(QByteArray::fromHex("E0C9EA79F9BACE118C8200AA004BA90B"))
        .u32(2 * 16)
        .chars16("http://nalog.ru")
        .u16(0);
    const QByteArray sheet = formula + Label(1, 0, 0, "site") + Rec(rec::kHLink, hlink);
    auto f = Open(OneSheetBook({}, sheet));
    TCells& cells = f->Workbook().Sheets().GetSheet(0)->Cells();
    EXPECT_EQ(cells.FindCell(0, 0)->Value(), CellValue::Double(12.5));
    EXPECT_EQ(Text(*f, 0, 1, 0), "site");
    EXPECT_EQ(cells.FindCell(1, 0)->Hyperlink(), "http://nalog.ru");
    EXPECT_EQ(cells.FindCell(1, 1), nullptr);
}

// A BIFF8 workbook in a stream named "Book" (any case) is read.
TEST(ReaderPeers, Biff8InABookStream) {
    for (const char* name : {"Book", "BOOK", "book"}) {
        auto f = Open(OneSheetBook({}, Number(0, 0, 0, 7)), name);
        EXPECT_EQ(Text(*f, 0, 0, 0), "7") << name;
    }
}

// A fault in the link table, a defined name, a drawing, a hyperlink or a validation drops that
// part; the cells are read.
TEST(ReaderPeers, FaultsInPartsTheCellsDoNotNeedKeepTheCells) {
    // NAME "Two words" of sheet 1 referring to A1 (ptgArea3d into an EXTERNSHEET entry that
    // does not exist), then one with a space and a valid reference.
    auto name = [](const QByteArray& text, const QByteArray& tokens) {
        return Rec(rec::kName, Bytes()
                                   .u16(0)
                                   .u8(0)
                                   .u8(unsigned(text.size()))
                                   .u16(unsigned(tokens.size()))
                                   .u16(0)
                                   .u16(1)
                                   .u32(0)
                                   .u8(0)
                                   .chars8(text)
                                   .raw(tokens));
    };
    // ptgArea3d A1 through EXTERNSHEET entry 5 (missing) and entry 0 (present).
    const QByteArray missing = Bytes().u8(0x3B).u16(5).u16(0).u16(0).u16(0).u16(0);
    const QByteArray present = Bytes().u8(0x3B).u16(0).u16(0).u16(0).u16(0).u16(0);
    const QByteArray externSheet = Rec(rec::kSupBook, Bytes().u16(1).u16(0x0401)) +
                                   Rec(rec::kExternSheet, Bytes().u16(1).u16(0).u16(0).u16(0));
    struct {
        const char* What;
        QByteArray Globals, Sheet;
    } cases[] = {
        {"link table entry out of range", name("Broken", missing), {}},
        {"extern name first", Rec(rec::kExternName, Bytes().zeros(8)), {}},
        {"name with a space", externSheet + name("Two words", present), {}},
        {"drawing", {}, Rec(rec::kObj, Bytes().u16(0x0C).u16(2).u16(0))},
        {"hyperlink", {}, Rec(rec::kHLink, Bytes().zeros(32).u32(0x01))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const QByteArray stream = Bof() + c.Globals + BoundSheet("A") + Eof() + Bof() +
                                  Number(0, 0, 0, 1) + c.Sheet + Number(1, 0, 0, 2) + Eof();
        std::unique_ptr<TXLSFile> f;
        ASSERT_NO_THROW(f = Open(stream));
        EXPECT_EQ(Text(*f, 0, 0, 0), "1");
        EXPECT_EQ(Text(*f, 0, 1, 0), "2");
    }
}

// LibreOffice's BIFF8: Latin-1 texts and sheet name in 8-bit strings, a chart in the sheet;
// the same file with its stream named "BOOK".
TEST(ReaderPeers, LibreOfficeFixtures) {
    for (const char* name : {"lo-latin1-chart.xls", "lo-book-stream.xls"}) {
        SCOPED_TRACE(name);
        TXLSFile f;
        f.OpenFile(QStringLiteral(ORVENDA_FIXTURES_DIR "/xls/") + name);
        TSheet* s = f.Workbook().Sheets().GetSheet(0);
        EXPECT_EQ(s->Name(), QString::fromUtf8("Blätt1"));
        EXPECT_EQ(Text(f, 0, 0, 0), QString::fromUtf8("Äcker"));
        EXPECT_EQ(Text(f, 0, 2, 0), QString::fromUtf8("Größe"));
        EXPECT_EQ(Text(f, 0, 3, 0), QString::fromUtf8("Econômica"));
        EXPECT_EQ(Text(f, 0, 6, 0), QString::fromUtf8("× after the chart"));
        int withValue = 0;
        s->Cells().ForEach([&](const TCell* c) { withValue += c->ValueKind() != vkEmpty; });
        EXPECT_EQ(withValue, 9);
    }
}

}  // namespace
}  // namespace orv::xls
