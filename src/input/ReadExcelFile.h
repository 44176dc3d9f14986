#pragma once
#include <functional>
#include <memory>

#include "format/BookProblems.h"
#include "common/CheckLog.h"
#include "format/ConversionSettings.h"
#include "common/Progress.h"
#include "common/RegionalSettings.h"
#include "common/UserPrompts.h"
#include "input/ColumnTable.h"
#include "input/EventPump.h"
#include "input/SheetSource.h"

namespace orv {

// What the table reader works with; all owned by the caller.
struct ReadContext {
    const ConversionSettings& Settings;
    ColumnTable& Table;
    CheckLog& Log;
    Progress& Bar;
    UserPrompts& Prompts;
    const RegionalSettings& Regional;
    // Given: gets the sheet row of every book line read, and a problem record for each problem
    // of the numbering (repeated number, gap) that the reader logs.
    BookProblems* Problems = nullptr;
    // Errors the read counted without stopping (a sheet column of the book's header span whose
    // number was not recognised although it holds values): the run counts them with the
    // lines' errors, so no file is made unless output is forced.
    int ErrCount = 0;
};

// Opens the first worksheet of a workbook; `automation` is the answer of UsesAutomation, and
// `progress` hears how far the workbook reader has come. Throws when the file cannot be opened.
// The default opens with the workbook readers.
using SheetOpener = std::function<std::unique_ptr<SheetSource>(const QString& path, bool automation,
                                                               const RegionalSettings& rs,
                                                               const ReadProgress& progress)>;

// Opens the workbook readers' sheet: OpenAutomationSheet or OpenNativeSheet.
std::unique_ptr<SheetSource> OpenSheet(const QString& path, bool automation,
                                       const RegionalSettings& rs,
                                       const ReadProgress& progress = {});

// Shows a workbook reader's progress on the bar: the share read, in thousandths, never going
// back, with the window's events let through every few milliseconds as it moves. The bar's
// range is set at the first share told, so the bar shows what it showed before until then.
class ReadProgressOnBar {
public:
    static constexpr int kSteps = 1000;
    explicit ReadProgressOnBar(Progress& bar) : FBar(bar), FEvents(bar) {}
    void operator()(double share);

private:
    Progress& FBar;
    EventPump FEvents;
    int FShown = -1;
};

// Opens SourcePath (trimmed) with the back-end UsesAutomation picks, reads the book into the
// table and releases the workbook. True when at least one book line was read. Only a regular
// file is opened; a workbook that cannot be opened gives the "Невозможно открыть файл" message
// box, with the cause on its last line, and false. Errors of the
// reader while the sheet is read are not caught: they end the caller's command.
bool ReadExcelFile(ReadContext& ctx);
bool ReadExcelFile(ReadContext& ctx, const SheetOpener& open);

// The table read on an open sheet source: the header row, the book columns, the lines (the
// tests use in-memory sources). The read uses the source up: the rows it has passed may be
// released.
bool ReadSheet(SheetSource& sheet, ReadContext& ctx);

// Whether a line of the log is one the automation read writes to tell how far it has come
// ("Пожалуйста, подождите... чтение файла", "Столбец 19", "Заполнение данными...", "Строка 21"),
// not a message: a front end may show it elsewhere (the window, on its bar).
bool IsReadProgressLine(const QString& line);

}  // namespace orv
