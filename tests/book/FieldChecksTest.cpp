/*
 * Tests the field checks for dates, numbers and lengths, and the text normalisation helpers: year
 * completion, splitting at a divider, amounts, operation codes, delimited lists, payment items and
 * the divider taken from settings. Each check case builds a fresh TFieldChecks on the shared
 * MemoryCheckLog, clears the log first, and compares the whole logged lines and the error count.
 * Turning on forming with errors (SetFormWithErrors) changes the answer of some failing cases to
 * true while the message is still logged and counted. The normalisation tests compare results
 * only, and some of them use Qt's own case-insensitive search as the reference.
 */
#include <gtest/gtest.h>

#include "book/FieldChecks.h"
#include "support/TestKit.h"

namespace orv {
namespace {

using test::U;

// One check case: the text, whether forming with errors is on, the expected answer, and every line
// the check logs, in order; an empty list means nothing is logged and the error count stays zero.
struct CheckCase {
    const char* Text;
    bool Forced;
    bool Answer;
    std::vector<const char*> Messages;  // whole lines, in order
};

// ExpectLog requires the error count to equal the number of logged lines, so every message written
// here counts exactly one error.
class ChecksTest : public ::testing::Test {
protected:
    MemoryCheckLog Log;
    // Only the trailing length check uses this checker; the case loops build their own, so each
    // case's count starts at zero.
    TFieldChecks Checks{Log};

    void ExpectLog(const std::vector<const char*>& aLines) {
        QStringList expected;
        for (const char* l : aLines) expected << U(l);
        EXPECT_EQ(Log.Lines(), expected);
        EXPECT_EQ(Checks.ErrCount(), int(aLines.size()));
    }
};

// Messages take the form "№<number set by SetCurNo>: <text><suffix>". A date that does not exist,
// or an empty text, is accepted when forced but still logged. A space gives its own message, and
// when the dots are then out of place a format message follows it.
TEST_F(ChecksTest, CheckDateCases) {
    const CheckCase cases[] = {
        {"01.02.2021", false, true, {}},
        {"29.02.2024", false, true, {}},
        {"29.02.2023",
         false,
         false,
         {"№7: Дата \"29.02.2023\" не существует: нет такого дня "
          "в этом месяце. (x)"}},
        {"31.02.2021",
         true,
         true,
         {"№7: Дата \"31.02.2021\" не существует: нет такого дня "
          "в этом месяце. (x)"}},
        {"01.13.2021",
         false,
         false,
         {"№7: Дата \"01.13.2021\" не существует: нет такого "
          "месяца. (x)"}},
        {"01.02.21",
         false,
         false,
         {"№7: Неверный формат даты \"01.02.21\", должен быть \"ДД.ММ.ГГГГ\". (x)"}},
        {"", true, true, {"№7: Неверный формат даты \"\", должен быть \"ДД.ММ.ГГГГ\". (x)"}},
        {"01-02-2021",
         false,
         false,
         {"№7: Неверный формат даты \"01-02-2021\", должен быть \"ДД.ММ.ГГГГ\". (x)"}},
        {"ab.cd.efgh",
         false,
         false,
         {"№7: Неверный формат даты \"ab.cd.efgh\", должен быть \"ДД.ММ.ГГГГ\": не указан "
          "день. (x)"}},
        // A space inside, dot in place 2: the space message and then the format message.
        {"1.02.2021 ",
         false,
         false,
         {"№7: В дате не может содержаться пробела. Ошибка в значении \"1.02.2021 \", должен "
          "быть формат \"ДД.ММ.ГГГГ\". (x)",
          "№7: Неверный формат даты \"1.02.2021 \", должен быть \"ДД.ММ.ГГГГ\". (x)"}},
        // A leading space with the dots in place: counted, but the date parses.
        {" 1.02.2021",
         false,
         true,
         {"№7: В дате не может содержаться пробела. Ошибка в значении \" 1.02.2021\", должен "
          "быть формат \"ДД.ММ.ГГГГ\". (x)"}},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.Text);
        // The log is shared by every case and by the silent checker below, so it is emptied before
        // each case.
        Log.Clear();
        TFieldChecks checks(Log);
        checks.SetCurNo(QStringLiteral("7"));
        checks.SetFormWithErrors(c.Forced);
        // The second argument turns reporting on; with it off, the same call must give the same
        // answer and leave the log and the count untouched.
        EXPECT_EQ(checks.CheckDate(U(c.Text), true, QStringLiteral(" (x)")), c.Answer);
        QStringList expected;
        for (const char* l : c.Messages) expected << U(l);
        EXPECT_EQ(Log.Lines(), expected);
        EXPECT_EQ(checks.ErrCount(), int(c.Messages.size()));
        // Without reporting: the same answer, nothing written, nothing counted.
        TFieldChecks silent(Log);
        silent.SetFormWithErrors(c.Forced);
        // The log is not cleared here, so the check compares the line count from before and after
        // the call instead.
        const int lines = Log.Count();
        EXPECT_EQ(silent.CheckDate(U(c.Text), false, QString()), c.Answer);
        EXPECT_EQ(Log.Count(), lines);
        EXPECT_EQ(silent.ErrCount(), 0);
    }
}

// For format "19.2", 19 digits minus 2 decimals leaves 17 before the separator: 17 digits pass and
// 18 fail. Texts that are not numbers, such as "abc" and "", pass without a message. Spaces, or
// more than one separator, fail even when forced. The message shows a format typed as "19,2" as
// "19.2".
TEST_F(ChecksTest, CheckNumberCases) {
    struct NumberCase {
        const char* Text;
        const char* Format;
        bool Forced;
        bool Answer;
        const char* Message;  // nullptr: none
    };
    const NumberCase cases[] = {
        {"1234,56", "19.2", false, true, nullptr},
        {"", "19.2", false, true, nullptr},
        {"abc", "19.2", false, true, nullptr},
        {"12345678901234567", "19.2", false, true, nullptr},
        {"-1\u00A0234.5", "19.2", false, true, nullptr},  // minus and no-break space count
        {"123456789012345678", "19.2", false, false,
         "№3: Строка \"123456789012345678\" не может быть приведена к числовому формату 19.2! "
         "(s)"},
        {"1234,567", "19,2", true, true,
         "№3: Строка \"1234,567\" не может быть приведена к числовому формату 19.2! (s)"},
        {"1,5", "3", false, false,
         "№3: Строка \"1,5\" не может быть приведена к числовому формату 3! (s)"},
        {"1", "3", false, true, nullptr},
        {"1 234,56", "19.2", true, false,
         "№3: Строка \"1 234,56\" не может быть отформатирована как число - в ней содержатся "
         "пробелы! (s)"},
        {"1.234,56", "19.2", true, false,
         "№3: Строка \"1.234,56\" не может быть отформатирована как число - в ней содержится "
         "более одного разделителя! (s)"},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.Text);
        Log.Clear();
        TFieldChecks checks(Log);
        checks.SetCurNo(QStringLiteral("3"));
        checks.SetFormWithErrors(c.Forced);
        // The suffix " (s)" ends every message, and the number "3" comes from SetCurNo.
        EXPECT_EQ(checks.CheckNumber(U(c.Text), U(c.Format), QStringLiteral(" (s)")), c.Answer);
        EXPECT_EQ(Log.Lines(), c.Message ? QStringList{U(c.Message)} : QStringList{});
        EXPECT_EQ(checks.ErrCount(), c.Message ? 1 : 0);
    }
}

// The formats shown are "a-b" for a range, "a-" for a minimum and "=n" for an exact length. An
// empty text gives "not filled", which forcing accepts. A bare "3" or "x-4" is an invalid format
// and fails even when forced. SetCurNo is never called here, so messages start with "№0".
TEST_F(ChecksTest, CheckLengthCases) {
    struct LengthCase {
        const char* Text;
        const char* Format;
        bool Forced;
        bool Answer;
        const char* Message;
    };
    const LengthCase cases[] = {
        {"", "1-256", false, false, "№0: Значение не заполнено (ctx)"},
        {"", "1-256", true, true, "№0: Значение не заполнено (ctx)"},
        {"a", "1-256", false, true, nullptr},
        {"12345678901234567890", "3-", false, true, nullptr},
        {"12", "3-", false, false,
         "№0: Строка \"12\" должна содержать не менее 3 знаков (в ней 2 знака) (ctx)"},
        {"643", "=3", false, true, nullptr},
        {"500100732259", "=10", false, false,
         "№0: Строка \"500100732259\" должна состоять из 10 знаков (в ней 12 знаков) (ctx)"},
        {"12345", "3-4", false, false,
         "№0: Строка \"12345\" должна содержать от 3 до 4 знаков (в ней 5 знаков) (ctx)"},
        {"abc", "3", true, false, "№0: Неверный формат \"3\" (ctx)"},
        {"abc", "x-4", true, false, "№0: Неверный формат \"x-4\" (ctx)"},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(std::string(c.Text) + " " + c.Format);
        Log.Clear();
        TFieldChecks checks(Log);
        checks.SetFormWithErrors(c.Forced);
        EXPECT_EQ(checks.CheckLength(U(c.Text), U(c.Format), QStringLiteral(" (ctx)")), c.Answer);
        EXPECT_EQ(Log.Lines(), c.Message ? QStringList{U(c.Message)} : QStringList{});
        EXPECT_EQ(checks.ErrCount(), c.Message ? 1 : 0);
    }
    // The space after the format stays when the suffix is empty.
    Log.Clear();
    Checks.CheckLength(QStringLiteral("12"), QStringLiteral("=9"), QString());
    // This goes through the fixture's Checks, which has counted nothing before, so ExpectLog's
    // count of one holds.
    ExpectLog({"№0: Строка \"12\" должна состоять из 9 знаков (в ней 2 знака)"});
}

// From these cases, a two-digit year is completed to 20yy only when the text, with spaces removed,
// is one real dd.mm.yy date; anything else, "31.02.21" included, comes back unchanged with its
// spaces.
TEST(NormalisationTest, ExpandYear) {
    const std::pair<const char*, const char*> cases[] = {
        {"01.02.21", "01.02.2021"},
        {"01.02.2021", "01.02.2021"},
        {"1.2.21", "1.2.21"},
        {"01.02.21;02.02.21", "01.02.21;02.02.21"},
        {"01,02,21", "01,02,21"},
        {"  ", "  "},
        {"", ""},
        {"31.02.21", "31.02.21"},
        {"01.02 .21", "01.02.2021"},
        {"abcdefgh", "abcdefgh"},
        {" 01.02.2021", " 01.02.2021"},
        // Digits in the form "dd.dd.dddd" stay as they are, a date or not; with spaces a
        // two-digit year is still completed.
        {"31.02.2021", "31.02.2021"},
        {"01.02.21  ", "01.02.2021"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(ExpandYear(U(text)), U(expected)) << text;
}

// The search ignores case and the parts are trimmed. When the divider is missing, PartBefore
// returns the whole untrimmed text if its third argument is true and an empty string if not, while
// PartAfter returns an empty string.
TEST(NormalisationTest, PartsAtTheDivider) {
    const QString d = U("от");
    EXPECT_EQ(PartBefore(U("123 от 05.04.2021"), d, false), U("123"));
    EXPECT_EQ(PartAfter(U("123 от 05.04.2021"), d), U("05.04.2021"));
    EXPECT_EQ(PartBefore(U("123 ОТ 05.04.21"), d, false), U("123"));
    EXPECT_EQ(ExpandYear(PartAfter(U("123 ОТ 05.04.21"), d)), U("05.04.2021"));
    EXPECT_EQ(PartBefore(U(" 123 "), d, false), QString());
    EXPECT_EQ(PartBefore(U(" 123 "), d, true), U(" 123 "));
    EXPECT_EQ(PartAfter(U("123"), d), QString());
    EXPECT_EQ(PartBefore(U("О"), d, true), U("О"));  // shorter than the divider
    EXPECT_EQ(PartAfter(U("от"), d), QString());
    EXPECT_EQ(PartBefore(U("a;b"), QString(), true), U("a;b"));
    EXPECT_EQ(PartAfter(U("a;b"), QString()), QString());
    // First occurrence only.
    EXPECT_EQ(PartAfter(U("7701234560/770101001/x"), U("/")), U("770101001/x"));
    // Near misses before the match, a match at the very end, dividers starting with a letter.
    EXPECT_EQ(PartAfter(U("1 о т 2 оТ 3 от 4"), d), U("3 от 4"));
    EXPECT_EQ(PartBefore(U("12 от "), d, false), U("12"));
    EXPECT_EQ(PartAfter(U("12 от "), d), QString());
    EXPECT_EQ(PartAfter(U("7 ОТ 8"), U("от")), U("8"));
    EXPECT_EQ(PartBefore(U("xNoY"), U("no"), false), U("x"));
    // The divider is found as Qt's case-insensitive search finds it, with letters that fold
    // to the same as the divider's first (the wide Cyrillic o, the Kelvin sign) included.
    const QString texts[] = {U("1 ᲂт 2"), U("1 ОТ 2"), U("a\u212Ab c"), U("xKBy"), U("ß; ẞ"),
                             U("😀от😀"),      U("от"),     U("о"),          QString()};
    const QString dividers[] = {U("от"), U("ОТ"), U("kb"), U("Kb"), U("ẞ"), U(";"), U("😀о")};
    // The reference part-after is Qt's indexOf with Qt::CaseInsensitive, followed by the rest of
    // the text trimmed; it is empty when there is no match or the text is shorter than the
    // divider.
    for (const QString& t : texts)
        for (const QString& dv : dividers) {
            const qsizetype at = t.indexOf(dv, 0, Qt::CaseInsensitive);
            const QString after =
                at < 0 || t.size() < dv.size() ? QString() : t.mid(at + dv.size()).trimmed();
            EXPECT_EQ(PartAfter(t, dv), after) << t.toStdString() << " / " << dv.toStdString();
            // Both parts from one search are the parts of the two searches.
            for (const bool keepWhole : {false, true}) {
                // PartsAround does one search for both parts and must agree with PartBefore and
                // PartAfter for both settings of keepWhole.
                const TTextParts parts = PartsAround(t, dv, keepWhole);
                EXPECT_EQ(parts.Before, PartBefore(t, dv, keepWhole)) << t.toStdString();
                EXPECT_EQ(parts.After, after) << t.toStdString();
            }
        }
    // A divider with spaces needs those spaces in the text: "1от 2" has none before "от", so
    // nothing follows.
    const QString spaced = U(" от ");
    EXPECT_EQ(PartAfter(U("1 О 2 ОТ 3"), spaced), U("3"));
    EXPECT_EQ(PartAfter(U("1от 2"), spaced), QString());
    EXPECT_EQ(PartBefore(U(" от "), spaced, false), QString());
    EXPECT_EQ(PartAfter(U("a;b;c"), U(";")), U("b;c"));
}

TEST(NormalisationTest, AmountsAndCodes) {
    // NormalizeAmount trims the text, removes ordinary and no-break spaces, and turns the comma
    // into a dot; a text of blanks alone gives an empty string.
    EXPECT_EQ(NormalizeAmount(U(" 1 234,56 ")), U("1234.56"));
    EXPECT_EQ(NormalizeAmount(U("1\u00A0000\u00A0000.5")), U("1000000.5"));
    // Trimming stops at a no-break space, which is then removed like any other.
    EXPECT_EQ(NormalizeAmount(U("\t\u00A0 5,25\u00A0 \r")), U("5.25"));
    EXPECT_EQ(NormalizeAmount(U("48960.15")), U("48960.15"));
    EXPECT_EQ(NormalizeAmount(U("1\u00012")), U("1\u00012"));  // inner controls stay
    EXPECT_EQ(NormalizeAmount(U(" , ")), U("."));
    EXPECT_EQ(NormalizeAmount(U("   ")), QString());
    EXPECT_EQ(NormalizeAmount(QString()), QString());
    // These cases show a zero put in front of every code except one of two characters: "1" gives
    // "01", "123" gives "0123", and "" gives "0".
    EXPECT_EQ(PadOperationCode(U("1")), U("01"));
    EXPECT_EQ(PadOperationCode(U("06")), U("06"));
    EXPECT_EQ(PadOperationCode(U("123")), U("0123"));
    EXPECT_EQ(PadOperationCode(QString()), U("0"));
}

// Items are split at semicolons or at whitespace and trimmed, and consecutive semicolons leave
// empty items. Quotes group an item, a doubled quote stands for one quote, an unclosed quote runs
// to the end, and an empty text gives no items.
TEST(NormalisationTest, DelimitedList) {
    const std::pair<const char*, QStringList> cases[] = {
        {"01;02", {"01", "02"}},
        {"01 02", {"01", "02"}},
        {"01; 02", {"01", "02"}},
        {" 01 ;\t02\r\n", {"01", "02"}},
        {";01;;02;", {"", "01", "", "02", ""}},
        {"\"0 1\";\"a\"\"b\"", {"0 1", "a\"b"}},
        {"\"open", {"open"}},
        {"", {}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(SplitDelimitedList(U(text)), expected) << text;
}

// Commas and semicolons split items, while a line break inside an item stays as "\n". Spaces
// around the divider are removed, so "15 от 01.02.2021" becomes "15от01.02.2021".
TEST(NormalisationTest, PaymentItems) {
    EXPECT_EQ(SplitPaymentItems(U("15 от 01.02.2021, 16 от 02.02.2021"), U("от")),
              (QStringList{U("15от01.02.2021"), U("16от02.02.2021")}));
    EXPECT_EQ(SplitPaymentItems(U("1;2\r\n3"), U("от")), (QStringList{U("1"), U("2\n3")}));
    // The divider itself is never a separator.
    EXPECT_EQ(SplitPaymentItems(U("15 01.02.2021, 16 02.02.2021"), U(" ")),
              (QStringList{U("15 01.02.2021"), U(" 16 02.02.2021")}));
    EXPECT_EQ(SplitPaymentItems(U("15;01.02.2021,16;02.02.2021"), U(";")),
              (QStringList{U("15;01.02.2021"), U("16;02.02.2021")}));
}

// With SeparateColumns and no automation, " от " is trimmed to "от", two spaces become one, and a
// tab or an empty text gives "от". With automation the typed text is kept as it is, and Combined1C
// gives ";" here.
TEST(NormalisationTest, Divider) {
    struct DividerCase {
        PartyIdLayout Layout;
        const char* Typed;
        bool Automation;
        const char* Expected;
    };
    const DividerCase cases[] = {
        {PartyIdLayout::SeparateColumns, " от ", false, "от"},
        {PartyIdLayout::SeparateColumns, "  ", false, " "},
        {PartyIdLayout::SeparateColumns, "  ", true, "  "},
        {PartyIdLayout::SeparateColumns, "", false, "от"},
        {PartyIdLayout::SeparateColumns, "\t", false, "от"},
        {PartyIdLayout::SeparateColumns, " N ", true, " N "},
        {PartyIdLayout::Combined1C, "от", true, ";"},
    };
    for (const DividerCase& c : cases) {
        ConversionSettings s;
        s.Layout = c.Layout;
        s.NumberDateDivider = U(c.Typed);
        EXPECT_EQ(divider(s, c.Automation), U(c.Expected)) << c.Typed;
    }
}

}  // namespace
}  // namespace orv
