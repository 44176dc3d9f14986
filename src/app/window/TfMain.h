#pragma once
#include <QMainWindow>
#include <QSize>
#include <functional>
#include <memory>

#include "convert/ConvertCommand.h"
#include "app/window/MemoCheckLog.h"
#include "app/window/MessageBoxPrompts.h"
#include "app/window/StoredSettings.h"
#include "app/window/WindowDialogs.h"
#include "format/ConversionSettings.h"
#include "common/RunStop.h"
#include "input/ColumnTable.h"

class QAction;
class QCheckBox;
class QMimeData;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QUrl;

namespace orv {

class BarProgress;
class BookPage;
class LinkLabel;
class RunLink;

// The application title; the window caption adds the version to it.
QString ApplicationTitle();

// Opens a URL with the desktop (the destination folder in the file manager); false when nothing
// could open it.
using UrlOpener = std::function<bool(const QUrl&)>;

// The workbook a drag carries: the local path of its one .xls, .xlsx or .ods file that exists, else
// an empty text.
QString DroppedWorkbook(const QMimeData* mime);

// The classic size of the window's client area: the pages make do with it, and the window may
// be made that small.
inline constexpr QSize kClassicWindowSize(632, 471);
// The window's size at the first start, when no size is stored: its client area, wide enough
// for the lines a run ends with (the saved file's path) on a 1366 x 768 screen; a smaller
// screen cuts it to its own size.
inline constexpr QSize kDefaultWindowSize(1180, 640);

// The pages of the window, in tab order.
enum class WindowPage { pgMain = 0, pgMessages = 1, pgBook = 2, pgAdditional = 3, pgSettings = 4 };

// The main window: the inputs of a conversion, the convert and check commands, the CheckLog and
// the progress bar. Its inputs are kept in the per-user store between runs.
class TfMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfMain(QWidget* parent = nullptr);
    ~TfMain() override;

    // The inputs as typed.
    ConversionSettings Settings() const;
    MemoCheckLog& Log() { return *FLog; }
    // The page " Книга ": the book lines the last run read, with its problems on their cells.
    BookPage& Book() { return *tsBook; }
    WindowPage CurrentPage() const;
    // Whether a command is under way (the convert command runs on a worker thread; the window
    // stays responsive meanwhile).
    bool CommandRunning() const { return FCommandRunning; }

    // Replace the message boxes and the file dialogs (tests answer them). Not owned.
    void SetPrompts(WindowPrompts* prompts);
    void SetDialogs(WindowDialogs* dialogs);
    // Replace the workbook readers of the convert command (tests read in-memory sheets).
    void SetSheetOpener(SheetOpener open) { FOpenSheet = std::move(open); }
    // Replace what opens the destination folder (tests record the URL instead).
    void SetUrlOpener(UrlOpener open);

    // Handlers of the window and its controls.
    void FormCreate();
    void FormShow();
    void FormClose();
    bool eCorrNoKeyPress(int key, const QString& text, Qt::KeyboardModifiers modifiers);
    void eCorrNoChange();
    void eCorrNoExit();
    void cbDataTypeChange();
    void btn1Click();
    void btnXML2Click();
    void aConvertFromExcelExecute();
    void btnConvertFromExcelMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                                    Qt::MouseButtons buttons);
    void aCheckXMLValidExecute();
    // "Прервать" (or Escape): the run under way stops at its next line or block.
    void aStopExecute();

    // Beyond the classic window: the folder of the file just saved, and the log written to a
    // text file (UTF-8, through a temporary file).
    void btnOpenFolderClick();
    void aSaveLogExecute();
    // The schema the program carries for the selected kind and format version, written byte
    // for byte to a file the user picks (through a temporary file), to compare with an
    // official one.
    void aSaveSchemaExecute();
    // A double click on line `logLine` of the log: the book page opens on the cell of the
    // problem written there. False (and nothing happens) when that line names no cell.
    bool mLogDblClick(int logLine);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The tab set and its pages, one function a page (the book page is a class of its own).
    void BuildPages();
    QWidget* BuildMainPage();
    QWidget* BuildMessagesPage();
    QWidget* BuildAdditionalPage();
    QWidget* BuildSettingsPage();
    void BuildCommandStrip();
    std::vector<StoredProperty> StoredProperties();
    // The stored width or height of the window.
    StoredProperty WindowSizeProperty(const char* name, bool width);
    // Puts the window in the middle of its screen, cut to the screen's size.
    void CenterOnScreen();
    // Gives the format's note the height the longest note needs at the note's width.
    void FitFormatNote();
    // Refuses a correction number that is no integer: its box names the field, which gets the
    // focus. True when the number is fine.
    bool CorrectionNumberAccepted();
    // The additional sheet's typed total tax, checked before the book is read: false (a box
    // naming the field, the focus on it) when the total could not take it.
    bool TotalTaxAccepted();
    // Asks whether to make the destination folder that is not there, and makes it (a box says
    // when it could not be made). True when the folder is there now.
    bool MakeDestinationFolder(const QString& folder);
    // Leaves the bar in the state of the run's outcome.
    void ShowOutcomeOnBar(const ConvertResult& result, bool forced);
    // Says that no program opened the folder, and shows its path.
    void TellFolderNotOpened(const QString& folder);
    void ShowPage(WindowPage page);
    void FocusControlOf(FocusControl control);
    void ShowLogMenu(const QPoint& pos);
    // Ends the bar's busy indicator of a run that never got to count its steps.
    void EndBusyBar();
    // Scrolls the log to its last line, as it stands under the panel shown after a run.
    void ShowLogEnd();
    // Hides the way to the folder of the last saved file (its log line is about to go).
    void HideSavedFile();
    // Takes a drag or drop that carries a workbook; false leaves the event to its receiver.
    bool AcceptWorkbookDrag(QDropEvent* event, bool drop);
    // Disables the convert and check commands while one of them runs.
    void SetCommandsEnabled(bool enabled);
    // Disables the inputs of a run while the run goes on (it works on a copy of them).
    void SetInputsEnabled(bool enabled);
    // Runs a command with the commands disabled; anything it throws ends it in the error box.
    template <class F>
    void RunCommand(F&& command);
    // Runs `work` on a worker thread with the window's log, bar and boxes reached through a
    // RunLink; the commands and inputs are disabled until it ends, "Прервать" is enabled then if
    // `stoppable`. `done` runs on the UI thread once the worker has ended.
    void StartWorker(bool stoppable, std::function<void(RunLink&, const StopFlag&)> work,
                     std::function<void()> done);
    // The worker has ended: what it queued is shown, `done` runs, the window is usable again
    // (and closes if it was closed during the run).
    void EndWorker();
    // What the window shows after a convert run.
    void FinishConvert(const ConvertResult& result, bool forced);

    std::unique_ptr<MessageBoxPrompts> FOwnPrompts;
    std::unique_ptr<FileDialogs> FOwnDialogs;
    WindowPrompts* FPrompts = nullptr;
    WindowDialogs* FDialogs = nullptr;

    SheetOpener FOpenSheet;
    UrlOpener FOpenUrl;
    QString FSavedFolder;  // the folder of the file the last conversion saved
    ColumnTable FColumns;
    BookProblems FProblems;     // what the last run found, for the book page
    bool FLogShowsRun = false;  // the log holds the last run's lines, which FProblems points at
    bool FIsShiftDown = false;  // forced output for the run the current click starts
    bool FShown = false;
    bool FCommandRunning = false;
    struct WorkerRun;
    std::unique_ptr<WorkerRun> FRun;  // the command on the worker thread, while it runs
    bool FCloseAfterRun = false;      // the window was closed during the run: it closes after

    QTabWidget* pcMain = nullptr;
    QWidget* tsMain = nullptr;
    QWidget* tsMessages = nullptr;
    BookPage* tsBook = nullptr;
    QWidget* tsAdditional = nullptr;
    QWidget* tsSettings = nullptr;
    QComboBox* cbDataType = nullptr;
    QRadioButton* rb1C = nullptr;
    QRadioButton* rbCust = nullptr;
    QLineEdit* eExcel = nullptr;
    QToolButton* btn1 = nullptr;
    QLineEdit* edtXML2 = nullptr;
    QToolButton* btnXML2 = nullptr;
    QLineEdit* eName = nullptr;
    QLineEdit* eINN = nullptr;
    QLineEdit* eKPP = nullptr;
    QLineEdit* eCorrNo = nullptr;
    QCheckBox* cbLastActual = nullptr;
    QLineEdit* eMRI = nullptr;
    QLineEdit* eIFNS = nullptr;
    QPlainTextEdit* mLog = nullptr;
    QWidget* pnlSaved = nullptr;  // under the log after a saved conversion
    QPushButton* btnOpenFolder = nullptr;
    QLabel* lblSavedFile = nullptr;  // the saved file's name, beside the button
    QAction* aSaveLog = nullptr;
    QLineEdit* e1 = nullptr;
    QLineEdit* eNumDateSFDivider = nullptr;
    QCheckBox* cbCurrCode = nullptr;
    QComboBox* cbFormat = nullptr;     // the exchange format version written
    QLabel* lblFormatNote = nullptr;   // what the chosen version serves and how sure it is
    QLineEdit* eSchemaFile = nullptr;  // the tax service's own schema, optional
    QToolButton* btnSchemaFile = nullptr;  // picks the schema; its menu also saves the own one
    QAction* aSaveSchema = nullptr;
    QAction* aConvertFromExcel = nullptr;
    QAction* aCheckXMLValid = nullptr;
    QToolButton* btnConvertFromExcel = nullptr;
    QAction* aStop = nullptr;
    QToolButton* btnStop = nullptr;
    QCheckBox* cbForce = nullptr;  // forced output for the next run
    LinkLabel* lblValidate = nullptr;
    QProgressBar* pbProgress = nullptr;

    std::unique_ptr<MemoCheckLog> FLog;
    std::unique_ptr<BarProgress> FProgress;
};

}  // namespace orv
