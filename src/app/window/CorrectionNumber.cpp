#include "app/window/CorrectionNumber.h"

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
    if (text.isEmpty()) return true;  // not a character: navigation, function keys
    if (modifiers & Qt::ControlModifier)
        return key == Qt::Key_V || key == Qt::Key_C || key == Qt::Key_X || key == Qt::Key_A;
    if (text.size() != 1) return false;
    const QChar c = text.at(0);
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool CorrNoToInt(const QString& text, int& n) {
    int i = 0;
    if (!text.isEmpty() && (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-'))) i = 1;
    if (i >= text.size()) return false;
    for (int k = i; k < text.size(); ++k)
        if (text[k] < QLatin1Char('0') || text[k] > QLatin1Char('9')) return false;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok) return false;  // out of range
    n = value;
    return true;
}

}  // namespace orv
