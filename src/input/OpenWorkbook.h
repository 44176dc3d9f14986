#pragma once
#include <QString>
#include <memory>
#include <utility>
#include <vector>

#include "common/Progress.h"
#include "package/SheetStore.h"
#include "xls/XLSFile.h"

namespace orv {

// What a workbook file is, by its first bytes. Throws when the file cannot be read.
enum class TContainer { Zip, CompoundFile, Unknown };
TContainer SniffContainer(const QString& path);

// How much of a package to read: the first sheet (a book is read from it), or every sheet (to
// list what the file holds).
enum class TSheetsToRead { FirstSheet, AllSheets };

// A workbook read whole by the reader its content calls for: one of the two is filled.
struct OpenedWorkbook {
    // An .xls compound file: the native reader's model.
    std::unique_ptr<xls::TXLSFile> Xls;
    // An .xlsx or .ods package: its worksheets (tables) in the workbook's order with their
    // names; only the first, without its name, when the first sheet was asked for.
    std::vector<std::pair<QString, package::TSheetStore>> Sheets;
};

// Opens a workbook by its content, not its name: a zip package is read as .ods when its parts
// make it an OpenDocument file and as .xlsx otherwise, a compound file as .xls. Throws when the
// file is none of these or the reader fails. `progress` hears how far the reader has come.
OpenedWorkbook OpenWorkbook(const QString& path, TSheetsToRead which,
                            const ReadProgress& progress = {});

}  // namespace orv
