#include <QSaveFile>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "app/ConvertCommand.h"
#include "app/ProblemsReport.h"
#include "app/cli/CliCommands.h"
#include "app/cli/LineOutput.h"
#include "common/Progress.h"
#include "common/RegionalSettings.h"

namespace orv::cli {

namespace {

constexpr size_t kEntries = 19;  // the book's numbered columns

const char* kConvertUsage =
    "usage: orvenda-cli convert [options] BOOK OUTDIR\n"
    "  --inn INN  --kpp KPP  --name NAME  --mri CODE  --ifns CODE\n"
    "  --correction N (0)  --last-actual  --kind purchase|additional (purchase)\n"
    "  --layout separate|1c (separate)  --divider TEXT (\"от\")  --currency-with-name\n"
    "  --total-tax TEXT (\"0\")  --force  --report FILE.json|-\n";

const char* kReadUsage = "usage: orvenda-cli read [--layout separate|1c] [--divider TEXT] BOOK\n";

void Print(FILE* aStream, const QString& aLine) {
    if (aStream == stderr) std::fflush(stdout);  // keep the two streams in order on a terminal
    const QByteArray bytes = aLine.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), aStream);
    std::fputc('\n', aStream);
}

// The check log as a stream: a line is printed once it can no longer change, that is when the
// next line is appended or the command ends; replacing or extending the last line only
// changes what will be printed.
class StreamCheckLog : public CheckLog {
public:
    explicit StreamCheckLog(FILE* aStream) : FStream(aStream) {}
    ~StreamCheckLog() override { Flush(); }
    StreamCheckLog(const StreamCheckLog&) = delete;
    StreamCheckLog& operator=(const StreamCheckLog&) = delete;

    void Clear() override {
        FHasPending = false;
        FPending.clear();
        FCount = 0;
    }
    void Append(const QString& aLine) override {
        Flush();
        FPending = aLine;
        FHasPending = true;
        ++FCount;
    }
    void ReplaceLast(const QString& aLine) override {
        if (!FHasPending && FCount == 0) return Append(aLine);
        FPending = aLine;
        FHasPending = true;
    }
    void ExtendLast(const QString& aText) override {
        if (!FHasPending && FCount == 0) return Append(aText);
        FPending += aText;
        FHasPending = true;
    }
    int Count() const override { return FCount; }

    void Flush() {
        if (FHasPending) Print(FStream, FPending);
        FHasPending = false;
        FPending.clear();
        std::fflush(FStream);
    }

private:
    FILE* FStream;
    QString FPending;
    bool FHasPending = false;
    int FCount = 0;
};

// Message boxes on standard error; questions are answered Yes.
class StderrPrompts : public UserPrompts {
public:
    void Information(const QString& aText) override {
        FLastInformation = aText;
        Said(aText);
    }
    void Warning(const QString& aText) override { Said(aText); }
    bool Confirm(const QString& aText) override {
        Said(aText + QString::fromUtf8(" Да"));
        return true;
    }
    bool SaidAnything() const { return FSaid; }
    const QString& LastInformation() const { return FLastInformation; }

private:
    void Said(const QString& aText) {
        Print(stderr, aText);
        FSaid = true;
    }
    bool FSaid = false;
    QString FLastInformation;
};

// The command line of convert and read: options with values, flags and positional arguments.
struct Options {
    ConversionSettings Settings;
    bool Forced = false;
    QString ReportPath;  // --report: a JSON file, or "-" for standard output
    QStringList Positional;
};

// Parses aArgs; `aValueOptions` and `aFlags` list what the command accepts. On a usage error
// returns false with *aProblem set; on --help sets *aHelp.
bool ParseOptions(const QStringList& aArgs, const QStringList& aValueOptions,
                  const QStringList& aFlags, Options* aOptions, bool* aHelp, QString* aProblem) {
    ConversionSettings& s = aOptions->Settings;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < aArgs.size(); ++i) {
        const QString& a = aArgs.at(i);
        if (optionsEnded || a == QLatin1String("-") || !a.startsWith(QLatin1Char('-'))) {
            aOptions->Positional << a;
            continue;
        }
        if (a == QLatin1String("--")) {
            optionsEnded = true;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            *aHelp = true;
            return true;
        } else if (aFlags.contains(a)) {
            if (a == QLatin1String("--last-actual")) s.LastActual = true;
            if (a == QLatin1String("--currency-with-name")) s.CurrencyCodeWithName = true;
            if (a == QLatin1String("--force")) aOptions->Forced = true;
        } else if (aValueOptions.contains(a)) {
            if (i + 1 >= aArgs.size()) {
                *aProblem = QStringLiteral("%1 needs a value").arg(a);
                return false;
            }
            const QString& v = aArgs.at(++i);
            if (a == QLatin1String("--inn")) {
                s.CompanyInn = v;
            } else if (a == QLatin1String("--kpp")) {
                s.CompanyKpp = v;
            } else if (a == QLatin1String("--name")) {
                s.CompanyName = v;
            } else if (a == QLatin1String("--mri")) {
                s.MriCode = v;
            } else if (a == QLatin1String("--ifns")) {
                s.IfnsCode = v;
            } else if (a == QLatin1String("--correction")) {
                s.CorrectionNumber = v;
            } else if (a == QLatin1String("--divider")) {
                s.NumberDateDivider = v;
            } else if (a == QLatin1String("--total-tax")) {
                s.AdditionalSheetTotalTax = v;
            } else if (a == QLatin1String("--report")) {
                if (v.isEmpty()) {
                    *aProblem = QStringLiteral("--report needs a file name or -");
                    return false;
                }
                aOptions->ReportPath = v;
            } else if (a == QLatin1String("--kind")) {
                if (v == QLatin1String("purchase")) {
                    s.Kind = BookKind::PurchaseBook;
                } else if (v == QLatin1String("additional")) {
                    s.Kind = BookKind::AdditionalSheet;
                } else {
                    *aProblem = QStringLiteral("unknown kind '%1'").arg(v);
                    return false;
                }
            } else if (a == QLatin1String("--layout")) {
                if (v == QLatin1String("separate")) {
                    s.Layout = PartyIdLayout::SeparateColumns;
                } else if (v == QLatin1String("1c")) {
                    s.Layout = PartyIdLayout::Combined1C;
                } else {
                    *aProblem = QStringLiteral("unknown layout '%1'").arg(v);
                    return false;
                }
            }
        } else {
            *aProblem = QStringLiteral("unknown option '%1'").arg(a);
            return false;
        }
    }
    return true;
}

int UsageError(const char* aCommand, const QString& aProblem, const char* aUsage) {
    std::fflush(stdout);
    std::fprintf(stderr, "orvenda-cli %s: %s\n%s", aCommand, aProblem.toUtf8().constData(), aUsage);
    return 2;
}

// The column table of the command. A command is the last work of the process, so its table is
// left for the system to take back at exit: freeing a long book's million texts one by one
// would take a noticeable part of the run. It stays reachable, so leak checkers keep quiet.
ColumnTable& ProcessTable() {
    static ColumnTable* const table = new ColumnTable;
    return *table;
}

// Writes the report to standard output ("-") or to a file through a temporary name renamed
// into place, so a reader never sees half a report. False, with the reason said, when the
// file cannot be written.
bool WriteReport(const QString& aPath, const QByteArray& aJson) {
    if (aPath == QLatin1String("-")) {
        std::fflush(stderr);
        std::fwrite(aJson.constData(), 1, size_t(aJson.size()), stdout);
        std::fflush(stdout);
        return true;
    }
    QSaveFile file(aPath);
    if (file.open(QIODevice::WriteOnly) && file.write(aJson) == aJson.size() && file.commit())
        return true;
    Print(stderr, QStringLiteral("orvenda-cli: the report \"%1\" could not be written: %2")
                      .arg(aPath, file.errorString()));
    return false;
}

}  // namespace

// orvenda-cli convert: exit 0 when the file was saved, 1 when no file was written, 2 for a
// wrong command line or a failed input check.
int CliConvert(const QStringList& args) {
    Options o;
    bool help = false;
    QString problem;
    const QStringList values{"--inn",     "--kpp",        "--name",  "--mri",
                             "--ifns",    "--correction", "--kind",  "--layout",
                             "--divider", "--total-tax",  "--report"};
    const QStringList flags{"--last-actual", "--currency-with-name", "--force"};
    if (!ParseOptions(args, values, flags, &o, &help, &problem))
        return UsageError("convert", problem, kConvertUsage);
    if (help) {
        std::fputs(kConvertUsage, stdout);
        return 0;
    }
    if (o.Positional.size() != 2)
        return UsageError("convert", QStringLiteral("BOOK and OUTDIR expected"), kConvertUsage);
    o.Settings.SourcePath = o.Positional.at(0);
    o.Settings.DestinationFolder = o.Positional.at(1);

    // With the report on standard output, the log goes to standard error.
    const bool reportToStdout = o.ReportPath == QLatin1String("-");
    StreamCheckLog log(reportToStdout ? stderr : stdout);
    StderrPrompts prompts;
    NullProgress bar;
    ColumnTable& table = ProcessTable();
    InitXMLFields(table);
    const RegionalSettings regional = RegionalSettings::Russian();
    BookProblems problems;
    ConvertContext context{o.Settings, table, log, prompts, bar, regional};
    if (!o.ReportPath.isEmpty()) context.Problems = &problems;
    ConvertCommand command(context);
    const ConvertResult r = command.Execute(o.Forced);
    log.Flush();
    if (r.Outcome == ConvertOutcome::coAborted)
        Print(stderr, QStringLiteral("orvenda-cli: ") + r.ErrorText);
    if (!o.ReportPath.isEmpty()) {
        const QString message = r.Outcome == ConvertOutcome::coAborted ? r.ErrorText
                                : r.Outcome == ConvertOutcome::coRejected
                                    ? prompts.LastInformation()
                                    : QString();
        if (!WriteReport(o.ReportPath,
                         ProblemsReportJson(o.Settings.SourcePath, r, message, problems)))
            return 1;
    }
    switch (r.Outcome) {
        case ConvertOutcome::coSaved:
            return 0;
        case ConvertOutcome::coRejected:
            return 2;
        default:
            return 1;
    }
}

// orvenda-cli read: the book lines, one per output line, the 19 column texts joined by TAB.
// Exit 0 when at least one line was read, 1 otherwise, 2 for a wrong command line.
int CliRead(const QStringList& args) {
    Options o;
    bool help = false;
    QString problem;
    if (!ParseOptions(args, {"--layout", "--divider"}, {}, &o, &help, &problem))
        return UsageError("read", problem, kReadUsage);
    if (help) {
        std::fputs(kReadUsage, stdout);
        return 0;
    }
    if (o.Positional.size() != 1)
        return UsageError("read", QStringLiteral("one BOOK expected"), kReadUsage);
    o.Settings.SourcePath = o.Positional.at(0);

    StreamCheckLog log(stderr);
    StderrPrompts prompts;
    NullProgress bar;
    ColumnTable& table = ProcessTable();
    InitXMLFields(table);
    const RegionalSettings regional = RegionalSettings::Russian();
    ReadContext ctx{o.Settings, table, log, bar, prompts, regional};
    bool found = false;
    try {
        found = ReadExcelFile(ctx);
    } catch (const std::exception& e) {
        log.Flush();
        Print(stderr, QStringLiteral("orvenda-cli: ") + QString::fromUtf8(e.what()));
        return 1;
    } catch (...) {
        log.Flush();
        Print(stderr, QStringLiteral("orvenda-cli: the workbook could not be read"));
        return 1;
    }
    log.Flush();
    if (!found) {
        // Nothing was said when the book was simply not there: say what was missing.
        if (log.Count() == 0 && !prompts.SaidAnything())
            Print(stderr, table[kEntries - 1].Columns.empty()
                              ? QStringLiteral("orvenda-cli: no header row with the column numbers "
                                               "1 to 19 in the first sheet")
                              : QStringLiteral("orvenda-cli: no book line under the header row"));
        return 1;
    }
    const int lines = int(table[0].StrValues.size());
    {
        LineOutput out(stdout);
        for (int i = 0; i < lines; ++i) {
            for (size_t k = 0; k < table.size(); ++k) {
                if (k > 0) out.Append('\t');
                out.AppendEscaped(table[k].StrValues.view(i));
            }
            out.EndLine();
        }
    }
    std::fflush(stdout);
    return 0;
}

}  // namespace orv::cli
