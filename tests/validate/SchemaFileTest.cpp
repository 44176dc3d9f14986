// Schemas given as files (the tax service's own XSD) and what a file says of its own format.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "common/CodePage.h"
#include "support/TestKit.h"
#include "validate/DeclaredFormat.h"
#include "validate/EmbeddedSchemas.h"
#include "validate/SchemaFile.h"
#include "validate/XSDValidator.h"

namespace orv {
namespace {

using test::U;

// The embedded 5.08 schema of a kind with one piece of text replaced (windows-1251 bytes).
QByteArray Schema(BookKind aKind, const char* aFrom = nullptr, const char* aTo = nullptr) {
    // Starts from the windows-1251 bytes of the embedded schema. The swap works on bytes, so aFrom
    // and aTo are first encoded to windows-1251; UTF-8 Cyrillic would never match.
    QByteArray bytes = SchemaBytes(aKind);
    if (aFrom != nullptr) {
        const QByteArray from = EncodeCp1251(U(aFrom)), to = EncodeCp1251(U(aTo));
        // A replacement that finds nothing would leave the schema unchanged and the case
        // meaningless, so the missing text is reported by name.
        EXPECT_TRUE(bytes.contains(from)) << aFrom;
        bytes.replace(from, to);
    }
    return bytes;
}

TEST(SchemaFile, KindAndVersionAreReadFromTheSchema) {
    const BookKind p = BookKind::PurchaseBook, a = BookKind::AdditionalSheet;
    // Builds a UTF-8 copy of the purchase-book schema. The text is decoded from windows-1251 and
    // section(…, 1) keeps everything from the second line on, which drops the old XML declaration.
    // A UTF-8 declaration is then put in front, so the reader has to follow the declared encoding.
    const QByteArray utf8 = (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") +
                             DecodeCodePage(Schema(p), 1251).section(QLatin1Char('\n'), 1))
                                .toUtf8();
    // Makes a schema that states its version only through fixed="5.11" on ВерсФорм. Removing the
    // 5.08 enumeration on the next line leaves the fixed value as the only place the version can
    // come from.
    QByteArray fixed = Schema(a, "<xs:attribute name=\"ВерсФорм\" use=\"required\">",
                              "<xs:attribute name=\"ВерсФорм\" use=\"required\" fixed=\"5.11\">");
    fixed.replace("<xs:enumeration value=\"5.08\"/>", "");
    // Each case gives the schema bytes, the kind expected from them and the full list of versions.
    // The "two versions enumerated" case expects {5.11, 5.12} in the order they are enumerated.
    const struct {
        const char* Name;
        QByteArray Bytes;
        BookKind Kind;
        QStringList Versions;
    } cases[] = {
        {"section 8, 5.08", Schema(p), p, {"5.08"}},
        {"section 8.1, made for 5.12",
         SchemaBytes(BookFormatOf(a, FormatVersion::v5_12)),
         a,
         {"5.12"}},
        {"two versions enumerated",
         Schema(p, "<xs:enumeration value=\"5.08\"/>",
                "<xs:enumeration value=\"5.11\"/>"
                "<xs:enumeration value=\"5.12\"/>"),
         p,
         {"5.11", "5.12"}},
        {"a fixed version", fixed, a, {"5.11"}},
        {"declared in UTF-8", utf8, p, {"5.08"}},
    };
    // Each schema must read successfully and report its kind and versions. The text kept in
    // TSchemaFile must also compile on its own in a fresh validator, whatever encoding the bytes
    // were in.
    for (const auto& c : cases) {
        TSchemaFile schema;
        QString error;
        ASSERT_TRUE(ReadSchemaText(c.Bytes, U("x.xsd"), &schema, &error))
            << c.Name << error.toStdString();
        EXPECT_EQ(schema.Kind, c.Kind) << c.Name;
        EXPECT_EQ(schema.Versions, c.Versions) << c.Name;
        // The text compiles as the schema it is.
        TXSDValidator validator;
        EXPECT_TRUE(validator.AddXsd(schema.Text)) << c.Name << validator.Error().toStdString();
    }
}

TEST(SchemaFile, SchemasThatCannotServeAreRefusedWithTheReason) {
    const BookKind p = BookKind::PurchaseBook;
    const struct {
        const char* Name;
        QByteArray Bytes;
        const char* Reason;
    } cases[] = {
        {"not XML", "just text", "Файл 'x.xsd' не является схемой XML (XSD)."},
        {"XML but no schema", "<?xml version=\"1.0\"?><Файл/>",
         "Файл 'x.xsd' не является схемой XML (XSD)."},
        {"another section", Schema(p, "\"0000080\"", "\"0000090\""),
         "Схема 'x.xsd' описывает не раздел 8 и не раздел 8.1 декларации по НДС (индекс "
         "документа: 0000090)."},
        {"no version", Schema(p, "name=\"ВерсФорм\"", "name=\"Версия\""),
         "В схеме 'x.xsd' не указана версия формата (атрибут ВерсФорм)."},
        {"includes another file",
         Schema(p, "<xs:element name=\"Файл\">",
                "<xs:include schemaLocation=\"http://example.invalid/x.xsd\"/>"
                "<xs:element name=\"Файл\">"),
         "Схема 'x.xsd' ссылается на другие файлы (xs:include, xs:import); такие схемы не "
         "загружаются."},
    };
    // Every refused schema must make ReadSchemaText return false and leave exactly the Russian
    // reason. The reason quotes the name passed in (x.xsd), not any path.
    for (const auto& c : cases) {
        TSchemaFile schema;
        QString error;
        EXPECT_FALSE(ReadSchemaText(c.Bytes, U("x.xsd"), &schema, &error)) << c.Name;
        EXPECT_EQ(error, U(c.Reason)) << c.Name;
    }
    // Reading by path adds its own reason for a file that cannot be opened. Only the prefix up to
    // the colon is compared, because the system's text follows it.
    TSchemaFile schema;
    QString error;
    EXPECT_FALSE(ReadSchemaFile(U("/nonexistent/x.xsd"), &schema, &error));
    EXPECT_TRUE(error.startsWith(U("Не удалось открыть файл схемы '/nonexistent/x.xsd': ")));
}

TEST(SchemaFile, VersionIsOneTheProgramWritesPreferringTheWantedOne) {
    TSchemaFile schema;
    schema.Path = U("x.xsd");
    FormatVersion v = FormatVersion::v5_08;
    QString error;
    // With 5.11 and 5.12 listed, a wanted version that is listed is taken as it is (5.11). A
    // wanted version that is not listed (5.08) gives another listed version the program writes,
    // here 5.12.
    schema.Versions = QStringList{"5.11", "5.12"};
    ASSERT_TRUE(SchemaVersion(schema, FormatVersion::v5_11, &v, &error));
    EXPECT_EQ(v, FormatVersion::v5_11);
    ASSERT_TRUE(SchemaVersion(schema, FormatVersion::v5_08, &v, &error));
    EXPECT_EQ(v, FormatVersion::v5_12);
    // A schema listing only versions the program does not write is refused. The reason names the
    // schema's version and the three written formats.
    schema.Versions = QStringList{"5.04"};
    EXPECT_FALSE(SchemaVersion(schema, FormatVersion::v5_08, &v, &error));
    EXPECT_EQ(error, U("Схема 'x.xsd' описывает формат 5.04, а программа записывает только "
                       "форматы 5.08, 5.11, 5.12."));
}

TEST(DeclaredFormat, KindComesFromTheIdThenTheNameThenTheIndex) {
    QTemporaryDir dir;
    // Precedence is checked by conflict. In the first case ИдФайл says NO_NDS.81 while Индекс is
    // 0000080, and ИдФайл wins. In the second, the name NO_NDS.81_x.xml beats the same Индекс.
    // Only the third, with neither, falls back to Индекс 0000081, and has no version.
    const struct {
        const char* Name;
        const char* FileName;
        const char* Xml;
        bool Known;
        BookKind Kind;
        const char* Version;
    } cases[] = {
        {"by ИдФайл", "a.xml",
         "<Файл ИдФайл=\"NO_NDS.81_1_2\" ВерсФорм=\"5.11\"><Документ Индекс=\"0000080\"/></Файл>",
         true, BookKind::AdditionalSheet, "5.11"},
        {"by the file name", "NO_NDS.81_x.xml",
         "<Файл ВерсФорм=\"5.08\"><Документ Индекс=\"0000080\"/></Файл>", true,
         BookKind::AdditionalSheet, "5.08"},
        {"by Индекс", "b.xml", "<Файл><Документ Индекс=\"0000081\"/></Файл>", true,
         BookKind::AdditionalSheet, ""},
        {"section 8", "c.xml", "<Файл ИдФайл=\"NO_NDS.8_1\" ВерсФорм=\"5.12\"/>", true,
         BookKind::PurchaseBook, "5.12"},
        {"nothing", "d.xml", "<Файл/>", false, BookKind::PurchaseBook, ""},
        {"not XML", "e.xml", "<<<", false, BookKind::PurchaseBook, ""},
    };
    for (const auto& c : cases) {
        // Each case is written to a file under its own name, because the file name is itself one
        // of the sources of the kind.
        const QString path = dir.filePath(U(c.FileName));
        ASSERT_TRUE(test::WriteFile(path, QByteArray(c.Xml)));
        // When nothing names the kind, or the file is not XML at all, KindKnown is false, Kind
        // stays PurchaseBook and Version is empty, as the last two cases expect.
        const TDeclaredFormat d = ReadDeclaredFormat(path);
        EXPECT_EQ(d.KindKnown, c.Known) << c.Name;
        EXPECT_EQ(d.Kind, c.Kind) << c.Name;
        EXPECT_EQ(d.Version, U(c.Version)) << c.Name;
    }
}

}  // namespace
}  // namespace orv
