/*
 * Prints UTF-8 lines to a console stream and hands out one column table shared by the whole
 * process.
 */
#include "app/cli/CliConsole.h"

namespace orv::cli {

void Print(FILE* aStream, const QString& aLine) {
    if (aStream == stderr) std::fflush(stdout);
    const QByteArray bytes = aLine.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), aStream);
    std::fputc('\n', aStream);
}

ColumnTable& ProcessTable() {
    // Built on the first call, thread-safely by static initialization; later calls return the same
    // table.
    static ColumnTable* const table = new ColumnTable;
    return *table;
}

}  // namespace orv::cli
