#pragma once
// Everything one read of a book needs, owned by the test: the settings, the column table, the
// log, the recording fakes and the regional settings, tied together in a ReadContext.
#include "format/BookProblems.h"
#include "common/RegionalSettings.h"
#include "input/ReadExcelFile.h"
#include "support/TestKit.h"

namespace orv::test {

struct ReadKit {
    ConversionSettings Settings;
    ColumnTable Table;
    MemoryCheckLog Log;
    RecordingProgress Bar;
    RecordingPrompts Prompts;
    RegionalSettings Regional = RegionalSettings::Russian();
    BookProblems Problems;  // filled only after RecordProblems()
    ReadContext Ctx{Settings, Table, Log, Bar, Prompts, Regional};

    ReadKit() { InitXMLFields(Table); }
    ReadKit(const ReadKit&) = delete;
    ReadKit& operator=(const ReadKit&) = delete;

    // The reads record the sheet rows of the lines and the numbering problems in Problems.
    void RecordProblems() { Ctx.Problems = &Problems; }
    // Reads the file at `path` as the run reads its source workbook.
    bool ReadFile(const QString& path) {
        Settings.SourcePath = path;
        return ReadExcelFile(Ctx);
    }
    // The texts of book column `bookColumn` (from 1), one per line read.
    QStringList Values(int bookColumn) const { return Table.Column(bookColumn).StrValues.toList(); }
    // Reads an in-memory (or already open) sheet.
    bool Read(SheetSource& sheet) { return ReadSheet(sheet, Ctx); }
    // The sheet columns that book column `bookColumn` (from 1) was found in.
    std::vector<int> Columns(int bookColumn) const { return Table.Column(bookColumn).Columns; }
    // The text of book column `bookColumn` (from 1) in line `line` (from 0).
    QString At(int bookColumn, int line) const {
        return Table.Column(bookColumn).StrValues.value(line);
    }
    int Lines() const { return int(Table.Column(1).StrValues.size()); }
};

}  // namespace orv::test
