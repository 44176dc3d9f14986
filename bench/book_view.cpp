// Times the window's book page on a long book built in memory: filling the view after a run
// (the model over the column table, the headers and the first paint), turning the filter of the
// lines with problems on and off, jumping to the last problem's cell, and scrolling to the end.
// Each step is timed RUNS times, the median is printed (wall and CPU time of this process).
//
//   bench_book_view [LINES (300000)] [RUNS (5)] [LINES PER PROBLEM (100)]
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include "app/window/BookPage.h"

namespace {

struct Times {
    std::vector<double> Wall, Cpu;
    double Median(std::vector<double> v) const {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
};

// Runs `step` once and adds its wall and CPU time in milliseconds.
void Time(Times& t, const std::function<void()>& step) {
    QElapsedTimer wall;
    wall.start();
    const std::clock_t cpu = std::clock();
    step();
    t.Wall.push_back(double(wall.nsecsElapsed()) / 1e6);
    t.Cpu.push_back(double(std::clock() - cpu) * 1000 / CLOCKS_PER_SEC);
}

void Print(const char* what, const Times& t) {
    std::printf("%-28s %9.1f ms wall %9.1f ms CPU (median of %zu)\n", what, t.Median(t.Wall),
                t.Median(t.Cpu), t.Wall.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const int every = argc > 3 ? std::max(1, std::atoi(argv[3])) : 100;

    // A book as the reader leaves it: every column filled the way a typical purchase book is.
    QElapsedTimer build;
    build.start();
    orv::ColumnTable table;
    orv::InitXMLFields(table);
    for (auto& column : table) column.StrValues.reserve(lines);
    for (int i = 0; i < lines; ++i) {
        const QString no = QString::number(i + 1);
        const QString texts[19] = {no,
                                   QStringLiteral("01"),
                                   QStringLiteral("СФ-%1 от 05.02.2021").arg(no),
                                   {},
                                   {},
                                   {},
                                   QStringLiteral("п/п %1 от 06.02.2021").arg(i % 997),
                                   QStringLiteral("10.02.2021"),
                                   QStringLiteral("ООО \"Поставщик %1\"").arg(i % 311),
                                   QStringLiteral("7701234567/770101001"),
                                   {},
                                   {},
                                   QStringLiteral("643"),
                                   QStringLiteral("%1,00").arg(1200 + i % 5000),
                                   QStringLiteral("%1,00").arg(200 + i % 800),
                                   {},
                                   {},
                                   {},
                                   {}};
        for (int c = 0; c < 19; ++c) table.Column(c + 1).StrValues.append(texts[c]);
    }
    // One problem every `every` lines, alternately an error of one cell, a warning of two
    // cells and an error of the whole line, each with its log line.
    orv::BookProblems problems;
    problems.SheetRows.reserve(std::size_t(lines));
    for (int i = 0; i < lines; ++i) problems.SheetRows.push_back(i + 12);
    for (int i = 0; i < lines; i += every) {
        orv::BookProblem p;
        p.Line = i;
        p.LineNo = QString::number(i + 1);
        p.SheetRow = i + 12;
        const int kind = (i / every) % 3;
        if (kind == 0) p.Columns = {3};
        if (kind == 1) p.Columns = {14, 15};
        p.Warning = kind == 1;
        p.Message = QStringLiteral("№%1: Поле \"Номер счета-фактуры продавца\"!").arg(i + 1);
        p.LogLine = int(problems.Items.size());
        problems.Items.push_back(p);
    }
    std::printf("book: %d lines, %zu problems, built in %lld ms\n", lines, problems.Items.size(),
                (long long)build.elapsed());

    orv::BookPage page;
    page.resize(632, 400);
    page.show();
    QApplication::processEvents();
    auto* filter = page.findChild<QCheckBox*>(QStringLiteral("cbOnlyProblems"));
    const int lastLogLine = problems.Items.empty() ? -1 : problems.Items.back().LogLine;

    Times fill, filterOn, filterOff, jump, scroll;
    for (int r = 0; r < runs; ++r) {
        page.Clear();
        page.grab();
        // What the window does after a run: the model over the table, then the page's paint.
        Time(fill, [&] {
            page.Show(table, problems);
            page.grab();
        });
        Time(filterOn, [&] {
            filter->setChecked(true);
            page.grab();
        });
        Time(filterOff, [&] {
            filter->setChecked(false);
            page.grab();
        });
        Time(jump, [&] {
            page.ShowProblemOfLogLine(lastLogLine);
            page.grab();
        });
        Time(scroll, [&] {
            page.View().scrollToTop();
            page.grab();
            page.View().scrollToBottom();
            page.grab();
        });
    }
    Print("fill the view:", fill);
    Print("filter on:", filterOn);
    Print("filter off:", filterOff);
    Print("jump to the last problem:", jump);
    Print("scroll top and bottom:", scroll);
    return page.Model().rowCount() == lines ? 0 : 1;
}
