#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "app/cli/CliCommands.h"
#include "app/cli/HeapSetup.h"

namespace {

const char* kUsage =
    "usage: orvenda-cli convert [options] BOOK OUTDIR\n"
    "       orvenda-cli read [--layout separate|1c] [--divider TEXT] BOOK\n"
    "       orvenda-cli validate [--kind purchase|additional] FILE\n"
    "       orvenda-cli cells [--sheet N] BOOK\n"
    "       orvenda-cli --help | --version\n"
    "\n"
    "convert options:\n"
    "  --inn INN  --kpp KPP  --name NAME  --mri CODE  --ifns CODE\n"
    "  --correction N (0)  --last-actual  --kind purchase|additional (purchase)\n"
    "  --layout separate|1c (separate)  --divider TEXT (\"от\")  --currency-with-name\n"
    "  --total-tax TEXT (\"0\")  --force  --report FILE.json|-\n";

}  // namespace

// orvenda-cli: the command-line face of the conversion run and the check command.
int main(int argc, char** argv) {
    orv::cli::PrepareHeapForLargeBooks();
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    if (args.isEmpty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const QString command = args.takeFirst();
    if (command == "--help" || command == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "--version") {
        std::printf("%s\n", ORVENDA_VERSION);
        return 0;
    }
    if (command == "convert") return orv::cli::CliConvert(args);
    if (command == "read") return orv::cli::CliRead(args);
    if (command == "validate") return orv::cli::CliValidate(args);
    if (command == "cells") return orv::cli::CliCells(args);
    std::fprintf(stderr, "orvenda-cli: unknown command '%s'\n%s", qPrintable(command), kUsage);
    return 2;
}
