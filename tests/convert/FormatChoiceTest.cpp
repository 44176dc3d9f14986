// The versions of the exchange format, the tax service's schema given as a file, and the check
// command choosing the schema by the file's own kind and version.
#include <gtest/gtest.h>

#include "support/ConvertTestKit.h"
#include "convert/CheckCommand.h"
#include "convert/RunFormat.h"
#include "common/CodePage.h"
#include "support/TestBooks.h"
#include "validate/EmbeddedSchemas.h"

namespace orv {
namespace {

using test::CleanLine;
using test::U;

const QString kErrorLine = U("Во время проверки были обнаружены следующие ошибки: ");

// The embedded 5.08 schema of section 8 with one text replaced, written as a file.
QString WriteSchema(const QString& aPath, BookKind aKind, const char* aFrom = nullptr,
                    const char* aTo = nullptr) {
    QByteArray bytes = SchemaBytes(aKind);
    if (aFrom != nullptr) {
        const QByteArray from = EncodeCp1251(U(aFrom));
        EXPECT_TRUE(bytes.contains(from)) << aFrom;
        bytes.replace(from, EncodeCp1251(U(aTo)));
    }
    EXPECT_TRUE(test::WriteFile(aPath, bytes));
    return aPath;
}

// Every version of every kind: the run names it in its first line, writes its version text,
// and the check command validates the file as its own kind and version whatever kind is
// selected.
TEST(FormatChoice, EachVersionIsWrittenNamedAndValidatedAsItsOwn) {
    for (BookKind kind : BookKinds())
        for (FormatVersion version : FormatVersions()) {
            test::RunKit kit;
            kit.Settings.Kind = kind;
            kit.Settings.Format = version;
            kit.FillTable({CleanLine(1), CleanLine(2)});
            const ConvertResult r = ConvertCommand(kit.Context).CreateBookFile(false);
            const std::string name =
                VersionText(version).toStdString() + " " + BookFormatOf(kind, version).FilePrefix;
            ASSERT_EQ(r.Outcome, ConvertOutcome::coSaved) << name;
            EXPECT_EQ(r.Format, VersionText(version));
            EXPECT_EQ(kit.Log.Lines().value(0), FormatLogLine(kit.Settings)) << name;
            EXPECT_TRUE(test::RunKit::ReadXml(r.OutputPath)
                            .contains(U("ВерсФорм=\"") + VersionText(version) + U("\"")))
                << name;

            const BookKind other =
                kind == BookKind::PurchaseBook ? BookKind::AdditionalSheet : BookKind::PurchaseBook;
            MemoryCheckLog log;
            EXPECT_TRUE(CheckXmlValid(log, other, r.OutputPath))
                << name << log.Lines().join('\n').toStdString();
        }
    EXPECT_EQ(FormatLogLine(ConversionSettings()),
              U("Формат файла обмена: 5.12, книга покупок (раздел 8); встроенная схема, "
                "составленная по открытому описанию формата (подтверждается только официальной "
                "схемой)."));
}

// A copy of the embedded schema made stricter (invoice numbers of at most 3 characters) is the
// schema of the last check before saving and of the check command once it is given.
TEST(FormatChoice, GivenSchemaIsTheOneOfTheLastCheckAndOfTheCheckCommand) {
    test::RunKit kit;
    kit.Settings.Format = FormatVersion::v5_08;
    const QString strict =
        WriteSchema(kit.Dir.filePath("strict.xsd"), BookKind::PurchaseBook,
                    "<xs:maxLength value=\"1000\"/>", "<xs:maxLength value=\"3\"/>");
    kit.FillTable({CleanLine(1).Set(3, U("1234 от 05.04.2021"))});

    // The embedded schema takes the line.
    const ConvertResult saved = ConvertCommand(kit.Context).CreateBookFile(false);
    ASSERT_EQ(saved.Outcome, ConvertOutcome::coSaved);
    MemoryCheckLog log;
    TCheckRequest request;
    EXPECT_TRUE(CheckXmlValid(log, saved.OutputPath, request));
    request.SchemaPath = strict;
    EXPECT_FALSE(CheckXmlValid(log, saved.OutputPath, request));
    EXPECT_TRUE(log.Lines().value(1).startsWith(kErrorLine + U("Строка книги 1 ")))
        << log.Lines().join('\n').toStdString();

    // The given one refuses it, naming the line, and nothing is saved.
    QFile::remove(saved.OutputPath);
    kit.Log.Clear();
    kit.Settings.SchemaPath = strict;
    const ConvertResult refused = ConvertCommand(kit.Context).CreateBookFile(false);
    EXPECT_EQ(refused.Outcome, ConvertOutcome::coNotSaved);
    EXPECT_TRUE(kit.OutputFiles().isEmpty());
    EXPECT_EQ(kit.Log.Lines().value(0),
              U("Формат файла обмена: 5.08, книга покупок (раздел 8); схема из файла '") +
                  QDir::toNativeSeparators(strict) + U("'."));
    // The narrower length is said once before the lines; the line that breaks it is named.
    EXPECT_EQ(kit.Log.Lines().value(1),
              U("Графа 3: реквизит НомСчФПрод в схеме '%1' описан уже, чем в программе: текст от "
                "1 до 3 знаков, а программа записывает текст от 1 до 1000 знаков.")
                  .arg(QDir::toNativeSeparators(strict)));
    EXPECT_TRUE(kit.Log.Lines().value(2).startsWith(
        U("№1: Файл XML не прошел проверку по схеме: Атрибут \"НомСчФПрод\" (номер "
          "счета-фактуры продавца) элемента \"КнПокСтр\" (строка книги покупок) содержит "
          "\"1234\" (4 знака); требуется не более 3 знаков.")))
        << kit.Log.Lines().join('\n').toStdString();
}

// An official schema the format's lines cannot be written under (a name it lacks) refuses the
// run before the book is read; one that declares what the program does not fill lets the run
// go on and says so once, after the line naming the schema, and the check command says it after
// its verdict.
TEST(FormatChoice, FormatIsHeldAgainstTheGivenSchema) {
    test::RunKit kit;
    kit.Settings.Format = FormatVersion::v5_08;
    const QString lacking =
        WriteSchema(kit.Dir.filePath("lacking.xsd"), BookKind::PurchaseBook,
                    "<xs:attribute name=\"СумНДСВыч\" type=\"СумТип\" use=\"required\"/>", "");
    kit.SetBook({CleanLine(1)});
    kit.Settings.SchemaPath = lacking;
    const ConvertResult refused = ConvertCommand(kit.Context).Execute(false);
    EXPECT_EQ(refused.Outcome, ConvertOutcome::coRejected);
    EXPECT_EQ(refused.Focus, FocusControl::fcSchema);
    EXPECT_EQ(kit.Opens, 0);
    EXPECT_EQ(kit.Prompts.Infos,
              QStringList{U("Графа 15: реквизит СумНДСВыч в схеме '%1' не описан.\nФайл формата "
                            "5.08, книга покупок (раздел 8) не пройдет проверку по этой схеме.")
                              .arg(QDir::toNativeSeparators(lacking))});

    const QString newer = WriteSchema(
        kit.Dir.filePath("newer.xsd"), BookKind::PurchaseBook, "<xs:attribute name=\"ОКВ\"",
        "<xs:attribute name=\"ДатаСчФОтгр\" type=\"ДатаТип\" use=\"optional\">"
        "<xs:annotation><xs:documentation>Дата счета-фактуры на отгрузку</xs:documentation>"
        "</xs:annotation></xs:attribute><xs:attribute name=\"ОКВ\"");
    const QString unfilled =
        U("В схеме есть реквизиты, которых программа не заполняет: ДатаСчФОтгр (атрибут строки, "
          "тип ДатаТип: текст ровно из 10 знаков; Дата счета-фактуры на отгрузку).");
    kit.Settings.SchemaPath = newer;
    kit.Log.Clear();
    kit.FillTable({CleanLine(1)});
    const ConvertResult saved = ConvertCommand(kit.Context).CreateBookFile(false);
    ASSERT_EQ(saved.Outcome, ConvertOutcome::coSaved) << kit.Log.Lines().join('\n').toStdString();
    EXPECT_EQ(kit.Log.Lines().mid(0, 2), (QStringList{FormatLogLine(kit.Settings), unfilled}));
    EXPECT_EQ(kit.Log.Lines().count(unfilled), 1);

    MemoryCheckLog log;
    TCheckRequest request;
    request.SchemaPath = newer;
    EXPECT_TRUE(CheckXmlValid(log, saved.OutputPath, request));
    EXPECT_EQ(log.Lines().mid(1), (QStringList{U("Проверка завершена: ошибок нет!"), unfilled}));
    // The notes do not change the verdict: the file lacks the tax the schema asks for.
    request.SchemaPath = lacking;
    EXPECT_FALSE(CheckXmlValid(log, saved.OutputPath, request));
    EXPECT_TRUE(log.Lines().value(1).startsWith(kErrorLine))
        << log.Lines().join('\n').toStdString();
    EXPECT_EQ(log.Lines().value(2), U("Графа 15: реквизит СумНДСВыч в схеме '%1' не описан.")
                                        .arg(QDir::toNativeSeparators(lacking)));
}

// A schema file that cannot serve the selected kind and version is refused before anything is
// read, with a sentence that says why, and the run puts the user on the schema's field.
TEST(FormatChoice, SchemaThatCannotServeIsRefused) {
    test::RunKit kit;
    const QString dir = kit.Dir.path();
    const QString other = WriteSchema(dir + "/81.xsd", BookKind::AdditionalSheet);
    const QString v508 = WriteSchema(dir + "/508.xsd", BookKind::PurchaseBook);
    const QString v504 =
        WriteSchema(dir + "/504.xsd", BookKind::PurchaseBook, "<xs:enumeration value=\"5.08\"/>",
                    "<xs:enumeration value=\"5.04\"/>");
    ASSERT_TRUE(test::WriteFile(dir + "/text.xsd", "no schema"));
    const struct {
        QString Schema;
        QString Message;
    } cases[] = {
        {other, U("Схема '%1' относится к разделу 8.1 (дополнительный лист книги покупок), а "
                  "выбран раздел 8 (книга покупок).")
                    .arg(QDir::toNativeSeparators(other))},
        {v508, U("Схема '%1' описывает формат 5.08, а выбран формат 5.12.")
                   .arg(QDir::toNativeSeparators(v508))},
        {v504, U("Схема '%1' описывает формат 5.04, а программа записывает только форматы 5.08, "
                 "5.11, 5.12.")
                   .arg(QDir::toNativeSeparators(v504))},
        {dir + "/text.xsd", U("Файл '%1' не является схемой XML (XSD).")
                                .arg(QDir::toNativeSeparators(dir + "/text.xsd"))},
    };
    kit.SetBook({CleanLine(1)});
    for (const auto& c : cases) {
        kit.Settings.SchemaPath = c.Schema;
        kit.Prompts.Infos.clear();
        const ConvertResult r = ConvertCommand(kit.Context).Execute(false);
        EXPECT_EQ(r.Outcome, ConvertOutcome::coRejected) << c.Schema.toStdString();
        EXPECT_EQ(r.Page, ConvertPage::cpSettings);
        EXPECT_EQ(r.Focus, FocusControl::fcSchema);
        EXPECT_EQ(kit.Prompts.Infos, QStringList{c.Message});
        EXPECT_EQ(kit.Opens, 0);
    }
}

// Without a schema file the check command takes the file's own kind and version; a version it
// holds no schema of is named; with the selection given, a difference is one line.
TEST(FormatChoice, CheckCommandSaysWhatTheFileIs) {
    QTemporaryDir dir;
    const BookKind a = BookKind::AdditionalSheet;
    auto write = [&](const QString& xml) {
        const QString path = dir.filePath(testbooks::FileId(a) + ".xml");
        EXPECT_TRUE(test::WriteFile(path, EncodeCp1251(xml)));
        return path;
    };
    MemoryCheckLog log;
    TCheckRequest request;
    QString v504 = testbooks::CleanBook(a);
    v504.replace(U("ВерсФорм=\"5.08\""), U("ВерсФорм=\"5.04\""));
    EXPECT_FALSE(CheckXmlValid(log, write(v504), request));
    EXPECT_EQ(log.Lines().value(1),
              kErrorLine + U("файл объявляет формат 5.04 (ВерсФорм), схемы которого в программе "
                             "нет; встроены схемы форматов 5.08, 5.11, 5.12."));

    request.Kind = BookKind::PurchaseBook;
    request.Selected = FormatVersion::v5_12;
    const QString path = write(testbooks::CleanBook(a));
    EXPECT_TRUE(CheckXmlValid(log, path, request));
    EXPECT_EQ(log.Lines(),
              (QStringList{U("Файл XML: '%1'.").arg(QDir::toNativeSeparators(path)),
                           U("Файл: дополнительный лист книги покупок (раздел 8.1), формат 5.08; "
                             "на главной странице выбрано: книга покупок (раздел 8), формат "
                             "5.12. Файл проверен по схеме своего раздела и формата."),
                           U("Проверка завершена: ошибок нет!")}));
    // The same kind and version: no such line.
    request.Kind = a;
    request.Selected = FormatVersion::v5_08;
    EXPECT_TRUE(CheckXmlValid(log, path, request));
    EXPECT_EQ(log.Count(), 2);
}

}  // namespace
}  // namespace orv
