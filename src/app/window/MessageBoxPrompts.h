#pragma once
#include "common/UserPrompts.h"

class QWidget;

namespace orv {

// The window's message boxes: the three of UserPrompts and the application's error box, which
// shows what ended a command.
class WindowPrompts : public UserPrompts {
public:
    virtual void Error(const QString& text) = 0;
};

// WindowPrompts shown as modal QMessageBox dialogs over the window.
class MessageBoxPrompts : public WindowPrompts {
public:
    MessageBoxPrompts(QWidget* parent, QString applicationTitle)
        : FParent(parent), FTitle(std::move(applicationTitle)) {}

    void Information(const QString& text) override;
    bool Confirm(const QString& text) override;
    void Warning(const QString& text) override;
    void Error(const QString& text) override;

private:
    QWidget* FParent;
    QString FTitle;
};

}  // namespace orv
