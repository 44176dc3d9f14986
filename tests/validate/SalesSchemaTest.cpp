// The embedded schemas of the sales book (section 9) and its additional sheet (9.1) against a
// clean document of each and against documents broken in one place.
#include <gtest/gtest.h>

#include <QFile>

#include "common/CodePage.h"
#include "support/CaseNames.h"
#include "support/TestKit.h"
#include "validate/EmbeddedSchemas.h"
#include "validate/XSDValidator.h"

namespace orv {
namespace {

// Section 9 is the sales book, and SalesAdditional is its additional sheet, 9.1.
enum class Section { Sales, SalesAdditional };

const char* SchemaFile(Section s) {
    return s == Section::Sales ? "NO_NDS.9_1_003_03_05_08_01.xsd"
                               : "NO_NDS.91_1_003_04_05_08_01.xsd";
}

const char* CleanFixture(Section s) {
    return s == Section::Sales ? "sales/section9-clean.xml" : "sales/section91-clean.xml";
}

// The embedded schema of that file name as stored (windows-1251), empty when it is not embedded.
QByteArray EmbeddedBytes(Section s) {
    // Searches the embedded list for an exact file-name match. The QByteArray is built from the
    // stored pointer and size, so it owns a copy of the bytes.
    for (const embedded::TEmbeddedSchema& schema : embedded::Schemas())
        if (qstrcmp(schema.FileName, SchemaFile(s)) == 0)
            return QByteArray(reinterpret_cast<const char*>(schema.Bytes), qsizetype(schema.Size));
    // An empty result makes the first test's ASSERT_FALSE stop on a schema that is not embedded.
    return QByteArray();
}

QString CleanText(Section s) {
    QFile f(test::Fixture(CleanFixture(s)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << CleanFixture(s);
    // The fixture's bytes are decoded as code page 1251 here, unlike ParseXmlFile, which reads the
    // file's own declaration.
    return DecodeCodePage(f.readAll(), 1251);
}

// The validator's verdict on a document under a schema text; empty when valid.
QString Verdict(const QByteArray& schema, const QString& xml) {
    TXSDValidator v;
    EXPECT_TRUE(v.AddXsd(DecodeCodePage(schema, 1251))) << v.Error().toStdString();
    // A parse failure comes back prefixed "parse: ". A break that makes the XML malformed
    // therefore cannot pass as a schema refusal unless its expected reason happens to be in the
    // parser's message.
    if (!v.ParseXml(xml)) return QStringLiteral("parse: ") + v.Error();
    // An empty string means valid; otherwise the result is the validator's error text, which the
    // break cases search.
    return v.Valid() ? QString() : v.Error();
}

TEST(SalesSchemas, EmbeddedInWindows1251AndAcceptTheirCleanFileOnly) {
    for (Section s : {Section::Sales, Section::SalesAdditional}) {
        const QByteArray bytes = EmbeddedBytes(s);
        ASSERT_FALSE(bytes.isEmpty()) << SchemaFile(s);
        EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"windows-1251\"?>"));
        // "Файл" in windows-1251, not in UTF-8.
        EXPECT_TRUE(bytes.contains("name=\"\xD4\xE0\xE9\xEB\"")) << SchemaFile(s);

        // The fixture is read as a file, so its windows-1251 declaration is honoured.
        TXSDValidator v;
        ASSERT_TRUE(v.AddXsd(DecodeCodePage(bytes, 1251))) << v.Error().toStdString();
        // Parsing from the file rather than from decoded text tests that the windows-1251
        // declaration is honoured.
        ASSERT_TRUE(v.ParseXmlFile(test::Fixture(CleanFixture(s)))) << v.Error().toStdString();
        EXPECT_TRUE(v.Valid()) << SchemaFile(s) << ": " << v.Error().toStdString();
    }
    // Each schema must refuse the other section's clean file. The check only requires the verdict
    // to name 'Индекс'.
    const QString crossed =
        Verdict(EmbeddedBytes(Section::Sales), CleanText(Section::SalesAdditional));
    EXPECT_TRUE(crossed.contains(QStringLiteral("'Индекс'"))) << crossed.toStdString();
    const QString crossed91 =
        Verdict(EmbeddedBytes(Section::SalesAdditional), CleanText(Section::Sales));
    EXPECT_TRUE(crossed91.contains(QStringLiteral("'Индекс'"))) << crossed91.toStdString();
}

// Each schema declares one format version, which the program replaces by the version it writes.
TEST(SalesSchemas, FormVersionIsTheOneReplacedValue) {
    for (Section s : {Section::Sales, Section::SalesAdditional}) {
        // ASSERT_NE proves that WithFormVersion found a value to replace. If it had not, both
        // documents would be checked against the unchanged schema.
        const QByteArray schema512 = WithFormVersion(EmbeddedBytes(s), QStringLiteral("5.12"));
        ASSERT_NE(schema512, EmbeddedBytes(s)) << SchemaFile(s);
        const QString clean = CleanText(s);
        QString xml512 = clean;
        // The clean document's version is raised to 5.12 and must be valid. The unchanged clean
        // document, still at 5.08, must be refused by an enumeration listing only {'5.12'}.
        xml512.replace(QStringLiteral("ВерсФорм=\"5.08\""), QStringLiteral("ВерсФорм=\"5.12\""));
        EXPECT_EQ(Verdict(schema512, xml512), QString()) << SchemaFile(s);
        EXPECT_TRUE(Verdict(schema512, clean).contains(QStringLiteral("{'5.12'}")))
            << SchemaFile(s);
    }
}

// One broken piece of a clean document and a part of libxml2's reason for refusing it.
struct TBreak {
    const char* Name;
    Section In;
    const char* From;
    const char* To;
    const char* Reason;
};

// Each From must occur once in its section's clean fixture, and an empty To deletes it. Reason is
// a substring of libxml2's message. For example, removing an operation code makes the next
// element, ДокПдтвОпл, unexpected, and a КПП of 8 digits breaks the length facet.
const TBreak kBreaks[] = {
    {"no invoice date", Section::Sales, " ДатаСчФПрод=\"12.01.2021\"", "",
     "The attribute 'ДатаСчФПрод' is required but missing"},
    {"no invoice date in the sheet", Section::SalesAdditional, " ДатаСчФПрод=\"31.03.2021\"", "",
     "The attribute 'ДатаСчФПрод' is required but missing"},
    {"no invoice number", Section::Sales, " НомСчФПрод=\"Р-101\"", "",
     "The attribute 'НомСчФПрод' is required but missing"},
    {"KPP of 8 digits", Section::Sales, "КПП=\"969501872\"", "КПП=\"96950187\"",
     "attribute 'КПП': [facet 'length']"},
    {"KPP with lower-case letters", Section::SalesAdditional, "КПП=\"216243612\"",
     "КПП=\"2162ab612\"", "attribute 'КПП': [facet 'pattern']"},
    {"11-digit organisation INN", Section::Sales, "ИННЮЛ=\"9695986620\"", "ИННЮЛ=\"96959866201\"",
     "attribute 'ИННЮЛ': [facet 'length']"},
    {"sole trader INN beginning with 00", Section::Sales, "ИННФЛ=\"250945291800\"",
     "ИННФЛ=\"002509452918\"", "attribute 'ИННФЛ': [facet 'pattern']"},
    {"payment document without its date", Section::Sales, " ДатаДокПдтвОпл=\"29.01.2021\"", "",
     "The attribute 'ДатаДокПдтвОпл' is required but missing"},
    {"line without an operation code", Section::Sales, "<КодВидОпер>02</КодВидОпер>", "",
     "Element 'ДокПдтвОпл': This element is not expected"},
    {"three decimals in a cost", Section::Sales, "СтоимПродСФ20=\"6166.67\"",
     "СтоимПродСФ20=\"6166.675\"", "attribute 'СтоимПродСФ20': [facet 'fractionDigits']"},
    {"typed total with a space", Section::SalesAdditional, "СумНДСИтКПр20=\"50000\"",
     "СумНДСИтКПр20=\"50 000\"", "attribute 'СумНДСИтКПр20'"},
    {"tax attribute of the purchase book", Section::Sales, "СумНДССФ10=\"30\"", "СумНДСВыч=\"30\"",
     "The attribute 'СумНДСВыч' is not allowed"},
    {"two-digit currency code", Section::Sales, "ОКВ=\"840\"", "ОКВ=\"84\"",
     "attribute 'ОКВ': [facet 'length']"},
    {"correction number 0", Section::Sales, "НомИспрСчФ=\"1\"", "НомИспрСчФ=\"0\"",
     "attribute 'НомИспрСчФ': [facet 'minInclusive']"},
    {"flag 2", Section::Sales, "НомКорр=\"0\"", "НомКорр=\"1\" ПризнСвед9=\"2\"",
     "attribute 'ПризнСвед9': [facet 'enumeration']"},
    {"flag of section 9 in the sheet", Section::SalesAdditional, "НомКорр=\"0\"",
     "НомКорр=\"1\" ПризнСвед9=\"0\"", "The attribute 'ПризнСвед9' is not allowed"},
};

void PrintTo(const TBreak& c, std::ostream* os) { *os << c.Name; }

class SalesSchemaBreak : public ::testing::TestWithParam<TBreak> {};

TEST_P(SalesSchemaBreak, IsRefusedForItsReason) {
    const TBreak& c = GetParam();
    QString xml = CleanText(c.In);
    const QString from = QString::fromUtf8(c.From);
    // Exactly one occurrence, for the same reason as in the book-rule cases: the break must touch
    // one place.
    ASSERT_EQ(xml.count(from), 1) << c.Name;
    xml.replace(from, QString::fromUtf8(c.To));
    const QString verdict = Verdict(EmbeddedBytes(c.In), xml);
    // Only containment is checked, because libxml2's full message also carries the element path
    // and the value.
    EXPECT_TRUE(verdict.contains(QString::fromUtf8(c.Reason)))
        << c.Name << ": " << verdict.toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothSections, SalesSchemaBreak, ::testing::ValuesIn(kBreaks),
                         test::NameFromPrint());

}  // namespace
}  // namespace orv
