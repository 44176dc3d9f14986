// Writes a purchase book of many lines through TBookWriter and saves it; prints the time of
// writing the lines, of the totals and of saving, and the file size. Run it under
// /usr/bin/time -v to see the peak memory.
//
//   bench_book_write [LINES (300000)] [FOLDER (the temporary folder)]
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>
#include <ctime>

#include "book/BookWriter.h"

namespace {

// Answers every prompt without a user: Information and Warning do nothing and Confirm always
// agrees, so the timed run never waits on a question.
class SilentPrompts : public orv::UserPrompts {
public:
    void Information(const QString&) override {}
    bool Confirm(const QString&) override { return true; }
    void Warning(const QString&) override {}
};

}  // namespace

int main(int argc, char** argv) {
    // No lower bound is applied: a non-number gives 0 from atoi, and then no line is written.
    const int lines = argc > 1 ? std::atoi(argv[1]) : 300000;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath();
    const QString path = QDir(folder).filePath(
        QStringLiteral("NO_NDS.8_0000_0000_7701234567770101001_20210305_BENCH.xml"));

    orv::ConversionSettings settings;
    orv::MemoryCheckLog log;
    SilentPrompts prompts;
    const orv::RegionalSettings regional = orv::RegionalSettings::Russian();
    // Both the columns of the line cells and the totals written after the lines come from this
    // format.
    const orv::TBookFormat& format = orv::BookFormatOf(settings);
    orv::TBookWriter book(path, 0, false, format,
                          orv::BookContext{settings, log, prompts, regional, QStringLiteral("от")});
    // One set of cells is reused for every line: the loop overwrites the same cells each time, and
    // the cells it never sets stay as constructed.
    orv::TLineCells cells(format.Columns());
    // Collects the column 15 text of every line for CalcTotal; the reserve keeps regrowth out of
    // the timed loop.
    orv::TextList tax;
    tax.reserve(lines);

    QElapsedTimer timer;
    timer.start();
    // Started once, so the whole-run CPU figure printed at the end also counts the totals and the
    // save.
    const std::clock_t cpuStart = std::clock();
    for (int i = 1; i <= lines; ++i) {
        const QString no = QString::number(i);
        const QString nds = QString::number(i % 1000) + QStringLiteral(",17");
        tax.append(nds);
        cells.Text(1) = no;
        cells.Text(2) = QStringLiteral("01");
        cells.Text(3) = QStringLiteral("СФ-") + no + QStringLiteral(" от 01.02.2021");
        cells.Text(7) = QStringLiteral("15 от 01.02.21, 16 от 02.02.2021");
        cells.Text(8) = QStringLiteral("05.02.2021");
        cells.Text(10) = QStringLiteral("7701234567/770101001");
        cells.Text(12) = QStringLiteral("500100732259");
        cells.Text(13) = QStringLiteral("643");
        cells.Text(14) = QStringLiteral("1200,00");
        cells.Text(15) = nds;
        book.WriteLine(cells);
    }
    // restart returns the elapsed time and restarts the timer, so totalsMs covers the totals
    // alone.
    const qint64 linesMs = timer.restart();
    const double linesCpuMs = double(std::clock() - cpuStart) * 1000 / CLOCKS_PER_SEC;
    for (const orv::TBookTotal& t : format.Totals())
        book.WriteTotal(t, book.CalcTotal(t, tax, QStringLiteral("0")), QStringLiteral("0"));
    const qint64 totalsMs = timer.restart();
    book.Save();
    const qint64 saveMs = timer.elapsed();

    std::printf("lines %d, errors %d, log lines %d\n", lines, book.ErrCount(), log.Count());
    std::printf("write lines: %lld ms wall, %.0f ms CPU (%.0f ms CPU per 100,000 lines)\n",
                (long long)linesMs, linesCpuMs, lines > 0 ? linesCpuMs * 100000.0 / lines : 0.0);
    std::printf("totals: %lld ms, save: %lld ms wall; whole run %.0f ms CPU\n", (long long)totalsMs,
                (long long)saveMs, double(std::clock() - cpuStart) * 1000 / CLOCKS_PER_SEC);
    // The size is read after Save; QFileInfo gives 0 when the file is missing.
    std::printf("file: %s, %lld bytes\n", qPrintable(path), (long long)QFileInfo(path).size());
    return 0;
}
