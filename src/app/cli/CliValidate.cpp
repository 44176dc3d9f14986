#include <cstdio>

#include "app/CheckCommand.h"
#include "app/cli/CliCommands.h"

namespace orv::cli {

namespace {

const char* kValidateUsage = "usage: orvenda-cli validate [--kind purchase|additional] FILE\n";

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

int UsageError(const QString& problem) {
    std::fprintf(stderr, "orvenda-cli validate: %s\n%s", problem.toLocal8Bit().constData(),
                 kValidateUsage);
    return 2;
}

}  // namespace

// orvenda-cli validate: exit 0 when the file is valid, 1 when it is not or cannot be loaded,
// 2 for a wrong command line.
int CliValidate(const QStringList& args) {
    BookKind kind = BookKind::PurchaseBook;
    QString file;
    bool haveFile = false;
    bool optionsEnded = false;  // after "--" every argument is the file
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (!optionsEnded && a == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && a == QLatin1String("--kind")) {
            if (i + 1 >= args.size()) return UsageError(QStringLiteral("--kind needs a value"));
            const QString& value = args.at(++i);
            if (value == QLatin1String("purchase"))
                kind = BookKind::PurchaseBook;
            else if (value == QLatin1String("additional"))
                kind = BookKind::AdditionalSheet;
            else
                return UsageError(QStringLiteral("unknown kind '%1'").arg(value));
        } else if (!optionsEnded && (a == QLatin1String("--help") || a == QLatin1String("-h"))) {
            std::fputs(kValidateUsage, stdout);
            return 0;
        } else if (!optionsEnded && a.size() > 1 && a.startsWith(QLatin1Char('-'))) {
            return UsageError(QStringLiteral("unknown option '%1'").arg(a));
        } else if (haveFile) {
            return UsageError(QStringLiteral("one FILE expected"));
        } else {
            file = a;
            haveFile = true;
        }
    }
    if (!haveFile || file.isEmpty()) return UsageError(QStringLiteral("FILE is missing"));

    StdoutCheckLog log;
    try {
        return CheckXmlValid(log, kind, file) ? 0 : 1;
    } catch (const ECheckError& e) {
        std::fprintf(stderr, "orvenda-cli: %s\n", e.Message().toLocal8Bit().constData());
        return 1;
    }
}

}  // namespace orv::cli
