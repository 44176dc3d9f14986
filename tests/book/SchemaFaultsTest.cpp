// Values whose lengths fit but whose characters the tax service's schema refuses: each is a
// counted message naming the line, the value and the field, so no such file is saved.
#include <functional>

#include "BookFixture.h"
#include "common/CodePage.h"

namespace orv {
namespace {

// Adds nothing to BookTest. Each case writes one line from a fresh Make and checks the messages
// that schema-refused characters produce.
class SchemaFaultsTest : public BookTest {};

// Each case changes one cell of a default Line. The case gives Write's expected result and the
// log; the expected count is derived from that log.
TEST_F(SchemaFaultsTest, LineValues) {
    const struct {
        const char* Name;
        std::function<void(Line&)> Change;
        bool Result;
        std::vector<const char*> Log;
    } cases[] = {
        {"tax as a dash",
         [](Line& l) { l.Nds = U("-"); },
         false,
         {"№1: Строка \"-\" должна быть числом! (неверно заполнено значение налога (НДС))",
          "№1: Не указана (или неверно указана) сумма НДС!"}},
        {"letters as the cost",
         [](Line& l) { l.Sum = U("abc"); },
         false,
         {"№1: Строка \"abc\" должна быть числом! (неверно заполнено значение стоимости "
          "покупки)",
          "№1: Не указана (или неверно указана) стоимость покупки!"}},
        {"a dash inside",
         [](Line& l) { l.Sum = U("12-34"); },
         false,
         {"№1: Строка \"12-34\" должна быть числом! (неверно заполнено значение стоимости "
          "покупки)",
          "№1: Не указана (или неверно указана) стоимость покупки!"}},
        {"an exponent",
         [](Line& l) { l.Nds = U("1E20"); },
         false,
         {"№1: Строка \"1E20\" должна быть числом! (неверно заполнено значение налога (НДС))",
          "№1: Не указана (или неверно указана) сумма НДС!"}},
        {"negative amounts and no-break spaces are numbers",
         [](Line& l) {
             // A minus sign, a no-break space separator and a leading comma are all accepted as
             // numbers.
             l.Sum = U("-1\u00A0234,50");
             l.Nds = U(",5");
         },
         true,
         {}},
        {"line number zero",
         [](Line& l) { l.No = U("0"); },
         false,
         {"№0: Строка \"0\" должна быть целым числом больше нуля!"}},
        {"correction number zero",
         [](Line& l) {
             // A zero correction number is logged and counted, but it does not end the line.
             l.CorrNo = U("0");
             l.CorrDate = U("02.02.2021");
         },
         true,
         {"№1: Строка \"0\" должна быть целым числом больше нуля! (ошибка в номере исправления "
          "счет-фактуры)"}},
        {"a year the format does not admit",
         [](Line& l) { l.AccDate = U("01.02.1899"); },
         true,
         {"№1: Дата \"01.02.1899\" недопустима: год должен "
          "быть от 1900 до 2099. (ошибка в дате счета-фактуры продавца)"}},
        {"currency letters",
         [](Line& l) { l.Curr = U("USD"); },
         true,
         {"№1: Строка \"USD\" должна состоять только из цифр! (неверно заполнен код валюты по "
          "ОКВ)"}},
        {"operation code letters",
         [](Line& l) { l.Oper = U("AB;06"); },
         true,
         {"№1: Строка \"AB\" должна состоять только из цифр! (код вида операции)"}},
        {"separators but no operation code",
         [](Line& l) { l.Oper = U(";"); },
         false,
         {"№1: Код вида операции должен быть заполнен!"}},
        {"a line break inside the invoice number is a warning only",
         [](Line& l) { l.AccNo = U("12\n34\u0001"); },
         true,
         {"№1: Поле \"Номер счета-фактуры продавца\": управляющие символы заменены пробелами, "
          "значение \"12 34\" (предупреждение)"}},  // the cell's number part is trimmed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Log.Clear();
        Make();
        Line l;
        c.Change(l);
        EXPECT_EQ(Write(l), c.Result);
        EXPECT_EQ(Log.Lines(), Lines(c.Log));
        // Warnings are logged but never counted.
        const int warnings = int(std::count_if(c.Log.begin(), c.Log.end(), [](const char* s) {
            return U(s).endsWith(U("(предупреждение)"));
        }));
        // "Не указана (или неверно указана) …" after the amount's own message explains it and
        // is not counted again.
        int explanations = 0;
        // Starting at index 1, since an explanation can only follow the amount's own message.
        for (size_t i = 1; i < c.Log.size(); ++i)
            if (U(c.Log[i]).contains(U("Не указана (или неверно указана)"))) ++explanations;
        // For example, "tax as a dash" logs 2 lines with 1 explanation, giving 1; the line-break
        // case logs 1 warning, giving 0.
        EXPECT_EQ(Book->ErrCount(), int(c.Log.size()) - warnings - explanations);
    }
}

// Saves a forced line with control characters in two cells, then scans the file's bytes.
TEST_F(SchemaFaultsTest, ControlCharactersNeverReachTheFile) {
    // Forced output writes what it has; characters XML 1.0 forbids become spaces.
    Make();
    Book->SetFormWithErrors(true);
    Line l;
    l.AccNo = U("A\u0002B");
    l.Sum = U("1\u00030");
    ASSERT_TRUE(Write(l));
    Book->Save();
    QFile f(Path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Expected text is compared after EncodeCp1251, the encoding the saved bytes are checked
    // against.
    EXPECT_TRUE(bytes.contains(EncodeCp1251(U("НомСчФПрод=\"A B\"")))) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains(EncodeCp1251(U("СтоимПокупВ=\"1 0\"")))) << bytes.toStdString();
    // Apart from newline, tab and carriage return, no byte below 0x20 may remain.
    for (char c : bytes)
        EXPECT_FALSE(uchar(c) < 0x20 && c != '\n' && c != '\t' && c != '\r') << int(c);
    // The forbidden characters also must not appear as numeric character references.
    EXPECT_FALSE(bytes.contains("&#1;") || bytes.contains("&#2;") || bytes.contains("&#3;"));
}

// Each bad INN or KPP gives exactly one counted message that names the party and its column, and
// it ends the line.
TEST_F(SchemaFaultsTest, Parties) {
    const struct {
        const char* JurInn;
        const char* JurKpp;
        const char* FizInn;
        const char* Log;
    } cases[] = {
        {"0006055771", "770101001", "",
         "№1: Строка \"0006055771\" не может начинаться с \"00\"! / ИНН продавца (графа 10)"},
        {"7707083894", "770101001", "",
         "№1: Строка \"7707083894\" содержит неверные контрольные цифры ИНН! / ИНН продавца (графа "
         "10)"},
        {"77070838AB", "770101001", "",
         "№1: Строка \"77070838AB\" должна состоять только из цифр! / ИНН продавца (графа 10)"},
        {"7707083893", "77010100A", "",
         "№1: Строка \"77010100A\" не соответствует формату КПП: 9 знаков, пятый и шестой - "
         "цифры или заглавные латинские буквы, остальные - цифры, не \"00\" в начале! / КПП "
         "продавца (графа 10)"},
        {"", "", "500100732258",
         "№1: Строка \"500100732258\" содержит неверные контрольные цифры ИНН! / ИНН продавца "
         "(графа 10)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Log);
        Log.Clear();
        Make();
        Line l;
        l.Seller = Party(U(c.JurInn), U(c.JurKpp), U(c.FizInn));
        EXPECT_FALSE(Write(l));
        EXPECT_EQ(Log.Lines(), Lines({c.Log}));
        EXPECT_EQ(Book->ErrCount(), 1);
    }
    // A KPP with letters in its fifth and sixth places is a real KPP.
    Log.Clear();
    Make();
    Line l;
    // A seller given directly in INN/KPP slash form, with a KPP carrying letters in its fifth and
    // sixth places.
    l.Seller = U("7707083893/7707AB001");
    EXPECT_TRUE(Write(l));
    EXPECT_EQ(Log.Lines(), QStringList());
}

// A unit code with letters gives two messages and ends the line. A bad quantity or cost gives a
// message, yet its line is still written.
TEST_F(SchemaFaultsTest, Traceability) {
    Make();
    Line unit;
    unit.RegNo = U("10714040/140917/0090376/1");
    unit.Okei = U("штук");
    EXPECT_FALSE(Write(unit));
    Line amounts;
    amounts.No = U("2");
    amounts.RegNo = U("10714040/140917/0090376/1");
    amounts.Okei = U("796");
    amounts.Quantity = U("abc");
    amounts.TraceCost = U("1-5");
    EXPECT_TRUE(Write(amounts));
    EXPECT_EQ(Log.Lines(),
              Lines({"№1: Строка \"штук\" должна состоять только из цифр!",
                     "№1: Неверно указан код ОКЕИ!",
                     "№2: Строка \"abc\" должна быть целым числом! (ошибка в количестве товаров)",
                     "№2: Строка \"1-5\" должна быть целым числом! (ошибка в стоимости товаров)"}));
}

// "01" needs a seller and "06" does not. Since "06" alone passes while "06;13" fails, code 13 is
// what requires the seller there.
TEST_F(SchemaFaultsTest, SellerRequiredByOperationCode) {
    const struct {
        const char* Oper;
        bool WithSeller;
        bool Result;
    } cases[] = {
        {"01", false, false}, {"06", false, true}, {"06;13", false, false}, {"01", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Oper);
        Log.Clear();
        Make();
        Line l;
        l.Oper = U(c.Oper);
        if (c.WithSeller) l.Seller = U("7707083893/770101001");
        EXPECT_EQ(Write(l), c.Result);
        // Each failing case gives the same single message naming the seller's column.
        EXPECT_EQ(Log.Lines(), c.Result ? QStringList()
                                        : Lines({"№1: Для указанного кода вида операции должны "
                                                 "быть заполнены ИНН/КПП продавца (графа 10)!"}));
    }
}

}  // namespace
}  // namespace orv
