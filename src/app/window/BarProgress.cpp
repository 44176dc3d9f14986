#include "app/window/BarProgress.h"

#include <QPalette>
#include <QProgressBar>

namespace orv {

void BarProgress::SetMaximum(int max) {
    // A run under way: the bar counts again, plain, without the caption of the last run.
    if (FState != BarState::bsIdle) Finish(BarState::bsIdle);
    // A bar whose minimum equals its maximum shows a busy indicator; an empty book shows empty.
    FBar.setMaximum(max > 0 ? max : 1);
}

void BarProgress::SetPosition(int pos) { FBar.setValue(pos); }

void BarProgress::SetCaption(const QString& text) {
    if (FState != BarState::bsIdle) Finish(BarState::bsIdle);
    FBar.setFormat(text.isEmpty() ? QStringLiteral("%p%") : text);
    FBar.setTextVisible(!text.isEmpty());
}

void BarProgress::Finish(BarState state, const QString& text) {
    FState = state;
    if (state == BarState::bsIdle) {
        FBar.setPalette(QPalette());
        FBar.setTextVisible(false);
        FBar.setFormat(QStringLiteral("%p%"));
        FBar.setRange(0, 100);
        FBar.setValue(0);
        return;
    }
    // Green: saved clean; amber: saved with errors (forced); red: no file.
    const QColor colour = state == BarState::bsDone      ? QColor(46, 139, 60)
                          : state == BarState::bsWarning ? QColor(204, 140, 0)
                                                         : QColor(192, 40, 40);
    QPalette palette = FBar.palette();
    palette.setColor(QPalette::Highlight, colour);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    FBar.setPalette(palette);
    FBar.setRange(0, 1);
    FBar.setValue(1);
    FBar.setFormat(text);
    FBar.setTextVisible(true);
}

}  // namespace orv
