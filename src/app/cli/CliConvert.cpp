#include <QSaveFile>
#include <csignal>
#include <cstdio>

#include "convert/UnwrittenColumns.h"
#include "app/cli/CliCommands.h"
#include "app/cli/CliConsole.h"
#include "app/cli/CliOptions.h"
#include "common/Progress.h"
#include "common/RegionalSettings.h"
#include "convert/ConvertCommand.h"
#include "convert/ProblemsReport.h"
#include "validate/SchemaFile.h"

namespace orv::cli {

namespace {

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
    // Flushed before the commit, which takes a failed last write (a full disk) for success.
    if (file.open(QIODevice::WriteOnly) && file.write(aJson) == aJson.size() && file.flush() &&
        file.commit())
        return true;
    Print(stderr, QStringLiteral("orvenda-cli: the report \"%1\" could not be written: %2")
                      .arg(aPath, file.errorString()));
    return false;
}

// SIGINT and SIGTERM stop the run: the handler only notes the signal, and the run leaves at its
// next stop point, removing what it made (the temporary file of the save with it).
StopFlag gStop{false};
volatile std::sig_atomic_t gStopSignal = 0;

extern "C" void NoteStopSignal(int aSignal) {
    gStopSignal = aSignal;
    gStop.store(true);
}

// The handlers for the length of the run, the former ones back after it.
class StopSignals {
public:
    StopSignals()
        : FInt(std::signal(SIGINT, NoteStopSignal)), FTerm(std::signal(SIGTERM, NoteStopSignal)) {}
    ~StopSignals() {
        std::signal(SIGINT, FInt);
        std::signal(SIGTERM, FTerm);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    void (*FInt)(int);
    void (*FTerm)(int);
};

}  // namespace

// orvenda-cli convert: exit 0 when the file was saved, 1 when no file was written, 2 for a
// wrong command line or a failed input check, 128 + the signal's number (130, 143) when SIGINT
// or SIGTERM stopped the run.
int CliConvert(const QStringList& args) {
    Options o;
    int exit = 0;
    if (!ReadCommandLine(ccConvert, args, &o, &exit)) return exit;
    o.Settings.SourcePath = o.Positional.at(0);
    o.Settings.DestinationFolder = o.Positional.at(1);
    // A schema file given without --format names the version written (a schema that cannot
    // serve is refused by the run itself).
    if (!o.FormatGiven && !o.Settings.SchemaPath.isEmpty()) {
        TSchemaFile schema;
        QString error;
        FormatVersion version;
        if (ReadSchemaFile(o.Settings.SchemaPath, &schema, &error) &&
            SchemaVersion(schema, kNewestFormat, &version, &error))
            o.Settings.Format = version;
    }

    // With the report on standard output, the log goes to standard error.
    const bool reportToStdout = o.ReportPath == QLatin1String("-");
    StreamCheckLog log(reportToStdout ? stderr : stdout);
    StderrPrompts prompts;
    NullProgress bar;
    ColumnTable& table = ProcessTable();
    InitXMLFields(table, KindDescription(o.Settings.Kind));
    const RegionalSettings regional = RegionalSettings::Russian();
    BookProblems problems;
    ConvertContext context{o.Settings, table, log, prompts, bar, regional};
    // The report lists the problems; a refused run looks at them for its end line (a forced
    // one, which may log a problem on every line, keeps none without a report).
    if (!o.ReportPath.isEmpty() || !o.Forced) context.Problems = &problems;
    context.LayoutChoice = [](PartyIdLayout aLayout) {
        return aLayout == PartyIdLayout::Combined1C ? QStringLiteral("укажите --layout 1c")
                                                    : QStringLiteral("укажите --layout separate");
    };
    context.Stop = &gStop;
    context.LibxmlText = o.Verbose;
    // Until the command ends (its report written), a signal only stops the run: one that comes
    // after the file was saved leaves it saved.
    const StopSignals signals;
    ConvertCommand command(context);
    ConvertResult r = command.Execute(o.Forced);
    if (r.Format.isEmpty()) r.Format = VersionText(o.Settings.Format);
    log.Flush();
    if (r.Outcome == ConvertOutcome::coAborted)
        Print(stderr, QStringLiteral("orvenda-cli: ") + r.ErrorText);
    if (r.Outcome == ConvertOutcome::coNotSaved && r.WriteFailure.isEmpty()) {
        const QString only7a =
            UnwrittenColumnsEndLine(problems, r.ErrCount, o.Settings.Kind, r.Format,
                                    QStringLiteral("с --force"));
        if (!only7a.isEmpty()) Print(stderr, QStringLiteral("orvenda-cli: ") + only7a);
    }
    if (!o.ReportPath.isEmpty()) {
        const QString message = r.Outcome == ConvertOutcome::coAborted ? r.ErrorText
                                : r.Outcome == ConvertOutcome::coRejected
                                    ? prompts.LastInformation()
                                    : r.WriteFailure;
        if (!WriteReport(o.ReportPath,
                         ProblemsReportJson(o.Settings.SourcePath, r, message, problems,
                                            KindDescription(o.Settings.Kind))))
            return 1;
    }
    switch (r.Outcome) {
        case ConvertOutcome::coSaved:
            return 0;
        case ConvertOutcome::coStopped:
            return 128 + int(gStopSignal);
        case ConvertOutcome::coRejected:
            return 2;
        default:
            return 1;
    }
}

}  // namespace orv::cli
