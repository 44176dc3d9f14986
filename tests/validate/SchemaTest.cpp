// The embedded schemas of format 5.08 against documents of the shape the converter writes.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "common/CodePage.h"
#include "support/CaseNames.h"
#include "support/TestBooks.h"
#include "support/TestKit.h"
#include "validate/EmbeddedSchemas.h"
#include "validate/XSDValidator.h"

namespace orv {
namespace {

using testbooks::CleanBook;

// The embedded schemas are stored as windows-1251 bytes; the validator is given the decoded text.
QString SchemaText(BookKind kind) { return DecodeCodePage(SchemaBytes(kind), 1251); }

// The validator's verdict on a document under the embedded schema of a kind; empty when valid.
QString Verdict(BookKind schemaKind, const QString& xml) {
    // Each call builds a fresh validator: first the schema, then the document, then the verdict. A
    // document that does not parse is marked "parse: " so it cannot pass for a schema error.
    TXSDValidator v;
    EXPECT_TRUE(v.AddXsd(SchemaText(schemaKind))) << v.Error().toStdString();
    if (!v.ParseXml(xml)) return QStringLiteral("parse: ") + v.Error();
    return v.Valid() ? QString() : v.Error();
}

// Used only to label failure output.
const char* KindName(BookKind kind) {
    return kind == BookKind::PurchaseBook ? "purchase" : "additional";
}

TEST(EmbeddedSchemas, NamesAndEncodingOfFormat508) {
    // The 5.08 schemas keep their own file names, which ReadFromTheWindows1251File below also uses
    // to write them to disk.
    EXPECT_EQ(SchemaFileName(BookKind::PurchaseBook), "NO_NDS.8_1_003_01_05_08_01.xsd");
    EXPECT_EQ(SchemaFileName(BookKind::AdditionalSheet), "NO_NDS.81_1_003_02_05_08_01.xsd");
    for (BookKind kind : {BookKind::PurchaseBook, BookKind::AdditionalSheet}) {
        const QByteArray bytes = SchemaBytes(kind);
        EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"windows-1251\"?>"));
        // "Файл" in windows-1251, not in UTF-8.
        EXPECT_TRUE(bytes.contains("name=\"\xD4\xE0\xE9\xEB\"")) << KindName(kind);
        const QString text = SchemaText(kind);
        EXPECT_TRUE(text.contains(QStringLiteral("<xs:enumeration value=\"5.08\"/>")));
        EXPECT_TRUE(text.contains(QStringLiteral("elementFormDefault=\"qualified\"")));
        // Without targetNamespace the declared elements belong to no namespace, and clean books,
        // validated below, are accepted in that form.
        EXPECT_FALSE(text.contains(QStringLiteral("targetNamespace")));
    }
}

TEST(EmbeddedSchemas, CleanBookOfEachKindIsValidOnlyUnderItsOwnSchema) {
    EXPECT_EQ(Verdict(BookKind::PurchaseBook, CleanBook(BookKind::PurchaseBook)), QString());
    EXPECT_EQ(Verdict(BookKind::AdditionalSheet, CleanBook(BookKind::AdditionalSheet)), QString());

    const QString crossed8 = Verdict(BookKind::AdditionalSheet, CleanBook(BookKind::PurchaseBook));
    EXPECT_TRUE(crossed8.startsWith(QStringLiteral("Строка 3: "))) << crossed8.toStdString();
    EXPECT_TRUE(crossed8.contains(QStringLiteral("'Индекс'"))) << crossed8.toStdString();
    const QString crossed81 = Verdict(BookKind::PurchaseBook, CleanBook(BookKind::AdditionalSheet));
    EXPECT_TRUE(crossed81.startsWith(QStringLiteral("Строка 3: "))) << crossed81.toStdString();
}

// Loaded from a file instead of text, the schema's windows-1251 bytes and declaration must be read
// correctly by AddXsdFile.
TEST(EmbeddedSchemas, ReadFromTheWindows1251File) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (BookKind kind : {BookKind::PurchaseBook, BookKind::AdditionalSheet}) {
        const QString path = dir.filePath(SchemaFileName(kind));
        ASSERT_TRUE(test::WriteFile(path, SchemaBytes(kind)));
        TXSDValidator v;
        ASSERT_TRUE(v.AddXsdFile(path)) << v.Error().toStdString();
        ASSERT_TRUE(v.ParseXml(CleanBook(kind)));
        EXPECT_TRUE(v.Valid()) << v.Error().toStdString();
    }
}

// One broken piece of a clean book, the line libxml2 names and a part of its reason.
struct TViolation {
    const char* Name;
    BookKind Kind;
    const char* From;
    const char* To;
    int Line;
    const char* Reason;
};

// The cases cover both kinds. "29 February of a common year" relies on the clean sheet holding
// 29.02.2024, which passes, while 2023 breaks the date pattern.
const TViolation kViolations[] = {
    {"version 5.04", BookKind::PurchaseBook, "ВерсФорм=\"5.08\"", "ВерсФорм=\"5.04\"", 2,
     "attribute 'ВерсФорм': [facet 'enumeration'] The value '5.04' is not an element of the set "
     "{'5.08'}"},
    {"index of 8.1 in a book of 8", BookKind::PurchaseBook, "Индекс=\"0000080\"",
     "Индекс=\"0000081\"", 3,
     "attribute 'Индекс': [facet 'enumeration'] The value '0000081' is not an element of the set "
     "{'0000080'}"},
    {"index of 8 in a book of 8.1", BookKind::AdditionalSheet, "Индекс=\"0000081\"",
     "Индекс=\"0000080\"", 3, "The value '0000080' is not an element of the set {'0000081'}"},
    {"30 February", BookKind::PurchaseBook, "ДатаСчФПрод=\"05.04.2021\"",
     "ДатаСчФПрод=\"30.02.2021\"", 5, "attribute 'ДатаСчФПрод': [facet 'pattern']"},
    {"29 February of a common year", BookKind::AdditionalSheet, "ДатаСчФПрод=\"29.02.2024\"",
     "ДатаСчФПрод=\"29.02.2023\"", 17, "attribute 'ДатаСчФПрод': [facet 'pattern']"},
    {"date with a two-digit year", BookKind::PurchaseBook, "<ДатаУчТов>06.04.2021<",
     "<ДатаУчТов>06.04.21<", 8, "Element 'ДатаУчТов': [facet 'length']"},
    {"11-digit organisation INN", BookKind::PurchaseBook, "ИННЮЛ=\"7701234560\"",
     "ИННЮЛ=\"77012345608\"", 10, "attribute 'ИННЮЛ': [facet 'length']"},
    {"INN beginning with 00", BookKind::PurchaseBook, "ИННЮЛ=\"7701234560\"",
     "ИННЮЛ=\"0001234567\"", 10, "attribute 'ИННЮЛ': [facet 'pattern']"},
    {"KPP with lower-case letters", BookKind::AdditionalSheet, "КПП=\"770101001\"",
     "КПП=\"7701ab001\"", 10, "attribute 'КПП': [facet 'pattern']"},
    {"missing invoice number", BookKind::PurchaseBook, "НомСчФПрод=\"123\" ", "", 5,
     "The attribute 'НомСчФПрод' is required but missing"},
    {"missing total", BookKind::AdditionalSheet, "СумНДСИтП1Р8=\"1300.3\"", "", 4,
     "The attribute 'СумНДСИтП1Р8' is required but missing"},
    {"tax attribute of the other kind", BookKind::AdditionalSheet, "СумНДС=\"200.1\"",
     "СумНДСВыч=\"200.1\"", 5, "The attribute 'СумНДСВыч' is not allowed"},
    {"acceptance date before the payment document", BookKind::PurchaseBook,
     "<ДокПдтвУпл НомДокПдтвУпл=\"15\" ДатаДокПдтвУпл=\"01.02.2021\"/>\n        "
     "<ДатаУчТов>06.04.2021</ДатаУчТов>",
     "<ДатаУчТов>06.04.2021</ДатаУчТов>\n        "
     "<ДокПдтвУпл НомДокПдтвУпл=\"15\" ДатаДокПдтвУпл=\"01.02.2021\"/>",
     8, "Element 'ДокПдтвУпл': This element is not expected"},
    // Checked as the file streams, the missing child is noticed at the line's next child.
    {"line without an operation code", BookKind::PurchaseBook, "<КодВидОпер>06</КодВидОпер>\n", "",
     18, "Missing child element(s)"},
    {"one-digit operation code", BookKind::PurchaseBook, "<КодВидОпер>01<", "<КодВидОпер>1<", 6,
     "Element 'КодВидОпер': [facet 'length']"},
    {"party both organisation and individual", BookKind::PurchaseBook,
     "<СведЮЛ ИННЮЛ=\"7701234560\" КПП=\"770101001\"/>",
     "<СведЮЛ ИННЮЛ=\"7701234560\" КПП=\"770101001\"/><СведИП ИННФЛ=\"500100732259\"/>", 10,
     "Element 'СведИП': This element is not expected"},
    {"three decimals in an amount", BookKind::PurchaseBook, "СтоимПокупВ=\"1200.6\"",
     "СтоимПокупВ=\"1200.655\"", 5, "[facet 'fractionDigits']"},
    {"comma as the decimal separator", BookKind::PurchaseBook, "СтоимПокупВ=\"1200.6\"",
     "СтоимПокупВ=\"1200,6\"", 5, "is not a valid value of the atomic type"},
    {"line number 0", BookKind::PurchaseBook, "НомерПор=\"1\"", "НомерПор=\"0\"", 5,
     "[facet 'minInclusive']"},
    {"flag 2", BookKind::PurchaseBook, "НомКорр=\"0\"", "НомКорр=\"1\" ПризнСвед8=\"2\"", 3,
     "attribute 'ПризнСвед8': [facet 'enumeration']"},
    {"traceable quantity with a fraction", BookKind::PurchaseBook, "КолТовПросл=\"5\"",
     "КолТовПросл=\"1.5\"", 15, "attribute 'КолТовПросл'"},
};

void PrintTo(const TViolation& c, std::ostream* os) { *os << c.Name; }

class SchemaViolation : public ::testing::TestWithParam<TViolation> {};

TEST_P(SchemaViolation, GivesLibxml2ReasonWithLine) {
    const TViolation& c = GetParam();
    QString xml = CleanBook(c.Kind);
    const QString from = QString::fromUtf8(c.From);
    // From must occur exactly once, so the replacement changes only the intended spot.
    ASSERT_EQ(xml.count(from), 1) << c.Name;
    xml.replace(from, QString::fromUtf8(c.To));
    const QString verdict = Verdict(c.Kind, xml);
    // The verdict must start with the line prefix and contain the libxml2 reason fragment.
    const QString prefix = QStringLiteral("Строка %1: ").arg(c.Line);
    EXPECT_TRUE(verdict.startsWith(prefix)) << c.Name << ": " << verdict.toStdString();
    EXPECT_TRUE(verdict.contains(QString::fromUtf8(c.Reason)))
        << c.Name << ": " << verdict.toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothKinds, SchemaViolation, ::testing::ValuesIn(kViolations),
                         test::NameFromPrint());

TEST(EmbeddedSchemas, BookElementNeedsALine) {
    QString xml = CleanBook(BookKind::PurchaseBook);
    const qsizetype from = xml.indexOf(QStringLiteral("<КнигаПокуп "));
    const QString end = QStringLiteral("</КнигаПокуп>");
    const qsizetype to = xml.indexOf(end) + end.size();
    xml.replace(from, to - from, QStringLiteral("<КнигаПокуп СумНДСВсКПк=\"0\"/>"));
    const QString verdict = Verdict(BookKind::PurchaseBook, xml);
    EXPECT_TRUE(verdict.startsWith(QStringLiteral("Строка 4: "))) << verdict.toStdString();
    EXPECT_TRUE(verdict.contains(QStringLiteral("Missing child element(s)")))
        << verdict.toStdString();
}

TEST(EmbeddedSchemas, FileSayingEarlierDataAreCurrentHasNoBook) {
    QString xml = CleanBook(BookKind::AdditionalSheet);
    // Removes the whole КнигаПокупДЛ block, including its trailing newline. Документ then becomes
    // an empty element with НомКорр="2" and ПризнСвед81="1", and its closing tag is dropped. The
    // schema accepts this document as valid.
    const qsizetype from = xml.indexOf(QStringLiteral("    <КнигаПокупДЛ "));
    const QString end = QStringLiteral("</КнигаПокупДЛ>\n");
    xml.remove(from, xml.indexOf(end) + end.size() - from);
    xml.replace(QStringLiteral("НомКорр=\"0\">"),
                QStringLiteral("НомКорр=\"2\" ПризнСвед81=\"1\"/>"));
    xml.remove(QStringLiteral("  </Документ>\n"));
    EXPECT_EQ(Verdict(BookKind::AdditionalSheet, xml), QString()) << xml.toStdString();
}

}  // namespace
}  // namespace orv
