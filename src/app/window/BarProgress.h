#pragma once
#include <QString>

#include "common/Progress.h"

class QProgressBar;

namespace orv {

// How a command left the bar: blank before a run and after one that never started; full,
// coloured and captioned once a run is over, by what it came to.
enum class BarState { bsIdle, bsDone, bsWarning, bsFailed };

// Progress on the window's status-strip bar; pending events run so the window repaints and
// stays responsive during a long command.
class BarProgress : public Progress {
public:
    explicit BarProgress(QProgressBar& bar) : FBar(bar) {}

    void SetMaximum(int max) override;
    void SetPosition(int pos) override;
    void ProcessEvents() override;

    // Idle: empty and without a caption. Any other state: full, in its colour, with `text`.
    void Finish(BarState state, const QString& text = QString());
    BarState State() const { return FState; }

private:
    QProgressBar& FBar;
    BarState FState = BarState::bsIdle;
};

}  // namespace orv
