#include "convert/RunBookLines.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <future>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "book/FieldChecks.h"
#include "book/BookWriter.h"
#include "common/Trim.h"
#include "input/EventPump.h"

namespace orv {

namespace {

// Writes book lines [aFrom, aTo) of the table with the writer, logging into aLog; aWritten(i)
// follows each line written to its end. False when the error limit ended the run (its
// message is logged then).
template <class F>
bool WriteLineRange(TBookWriter& aBook, const ColumnTable& aTable, CheckLog& aLog, int aFrom,
                    int aTo, F&& aWritten) {
    // The line's columns, copied out of the table once per line into strings used line after
    // line: their buffers are kept, so the copies cost no allocation once the longest texts
    // have been met. A column the book does not have is empty.
    TLineCells cells(aTable.Columns());
    const std::vector<int>& ids = cells.Ids();
    for (int i = aFrom; i < aTo; ++i) {
        for (int id : ids) {
            const TextList& values = aTable.Column(id).StrValues;
            if (i < values.size())
                values.copyTo(i, cells.Text(id));
            else
                cells.Text(id).truncate(0);
        }
        aBook.Checks().SetLine(i, cells(kLineNumberColumn));
        // A line the writer rejected is checked to its end as well, so one run lists all its
        // problems.
        switch (aBook.WriteLine(cells)) {
            case TBookWriter::LineOutcome::loLimit:
                aLog.Append(QString::fromUtf8("Достигнуто максимально допустимое во время "
                                              "формирования количество ошибок: 300."));
                return false;
            case TBookWriter::LineOutcome::loWritten:
                aWritten(i);
                break;
            case TBookWriter::LineOutcome::loRejected:
            case TBookWriter::LineOutcome::loNotStarted:
                break;
        }
    }
    return true;
}

// A log that keeps what is written to it, to be written into another log later, in order.
class TRecordedLog : public CheckLog {
public:
    void Clear() override {
        Add(okClear, QString());
        FCount = 0;
    }
    void Append(const QString& line) override {
        Add(okAppend, line);
        ++FCount;
    }
    void ReplaceLast(const QString& line) override {
        Add(okReplace, line);
        FCount = std::max(FCount, 1);
    }
    void ExtendLast(const QString& text) override {
        Add(okExtend, text);
        FCount = std::max(FCount, 1);
    }
    int Count() const override { return FCount; }

    void WriteTo(CheckLog& aLog) const {
        for (const Op& op : FOps) switch (op.Kind) {
                case okClear:
                    aLog.Clear();
                    break;
                case okAppend:
                    aLog.Append(op.Text);
                    break;
                case okReplace:
                    aLog.ReplaceLast(op.Text);
                    break;
                case okExtend:
                    aLog.ExtendLast(op.Text);
                    break;
            }
    }

private:
    enum OpKind { okClear, okAppend, okReplace, okExtend };
    struct Op {
        OpKind Kind;
        QString Text;
    };
    void Add(OpKind aKind, const QString& aText) { FOps.push_back({aKind, aText}); }

    std::vector<Op> FOps;
    int FCount = 0;
};

// The number a line's messages are prefixed with when its own number is empty: that of the
// last line before it that has one, as a run from the first line would have it.
QString NumberBefore(const ColumnTable& aTable, int aLine) {
    QString text;
    for (int i = aLine - 1; i >= 0; --i) {
        aTable.Numbers().copyTo(i, text);
        if (!Trimmed(text).isEmpty()) return text;
    }
    return QStringLiteral("0");
}

// A share of the book's lines written on the helper thread: by a writer with a log and a
// record of problems of its own, taken over in line order when the caller's thread is done.
struct TShare {
    int From = 0, To = 0;
    TRecordedLog Log;
    BookProblems Problems;
    std::unique_ptr<TBookWriter> Book;  // null when its writer could not be made
    std::exception_ptr Failure;           // what ended the share early, where it did
};

// Takes over the lines a share's writer wrote, after aBook's own lines, with its error count
// and its current line number; the problems it logged are the caller's to carry over.
void TakeLinesOf(TBookWriter& aBook, TBookWriter& aShare) {
    aBook.Output().TakeLinesOf(aShare.Output());
    aBook.Checks().AddErrors(aShare.ErrCount());
    aBook.Checks().SetCurNo(aShare.CurNo());
}

// The shares not taken yet, [front, back), kept in one word: the caller's thread takes them
// from the front and the helper from the back, without a lock (nothing that could fail outside
// a share's own work on the helper thread).
class TOpenShares {
public:
    TOpenShares(int aFront, int aBack) : FOpen(Pack(aFront, aBack)) {}
    int TakeFront() { return Take(true); }
    int TakeBack() { return Take(false); }
    // The first share the helper took (once it has stopped taking).
    int Back() const { return int(FOpen.load() & 0xffffffffu); }
    void Reset(int aFront, int aBack) { FOpen.store(Pack(aFront, aBack)); }

private:
    static std::uint64_t Pack(int aFront, int aBack) {
        return std::uint64_t(std::uint32_t(aFront)) << 32 | std::uint32_t(aBack);
    }
    int Take(bool aFront) {
        std::uint64_t open = FOpen.load();
        for (;;) {
            const int front = int(open >> 32), back = int(open & 0xffffffffu);
            if (front >= back) return -1;
            const std::uint64_t next = aFront ? Pack(front + 1, back) : Pack(front, back - 1);
            if (FOpen.compare_exchange_weak(open, next)) return aFront ? front : back - 1;
        }
    }

    std::atomic<std::uint64_t> FOpen;
};

// A long book written in shares of lines on two threads. The caller's thread takes shares from
// the front, straight into the run's writer and log; a helper thread takes them from the back,
// each into a writer of its own, starting with the last share so that every long book uses both
// threads. The helper's shares are then taken over in order: their lines, log lines, problem
// records and error counts. Where the error limit falls within a helper's share, the lines from
// that share on are written again on the caller's thread, so the run ends exactly where a run
// on one thread ends; what failed on the helper thread is raised when its share's turn comes,
// after the lines and log lines the share wrote before it.
class TLineShares {
public:
    TLineShares(TBookWriter& aBook, const BookContext& aContext, const ColumnTable& aTable,
                Progress& aBar, int aLinesPerShare, const ShareWriterMaker& aMakeWriter)
        : FBook(aBook),
          FContext(aContext),
          FTable(aTable),
          FBar(aBar),
          FEvents(aBar),
          FMakeWriter(aMakeWriter),
          FLinesPerShare(aLinesPerShare),
          FLines(int(aTable.Numbers().size())),
          FShares((FLines + aLinesPerShare - 1) / aLinesPerShare),
          FOpen(0, FShares - 1),  // the last share is the helper's first
          FHelped(size_t(FShares)),
          FHelperFinished(FHelperDone.get_future()) {}

    // False when the error limit ended the run.
    bool Run() {
        std::thread helper;
        try {
            helper = std::thread(&TLineShares::HelpFromTheBack, this, FShares - 1);
        } catch (const std::system_error&) {
            FOpen.Reset(0, FShares);  // no second thread: this one takes every share
            FHelperDone.set_value();
        }
        // Leaving early (the limit, a failure) stops the helper after its share and waits for it.
        struct TJoin {
            std::atomic<bool>& Stop;
            std::thread& Thread;
            ~TJoin() {
                Stop.store(true);
                if (Thread.joinable()) Thread.join();
            }
        } join{FStop, helper};

        if (!WriteFrontShares()) return false;
        WaitForHelper();
        if (helper.joinable()) helper.join();
        return TakeOverHelperShares();
    }

private:
    int ShareFrom(int k) const { return k * FLinesPerShare; }
    int ShareTo(int k) const { return std::min(FLines, (k + 1) * FLinesPerShare); }

    // The helper thread: shares from the back until the two threads meet.
    void HelpFromTheBack(int aFirst) {
        for (int k = aFirst; k >= 0 && !FStop.load(); k = FOpen.TakeBack()) WriteHelperShare(k);
        FHelperDone.set_value();
    }

    // One share on the helper thread; whatever fails is kept with the share, to be raised at
    // its place in line order.
    void WriteHelperShare(int k) {
        TShare& share = FHelped[size_t(k)];
        share.From = ShareFrom(k);
        share.To = ShareTo(k);
        try {
            const BookContext own{FContext.Settings, share.Log,
                                  FContext.Prompts,  FContext.Regional,
                                  FContext.Divider,  FContext.Problems ? &share.Problems : nullptr};
            share.Book = FMakeWriter(FBook, own);
            if (!share.Book) return;
            share.Book->Checks().SetCurNo(NumberBefore(FTable, share.From));
            WriteLineRange(*share.Book, FTable, share.Log, share.From, share.To,
                           [this](int) { FHelperLines.fetch_add(1); });
        } catch (...) {
            share.Failure = std::current_exception();
        }
    }

    // The caller's thread: shares from the front until the two threads meet.
    bool WriteFrontShares() {
        for (int k = FOpen.TakeFront(); k >= 0; k = FOpen.TakeFront())
            if (!WriteOnThisThread(ShareFrom(k), ShareTo(k))) return false;
        return true;
    }

    // The window goes on showing progress while the helper ends its last share.
    void WaitForHelper() {
        while (FHelperFinished.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
            ShowProgress();
    }

    // The helper's shares in line order, after this thread's: taken over, or written again here
    // from where a run on one thread would stop. False when the limit ended the run.
    bool TakeOverHelperShares() {
        for (int k = FOpen.Back(); k < FShares; ++k) {
            TShare& share = FHelped[size_t(k)];
            // Its writer could not be made: the run fails where the share begins.
            if (!share.Book && share.Failure) std::rethrow_exception(share.Failure);
            // A one-thread run would reach the limit within this share, or the share was not
            // written: from here on the lines are written again here, one after another.
            if (!share.Book || (!FBook.FormWithErrors() &&
                                FBook.ErrCount() + share.Book->ErrCount() > kErrorLimit))
                return WriteOnThisThread(ShareFrom(k), FLines);
            TakeOver(share);
            if (share.Failure) std::rethrow_exception(share.Failure);
            FOwnLines += share.To - share.From;
        }
        return true;
    }

    // The share's log lines, problem records (their log lines moved past the run's), lines and
    // error count, after the run's own.
    void TakeOver(TShare& aShare) {
        const int base = FContext.Log.Count();
        aShare.Log.WriteTo(FContext.Log);
        if (BookProblems* problems = FContext.Problems)
            for (BookProblem& p : aShare.Problems.Items) {
                if (p.LogLine >= 0) p.LogLine += base;
                p.SheetRow = problems->SheetRowOf(p.Line);
                problems->Items.push_back(std::move(p));
            }
        TakeLinesOf(FBook, *aShare.Book);
    }

    // Lines [aFrom, aTo) straight into the run's writer and log; false when the limit ended it.
    bool WriteOnThisThread(int aFrom, int aTo) {
        return WriteLineRange(FBook, FTable, FContext.Log, aFrom, aTo, [this](int i) {
                                  ++FOwnLines;
                                  if (i % 10 == 0 || i == FLines - 1) ShowProgress();
                              });
    }

    void ShowProgress() {
        FBar.SetPosition(std::min(FLines, FOwnLines + FHelperLines.load()));
        FEvents.Run();
    }

    TBookWriter& FBook;
    const BookContext& FContext;
    const ColumnTable& FTable;
    Progress& FBar;
    EventPump FEvents;
    const ShareWriterMaker& FMakeWriter;
    const int FLinesPerShare, FLines, FShares;
    TOpenShares FOpen;
    std::vector<TShare> FHelped;  // by share; only the helper's are written
    std::atomic<bool> FStop{false};
    std::atomic<int> FHelperLines{0};
    int FOwnLines = 0;  // lines written on this thread or taken over
    std::promise<void> FHelperDone;
    std::future<void> FHelperFinished;
};

}  // namespace

std::unique_ptr<TBookWriter> ShareWriter(const TBookWriter& aBook, const BookContext& aOwn) {
    auto writer = std::make_unique<TBookWriter>(aBook.FileName(), aBook.CorrNum(),
                                                aBook.LastActual(), aBook.Format(), aOwn);
    writer->SetFormWithErrors(aBook.FormWithErrors());
    return writer;
}

void WriteBookLines(TBookWriter& aBook, const BookContext& aContext, const ColumnTable& aTable,
                    Progress& aBar, int aLinesPerShare, const ShareWriterMaker& aMakeShareWriter) {
    const ConversionSettings& settings = aContext.Settings;
    const int lines = int(aTable.Numbers().size());
    bool finished = true;
    if (aBook.WritesLines() && aLinesPerShare > 0 && lines > aLinesPerShare) {
        const ShareWriterMaker makeWriter = aMakeShareWriter ? aMakeShareWriter : ShareWriter;
        finished = TLineShares(aBook, aContext, aTable, aBar, aLinesPerShare, makeWriter).Run();
    } else {
        EventPump events(aBar);
        // The bar moves with the lines written.
        finished = WriteLineRange(aBook, aTable, aContext.Log, 0, lines, [&](int i) {
            if (i % 10 == 0 || i == lines - 1) {
                aBar.SetPosition(i + 1);
                events.Run();
            }
        });
    }

    // The lines after the one the limit stopped at were not checked: said, so that no one
    // takes them for clean.
    const int stoppedAt = aBook.Checks().Line();
    if (!finished && stoppedAt >= 0 && stoppedAt + 1 < lines) {
        aContext.Log.Append(QString::fromUtf8("Строки книги с %1 по %2 не проверены.")
                                .arg(CellText(aTable, kLineNumberColumn, stoppedAt + 1),
                                     CellText(aTable, kLineNumberColumn, lines - 1)));
        if (aContext.Problems != nullptr) aContext.Problems->UncheckedFrom = stoppedAt + 1;
    }
    aBook.Checks().SetLine(-1, QString());
    // A text that is no number was said by its line's check; after a stop at the error limit,
    // or when no lines are written, the lines left unchecked are not named either.
    const bool checked = finished && aBook.WritesLines();
    const std::vector<const TBookTotal*> typed = aBook.Format().Description->TypedTotals();
    for (const TBookTotal& total : aBook.Format().Totals()) {
        const auto at = std::find(typed.begin(), typed.end(), &total);
        const QString typedText =
            at != typed.end() ? settings.TypedTotal(at - typed.begin()) : QString();
        const QString sum = aBook.CalcTotal(total, aTable.Column(total.Column).StrValues,
                                            typedText, checked ? &aTable.Numbers() : nullptr);
        aBook.WriteTotal(total, sum, typedText);
    }
}

}  // namespace orv
