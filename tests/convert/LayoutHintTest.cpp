// The hint that a book looks like the other party layout.
#include <gtest/gtest.h>

#include "convert/LayoutHint.h"
#include "support/TestKit.h"

namespace orv {
namespace {

using test::U;

// Each case fills the invoice cells of book column 3 and sets how many sheet columns book columns
// 3 and 10 span. It then expects the layout the book looks like, and a hint only when that layout
// differs from the chosen one.
TEST(LayoutHint, TheInvoiceCellsDecideAndTheHeaderWhenTheyCannot) {
    const auto G = PartyIdLayout::SeparateColumns;
    const auto C = PartyIdLayout::Combined1C;
    const struct {
        PartyIdLayout Chosen;
        const char* Divider;  // typed
        QStringList Invoices;
        // These count the sheet columns under book columns 3 and 10. In the header, two invoice
        // columns with one seller column read as the combined layout, one with two as the separate
        // layout, and any other pair decides nothing.
        int InvoiceColumns, SellerColumns;
        PartyIdLayout Looks;
    } cases[] = {
        {G, "от", {"1 от 01.02.2021", "2 от 01.02.2021"}, 1, 2, G},
        {G, "от", {"1;01.02.2021", "2;01.02.2021"}, 2, 1, C},
        {G, "от", {"1;", "2;01.02.2021", "3 ОТ 01.02.2021"}, 2, 1, C},  // the most lines
        {G, "от", {"1;01.02.2021", "2 от 01.02.2021"}, 2, 1, G},        // a tie keeps it
        {G, ";", {"1;01.02.2021"}, 2, 1, G},  // the general layout split at ";" as typed
        {C, "от", {"1;01.02.2021"}, 2, 1, C},
        {C, "от", {"1 от 01.02.2021", "2 от 01.02.2021"}, 1, 2, G},
        {C, "", {"1 от 01.02.2021"}, 1, 2, G},  // the default divider
        // No line tells: the header does, when its two signs agree.
        {G, "от", {"1", "2"}, 2, 1, C},
        {C, "от", {"1", "2"}, 1, 2, G},
        {G, "от", {"1"}, 1, 1, G},
        {C, "от", {}, 2, 2, C},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Invoices.join(U("|")).toStdString());
        ColumnTable table;
        InitXMLFields(table);
        table.Column(3).StrValues = TextList(c.Invoices);
        // This holds n copies of the book column number, for example {3, 3} for an invoice spread
        // over two sheet columns.
        table.Column(3).Columns = std::vector<int>(size_t(c.InvoiceColumns), 3);
        table.Column(10).Columns = std::vector<int>(size_t(c.SellerColumns), 10);
        ConversionSettings s;
        s.Layout = c.Chosen;
        s.NumberDateDivider = U(c.Divider);
        s.SourcePath = U("book.xls");
        EXPECT_EQ(LayoutTheBookLooksLike(table, s), c.Looks);
        const QString hint = LayoutHint(table, s);
        // A book that looks like the chosen layout gives an empty hint; otherwise the hint ends by
        // naming the other variant.
        if (c.Looks == c.Chosen) {
            EXPECT_TRUE(hint.isEmpty()) << hint.toStdString();
        } else {
            EXPECT_TRUE(hint.endsWith(
                c.Looks == C ? U("выберите в \"Формат данных\" вариант \"Номер и дата в разных "
                                 "ячейках (1С)\".")
                             : U("выберите в \"Формат данных\" вариант \"Номер и дата в одной "
                                 "ячейке\".")))
                << hint.toStdString();
        }
    }
}

}  // namespace
}  // namespace orv
