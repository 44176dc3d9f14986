#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "convert/ConvertCommand.h"
#include "common/CheckLog.h"
#include "common/Progress.h"
#include "common/RunStop.h"
#include "common/UserPrompts.h"

namespace orv {

class BarProgress;
class MemoCheckLog;
class WindowPrompts;

// What a run on the worker thread changes in the window, and the window's parts it changes.
struct RunTargets {
    MemoCheckLog& Log;
    BarProgress& Bar;
    WindowPrompts& Prompts;
    std::function<void(ConvertPage)> ShowPage;
    std::function<void(bool)> SetBusy;  // the bar's busy indicator on, or ended
};

// The window's log, bar and boxes as a run on a worker thread uses them (the read's progress
// lines, which tell how far it has come, are shown on the bar, not in the log). What the run does
// to them is queued, in order, and applied on the UI thread in batches (one queued call for all
// that came meanwhile), so the window stays responsive and a long run never pumps events of its
// own. A box waits for the user's answer on the UI thread; a stop requested meanwhile ends the wait
// (a question then counts as "No"), and no box is shown once a stop was requested. Made, used
// for Apply and destroyed on the UI thread; the run's threads use Log, Bar and Prompts.
class RunLink {
public:
    RunLink(RunTargets aTargets, const StopFlag& aStop);
    ~RunLink();
    RunLink(const RunLink&) = delete;
    RunLink& operator=(const RunLink&) = delete;

    CheckLog& Log();
    Progress& Bar();
    UserPrompts& Prompts();
    void ShowPage(ConvertPage aPage);
    void SetBusy(bool aOn);

    // UI thread: applies what was queued so far.
    void Apply();

private:
    class QueuedLog;
    class QueuedBar;
    class WaitingPrompts;
    struct Box;
    struct Op {
        enum What { Clear, Append, Replace, Extend, Maximum, Position, Caption, Page, Busy, Ask };
        Op(What aKind, QString aText = {}, int aValue = 0, std::shared_ptr<Box> aCall = {})
            : Kind(aKind), Text(std::move(aText)), Value(aValue), Call(std::move(aCall)) {}
        What Kind;
        QString Text;
        int Value = 0;
        std::shared_ptr<Box> Call;
    };
    void Push(Op aOp);
    bool Ask(int aKind, const QString& aText);
    void Show(Box& aBox);

    RunTargets FTargets;
    const StopFlag& FStop;
    QObject FContext;  // the UI thread's receiver of the queued calls
    std::mutex FMutex;
    std::vector<Op> FOps;
    bool FPosted = false;
    std::unique_ptr<QueuedLog> FLog;
    std::unique_ptr<QueuedBar> FBar;
    std::unique_ptr<WaitingPrompts> FPrompts;
};

}  // namespace orv
