/*
 * Holds one table of book kinds and one table of format versions, and builds from them one format
 * for each kind and version, with its line fields, schema names and line rules. Entries in both
 * tables sit at the numeric value of their BookKind or FormatVersion. KindRow and VersionRow throw
 * std::out_of_range for a value outside the tables, and BookFormatOf calls both before indexing
 * the grid that Rows() builds once. The lookups by key, index, prefix or text scan the tables in
 * order and return false, leaving the output untouched, when nothing matches. DocumentItems lists
 * each document-level XML name once.
 */
#include "format/BookFormat.h"

#include <iterator>
#include <stdexcept>

namespace orv {

namespace {

// Every char* text in the tables is UTF-8, and this converts it for names, headers and notes.
QString U(const char* aUtf8) { return QString::fromUtf8(aUtf8); }

// The purchase book's column 7а (from 2026) has the id after 19.
constexpr int kColumn7a = 20;

// The purchase book's columns in its order; 7а is optional (books of the forms before 2026 have
// none) and stands after 7.
const std::vector<TBookColumn> kPurchaseColumns = {
    {1, "1", nullptr, "№ п/п", "Номер по порядку", 6, 0},
    {2, "2", nullptr, "Код опер.", "Код вида операции", 6, 0},
    {3, "3", nullptr, "Счет-фактура", "Номер и дата счета-фактуры продавца", 20, 0},
    {4, "4", nullptr, "Испр. СФ", "Номер и дата исправления счета-фактуры продавца", 9, 0},
    {5, "5", nullptr, "Корр. СФ", "Номер и дата корректировочного счета-фактуры продавца", 9, 0},
    {6, "6", nullptr, "Испр. КСФ",
     "Номер и дата исправления корректировочного счета-фактуры продавца", 9, 0},
    {7, "7", nullptr, "Док. об уплате", "Номер и дата документа, подтверждающего уплату налога", 14, 0},
    {kColumn7a, "7а", "7a", "СФ на отгрузку",
     "Номер и дата счета-фактуры, выставленного при отгрузке в счет ранее полученной оплаты", 14,
     7},
    {8, "8", nullptr, "Дата принятия",
     "Дата принятия на учет товаров (работ, услуг), имущественных прав", 11, 0},
    {9, "9", nullptr, "Продавец", "Наименование продавца", 22, 0},
    {10, "10", nullptr, "ИНН/КПП продавца", "ИНН/КПП продавца", 23, 0},
    {11, "11", nullptr, "Посредник", "Наименование посредника", 16, 0},
    {12, "12", nullptr, "ИНН/КПП посредника", "ИНН/КПП посредника", 23, 0},
    {13, "13", nullptr, "Валюта", "Наименование и код валюты", 8, 0},
    {14, "14", nullptr, "Стоимость покупок",
     "Стоимость покупок по счету-фактуре, разница стоимости по корректировочному счету-фактуре "
     "(включая налог) в валюте счета-фактуры",
     13, 0},
    {15, "15", nullptr, "Сумма НДС",
     "Сумма налога по счету-фактуре, разница суммы налога по корректировочному счету-фактуре, "
     "принимаемая к вычету, в рублях и копейках",
     12, 0},
    {16, "16", nullptr, "Рег. номер партии",
     "Регистрационный номер партии товара, подлежащего прослеживаемости", 18, 0},
    {17, "17", nullptr, "Ед. изм. (ОКЕИ)",
     "Код количественной единицы измерения товара, используемой в целях осуществления "
     "прослеживаемости",
     9, 0},
    {18, "18", nullptr, "Количество", "Количество товара, подлежащего прослеживаемости", 10, 0},
    {19, "19", nullptr, "Стоимость без НДС",
     "Стоимость товара, подлежащего прослеживаемости, без налога на добавленную стоимость, в "
     "рублях",
     13, 0},
};

// These texts describe the expected form of a value: kSum serves every amount field and the totals
// in DocumentItems, and the INN and KPP texts serve the party fields.
const char kSum[] =
    "сумма в рублях и копейках: цифры, точка перед копейками, не более 2 цифр после точки";

const char kInn10[] = "10 цифр, не начинающихся с 00";
const char kInn12[] = "12 цифр, не начинающихся с 00";
const char kKpp[] =
    "9 знаков: 4 цифры (не начинающиеся с 00), 2 цифры или заглавные латинские буквы, 3 цифры";

using P = FieldPlace;
using F = FieldForm;
using I = FieldId;

// The fields of a book line, as sections 8 and 8.1 share them; the tax of a line is named per
// kind. In FieldId order.
std::vector<TField> LineFields(const char* aTaxXml, const char* aTaxName) {
    // Only the tax attribute and its name differ between kinds. A column with several XML names
    // has one entry per name, for example column 3 for number and date, or column 10 for the party
    // element, the organisation or person and their INN and KPP. Column 7а's entries have a null
    // XML name and fpNone, which is the test UnwrittenColumnsEndLine uses to find columns that
    // cannot be written.
    return {
        {I::fiLineNumber, 1, "НомерПор", P::fpLineAttr, nullptr, F::ffPositiveInteger, 12, 0, 0, 0, "", "порядковый номер", "целое число от 1, не более 12 цифр"},
        {I::fiOperationCode, 2, "КодВидОпер", P::fpLineText, nullptr, F::ffDigits, 0, 0, 2, 2, " (код вида операции)", "код вида операции", "2 цифры"},
        {I::fiSellerInvoiceNo, 3, "НомСчФПрод", P::fpLineAttr, nullptr, F::ffText, 0, 0, 1, 1000, "", "номер счета-фактуры продавца", nullptr},
        {I::fiSellerInvoiceDate, 3, "ДатаСчФПрод", P::fpLineAttr, nullptr, F::ffDate, 0, 0, 10, 10, " (ошибка в дате счета-фактуры продавца)", "дата счета-фактуры продавца", nullptr},
        {I::fiInvoiceCorrectionNo, 4, "НомИспрСчФ", P::fpLineAttr, nullptr, F::ffPositiveInteger, 3, 0, 0, 0, " (ошибка в номере исправления счет-фактуры)", "номер исправления счета-фактуры продавца", "целое число от 1 до 999"},
        {I::fiInvoiceCorrectionDate, 4, "ДатаИспрСчФ", P::fpLineAttr, nullptr, F::ffDate, 0, 0, 10, 10, "(ошибка в дате исправления счет-фактуры)", "дата исправления счета-фактуры продавца", nullptr},
        {I::fiCorrectiveInvoiceNo, 5, "НомКСчФПрод", P::fpLineAttr, nullptr, F::ffText, 0, 0, 1, 256, " (ошибка в номере корректировочного счета-фактуры продавца)", "номер корректировочного счета-фактуры продавца", nullptr},
        {I::fiCorrectiveInvoiceDate, 5, "ДатаКСчФПрод", P::fpLineAttr, nullptr, F::ffDate, 0, 0, 10, 10, " (ошибка в дате исправления корректировочного счета-фактуры продавца)", "дата корректировочного счета-фактуры продавца", nullptr},
        {I::fiCorrectiveCorrectionNo, 6, "НомИспрКСчФ", P::fpLineAttr, nullptr, F::ffPositiveInteger, 3, 0, 0, 0, " (ошибка в столбце \"Номер исправления кор. СФ\")", "номер исправления корректировочного счета-фактуры продавца", "целое число от 1 до 999"},
        {I::fiCorrectiveCorrectionDate, 6, "ДатаИспрКСчФ", P::fpLineAttr, nullptr, F::ffDate, 0, 0, 10, 10, " (ошибка в столбце \"Дата исправления кор. СФ\")", "дата исправления корректировочного счета-фактуры продавца", nullptr},
        {I::fiPaymentDoc, 7, "ДокПдтвУпл", P::fpChild, nullptr, F::ffNone, 0, 0, 0, 0, "", "документ, подтверждающий уплату налога", nullptr},
        {I::fiPaymentDocNo, 7, "НомДокПдтвУпл", P::fpChildAttr, "ДокПдтвУпл", F::ffText, 0, 0, 1, 256, "", "номер документа, подтверждающего уплату налога", nullptr},
        {I::fiPaymentDocDate, 7, "ДатаДокПдтвУпл", P::fpChildAttr, "ДокПдтвУпл", F::ffDate, 0, 0, 10, 10, "", "дата документа, подтверждающего уплату налога", nullptr},
        // Column 7а: its XML names are not known (the service has not published them here).
        {I::fiShipmentInvoiceNo, kColumn7a, nullptr, P::fpNone, nullptr, F::ffText, 0, 0, 1, 1000, " (ошибка в номере счета-фактуры на отгрузку, графа 7а)", "номер счета-фактуры, выставленного при отгрузке", nullptr},
        {I::fiShipmentInvoiceDate, kColumn7a, nullptr, P::fpNone, nullptr, F::ffDate, 0, 0, 10, 10, " (ошибка в дате счета-фактуры на отгрузку, графа 7а)", "дата счета-фактуры, выставленного при отгрузке", nullptr},
        {I::fiAcceptanceDate, 8, "ДатаУчТов", P::fpLineText, nullptr, F::ffDate, 0, 0, 10, 10, "", "дата принятия на учет товаров (работ, услуг), имущественных прав", nullptr},
        {I::fiSeller, 10, "СвПрод", P::fpChild, nullptr, F::ffNone, 0, 0, 0, 0, "",
         "сведения о продавце", nullptr},
        {I::fiAgent, 12, "СвПос", P::fpChild, nullptr, F::ffNone, 0, 0, 0, 0, "",
         "сведения о посреднике", nullptr},
        // A party's INN or KPP is named with the party and the book's column, so that the
        // seller's INN is not taken for the reporting company's own.
        {I::fiSellerOrganisation, 10, "СведЮЛ", P::fpNestedElem, nullptr, F::ffNone, 0, 0, 0, 0,
         "", "сведения об организации", nullptr},
        {I::fiSellerInn, 10, "ИННЮЛ", P::fpChildAttr, "СведЮЛ", F::ffInn, 0, 0, 10, 10,
         " / ИНН продавца (графа 10)", "ИНН организации", kInn10},
        {I::fiSellerKpp, 10, "КПП", P::fpChildAttr, "СведЮЛ", F::ffKpp, 0, 0, 9, 9,
         " / КПП продавца (графа 10)", "код причины постановки на учет", kKpp},
        {I::fiSellerPerson, 10, "СведИП", P::fpNestedElem, nullptr, F::ffNone, 0, 0, 0, 0, "",
         "сведения об индивидуальном предпринимателе", nullptr},
        {I::fiSellerPersonInn, 10, "ИННФЛ", P::fpChildAttr, "СведИП", F::ffInn, 0, 0, 12, 12,
         " / ИНН продавца (графа 10)", "ИНН физического лица", kInn12},
        {I::fiAgentOrganisation, 12, "СведЮЛ", P::fpNestedElem, nullptr, F::ffNone, 0, 0, 0, 0,
         "", "сведения об организации", nullptr},
        {I::fiAgentInn, 12, "ИННЮЛ", P::fpChildAttr, "СведЮЛ", F::ffInn, 0, 0, 10, 10,
         " / ИНН посредника (графа 12)", "ИНН организации", kInn10},
        {I::fiAgentKpp, 12, "КПП", P::fpChildAttr, "СведЮЛ", F::ffKpp, 0, 0, 9, 9,
         " / КПП посредника (графа 12)", "код причины постановки на учет", kKpp},
        {I::fiAgentPerson, 12, "СведИП", P::fpNestedElem, nullptr, F::ffNone, 0, 0, 0, 0, "",
         "сведения об индивидуальном предпринимателе", nullptr},
        {I::fiAgentPersonInn, 12, "ИННФЛ", P::fpChildAttr, "СведИП", F::ffInn, 0, 0, 12, 12,
         " / ИНН посредника (графа 12)", "ИНН физического лица", kInn12},
        {I::fiCurrency, 13, "ОКВ", P::fpLineAttr, nullptr, F::ffDigits, 0, 0, 3, 3, " (неверно заполнен код валюты по ОКВ)", "код валюты по ОКВ", "3 цифры"},
        {I::fiCost, 14, "СтоимПокупВ", P::fpLineAttr, nullptr, F::ffAmount, 19, 2, 0, 0, " (неверно заполнено значение стоимости покупки)", "стоимость покупок по счету-фактуре, включая налог", kSum},
        {I::fiTax, 15, aTaxXml, P::fpLineAttr, nullptr, F::ffAmount, 19, 2, 0, 0, " (неверно заполнено значение налога (НДС))", aTaxName, kSum},
        {I::fiTraceability, 16, "СвРегНом", P::fpChild, nullptr, F::ffNone, 0, 0, 0, 0, "", "сведения о прослеживаемых товарах", nullptr},
        {I::fiRegNumber, 16, "РегНомПросл", P::fpChildAttr, "СвРегНом", F::ffText, 0, 0, 13, 29, "", "регистрационный номер партии товара, подлежащего прослеживаемости", nullptr},
        {I::fiUnitCode, 17, "ОКЕИ", P::fpChildAttr, "СвРегНом", F::ffDigits, 0, 0, 3, 4, "", "код единицы измерения по ОКЕИ", "3 или 4 цифры"},
        {I::fiQuantity, 18, "КолТовПросл", P::fpChildAttr, "СвРегНом", F::ffInteger, 10, 0, 0, 0, " (ошибка в количестве товаров)", "количество товара, подлежащего прослеживаемости", "целое число не более чем из 10 цифр"},
        {I::fiTraceCost, 19, "СтоимТовПросл", P::fpChildAttr, "СвРегНом", F::ffInteger, 17, 0, 0, 0, " (ошибка в стоимости товаров)", "стоимость товара, подлежащего прослеживаемости, в рублях", "целое число рублей не более чем из 17 цифр"},
    };
}

// The purchase book's rules of a whole line: a correction's number and date come together; the
// corrective invoice's number and date once any of its fields or its correction's is given; the
// seller for the operation codes 01-05 and 07-13.
TLineRules PurchaseRules() {
    // The first list holds the pairs TogetherWith searches, the second the rules RequiredOf
    // searches, each with the fields whose presence makes it required and the word its message
    // uses. The last ties fiSeller to codes 1–5 and 7–13 for NeedsParty, so code 06 needs no
    // seller.
    return {{{I::fiInvoiceCorrectionNo, I::fiInvoiceCorrectionDate},
             {I::fiCorrectiveCorrectionNo, I::fiCorrectiveCorrectionDate}},
            {{I::fiCorrectiveInvoiceNo,
              {I::fiCorrectiveInvoiceDate, I::fiCorrectiveCorrectionNo,
               I::fiCorrectiveCorrectionDate},
              "обязателен"},
             {I::fiCorrectiveInvoiceDate,
              {I::fiCorrectiveInvoiceNo, I::fiCorrectiveCorrectionNo,
               I::fiCorrectiveCorrectionDate},
              "обязательна"}},
            {{I::fiSeller, {{1, 5}, {7, 13}}}}};
}

// The book kinds, in the order of the window's list: the one list every kind is taken from.
const std::vector<TKindDescription>& Kinds() {
    // The table is built on the first call, and its order must match the numeric values of
    // BookKind, which KindRow checks entry by entry. Both kinds share the columns and the line
    // rules. Only the additional sheet's total names a second attribute where the purchase book
    // has null, so only that kind has a typed total.
    static const std::vector<TKindDescription> kinds = {
        {BookKind::PurchaseBook, "purchase", "Книга покупок", "NO_NDS.8", "0000080",
         "книга покупок", "книги покупок", "8", "ПризнСвед8", "КнигаПокуп", "книга покупок", "КнПокСтр",
         "строка книги покупок", "NO_NDS.8_1_003_01_%1_01.xsd", &kPurchaseColumns,
         {3, 9, 10, 14, 15}, 3, {10, 12},
         {{15, "СумНДСВсКПк", "сумма налога всего по книге покупок", "сумму НДС", nullptr,
           nullptr}},
         PurchaseRules(), LineSteps::lsPurchase, "СумНДСВыч",
         "сумма налога, принимаемая к вычету"},
        {BookKind::AdditionalSheet, "additional", "Доп.лист книги покупок", "NO_NDS.81",
         "0000081", "дополнительный лист книги покупок", "книги покупок", "8.1", "ПризнСвед81", "КнигаПокупДЛ",
         "дополнительный лист книги покупок", "КнПокДЛСтр",
         "строка дополнительного листа книги покупок", "NO_NDS.81_1_003_02_%1_01.xsd",
         &kPurchaseColumns, {3, 9, 10, 14, 15}, 3, {10, 12},
         {{15, "СумНДСИтП1Р8", "итоговая сумма налога по приложению 1 к разделу 8", "сумму НДС",
           "СумНДСИтКПк", "итоговая сумма налога по книге покупок"}},
         PurchaseRules(), LineSteps::lsPurchase, "СумНДС",
         "сумма налога по счету-фактуре, принимаемая к вычету"},
    };
    return kinds;
}

// One row per version, oldest first: the one list every version is taken from. The versions
// after 5.08 keep its line structure (files of 2025 made by a filing operator show the same
// names and order) and take its schema with their own version.
struct TVersionRow {
    // This must equal the row's index in kVersions, as VersionsInOrder checks.
    FormatVersion Version;
    // This is the exact text VersionFromText matches, and MakeFormat turns it into the schema tag.
    const char* Text;
    // This field is copied into each format; FormatLogLine uses it to choose between plain
    // embedded-schema wording and wording that says the schema is built from the open description.
    bool Confirmed;
    const char* Note;
    const char* Serves;  // the same for the command line's help, in English
};

// Row i must describe FormatVersion value i, and the last row must be kNewestFormat; the
// static_asserts below enforce both, so a new version is added by appending a row.
constexpr TVersionRow kVersions[] = {
    {FormatVersion::v5_08, "5.08", true,
     "5.08 — за 2021 год и уточненные декларации за 2021 год (приказ ЕД-7-3/228@).",
     "returns of 2021 (order ED-7-3/228@)"},
    {FormatVersion::v5_11, "5.11", false,
     "5.11 — отчетность за 2025 год (приказ ЕД-7-3/989@). Формат составлен по открытому "
     "описанию и подтверждается только официальной схемой.",
     "returns of 2025 (order ED-7-3/989@)"},
    {FormatVersion::v5_12, "5.12", false,
     "5.12 — отчетность с I квартала 2026 года (приказ ЕД-7-3/1227@). Формат составлен по "
     "открытому описанию и подтверждается только официальной схемой.",
     "returns from Q1 2026 (order ED-7-3/1227@)"},
};

// Each list holds each value once, at the place of its number, so a row is found by it.
constexpr bool VersionsInOrder() {
    // The function is constexpr, so the check runs at compile time; swapping the 5.11 and 5.12
    // rows would fail at index 1. Only kVersions is checked here, because the kind table is
    // checked on each lookup in KindRow.
    for (size_t i = 0; i < std::size(kVersions); ++i)
        if (size_t(kVersions[i].Version) != i) return false;
    return true;
}
static_assert(VersionsInOrder(), "kVersions lists FormatVersion in the order of its values");
static_assert(std::size(kVersions) > 0 &&
                  kVersions[std::size(kVersions) - 1].Version == kNewestFormat,
              "kNewestFormat is the last row of kVersions");

// A value no row lists (a number cast to a kind or version) is a fault of the caller: it is
// said, never taken for another row.
const TKindDescription& KindRow(BookKind aKind) {
    // The index is the enum's numeric value. The second test catches a table whose entry at that
    // index holds another kind, so a misordered Kinds() throws instead of returning the wrong row.
    const size_t i = size_t(aKind);
    if (i >= Kinds().size() || Kinds()[i].Kind != aKind)
        throw std::out_of_range(
            QStringLiteral("Вид книги %1 программе не известен.").arg(int(aKind)).toStdString());
    return Kinds()[i];
}

const TVersionRow& VersionRow(FormatVersion aVersion) {
    // Only the range is tested, because the static_assert already proves that each row sits at its
    // own value.
    const size_t i = size_t(aVersion);
    if (i >= std::size(kVersions))
        throw std::out_of_range(QStringLiteral("Версия формата обмена %1 программе не известна.")
                                    .arg(int(aVersion))
                                    .toStdString());
    return kVersions[i];
}

TBookFormat MakeFormat(const TKindDescription& k, const TVersionRow& v) {
    // The schema file names carry the version as "05_08".
    const QString version = QString::fromLatin1(v.Text);
    // The major number is padded to two digits and the minor one is taken as it is: "5.08" becomes
    // "05_08" and "5.12" becomes "05_12". The purchase pattern then gives
    // NO_NDS.8_1_003_01_05_12_01.xsd.
    const QString tag =
        QStringLiteral("%1_%2").arg(version.section(QLatin1Char('.'), 0, 0).rightJustified(2, '0'),
                                    version.section(QLatin1Char('.'), 1, 1));
    // schema carries the version's own file name, while base always carries the 5.08 name;
    // EmbeddedSchema builds the same name.
    const QString schema = QString::fromLatin1(k.SchemaPattern).arg(tag);
    // Every version is built on the schema of 5.08, the one the program carries.
    const QString base = QString::fromLatin1(k.SchemaPattern).arg(QStringLiteral("05_08"));
    // Each format gets its own field list from LineFields, and keeps a pointer to its kind row,
    // which stays valid because Kinds() is static.
    return TBookFormat{k.Kind,
                       &k,
                       v.Version,
                       v.Text,
                       v.Confirmed,
                       k.FilePrefix,
                       k.Index,
                       k.KindName,
                       k.Section,
                       k.FlagAttr,
                       k.BookElement,
                       k.LineElement,
                       schema,
                       base,
                       kBookYears,
                       LineFields(k.TaxXml, k.TaxName)};
}

// Every row, made once: [kind][version].
struct TRows {
    // The grid is indexed [kind][version] in the order Kinds() and kVersions list them, which lets
    // BookFormatOf index it by the enums' numbers.
    std::vector<std::vector<TBookFormat>> Rows;
    TRows() {
        for (const TKindDescription& kind : Kinds()) {
            Rows.emplace_back();
            for (const TVersionRow& version : kVersions)
                Rows.back().push_back(MakeFormat(kind, version));
        }
    }
};

const TRows& Rows() {
    // C++ initialises a function-local static once, even when the first calls come from several
    // threads, so every format is built exactly once.
    static const TRows rows;
    return rows;
}

}  // namespace

// Only the first character of the field's Russian name is upper-cased; an empty name stays empty.
QString FieldTitle(const TField& aField) {
    QString name = U(aField.Name);
    if (!name.isEmpty()) name[0] = name[0].toUpper();
    return name;
}

// Digits win over lengths: Digits 19 with Fraction 2 gives "19.2", and Digits 12 gives "12".
// MinLength and MaxLength both 10 give "=10", 3 and 4 give "3-4", and both 0 with no digits give
// an empty format.
QString CheckFormatOf(const TField& aField) {
    // A date has its own check, which needs no format.
    if (aField.Form == FieldForm::ffDate) return QString();
    if (aField.Digits > 0)
        return aField.Fraction > 0 ? QStringLiteral("%1.%2").arg(aField.Digits).arg(aField.Fraction)
                                   : QString::number(aField.Digits);
    if (aField.MinLength == 0 && aField.MaxLength == 0) return QString();
    if (aField.MinLength == aField.MaxLength)
        return QStringLiteral("=%1").arg(aField.MaxLength);
    // A maximum below the minimum means no upper bound, so MinLength 5 with MaxLength 0 gives
    // "5-".
    if (aField.MaxLength < aField.MinLength) return QStringLiteral("%1-").arg(aField.MinLength);
    return QStringLiteral("%1-%2").arg(aField.MinLength).arg(aField.MaxLength);
}

// The first pair that names the field on either side is returned, and null when no pair names it;
// a field listed in two pairs only ever yields the first.
const TFieldPair* TLineRules::TogetherWith(FieldId aField) const {
    for (const TFieldPair& pair : Together)
        if (pair.First == aField || pair.Second == aField) return &pair;
    return nullptr;
}

// The first rule that requires this field is returned, and null when none does; the fields that
// trigger it are not consulted here.
const TRequiredWhen* TLineRules::RequiredOf(FieldId aField) const {
    for (const TRequiredWhen& rule : Required)
        if (rule.Required == aField) return &rule;
    return nullptr;
}

// The result is always the 5.08 file name, whatever version is selected, which matches the base
// name MakeFormat gives every version.
QString TKindDescription::EmbeddedSchema() const {
    return QString::fromLatin1(SchemaPattern).arg(QStringLiteral("05_08"));
}

// The search goes by Id, not by position; id 20 finds column 7а, which stands eighth in the
// purchase columns. Null means the kind has no such column.
const TBookColumn* TKindDescription::Column(int aId) const {
    for (const TBookColumn& c : *Columns)
        if (c.Id == aId) return &c;
    return nullptr;
}

// An unknown id gives an empty label rather than failing.
QString TKindDescription::ColumnLabel(int aId) const {
    const TBookColumn* c = Column(aId);
    return c != nullptr ? U(c->Header) : QString();
}

// The result holds pointers into this kind's Totals, in their order. A total's position in the
// result is the index RunBookLines passes to the settings' TypedTotal, so reordering Totals
// changes which typed text each total gets.
std::vector<const TBookTotal*> TKindDescription::TypedTotals() const {
    std::vector<const TBookTotal*> typed;
    for (const TBookTotal& total : Totals)
        if (total.TypedAttr != nullptr) typed.push_back(&total);
    return typed;
}

// Only a two-character code that parses as an integer counts: "05" gives 5 and falls in 1–5, "5"
// is refused by its length, and "06" falls between the ranges. Range bounds are inclusive.
bool TBookFormat::NeedsParty(const TPartyForCodes& aRule, const QString& aCode) const {
    bool ok = false;
    const int n = aCode.toInt(&ok);
    if (!ok || aCode.size() != 2) return false;
    for (const auto& [first, last] : aRule.Codes)
        if (n >= first && n <= last) return true;
    return false;
}

// The format's version, kind name and section are joined into one title, such as "5.12, книга
// покупок (раздел 8)".
QString TBookFormat::Title() const {
    return QStringLiteral("%1, %2 (раздел %3)").arg(U(VersionText), U(KindName), U(Section));
}

// The list is built once from kVersions, so it runs oldest first.
const std::vector<FormatVersion>& FormatVersions() {
    static const std::vector<FormatVersion> versions = [] {
        std::vector<FormatVersion> list;
        for (const TVersionRow& row : kVersions) list.push_back(row.Version);
        return list;
    }();
    return versions;
}

// The list is built once from Kinds(), in the window's order.
const std::vector<BookKind>& BookKinds() {
    static const std::vector<BookKind> kinds = [] {
        std::vector<BookKind> list;
        for (const TKindDescription& row : Kinds()) list.push_back(row.Kind);
        return list;
    }();
    return kinds;
}

// An unknown kind value throws through KindRow.
QString KindKey(BookKind aKind) { return QString::fromLatin1(KindRow(aKind).Key); }

// The match on Key is exact and case-sensitive, and *aKind is set only on a match.
bool KindFromKey(const QString& aKey, BookKind* aKind) {
    for (const TKindDescription& row : Kinds())
        if (aKey == QLatin1String(row.Key)) {
            *aKind = row.Kind;
            return true;
        }
    return false;
}

QString KindCaption(BookKind aKind) { return U(KindRow(aKind).Caption); }

const TKindDescription& KindDescription(BookKind aKind) { return KindRow(aKind); }

// An index into kOldItems is mapped to a kind through its key, so the result does not depend on
// the order of Kinds(); a negative or too-large index is refused.
bool KindFromOldIndex(int aIndex, BookKind* aKind) {
    static const char* const kOldItems[] = {"purchase", "additional"};
    if (aIndex < 0 || aIndex >= int(std::size(kOldItems))) return false;
    return KindFromKey(QString::fromLatin1(kOldItems[aIndex]), aKind);
}

// This is the first entry of Kinds() as listed.
BookKind DefaultKind() { return Kinds().front().Kind; }

QString VersionText(FormatVersion aVersion) {
    return QString::fromLatin1(VersionRow(aVersion).Text);
}

// The text is trimmed first, so " 5.12 " matches, while "5.1" and "5,12" do not.
bool VersionFromText(const QString& aText, FormatVersion* aVersion) {
    for (FormatVersion v : FormatVersions())
        if (aText.trimmed() == VersionText(v)) {
            *aVersion = v;
            return true;
        }
    return false;
}

// An unknown version value throws std::out_of_range through VersionRow.
bool VersionConfirmed(FormatVersion aVersion) { return VersionRow(aVersion).Confirmed; }

QString VersionNote(FormatVersion aVersion) { return U(VersionRow(aVersion).Note); }

QString VersionServes(FormatVersion aVersion) { return U(VersionRow(aVersion).Serves); }

const TBookFormat& BookFormatOf(BookKind aKind, FormatVersion aVersion) {
    // The rows stand at the places of the values' numbers; the lookups refuse any other value.
    KindRow(aKind);
    VersionRow(aVersion);
    return Rows().Rows[size_t(aKind)][size_t(aVersion)];
}

const TBookFormat& BookFormatOf(const ConversionSettings& aSettings) {
    return BookFormatOf(aSettings.Kind, aSettings.Format);
}

// The match on the kind's Index text is exact, and *aKind is set only on a match.
bool KindFromIndex(const QString& aIndex, BookKind* aKind) {
    for (const TKindDescription& row : Kinds())
        if (aIndex == QLatin1String(row.Index)) {
            *aKind = row.Kind;
            return true;
        }
    return false;
}

// The match on FilePrefix is exact, and *aKind is set only on a match.
bool KindFromPrefix(const QString& aPrefix, BookKind* aKind) {
    for (const TKindDescription& row : Kinds())
        if (aPrefix == QLatin1String(row.FilePrefix)) {
            *aKind = row.Kind;
            return true;
        }
    return false;
}

// The fixed file-level items come first. Then, for each kind, come its book and line elements, its
// flag and its totals. The add lambda skips a name already listed, so a name two kinds share
// appears once. A flag gets the numbers 1 and 1 with the "0 или 1" text, and a total gets 0 and 0
// with kSum.
const std::vector<TDocumentItem>& DocumentItems() {
    static const std::vector<TDocumentItem> items = [] {
        std::vector<TDocumentItem> list = {
            {"Файл", "файл обмена", 0, 0, nullptr},
            {"Документ", "документ", 0, 0, nullptr},
            {"ИдФайл", "идентификатор файла", 1, 100, nullptr},
            {"ВерсПрог", "версия передающей программы", 1, 40, nullptr},
            {"ВерсФорм", "версия формата", 1, 5, nullptr},
            {"Индекс", "индекс документа", 7, 7, nullptr},
            {"НомКорр", "номер корректировки", 0, 0, "целое число не более чем из 3 цифр"},
        };
        // Each kind's book and line elements, flag and totals, once each.
        auto add = [&list](const char* aXml, const char* aName, const char* aForm) {
            for (const TDocumentItem& item : list)
                if (qstrcmp(item.Xml, aXml) == 0) return;
            list.push_back({aXml, aName, aForm == nullptr ? 1 : 0, aForm == nullptr ? 1 : 0,
                            aForm == nullptr ? "0 или 1" : aForm});
        };
        for (const TKindDescription& kind : Kinds()) {
            // Book and line elements are pushed without the duplicate check.
            list.push_back({kind.BookElement, kind.BookName, 0, 0, nullptr});
            list.push_back({kind.LineElement, kind.LineName, 0, 0, nullptr});
            add(kind.FlagAttr, "признак актуальности ранее представленных сведений", nullptr);
            for (const TBookTotal& total : kind.Totals) {
                add(total.Attr, total.AttrName, kSum);
                // A typed total adds its second attribute right after its own, in the same form.
                if (total.TypedAttr != nullptr) add(total.TypedAttr, total.TypedAttrName, kSum);
            }
        }
        return list;
    }();
    return items;
}

}  // namespace orv
