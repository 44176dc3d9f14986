// orvenda-cli schema: the embedded schema of a kind and version, to a file or standard output,
// as the program carries it, so it can be compared with an official one.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "CliRunKit.h"
#include "support/TestKit.h"
#include "validate/EmbeddedSchemas.h"
#include "validate/SchemaComparison.h"
#include "validate/SchemaFile.h"

namespace orv {
namespace {

using test::U;

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file written is the embedded schema of the kind and version asked for, byte for byte; read
// back as an official schema it is of that kind and version, and the format finds nothing in it.
TEST(CliSchema, WritesTheEmbeddedSchemaOfTheKindAndVersion) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        QStringList Args;
        BookKind Kind;
        FormatVersion Version;
    } cases[] = {
        {{}, BookKind::PurchaseBook, kNewestFormat},
        {{"--kind", "additional", "--format", "5.08"},
         BookKind::AdditionalSheet,
         FormatVersion::v5_08},
        {{"--format", "5.11"}, BookKind::PurchaseBook, FormatVersion::v5_11},
    };
    for (const auto& c : cases) {
        const TBookFormat& format = BookFormatOf(c.Kind, c.Version);
        const QString path = dir.filePath(format.SchemaFile);
        const test::CliRun r = test::RunCli(QStringList{"schema"} + c.Args + QStringList{path});
        const std::string name = c.Args.join(' ').toStdString();
        EXPECT_EQ(r.Exit, 0) << name << r.Err.toStdString();
        EXPECT_EQ(r.Out, QString()) << name;
        EXPECT_EQ(ReadAll(path), SchemaBytes(format)) << name;

        TSchemaFile schema;
        QString error;
        ASSERT_TRUE(ReadSchemaFile(path, &schema, &error)) << error.toStdString();
        EXPECT_EQ(schema.Kind, c.Kind) << name;
        EXPECT_EQ(schema.Versions, QStringList{VersionText(c.Version)}) << name;
        TSchemaComparison comparison;
        ASSERT_TRUE(CompareWithSchema(format, schema.Text, path, &comparison, &error));
        EXPECT_TRUE(comparison.Findings.empty()) << name;
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

TEST(CliSchema, WritesToStandardOutputWithoutAFile) {
    for (const QStringList& args : {QStringList{"schema"}, QStringList{"schema", "-"}}) {
        QProcess p;
        p.start(QStringLiteral(ORVENDA_CLI_PATH), args + QStringList{"--kind", "additional"});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_EQ(p.readAllStandardOutput(),
                  SchemaBytes(BookFormatOf(BookKind::AdditionalSheet, kNewestFormat)));
        EXPECT_EQ(p.readAllStandardError(), QByteArray());
    }
}

// A file that cannot be written is said, exit 1, and nothing is left behind.
TEST(CliSchema, FileThatCannotBeWrittenIsSaidAndLeavesNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("missing/schema.xsd");
    const test::CliRun r = test::RunCli({"schema", path});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_TRUE(
        r.Err.startsWith(U("orvenda-cli: the schema \"%1\" could not be written: ").arg(path)))
        << r.Err.toStdString();
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

}  // namespace
}  // namespace orv
