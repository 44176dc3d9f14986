#include "app/window/RunLink.h"

#include <QMetaObject>
#include <chrono>
#include <condition_variable>

#include "app/window/BarProgress.h"
#include "app/window/MemoCheckLog.h"
#include "app/window/MessageBoxPrompts.h"
#include "input/ReadExcelFile.h"

namespace orv {

namespace {
enum BoxKind { bkInformation, bkConfirm, bkWarning };
}  // namespace

// A box asked for by the run: the UI thread shows it and answers; the run waits for the answer
// unless a stop gives up the wait (the box is then not shown, or its answer is dropped).
struct RunLink::Box {
    int Kind = bkInformation;
    QString Text;
    std::mutex Mutex;
    std::condition_variable Answered;
    bool Done = false;
    bool Abandoned = false;
    bool Answer = false;
};

// The run's log: every change is queued; the count is the run's own, as only the run writes the
// log while it goes on. The read's progress lines are no messages: they go to the bar's caption
// and are not counted, so the count stays that of the lines the log shows; the next message
// ends the caption.
class RunLink::QueuedLog : public CheckLog {
public:
    explicit QueuedLog(RunLink& aLink) : FLink(aLink) {}
    void Clear() override {
        FCount = 0;
        EndProgress();
        FLink.Push({Op::Clear, {}});
    }
    void Append(const QString& line) override {
        if (IsReadProgressLine(line)) {
            FProgressLast = true;
            FLink.Push({Op::Caption, line});
            return;
        }
        EndProgress();
        ++FCount;
        FLink.Push({Op::Append, line});
    }
    void ReplaceLast(const QString& line) override {
        // The line a progress line stood in for never reached the log: nothing to replace.
        if (FProgressLast && IsReadProgressLine(line)) return FLink.Push({Op::Caption, line});
        if (FCount == 0 || FProgressLast) return Append(line);
        FLink.Push({Op::Replace, line});
    }
    void ExtendLast(const QString& text) override {
        if (FCount == 0 || FProgressLast) return Append(text);
        FLink.Push({Op::Extend, text});
    }
    int Count() const override { return FCount; }

private:
    void EndProgress() {
        if (!FProgressLast) return;
        FProgressLast = false;
        FLink.Push({Op::Caption, {}});
    }

    RunLink& FLink;
    int FCount = 0;
    bool FProgressLast = false;  // the last line written was a progress line (on the bar)
};

// The run's bar: its range and position are queued; there are no events to let through on
// this thread (the UI thread has its own loop).
class RunLink::QueuedBar : public Progress {
public:
    explicit QueuedBar(RunLink& aLink) : FLink(aLink) {}
    void SetMaximum(int max) override { FLink.Push({Op::Maximum, {}, max}); }
    void SetPosition(int pos) override { FLink.Push({Op::Position, {}, pos}); }
    void ProcessEvents() override {}

private:
    RunLink& FLink;
};

class RunLink::WaitingPrompts : public UserPrompts {
public:
    explicit WaitingPrompts(RunLink& aLink) : FLink(aLink) {}
    void Information(const QString& text) override { FLink.Ask(bkInformation, text); }
    bool Confirm(const QString& text) override { return FLink.Ask(bkConfirm, text); }
    void Warning(const QString& text) override { FLink.Ask(bkWarning, text); }

private:
    RunLink& FLink;
};

RunLink::RunLink(RunTargets aTargets, const StopFlag& aStop)
    : FTargets(std::move(aTargets)),
      FStop(aStop),
      FLog(std::make_unique<QueuedLog>(*this)),
      FBar(std::make_unique<QueuedBar>(*this)),
      FPrompts(std::make_unique<WaitingPrompts>(*this)) {}

RunLink::~RunLink() = default;

CheckLog& RunLink::Log() { return *FLog; }
Progress& RunLink::Bar() { return *FBar; }
UserPrompts& RunLink::Prompts() { return *FPrompts; }
void RunLink::ShowPage(ConvertPage aPage) { Push({Op::Page, {}, int(aPage)}); }
void RunLink::SetBusy(bool aOn) { Push({Op::Busy, {}, aOn ? 1 : 0}); }

// Changes that only the last of them shows are merged into the one queued before them: the line
// counter of a long read, the bar's position.
void RunLink::Push(Op aOp) {
    std::lock_guard<std::mutex> lock(FMutex);
    if (!FOps.empty()) {
        Op& last = FOps.back();
        const bool lastLine = last.Kind == Op::Append || last.Kind == Op::Replace;
        if (aOp.Kind == Op::Position && last.Kind == Op::Position) {
            last.Value = aOp.Value;
            return;
        }
        if (aOp.Kind == Op::Caption && last.Kind == Op::Caption) {
            last.Text = aOp.Text;
            return;
        }
        if (aOp.Kind == Op::Replace && lastLine) {
            last.Text = aOp.Text;
            return;
        }
        if (aOp.Kind == Op::Extend && lastLine) {
            last.Text += aOp.Text;
            return;
        }
    }
    FOps.push_back(std::move(aOp));
    if (FPosted) return;
    FPosted = true;
    QMetaObject::invokeMethod(
        &FContext, [this] { Apply(); }, Qt::QueuedConnection);
}

bool RunLink::Ask(int aKind, const QString& aText) {
    if (FStop.load()) return false;
    auto box = std::make_shared<Box>();
    box->Kind = aKind;
    box->Text = aText;
    Push({Op::Ask, {}, 0, box});
    std::unique_lock<std::mutex> lock(box->Mutex);
    while (!box->Done) {
        if (FStop.load()) {
            box->Abandoned = true;
            return false;
        }
        box->Answered.wait_for(lock, std::chrono::milliseconds(50));
    }
    return box->Answer;
}

void RunLink::Show(Box& aBox) {
    {
        std::lock_guard<std::mutex> lock(aBox.Mutex);
        if (aBox.Abandoned || FStop.load()) {
            aBox.Done = true;
            aBox.Answered.notify_all();
            return;
        }
    }
    bool answer = false;
    switch (aBox.Kind) {
        case bkInformation:
            FTargets.Prompts.Information(aBox.Text);
            break;
        case bkConfirm:
            answer = FTargets.Prompts.Confirm(aBox.Text);
            break;
        default:
            FTargets.Prompts.Warning(aBox.Text);
            break;
    }
    std::lock_guard<std::mutex> lock(aBox.Mutex);
    aBox.Answer = answer;
    aBox.Done = true;
    aBox.Answered.notify_all();
}

void RunLink::Apply() {
    std::vector<Op> ops;
    {
        std::lock_guard<std::mutex> lock(FMutex);
        ops.swap(FOps);
        FPosted = false;
    }
    for (Op& op : ops) {
        switch (op.Kind) {
            case Op::Clear:
                FTargets.Log.Clear();
                break;
            case Op::Append:
                FTargets.Log.Append(op.Text);
                break;
            case Op::Replace:
                FTargets.Log.ReplaceLast(op.Text);
                break;
            case Op::Extend:
                FTargets.Log.ExtendLast(op.Text);
                break;
            case Op::Maximum:
                FTargets.Bar.SetMaximum(op.Value);
                break;
            case Op::Position:
                FTargets.Bar.SetPosition(op.Value);
                break;
            case Op::Caption:
                FTargets.Bar.SetCaption(op.Text);
                break;
            case Op::Page:
                if (FTargets.ShowPage) FTargets.ShowPage(ConvertPage(op.Value));
                break;
            case Op::Busy:
                if (FTargets.SetBusy) FTargets.SetBusy(op.Value != 0);
                break;
            case Op::Ask:
                Show(*op.Call);
                break;
        }
    }
}

}  // namespace orv
