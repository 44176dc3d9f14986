// orvenda-cli validate, run as a separate process.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "CliRunKit.h"
#include "common/CodePage.h"
#include "support/TestBooks.h"
#include "support/TestKit.h"
#include "validate/EmbeddedSchemas.h"

namespace orv {
namespace {

using testbooks::CleanBook;
using testbooks::FileId;

class CheckCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        ASSERT_TRUE(QDir(FDir.path()).mkdir("temp"));
        for (BookKind kind : {BookKind::PurchaseBook, BookKind::AdditionalSheet}) {
            ASSERT_TRUE(test::WriteFile(BookPath(kind), EncodeCp1251(CleanBook(kind))));
        }
    }

    QString BookPath(BookKind kind) const { return FDir.filePath(FileId(kind) + ".xml"); }

    // Runs the program with its temporary folder inside the test's folder.
    test::CliRun Run(const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", FDir.filePath("temp"));
        return test::RunCli(QStringList{"validate"} + args, env);
    }

    QTemporaryDir FDir;
};

TEST_F(CheckCliTest, ValidFileExitsZeroWithTheLogOnStandardOutput) {
    const test::CliRun purchase = Run({BookPath(BookKind::PurchaseBook)});
    EXPECT_EQ(purchase.Exit, 0) << purchase.Err.toStdString();
    EXPECT_EQ(purchase.Out, QStringLiteral("Файл XML: '%1'.\nПроверка завершена: ошибок нет!\n")
                                .arg(BookPath(BookKind::PurchaseBook)));
    EXPECT_EQ(purchase.Err, QString());
    // Nothing is written into the temporary folder: the schema is loaded from memory.
    EXPECT_TRUE(QDir(FDir.filePath("temp")).isEmpty());

    const test::CliRun additional =
        Run({"--kind", "additional", BookPath(BookKind::AdditionalSheet)});
    EXPECT_EQ(additional.Exit, 0) << additional.Out.toStdString();
    const test::CliRun dashes = Run({"--kind", "purchase", "--", BookPath(BookKind::PurchaseBook)});
    EXPECT_EQ(dashes.Exit, 0) << dashes.Out.toStdString();
}

TEST_F(CheckCliTest, InvalidOrUnreadableFileExitsOne) {
    // A file is checked as its own kind: --kind does not override the file's identifier.
    const test::CliRun crossed = Run({"--kind", "additional", BookPath(BookKind::PurchaseBook)});
    EXPECT_EQ(crossed.Exit, 0) << crossed.Out.toStdString();
    // A schema given as a file is the one checked against: here that of the other section.
    const QString schema = FDir.filePath("81.xsd");
    ASSERT_TRUE(test::WriteFile(schema, SchemaBytes(BookKind::AdditionalSheet)));
    const test::CliRun other = Run({"--schema", schema, BookPath(BookKind::PurchaseBook)});
    EXPECT_EQ(other.Exit, 1);
    const QStringList lines = other.Out.split('\n', Qt::SkipEmptyParts);
    // The file line, then every problem (the first after the error line's words).
    ASSERT_EQ(lines.size(), 3) << other.Out.toStdString();
    EXPECT_TRUE(lines[1].startsWith(
        QStringLiteral("Во время проверки были обнаружены следующие ошибки: Строка 3: ")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Строка 4: "))) << lines[2].toStdString();

    const test::CliRun missing = Run({FDir.filePath("missing.xml")});
    EXPECT_EQ(missing.Exit, 1);
    EXPECT_TRUE(missing.Out.startsWith(
        QStringLiteral("Файл XML: '%1'.\n").arg(FDir.filePath("missing.xml"))));
}

// A schema error is one Russian sentence; --verbose adds libxml2's own text (the schema's
// pattern) after it.
TEST_F(CheckCliTest, VerboseAddsLibxmlTextToSchemaSentences) {
    QString xml = CleanBook(BookKind::PurchaseBook);
    xml.replace(QStringLiteral("ДатаСчФПрод=\"05.04.2021\""),
                QStringLiteral("ДатаСчФПрод=\"31.04.2021\""));
    const QString path = FDir.filePath("bad-date.xml");
    ASSERT_TRUE(test::WriteFile(path, EncodeCp1251(xml)));
    for (const bool verbose : {false, true}) {
        const test::CliRun r = Run(verbose ? QStringList{"--verbose", path} : QStringList{path});
        EXPECT_EQ(r.Exit, 1);
        const QStringList lines = r.OutLines();
        ASSERT_GE(lines.size(), 2) << r.Out.toStdString();
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral(
            "Во время проверки были обнаружены следующие ошибки: Строка книги 1 (строка ")))
            << lines[1].toStdString();
        EXPECT_TRUE(lines[1].contains(QStringLiteral("\"31.04.2021\"; требуется дата")))
            << lines[1].toStdString();
        EXPECT_EQ(lines[1].contains(QStringLiteral("[facet 'pattern']")), verbose)
            << lines[1].toStdString();
    }
}

TEST_F(CheckCliTest, UsageErrorsExitTwo) {
    const QString file = BookPath(BookKind::PurchaseBook);
    const QStringList cases[] = {
        {},     {"--kind", "sales", file},      {file, "--kind"}, {file, file}, {"--quiet", file},
        {"--"}, {"--verbose", "--force", file},
    };
    for (const QStringList& args : cases) {
        const test::CliRun r = Run(args);
        EXPECT_EQ(r.Exit, 2) << args.join(' ').toStdString();
        EXPECT_EQ(r.Out, QString()) << args.join(' ').toStdString();
        EXPECT_TRUE(r.Err.contains(QStringLiteral("usage: orvenda-cli validate")))
            << r.Err.toStdString();
    }
}

}  // namespace
}  // namespace orv
