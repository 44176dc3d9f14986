/*
 * Builds binary spreadsheet records by hand and checks three decoders against them:
 * DecodeHyperlink for HLINK records, DecodeDataValidation for DV records, and the drawing
 * collector that joins drawing records, OBJ, TXO and NOTE records into sheet pictures and cell
 * comments. Small builders make each record with the Bytes writer, and drawing records nest atoms
 * inside containers in the order the reader walks them. Validations and drawings are also read
 * through TXLSFile::OpenBytes on a one-sheet compound file. Those runs show that a bad record is
 * skipped and the rest of the sheet is still read.
 */
#include <gtest/gtest.h>

#include "ReaderTestBytes.h"
#include "xls/XLSDrawing.h"
#include "xls/XLSError.h"
#include "xls/XLSFile.h"
#include "xls/XLSHyperlink.h"
#include "xls/XLSReader.h"
#include "xls/XLSValidation.h"

namespace orv::xls {
namespace {

using namespace test;

// Each moniker is a 16-byte class identifier written as raw bytes; the decoder chooses the target
// kind by matching it, and one it does not know fails.
const QByteArray kUrlMoniker = QByteArray::fromHex("E0C9EA79F9BACE118C8200AA004BA90B");
const QByteArray kFileMoniker = QByteArray::fromHex("0303000000000000C000000000000046");

// The head of an HLINK record for B3:C4 with the given hyperlink flags.
Bytes HLinkHead(uint32_t flags) {
    Bytes b;
    // Rows 2 to 3 and columns 1 to 2, zero-based, which is B3:C4; then 16 zero bytes, the number 2
    // and the flags, 32 bytes of head in all.
    b.u16(2).u16(3).u16(1).u16(2).zeros(16).u32(2).u32(flags);
    return b;
}
Bytes& HString(Bytes& b, const QString& s) {
    // Writes a counted UTF-16 string whose count includes the terminating zero, so "Data!B5" is
    // written as 8, then seven characters and a zero unit.
    return b.u32(unsigned(s.size() + 1)).chars16(s).u16(0);
}

TEST(Hlink, DecodesTheKindsOfTarget) {
    // After the head come the display name, the URL moniker identifier, the byte length of the
    // URL, and the URL with trailing bytes.
    Bytes url = HLinkHead(0x17);
    HString(url, QStringLiteral("сайт"));
    // The URL's 15 characters plus its terminator are 16 UTF-16 units, or 32 bytes, and the 24
    // trailing zero bytes bring the declared length to 56.
    url.raw(kUrlMoniker).u32(2 * 16 + 24).chars16("http://nalog.ru").u16(0).zeros(24);
    const THyperlinkData u = DecodeHyperlink(TByteCursor(url.B), 1251);
    EXPECT_EQ(u.Kind, hlkURL);
    EXPECT_EQ(u.Target, QStringLiteral("http://nalog.ru"));
    EXPECT_EQ(u.DisplayName, QStringLiteral("сайт"));
    EXPECT_EQ(u.RowFirst, 2);
    EXPECT_EQ(u.ColLast, 2);

    Bytes file = HLinkHead(0x09);
    // A file moniker with no display name; the count 1 matches the single "..\\" the target starts
    // with, and 8 is the byte length of "book.xl" with its zero byte; the location string follows
    // the moniker.
    file.raw(kFileMoniker)
        .u16(1)
        .u32(8)
        .chars8("book.xl")
        .u8(0)
        .u16(0xFFFF)
        .u16(0xDEAD)
        .zeros(20)
        .u32(0);
    HString(file, QStringLiteral("Лист1!A1"));
    const THyperlinkData f = DecodeHyperlink(TByteCursor(file.B), 1251);
    EXPECT_EQ(f.Kind, hlkFile);
    // The target joins the file path and the location with '#'.
    EXPECT_EQ(f.Target, QStringLiteral("..\\book.xl#Лист1!A1"));

    // With only a location after the head, that string alone is the target.
    Bytes place = HLinkHead(0x08);
    HString(place, QStringLiteral("Data!B5"));
    const THyperlinkData l = DecodeHyperlink(TByteCursor(place.B), 1251);
    EXPECT_EQ(l.Kind, hlkLocation);
    EXPECT_EQ(l.Target, QStringLiteral("Data!B5"));
}

// Four inputs must each raise the same EXLSError: a moniker identifier matching no kind, a display
// name claiming 100 characters with 5 present, one claiming 0x7FFFFFFF with none present, and 10
// bytes, which is shorter than the 32-byte head.
TEST(Hlink, WhatItCannotDecodeFails) {
    Bytes unknownMoniker = HLinkHead(0x01);
    unknownMoniker.zeros(16).u32(4);
    Bytes cut = HLinkHead(0x10);
    cut.u32(100).chars16("short");
    Bytes huge = HLinkHead(0x10);
    huge.u32(0x7FFFFFFF);
    for (const QByteArray& data : {unknownMoniker.B, cut.B, huge.B, QByteArray(10, '\0')}) {
        try {
            DecodeHyperlink(TByteCursor(data), 1251);
            ADD_FAILURE();
        } catch (const EXLSError& e) {
            EXPECT_STREQ(e.what(), "Invalid data. Error in hyperlink.");
        }
    }
}

// Writes a DV record in this order: the flag word, then prompt title, error title, prompt and
// error text, then two formulas and the cell ranges.
TEST(Dv, DecodesAndTheReaderGivesFormulaText) {
    Bytes dv;
    // The flag word comes back as Type 3 plus the three true flags checked below.
    dv.u32(0x03 | 0x80 | 0x100 | (1u << 18))
        .xlstr("Код", true)
        .u16(1)
        .u8(0)
        .u8(0)  // an unset title: one zero character
        .xlstr("x", false)
        .u16(1)
        .u8(0)
        .u8(0);
    // First formula: 8 bytes of tokens after two words, made of one token byte, the length 5, a
    // flag byte and the five characters, so 1 + 1 + 1 + 5 = 8; the reader shows the zero between
    // 01 and 02 as a ';' list separator.
    dv.u16(8).u16(0).u8(0x17).u8(5).u8(0).chars8(
        QByteArray("01\0"
                   "02",
                   5));
    // An empty second formula.
    dv.u16(0).u16(0);
    // One range: rows 1 to 8 in column 1.
    dv.u16(1).u16(1).u16(8).u16(1).u16(1);
    const TDVData d = DecodeDataValidation(TByteCursor(dv.B), 1251);
    EXPECT_EQ(d.Type, 3);
    EXPECT_TRUE(d.ExplicitList);
    EXPECT_TRUE(d.AllowBlank);
    EXPECT_TRUE(d.ShowInputMessage);
    EXPECT_EQ(d.PromptTitle, QStringLiteral("Код"));
    EXPECT_TRUE(d.ErrorTitle.isEmpty());
    EXPECT_EQ(d.Prompt, QStringLiteral("x"));
    ASSERT_EQ(d.Ranges.size(), 1u);
    EXPECT_EQ(d.Ranges[0].RowLast, 8);

    TXLSFile f;
    f.OpenBytes(CompoundFile(OneSheetBook({}, Rec(rec::kDV, dv.B))));
    TCellValidations& v = f.Workbook().Sheets().GetSheet(0)->CellValidations();
    ASSERT_EQ(v.Count(), 1);
    EXPECT_EQ(v.Item(0).Formula1, QStringLiteral("=\"01;02\""));
    EXPECT_EQ(v.Item(0).Ranges.GetRect(0).RowTo, 8);

    // A validation cut short is passed over; the read goes on.
    dv.B.chop(4);
    // chop(4) cut off the two column words of the range, so this DV record fails to decode and is
    // skipped, while the NUMBER cell after it is still read.
    TXLSFile g;
    g.OpenBytes(CompoundFile(OneSheetBook({}, Rec(rec::kDV, dv.B) + Number(0, 0, 0, 1))));
    EXPECT_EQ(g.Workbook().Sheets().GetSheet(0)->CellValidations().Count(), 0);
    EXPECT_TRUE(g.DataFromFile());
}

// ---- drawings

QByteArray Atom(uint16_t verInst, uint16_t type, const QByteArray& body) {
    // An 8-byte drawing record header (version and instance word, type, body length) followed by
    // the body.
    return Bytes().u16(verInst).u16(type).u32(unsigned(body.size())).raw(body);
}
QByteArray Container(uint16_t type, const QByteArray& body) { return Atom(0x000F, type, body); }

QByteArray DrawingGroup(const QByteArray& png) {
    const QByteArray blip = Atom(0x6E00, 0xF01E, Bytes().zeros(17).raw(png));
    const QByteArray bse = Atom(0x0062, 0xF007,
                                Bytes()
                                    .u8(6)
                                    .u8(6)
                                    .zeros(18)
                                    .u32(unsigned(blip.size()))
                                    .u32(1)
                                    .u32(0)
                                    .u8(0)
                                    .u8(0)
                                    .u8(0)
                                    .u8(0)
                                    .raw(blip));
    // Entries are numbered from 1 in order, so this empty one is number 1 and the PNG entry after
    // it is number 2, the one the picture shape below names; number 3, used in the failing test,
    // does not exist.
    const QByteArray empty = Atom(0x0002, 0xF007, Bytes().zeros(36));
    return Container(0xF000, Atom(0, 0xF006, Bytes().zeros(16)) + Container(0xF001, empty + bse));
}

// dx offsets are in 1024ths of a column width and dy offsets are in 256ths of a row height: 512 in
// a 64-pixel column is 32 pixels, and 128 in a 17-pixel row is 8.5.
QByteArray Anchor(int col1, int dx1, int row1, int dy1, int col2, int dx2, int row2, int dy2) {
    return Atom(
        0, 0xF010,
        Bytes().u16(2).u16(col1).u16(dx1).u16(row1).u16(dy1).u16(col2).u16(dx2).u16(row2).u16(dy2));
}
// The shape type is shifted above the low four bits of the first header word.
QByteArray Shape(uint16_t type, uint32_t id, const QByteArray& rest) {
    return Container(0xF004,
                     Atom(uint16_t(0x0002 | type << 4), 0xF00A, Bytes().u32(id).u32(0xA00)) + rest);
}
// An OBJ record whose first subrecord, 0x15 with 18 bytes, carries the object type and id (2 + 2 +
// 2 + 12 = 18); the closing four zero bytes end it.
QByteArray Obj(uint16_t type, uint16_t id) {
    return Rec(rec::kObj, Bytes().u16(0x15).u16(0x12).u16(type).u16(id).u16(0).zeros(12).u32(0));
}

TEST(Drawing, PicturesAndCommentsReachTheSheet) {
    const QByteArray png("\x89PNG fake", 9);
    const QByteArray picture = Shape(
        75, 1025,
        Atom(0x0013, 0xF00B, Bytes().u16(0x4104).u32(2)) + Anchor(1, 512, 2, 128, 3, 0, 4, 0));
    // No OBJ record follows this shape, and it adds no image: only one image is expected.
    const QByteArray unconfirmed = Shape(1, 1026, Anchor(0, 0, 0, 0, 1, 0, 1, 0));
    // The comment box spans columns 5 to 7 and rows 1 to 5, which gives 2 × 64 = 128 pixels wide
    // and 4 × 17 = 68 pixels high.
    const QByteArray comment = Shape(202, 1027, Anchor(5, 0, 1, 0, 7, 0, 5, 0));
    const QByteArray text(
        "\x01"
        "\x1F\x04\x40\x04\x38\x04\x32\x04\x35\x04\x42\x04",
        13);  // Привет
    // The comment text comes in the CONTINUE after the TXO and its formatting runs in the next
    // one; the NOTE ties row 3, column 4 to object 2 and names the author.
    const QByteArray sheet =
        Rec(rec::kMsoDrawing, Container(0xF002, Container(0xF003, picture))) + Obj(8, 1) +
        Rec(rec::kMsoDrawing, unconfirmed) + Rec(rec::kMsoDrawing, comment) + Obj(0x19, 2) +
        Rec(rec::kTxo, Bytes().u16(0x212).u16(0).zeros(6).u16(6).u16(16).u32(0)) +
        Rec(rec::kContinue, text) +
        Rec(rec::kContinue, Bytes().u16(0).u16(0).u32(0).u16(6).u16(0).u32(0)) +
        Rec(rec::kNote, Bytes().u16(3).u16(4).u16(0).u16(2).xlstr("Автор", true).u8(0));
    // The group data is split at byte 40 across MSODRAWINGGROUP and CONTINUE, so the reader must
    // join them before parsing.
    const QByteArray globals = Rec(rec::kMsoDrawingGroup, DrawingGroup(png).left(40)) +
                               Rec(rec::kContinue, DrawingGroup(png).mid(40));
    TXLSFile f;
    f.OpenBytes(CompoundFile(OneSheetBook(globals, sheet)));
    TSheet* s = f.Workbook().Sheets().GetSheet(0);
    ASSERT_EQ(s->Images().Count(), 1);
    const TXLSImage& img = s->Images().Item(0);
    EXPECT_EQ(img.Data, png);
    EXPECT_EQ(img.Column, 1);
    EXPECT_EQ(img.Row, 2);
    EXPECT_EQ(img.OffsetXPx, 32);          // half of a 64-pixel column
    EXPECT_EQ(img.WidthPx, 64 + 64 - 32);  // columns 1 and 2, less the first offset
    EXPECT_EQ(img.HeightPx, 17 + 17 - 9);  // rows 2 and 3, less half of row 2 (8.5 rounds to 9)
    const TCellComment* c = s->CellComments().Find(3, 4);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Text, QStringLiteral("Привет"));
    EXPECT_EQ(c->Author, QStringLiteral("Автор"));
    EXPECT_EQ(c->WidthPx, 128);
    EXPECT_EQ(c->HeightPx, 4 * 17);
    EXPECT_FALSE(c->RichFormat.isEmpty());
}

TEST(Drawing, CollectorRefusesWhatItCannotTake) {
    TMSOData d;
    try {
        // A first subrecord other than the common object data is refused.
        d.AddObject(0, TByteCursor(Bytes().u16(0x0C).u16(2).u16(0)));  // no common object data
        ADD_FAILURE();
    } catch (const EXLSError& e) {
        EXPECT_STREQ(e.what(), "Invalid data. Error in drawing stream.");
    }
    // Group data whose container holds the atom type used inside shapes is refused.
    EXPECT_THROW(d.AddGroupData(Container(0xF001, Atom(0, 0xF00A, Bytes().zeros(8)))), EXLSError);
    // A picture shape whose picture number is not in the group fails the drawing pass: the
    // drawings are left out, the cells read.
    const QByteArray sheet =
        Rec(rec::kMsoDrawing, Shape(75, 1, Atom(0x0013, 0xF00B, Bytes().u16(0x4104).u32(3)))) +
        Obj(8, 1) + Number(0, 0, 0, 5);
    TXLSFile f;
    ASSERT_NO_THROW(f.OpenBytes(CompoundFile(OneSheetBook({}, sheet))));
    EXPECT_EQ(f.Workbook().Sheets().GetSheet(0)->Images().Count(), 0);
    EXPECT_EQ(f.Workbook().Sheets().GetSheet(0)->Cells().FindCell(0, 0)->Value(),
              CellValue::Double(5));
}

TEST(Drawing, AnchorSizeInPixels) {
    const auto col = [](int c) { return c == 1 ? 0 : 100; };  // column 1 hidden
    const auto row = [](int) { return 20; };
    int w = 0, h = 0;
    // Width: 100 + 0 + 100 for columns 0 to 2, plus 256/1024 of column 3 (25), less 512/1024 of
    // column 0 (50), gives 175; height: rows 0 and 1 (40), plus 128/256 of row 2 (10), less 64/256
    // of row 0 (5), gives 45.
    AnchorSizePx({0, 512, 0, 64, 3, 256, 2, 128}, col, row, w, h);
    EXPECT_EQ(w, 100 + 0 + 100 + 25 - 50);
    EXPECT_EQ(h, 20 + 20 + 10 - 5);
}

}  // namespace
}  // namespace orv::xls
