#pragma once
#include <QElapsedTimer>

#include "common/Progress.h"

namespace orv {

// Lets the window process its pending events, but not more often than every few milliseconds:
// a long read or run asks after every step, and running the event loop that often would cost
// more than the work itself. The first request always goes through.
class EventPump {
public:
    explicit EventPump(Progress& progress, qint64 intervalMs = 15)
        : FProgress(progress), FIntervalMs(intervalMs) {}

    // Whether Run would let events through now.
    bool Due() const { return !FTimer.isValid() || FTimer.elapsed() >= FIntervalMs; }

    void Run() {
        if (!Due()) return;
        FProgress.ProcessEvents();
        FTimer.start();
    }

private:
    Progress& FProgress;
    qint64 FIntervalMs;
    QElapsedTimer FTimer;
};

}  // namespace orv
