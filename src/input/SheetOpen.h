#pragma once
#include <QString>
#include <memory>

#include "common/Progress.h"
#include "common/RegionalSettings.h"
#include "input/SheetSource.h"

namespace orv {

// Opens the first worksheet of an .xls workbook with the native reader. Throws (any exception
// derived from std::exception) when the file cannot be opened or read.
// `progress` hears how far the reader has come.
std::unique_ptr<SheetSource> OpenNativeSheet(const QString& path, const RegionalSettings& rs,
                                             const ReadProgress& progress = {});

// Opens the first worksheet of a workbook (.xlsx or .ods package, or .xls compound file, chosen
// by the file's content) with the automation semantics. Throws when the file cannot be opened.
std::unique_ptr<SheetSource> OpenAutomationSheet(const QString& path, const RegionalSettings& rs,
                                                 const ReadProgress& progress = {});

}  // namespace orv
