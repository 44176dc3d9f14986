/*
 * Runs the command-line program: the first argument names a command, and the remaining arguments
 * go to the matching orv::cli function, whose return value becomes the exit code. With no argument
 * or an unknown command, it prints the usage to stderr and exits with 2. Help prints the usage to
 * stdout and exits with 0.
 */
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "app/cli/CliCommands.h"
#include "app/cli/CliOptions.h"
#include "app/cli/HeapSetup.h"

// orvenda-cli: the command-line face of the conversion run and the check command.
int main(int argc, char** argv) {
    orv::cli::PrepareHeapForLargeBooks();
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    // Drops the program path, so the first remaining argument is the command.
    args.removeFirst();
    const QByteArray usage = orv::cli::ProgramUsage();
    if (args.isEmpty()) {
        std::fputs(usage.constData(), stderr);
        return 2;
    }
    const QString command = args.takeFirst();
    if (command == "--help" || command == "-h") {
        std::fputs(usage.constData(), stdout);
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
    if (command == "schema") return orv::cli::CliSchema(args);
    std::fprintf(stderr, "orvenda-cli: unknown command '%s'\n%s", qPrintable(command),
                 usage.constData());
    return 2;
}
