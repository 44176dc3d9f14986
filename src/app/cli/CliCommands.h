#pragma once
#include <QStringList>

namespace orv::cli {

// Each command takes the arguments after its name and returns the process exit status.
int CliConvert(const QStringList& args);   // orvenda-cli convert [options] BOOK OUTDIR
int CliRead(const QStringList& args);      // orvenda-cli read [options] BOOK
int CliValidate(const QStringList& args);  // orvenda-cli validate [--kind K] FILE
int CliCells(const QStringList& args);     // orvenda-cli cells [--sheet N] BOOK
int CliSchema(const QStringList& args);    // orvenda-cli schema [--kind K] [--format V] [FILE]

}  // namespace orv::cli
