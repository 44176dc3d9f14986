// Schema errors in Russian: real libxml2 messages of broken books, the book line they lie in, and
// the names of everything the two schemas declare.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <iterator>
#include <map>
#include <ostream>
#include <vector>

#include "common/CodePage.h"
#include "support/CaseNames.h"
#include "support/TestBooks.h"
#include "support/TestKit.h"
#include "validate/EmbeddedSchemas.h"
#include "validate/SchemaMessages.h"

namespace orv {
namespace {

using testbooks::CleanBook;

// One error as libxml2 reports it, with the НомерПор of the book line it lies in.
struct TRawError {
    QString Message;
    // The text comes from BookLineNoOf for the node the error points at. In the "below the
    // minimum" case it is "0", the broken НомерПор value itself, so it follows the attribute and
    // not the line's position.
    QString LineNo;
};

// Structured error handler registered on the validation context; ctx is the vector passed with it.
// Each message is trimmed of the whitespace libxml2 leaves around it, and keeps the book line
// found from the error's node.
void Collect(void* ctx, xmlErrorPtr err) {
    static_cast<std::vector<TRawError>*>(ctx)->push_back(
        {QString::fromUtf8(err->message).trimmed(),
         BookLineNoOf(static_cast<const xmlNode*>(err->node))});
}

// XML_PARSE_IGNORE_ENC makes libxml2 ignore the declared encoding and read the bytes as the UTF-8
// given here. This is needed because schema text decoded from windows-1251 still declares
// windows-1251. XML_PARSE_NONET forbids network access while parsing.
xmlDocPtr ReadUtf8(const QByteArray& bytes) {
    return xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, "UTF-8",
                         XML_PARSE_NONET | XML_PARSE_IGNORE_ENC);
}

// Every error of a document under a schema (both given as text).
std::vector<TRawError> RawErrors(const QString& schemaText, const QString& xml) {
    std::vector<TRawError> errors;
    xmlDocPtr schemaDoc = ReadUtf8(schemaText.toUtf8());
    // The schema is compiled from an already parsed document. The parser context is freed right
    // after compiling, while schemaDoc is kept until the end, after the schema itself.
    xmlSchemaParserCtxtPtr pctxt = xmlSchemaNewDocParserCtxt(schemaDoc);
    xmlSchemaPtr schema = xmlSchemaParse(pctxt);
    xmlSchemaFreeParserCtxt(pctxt);
    xmlDocPtr doc = ReadUtf8(xml.toUtf8());
    // A schema or document that fails to parse is a test failure. No validation runs then and the
    // error list stays empty, so the caller's search fails visibly rather than crashing.
    EXPECT_NE(schema, nullptr);
    EXPECT_NE(doc, nullptr);
    if (schema != nullptr && doc != nullptr) {
        xmlSchemaValidCtxtPtr vctxt = xmlSchemaNewValidCtxt(schema);
        // The structured handler is used instead of plain message callbacks because it hands over
        // the node, and the node is what gives the book line.
        xmlSchemaSetValidStructuredErrors(vctxt, Collect, &errors);
        xmlSchemaValidateDoc(vctxt, doc);
        xmlSchemaFreeValidCtxt(vctxt);
    }
    xmlFreeDoc(doc);
    xmlSchemaFree(schema);
    xmlFreeDoc(schemaDoc);
    return errors;
}

// The embedded schemas are stored as windows-1251 bytes; this turns them into text so ReadUtf8 can
// parse them as UTF-8.
QString SchemaText(BookKind kind) { return DecodeCodePage(SchemaBytes(kind), 1251); }

// A clean book whose first line is line 15.
QString Book(BookKind kind) {
    QString xml = CleanBook(kind);
    // Moving the first line to 15 makes every "Строка книги 15" in a sentence come from the line's
    // НомерПор rather than from a count or an element position.
    xml.replace(QStringLiteral("НомерПор=\"1\""), QStringLiteral("НомерПор=\"15\""));
    return xml;
}

struct TCase {
    const char* Name;
    BookKind Kind;
    const char* From;  // replaced once in the clean book ("%LONG%" in To: 1001 characters)
    const char* To;
    const char* Error;            // a part of the libxml2 message the case is about
    const char* Sentence;         // the Russian sentence (libxml2's text follows on request)
    const char* From2 = nullptr;  // a second replacement, where one is needed
    const char* To2 = nullptr;
};

constexpr BookKind k8 = BookKind::PurchaseBook;
constexpr BookKind k81 = BookKind::AdditionalSheet;

// Each case breaks one spot of a clean book, names a fragment of the libxml2 message it must set
// off and gives the exact Russian sentence. The "Строка книги" prefix appears only for errors
// inside a book line; the cases on Файл, Документ and КнигаПокупДЛ have none. "wrong root" needs a
// second replacement, because renaming only the opening tag would not parse.
const TCase kCases[] = {
    {"empty text", k8, "НомСчФПрод=\"123\"", "НомСчФПрод=\"\"", "[facet 'minLength']",
     "Строка книги 15: атрибут \"НомСчФПрод\" (номер счета-фактуры продавца) пуст; требуется "
     "от 1 до 1000 знаков."},
    {"text too long", k8, "НомСчФПрод=\"123\"", "НомСчФПрод=\"%LONG%\"", "[facet 'maxLength']",
     "Строка книги 15: атрибут \"НомСчФПрод\" (номер счета-фактуры продавца) содержит "
     "\"123456789012345678901234567890123456789012345678901234567890…\" (1001 знак); требуется "
     "от 1 до 1000 знаков."},
    {"text of the wrong length", k81, "ОКВ=\"643\"", "ОКВ=\"6431\"", "[facet 'length']",
     "Строка книги 15: атрибут \"ОКВ\" (код валюты по ОКВ) содержит \"6431\" (4 знака); "
     "требуется ровно 3 знака."},
    {"element text of the wrong length", k8, "<ДатаУчТов>06.04.2021<", "<ДатаУчТов>06.04.21<",
     "[facet 'length']",
     "Строка книги 15: элемент \"ДатаУчТов\" (дата принятия на учет товаров (работ, услуг), "
     "имущественных прав) содержит значение из 8 знаков; требуется ровно 10 знаков."},
    {"pattern", k8, "ДатаСчФПрод=\"05.04.2021\"", "ДатаСчФПрод=\"30.02.2021\"", "[facet 'pattern']",
     "Строка книги 15: атрибут \"ДатаСчФПрод\" (дата счета-фактуры продавца) содержит "
     "\"30.02.2021\"; требуется дата в формате ДД.ММ.ГГГГ (существующий день, год с 1900 по "
     "2099)."},
    {"pattern of a nested element's attribute", k8, "КПП=\"770101001\"", "КПП=\"7701ab001\"",
     "[facet 'pattern']",
     "Строка книги 15: атрибут \"КПП\" (код причины постановки на учет) элемента \"СведЮЛ\" "
     "(сведения об организации) содержит \"7701ab001\"; требуется 9 знаков: 4 цифры (не "
     "начинающиеся с 00), 2 цифры или заглавные латинские буквы, 3 цифры."},
    {"enumeration of one value", k8, "ВерсФорм=\"5.08\"", "ВерсФорм=\"5.04\"",
     "[facet 'enumeration']",
     "Атрибут \"ВерсФорм\" (версия формата) элемента \"Файл\" (файл обмена) содержит \"5.04\"; "
     "допустимо только \"5.08\"."},
    {"enumeration of two values", k8, "НомКорр=\"0\"", "НомКорр=\"1\" ПризнСвед8=\"2\"",
     "[facet 'enumeration']",
     "Атрибут \"ПризнСвед8\" (признак актуальности ранее представленных сведений) элемента "
     "\"Документ\" (документ) содержит \"2\"; допустимы только значения \"0\", \"1\"."},
    {"not a number of a named type", k8, "СтоимПокупВ=\"1200.6\"", "СтоимПокупВ=\"1200,6\"",
     "is not a valid value of the atomic type 'СумТип'",
     "Строка книги 15: атрибут \"СтоимПокупВ\" (стоимость покупок по счету-фактуре, включая "
     "налог) содержит \"1200,6\"; требуется сумма в рублях и копейках: цифры, точка перед "
     "копейками, не более 2 цифр после точки."},
    {"not an integer of a local type", k8, "КолТовПросл=\"5\"", "КолТовПросл=\"1.5\"",
     "is not a valid value of the local atomic type",
     "Строка книги 15: атрибут \"КолТовПросл\" (количество товара, подлежащего "
     "прослеживаемости) элемента \"СвРегНом\" (сведения о прослеживаемых товарах) содержит "
     "\"1.5\"; требуется целое число не более чем из 10 цифр."},
    {"too many decimals", k81, "СтоимПокупВ=\"1200.6\"", "СтоимПокупВ=\"1200.655\"",
     "[facet 'fractionDigits']",
     "Строка книги 15: атрибут \"СтоимПокупВ\" (стоимость покупок по счету-фактуре, включая "
     "налог) содержит \"1200.655\"; допускается не более 2 знаков после точки."},
    {"too many digits", k8, "НомКорр=\"0\"", "НомКорр=\"1234\"", "[facet 'totalDigits']",
     "Атрибут \"НомКорр\" (номер корректировки) элемента \"Документ\" (документ) содержит "
     "\"1234\"; допускается не более 3 цифр."},
    {"below the minimum", k8, "НомерПор=\"2\"", "НомерПор=\"0\"", "[facet 'minInclusive']",
     "Строка книги 0: атрибут \"НомерПор\" (порядковый номер) содержит \"0\"; значение должно "
     "быть не меньше 1."},
    {"missing attribute of a line", k8, "НомСчФПрод=\"123\" ", "",
     "The attribute 'НомСчФПрод' is required but missing",
     "Строка книги 15: нет обязательного атрибута \"НомСчФПрод\" (номер счета-фактуры "
     "продавца)."},
    {"missing attribute of a nested element", k81, " КПП=\"770101001\"", "",
     "The attribute 'КПП' is required but missing",
     "Строка книги 15: у элемента \"СведЮЛ\" (сведения об организации) нет обязательного "
     "атрибута \"КПП\" (код причины постановки на учет)."},
    {"missing attribute outside the lines", k81, "СумНДСИтП1Р8=\"1300.3\"", "",
     "The attribute 'СумНДСИтП1Р8' is required but missing",
     "У элемента \"КнигаПокупДЛ\" (дополнительный лист книги покупок) нет обязательного "
     "атрибута \"СумНДСИтП1Р8\" (итоговая сумма налога по приложению 1 к разделу 8)."},
    {"attribute of the other book kind", k81, "СумНДС=\"200.1\"", "СумНДСВыч=\"200.1\"",
     "The attribute 'СумНДСВыч' is not allowed",
     "Строка книги 15: атрибут \"СумНДСВыч\" (сумма налога, принимаемая к вычету) не "
     "допускается."},
    {"unknown attribute outside the lines", k8, "НомКорр=\"0\"", "НомКорр=\"0\" Лишний=\"1\"",
     "The attribute 'Лишний' is not allowed",
     "Атрибут \"Лишний\" не допускается в элементе \"Документ\" (документ)."},
    {"element out of order", k8, "<КодВидОпер>01</КодВидОпер>\n", "",
     "This element is not expected. Expected is ( КодВидОпер )",
     "Строка книги 15: элемент \"ДокПдтвУпл\" (документ, подтверждающий уплату налога) стоит "
     "не на своем месте или лишний; ожидается элемент \"КодВидОпер\" (код вида операции)."},
    {"unknown element", k8, "<КодВидОпер>01</КодВидОпер>", "<КодВидОпер>01</КодВидОпер><Лишний/>",
     "This element is not expected. Expected is one of",
     "Строка книги 15: элемент \"Лишний\" стоит не на своем месте или лишний; ожидается один "
     "из элементов: \"КодВидОпер\", \"ДокПдтвУпл\", \"ДатаУчТов\", \"СвПрод\", \"СвПос\", "
     "\"СвРегНом\"."},
    {"missing child element", k8,
     "<СвПрод>\n          <СведЮЛ ИННЮЛ=\"7701234560\" КПП=\"770101001\"/>\n        </СвПрод>",
     "<СвПрод/>", "Missing child element(s)",
     "Строка книги 15: элемент \"СвПрод\" (сведения о продавце) не содержит обязательного "
     "вложенного элемента; ожидается один из элементов: \"СведЮЛ\" (сведения об организации), "
     "\"СведИП\" (сведения об индивидуальном предпринимателе)."},
    {"element inside a text element", k8, "<ДатаУчТов>06.04.2021<", "<ДатаУчТов>06.04.2021<x/><",
     "Element content is not allowed",
     "Строка книги 15: элемент \"ДатаУчТов\" (дата принятия на учет товаров (работ, услуг), "
     "имущественных прав) не может содержать вложенных элементов."},
    {"text inside an empty element", k8, "КПП=\"770101001\"/>", "КПП=\"770101001\">ООО</СведЮЛ>",
     "Character content is not allowed",
     "Строка книги 15: элемент \"СведЮЛ\" (сведения об организации) не может содержать текст."},
    {"wrong root", k8, "<Файл ", "<Фаил ", "No matching global declaration",
     "Элемент \"Фаил\" не предусмотрен схемой; корневым должен быть элемент \"Файл\" (файл "
     "обмена).",
     "</Файл>", "</Фаил>"},
};

// Lets gtest print a case by its name instead of dumping the struct's bytes, for example in
// failure messages.
void PrintTo(const TCase& c, std::ostream* os) { *os << c.Name; }

class SchemaMessage : public ::testing::TestWithParam<TCase> {};

TEST_P(SchemaMessage, IsARussianSentenceFollowedByLibxml2Text) {
    const TCase& c = GetParam();
    QString xml = Book(c.Kind);
    auto replace = [&xml, &c](const char* from, const char* to) {
        const QString f = QString::fromUtf8(from);
        // Each From must occur exactly once in the book, so the change lands on the intended spot
        // and nowhere else.
        ASSERT_EQ(xml.count(f), 1) << c.Name << ": " << from;
        QString t = QString::fromUtf8(to);
        // %LONG% becomes 1001 characters (ten digits repeated 100 times, plus "1"), one past the
        // maxLength of 1000 for НомСчФПрод. The expected sentence quotes only the first 60
        // characters, then "…" and the count.
        t.replace(QStringLiteral("%LONG%"), QStringLiteral("1234567890").repeated(100) + '1');
        xml.replace(f, t);
    };
    replace(c.From, c.To);
    if (c.From2 != nullptr) replace(c.From2, c.To2);

    const std::vector<TRawError> errors = RawErrors(SchemaText(c.Kind), xml);
    const TRawError* found = nullptr;
    // One broken spot can set off several libxml2 errors, so the first one containing the case's
    // fragment is the one whose sentence is checked.
    for (const TRawError& e : errors)
        if (found == nullptr && e.Message.contains(QString::fromUtf8(c.Error))) found = &e;
    ASSERT_NE(found, nullptr) << c.Name << ": no error with " << c.Error << " among "
                              << errors.size();
    EXPECT_EQ(SchemaMessageText(found->Message, found->LineNo), QString::fromUtf8(c.Sentence))
        << c.Name;
    // libxml2's own text (the schema's patterns) follows only when asked for.
    EXPECT_EQ(
        SchemaMessageText(found->Message, found->LineNo, true),
        QString::fromUtf8(c.Sentence) + QStringLiteral(" (") + found->Message + QLatin1Char(')'))
        << c.Name;
}

INSTANTIATE_TEST_SUITE_P(ErrorKinds, SchemaMessage, ::testing::ValuesIn(kCases),
                         test::NameFromPrint());

// The facets of a restriction that bound the length of a text, by name.
std::map<QString, QString> LengthFacets(const xmlNode* restriction) {
    // Takes the facets whose local name ends in "ength" (length, minLength, maxLength) from the
    // direct element children of an xs:restriction. A null restriction, meaning no usable type,
    // gives an empty map.
    std::map<QString, QString> facets;
    for (const xmlNode* f = restriction != nullptr ? restriction->children : nullptr; f != nullptr;
         f = f->next) {
        if (f->type != XML_ELEMENT_NODE) continue;
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(f->name));
        xmlChar* value = xmlGetNoNsProp(f, reinterpret_cast<const xmlChar*>("value"));
        if (name.endsWith(QStringLiteral("ength")))
            facets[name] = QString::fromUtf8(reinterpret_cast<const char*>(value));
        // xmlGetNoNsProp returns an allocated copy, so it is freed for every facet, including
        // those not kept.
        xmlFree(value);
    }
    return facets;
}

const xmlNode* Child(const xmlNode* node, const char* name) {
    // Returns the first element child with the given local name. A null node gives null, so calls
    // such as Child(Child(n, …), …) can be chained without checks.
    for (const xmlNode* c = node != nullptr ? node->children : nullptr; c != nullptr; c = c->next)
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, BAD_CAST name)) return c;
    return nullptr;
}

QString Attr(const xmlNode* node, const char* name) {
    // An attribute that is absent gives an empty QString, which the callers treat as "no name" or
    // "no type".
    xmlChar* v = xmlGetNoNsProp(node, BAD_CAST name);
    const QString s = QString::fromUtf8(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return s;
}

// Walks the declarations of a schema: every named xs:element and xs:attribute must have a
// Russian name, and the sentence for its empty text must give the length bounds the schema sets.
void CheckDeclarations(const xmlNode* node, const std::map<QString, const xmlNode*>& types,
                       int& declarations) {
    // Walks the siblings and recurses into every schema element's children, so declarations nested
    // in complexType, sequence and inline simpleType are all reached.
    for (const xmlNode* n = node; n != nullptr; n = n->next) {
        // Nodes outside the XML Schema namespace, and anything that is not an element, are skipped
        // together with their content.
        if (n->type != XML_ELEMENT_NODE || n->ns == nullptr ||
            !xmlStrEqual(n->ns->href, BAD_CAST "http://www.w3.org/2001/XMLSchema"))
            continue;
        const bool element = xmlStrEqual(n->name, BAD_CAST "element");
        const QString name = Attr(n, "name");
        // Only declarations with a name count; references by ref= have none and are neither
        // counted nor checked.
        if ((element || xmlStrEqual(n->name, BAD_CAST "attribute")) && !name.isEmpty()) {
            ++declarations;
            EXPECT_FALSE(SchemaItemName(name).isEmpty()) << name.toStdString();
            // A type= that names a global simpleType is found in types. Otherwise the facets come
            // from an inline simpleType. Built-in types such as xs:string are in neither place and
            // give no facets, so nothing is checked for them.
            const auto type = types.find(Attr(n, "type"));
            const std::map<QString, QString> facets =
                LengthFacets(type != types.end() ? Child(type->second, "restriction")
                                                 : Child(Child(n, "simpleType"), "restriction"));
            const auto length = facets.find(QStringLiteral("length"));
            const auto min = facets.find(QStringLiteral("minLength"));
            const auto max = facets.find(QStringLiteral("maxLength"));
            // Only declarations bounded by length or minLength are checked. For each, an
            // empty-value message is built in libxml2's wording and turned into a sentence.
            if (length != facets.end() || min != facets.end()) {
                // The sentence does not depend on the parent element here, so attributes are all
                // put under Файл. Element messages have no quoted value, while attribute messages
                // put '' before "has", as libxml2 writes them.
                const QString head =
                    element ? QStringLiteral("Element '%1': ").arg(name)
                            : QStringLiteral("Element 'Файл', attribute '%1': ").arg(name);
                const QString value = element ? QString() : QStringLiteral("'' ");
                const QString message =
                    length != facets.end()
                        ? head + QStringLiteral(
                                     "[facet 'length'] The value %1has a length of "
                                     "'0'; this differs from the allowed length of "
                                     "'%2'.")
                                     .arg(value, length->second)
                        : head + QStringLiteral(
                                     "[facet 'minLength'] The value %1has a length "
                                     "of '0'; this underruns the allowed minimum "
                                     "length of '%2'.")
                                     .arg(value, min->second);
                // For НомСчФПрод, with minLength 1 and maxLength 1000, the sentence must contain
                // "пуст; требуется от 1 до 1000 ". With only minLength, the upper bound is left
                // empty.
                const QString bounds =
                    length != facets.end()
                        ? QStringLiteral("пуст; требуется ровно %1 ").arg(length->second)
                        : QStringLiteral("пуст; требуется от %1 до %2 ")
                              .arg(min->second, max != facets.end() ? max->second : QString());
                // No line number is passed, so the sentence has no book-line prefix; only the
                // bounds fragment is compared.
                const QString text = SchemaMessageText(message, QString());
                EXPECT_TRUE(text.contains(bounds)) << text.toStdString();
            }
        }
        CheckDeclarations(n->children, types, declarations);
    }
}

TEST(SchemaMessageNames, CoverWhatBothSchemasDeclareWithTheirLengths) {
    for (BookKind kind : {k8, k81}) {
        xmlDocPtr doc = ReadUtf8(SchemaText(kind).toUtf8());
        ASSERT_NE(doc, nullptr);
        const xmlNode* root = xmlDocGetRootElement(doc);
        std::map<QString, const xmlNode*> types;
        // Global simpleTypes are indexed by name from the root's direct children so that type=
        // references can be resolved during the walk.
        for (const xmlNode* n = root->children; n != nullptr; n = n->next)
            if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST "simpleType"))
                types[Attr(n, "name")] = n;
        int declarations = 0;
        CheckDeclarations(root->children, types, declarations);
        // Requiring at least 40 named declarations per schema catches a walk that finds nothing,
        // for example when the namespace test matches no node.
        EXPECT_GE(declarations, 40);
        xmlFreeDoc(doc);
    }
    // An unknown name gives an empty string, which is what the check on each declaration's name
    // relies on.
    EXPECT_EQ(SchemaItemName(QStringLiteral("НетТакого")), QString());
}

TEST(SchemaMessageNames, AnyOtherMessageStillGetsASentence) {
    const struct {
        const char* Message;
        const char* LineNo;
        const char* Sentence;
    } cases[] = {
        {"Element 'КнПокСтр', attribute 'СтоимПокупВ': [facet 'whiteSpace'] something new.", "3",
         "Строка книги 3: атрибут \"СтоимПокупВ\" (стоимость покупок по счету-фактуре, включая "
         "налог) не соответствует схеме."},
        {"Element '{urn:x}Новый': Something else entirely.", "",
         "Элемент \"Новый\" не соответствует схеме."},
        {"Not an element message at all.\n", "", "Документ не соответствует схеме."},
    };
    // Messages with no dedicated wording still get a generic sentence. It keeps the line prefix
    // and the item's Russian name, strips a {namespace} from the element name and falls back to
    // "Документ" when no element is named. The appended libxml2 text is trimmed, so the third
    // message's newline does not appear.
    for (const auto& c : cases) {
        const QString message = QString::fromUtf8(c.Message);
        EXPECT_EQ(SchemaMessageText(message, QString::fromUtf8(c.LineNo), true),
                  QString::fromUtf8(c.Sentence) + QStringLiteral(" (") + message.trimmed() +
                      QLatin1Char(')'));
    }
}

// Bounds the two book schemas do not use, in messages of a small schema.
TEST(SchemaMessageNames, ValueBoundsOfEveryKind) {
    // Each attribute breaks exactly one bound kind the book schemas never use: А=100 is over
    // maxInclusive 99, Б=0 is not above minExclusive 0, and В=10 is not below maxExclusive 10.
    const QString schema = QStringLiteral(
        "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
        "<xs:element name=\"Корень\"><xs:complexType>"
        "<xs:attribute name=\"А\"><xs:simpleType><xs:restriction base=\"xs:integer\">"
        "<xs:maxInclusive value=\"99\"/></xs:restriction></xs:simpleType></xs:attribute>"
        "<xs:attribute name=\"Б\"><xs:simpleType><xs:restriction base=\"xs:integer\">"
        "<xs:minExclusive value=\"0\"/></xs:restriction></xs:simpleType></xs:attribute>"
        "<xs:attribute name=\"В\"><xs:simpleType><xs:restriction base=\"xs:integer\">"
        "<xs:maxExclusive value=\"10\"/></xs:restriction></xs:simpleType></xs:attribute>"
        "</xs:complexType></xs:element></xs:schema>");
    const std::vector<TRawError> errors =
        RawErrors(schema, QStringLiteral("<Корень А=\"100\" Б=\"0\" В=\"10\"/>"));
    const char* const sentences[] = {
        "Атрибут \"А\" элемента \"Корень\" содержит \"100\"; значение должно быть не больше 99.",
        "Атрибут \"Б\" элемента \"Корень\" содержит \"0\"; значение должно быть больше 0.",
        "Атрибут \"В\" элемента \"Корень\" содержит \"10\"; значение должно быть меньше 10.",
    };
    // One error is expected per attribute, in the attributes' order, so error i is paired with
    // sentence i.
    ASSERT_EQ(errors.size(), std::size(sentences));
    for (size_t i = 0; i < errors.size(); ++i)
        EXPECT_EQ(SchemaMessageText(errors[i].Message, errors[i].LineNo),
                  QString::fromUtf8(sentences[i]));
}

}  // namespace
}  // namespace orv
