#include "app/RunBookLines.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "book/FieldChecks.h"
#include "book/XMLSalesBook.h"
#include "common/Trim.h"
#include "input/EventPump.h"

namespace orv {

namespace {

// Number and date of a cell that holds both, split at the divider.
struct NumberDate {
    QString Number, Date;
};

NumberDate SplitNumberDate(const QString& aCell, const QString& aDivider) {
    return {PartBefore(aCell, aDivider, false), ExpandYear(PartAfter(aCell, aDivider))};
}

// The INN/KPP cell of a party: "/" or ";" between INN and KPP; 12 characters before it make
// an individual.
struct PartyIds {
    QString JurInn, JurKpp, FizInn;
};

bool SplitParty(const QString& aCell, PartyIds* aIds) {
    if (Trimmed(aCell).size() < 2) return false;
    const QString separator =
        aCell.contains(QLatin1Char('/')) ? QStringLiteral("/") : QStringLiteral(";");
    const QString first = PartBefore(aCell, separator, true);
    if (first.size() == 12)
        *aIds = {QString(), QString(), first};
    else
        *aIds = {first, PartAfter(aCell, separator), QString()};
    return true;
}

// Writes book lines [aFrom, aTo) of the table with the writer, logging into aLog; aWritten(i)
// follows each line written to its end. False when the error limit ended the run (its
// message is logged then).
template <class F>
bool WriteLineRange(TXMLSalesBook& aBook, const ColumnTable& aTable, int aDataType,
                    const QString& aDivider, CheckLog& aLog, int aFrom, int aTo, F&& aWritten) {
    // Book column n (1..19, 7а) of the line being written, copied out of the table once per line
    // into strings used line after line: their buffers are kept, so the copies cost no
    // allocation once the longest texts have been met. A column the book does not have is empty.
    QString texts[kColumnIds];
    auto cell = [&texts](int n) -> const QString& { return texts[n - 1]; };
    auto limitReached = [&] {
        if (aBook.ErrCount() <= kErrorLimit || aBook.FormWithErrors()) return false;
        aLog.Append(QString::fromUtf8(
            "Достигнуто максимально допустимое во время формирования количество ошибок: 300."));
        return true;
    };

    for (int i = aFrom; i < aTo; ++i) {
        for (size_t n = 0; n < aTable.size(); ++n) {
            if (i < aTable[n].StrValues.size())
                aTable[n].StrValues.copyTo(i, texts[n]);
            else
                texts[n].truncate(0);
        }
        NumberDate parts[4];
        for (int n = 3; n <= 6; ++n) parts[n - 3] = SplitNumberDate(cell(n), aDivider);
        aBook.Checks().SetLine(i, cell(1));
        bool written = false;
        try {
            written = aBook.WriteInvoice(
                cell(1), parts[0].Number, parts[0].Date, parts[1].Number, parts[1].Date,
                parts[2].Number, parts[2].Date, parts[3].Number, parts[3].Date, cell(13), cell(14),
                cell(15), cell(2), cell(8), cell(7), aDataType, cell(kColumn7a));
        } catch (const EConvertError& e) {
            throw EConvertError(QString::fromUtf8("№%1: %2 (графа 6, номер исправления "
                                                  "корректировочного счета-фактуры)")
                                    .arg(cell(1), e.Message()));
        }
        // A line the writer rejected is checked to its end as well: its parties and
        // traceability details are checked (not written), so one run lists all its problems.
        if (!aBook.LineStarted()) continue;
        if (limitReached()) return false;

        PartyIds party;
        if (SplitParty(cell(10), &party))
            aBook.WriteSeller(party.JurInn, party.JurKpp, party.FizInn);
        if (SplitParty(cell(12), &party))
            aBook.WriteAgent(party.JurInn, party.JurKpp, party.FizInn);
        if (!Trimmed(cell(16)).isEmpty())
            aBook.WriteSvedReg(cell(16), cell(17), cell(18), cell(19));
        aBook.EndLine();
        if (limitReached()) return false;
        if (written) aWritten(i);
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

// A share of the book's lines written on the helper thread: by a writer with a log and a
// record of problems of its own, taken over in line order when the caller's thread is done.
struct TShare {
    int From = 0, To = 0;
    TRecordedLog Log;
    BookProblems Problems;
    std::unique_ptr<TXMLSalesBook> Book;
    std::exception_ptr Failure;  // what ended the share early (as it would have ended the run)
};

// The number a line's messages are prefixed with when its own number is empty: that of the
// last line before it that has one, as a run from the first line would have it.
QString NumberBefore(const ColumnTable& aTable, int aLine) {
    QString text;
    for (int i = aLine - 1; i >= 0; --i) {
        aTable[0].StrValues.copyTo(i, text);
        if (!Trimmed(text).isEmpty()) return text;
    }
    return QStringLiteral("0");
}

// Writes the lines in shares of aLinesPerShare on two threads: the caller's thread takes
// shares from the front, straight into the writer and its log; a helper thread takes them from
// the back, each into a writer of its own. The helper's shares are then taken over in order:
// their lines, log lines, problem records and error counts. Where the error limit (or a failure)
// falls within a helper's share, the lines from that share on are written again on the caller's
// thread, so the run ends exactly where a run on one thread ends. False when the limit ended it.
bool WriteLinesInShares(TXMLSalesBook& aBook, const ColumnTable& aTable, int aDataType,
                        const QString& aDivider, CheckLog& aLog, Progress& aBar,
                        int aLinesPerShare) {
    const int lines = int(aTable[0].StrValues.size());
    const int shares = (lines + aLinesPerShare - 1) / aLinesPerShare;
    auto shareFrom = [&](int k) { return k * aLinesPerShare; };
    auto shareTo = [&](int k) { return std::min(lines, (k + 1) * aLinesPerShare); };

    std::mutex takeLock;
    int front = 0, back = shares - 1;  // shares [front, back) are not taken yet
    auto takeFront = [&] {
        std::lock_guard<std::mutex> lock(takeLock);
        return front < back ? front++ : -1;
    };
    auto takeBack = [&] {
        std::lock_guard<std::mutex> lock(takeLock);
        return front < back ? --back : -1;
    };

    // The helper starts with the last share, so that every long book uses both threads.
    std::vector<std::unique_ptr<TShare>> helped(static_cast<size_t>(shares));
    std::atomic<bool> stop{false};
    std::atomic<int> helperLines{0};
    std::promise<void> helperDone;
    std::future<void> helperFinished = helperDone.get_future();
    const BookContext& context = aBook.Context();
    auto helperRun = [&](int first) {
        // A share that fails is kept with its failure; a share the helper could not even
        // start is left out, and the caller's thread writes the lines from it on.
        try {
            for (int k = first; k >= 0 && !stop.load(); k = takeBack()) {
                auto share = std::make_unique<TShare>();
                share->From = shareFrom(k);
                share->To = shareTo(k);
                try {
                    BookContext own{
                        context.Settings, share->Log,
                        context.Prompts,  context.Regional,
                        context.Divider,  context.Problems ? &share->Problems : nullptr};
                    share->Book = aBook.Sibling(own);
                    share->Book->Checks().SetCurNo(NumberBefore(aTable, share->From));
                    WriteLineRange(*share->Book, aTable, aDataType, aDivider, share->Log,
                                   share->From, share->To, [&](int) { helperLines.fetch_add(1); });
                } catch (...) {
                    share->Failure = std::current_exception();
                }
                helped[size_t(k)] = std::move(share);
            }
        } catch (...) {
        }
        helperDone.set_value();
    };
    std::thread helper;
    try {
        helper = std::thread(helperRun, shares - 1);
    } catch (const std::system_error&) {
        back = shares;  // no second thread: this one takes every share
        helperDone.set_value();
    }
    // Leaving early (the limit, a failure) stops the helper after its share and waits for it.
    struct TJoin {
        std::atomic<bool>& Stop;
        std::thread& Thread;
        ~TJoin() {
            Stop.store(true);
            if (Thread.joinable()) Thread.join();
        }
    } join{stop, helper};

    EventPump events(aBar);
    int ownLines = 0;
    auto progress = [&] {
        aBar.SetPosition(std::min(lines, ownLines + helperLines.load()));
        events.Run();
    };
    auto written = [&](int i) {
        ++ownLines;
        if (i % 10 == 0 || i == lines - 1) progress();
    };
    for (int k = takeFront(); k >= 0; k = takeFront())
        if (!WriteLineRange(aBook, aTable, aDataType, aDivider, aLog, shareFrom(k), shareTo(k),
                            written))
            return false;
    // The window goes on showing progress while the helper ends its last share.
    while (helperFinished.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        progress();
    if (helper.joinable()) helper.join();

    BookProblems* problems = context.Problems;
    for (int k = back; k < shares; ++k) {
        TShare* share = helped[size_t(k)].get();
        // A one-thread run would reach the limit within this share, or the share was not
        // written: from here on the lines are written again here, one after another.
        if (share == nullptr || !share->Book ||
            (!aBook.FormWithErrors() && aBook.ErrCount() + share->Book->ErrCount() > kErrorLimit))
            return WriteLineRange(aBook, aTable, aDataType, aDivider, aLog, shareFrom(k), lines,
                                  written);
        const int base = aLog.Count();
        share->Log.WriteTo(aLog);
        if (problems != nullptr)
            for (BookProblem& p : share->Problems.Items) {
                if (p.LogLine >= 0) p.LogLine += base;
                p.SheetRow = problems->SheetRowOf(p.Line);
                problems->Items.push_back(std::move(p));
            }
        aBook.TakeLinesOf(*share->Book);
        if (share->Failure) std::rethrow_exception(share->Failure);
        ownLines += share->To - share->From;
    }
    return true;
}

}  // namespace

void WriteBookLines(TXMLSalesBook& aBook, const ColumnTable& aTable,
                    const ConversionSettings& aSettings, const QString& aDivider, CheckLog& aLog,
                    Progress& aBar, int aLinesPerShare) {
    const int lines = int(aTable[0].StrValues.size());
    const int dataType = int(aSettings.Kind);
    bool finished = true;
    if (aBook.WritesLines() && aLinesPerShare > 0 && lines > aLinesPerShare) {
        finished =
            WriteLinesInShares(aBook, aTable, dataType, aDivider, aLog, aBar, aLinesPerShare);
    } else {
        EventPump events(aBar);
        // The bar moves with the lines written.
        finished = WriteLineRange(aBook, aTable, dataType, aDivider, aLog, 0, lines, [&](int i) {
            if (i % 10 == 0 || i == lines - 1) {
                aBar.SetPosition(i + 1);
                events.Run();
            }
        });
    }

    aBook.Checks().SetLine(-1, QString());
    // A tax text that is no number was said by its line's check; after a stop at the error
    // limit, or when no lines are written, the lines left unchecked are not named either.
    const bool checked = finished && aBook.WritesLines();
    const QString total =
        aBook.CalcTotalTax(aTable[14].StrValues, aSettings.AdditionalSheetTotalTax,
                           checked ? &aTable[0].StrValues : nullptr);
    aBook.WriteSummary(total, aSettings.AdditionalSheetTotalTax, dataType);
}

}  // namespace orv
