/*
 * Keeps a correction-number field to digits: a key filter passes editing keys, Ctrl+V/C/X/A and
 * single digits, and a parser sets n only when IntegerOf yields a value.
 */
#include "app/window/CorrectionNumber.h"

#include "common/Digits.h"

namespace orv {

bool CorrNoKeyAccepted(int key, const QString& text, Qt::KeyboardModifiers modifiers) {
    switch (key) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Escape:
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            return true;
        default:
            break;
    }
    // Keys that produce no text, such as the arrows, pass so the caret can still move.
    if (text.isEmpty()) return true;  // not a character: navigation, function keys
    if (modifiers & Qt::ControlModifier)
        return key == Qt::Key_V || key == Qt::Key_C || key == Qt::Key_X || key == Qt::Key_A;
    // A key that yields several characters is refused, even if they are all digits.
    if (text.size() != 1) return false;
    const QChar c = text.at(0);
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool CorrNoToInt(const QString& text, int& n) {
    const std::optional<int> value = IntegerOf(text);
    // On failure n keeps its previous value.
    if (!value) return false;
    n = *value;
    return true;
}

}  // namespace orv
