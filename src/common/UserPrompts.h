#pragma once
#include <QString>

namespace orv {

// Message boxes. The window shows real ones; the command line and the tests answer them.
class UserPrompts {
public:
    virtual ~UserPrompts() = default;
    // Caption "Внимание", one OK button: what keeps a command from going on (the window shows
    // it with the warning icon).
    virtual void Information(const QString& text) = 0;
    // Caption "Подтвердите", Yes/No buttons; true for Yes.
    virtual bool Confirm(const QString& text) = 0;
    // A warning box (caption "Внимание", warning icon, one OK button).
    virtual void Warning(const QString& text) = 0;
};

}  // namespace orv
