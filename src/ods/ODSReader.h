#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/Progress.h"
#include "package/SheetStore.h"
#include "package/ZipPackage.h"

namespace orv::ods {

// Caps on what a package may make the reader hold; a package beyond them fails cleanly. The
// same as those of the .xlsx reader, and one on what repeat counts make.
struct TODSLimits {
    int64_t MaxSmallPart = int64_t(64) << 20;  // mimetype, manifest
    int64_t MaxLargePart = int64_t(1) << 30;   // content.xml
    size_t MaxCells = 20'000'000;              // cells with a value, repeats counted
    // Of those, the copies a repeat count makes: a few bytes must not make millions of cells.
    size_t MaxRepeatCopies = 4'000'000;
    size_t MaxMergedAreas = 1'000'000;            // looked up one by one, so kept fewer
    size_t MaxStrings = 16'000'000;               // texts of cells
    int64_t MaxStringChars = int64_t(256) << 20;  // UTF-16 units of all texts together
};

// Whether a zip package is an OpenDocument file (its "mimetype" names one, or, without that
// part, it has a content.xml and no Office Open XML content types).
bool IsOpenDocument(const package::TZipPackage& package);

// The first table of an OpenDocument spreadsheet as a sheet of values and merged areas, rows
// and columns from 1, as the .xlsx reader gives its first worksheet: numbers (also percentages
// and currency amounts) as doubles, dates and times as dates, Booleans, texts as wide strings.
// Throws EODSError, or the package layer's EPackageError for a broken zip or XML. `progress`
// hears the share of the styles and the content read.
package::TSheetStore ReadFirstTable(const package::TZipPackage& package,
                                    const TODSLimits& limits = {},
                                    const ReadProgress& progress = {});
package::TSheetStore ReadFirstTableFromFile(const QString& path, const TODSLimits& limits = {});
// Every table of the spreadsheet with its name, in the document's order (for listing a file).
std::vector<std::pair<QString, package::TSheetStore>> ReadAllTables(
    const package::TZipPackage& package, const TODSLimits& limits = {},
    const ReadProgress& progress = {});
// bytes: a whole package in memory.
package::TSheetStore ReadFirstTableFromBuffer(const QByteArray& bytes,
                                              const TODSLimits& limits = {});

}  // namespace orv::ods
