#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "format/ConversionSettings.h"

namespace orv::cli {

// The commands of orvenda-cli, as bits: an option names the commands that take it.
enum CliCommand : unsigned {
    ccConvert = 1,
    ccRead = 2,
    ccValidate = 4,
    ccCells = 8,
    ccSchema = 16
};

// What a command line says: the settings of a run and the command's own choices.
struct Options {
    ConversionSettings Settings;
    bool Forced = false;
    QString ReportPath;        // --report: a JSON file, or "-" for standard output
    int Sheet = 0;             // --sheet: the one sheet to list, from 1; 0 for every sheet
    bool FormatGiven = false;  // --format was given (else a schema file names the version)
    bool Verbose = false;      // --verbose: libxml2's own text after each schema sentence
    QStringList Positional;
};

// Reads the command line of `command` (the arguments after its name) into *aOptions, with as many
// operands as the command takes in Positional. False when the command ends here, with *aExit its
// exit status: 0 after printing the usage for --help, 2 after a usage error (said on standard
// error with the usage).
bool ReadCommandLine(CliCommand command, const QStringList& aArgs, Options* aOptions, int* aExit);

// The usage text of the whole program, made from the option table.
QByteArray ProgramUsage();

}  // namespace orv::cli
