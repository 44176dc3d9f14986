#include <QSaveFile>
#include <cstdio>

#include "app/cli/CliCommands.h"
#include "app/cli/CliConsole.h"
#include "app/cli/CliOptions.h"
#include "validate/EmbeddedSchemas.h"

namespace orv::cli {

// orvenda-cli schema: writes the embedded schema of a kind and version as the program carries it
// (windows-1251 bytes), to compare with an official one. Exit 0 when written, 1 when the file
// could not be written, 2 for a wrong command line.
int CliSchema(const QStringList& args) {
    Options o;
    int exit = 0;
    if (!ReadCommandLine(ccSchema, args, &o, &exit)) return exit;
    const QByteArray bytes = SchemaBytes(BookFormatOf(o.Settings.Kind, o.Settings.Format));
    const QString path = o.Positional.value(0);
    if (path.isEmpty() || path == QLatin1String("-")) {
        const bool written =
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size());
        if (std::fflush(stdout) == 0 && written) return 0;
        Print(stderr,
              QStringLiteral("orvenda-cli: the schema could not be written to standard output"));
        return 1;
    }
    // A temporary name renamed into place: a reader never sees half a schema.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() &&
        file.commit())
        return 0;
    Print(stderr, QStringLiteral("orvenda-cli: the schema \"%1\" could not be written: %2")
                      .arg(path, file.errorString()));
    return 1;
}

}  // namespace orv::cli
