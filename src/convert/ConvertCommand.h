#pragma once
#include <QDate>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

#include "convert/LayoutHint.h"
#include "convert/RunBookLines.h"
#include "format/BookProblems.h"
#include "common/CheckLog.h"
#include "format/ConversionSettings.h"
#include "common/Progress.h"
#include "common/RegionalSettings.h"
#include "common/RunStop.h"
#include "common/UserPrompts.h"
#include "input/ColumnTable.h"
#include "input/ReadExcelFile.h"

namespace orv {

// Pages of the main window that the run switches to.
enum class ConvertPage { cpMain, cpMessages, cpSettings };

// The control that gets the focus after a failed input check or a "No" to a question.
enum class FocusControl {
    fcNone,
    fcInn,                // eINN
    fcKpp,                // eKPP
    fcSourceBrowse,       // btn1, the browse button of the source file
    fcDestinationFolder,  // edtXML2
    fcDivider,            // eNumDateSFDivider
    fcMri,                // eMRI
    fcIfns,               // eIFNS
    fcSchema,             // eSchemaFile, the tax service's schema on the settings page
    fcCorrection,         // eCorrNo, the correction number of the return
};

enum class ConvertOutcome {
    coRejected,  // an input check failed (its message box was shown) or a question got "No"
    coNoBook,    // no purchase book was read; the log says why
    coSaved,     // the XML file was saved at OutputPath
    coNotSaved,  // errors in the data and output not forced: no file
    coAborted,   // an error ended the run (ErrorText): no file, no closing line
    coBusy,      // a run of this command is already under way; nothing was done
    coStopped,   // the user stopped the run (Stop): no file, no temporary file left
};

struct ConvertResult {
    ConvertOutcome Outcome = ConvertOutcome::coRejected;
    // coRejected: the page to show and the control to focus.
    ConvertPage Page = ConvertPage::cpMain;
    FocusControl Focus = FocusControl::fcNone;
    // coSaved: the file written; coNotSaved: the path that was not written.
    QString OutputPath;
    // coAborted: the text for the application's error box.
    QString ErrorText;
    // coNotSaved: why the file could not be written (empty when errors kept it from being made).
    QString WriteFailure;
    // Errors counted in the data (coSaved, coNotSaved).
    int ErrCount = 0;
    // The version of the exchange format the run wrote (or would have written): "5.12".
    QString Format;
};

// What a run works with; everything is owned by the caller (the window, the CLI, a test) and
// outlives the command object.
struct ConvertContext {
    const ConversionSettings& Settings;
    ColumnTable& Table;
    CheckLog& Log;
    UserPrompts& Prompts;
    Progress& Bar;
    const RegionalSettings& Regional;
    // Switches the window to a page while the run goes on (the log page before reading).
    // May be left empty.
    std::function<void(ConvertPage)> ShowPage = {};
    // Opens the workbook's first sheet; empty: the workbook readers.
    SheetOpener OpenSheet = {};
    // Filled by the run with every problem it logs and the sheet rows of the book lines;
    // may be left null.
    BookProblems* Problems = nullptr;
    // Book lines per share of the work on two threads (a book of more lines than one share is
    // written on two); the tests make it small.
    int LinesPerShare = kLinesPerShare;
    // A document whose lines take at least this many bytes has its last check run in two
    // halves at once; the tests make it small.
    qint64 CheckHalvesFrom = qint64(4) << 20;
    // How the front end tells the user to choose a layout, for the hint that the book looks
    // like the other one; empty: the window's words.
    LayoutChoiceText LayoutChoice = {};
    // Set by the front end to stop the run: the run leaves at its next stop point (a step of the
    // reader, a few lines of the book, a block of the save) with coStopped, writing no file.
    // May be left null.
    const StopFlag* Stop = nullptr;
    // libxml2's own text after each schema sentence of the last check (the command line's
    // --verbose); the window leaves it out.
    bool LibxmlText = false;
};

// A failed input check: the message box text and where the window puts the user.
struct InputCheckFailure {
    QString Message;
    ConvertPage Page = ConvertPage::cpMain;
    FocusControl Focus = FocusControl::fcNone;
};

// Input checks 1 to 7 in their order; the first that fails, or nothing.
std::optional<InputCheckFailure> CheckConvertInputs(const ConversionSettings& aSettings);

// "NO_NDS.8" or "NO_NDS.81".
QString FilePrefix(BookKind aKind);

// The schema file of the settings, when one is given, is one the run can use (RunSchemaOf); the
// failure's message box text and the control it puts the user on, or nothing.
std::optional<InputCheckFailure> CheckSchemaInput(const ConversionSettings& aSettings);

// The output file name prefix_MRI_IFNS_INNKPP_YYYYMMDD_GUID.xml, texts as typed, the GUID in
// upper case without braces.
QString OutputFileName(const ConversionSettings& aSettings, const QDate& aToday,
                       const QUuid& aGuid);

// The destination folder, the platform's folder separator and OutputFileName.
QString OutputFilePath(const ConversionSettings& aSettings, const QDate& aToday,
                       const QUuid& aGuid);

// The convert command of the main window: checks the inputs, reads the book into the column
// table and converts it. One run at a time: a call made while a run is under way returns coBusy
// at once. A stop requested through the context ends the run with "Прервано пользователем."
class ConvertCommand {
public:
    explicit ConvertCommand(ConvertContext aContext)
        : FContext(std::move(aContext)), FBar(FContext.Bar, FContext.Stop) {}
    ConvertCommand(const ConvertCommand&) = delete;
    ConvertCommand& operator=(const ConvertCommand&) = delete;

    // The whole command (aConvertFromExcelExecute). aForced: output is forced for this run.
    ConvertResult Execute(bool aForced);

    // The conversion proper on an already filled column table: the output file, the writer,
    // the book line loop, the totals and saving.
    ConvertResult CreateBookFile(bool aForced);

    bool Running() const { return FRunning; }

private:
    // Runs one of the two steps below unless a run is under way; any error aborts the run.
    ConvertResult Guarded(ConvertResult (ConvertCommand::*aStep)(bool), bool aForced);
    ConvertResult RunCommand(bool aForced);
    ConvertResult ConvertTable(bool aForced);
    ConvertResult Convert(bool aForced);

    ConvertContext FContext;
    StoppableProgress FBar;  // the context's bar, a stop point of the run
    bool FRunning = false;
    int FReadErrors = 0;  // errors the read of the book counted (ReadContext::ErrCount)
};

}  // namespace orv
