/*
 * Checks the table of format strings and the table of byte records behind workbook style data.
 * TFormatStrings starts with 36 built-in entries whose positions differ from their identifiers. It
 * hands out identifiers from 164 upward for added formats, and lets a format with a given
 * identifier either replace a built-in text or be appended. TVirtualDataTable stores byte records,
 * finds them by exact content, and can keep duplicates at their own positions.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "xls/VDataTable.h"
#include "xls/XLSFormatStr.h"

using namespace orv::xls;

namespace {

// Positions and identifiers diverge: position 4 holds identifier 5 and position 26 holds
// identifier 4. Callers must map between them with GetIndexByIfmt or GetFormat rather than use one
// as the other.
TEST(FormatStrings, BuiltInPositions) {
    const TFormatStrings t;
    EXPECT_EQ(t.FormatsCount(), 36);
    EXPECT_EQ(t.MaxIfmt(), 49);
    struct {
        int position;
        int ifmt;
        const char* text;
    } cases[] = {
        {0, 0, "General"},
        {3, 3, "#,##0"},
        {4, 5, "($#,##0_);($#,##0)"},
        {12, 13, "# ?\?/??"},
        {13, 14, "mm/dd/yy"},
        {21, 22, "mm/dd/yy h:mm"},
        {22, 42, "_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)"},
        {24, 44, "_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"??_);_(@_)"},
        {26, 4, "#,##0.00"},
        {31, 45, "mm:ss"},
        {35, 49, "@"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(t.GetFormat(c.position).ifmt, c.ifmt) << c.position;
        EXPECT_EQ(t.GetFormat(c.position).FormatString, QString::fromLatin1(c.text)) << c.position;
        EXPECT_EQ(t.GetIndexByIfmt(c.ifmt), c.position);
    }
    // Identifiers 23 to 36 are not built in.
    for (int id = 23; id <= 36; ++id) EXPECT_EQ(t.GetIndexByIfmt(id), -1) << id;
    // An identifier missing from the table gives empty text, whereas GetFormat on a bad position
    // throws std::out_of_range.
    EXPECT_EQ(t.GetFormatByIfmt(30), "");
    EXPECT_THROW(t.GetFormat(36), std::out_of_range);
    EXPECT_THROW(t.GetFormat(-1), std::out_of_range);
}

TEST(FormatStrings, AddingFormats) {
    TFormatStrings t;
    // An added format takes the first position after the 36 built-ins and the first own
    // identifier, 164.
    EXPECT_EQ(t.AddFormat("0.000"), 36);
    EXPECT_EQ(t.GetFormat(36).ifmt, 164);
    EXPECT_EQ(t.AddFormat("0.0000"), 37);
    EXPECT_EQ(t.GetFormat(37).ifmt, 165);
    // Finding is by exact text.
    EXPECT_EQ(t.AddOrFindFormat("0.00"), 2);
    EXPECT_EQ(t.AddOrFindFormat("0.000"), 36);
    // A text that is not found is appended, and both counters carry on: position 38, identifier
    // 166.
    EXPECT_EQ(t.AddOrFindFormat("0.00000"), 38);
    EXPECT_EQ(t.GetFormat(38).ifmt, 166);
}

TEST(FormatStrings, FormatRecordsReplaceOrAppend) {
    TFormatStrings t;
    // Identifier 14 is built in at position 13, so its text is replaced in place and the count
    // stays 36.
    EXPECT_EQ(t.AddFormatAndIfmt("dd.mm.yyyy", 14), 13);
    EXPECT_EQ(t.GetFormatByIfmt(14), "dd.mm.yyyy");
    EXPECT_EQ(t.FormatsCount(), 36);
    EXPECT_EQ(t.AddFormatAndIfmt("0.0", 200), 36);
    EXPECT_EQ(t.MaxIfmt(), 200);
    EXPECT_EQ(t.GetIndexByIfmt(200), 36);
    // A lower identifier does not lower the maximum; the next own format follows the maximum.
    EXPECT_EQ(t.AddFormatAndIfmt("0.00;-0.00", 170), 37);
    EXPECT_EQ(t.MaxIfmt(), 200);
    // The next own identifier is MaxIfmt + 1, which is 201 here, not 171.
    EXPECT_EQ(t.GetFormat(t.AddFormat("#")).ifmt, 201);
}

QByteArray Rec(const char* s) { return QByteArray(s); }

TEST(VirtualDataTable, FindsRecordsByTheirBytes) {
    TVirtualDataTable t;
    EXPECT_EQ(t.FindItem(Rec("abc")), -1);
    EXPECT_EQ(t.AddItem(Rec("abc")), 0);
    EXPECT_EQ(t.AddItem(Rec("xyz")), 1);
    // Equal bytes return the existing position instead of being appended again.
    EXPECT_EQ(t.AddItem(Rec("abc")), 0);
    EXPECT_EQ(t.Count(), 2);
    // Duplicates keep their own positions; the first equal one is found.
    EXPECT_EQ(t.AddItemWithDuplicates(Rec("xyz")), 2);
    EXPECT_EQ(t.AddItemWithDuplicates(Rec("xyz")), 3);
    EXPECT_EQ(t.FindItem(Rec("xyz")), 1);
    EXPECT_EQ(t.GetItem(3), Rec("xyz"));
    // Unchanged: the old record's position; changed: the new record's (added when missing).
    EXPECT_EQ(t.ChangeItem(Rec("xyz"), Rec("xyz")), 1);
    EXPECT_EQ(t.ChangeItem(Rec("xyz"), Rec("abc")), 0);
    // A new record not yet stored is appended at position 4, after the four records already held.
    EXPECT_EQ(t.ChangeItem(Rec("xyz"), Rec("new")), 4);
    EXPECT_THROW(t.GetItem(5), std::out_of_range);
    t.Clear();
    EXPECT_EQ(t.Count(), 0);
    EXPECT_EQ(t.FindItem(Rec("abc")), -1);
    EXPECT_EQ(t.AddItem(Rec("xyz")), 0);
}

TEST(VirtualDataTable, ManyRecordsStayFindable) {
    TVirtualDataTable t;
    // i % 20000 makes every value appear twice. FindItem must still return the first copy, whose
    // position equals i.
    for (int i = 0; i < 40000; ++i) t.AddItemWithDuplicates(QByteArray::number(i % 20000));
    EXPECT_EQ(t.Count(), 40000);
    for (int i = 0; i < 20000; i += 997) EXPECT_EQ(t.FindItem(QByteArray::number(i)), i);
}

}  // namespace
