// The total tax and the total attributes of the book element.
#include "BookFixture.h"
#include "book/TypedTotal.h"

namespace orv {
namespace {

class TotalsTest : public BookTest {};

TEST_F(TotalsTest, TotalTaxText) {
    const struct {
        int DataType;
        const char* Typed;
        QStringList Values;
        const char* Total;
        std::vector<const char*> Log;
    } cases[] = {
        {0, "0", {"100,10", "200.20"}, "300.3", {}},
        {0, "0", {"0,125"}, "0.12", {}},  // a tie goes to the even neighbour
        {0, "0", {"0,375"}, "0.38", {}},
        {0, "0", {}, "0", {}},
        {0, "junk", {" 1 000,50 ", "", "1\u00A0000"}, "2000.5", {}},
        {0, "0", {"-5,5", "1,25"}, "-4.25", {}},
        {0, "0", {"abc", "5", "1,2,3"}, "5", {}},  // left out, said by the lines
        {1, "1000", {"10", "20"}, "1030", {}},
        {1, " 1 000,50 ", {"10"}, "1010.5", {}},
        {1, "1000.5", {}, "1000.5", {}},
        {1, "1 000 000", {"10"}, "10", {"Не могу добавить \"1 000 000\"."}},
        {1, "", {"7"}, "7", {"Не могу добавить \"\"."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed + std::string(" ") + c.Values.join(U("|")).toStdString());
        // The fixture's log and warnings persist between cases, so they are cleared before each
        // new book.
        Log.Clear();
        Prompts.Warnings.clear();
        Make(0, false, c.DataType);
        // For data type 1 the typed total is added to the lines: 1000 + 10 + 20 = 1030. A typed
        // total that cannot be added, such as "1 000 000" or "", is logged once and counted as one
        // error, and the sum keeps only the lines.
        EXPECT_EQ(TaxTotal(TextList(c.Values), U(c.Typed)), U(c.Total));
        QStringList expected;
        for (const char* l : c.Log) expected << U(l);
        EXPECT_EQ(Log.Lines(), expected);
        EXPECT_EQ(Book->ErrCount(), int(c.Log.size()));
        EXPECT_TRUE(Prompts.Warnings.isEmpty());
    }
}

// A tax text that is no number opens no box: a line with a number had it said by its own
// check; one without (its checks never ran) is named once, by its place and the column.
TEST_F(TotalsTest, TaxTextsThatAreNoNumbersAreSaidOnlyWhereTheLineDidNot) {
    // The book is built here rather than by Make so it can be given a BookProblems list to fill.
    BookProblems problems;
    Book = std::make_unique<TBookWriter>(
        Path(), 0, false, BookFormatOf(Settings),
        BookContext{Settings, Log, Prompts, Regional, Divider, &problems});
    const TextList numbers(QStringList{U("1"), U(""), U("3"), U(" ")});
    EXPECT_EQ(TaxTotal(TextList(QStringList{U("-"), U("без НДС"), U("5"), U("7")}),
                                 U("0"), &numbers),
              U("12"));
    // The message shows the place 1-based ("Строка книги 2"), while the problem item below keeps
    // the 0-based index 1.
    EXPECT_EQ(Log.Lines(), QStringList{U("Строка книги 2 (без номера), графа 15: \"без НДС\" не "
                                         "является числом и не вошло в итоговую сумму НДС.")});
    EXPECT_EQ(Book->ErrCount(), 1);
    ASSERT_EQ(problems.Items.size(), 1u);
    EXPECT_EQ(problems.Items[0].Line, 1);
    EXPECT_EQ(problems.Items[0].Columns, std::vector<int>{15});
    EXPECT_TRUE(Prompts.Warnings.isEmpty());
}

// The typed total is refused before the book is read exactly when the totals would say it: the
// sum cannot add it, or its attribute cannot be written.
TEST_F(TotalsTest, TypedTotalAcceptedWhereTheTotalsTakeIt) {
    const struct {
        const char* Typed;
        bool Accepted;
    } cases[] = {
        {"0", true},
        {"1000", true},
        {" 1000,50 ", true},
        {"1000.5", true},
        {"-12,3", true},
        {"", false},
        {"abc", false},
        {"1 000", false},
        {"1 000 000", false},
        {"1,2,3", false},
        {"12,345", false},
        {"1e3", false},
        {"1.5.", false},
        {"99999999999999999,99", true},
        {"999999999999999999", false},
    };
    // Each typed text is judged two ways: by TypedTotalTaxAccepted before the book is read, and by
    // the log after the totals are written for data type 1. The log must be empty exactly when the
    // text is accepted. 17 integer digits with 2 decimals pass, while 18 digits exceed the 19.2
    // format.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        EXPECT_EQ(TypedTotalTaxAccepted(U(c.Typed), Regional.DecimalSeparator), c.Accepted);
        Log.Clear();
        Make(0, false, 1);
        WriteTotals(TaxTotal(TextList(QStringList{U("0")}), U(c.Typed)), U(c.Typed));
        EXPECT_EQ(Log.Lines().isEmpty(), c.Accepted) << Log.Lines().join(U("\n")).toStdString();
    }
}

// Values are summed as exact decimals. 10000 times 12 345 678,91 is exactly 123456789100, and 0,1
// + 0,2 − 0,3 is 0. Exponents such as 1e3 are read. In the tie cases 0,005 goes to 0 and 0,015 to
// 0.02. 0,0050001 lies above the tie and gives 0.01. A 21-digit total is still written in full.
TEST_F(TotalsTest, ExactAtAnySize) {
    const struct {
        int DataType;
        const char* Typed;
        QStringList Values;
        const char* Total;
    } cases[] = {
        // Binary floating point gave 123456789100.03 and 1E15.
        {0, "0", QStringList(10000, U("12 345 678,91")), "123456789100"},
        {0, "0", {U("999 999 999 999 999,99"), U("0,02")}, "1000000000000000.01"},
        {0, "0", {U("0,1"), U("0,2"), U("-0,3")}, "0"},
        {0, "0", {U("0,005")}, "0"},  // a tie goes to the even neighbour
        {0, "0", {U("0,015")}, "0.02"},
        {0, "0", {U("0,0050001")}, "0.01"},
        {0, "0", {U("-0,005")}, "0"},  // no "-0"
        {0, "0", {U("1e3"), U("2,5E-1")}, "1000.25"},
        {0, "0", {U("100000000000000000000")}, "100000000000000000000"},
        {1, "99999999999999999,99", {U("0,01")}, "100000000000000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Total);
        Log.Clear();
        Make(0, false, c.DataType);
        EXPECT_EQ(TaxTotal(TextList(c.Values), U(c.Typed)), U(c.Total));
        EXPECT_EQ(Log.Lines(), QStringList());
        EXPECT_TRUE(Prompts.Warnings.isEmpty());
    }
}

// A blank total writes no attribute. A 20-digit total does not fit the 19.2 format and is logged
// with №0, as no line was written. For data type 1 the typed total goes to СумНДСИтКПк and the sum
// to СумНДСИтП1Р8. A typed total with inner spaces is logged and left out, while surrounding
// spaces are trimmed. Forced with SetFormWithErrors, an empty typed total is still written as an
// empty attribute, with no log line.
TEST_F(TotalsTest, SummaryAttributes) {
    const struct {
        int DataType;
        bool Forced;
        const char* Total;
        const char* Typed;
        const char* Book;  // the book element's outline line
        std::vector<const char*> Log;
    } cases[] = {
        {0, false, "300.3", "0", "КнигаПокуп СумНДСВсКПк=\"300.3\"", {}},
        {0, false, " ", "0", "КнигаПокуп", {}},
        {0,
         false,
         "12345678901234567890",
         "0",
         "КнигаПокуп",
         {"№0: Строка \"12345678901234567890\" не может быть приведена к числовому формату "
          "19.2!"}},
        {1, false, "1030", "1000", "КнигаПокупДЛ СумНДСИтКПк=\"1000\" СумНДСИтП1Р8=\"1030\"", {}},
        {1,
         false,
         "1010.5",
         "1 000,50",
         "КнигаПокупДЛ СумНДСИтП1Р8=\"1010.5\"",
         {"№0: Строка \"1 000,50\" не может быть отформатирована как число - в ней содержатся "
          "пробелы!"}},
        {1, false, "10", " 1000,5 ", "КнигаПокупДЛ СумНДСИтКПк=\"1000.5\" СумНДСИтП1Р8=\"10\"", {}},
        {1, true, "7", "", "КнигаПокупДЛ СумНДСИтКПк=\"\" СумНДСИтП1Р8=\"7\"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Total) + "/" + c.Typed);
        Log.Clear();
        Make(0, false, c.DataType);
        Book->SetFormWithErrors(c.Forced);
        WriteTotals(U(c.Total), U(c.Typed));
        QStringList expected;
        for (const char* l : c.Log) expected << U(l);
        EXPECT_EQ(Log.Lines(), expected);
        // value(2) is the third outline line, after the file and document elements: the book
        // element with its attributes.
        EXPECT_EQ(SavedOutline().split(QLatin1Char('\n')).value(2), U("    ") + U(c.Book));
    }
}

TEST_F(TotalsTest, MessagesCarryTheLastLineNumber) {
    Make();
    Line l;
    l.No = U("7");
    ASSERT_TRUE(Write(l));
    l.No = QString();
    EXPECT_FALSE(Write(l));
    WriteTotals(U("1 0"));
    EXPECT_EQ(Log.Lines().last(),
              U("№7: Строка \"1 0\" не может быть отформатирована как число - в ней содержатся "
                "пробелы!"));
}

}  // namespace
}  // namespace orv
