#include "app/window/BarProgress.h"

#include <QCoreApplication>
#include <QProgressBar>

namespace orv {

void BarProgress::SetMaximum(int max) {
    // A bar whose minimum equals its maximum shows a busy indicator; an empty book shows empty.
    FBar.setMaximum(max > 0 ? max : 1);
}

void BarProgress::SetPosition(int pos) { FBar.setValue(pos); }

void BarProgress::ProcessEvents() { QCoreApplication::processEvents(); }

}  // namespace orv
