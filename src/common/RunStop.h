#pragma once
#include <atomic>

#include "common/Progress.h"

namespace orv {

// A request to stop a run: set by the front end (the window's "Прервать", a signal to the
// command line), read by the run at its stop points. A lock-free atomic, so a signal handler
// may set it.
using StopFlag = std::atomic<bool>;
static_assert(StopFlag::is_always_lock_free);

// What a run throws at its next stop point once a stop was requested; the command turns it into
// the outcome of a stopped run. Not a std::exception: the readers take any std::exception in a
// record or a part for a fault of the file, and a stop is none.
struct ERunStopped {};

// Throws ERunStopped when a stop was requested (aStop given and set).
inline void ThrowIfStopped(const StopFlag* aStop) {
    if (aStop != nullptr && aStop->load(std::memory_order_relaxed)) throw ERunStopped();
}

// The front end's progress with a run's stop point in it: a stop requested meanwhile leaves the
// run at the next ProcessEvents, which the reader and the line loop call every few milliseconds
// (not more often: see EventPump).
class StoppableProgress : public Progress {
public:
    StoppableProgress(Progress& aBar, const StopFlag* aStop) : FBar(aBar), FStop(aStop) {}
    void SetMaximum(int max) override { FBar.SetMaximum(max); }
    void SetPosition(int pos) override { FBar.SetPosition(pos); }
    void ProcessEvents() override {
        FBar.ProcessEvents();
        ThrowIfStopped(FStop);
    }

private:
    Progress& FBar;
    const StopFlag* FStop;
};

}  // namespace orv
