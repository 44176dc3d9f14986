#include <cstdio>

#include "app/cli/CliCommands.h"
#include "app/cli/CliOptions.h"
#include "convert/CheckCommand.h"

namespace orv::cli {

namespace {

// The check log as standard output, one line as it is appended.
class StdoutCheckLog : public MemoryCheckLog {
public:
    void Append(const QString& line) override {
        MemoryCheckLog::Append(line);
        std::fputs(line.toLocal8Bit().constData(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
};

}  // namespace

// orvenda-cli validate: exit 0 when the file is valid, 1 when it is not or cannot be loaded,
// 2 for a wrong command line.
int CliValidate(const QStringList& args) {
    Options o;
    int exit = 0;
    if (!ReadCommandLine(ccValidate, args, &o, &exit)) return exit;

    StdoutCheckLog log;
    TCheckRequest request;
    request.Kind = o.Settings.Kind;
    request.SchemaPath = o.Settings.SchemaPath;
    request.LibxmlText = o.Verbose;
    return CheckXmlValid(log, o.Positional.at(0), request) ? 0 : 1;
}

}  // namespace orv::cli
