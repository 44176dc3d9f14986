// Book lines: attributes, lists, parties, traceability and the messages of failed values.
#include <functional>

#include "BookFixture.h"

namespace orv {
namespace {

// Adds nothing to BookTest; each test calls Make() before writing, and a cell left unset keeps
// Line's default, which the outlines below show as No 1, AccNo 15, AccDate 01.02.2021, Sum 120,
// Nds 20 and Oper 06.
class LineWriterTest : public BookTest {};

// Fills every column at once, so the one expected outline checks each conversion together with the
// order of the attributes and child elements.
TEST_F(LineWriterTest, FullLine) {
    Make();
    Line l;
    l.No = U("1");
    l.AccNo = U("СФ-15");
    l.CorrNo = U("1");
    l.CorrDate = U("03.02.2021");
    l.InvNo = U("К-7");
    l.InvDate = U("04.02.2021");
    l.CorrInvNo = U("2");
    l.CorrInvDate = U("05.02.2021");
    l.Curr = U("643");
    // A no-break space used as a thousands separator is dropped and the comma becomes a point, so
    // "1 234,56" is written as "1234.56".
    l.Sum = U("1\u00A0234,56");
    l.Nds = U("205,76");
    // Codes are split at ";" and a one-digit code is padded, so "1;06" gives two КодВидОпер
    // elements, 01 and 06.
    l.Oper = U("1;06");
    // A two-digit year is completed to four digits, so "10.02.21" is written as "10.02.2021".
    l.DateStart = U("10.02.21");
    // Items are separated by ", " and each splits at " от " into number and date; the first date's
    // short year is completed and the second's is kept.
    l.PayDocs = U("15 от 01.02.21, 16 от 02.02.2021");
    // An INN/KPP pair given with a slash becomes a СведЮЛ under СвПрод.
    l.Seller = U("7701234560/770101001");
    // A twelve-digit INN with no KPP becomes a СведИП under СвПос.
    l.Agent = U("500100732259");
    // The four traceability cells are written together as the attributes of a single СвРегНом
    // element.
    l.RegNo = U("10714040/140917/0090376/1");
    l.Okei = U("796");
    l.Quantity = U("5");
    l.TraceCost = U("1000");
    ASSERT_TRUE(Write(l));
    EXPECT_EQ(LineOutline(),
              U("КнПокСтр НомерПор=\"1\" НомСчФПрод=\"СФ-15\" ДатаСчФПрод=\"01.02.2021\" "
                "НомИспрСчФ=\"1\" ДатаИспрСчФ=\"03.02.2021\" НомКСчФПрод=\"К-7\" "
                "ДатаКСчФПрод=\"04.02.2021\" НомИспрКСчФ=\"2\" ДатаИспрКСчФ=\"05.02.2021\" "
                "ОКВ=\"643\" СтоимПокупВ=\"1234.56\" СумНДСВыч=\"205.76\"\n"
                "  КодВидОпер : 01\n"
                "  КодВидОпер : 06\n"
                "  ДокПдтвУпл НомДокПдтвУпл=\"15\" ДатаДокПдтвУпл=\"01.02.2021\"\n"
                "  ДокПдтвУпл НомДокПдтвУпл=\"16\" ДатаДокПдтвУпл=\"02.02.2021\"\n"
                "  ДатаУчТов : 10.02.2021\n"
                "  СвПрод\n"
                "    СведЮЛ ИННЮЛ=\"7701234560\" КПП=\"770101001\"\n"
                "  СвПос\n"
                "    СведИП ИННФЛ=\"500100732259\"\n"
                "  СвРегНом РегНомПросл=\"10714040/140917/0090376/1\" ОКЕИ=\"796\" "
                "КолТовПросл=\"5\" СтоимТовПросл=\"1000\"\n"));
    // A fully valid line leaves no log line and no counted error.
    EXPECT_EQ(Log.Lines(), QStringList{});
    EXPECT_EQ(Book->ErrCount(), 0);
}

// With the arguments given to Make here, the saved file holds the additional-sheet document, whose
// names differ from the main sheet's: КнигаПокупДЛ, КнПокДЛСтр and СумНДС in place of СумНДСВыч.
TEST_F(LineWriterTest, AdditionalSheetNames) {
    Make(1, false, true);
    Line l;
    l.PayDocs = U("3 от 05.03.2021");
    ASSERT_TRUE(Write(l));
    // The two totals reach the sheet element as СумНДСИтП1Р8="30" and СумНДСИтКПк="10".
    WriteTotals(U("30"), U("10"));
    // Only the saved file's outline shows the document element, so the test checks that a fragment
    // of it appears rather than comparing the whole text.
    const QString outline = SavedOutline();
    EXPECT_TRUE(outline.contains(
        U("  Документ Индекс=\"0000081\" НомКорр=\"1\" ПризнСвед81=\"0\"\n"
          "    КнигаПокупДЛ СумНДСИтКПк=\"10\" СумНДСИтП1Р8=\"30\"\n"
          "      КнПокДЛСтр НомерПор=\"1\" НомСчФПрод=\"15\" ДатаСчФПрод=\"01.02.2021\" "
          "СтоимПокупВ=\"120\" СумНДС=\"20\"\n"
          "        КодВидОпер : 06\n"
          "        ДокПдтвУпл НомДокПдтвУпл=\"3\" ДатаДокПдтвУпл=\"05.03.2021\"\n")))
        << outline.toStdString();
}

// With forced output, Write still succeeds after failures. A value that fails a check is written
// as given (an empty number, a nonexistent date, a four-digit currency), but the cost and the
// operation code leave no attribute or element.
TEST_F(LineWriterTest, ForcedOutputWritesFailedValues) {
    Make();
    Book->SetFormWithErrors(true);
    Line l;
    l.No = U("5");
    l.AccNo = QString();
    l.AccDate = U("31.02.2021");
    l.Curr = U("8400");
    l.Sum = U("1 000");
    l.Oper = QString();
    l.PayDocs = U("15 от 01.02.21");
    // Returns true because forced output is on, although every changed cell below fails.
    EXPECT_TRUE(Write(l));
    EXPECT_EQ(Log.Lines(),
              Lines({"№5: Значение не заполнено",
                     "№5: Дата \"31.02.2021\" не существует: нет "
                     "такого дня в этом месяце. (ошибка в дате счета-фактуры продавца)",
                     "№5: Строка \"8400\" должна состоять из 3 знаков (в ней 4 знака) (неверно "
                     "заполнен код "
                     "валюты по ОКВ)",
                     "№5: Строка \"1 000\" не может быть отформатирована как число - в ней "
                     "содержатся пробелы! (неверно заполнено значение стоимости покупки)",
                     "№5: Не указана (или неверно указана) стоимость покупки!",
                     "№5: Код вида операции должен быть заполнен!"}));
    EXPECT_EQ(Book->ErrCount(), 5);  // the cost's second line explains its first
    // The two-digit year of the payment date is completed in forced output as well.
    EXPECT_EQ(LineOutline(),
              U("КнПокСтр НомерПор=\"5\" НомСчФПрод=\"\" ДатаСчФПрод=\"31.02.2021\" "
                "ОКВ=\"8400\" СумНДСВыч=\"20\"\n"
                "  ДокПдтвУпл НомДокПдтвУпл=\"15\" ДатаДокПдтвУпл=\"01.02.2021\"\n"));
}

// Each case changes a single cell of a default Line and checks where writing stops. The check
// covers Write's result, the log, the count and the outline of the first line element.
TEST_F(LineWriterTest, LinesThatEndEarly) {
    struct Case {
        const char* Name;
        // Applied to a freshly built Line, so each case differs from a valid line by its own
        // change alone.
        std::function<void(Line&)> Change;
        bool Forced;
        bool Result;
        std::vector<const char*> Log;
        int Errors;
        const char* Outline;  // the first line element, "" when none was made
    };
    // Some cases show an edge. A blank number makes no element, and its message has no "№" prefix.
    // Spaces in the number end the line even in forced output, leaving a bare КнПокСтр. A payment
    // item without " от " lets the line succeed but counts two errors for one log line. A lone
    // correction number fails for lacking its date.
    const Case cases[] = {
        {"no line number",
         [](Line& l) { l.No = U("  "); },
         false,
         false,
         {"Не указан номер строки книги покупок"},
         1,
         ""},
        {"line number with spaces",
         [](Line& l) { l.No = U("1 2"); },
         true,
         false,
         {"№1 2: Строка \"1 2\" не может быть отформатирована как число - в ней содержатся "
          "пробелы!"},
         1,
         "КнПокСтр\n"},
        {"invoice number missing",
         [](Line& l) { l.AccNo = QString(); },
         false,
         false,
         {"№1: Значение не заполнено", "№1: Поле \"Номер счета-фактуры продавца\"!"},
         1,
         "КнПокСтр НомерПор=\"1\"\n"},
        {"correction number without its date",
         [](Line& l) { l.CorrNo = U("1"); },
         false,
         false,
         {"№1: Поля \"Номер исправления счета-фактуры продавца\" и \"Дата исправления "
          "счета-фактуры продавца\" должны быть оба заполнены или оба не заполнены!"},
         1,
         "КнПокСтр НомерПор=\"1\" НомСчФПрод=\"15\" ДатаСчФПрод=\"01.02.2021\"\n"},
        {"corrective invoice without number",
         [](Line& l) { l.InvDate = U("04.02.2021"); },
         false,
         false,
         {"№1: Поле \"Номер корректировочного счета-фактуры продавца\" должно быть заполнено!"},
         1,
         "КнПокСтр НомерПор=\"1\" НомСчФПрод=\"15\" ДатаСчФПрод=\"01.02.2021\"\n"},
        {"corrective invoice without date",
         [](Line& l) { l.InvNo = U("7"); },
         false,
         false,
         {"№1: Поле \"Дата корректировочного счета-фактуры продавца\" должно быть заполнено!"},
         1,
         "КнПокСтр НомерПор=\"1\" НомСчФПрод=\"15\" ДатаСчФПрод=\"01.02.2021\" "
         "НомКСчФПрод=\"7\"\n"},
        {"correction of a corrective invoice 0",
         [](Line& l) {
             l.InvNo = U("7");
             l.InvDate = U("04.02.2021");
             // "0" is an integer but below the range's lower bound of 1. The line ends before
             // either correction attribute of the corrective invoice is written, while its number
             // and date stay.
             l.CorrInvNo = U("0");
             l.CorrInvDate = U("05.02.2021");
         },
         false,
         false,
         {"№1: Значение поля \"Номер исправления корректировочного счета-фактуры продавца\" "
          "должно быть больше или равно 1!"},
         1,
         "КнПокСтр НомерПор=\"1\" НомСчФПрод=\"15\" ДатаСчФПрод=\"01.02.2021\" "
         "НомКСчФПрод=\"7\" ДатаКСчФПрод=\"04.02.2021\"\n"},
        {"tax missing",
         [](Line& l) { l.Nds = QString(); },
         false,
         false,
         {"№1: Не указана (или неверно указана) сумма НДС!"},
         1,
         "КнПокСтр НомерПор=\"1\" НомСчФПрод=\"15\" ДатаСчФПрод=\"01.02.2021\" "
         "СтоимПокупВ=\"120\"\n"},
        // Every step runs after a failed one; nothing more of the line is written.
        {"cost and operation code missing, a wrong acceptance date",
         [](Line& l) {
             l.Sum = QString();
             l.Oper = QString();
             // Day 32 does not exist. All three failures are logged and counted, three errors in
             // all, although the cost failure already ended the line after the invoice date.
             l.DateStart = U("32.01.2021");
         },
         false,
         false,
         {"№1: Не указана (или неверно указана) стоимость покупки!",
          "№1: Код вида операции должен быть заполнен!",
          "№1: Дата \"32.01.2021\" не существует: нет такого дня "
          "в этом месяце."},
         3,
         "КнПокСтр НомерПор=\"1\" НомСчФПрод=\"15\" ДатаСчФПрод=\"01.02.2021\"\n"},
        {"payment item without the divider",
         [](Line& l) { l.PayDocs = U("15"); },
         false,
         true,
         {"№1: Значение не заполнено. Поле \"Номер документа, "
          "подтверждающего уплату налога\" должно быть заполнено!"},
         2,
         "КнПокСтр НомерПор=\"1\" НомСчФПрод=\"15\" ДатаСчФПрод=\"01.02.2021\" "
         "СтоимПокупВ=\"120\" СумНДСВыч=\"20\"\n  КодВидОпер : 06\n  ДокПдтвУпл\n"},
        {"payment date wrong",
         [](Line& l) { l.PayDocs = U("15 от 32.01.2021"); },
         false,
         true,
         {"№1: Дата \"32.01.2021\" не существует: нет такого дня "
          "в этом месяце. Поле \"Дата документа, подтверждающего уплату налога\" заполнено не "
          "корректно!"},
         1,
         "КнПокСтр НомерПор=\"1\" НомСчФПрод=\"15\" ДатаСчФПрод=\"01.02.2021\" "
         "СтоимПокупВ=\"120\" СумНДСВыч=\"20\"\n  КодВидОпер : 06\n"
         "  ДокПдтвУпл НомДокПдтвУпл=\"15\"\n"},
        {"wrong acceptance date and operation code",
         [](Line& l) {
             // "6" is padded and written as 06, while "123" fails as the logged "0123". A failing
             // list item is dropped, not fatal, so Write still succeeds, with two errors counted.
             l.Oper = U("123;6");
             // "1.2.21" fails the ДД.ММ.ГГГГ format. The second item is completed to 05.02.2021
             // and written.
             l.DateStart = U("1.2.21;05.02.21");
         },
         false,
         true,
         {"№1: Строка \"0123\" должна состоять из 2 знаков (в ней 4 знака)",
          "№1: Неверный формат даты \"1.2.21\", должен быть \"ДД.ММ.ГГГГ\"."},
         2,
         "КнПокСтр НомерПор=\"1\" НомСчФПрод=\"15\" ДатаСчФПрод=\"01.02.2021\" "
         "СтоимПокупВ=\"120\" СумНДСВыч=\"20\"\n  КодВидОпер : 06\n  ДатаУчТов : 05.02.2021\n"},
    };
    // Log.Clear and Make run on each pass, so the log, the count and the outline belong to this
    // case alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Log.Clear();
        Make();
        Book->SetFormWithErrors(c.Forced);
        Line l;
        c.Change(l);
        EXPECT_EQ(Write(l), c.Result);
        EXPECT_EQ(Log.Lines(), Lines(c.Log));
        EXPECT_EQ(Book->ErrCount(), c.Errors);
        // LineOutline gives the first line element, or an empty string when the line made none.
        EXPECT_EQ(LineOutline(), U(c.Outline));
    }
}

// In both modes the errors reach the same total; only without forced output does the limit end the
// line.
TEST_F(LineWriterTest, PaymentDocumentsStopAtTheErrorLimit) {
    Line l;
    // No divider: every item fails with two counts, said (and counted) once for the line, as
    // its repeats say the same.
    l.PayDocs = U("1;2;3");
    for (bool forced : {false, true}) {
        Make();
        Book->SetFormWithErrors(forced);
        // 299 counts come before the line, and the first item's two counts bring the total to 301.
        for (int i = 0; i < 299; ++i) Book->Checks().Count();
        // The limit ends the line after its own attributes (its payment documents among them).
        EXPECT_EQ(WriteOutcome(l), forced ? TBookWriter::LineOutcome::loWritten
                                          : TBookWriter::LineOutcome::loLimit);
        // Counts the payment-document elements directly under the line element: 1 without forced
        // output, 3 with it.
        EXPECT_EQ(LineOutline().count(U("\n  ДокПдтвУпл")), forced ? 3 : 1);
        EXPECT_EQ(Book->ErrCount(), 301);
    }
}

// A problem a line has said already in the same words is said once (and counted once); the
// same words on another line are said again.
TEST_F(LineWriterTest, IdenticalProblemLinesAreSaidOnce) {
    Make();
    Line l;
    // Items 1, 2 and 4 lack " от " and so give the same words, while item 3 has a nonexistent
    // date. That makes two distinct messages per line.
    l.PayDocs = U("1;2;3 от 31.02.2021;4");
    Write(l);
    // The same cells under number 2 give the same words with a different prefix, so they are said
    // and counted again.
    l.No = U("2");
    Write(l);
    const char* missing =
        ": Значение не заполнено. Поле \"Номер документа, подтверждающего уплату налога\" "
        "должно быть заполнено!";
    const char* noDay =
        ": Дата \"31.02.2021\" не существует: нет такого дня в этом месяце. Поле \"Дата "
        "документа, подтверждающего уплату налога\" заполнено не корректно!";
    EXPECT_EQ(Log.Lines(), QStringList({U("№1") + U(missing), U("№1") + U(noDay),
                                        U("№2") + U(missing), U("№2") + U(noDay)}));
    EXPECT_EQ(Book->ErrCount(), 6);  // each line: the number's two, the date's one
}

TEST_F(LineWriterTest, CorrectionOfCorrectiveInvoiceMustBeAnInteger) {
    Make();
    Line l;
    // A corrective invoice number and date are needed before the correction number of that
    // corrective invoice is checked at all.
    l.InvNo = U("7");
    l.InvDate = U("04.02.2021");
    l.CorrInvDate = U("05.02.2021");
    // No integer: one counted problem of the line, as column 4's, never an end of the run.
    for (const char* bad : {"1а", "1.5", "x"}) {
        Log.Clear();
        const int before = Book->ErrCount();
        l.CorrInvNo = U(bad);
        Write(l);
        EXPECT_EQ(Book->ErrCount(), before + 1) << bad;
        ASSERT_EQ(Log.Lines().size(), 1) << bad;
        EXPECT_TRUE(Log.Lines().front().contains(U("\"") + U(bad) + U("\""))) << bad;
    }
    Log.Clear();
    // Unlike the non-integers, "0" passes as an integer and fails the range; that failure ends the
    // line, so Write returns false.
    l.CorrInvNo = U("0");
    EXPECT_FALSE(Write(l));
    EXPECT_TRUE(Log.Lines().front().contains(U("должно быть больше или равно 1")));
    // A valid correction number writes the line without adding a count.
    l.CorrInvNo = U("1");
    const int before = Book->ErrCount();
    EXPECT_TRUE(Write(l));
    EXPECT_EQ(Book->ErrCount(), before);
}

TEST_F(LineWriterTest, CurrencyCellWithName) {
    const struct {
        bool WithName;
        const char* Cell;
        const char* Okv;  // nullptr: none
        int Errors;
    } cases[] = {
        {true, "Доллар США, 840", "840", 0},
        {false, "Доллар США, 840", nullptr, 1},
        {false, "840", "840", 0},
        {true, "840", "840", 0},
        {true, "", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Cell);
        // The setting decides whether a cell such as "Доллар США, 840" yields its code or counts
        // as an error.
        Settings.CurrencyCodeWithName = c.WithName;
        Log.Clear();
        Make();
        Line l;
        l.Curr = U(c.Cell);
        // Every case writes the line, even the one whose currency fails; a failed or empty
        // currency only leaves ОКВ out.
        EXPECT_TRUE(Write(l));
        EXPECT_EQ(Book->ErrCount(), c.Errors);
        const QString outline = LineOutline();
        if (c.Okv)
            EXPECT_TRUE(outline.contains(U(" ОКВ=\"") + U(c.Okv) + U("\"")))
                << outline.toStdString();
        else
            EXPECT_FALSE(outline.contains(U("ОКВ="))) << outline.toStdString();
    }
    // Each pass clears the log, so this checks only the last case's log.
    EXPECT_EQ(Log.Lines(), QStringList{});
}

// The sentences an accountant once misread, each as the log gives it: the party and the column
// of an INN or KPP (not "организации", read as the user's own company), lengths in words, words
// in an amount called no number (not blamed on their spaces), a day that does not exist called
// so (not a format error). The one table of them; other tests quote them as they need.
TEST_F(LineWriterTest, MessagesAnAccountantReadsRight) {
    enum What { Seller, Agent };
    const struct {
        What Writes;
        const char* Inn;
        const char* Kpp;
        std::vector<const char*> Log;
    } cases[] = {
        {Seller,
         "770123456",
         "770101001",
         {"№1: Строка \"770123456\" должна состоять из 10 знаков (в ней 9 знаков) / ИНН продавца "
          "(графа 10)"}},
        {Agent, "7701234560", "", {"№1: Значение не заполнено / КПП посредника (графа 12)"}},
        {Agent,
         "7701234560",
         "77010100",
         {"№1: Строка \"77010100\" должна состоять из 9 знаков (в ней 8 знаков) / КПП посредника "
          "(графа 12)"}},
        {Seller,
         "7701234561",
         "770101001",
         {"№1: Строка \"7701234561\" содержит неверные контрольные цифры ИНН! / ИНН продавца "
          "(графа 10)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Log.front());
        Log.Clear();
        Make();
        Line l;
        (c.Writes == Seller ? l.Seller : l.Agent) = Party(U(c.Inn), U(c.Kpp), QString());
        // A bad INN or KPP ends the line in every case here.
        EXPECT_FALSE(Write(l));
        EXPECT_EQ(Log.Lines(), Lines(c.Log));
    }
    // The cells of an invoice line.
    Line words, noTax, noDay, noNumber, spaced;
    words.Sum = U("сто рублей");
    noTax.Nds = U("без НДС");
    noDay.AccDate = U("31.02.2021");
    noNumber.AccNo = QString();
    spaced.Sum = U("1 200");
    const struct {
        Line Invoice;
        const char* First;  // the first log line it gives
    } lines[] = {
        {words,
         "№1: Строка \"сто рублей\" должна быть числом! (неверно заполнено значение стоимости "
         "покупки)"},
        {noTax,
         "№1: Строка \"без НДС\" должна быть числом! (неверно заполнено значение налога (НДС))"},
        {spaced,
         "№1: Строка \"1 200\" не может быть отформатирована как число - в ней содержатся пробелы! "
         "(неверно заполнено значение стоимости покупки)"},
        {noDay,
         "№1: Дата \"31.02.2021\" не существует: нет такого дня в этом месяце. (ошибка в дате "
         "счета-фактуры продавца)"},
        {noNumber, "№1: Значение не заполнено"},
    };
    for (const auto& c : lines) {
        SCOPED_TRACE(c.First);
        Log.Clear();
        Make();
        // Write's result is ignored; only the wording of the first message matters.
        Write(c.Invoice);
        ASSERT_FALSE(Log.Lines().isEmpty());
        EXPECT_EQ(Log.Lines().front(), U(c.First)) << Log.Lines().join('\n').toStdString();
    }
}

// The seller is built from an organisation's INN and KPP or from a person's INN. The table checks
// both shapes, a failing INN, and the same failure with forced output.
TEST_F(LineWriterTest, Parties) {
    const struct {
        const char* JurInn;
        const char* JurKpp;
        const char* FizInn;
        bool Forced;
        bool Result;
        std::vector<const char*> Log;
        const char* Party;
    } cases[] = {
        {"7701234560",
         "770101001",
         "",
         false,
         true,
         {},
         "  СвПрод\n    СведЮЛ ИННЮЛ=\"7701234560\" КПП=\"770101001\"\n"},
        {"", "", "500100732259", false, true, {}, "  СвПрод\n    СведИП ИННФЛ=\"500100732259\"\n"},
        // The KPP is checked after a failed INN as well (not written).
        {"770123456",
         "",
         "",
         false,
         false,
         {"№1: Строка \"770123456\" должна состоять из 10 знаков (в ней 9 знаков) / ИНН продавца "
          "(графа 10)",
          "№1: Значение не заполнено / КПП продавца (графа 10)"},
         "  СвПрод\n    СведЮЛ\n"},
        {"770123456",
         "",
         "",
         true,
         true,
         // Forced: the checks answer true, and their lines still name the field.
         {"№1: Строка \"770123456\" должна состоять из 10 знаков (в ней 9 знаков) / ИНН продавца "
          "(графа 10)",
          "№1: Значение не заполнено / КПП продавца (графа 10)"},
         "  СвПрод\n    СведЮЛ ИННЮЛ=\"770123456\" КПП=\"\"\n"},
        // Eleven digits are no person's INN (twelve): an organisation's INN without its KPP.
        {"",
         "",
         "50010073225",
         false,
         false,
         {"№1: Строка \"50010073225\" должна состоять из 10 знаков (в ней 11 знаков) / ИНН "
          "продавца (графа 10)",
          "№1: Значение не заполнено / КПП продавца (графа 10)"},
         "  СвПрод\n    СведЮЛ\n"},
    };
    for (const auto& c : cases) {
        // Both INNs go into the trace name, since either may be empty.
        SCOPED_TRACE(c.JurInn + std::string(c.FizInn));
        Log.Clear();
        Make();
        Book->SetFormWithErrors(c.Forced);
        Line l;
        l.Seller = Party(U(c.JurInn), U(c.JurKpp), U(c.FizInn));
        EXPECT_EQ(Write(l), c.Result);
        EXPECT_EQ(Log.Lines(), Lines(c.Log));
        // Each message here is its own counted error; none explains another.
        EXPECT_EQ(Book->ErrCount(), int(c.Log.size()));
        // The seller's part comes right after the operation code, so the outline must end with
        // КодВидОпер 06 followed by the expected party text.
        EXPECT_TRUE(LineOutline().endsWith(U("КодВидОпер : 06\n") + U(c.Party)))
            << LineOutline().toStdString();
    }
}

TEST_F(LineWriterTest, Traceability) {
    Make();
    Line l;
    l.RegNo = U("10714040/140917/0090376/1");
    l.Okei = U("796");
    l.Quantity = U("1,5");
    l.TraceCost = U("100,50");
    // A quantity or a cost that fails is left out; the line is still written.
    EXPECT_TRUE(Write(l));
    Line bad;
    bad.No = U("2");
    bad.RegNo = U("123");
    bad.Okei = U("796");
    EXPECT_FALSE(Write(bad));
    EXPECT_EQ(Log.Lines(),
              Lines({"№1: Строка \"1,5\" не может быть приведена к числовому формату 10! "
                     "(ошибка в количестве товаров)",
                     "№1: Строка \"100,50\" не может быть приведена к числовому формату 17! "
                     "(ошибка в стоимости товаров)",
                     "№2: Строка \"123\" должна содержать от 13 до 29 знаков (в ней 3 знака)",
                     "№2: Неверно указан регистрационный номер на товары (прослеживаемости)!"}));
    EXPECT_EQ(Book->ErrCount(), 3);  // the last line explains the one before it
    EXPECT_TRUE(LineOutline().endsWith(
        U("  СвРегНом РегНомПросл=\"10714040/140917/0090376/1\" ОКЕИ=\"796\"\n")))
        << LineOutline().toStdString();
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// Column 7а while the format has no place for it: an error of its line and column, counted; the
// line is not written, or written without it in forced output. Once a format row gives it XML
// names, it is checked and written like any other column.
TEST_F(LineWriterTest, Column7a) {
    // The cell holds a number and a date with a short year, in the same " от " form as the payment
    // items.
    const QString cell = U("12 от 05.01.26");
    // %1 is filled with the version text, so one expected message serves every format version.
    const QString refused =
        U("№1: Графа 7а (\"12 от 05.01.26\") не предусмотрена форматом %1: ее значение не может "
          "быть записано в файл!");
    BookProblems problems;
    // Runs every format version in both modes. Each pass gets a fresh log and problem list.
    for (FormatVersion version : FormatVersions()) {
        for (bool forced : {false, true}) {
            Settings.Format = version;
            Log.Clear();
            problems.Clear();
            Make();
            // Make replaces Book, so the problem list is attached after it on each pass.
            Book->Checks().SetProblems(&problems);
            Book->SetFormWithErrors(forced);
            Line l;
            l.Shipment = cell;
            // In forced output only, writing the refused column does not end the line.
            EXPECT_EQ(Write(l), forced);
            EXPECT_EQ(Log.Lines(), QStringList{refused.arg(VersionText(version))});
            EXPECT_EQ(Book->ErrCount(), 1);
            ASSERT_EQ(problems.Items.size(), 1u);
            // The problem is recorded against the field's own column, whose label is "7а", with
            // the whole cell as its text.
            EXPECT_EQ(problems.Items[0].Columns,
                      std::vector<int>{Book->Format().Field(FieldId::fiShipmentInvoiceNo).Column});
            EXPECT_EQ(Book->Format().Description->ColumnLabel(problems.Items[0].Columns[0]),
                      U("7а"));
            EXPECT_EQ(problems.Items[0].Text, cell);
            if (forced) {
                // In forced output the refused column is simply absent from the written line.
                EXPECT_EQ(LineOutline(),
                          U("КнПокСтр НомерПор=\"1\" НомСчФПрод=\"15\" ДатаСчФПрод=\"01.02.2021\" "
                            "СтоимПокупВ=\"120\" СумНДСВыч=\"20\"\n"
                            "  КодВидОпер : 06\n"));
            }
        }
    }

    // A format that knows the column's names (made up here: the service has not named them).
    TBookFormat known = BookFormatOf(BookKind::PurchaseBook, kNewestFormat);
    // A copy of the newest format gets XML names and a place among the line's attributes for both
    // parts of column 7а.
    TField& no = known.Fields[size_t(FieldId::fiShipmentInvoiceNo)];
    TField& date = known.Fields[size_t(FieldId::fiShipmentInvoiceDate)];
    no.Xml = "НомСчФОтгр";
    no.Place = FieldPlace::fpLineAttr;
    date.Xml = "ДатаСчФОтгр";
    date.Place = FieldPlace::fpLineAttr;
    // The fixture reads Format at the next Make, so the local format must stay alive while that
    // book is in use.
    Format = &known;
    Log.Clear();
    Make();
    Line l;
    l.Shipment = cell;
    ASSERT_TRUE(Write(l));
    EXPECT_EQ(Log.Lines(), QStringList{});
    // The cell splits at " от " and the year is completed, giving НомСчФОтгр="12" and
    // ДатаСчФОтгр="05.01.2026".
    EXPECT_EQ(LineOutline(),
              U("КнПокСтр НомерПор=\"1\" НомСчФПрод=\"15\" ДатаСчФПрод=\"01.02.2021\" "
                "СтоимПокупВ=\"120\" СумНДСВыч=\"20\" НомСчФОтгр=\"12\" "
                "ДатаСчФОтгр=\"05.01.2026\"\n"
                "  КодВидОпер : 06\n"));
    // The log is not cleared, so only its last line is checked.
    Make();
    l.Shipment = U("12 от 31.02.2026");
    // Once the column is written, its nonexistent date ends the line like any other column's.
    EXPECT_FALSE(Write(l));
    EXPECT_EQ(Log.Lines().back(),
              U("№1: Дата \"31.02.2026\" не существует: нет такого "
                "дня в этом месяце. (ошибка в дате счета-фактуры на отгрузку, графа 7а)"));
}

}  // namespace
}  // namespace orv
