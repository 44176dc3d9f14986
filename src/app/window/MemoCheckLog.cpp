#include "app/window/MemoCheckLog.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace orv {

void MemoCheckLog::Clear() {
    FMemo.clear();
    FHasLines = false;
}

void MemoCheckLog::Append(const QString& line) {
    if (!FHasLines) {
        FMemo.setPlainText(line);
        FHasLines = true;
        KeepLeftEdge();
        return;
    }
    // A new block even after an empty last line (appendPlainText would write into it); the view
    // follows the end when it was showing the end.
    QScrollBar* bar = FMemo.verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    QTextCursor cursor(FMemo.document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    cursor.insertText(line);
    if (atEnd) bar->setValue(bar->maximum());
    KeepLeftEdge();
}

void MemoCheckLog::KeepLeftEdge() {
    // A message is read from its start: whatever moved the view sideways (a long line, the
    // cursor at a line's end), the log shows the left edge again.
    FMemo.horizontalScrollBar()->setValue(0);
}

void MemoCheckLog::ReplaceLast(const QString& line) {
    if (!FHasLines) {
        Append(line);
        return;
    }
    QTextCursor cursor(FMemo.document()->lastBlock());
    cursor.movePosition(QTextCursor::StartOfBlock);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.insertText(line);
    KeepLeftEdge();
}

void MemoCheckLog::ExtendLast(const QString& text) {
    if (!FHasLines) {
        Append(text);
        return;
    }
    QTextCursor cursor(FMemo.document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    KeepLeftEdge();
}

int MemoCheckLog::Count() const { return FHasLines ? FMemo.document()->blockCount() : 0; }

QStringList MemoCheckLog::Lines() const {
    if (!FHasLines) return {};
    QStringList lines;
    for (QTextBlock b = FMemo.document()->firstBlock(); b.isValid(); b = b.next())
        lines.append(b.text());
    return lines;
}

}  // namespace orv
