#pragma once
#include <QString>
#include <QStringList>

namespace orv {

// The message pane: one line per problem or progress message.
class CheckLog {
public:
    virtual ~CheckLog() = default;
    virtual void Clear() = 0;
    virtual void Append(const QString& line) = 0;
    virtual void ReplaceLast(const QString& line) = 0;  // appends when the log is empty
    virtual void ExtendLast(const QString& text) = 0;   // appends when the log is empty
    virtual int Count() const = 0;
};

// A log kept in memory: used by tests and as the base of the command line's log.
class MemoryCheckLog : public CheckLog {
public:
    void Clear() override { FLines.clear(); }
    void Append(const QString& line) override { FLines.append(line); }
    void ReplaceLast(const QString& line) override {
        if (FLines.isEmpty())
            FLines.append(line);
        else
            FLines.last() = line;
    }
    void ExtendLast(const QString& text) override {
        if (FLines.isEmpty())
            FLines.append(text);
        else
            FLines.last() += text;
    }
    int Count() const override { return int(FLines.size()); }
    const QStringList& Lines() const { return FLines; }

private:
    QStringList FLines;
};

}  // namespace orv
