#include <cstdio>
#include <exception>
#include <vector>

#include "app/cli/CliCommands.h"
#include "app/cli/CliConsole.h"
#include "app/cli/CliOptions.h"
#include "app/cli/LineOutput.h"
#include "common/Progress.h"
#include "common/RegionalSettings.h"
#include "input/ReadExcelFile.h"

namespace orv::cli {

// orvenda-cli read: the book lines, one per output line, the 19 column texts joined by TAB (with
// the text of column 7а between 7 and 8 when the book has that column).
// Exit 0 when at least one line was read, 1 otherwise, 2 for a wrong command line.
int CliRead(const QStringList& args) {
    Options o;
    int exit = 0;
    if (!ReadCommandLine(ccRead, args, &o, &exit)) return exit;
    o.Settings.SourcePath = o.Positional.at(0);

    StreamCheckLog log(stderr);
    StderrPrompts prompts;
    NullProgress bar;
    ColumnTable& table = ProcessTable();
    InitXMLFields(table, KindDescription(o.Settings.Kind));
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
            Print(stderr, table.Column(table.Columns().back().Id).Columns.empty()
                              ? QStringLiteral("orvenda-cli: no header row with the column numbers "
                                               "1 to 19 in the first sheet")
                              : QStringLiteral("orvenda-cli: no book line under the header row"));
        return 1;
    }
    const int lines = int(table.Numbers().size());
    {
        LineOutput out(stdout);
        QString text;
        // The columns in the book's order, those it has.
        std::vector<const TextList*> shown;
        for (const TColumnValues& c : table)
            if (!c.Columns.empty()) shown.push_back(&c.StrValues);
        for (int i = 0; i < lines; ++i) {
            for (const TextList* values : shown) {
                if (values != shown.front()) out.Append('\t');
                // A text kept in windows-1251 goes out without a string in between.
                const TextList::TStored t = values->stored(i);
                if (t.Wide) {
                    values->copyTo(i, text);
                    out.AppendEscaped(text);
                } else {
                    out.AppendEscapedCp1251(t.Data, size_t(t.Length));
                }
            }
            out.EndLine();
        }
    }
    std::fflush(stdout);
    return 0;
}

}  // namespace orv::cli
