#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "common/CellValue.h"
#include "common/RegionalSettings.h"

namespace orv {

// A cell that holds a value, as a workbook reader sees it; rows and columns from 0.
struct ListedCell {
    int Row = 0;
    int Col = 0;
    CellValue Value;
    QString Display;  // the text the spreadsheet shows (the value text where no format applies)
};

// A merged area, rows and columns from 0, corners inclusive.
struct ListedRange {
    int FirstRow = 0, FirstCol = 0, LastRow = 0, LastCol = 0;
};

// Every sheet of a workbook as its reader sees it, for listing what a file holds. Each
// workbook back-end provides one, next to its SheetSource.
class WorkbookCells {
public:
    virtual ~WorkbookCells() = default;
    virtual int SheetCount() const = 0;
    virtual QString SheetName(int sheet) const = 0;
    // The cells of the sheet that hold a value, row by row, left to right.
    virtual std::vector<ListedCell> Cells(int sheet) const = 0;
    virtual std::vector<ListedRange> MergedRanges(int sheet) const = 0;
    // The code page of the 8-bit texts (kind 256) among the values.
    virtual int CodePage() const { return 1251; }
    // What the reader could not take in although it went on, one cause each.
    virtual QStringList Warnings() const { return {}; }
    // What the reader tells of how it read the texts, each once.
    virtual QStringList Notices() const { return {}; }
};

// Where OpenWorkbookCells tells of a workbook read short: one line each.
using ShortReadSink = std::function<void(const QString& line)>;
// The default sink: the line on standard error.
void PrintShortRead(const QString& line);

// Opens a workbook (.xlsx or .ods package or .xls compound file, chosen by the file's content) for
// listing. Throws (std::exception) when the file cannot be opened. A workbook read short is
// told to `sink` (ShortReadMessage of each warning) before the listing begins.
std::unique_ptr<WorkbookCells> OpenWorkbookCells(const QString& path, const RegionalSettings& rs,
                                                 const ShortReadSink& sink = PrintShortRead);

}  // namespace orv
