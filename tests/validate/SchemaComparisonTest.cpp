// The format rows held against schemas: every field row against the embedded schema's facets,
// and the comparison a run makes with an official schema, on copies of the embedded one.
#include <gtest/gtest.h>
#include <libxml/xmlregexp.h>

#include "book/FieldChecks.h"
#include "support/TestKit.h"
#include "validate/EmbeddedSchemas.h"
#include "validate/SchemaComparison.h"

namespace orv {
namespace {

using test::U;

std::string Name(const TBookFormat& f, const TField& field) {
    return f.Title().toStdString() + " " + (field.Xml != nullptr ? field.Xml : "?");
}

// The declarations of a field at its place, looked up here apart from the comparison's own.
std::vector<const TDeclaredItem*> Declared(const TLineDeclarations& d, const TField& f) {
    switch (f.Place) {
        case FieldPlace::fpLineAttr:
            return d.Find(QString(), U(f.Xml), false);
        case FieldPlace::fpLineText:
        case FieldPlace::fpChild:
            return d.Find(QString(), U(f.Xml), true);
        case FieldPlace::fpChildAttr:
            return d.Find(U(f.Parent), U(f.Xml), false);
        case FieldPlace::fpNestedElem: {
            std::vector<const TDeclaredItem*> items;
            for (const TDeclaredItem& i : d.Items)
                if (i.Element && i.Name == U(f.Xml) && i.Path.size() == 1) items.push_back(&i);
            return items;
        }
        case FieldPlace::fpNone:
            break;
    }
    return {};
}

// Whether a text has the schema's length and matches every pattern (XSD patterns match whole).
bool SchemaAdmits(const TValueRule& r, const QString& text) {
    if ((r.MinLength >= 0 && text.size() < r.MinLength) ||
        (r.MaxLength >= 0 && text.size() > r.MaxLength))
        return false;
    for (const QString& pattern : r.Patterns) {
        xmlRegexpPtr re = xmlRegexpCompile(BAD_CAST pattern.toUtf8().constData());
        EXPECT_NE(re, nullptr) << pattern.toStdString();
        const int match = re != nullptr ? xmlRegexpExec(re, BAD_CAST text.toUtf8().constData()) : 0;
        xmlRegFreeRegexp(re);
        if (match != 1) return false;
    }
    return true;
}

// Whether the program's checks of a text field let the text through: the one function that
// maps a field's rule to its checks.
bool ProgramAdmits(const TField& f, const QString& text) {
    MemoryCheckLog log;
    TFieldChecks checks(log);
    return checks.Check(f, text);
}

// Texts of every shape the text fields take, right and wrong: dates, codes, INNs with right and
// wrong check digits, KPPs, and lengths at the bounds.
QStringList Samples() {
    QStringList s = {"01.01.2021", "29.02.2024", "31.12.2099", "29.02.2023",   "31.04.2021",
                     "1.01.2021",  "01.01.1899", "01.01.2100", "01",           "1",
                     "0A",         "643",        "796",        "1000",         "64A",
                     "12345",      "773601001",  "7736AB001",  "0036AB001",    "7736ab001",
                     "77360100",   "",           "Я",          "1234567890123"};
    for (const char* prefix : {"770708389", "000708389", "500100732"})
        for (int d = 0; d < 10; ++d) s << U(prefix) + QString::number(d);
    for (const char* prefix : {"5001007322", "0001007322"})
        for (int d = 0; d < 100; ++d) s << U(prefix) + QString::number(d).rightJustified(2, '0');
    for (int n : {12, 13, 29, 30, 256, 257, 1000, 1001}) s << QString(n, QChar(u'Я'));
    return s;
}

// Every field row of every kind and version against the schema the program carries for it: the
// name is declared at the field's place, the length and digit counts of the row are the
// schema's, and whatever the field's checks let through the schema's patterns admit.
TEST(FieldFacets, EveryFieldRowHoldsAgainstTheEmbeddedSchema) {
    const QStringList samples = Samples();
    for (BookKind kind : BookKinds())
        for (FormatVersion version : FormatVersions()) {
            const TBookFormat& f = BookFormatOf(kind, version);
            TLineDeclarations decl;
            QString error;
            ASSERT_TRUE(
                ReadLineDeclarations(SchemaText(f), U(f.LineElement), U("x.xsd"), &decl, &error))
                << error.toStdString();
            int checked = 0;
            for (const TField& field : f.Fields) {
                if (field.Xml == nullptr) continue;
                const std::vector<const TDeclaredItem*> items = Declared(decl, field);
                ASSERT_FALSE(items.empty()) << Name(f, field);
                ++checked;
                const QString format = CheckFormatOf(field);
                for (const TDeclaredItem* item : items) {
                    const TValueRule& r = item->Rule;
                    using B = TValueRule::Base;
                    switch (field.Form) {
                        case FieldForm::ffNone:
                            EXPECT_EQ(r.Kind, B::Complex) << Name(f, field);
                            continue;
                        case FieldForm::ffAmount:
                            EXPECT_EQ(r.Kind, B::Decimal) << Name(f, field);
                            EXPECT_EQ(
                                format,
                                QStringLiteral("%1.%2").arg(r.TotalDigits).arg(r.FractionDigits))
                                << Name(f, field);
                            continue;
                        case FieldForm::ffPositiveInteger:
                        case FieldForm::ffInteger:
                            EXPECT_EQ(r.Kind, B::Integer) << Name(f, field);
                            EXPECT_EQ(format, QString::number(r.TotalDigits)) << Name(f, field);
                            continue;
                        default:
                            break;
                    }
                    EXPECT_EQ(r.Kind, B::Text) << Name(f, field);
                    EXPECT_EQ(field.MinLength, r.MinLength) << Name(f, field);
                    EXPECT_EQ(field.MaxLength, r.MaxLength) << Name(f, field);
                    // The check's length format says the same bounds (dates: the check's own).
                    const QString length =
                        field.Form == FieldForm::ffDate ? QString()
                        : r.MinLength == r.MaxLength
                            ? QStringLiteral("=%1").arg(r.MinLength)
                            : QStringLiteral("%1-%2").arg(r.MinLength).arg(r.MaxLength);
                    EXPECT_EQ(format, length) << Name(f, field);
                    // A field whose check looks at its characters has a pattern in the schema.
                    EXPECT_EQ(field.Form != FieldForm::ffText, !r.Patterns.isEmpty())
                        << Name(f, field);
                    int admitted = 0;
                    for (const QString& text : samples) {
                        if (!ProgramAdmits(field, text)) continue;
                        ++admitted;
                        EXPECT_TRUE(SchemaAdmits(r, text))
                            << Name(f, field) << " '" << text.toStdString() << "'";
                    }
                    EXPECT_GT(admitted, 0) << Name(f, field);
                }
            }
            EXPECT_EQ(checked, int(f.Fields.size()) - 2) << "every field but column 7а's";
        }
}

const QString kShown = U("x.xsd");

// A finding as the test writes it: 'R' for one that refuses the run, 'W' for a warning.
QStringList Said(const TSchemaComparison& c) {
    QStringList lines;
    for (const TSchemaFinding& f : c.Findings) lines << (f.Refuses ? U("R ") : U("W ")) + f.Text;
    return lines;
}

// The embedded schema of a format with texts replaced (each must be there).
QString Edited(const TBookFormat& f,
               const std::vector<std::pair<const char*, const char*>>& edits) {
    QString text = SchemaText(f);
    for (const auto& [from, to] : edits) {
        EXPECT_TRUE(text.contains(U(from))) << from;
        text.replace(U(from), U(to));
    }
    return text;
}

TEST(SchemaComparison, EmbeddedSchemaOfEveryRowFindsNothing) {
    for (BookKind kind : BookKinds())
        for (FormatVersion version : FormatVersions()) {
            const TBookFormat& f = BookFormatOf(kind, version);
            TSchemaComparison c;
            QString error;
            ASSERT_TRUE(CompareWithSchema(f, SchemaText(f), kShown, &c, &error));
            EXPECT_EQ(Said(c), QStringList()) << f.Title().toStdString();
        }
}

const char kDocPaymentElement[] =
    "<xs:element name=\"ДокПдтвУпл\" minOccurs=\"0\" maxOccurs=\"unbounded\">\n"
    "        <xs:annotation><xs:documentation>Документ, подтверждающий уплату "
    "налога</xs:documentation></xs:annotation>\n"
    "        <xs:complexType>\n"
    "          <xs:attribute name=\"НомДокПдтвУпл\" type=\"Текст256Тип\" use=\"required\"/>\n"
    "          <xs:attribute name=\"ДатаДокПдтвУпл\" type=\"ДатаТип\" use=\"required\"/>\n"
    "        </xs:complexType>\n"
    "      </xs:element>";

// Newer and stricter schemas made from the embedded one: each case its edits and what is said.
TEST(SchemaComparison, StricterNewerAndShorterSchemasAreSaidOnceEach) {
    const BookKind k8 = BookKind::PurchaseBook;
    const struct {
        const char* Name;
        BookKind Kind;
        std::vector<std::pair<const char*, const char*>> Edits;
        QStringList Said;
    } cases[] = {
        {"narrower length, another type",
         k8,
         {{"<xs:maxLength value=\"1000\"/>", "<xs:maxLength value=\"256\"/>"},
          {"<xs:restriction base=\"xs:decimal\">", "<xs:restriction base=\"xs:integer\">"},
          {"<xs:totalDigits value=\"10\"/>", "<xs:totalDigits value=\"8\"/>"}},
         {U("W Графа 3: реквизит НомСчФПрод в схеме 'x.xsd' описан уже, чем в программе: текст "
            "от 1 до 256 знаков, а программа записывает текст от 1 до 1000 знаков."),
          U("W Графа 14: реквизит СтоимПокупВ в схеме 'x.xsd' описан иначе: целое число не "
            "более чем из 19 цифр, а программа записывает число не более чем из 19 цифр, из них "
            "не более 2 после точки."),
          U("W Графа 15: реквизит СумНДСВыч в схеме 'x.xsd' описан иначе: целое число не более "
            "чем из 19 цифр, а программа записывает число не более чем из 19 цифр, из них не "
            "более 2 после точки."),
          U("W Графа 18: реквизит КолТовПросл в схеме 'x.xsd' описан уже, чем в программе: "
            "целое число не более чем из 8 цифр, а программа записывает целое число не более чем "
            "из 10 цифр.")}},
        {"a newer schema: column 7а's attributes and an element of its own",
         k8,
         {{"<xs:attribute name=\"ОКВ\"",
           "<xs:attribute name=\"НомСчФОтгр\" use=\"optional\"><xs:annotation><xs:documentation>"
           "Номер счета-фактуры, выставленного при отгрузке</xs:documentation></xs:annotation>"
           "<xs:simpleType><xs:restriction base=\"xs:string\"><xs:minLength value=\"1\"/>"
           "<xs:maxLength value=\"1000\"/></xs:restriction></xs:simpleType></xs:attribute>"
           "<xs:attribute name=\"ДатаСчФОтгр\" type=\"ДатаТип\" use=\"optional\"/>"
           "<xs:attribute name=\"ОКВ\""},
          {"<xs:element name=\"СвПрод\"",
           "<xs:element name=\"СвОтгр\" minOccurs=\"0\"><xs:complexType><xs:attribute "
           "name=\"Ном\" type=\"Текст256Тип\" use=\"required\"/></xs:complexType></xs:element>"
           "<xs:element name=\"СвПрод\""}},
         {U("W В схеме есть реквизиты, которых программа не заполняет: СвОтгр (элемент строки, "
            "элемент со своими реквизитами), НомСчФОтгр (атрибут строки, текст от 1 до 1000 "
            "знаков; Номер счета-фактуры, выставленного при отгрузке), ДатаСчФОтгр (атрибут "
            "строки, тип ДатаТип: текст ровно из 10 знаков; Дата в формате ДД.ММ.ГГГГ).")}},
        {"names removed: an element with its attributes, a party's INN, the tax",
         k8,
         {{kDocPaymentElement, ""},
          {"<xs:attribute name=\"ИННЮЛ\" type=\"ИННЮЛТип\" use=\"required\"/>", ""},
          {"<xs:attribute name=\"СумНДСВыч\" type=\"СумТип\" use=\"required\"/>", ""}},
         {U("R Графа 7: реквизит ДокПдтвУпл в схеме 'x.xsd' не описан."),
          U("R Графы 10, 12: реквизит ИННЮЛ в схеме 'x.xsd' не описан."),
          U("R Графа 15: реквизит СумНДСВыч в схеме 'x.xsd' не описан.")}},
        {"a required attribute the program does not fill",
         BookKind::AdditionalSheet,
         {{"<xs:attribute name=\"ОКВ\"",
           "<xs:attribute name=\"КодТНВЭД\" type=\"Текст256Тип\" use=\"required\"/>"
           "<xs:attribute name=\"ОКВ\""},
          {"<xs:attribute name=\"СумНДС\" type=\"СумТип\" use=\"required\"/>", ""}},
         {U("R Графа 15: реквизит СумНДС в схеме 'x.xsd' не описан."),
          U("R В схеме 'x.xsd' есть обязательные реквизиты, которых программа не заполняет: "
            "КодТНВЭД (атрибут строки, тип Текст256Тип: текст от 1 до 256 знаков).")}},
    };
    for (const auto& c : cases) {
        const TBookFormat& f = BookFormatOf(c.Kind, kNewestFormat);
        TSchemaComparison comparison;
        QString error;
        ASSERT_TRUE(CompareWithSchema(f, Edited(f, c.Edits), kShown, &comparison, &error))
            << c.Name << error.toStdString();
        EXPECT_EQ(Said(comparison), c.Said) << c.Name;
        EXPECT_EQ(comparison.Refuses(), c.Said.value(0).startsWith('R')) << c.Name;
    }
}

TEST(SchemaComparison, SchemaWithoutTheLineElementIsRefused) {
    const TBookFormat& f = BookFormatOf(BookKind::PurchaseBook, kNewestFormat);
    TSchemaComparison c;
    QString error;
    EXPECT_FALSE(CompareWithSchema(f, Edited(f, {{"name=\"КнПокСтр\"", "name=\"Строка\""}}), kShown,
                                   &c, &error));
    EXPECT_EQ(error, U("В схеме 'x.xsd' не описан элемент строки книги КнПокСтр."));
    EXPECT_FALSE(CompareWithSchema(f, U("<a/>"), kShown, &c, &error));
    EXPECT_EQ(error, U("Файл 'x.xsd' не является схемой XML (XSD)."));
}

// A type that holds itself is not entered again inside itself, and types that nest many times
// over stop at a bound: a hostile schema is read quickly in small memory.
TEST(SchemaComparison, RecursiveAndFanningTypesAreReadBounded) {
    const QString head =
        U("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
          "<xs:element name=\"КнПокСтр\" type=\"T0\"/>");
    TLineDeclarations d;
    QString error;
    ASSERT_TRUE(ReadLineDeclarations(
        head + U("<xs:complexType name=\"T0\"><xs:sequence><xs:element name=\"Вложен\" "
                 "type=\"T0\" minOccurs=\"0\"/></xs:sequence><xs:attribute name=\"А\" "
                 "type=\"xs:string\"/></xs:complexType></xs:schema>"),
        U("КнПокСтр"), kShown, &d, &error));
    QStringList items;
    for (const TDeclaredItem& i : d.Items) items << (i.Path + QStringList{i.Name}).join('/');
    EXPECT_EQ(items, (QStringList{U("Вложен"), U("А")}));

    // Seven levels of ten elements each: ten million paths, read up to the bound.
    QString fan = head;
    for (int level = 0; level < 7; ++level) {
        fan += U("<xs:complexType name=\"T%1\"><xs:sequence>").arg(level);
        for (int e = 0; e < 10; ++e)
            fan += U("<xs:element name=\"Э%1\" type=\"T%2\"/>").arg(e).arg(level + 1);
        fan += U("</xs:sequence></xs:complexType>");
    }
    fan += U("<xs:complexType name=\"T7\"/></xs:schema>");
    ASSERT_TRUE(ReadLineDeclarations(fan, U("КнПокСтр"), kShown, &d, &error));
    EXPECT_EQ(d.Items.size(), size_t(5000));
}

}  // namespace
}  // namespace orv
