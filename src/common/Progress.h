#pragma once
#include <functional>

namespace orv {

// How far a workbook reader has come: the share of the file's work done, from 0 to 1, told on
// the thread that opened the workbook, often (every record or block of bytes): a listener that
// shows it keeps its own pace. Empty: nobody listens.
using ReadProgress = std::function<void(double share)>;

// How far a run has come, told to the front end (the window's bar).
class Progress {
public:
    virtual ~Progress() = default;
    virtual void SetMaximum(int max) = 0;
    virtual void SetPosition(int pos) = 0;
    // A point of the run, every few milliseconds (EventPump), where a front end may let its own
    // work through and where the run can be stopped (StoppableProgress).
    virtual void ProcessEvents() = 0;
};

// Progress that goes nowhere (command line, tests that do not look at it).
class NullProgress : public Progress {
public:
    void SetMaximum(int) override {}
    void SetPosition(int) override {}
    void ProcessEvents() override {}
};

}  // namespace orv
