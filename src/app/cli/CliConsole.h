#pragma once
#include <QString>
#include <cstdio>

#include "common/CheckLog.h"
#include "common/UserPrompts.h"
#include "input/ColumnTable.h"

namespace orv::cli {

// Prints one line of UTF-8 text; standard output is flushed first when the line goes to
// standard error, so that the two streams keep their order on a terminal.
void Print(FILE* aStream, const QString& aLine);

// The check log as a stream: a line is printed once it can no longer change, that is when the
// next line is appended or the command ends; replacing or extending the last line only
// changes what will be printed.
class StreamCheckLog : public CheckLog {
public:
    explicit StreamCheckLog(FILE* aStream) : FStream(aStream) {}
    ~StreamCheckLog() override { Flush(); }
    StreamCheckLog(const StreamCheckLog&) = delete;
    StreamCheckLog& operator=(const StreamCheckLog&) = delete;

    void Clear() override {
        FHasPending = false;
        FPending.clear();
        FCount = 0;
    }
    void Append(const QString& aLine) override {
        Flush();
        FPending = aLine;
        FHasPending = true;
        ++FCount;
    }
    void ReplaceLast(const QString& aLine) override {
        if (!FHasPending && FCount == 0) return Append(aLine);
        FPending = aLine;
        FHasPending = true;
    }
    void ExtendLast(const QString& aText) override {
        if (!FHasPending && FCount == 0) return Append(aText);
        FPending += aText;
        FHasPending = true;
    }
    int Count() const override { return FCount; }

    void Flush() {
        if (FHasPending) Print(FStream, FPending);
        FHasPending = false;
        FPending.clear();
        std::fflush(FStream);
    }

private:
    FILE* FStream;
    QString FPending;
    bool FHasPending = false;
    int FCount = 0;
};

// Message boxes on standard error; questions are answered Yes.
class StderrPrompts : public UserPrompts {
public:
    void Information(const QString& aText) override {
        FLastInformation = aText;
        Said(aText);
    }
    void Warning(const QString& aText) override { Said(aText); }
    bool Confirm(const QString& aText) override {
        Said(aText + QString::fromUtf8(" Да"));
        return true;
    }
    bool SaidAnything() const { return FSaid; }
    const QString& LastInformation() const { return FLastInformation; }

private:
    void Said(const QString& aText) {
        Print(stderr, aText);
        FSaid = true;
    }
    bool FSaid = false;
    QString FLastInformation;
};

// The column table of the command. A command is the last work of the process, so its table is
// left for the system to take back at exit: freeing a long book's million texts one by one
// would take a noticeable part of the run. It stays reachable, so leak checkers keep quiet.
ColumnTable& ProcessTable();

}  // namespace orv::cli
