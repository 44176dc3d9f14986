// Formula tokens to formula text, and the link table the 3-D references and names go through.
#include <gtest/gtest.h>

#include "ReaderTestBytes.h"
#include "xls/XLSError.h"
#include "xls/XLSFormula.h"
#include "xls/XLSLinkTable.h"

namespace orv::xls {
namespace {

using test::Bytes;

// A workbook with sheets "Data" and "Лист 1", an external book, and one defined name "Rate".
TXLSLinkTable Links() {
    // Entries are added in the order the lookups below depend on: local sheets, then SUPBOOKs,
    // then the EXTERNNAME, EXTERNSHEET and NAME records that refer back to them.
    TXLSLinkTable t;
    t.AddLocalSheetName(QStringLiteral("Data"));
    t.AddLocalSheetName(QStringLiteral("Лист 1"));
    t.AddSupBook(TByteCursor(Bytes().u16(2).u16(0x0401)), 1251);
    // The external book, whose sheet S and name Ext the 3-D cases print as '[Book.xls]S'.
    t.AddSupBook(TByteCursor(Bytes()
                                 .u16(1)
                                 .u16(9)
                                 .u8(0)
                                 .chars8("\x01"
                                         "Book.xls")
                                 .xlstr("S", false)),
                 1251);
    // This EXTERNNAME belongs to the preceding SUPBOOK, Book.xls. Adding one before any SUPBOOK
    // fails, as MalformedRecordsFail checks.
    t.AddExternName(TByteCursor(Bytes().u16(0).u32(0).u8(3).u8(0).chars8("Ext")), 1251);
    // 0: Data, 1: Data..Лист 1, 2: the external sheet S
    t.AddExternSheet(
        TByteCursor(Bytes().u16(3).u16(0).u16(0).u16(0).u16(0).u16(0).u16(1).u16(1).u16(0).u16(0)));
    // Defines the name Rate, whose formula is a 3-D reference through EXTERNSHEET entry 0. That is
    // why the LinkTable test gives it sheet index 0.
    t.AddName(TByteCursor(Bytes()
                              .u16(0)
                              .u8(0)
                              .u8(4)
                              .u16(7)
                              .u16(0)
                              .u16(0)
                              .u32(0)
                              .u8(0)
                              .chars8("Rate")
                              .u8(0x3A)
                              .u16(0)
                              .u16(0)
                              .u16(0)),
              1251);
    return t;
}

QByteArray Ref(int row, int col, bool rowRel = true, bool colRel = true) {
    // Row and column are zero-based, and the top two bits of the column word mark them as
    // relative. Ref(2, 1) therefore prints as B3, and as $B$3 with both flags cleared.
    return Bytes().u8(0x24).u16(row).u16(col | (rowRel ? 0x8000 : 0) | (colRel ? 0x4000 : 0));
}

TEST(Formula, TokensToText) {
    const TXLSLinkTable links = Links();
    // The character given here separates function arguments, as "=ROUND(A1;1.5)" shows.
    TPtgParser p(links, QLatin1Char(';'));
    struct Case {
        QByteArray Tokens;
        const char* Text;
    } cases[] = {
        {Ref(2, 1), "=B3"},
        {Ref(2, 1, false, false), "=$B$3"},
        {Bytes().u8(0x25).u16(0).u16(1).u16(0xC000).u16(0xC001).u8(0x22).u8(1).u16(4),
         "=SUM(A1:B2)"},
        {Bytes().u8(0x1E).u16(1).u8(0x1E).u16(2).u8(0x03).u8(0x15).u8(0x1E).u16(3).u8(0x05),
         "=(1+2)*3"},
        {Bytes().raw(Ref(0, 0)).u8(0x1F).f64(1.5).u8(0x21).u16(27), "=ROUND(A1;1.5)"},
        {Bytes().u8(0x17).u8(3).u8(0).chars8("a\"b"), "=\"a\"\"b\""},
        {Bytes().u8(0x1D).u8(1).u8(0x1C).u8(0x07).u8(0x0B), "=TRUE=#DIV/0!"},
        {Bytes().u8(0x3A).u16(1).u16(0).u16(0xC000), "='Data:Лист 1'!A1"},
        {Bytes().u8(0x5A).u16(2).u16(4).u16(0x0002), "='[Book.xls]S'!$C$5"},
        {Bytes().u8(0x23).u32(1).u8(0x1E).u16(2).u8(0x05), "=Rate*2"},
        {Bytes().u8(0x39).u16(2).u16(1).u16(0), "='[Book.xls]S'!Ext"},
        {Bytes().raw(Ref(0, 0)).u8(0x14).u8(0x13), "=-A1%"},
    };
    for (const Case& c : cases) {
        QString text;
        // The first three arguments are the sheet, row and column; they only matter for shared
        // formulas, so they are zero here.
        EXPECT_EQ(p.GetFormula(0, 0, 0, 0, c.Tokens, text), TPtgParser::prOk) << c.Text;
        EXPECT_EQ(text, QString::fromUtf8(c.Text));
    }
}

// Each failure has its own result code and leaves the output string untouched, which the "kept"
// value checks.
TEST(Formula, WhatItDoesNotKnowFailsCleanly) {
    const TXLSLinkTable links = Links();
    TPtgParser p(links, QLatin1Char(','));
    struct Case {
        QByteArray Tokens;
        int Result;
    } cases[] = {
        {Bytes().u8(0x18).u8(1), TPtgParser::prUnknownToken},
        {Bytes().u8(0x20).zeros(7), TPtgParser::prUnknownToken},   // array constant
        {Bytes().u8(0x21).u16(4), TPtgParser::prUnknownFunction},  // SUM has no fixed count
        {Bytes().u8(0x22).u8(1).u16(900), TPtgParser::prUnknownFunction},
        {Bytes().u8(0x24).u16(1), TPtgParser::prTruncated},
        {Bytes().u8(0x1E).u16(1).u8(0x1E).u16(2), TPtgParser::prStackError},
        {Bytes().u8(0x03), TPtgParser::prStackError},
        {Bytes().u8(0x3A).u16(9).u16(0).u16(0), TPtgParser::prBadReference},
        {Bytes().u8(0x23).u32(5), TPtgParser::prBadReference},
        {Bytes().u8(0x01).u16(0).u16(0), TPtgParser::prNoSharedFormula},
    };
    for (const Case& c : cases) {
        QString text = QStringLiteral("kept");
        EXPECT_EQ(p.GetFormula(0, 0, 0, 0, c.Tokens, text), c.Result) << c.Tokens.toHex().data();
        EXPECT_EQ(text, QStringLiteral("kept"));
    }
}

// Shared formula tokens hold offsets, not addresses. For the cell at row 6, column 2, a row offset
// of 0 and a column offset of −2 (0xFE with both relative flags) resolve to A7, while the absolute
// $B$1 is printed as it is.
TEST(Formula, SharedFormulasAreReadRelativeToEachCell) {
    const TXLSLinkTable links = Links();
    TPtgParser p(links, QLatin1Char(';'));
    // Rows 4..9 of column C share "=A(row)+$B$1": a relative reference one row up... as offsets
    // 0 rows and -2 columns, and an absolute one.
    const QByteArray tokens =
        Bytes().u8(0x2C).u16(0).u16(0xC000 | 0xFE).u8(0x24).u16(0).u16(1).u8(0x03);
    // Registered for sheet 0, covering rows 4 to 9 of column 2. A cell's 0x01 token carries the
    // anchor, row 4 and column 2, that finds it.
    p.AddSharedFormula(
        0, TByteCursor(
               Bytes().u16(4).u16(9).u8(2).u8(2).u16(0).u16(unsigned(tokens.size())).raw(tokens)));
    QString text;
    ASSERT_EQ(p.GetFormula(0, 6, 2, 0, Bytes().u8(0x01).u16(4).u16(2), text), 0);
    EXPECT_EQ(text, QStringLiteral("=A7+$B$1"));
    EXPECT_EQ(p.GetFormula(1, 6, 2, 0, Bytes().u8(0x01).u16(4).u16(2), text),
              TPtgParser::prNoSharedFormula);  // registered for another sheet
}

TEST(LinkTable, NamesWithTheirRectanglesAndSheets) {
    TXLSLinkTable t = Links();
    // A built-in print area of sheet 2 (itab 2): Лист 1!A1:C10.
    t.AddName(TByteCursor(Bytes()
                              .u16(0x20)
                              .u8(0)
                              .u8(1)
                              .u16(11)
                              .u16(0)
                              .u16(2)
                              .u32(0)
                              .u8(0)
                              .u8(6)
                              .u8(0x3B)
                              .u16(0)
                              .u16(0)
                              .u16(9)
                              .u16(0)
                              .u16(2)),
              1251);
    // A hidden name is kept unparsed.
    t.AddName(TByteCursor(Bytes().u16(0x01).u8(0).u8(1).u16(0).u16(0).u16(0).u32(0).u8(0).u8('h')),
              1251);
    // Names are kept in the order they were added: Rate, the print area, then the hidden name.
    const auto& names = t.LocalNames();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0].Name, QStringLiteral("Rate"));
    EXPECT_EQ(names[0].SheetIndex, 0);  // global: the sheet its reference names
    ASSERT_EQ(names[0].Rects.size(), 1u);
    EXPECT_EQ(names[1].BuiltIn, binPrintArea);
    // The print area was given itab 2 and lands on sheet index 1, the second local sheet.
    EXPECT_EQ(names[1].SheetIndex, 1);
    ASSERT_EQ(names[1].Rects.size(), 1u);
    // Both bounds are zero-based, matching A1:C10.
    EXPECT_EQ(names[1].Rects[0].RowTo, 9);
    EXPECT_EQ(names[1].Rects[0].ColTo, 2);
    EXPECT_FALSE(names[2].Parsed);
    EXPECT_TRUE(names[2].Name.isEmpty());
    EXPECT_EQ(names[2].SheetIndex, 0);

    // Clearing the local document drops names and local sheet names but keeps the three
    // EXTERNSHEET entries.
    t.ClearLocalDocument();
    EXPECT_TRUE(t.LocalNames().empty());
    EXPECT_TRUE(t.LocalSheetNames().isEmpty());
    EXPECT_EQ(t.ExternSheets().size(), 3u);
}

TEST(LinkTable, MalformedRecordsFail) {
    // Yields true only when the call throws an EXLSError carrying the link-table code; a call that
    // returns normally yields false.
    auto fails = [](auto&& add) {
        try {
            add();
        } catch (const EXLSError& e) {
            return e.ErrorCode() == EXLS_INVALIDLINKTABLE;
        }
        return false;
    };
    EXPECT_TRUE(fails([] {
        TXLSLinkTable t;
        t.AddExternName(TByteCursor(Bytes().zeros(9)), 1251);  // before any SUPBOOK
    }));
    EXPECT_TRUE(fails([] {
        TXLSLinkTable t;
        t.AddExternSheet(TByteCursor(Bytes().u16(2).zeros(6)));  // announces 2, holds 1
    }));
    EXPECT_TRUE(fails([] {
        TXLSLinkTable t;  // a name referring to EXTERNSHEET entry 0 of an empty table
        t.AddName(TByteCursor(Bytes()
                                  .u16(0)
                                  .u8(0)
                                  .u8(1)
                                  .u16(7)
                                  .u16(0)
                                  .u16(0)
                                  .u32(0)
                                  .u8(0)
                                  .u8('x')
                                  .u8(0x3A)
                                  .u16(0)
                                  .u16(0)
                                  .u16(0)),
                  1251);
    }));
    TXLSLinkTable t;
    // A record too short to hold a count, or one announcing zero entries, is skipped without
    // throwing.
    t.AddExternSheet(TByteCursor(Bytes().u8(1)));   // too short: nothing
    t.AddExternSheet(TByteCursor(Bytes().u16(0)));  // no entries: nothing
    EXPECT_TRUE(t.ExternSheets().empty());
}

}  // namespace
}  // namespace orv::xls
