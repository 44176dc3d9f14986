#pragma once
#include "common/CheckLog.h"

class QPlainTextEdit;

namespace orv {

// The CheckLog shown in the window's read-only memo.
class MemoCheckLog : public CheckLog {
public:
    explicit MemoCheckLog(QPlainTextEdit& memo) : FMemo(memo) {}

    void Clear() override;
    void Append(const QString& line) override;
    void ReplaceLast(const QString& line) override;
    void ExtendLast(const QString& text) override;
    int Count() const override;

    // The memo's lines, in order (what a user reads).
    QStringList Lines() const;
    // Scrolls the memo back to its left edge, where every line starts.
    void KeepLeftEdge();

private:
    QPlainTextEdit& FMemo;
    bool FHasLines = false;  // an empty memo and a memo holding one empty line look alike
};

}  // namespace orv
