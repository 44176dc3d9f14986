// The usage texts of orvenda-cli, to the byte: they are made from the option table, and a
// script reading them (or a person) must see the same lines whatever the table's shape.
#include <gtest/gtest.h>

#include "CliRunKit.h"

namespace orv {
namespace {

using test::CliRun;
using test::RunCli;

// Shared by the program's usage and by convert's own usage, so any change here changes both
// expected texts; a value in parentheses is the default the option takes when left out.
const char* const kConvertOptions =
    "  --inn INN  --kpp KPP  --name NAME  --mri CODE  --ifns CODE\n"
    "  --correction N (0)  --last-actual  --kind purchase|additional (purchase)\n"
    "  --format VERSION (newest)  --schema FILE.xsd\n"
    "  --layout separate|1c (separate)  --divider TEXT (\"от\")  --currency-with-name\n"
    "  --total-tax TEXT (\"0\")  --force  --verbose  --report FILE.json|-\n";

// The versions, from their descriptions, with how sure each is.
const char* const kFormats =
    "\n"
    "formats (--format VERSION; with --schema FILE.xsd the schema's version is the default):\n"
    "  5.08  returns of 2021 (order ED-7-3/228@)\n"
    "  5.11  returns of 2025 (order ED-7-3/989@)\n"
    "        made from the public description of the format; confirmed only by the official "
    "schema\n"
    "  5.12  returns from Q1 2026 (order ED-7-3/1227@), the default\n"
    "        made from the public description of the format; confirmed only by the official "
    "schema\n";

// Expected for --help and -h, and also on standard error, after the problem line, when no command
// or an unknown command is given; an empty argument list prints it with no problem line at all.
const QString kProgramUsage =
    QString::fromUtf8(
        "usage: orvenda-cli convert [options] BOOK OUTDIR\n"
        "       orvenda-cli read [--layout separate|1c] [--divider TEXT] BOOK\n"
        "       orvenda-cli validate [--kind purchase|additional] [--schema FILE.xsd] [--verbose] "
        "FILE\n"
        "       orvenda-cli cells [--sheet N] BOOK\n"
        "       orvenda-cli schema [--kind purchase|additional] [--format VERSION] [FILE]\n"
        "       orvenda-cli --help | --version\n"
        "\n"
        "convert options:\n") +
    QString::fromUtf8(kConvertOptions) + QString::fromUtf8(kFormats);

// Built from the same option and format texts as the program usage, so `convert --help` and the
// top-level help must list the options identically, byte for byte.
const QString kConvertUsage =
    QString::fromUtf8("usage: orvenda-cli convert [options] BOOK OUTDIR\n") +
    QString::fromUtf8(kConvertOptions) + QString::fromUtf8(kFormats);
// The usage texts of read, validate, cells and schema are their one usage line alone, with no
// option table after it.
const QString kReadUsage =
    QStringLiteral("usage: orvenda-cli read [--layout separate|1c] [--divider TEXT] BOOK\n");
const QString kValidateUsage = QStringLiteral(
    "usage: orvenda-cli validate [--kind purchase|additional] [--schema FILE.xsd] [--verbose] "
    "FILE\n");
const QString kCellsUsage = QStringLiteral("usage: orvenda-cli cells [--sheet N] BOOK\n");
const QString kSchemaUsage = QStringLiteral(
    "usage: orvenda-cli schema [--kind purchase|additional] [--format VERSION] [FILE]\n");

// Each help form must exit 0, print exactly its usage text and write nothing to standard error; -h
// is checked at top level and for read.
TEST(CliUsage, HelpOnStandardOutput) {
    // Args is the whole command line after the program name; Out is the complete standard output
    // expected.
    const struct {
        QStringList Args;
        QString Out;
    } cases[] = {
        {{"--help"}, kProgramUsage},
        {{"-h"}, kProgramUsage},
        {{"convert", "--help"}, kConvertUsage},
        {{"read", "-h"}, kReadUsage},
        {{"validate", "--help"}, kValidateUsage},
        {{"cells", "--help"}, kCellsUsage},
        {{"schema", "--help"}, kSchemaUsage},
    };
    // RunCli leaves Exit at -1 when the process hangs past a minute or ends abnormally, so such a
    // run fails the exit check rather than blocking the test.
    for (const auto& c : cases) {
        const CliRun r = RunCli(c.Args);
        EXPECT_EQ(r.Exit, 0) << c.Args.join(' ').toStdString();
        // Compared whole, so a missing or extra trailing newline fails as surely as a wrong word.
        EXPECT_EQ(r.Out, c.Out) << c.Args.join(' ').toStdString();
        EXPECT_EQ(r.Err, QString()) << c.Args.join(' ').toStdString();
    }
}

// Each command names the problem, then shows its own usage; an option of another command is
// unknown to it.
TEST(CliUsage, WrongCommandLinesOnStandardError) {
    // Err is the whole standard error: one line prefixed with the command's name, then that
    // command's usage. `--` ends validate's options, so FILE is missing, while cells takes it as
    // an unknown option. For `validate a b --bogus` the file count is what is reported.
    const struct {
        QStringList Args;
        QString Err;
    } cases[] = {
        {{}, kProgramUsage},
        {{"frobnicate"}, "orvenda-cli: unknown command 'frobnicate'\n" + kProgramUsage},
        {{"convert", "--sheet", "1", "a", "b"},
         "orvenda-cli convert: unknown option '--sheet'\n" + kConvertUsage},
        {{"convert", "a", "b", "--ifns"},
         "orvenda-cli convert: --ifns needs a value\n" + kConvertUsage},
        {{"convert", "--report", "", "a", "b"},
         "orvenda-cli convert: --report needs a file name or -\n" + kConvertUsage},
        {{"read", "--force", "a"}, "orvenda-cli read: unknown option '--force'\n" + kReadUsage},
        {{"read", "--layout", "2c", "a"}, "orvenda-cli read: unknown layout '2c'\n" + kReadUsage},
        {{"validate", "--layout", "1c", "a"},
         "orvenda-cli validate: unknown option '--layout'\n" + kValidateUsage},
        {{"validate", "a", "b", "--bogus"},
         "orvenda-cli validate: one FILE expected\n" + kValidateUsage},
        {{"validate", "--kind", "sales", "a"},
         "orvenda-cli validate: unknown kind 'sales'\n" + kValidateUsage},
        {{"validate", "--"}, "orvenda-cli validate: FILE is missing\n" + kValidateUsage},
        {{"cells", "--sheet"}, "orvenda-cli cells: --sheet needs a number from 1\n" + kCellsUsage},
        {{"cells", "--", "a"}, "orvenda-cli cells: unknown option '--'\n" + kCellsUsage},
        {{"cells", "--kind", "purchase", "a"},
         "orvenda-cli cells: unknown option '--kind'\n" + kCellsUsage},
        {{"schema", "a", "b"}, "orvenda-cli schema: at most one FILE expected\n" + kSchemaUsage},
        {{"schema", "--format", "5.04"},
         "orvenda-cli schema: unknown format '5.04' (5.08, 5.11, 5.12)\n" + kSchemaUsage},
        {{"schema", "--schema", "x.xsd"},
         "orvenda-cli schema: unknown option '--schema'\n" + kSchemaUsage},
    };
    for (const auto& c : cases) {
        const CliRun r = RunCli(c.Args);
        // A wrong command line always exits 2, which is also the exit of an input the convert
        // window refuses.
        EXPECT_EQ(r.Exit, 2) << c.Args.join(' ').toStdString();
        // Standard output stays empty, so a script reading it never takes a usage text for a
        // result.
        EXPECT_EQ(r.Out, QString()) << c.Args.join(' ').toStdString();
        EXPECT_EQ(r.Err, c.Err) << c.Args.join(' ').toStdString();
    }
}

}  // namespace
}  // namespace orv
