#include <QString>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>

#include "app/cli/CliCommands.h"
#include "app/cli/CliOptions.h"
#include "app/cli/LineOutput.h"
#include "common/ValueText.h"
#include "input/OpenFailure.h"
#include "input/WorkbookCells.h"

namespace orv::cli {

namespace {

// "A1" for row 0, column 0.
QString CellAddress(int row, int col) {
    QString letters;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(char16_t(u'A' + (c - 1) % 26)));
    return letters + QString::number(row + 1);
}

// The shortest decimal that reads back as the same double, with ".".
QString NumberText(double x) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, x);
    return QString::fromLatin1(buffer, int(r.ptr - buffer));
}

// yyyy-mm-ddThh:mm:ss to the nearest second; the time left out when it is midnight.
QString DateText(double days) {
    const double seconds = std::round(days * 86400.0) / 86400.0;
    const DateTimeParts p = DecodeDateTime(seconds);
    QString text = QString::asprintf("%04d-%02d-%02d", p.Year, p.Month, p.Day);
    if (p.Hour != 0 || p.Minute != 0 || p.Second != 0)
        text += QString::asprintf("T%02d:%02d:%02d", p.Hour, p.Minute, p.Second);
    return text;
}

// The kind and value columns of a listed cell.
void KindAndValue(const CellValue& v, int codePage, QString& kind, QString& value) {
    if (v.IsString()) {
        kind = QStringLiteral("text");
        value = ValueText(v, RegionalSettings::Russian(), codePage);
    } else if (v.Kind() == vkDate) {
        kind = QStringLiteral("date");
        value = DateText(v.AsDouble());
    } else if (v.Kind() == vkBoolean) {
        kind = QStringLiteral("bool");
        value = v.AsBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    } else {
        kind = QStringLiteral("number");
        value = NumberText(v.AsDouble());
    }
}

}  // namespace

// orvenda-cli cells: every cell that holds a value, one line each (sheet number, sheet name,
// address, kind, value, display text, TAB-separated), then the sheet's merged areas. Exit 0
// when the workbook was read, 1 when it could not be, 2 for a wrong command line.
int CliCells(const QStringList& args) {
    Options o;
    int exit = 0;
    if (!ReadCommandLine(ccCells, args, &o, &exit)) return exit;
    const QString& path = o.Positional.at(0);
    const int only = o.Sheet;  // 0: every sheet

    const RegionalSettings regional = RegionalSettings::Russian();
    std::unique_ptr<WorkbookCells> book;
    try {
        book = OpenWorkbookCells(path, regional);
    } catch (...) {
        // The message the window shows, with its cause.
        std::fprintf(stderr, "%s\n",
                     OpenFailureMessage(path, std::current_exception()).toUtf8().constData());
        return 1;
    }
    if (only > book->SheetCount()) {
        std::fprintf(stderr, "orvenda-cli cells: the workbook has %d sheet(s)\n",
                     book->SheetCount());
        return 1;
    }
    LineOutput out(stdout);
    QString kind, value;
    for (int s = 0; s < book->SheetCount(); ++s) {
        if (only != 0 && s != only - 1) continue;
        const QString number = QString::number(s + 1);
        const QString name = book->SheetName(s);
        for (const ListedCell& c : book->Cells(s)) {
            KindAndValue(c.Value, book->CodePage(), kind, value);
            for (const QString* field : {&number, &name}) {
                out.AppendEscaped(*field);
                out.Append('\t');
            }
            out.AppendEscaped(CellAddress(c.Row, c.Col));
            out.Append('\t');
            out.AppendEscaped(kind);
            out.Append('\t');
            out.AppendEscaped(value);
            out.Append('\t');
            out.AppendEscaped(c.Display);
            out.EndLine();
        }
        for (const ListedRange& r : book->MergedRanges(s)) {
            out.AppendEscaped(u"merged");
            out.Append('\t');
            out.AppendEscaped(number);
            out.Append('\t');
            out.AppendEscaped(CellAddress(r.FirstRow, r.FirstCol) + QLatin1Char(':') +
                              CellAddress(r.LastRow, r.LastCol));
            out.EndLine();
        }
    }
    out.Flush();
    std::fflush(stdout);
    return 0;
}

}  // namespace orv::cli
