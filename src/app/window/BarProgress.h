#pragma once
#include <QString>

class QProgressBar;

namespace orv {

// How a command left the bar: blank before a run and after one that never started; full,
// coloured and captioned once a run is over, by what it came to.
enum class BarState { bsIdle, bsDone, bsWarning, bsFailed };

// The window's status-strip bar: how far a run has come (told by the run through the RunLink),
// and how it ended.
class BarProgress {
public:
    explicit BarProgress(QProgressBar& bar) : FBar(bar) {}

    void SetMaximum(int max);
    void SetPosition(int pos);
    // A run under way: what the bar counts ("Строка 21"), shown on it; empty: no caption.
    void SetCaption(const QString& text);

    // Idle: empty and without a caption. Any other state: full, in its colour, with `text`.
    void Finish(BarState state, const QString& text = QString());
    BarState State() const { return FState; }

private:
    QProgressBar& FBar;
    BarState FState = BarState::bsIdle;
};

}  // namespace orv
