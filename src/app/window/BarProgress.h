#pragma once
#include "common/Progress.h"

class QProgressBar;

namespace orv {

// Progress on the window's status-strip bar; pending events run so the window repaints and
// stays responsive during a long command.
class BarProgress : public Progress {
public:
    explicit BarProgress(QProgressBar& bar) : FBar(bar) {}

    void SetMaximum(int max) override;
    void SetPosition(int pos) override;
    void ProcessEvents() override;

private:
    QProgressBar& FBar;
};

}  // namespace orv
