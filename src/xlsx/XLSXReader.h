#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

#include "common/Progress.h"
#include "package/ReadMeter.h"
#include "package/SheetStore.h"
#include "package/ZipPackage.h"

namespace orv::xlsx {

// Caps on what a package may make the reader hold; a package beyond them fails cleanly. They
// are fixed: none grows with what the package declares.
struct TXLSXLimits {
    int64_t MaxSmallPart = int64_t(64) << 20;    // workbook, relationships, styles
    int64_t MaxLargePart = int64_t(1) << 30;     // shared strings, the worksheet
    size_t MaxCells = 20'000'000;                // cells with a value
    size_t MaxMergedAreas = 1'000'000;           // looked up one by one, so kept fewer
    size_t MaxSharedStrings = 2'000'000;         // the shared-string table, declared or read
    size_t MaxStrings = 16'000'000;              // shared and inline strings
    int64_t MaxStringChars = int64_t(64) << 20;  // UTF-16 units of all strings together
};

// Where the workbook keeps what the reader needs, found through the relationships.
struct TXLSXWorkbookInfo {
    QString WorkbookPart;    // "xl/workbook.xml"
    QString FirstSheetPart;  // the first worksheet in the workbook's sheet order
    // Every worksheet (chart sheets left out) in the workbook's order: its name and part.
    std::vector<std::pair<QString, QString>> Worksheets;
    QString SharedStringsPart;  // empty when the workbook has none
    QString StylesPart;         // empty when the workbook has none
    bool Date1904 = false;
};

// For each cell format (cellXfs, by index) whether numbers shown with it are dates.
using TXfDateTable = std::vector<bool>;

// The part a relationship's target names, relative to the part that holds the relationship.
QString ResolvePartName(const QString& sourcePart, const QString& target);
// Replaces the "_xHHHH_" escapes of a stored text by the UTF-16 units they stand for.
QString DecodeEscapes(const QString& text);

TXLSXWorkbookInfo ReadWorkbookInfo(const package::TZipPackage& package, const TXLSXLimits& limits);
TextList ReadSharedStrings(const package::TZipPackage& package, const QString& part,
                           const TXLSXLimits& limits, package::TReadMeter* meter = nullptr);
TXfDateTable ReadStyles(const package::TZipPackage& package, const QString& part,
                        const TXLSXLimits& limits);

// The first worksheet of a package: values (dates by the cell formats and the workbook's date
// system), strings, merged areas. Throws EXLSXError, or the package layer's EPackageError for
// a broken zip or XML. `progress` hears the share of the shared strings and the sheet read.
package::TSheetStore ReadFirstSheet(const package::TZipPackage& package,
                                    const TXLSXLimits& limits = {},
                                    const ReadProgress& progress = {});
// Every worksheet of a package in the workbook's order, each with its name.
std::vector<std::pair<QString, package::TSheetStore>> ReadAllSheets(
    const package::TZipPackage& package, const TXLSXLimits& limits = {},
    const ReadProgress& progress = {});
package::TSheetStore ReadFirstSheetFromFile(const QString& path, const TXLSXLimits& limits = {});
// bytes: a whole package in memory.
package::TSheetStore ReadFirstSheetFromBuffer(const QByteArray& bytes,
                                              const TXLSXLimits& limits = {});

}  // namespace orv::xlsx
