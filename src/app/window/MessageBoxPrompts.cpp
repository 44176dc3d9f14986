#include "app/window/MessageBoxPrompts.h"

#include <QMessageBox>

namespace orv {

namespace {

QMessageBox::StandardButton ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                    const QString& text, QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, caption, text, buttons, parent);
    // The text can be selected and copied: a path, a cause to look up.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return QMessageBox::StandardButton(box.exec());
}

}  // namespace

// Every such box of the program says what is wrong (an input, the workbook, the schema file):
// it has the warning icon, not the one of a plain notice.
void MessageBoxPrompts::Information(const QString& text) {
    ShowBox(FParent, QMessageBox::Warning, QString::fromUtf8("Внимание"), text, QMessageBox::Ok);
}

bool MessageBoxPrompts::Confirm(const QString& text) {
    return ShowBox(FParent, QMessageBox::Question, QString::fromUtf8("Подтвердите"), text,
                   QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void MessageBoxPrompts::Warning(const QString& text) {
    ShowBox(FParent, QMessageBox::Warning, QString::fromUtf8("Внимание"), text, QMessageBox::Ok);
}

void MessageBoxPrompts::Error(const QString& text) {
    ShowBox(FParent, QMessageBox::Critical, FTitle, text, QMessageBox::Ok);
}

}  // namespace orv
