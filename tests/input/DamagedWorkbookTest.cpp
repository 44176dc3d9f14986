// Systematically damaged copies of the real workbooks: truncated, with one field of the compound
// file, a BIFF record, the zip structure or an XML part broken. Each copy is opened the way the
// conversion opens it and its first sheet read as the table reader reads it. It must end cleanly:
// the open or the read throws an exception derived from std::exception with a text, or the read
// finishes. Never a crash, a hang, a leak or more than a bounded amount of memory.
//
// The copies run in forked child processes, one child per group of copies, so that a crash or a
// hang names its copy and the rest still run; a child reports each copy's outcome through a pipe,
// its peak memory growth, and the LeakSanitizer's verdict over the whole group.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>

#include "../xls/ReaderTestBytes.h"
#include "DamagedFiles.h"
#include "common/RegionalSettings.h"
#include "input/ReadExcelFile.h"
#include "input/SheetOpen.h"
#include "support/GridSheet.h"

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer comes with AddressSanitizer, so its leak check is used only in ASan builds. GCC
// announces them with __SANITIZE_ADDRESS__, Clang through __has_feature.
#define ORVENDA_TEST_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVENDA_TEST_LSAN 1
#endif
#endif
#ifdef ORVENDA_TEST_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace orv {
namespace {

using namespace orv::test;

// The fixtures folder comes as a string-literal macro pasted with "/", so fixture names are
// appended directly.
const QString kFixtures = QStringLiteral(ORVENDA_FIXTURES_DIR "/");
// Text of a local file that damaged XML parts refer to as an external entity: it must never
// reach a cell.
const QByteArray kMarker = "orvenda-external-entity-marker";

// Per copy: the wall a hang runs into, and the peak memory growth allowed while it is read
// (the copies are at most a few dozen kilobytes).
constexpr unsigned kHangSeconds = 30;
// 256 * 1024 KB, that is 256 MB of peak resident growth allowed per copy.
constexpr long kMaxGrowthKb = 256 * 1024;

// What a copy must end in, beyond ending cleanly.
enum class Expect {
    Clean,       // any clean end
    Fails,       // the open or the read must fail
    SameIfRead,  // a read that finishes must give the original's table (truncated copies)
};

// Name labels the copy in traces and reports, Bytes are written to disk as they are, and Want adds
// a demand beyond a clean end.
struct Case {
    QString Name;
    QByteArray Bytes;
    Expect Want = Expect::Clean;
};

// Chooses the opener: OpenNativeSheet or OpenAutomationSheet.
enum class Via { Native, Automation };

// Filled in the child and rebuilt in the parent from one text line; None means no line came for
// that copy.
struct Outcome {
    // Kind travels through the pipe as its integer and is cast back, so both sides rely on this
    // order.
    enum Kind { None, OpenFailed, ReadThrew, Read, Died } What = None;
    QString Message;    // the exception's text, or how the child died
    QByteArray Digest;  // the read's result, lines and log, when the read finished
    int Lines = 0;
    bool SawMarker = false;
    long GrowthKb = 0;
};

// ---- the child's side -------------------------------------------------------------------------

QByteArray DigestOf(bool result, const ColumnTable& table, const MemoryCheckLog& log) {
    // The hash covers the result flag, every value of every column ended by a NUL, and every log
    // line ended by U+0001. So text moved from one value into its neighbour still changes the
    // digest. It is sent as hex, one field with no spaces.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(result ? "1" : "0");
    for (const TColumnValues& field : table)
        for (const QString& value : field.StrValues)
            hash.addData((value + QChar(0)).toUtf8());
    for (const QString& line : log.Lines()) hash.addData((line + QChar(1)).toUtf8());
    return hash.result().toHex();
}

// Whether the top-left corner of the sheet shows the external entity's text.
bool ShowsMarker(SheetSource& sheet) {
    // Counting starts at 1 when the source's limits mark automation and at 0 otherwise. The scan
    // covers 60 rows by 30 columns of both the stored and the shown text.
    const int base = sheet.Limits().Automation ? 1 : 0;
    const QString marker = QString::fromLatin1(kMarker);
    for (int r = base; r < base + 60; ++r)
        for (int c = base; c < base + 30; ++c)
            if (sheet.ValueText(r, c).contains(marker) || sheet.DisplayText(r, c).contains(marker))
                return true;
    return false;
}

long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is the peak resident size in kilobytes. Being a peak, it grows only when
    // a copy goes above every earlier copy in this child, so a copy that stays below shows 0
    // growth.
    return usage.ru_maxrss;
}

// Opens and reads one copy. An exception not derived from std::exception escapes and ends the
// child, which the parent reports as a death.
Outcome OpenAndRead(const QString& path, Via via, bool scanForMarker) {
    const RegionalSettings rs = RegionalSettings::Russian();
    Outcome o;
    std::unique_ptr<SheetSource> sheet;
    try {
        // A failure to open is told apart from a failure to read, and reading is skipped after it.
        sheet = via == Via::Native ? OpenNativeSheet(path, rs) : OpenAutomationSheet(path, rs);
    } catch (const std::exception& e) {
        o.What = Outcome::OpenFailed;
        o.Message = QString::fromUtf8(e.what());
        return o;
    }
    try {
        ConversionSettings settings;
        ColumnTable table;
        // Every copy gets a fresh table, log, progress and prompts, so nothing carries over from
        // the copy before it.
        InitXMLFields(table);
        MemoryCheckLog log;
        RecordingProgress bar;
        RecordingPrompts prompts;
        ReadContext ctx{settings, table, log, bar, prompts, rs};
        const bool result = ReadSheet(*sheet, ctx);
        o.What = Outcome::Read;
        // The line count is the number of values read into book column 1.
        o.Lines = int(table.Column(1).StrValues.size());
        o.Digest = DigestOf(result, table, log);
        // Only copies the caller asks about are scanned, and only after a read that finished.
        o.SawMarker = scanForMarker && ShowsMarker(*sheet);
    } catch (const std::exception& e) {
        o.What = Outcome::ReadThrew;
        o.Message = QString::fromUtf8(e.what());
    }
    return o;
}

// Exit statuses of a child that could not go on.
constexpr int kPipeBroken = 3;
constexpr int kCannotWriteCopy = 4;
// These statuses are nonzero and distinct, so the parent's Death can name an escaped foreign
// exception.
constexpr int kForeignException = 5;  // an exception not derived from std::exception escaped

void WriteAll(int fd, const QByteArray& data) {
    for (qsizetype done = 0; done < data.size();) {
        // Partial writes are continued and EINTR retried. Any other failure ends the child, since
        // the parent can no longer be told anything.
        const ssize_t n = write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) _exit(kPipeBroken);
        done += n;
    }
}

// Writes case i to `path`, opens and reads it, and reports it as one line: index, kind, lines,
// growth, marker, digest, percent-encoded message.
void RunOne(const Case& c, size_t i, Via via, const QString& path, int fd) {
    // Every copy of a group goes to the same path and is truncated first, so the file always holds
    // exactly one copy's bytes.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(c.Bytes) != c.Bytes.size())
        _exit(kCannotWriteCopy);
    file.close();
    // SIGALRM's default action kills the child after kHangSeconds, and the parent reports that as
    // a hang; alarm(0) cancels the alarm once the copy ends.
    alarm(kHangSeconds);
    const long before = PeakRssKb();
    // Only copies starting with "PK", the packages, are scanned for the marker.
    const Outcome o = OpenAndRead(path, via, c.Bytes.startsWith("PK"));
    const long growth = PeakRssKb() - before;
    alarm(0);
    // Percent-encoding the message removes its spaces and newlines, so the parent can split on ' '
    // and '\n'. A full line then always has seven fields, the last possibly empty: "bad size"
    // travels as "bad%20size".
    WriteAll(fd, QByteArray::number(qulonglong(i)) + ' ' + QByteArray::number(int(o.What)) + ' ' +
                     QByteArray::number(o.Lines) + ' ' + QByteArray::number(qlonglong(growth)) +
                     ' ' + (o.SawMarker ? "1" : "0") + ' ' +
                     (o.Digest.isEmpty() ? QByteArray("-") : o.Digest) + ' ' +
                     o.Message.toUtf8().toPercentEncoding() + '\n');
}

// Runs cases[first..] one after the other, then reports "leaks N" for the whole group. Never
// returns into the test framework.
[[noreturn]] void ChildRun(const std::vector<Case>& cases, size_t first, Via via,
                           const QString& path, int fd) {
    // Exceptions derived from std::exception are caught inside OpenAndRead; only a foreign one
    // reaches here.
    try {
        for (size_t i = first; i < cases.size(); ++i) RunOne(cases[i], i, via, path, fd);
    } catch (...) {
        _exit(kForeignException);
    }
    // The leak check runs once after the whole group, so a leak can be named only for the group.
    // The recoverable check reports and lets the child go on to send its verdict.
    int leaks = 0;
#ifdef ORVENDA_TEST_LSAN
    leaks = __lsan_do_recoverable_leak_check();
#endif
    WriteAll(fd, "leaks " + QByteArray::number(leaks) + '\n');
    // _exit ends the child without running static destructors, exit handlers or the test
    // framework's teardown, which belong to the parent.
    _exit(0);
}

// ---- the parent's side ------------------------------------------------------------------------

QByteArray ReadAll(int fd) {
    QByteArray all;
    char buffer[4096];
    // Reads until end of file. That comes when the child has exited, since the parent has already
    // closed its own write end.
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        all.append(buffer, qsizetype(n));
    }
    return all;
}

QString Death(int status) {
    // A SIGALRM death is a hang; any other signal is named by number. An exit status is either the
    // foreign-exception one or named as it stands.
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
        return QStringLiteral("hung (still running after %1 s)").arg(kHangSeconds);
    if (WIFSIGNALED(status)) return QStringLiteral("killed by signal %1").arg(WTERMSIG(status));
    if (WEXITSTATUS(status) == kForeignException)
        return QStringLiteral("threw an exception not derived from std::exception");
    return QStringLiteral("exited with status %1").arg(WEXITSTATUS(status));
}

// The outcome of every case, and the problems of whole groups (leaks).
struct RunResult {
    std::vector<Outcome> Outcomes;
    QStringList GroupProblems;
};

RunResult RunCases(const std::vector<Case>& cases, Via via, const QString& path) {
    RunResult result;
    result.Outcomes.resize(cases.size());
    size_t next = 0;
    // Each child runs from next to the end of the list. When a child dies, the first case without
    // a report is blamed, marked Died and skipped, and a new child resumes after it. For example,
    // with 10 cases and a crash after reports 0 to 3, case 4 is marked and the next child runs 5
    // to 9.
    while (next < cases.size()) {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
        // Flushing before fork keeps buffered output from being written twice, once by each
        // process.
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid < 0) throw std::runtime_error("fork failed");
        if (pid == 0) {
            close(fds[0]);
            ChildRun(cases, next, via, path, fds[1]);
        }
        // The parent closes its write end so that ReadAll sees end of file when the child exits.
        close(fds[1]);
        const QByteArray report = ReadAll(fds[0]);
        close(fds[0]);
        int status = 0;
        // waitpid is retried when a signal interrupts it; otherwise the child would be left
        // unreaped and status unread.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        const size_t groupFirst = next;
        for (const QByteArray& line : report.split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            // A group always runs to the end of the list, so a leak is reported over that range.
            if (f.size() == 2 && f[0] == "leaks") {
                if (f[1] != "0")
                    result.GroupProblems << QStringLiteral("leaks while reading \"%1\" .. \"%2\"")
                                                .arg(cases[groupFirst].Name, cases.back().Name);
                continue;
            }
            // A line cut short by the child's death, and the empty piece after the final newline,
            // are skipped.
            if (f.size() < 6) continue;
            const size_t i = size_t(f[0].toULongLong());
            Outcome& o = result.Outcomes.at(i);
            o.What = Outcome::Kind(f[1].toInt());
            o.Lines = f[2].toInt();
            o.GrowthKb = f[3].toLong();
            o.SawMarker = f[4] == "1";
            o.Digest = f[5] == "-" ? QByteArray() : f[5];
            o.Message =
                f.size() > 6 ? QString::fromUtf8(QByteArray::fromPercentEncoding(f[6])) : QString();
            // next moves past each reported case, so after a death it points at the case that was
            // running.
            next = i + 1;
        }
        const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!clean) {
            if (next < cases.size()) {
                result.Outcomes[next].What = Outcome::Died;
                result.Outcomes[next].Message = Death(status);
                ++next;
            } else {
                result.GroupProblems << QStringLiteral("the child after \"%1\" %2")
                                            .arg(cases.back().Name, Death(status));
            }
        }
    }
    return result;
}

// Runs the cases of one fixture and checks each outcome. cases[0] is the undamaged file, which
// must read with book lines.
void ExpectCleanEnds(const QString& fixture, const std::vector<Case>& cases, Via via) {
    SCOPED_TRACE(fixture.toStdString());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A single file name serves every copy in the temporary folder.
    const RunResult run = RunCases(cases, via, dir.filePath(QStringLiteral("copy")));
    for (const QString& problem : run.GroupProblems) ADD_FAILURE() << problem.toStdString();

    // cases[0] is the undamaged original; it must read with lines, and its digest is the reference
    // for truncated copies.
    const Outcome& original = run.Outcomes.at(0);
    ASSERT_EQ(original.What, Outcome::Read) << original.Message.toStdString();
    ASSERT_GT(original.Lines, 0);
    for (size_t i = 1; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const Outcome& o = run.Outcomes[i];
        SCOPED_TRACE(c.Name.toStdString());
        EXPECT_NE(o.What, Outcome::Died) << o.Message.toStdString();
        EXPECT_NE(o.What, Outcome::None);
        // Only these two kinds carry an exception's text, which must not be blank.
        const bool failed = o.What == Outcome::OpenFailed || o.What == Outcome::ReadThrew;
        if (failed) {
            EXPECT_FALSE(o.Message.trimmed().isEmpty());
        }
        EXPECT_LE(o.GrowthKb, kMaxGrowthKb);
        EXPECT_FALSE(o.SawMarker);
        if (c.Want == Expect::Fails) {
            EXPECT_TRUE(failed);
        }
        // A truncated copy may fail, but if it reads to the end it must give exactly the
        // original's table and log.
        if (c.Want == Expect::SameIfRead && o.What == Outcome::Read) {
            EXPECT_EQ(o.Digest, original.Digest) << "a truncated copy read different data";
        }
    }
}

QByteArray ReadFixture(const QString& name) {
    QFile file(kFixtures + name);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("missing fixture");
    return file.readAll();
}

// ---- the damage ----------------------------------------------------------------------------

// The case list under construction; a damage that leaves the bytes as they were is dropped.
class Cases {
public:
    explicit Cases(const QByteArray& original) : FOriginal(original) {
        // The original always comes first, so ExpectCleanEnds can take it as the reference.
        FCases.push_back({QStringLiteral("original"), original, Expect::SameIfRead});
    }
    const QByteArray& Original() const { return FOriginal; }

    void Add(const QString& name, const QByteArray& bytes, Expect want = Expect::Clean) {
        // A damage that writes the value already there leaves the file unchanged; it is dropped so
        // no case repeats the original.
        if (bytes == FOriginal) return;
        FCases.push_back({name, bytes, want});
    }
    // The file with a little-endian field of `width` bytes at `off` set to each value.
    void Field(const QString& name, qsizetype off, int width,
               std::initializer_list<uint32_t> values, Expect want = Expect::Clean) {
        for (uint32_t v : values) {
            QByteArray b = FOriginal;
            // One-byte fields are written here with their own range check. Widths 2 and 4 go
            // through Put16 and Put32, and any other width leaves the bytes unchanged, so Add
            // drops them.
            if (width == 1 && off < b.size()) b[off] = char(v);
            if (width == 2) Put16(b, off, v);
            if (width == 4) Put32(b, off, v);
            // The value is shown in hex in the name, for example "sector shift = 0x10".
            Add(QStringLiteral("%1 = 0x%2").arg(name).arg(v, 0, 16), b, want);
        }
    }
    // The file cut at each offset, and at evenly spaced offsets besides.
    void Truncations(std::vector<qsizetype> offsets, int spaced) {
        // The evenly spaced cuts are size * k / (spaced + 1): a 7000-byte file with 6 gives 1000,
        // 2000, ... 6000. Cutting at size - 1 drops only the last byte.
        for (int k = 1; k <= spaced; ++k) offsets.push_back(FOriginal.size() * k / (spaced + 1));
        offsets.push_back(FOriginal.size() - 1);
        // The set removes repeated offsets and sorts them; offsets outside the file are then
        // skipped, and a cut at 0 gives an empty file.
        std::set<qsizetype> unique(offsets.begin(), offsets.end());
        for (qsizetype off : unique)
            if (off >= 0 && off < FOriginal.size())
                Add(QStringLiteral("truncated at %1").arg(off), FOriginal.left(off),
                    Expect::SameIfRead);
    }
    // The cases are moved out, leaving the builder empty, so Take is called once per builder.
    std::vector<Case> Take() { return std::move(FCases); }

private:
    QByteArray FOriginal;
    std::vector<Case> FCases;
};

const CfbMap::Entry& WorkbookEntry(const CfbMap& map) {
    const CfbMap::Entry* e = map.Find(QStringLiteral("Workbook"));
    // Falls back to a stream named "Book" when there is no "Workbook".
    if (!e) e = map.Find(QStringLiteral("Book"));
    if (!e) throw std::runtime_error("fixture without a workbook stream");
    return *e;
}

// Truncations, then each header field of the compound file.
void AddHeaderDamage(Cases& cases, const CfbMap& map) {
    const CfbMap::Entry& wb = WorkbookEntry(map);
    const std::vector<qsizetype> stream = map.StreamOffsets(wb);
    // The cuts fall inside the header, one byte before, at and after its 512-byte end, midway
    // through the first directory entry, and in the middle and at the last byte of the workbook
    // stream.
    cases.Truncations({0, 8, 76, 511, 512, 513, map.SectorOffset(map.DirChain.front()) + 64,
                       stream[stream.size() / 2], stream.back()},
                      6);
    const uint32_t dir = map.DirChain.front();
    // A zeroed signature has to be refused, not just end cleanly.
    cases.Field("signature", 0, 4, {0}, Expect::Fails);
    cases.Field("minor version", 0x18, 2, {0xFFFF});
    cases.Field("major version", 0x1A, 2, {0, 4, 0xFFFF});
    cases.Field("byte order", 0x1C, 2, {0xFFFF});
    cases.Field("sector shift", 0x1E, 2, {0, 7, 12, 16, 31, 0xFFFF});
    cases.Field("mini sector shift", 0x20, 2, {0, 12, 0xFFFF});
    cases.Field("directory sector count", 0x28, 4, {0xFFFFFFFF});
    cases.Field("FAT sector count", 0x2C, 4, {0, 110, 0x7FFFFFFF, 0xFFFFFFFF});
    // Among the values is the first FAT sector, so the directory would be read from the FAT.
    cases.Field("first directory sector", 0x30, 4,
                {0xFFFFFFFE, 0xFFFFFFFF, 0x7FFFFFFF, map.FatSectors.front()});
    cases.Field("mini stream cutoff", 0x38, 4, {0, 64, 0xFFFFFFFF});
    // Among the values is the directory's first sector, so the mini FAT would be read from the
    // directory.
    cases.Field("first mini FAT sector", 0x3C, 4, {0xFFFFFFFE, 0x7FFFFFFF, dir});
    cases.Field("mini FAT sector count", 0x40, 4, {0, 0xFFFFFFFF});
    cases.Field("first DIFAT sector", 0x44, 4, {0, 0x7FFFFFFF});
    cases.Field("DIFAT sector count", 0x48, 4, {1, 0xFFFFFFFF});
    cases.Field("DIFAT[0]", 0x4C, 4, {0xFFFFFFFF, 0x7FFFFFFF, dir});
}

// Each chain the workbook's read goes through, broken at its first and last link: a loop onto
// itself or the chain's start, a free or FAT-sector mark, a sector beyond the file, an early end.
void AddChainDamage(Cases& cases, const CfbMap& map) {
    const CfbMap::Entry& wb = WorkbookEntry(map);
    // The mini stream's chain starts at the first used entry's start sector, the same container
    // StreamOffsets uses.
    std::vector<std::pair<QString, std::vector<uint32_t>>> chains = {
        {QStringLiteral("directory chain"), map.DirChain},
        {QStringLiteral("mini FAT chain"), map.MiniFatChain},
        {QStringLiteral("mini stream chain"), map.Chain(map.Entries.front().Start)}};
    // The workbook's own chain is damaged only when it lies in regular sectors; a mini workbook is
    // handled below.
    if (!map.InMiniStream(wb))
        chains.emplace_back(QStringLiteral("workbook chain"), map.Chain(wb.Start));
    for (const auto& [name, chain] : chains) {
        if (chain.empty()) continue;
        // With a one-link chain, the first and last link are the same, so the same damage is added
        // twice under two names.
        for (size_t at : {size_t(0), chain.size() - 1}) {
            const uint32_t s = chain[at];
            // Each link is set to itself, to the chain's start, to each of three marks, to a
            // sector far beyond the file, and to the first sector just past the FAT.
            cases.Field(QStringLiteral("%1[%2]").arg(name).arg(at), map.FatEntryOffset(s), 4,
                        {s, chain.front(), 0xFFFFFFFF, 0xFFFFFFFD, 0xFFFFFFFE, 0x7FFFFFF0,
                         uint32_t(map.Fat.size())});
        }
    }
    // The FAT sector's own FAT entry, which the FAT depends on.
    cases.Field("FAT sector's own entry", map.FatEntryOffset(map.FatSectors.front()), 4,
                {0, 0xFFFFFFFE});
    if (map.InMiniStream(wb)) {
        const std::vector<uint32_t> mini = map.MiniChain(wb.Start);
        // Damages the first, middle and last link of the workbook's mini chain.
        for (size_t at : {size_t(0), mini.size() / 2, mini.size() - 1}) {
            const uint32_t m = mini[at];
            cases.Field(QStringLiteral("workbook mini chain[%1]").arg(at),
                        map.MiniFatEntryOffset(m), 4,
                        {m, mini.front(), 0xFFFFFFFF, 0xFFFFFFFE, 0x7FFFFFF0,
                         uint32_t(map.MiniFat.size())});
        }
    }
}

// Each field of the root's and the workbook's directory entries.
void AddDirectoryDamage(Cases& cases, const CfbMap& map) {
    // Damages the first used entry, which holds the mini stream, and then the workbook's entry.
    for (const CfbMap::Entry* e : {&map.Entries.front(), &WorkbookEntry(map)}) {
        const QString n = e->Name + QStringLiteral(" ");
        const qsizetype o = e->Offset;
        // The name area ends at 0x40, so 66 claims more bytes than the 64 the name field has.
        cases.Field(n + "name length", o + 0x40, 2, {0, 1, 66, 0xFFFF});
        cases.Field(n + "type", o + 0x42, 1, {0, 1, 2, 5, 7});
        // Links pointing at the entry itself, at entry 0 and far past the directory.
        cases.Field(n + "left sibling", o + 0x44, 4, {e->Id, 0, 0x7FFFFFFF});
        cases.Field(n + "right sibling", o + 0x48, 4, {e->Id, 0, 0x7FFFFFFF});
        cases.Field(n + "child", o + 0x4C, 4, {e->Id, 0, 0x7FFFFFFF});
        cases.Field(n + "start sector", o + 0x74, 4, {0xFFFFFFFE, 0x7FFFFFFF, 0xFFFFFFFA});
        // The sizes are one off the true size, or on either side of MiniCutoff, which moves the
        // stream between mini and regular storage as InMiniStream judges.
        cases.Field(n + "size", o + 0x78, 4,
                    {0, e->Size - 1, e->Size + 1, map.MiniCutoff - 1, map.MiniCutoff, 0x7FFFFFFF,
                     0xFFFFFFFF});
        // The four bytes above the 32-bit size, set to claim a size past 4 GB.
        cases.Field(n + "size high", o + 0x7C, 4, {1});
    }
    QByteArray renamed = cases.Original();
    // The entry's first byte is its name's first UTF-16 unit, so "Workbook" becomes "Xorkbook".
    // WorkbookEntry already resolved the unchanged map, but the reader under test finds no
    // workbook and has to fail.
    renamed[WorkbookEntry(map).Offset] = 'X';
    cases.Add(QStringLiteral("workbook stream renamed"), renamed, Expect::Fails);
}

// Record identifiers whose length and fields are damaged.
enum : uint16_t {
    kFormula = 0x0006,
    kEof = 0x000A,
    kDateMode = 0x0022,
    kFilePass = 0x002F,
    kFont = 0x0031,
    kContinue = 0x003C,
    kCodePage = 0x0042,
    kBoundSheet = 0x0085,
    kMulRk = 0x00BD,
    kXf = 0x00E0,
    kMergedCells = 0x00E5,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kExtSst = 0x00FF,
    kDimensions = 0x0200,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kString = 0x0207,
    kRow = 0x0208,
    kIndex = 0x020B,
    kRk = 0x027E,
    kFormat = 0x041E,
    kShrFmla = 0x04BC,
    kBof = 0x0809,
};

// The first record of each kind in the workbook stream: its length, then its fields.
void AddRecordDamage(Cases& cases, const CfbMap& map) {
    // Records are found in a gathered copy of the stream, but each damage is written into the file
    // through these offsets.
    const std::vector<qsizetype> offs = map.StreamOffsets(WorkbookEntry(map));
    const QByteArray stream = GatherStream(cases.Original(), offs);
    const std::vector<BiffRecord> records = BiffRecords(stream);
    std::set<uint16_t> seen;
    // at is counted from the record's 4-byte header: 0 is the identifier, 2 the length, and d
    // onward the data.
    auto field = [&](const BiffRecord& r, const char* what, qsizetype at, int width,
                     std::initializer_list<uint32_t> values) {
        for (uint32_t v : values) {
            QByteArray b = cases.Original();
            PutStreamField(b, offs, r.Pos + at, width, v);
            cases.Add(QStringLiteral("record 0x%1 at %2: %3 = 0x%4")
                          .arg(r.Id, 4, 16, QLatin1Char('0'))
                          .arg(r.Pos)
                          .arg(QLatin1String(what))
                          .arg(v, 0, 16),
                      b);
        }
    };
    for (const BiffRecord& r : records) {
        // The second BOF opens the first sheet: damaged as its own kind.
        const uint16_t kind = r.Id == kBof && seen.count(kBof) ? uint16_t(0x1809) : r.Id;
        // Only the first record of each kind is damaged.
        if (!seen.insert(kind).second) continue;
        const uint32_t len = r.Length;
        const uint32_t d = 4;  // the record's data follows its 4-byte header
        switch (r.Id) {
            case kBof:
                // len comes from a 16-bit field, so for a zero length len - 1 wraps and is written
                // as 0xFFFF.
                field(r, "length", 2, 2, {0, len - 1});
                field(r, "version", d, 2, {0, 0x0500});
                field(r, "type", d + 2, 2, {0x0020});
                // Only the globals' BOF has its identifier zeroed.
                if (kind == kBof) field(r, "identifier", 0, 2, {0});
                break;
            case kSst:
                field(r, "length", 2, 2, {0, 8, len - 1, len + 1, 0xFFFF});
                field(r, "total", d, 4, {0, 0xFFFFFFFF});
                // One more than the stored count claims a string that is not there.
                field(r, "unique", d + 4, 4, {0, Get32(stream, r.Pos + d + 4) + 1, 0xFFFFFFFF});
                field(r, "first string length", d + 8, 2, {0, 0xFFFF});
                field(r, "first string flags", d + 10, 1, {0xFF, 0x08});
                break;
            case kContinue:
                field(r, "length", 2, 2, {0, len - 1, 0xFFFF});
                field(r, "first byte", d, 1, {0xFF});
                break;
            case kBoundSheet:
                field(r, "length", 2, 2, {0, len - 1, len + 1});
                field(r, "stream position", d, 4, {0, uint32_t(stream.size())});
                field(r, "name length", d + 6, 1, {0, 0xFF});
                break;
            case kLabelSst:
                field(r, "length", 2, 2, {0, len - 1, len + 1});
                field(r, "column", d + 2, 2, {0xFFFF});
                field(r, "format", d + 4, 2, {0xFFFF});
                field(r, "string index", d + 6, 4, {0xFFFFFFFF});
                break;
            case kMergedCells:
                field(r, "length", 2, 2, {0, len - 1, len + 1});
                // 0xFFFF and count + 1 both claim more areas than the record holds.
                field(r, "count", d, 2, {0xFFFF, Get16(stream, r.Pos + d) + 1});
                field(r, "first area last row", d + 4, 2, {0xFFFF});
                field(r, "first area last column", d + 8, 2, {0xFFFF});
                field(r, "first area first row", d + 2, 2, {0xFFFF});
                break;
            case kDimensions:
                field(r, "last row", d + 4, 4, {0xFFFFFFFF});
                field(r, "last column", d + 10, 2, {0xFFFF});
                break;
            case kFormat:
                field(r, "length", 2, 2, {0, len - 1, len + 1});
                field(r, "index", d, 2, {0xFFFF});
                field(r, "text length", d + 2, 2, {0xFFFF});
                break;
            case kFont:
                field(r, "length", 2, 2, {0, len - 1});
                field(r, "name length", d + 14, 1, {0xFF});
                break;
            case kXf:
                field(r, "length", 2, 2, {0, len - 1});
                field(r, "font", d, 2, {0xFFFF});
                field(r, "format", d + 2, 2, {0xFFFF});
                break;
            case kRow:
                field(r, "row", d, 2, {0xFFFF});
                field(r, "first column", d + 2, 2, {0xFFFF});
                break;
            case kMulRk:
                field(r, "length", 2, 2, {0, 6, len - 1});
                // MULRK ends with its last column number, in the data's final two bytes at d + len
                // - 2.
                field(r, "last column", d + len - 2, 2, {0, 0xFFFF});
                break;
            case kFormula:
                field(r, "length", 2, 2, {0, len - 1, len + 1});
                field(r, "result marks a string", d + 6, 4, {0});
                field(r, "result marks a string", d + 12, 2, {0xFFFF});
                field(r, "expression length", d + 20, 2, {0xFFFF});
                break;
            case kString:
                field(r, "length", 2, 2, {0, len - 1});
                field(r, "text length", d, 2, {0xFFFF});
                break;
            case kLabel:
                field(r, "length", 2, 2, {0, len - 1, len + 1});
                field(r, "text length", d + 6, 2, {0xFFFF});
                break;
            case kNumber:
            case kRk:
                field(r, "length", 2, 2, {0, len - 1, len + 1});
                field(r, "column", d + 2, 2, {0xFFFF});
                break;
            case kCodePage:
                field(r, "code page", d, 2, {1200, 0xFFFF});
                break;
            case kDateMode:
                field(r, "date system", d, 2, {2, 0xFFFF});
                break;
            case kFilePass:
                field(r, "length", 2, 2, {0, 6, len - 1});
                field(r, "type", d, 2, {0, 2});
                field(r, "salt", d + 6, 1, {0});
                break;
            case kExtSst:
            case kIndex:
            case kShrFmla:
                field(r, "length", 2, 2, {0, len - 1, 0xFFFF});
                break;
            case kEof:
                field(r, "identifier", 0, 2, {0});
                field(r, "length", 2, 2, {0xFFFF});
                break;
            default:
                break;
        }
    }
}

// ---- .xlsx ----------------------------------------------------------------------------------

const char* const kParts[] = {"_rels/.rels",
                              "xl/workbook.xml",
                              "xl/_rels/workbook.xml.rels",
                              "xl/worksheets/sheet1.xml",
                              "xl/sharedStrings.xml",
                              "xl/styles.xml"};

// The zip structure: the end record, then the central and local headers of every part the
// reader reads, and the deflated data of the large parts.
void AddZipDamage(Cases& cases, const std::vector<const char*>& readParts,
                  const std::vector<const char*>& largeParts) {
    const QByteArray& pkg = cases.Original();
    const ZipMap zip = ZipMap::Read(pkg);
    // ASSERT_GE returns only from this helper on failure; the test then goes on with the cases
    // added so far.
    ASSERT_GE(zip.Eocd, 0);
    // The central directory's start, read from the end record.
    const qsizetype central = Get32(pkg, zip.Eocd + 16);
    // The cuts fall at the start, inside and after the first local header's fixed part, at the end
    // record and its count, and at and after the first central header.
    cases.Truncations({0, 4, 30, 100, zip.Eocd, zip.Eocd + 10, central, central + 46}, 6);
    cases.Field("end record: entries on disk", zip.Eocd + 8, 2, {0, 1, 0xFFFF});
    cases.Field("end record: entries", zip.Eocd + 10, 2, {0, 1, 0xFFFF});
    cases.Field("end record: directory size", zip.Eocd + 12, 4, {0, 0xFFFFFFFF});
    cases.Field("end record: directory offset", zip.Eocd + 16, 4,
                {0, uint32_t(central + 1), 0xFFFFFFFF});
    cases.Field("end record: comment length", zip.Eocd + 20, 2, {1, 0xFFFF});
    // A zeroed end-record signature must be refused.
    cases.Field("end record: signature", zip.Eocd, 4, {0}, Expect::Fails);
    for (const char* part : readParts) {
        const ZipMap::Entry* e = zip.Find(QString::fromLatin1(part));
        ASSERT_NE(e, nullptr) << part;
        const QString c = QStringLiteral("%1 central ").arg(QLatin1String(part));
        const uint32_t usize = Get32(pkg, e->Central + 24);
        // Bit 0 of the flags marks a member as encrypted.
        cases.Field(c + "flags", e->Central + 8, 2, {0x0001, 0x0041});
        cases.Field(c + "method", e->Central + 10, 2, {0, 1, 12, 99, 0xFFFF});
        // Flipping the lowest bit of the stored CRC makes the checksum disagree with the data.
        cases.Field(c + "CRC", e->Central + 16, 4, {Get32(pkg, e->Central + 16) ^ 1});
        cases.Field(c + "compressed size", e->Central + 20, 4,
                    {0, e->CompressedSize - 1, e->CompressedSize + 1, 0xFFFFFFFF});
        cases.Field(c + "size", e->Central + 24, 4,
                    {0, usize - 1, usize + 1, 0x7FFFFFFF, 0xFFFFFFFF});
        cases.Field(c + "name length", e->Central + 28, 2, {0, 0xFFFF});
        cases.Field(c + "extra length", e->Central + 30, 2, {0xFFFF});
        cases.Field(c + "local header offset", e->Central + 42, 4,
                    {0, uint32_t(e->Local + 1), 0x7FFFFFFF});
        const QString l = QStringLiteral("%1 local ").arg(QLatin1String(part));
        cases.Field(l + "signature", e->Local, 4, {0});
        cases.Field(l + "method", e->Local + 8, 2, {99});
        cases.Field(l + "name length", e->Local + 26, 2, {0xFFFF});
        cases.Field(l + "extra length", e->Local + 28, 2, {0xFFFF});
    }
    for (const char* part : largeParts) {
        const ZipMap::Entry* e = zip.Find(QString::fromLatin1(part));
        // Flips the first byte and the middle byte of the deflated data (XOR 0x55).
        for (qsizetype at : {qsizetype(0), qsizetype(e->CompressedSize / 2)}) {
            QByteArray b = pkg;
            b[e->Data + at] = char(b[e->Data + at] ^ 0x55);
            cases.Add(QStringLiteral("%1 data byte %2 flipped").arg(QLatin1String(part)).arg(at),
                      b);
        }
    }
}

QByteArray ReplaceFirst(QByteArray text, const QByteArray& from, const QByteArray& to) {
    const qsizetype at = text.indexOf(from);
    // If the text is missing, the throw ends the test. A fixture that lost the anchor fails loudly
    // instead of silently adding no case.
    if (at < 0) throw std::runtime_error("fixture text not found: " + from.toStdString());
    return text.replace(at, from.size(), to);
}

// The package with one part's text changed by `edit`.
QByteArray WithPart(const ZipParts& parts, const QString& name,
                    const std::function<QByteArray(const QByteArray&)>& edit) {
    // The other members are kept as they are and in their order; only the named part is edited
    // before repacking.
    ZipParts changed = parts;
    for (auto& [partName, data] : changed)
        if (partName == name) data = edit(data);
    return WriteZipParts(changed);
}

// The text of an XML part with a document type declaration inserted after its XML declaration.
QByteArray WithDoctype(const QByteArray& xml, const QByteArray& doctype) {
    // The declaration goes after the XML declaration's "?>" when there is one, otherwise at the
    // very start.
    const qsizetype at = xml.startsWith("<?xml") ? xml.indexOf("?>") + 2 : 0;
    return QByteArray(xml).insert(at, doctype);
}

// Where the root element's start tag ends.
qsizetype AfterRootTag(const QByteArray& xml) {
    const qsizetype declaration = xml.startsWith("<?xml") ? xml.indexOf("?>") + 2 : 0;
    // Finds the first '<' after any XML declaration, then the '>' closing that tag.
    return xml.indexOf('>', xml.indexOf('<', declaration)) + 1;
}

// The part with an entity reference where the reader takes its text: in the first shared
// string, in cell A1 (made an inline string) of the sheet, after the root tag elsewhere.
QByteArray WithReference(const QString& part, const QByteArray& xml, const QByteArray& ref) {
    // The reference is placed in the first shared string that keeps its spaces.
    if (part == QLatin1String("xl/sharedStrings.xml"))
        return ReplaceFirst(xml, "preserve\">", "preserve\">" + ref);
    if (part == QLatin1String("xl/worksheets/sheet1.xml"))
        return ReplaceFirst(xml, "<c r=\"A1\" s=\"1\" t=\"s\"><v>0</v></c>",
                            "<c r=\"A1\" s=\"1\" t=\"inlineStr\"><is><t>" + ref + "</t></is></c>");
    return QByteArray(xml).insert(AfterRootTag(xml), ref);
}

// Damage inside the XML parts: generic breakage of every part, then edits of the values the
// reader interprets (cell addresses, types, indexes, merged areas, counts, formats, targets).
void AddXmlDamage(Cases& cases, const QString& markerPath) {
    const ZipParts parts = ReadZipParts(cases.Original());
    // The marker is referenced as a file URL, the form a SYSTEM identifier takes.
    const QByteArray marker = QUrl::fromLocalFile(markerPath).toEncoded();
    // Each entity from b to g holds ten copies of the one before, so &g; would grow about 50
    // characters a million times over.
    const QByteArray laughs =
        "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c "
        "\"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
        "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e "
        "\"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
        "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g "
        "\"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
        "]>";
    for (const char* p : kParts) {
        const QString part = QString::fromLatin1(p);
        auto add = [&](const char* what, const std::function<QByteArray(const QByteArray&)>& edit,
                       Expect want = Expect::Clean) {
            cases.Add(QStringLiteral("%1: %2").arg(part, QLatin1String(what)),
                      WithPart(parts, part, edit), want);
        };
        add("empty", [](const QByteArray&) { return QByteArray(); });
        add("first half", [](const QByteArray& x) { return x.left(x.size() / 2); });
        // The length 11 is given because the embedded NUL would end a C string early.
        add("not XML", [](const QByteArray&) { return QByteArray("\xFF\xFE\x00<garbage", 11); });
        add("invalid UTF-8", [](const QByteArray& x) {
            return QByteArray(x).insert(AfterRootTag(x), "\xC3\x28\xFF");
        });
        add("unclosed element",
            [](const QByteArray& x) { return QByteArray(x).insert(x.size() / 2, "<x"); });
        add("deep nesting", [](const QByteArray& x) {
            // Opens 5000 elements inside one another and then closes them all.
            return QByteArray(x).insert(AfterRootTag(x), QByteArray("<x>").repeated(5000) +
                                                             QByteArray("</x>").repeated(5000));
        });
        // The reference goes where the part's text is read, and the declaration defining it goes
        // ahead of the root.
        add("entity expansion", [&](const QByteArray& x) {
            return WithDoctype(WithReference(part, x, "&g;"), laughs);
        });
        add("external entity", [&](const QByteArray& x) {
            // If the reader loaded the SYSTEM entity, the marker file's text would reach a cell,
            // and ShowsMarker would see it.
            return WithDoctype(WithReference(part, x, "&ext;"),
                               "<!DOCTYPE r [<!ENTITY ext SYSTEM \"" + marker + "\">]>");
        });
    }

    struct Edit {
        const char* Part;
        const char* From;
        std::vector<const char*> To;
    };
    // Each From is an exact text of the fixture. In A5 the edits put the address past the grid's
    // last column (XFD) or last row (1048576), and the style index out of range.
    const Edit edits[] = {
        {"xl/worksheets/sheet1.xml",
         "<c r=\"B5\" s=\"0\" t=\"s\"><v>24</v>",
         {"<c r=\"B5\" s=\"0\" t=\"s\"><v>99999999</v>", "<c r=\"B5\" s=\"0\" t=\"s\"><v>-1</v>",
          "<c r=\"B5\" s=\"0\" t=\"s\"><v>abc</v>", "<c r=\"B5\" s=\"0\" t=\"s\"><v>4294967296</v>",
          "<c r=\"B5\" s=\"0\" t=\"s\"><v>41</v>", "<c r=\"B5\" s=\"0\" t=\"s\">",
          "<c r=\"B5\" t=\"inlineStr\"><is><r><t>a</t></r><r><t>b</t></r></is>"
          "<v>24</v>"}},
        {"xl/worksheets/sheet1.xml",
         "<c r=\"A5\" s=\"0\" t=\"n\"><v>1</v>",
         {"<c r=\"A5\" s=\"0\" t=\"n\"><v>1e999</v>", "<c r=\"A5\" s=\"0\" t=\"n\"><v>nan</v>",
          "<c r=\"A5\" s=\"0\" t=\"n\"><v></v>", "<c r=\"A5\" s=\"0\" t=\"d\"><v>1</v>",
          "<c r=\"A5\" s=\"0\" t=\"e\"><v>1</v>", "<c r=\"A5\" s=\"0\" t=\"inlineStr\"><v>1</v>",
          "<c r=\"A5\" s=\"0\" t=\"zz\"><v>1</v>", "<c r=\"A5\" s=\"0\" t=\"b\"><v>7</v>",
          "<c r=\"XFE5\" s=\"0\" t=\"n\"><v>1</v>", "<c r=\"A1048577\" s=\"0\" t=\"n\"><v>1</v>",
          "<c r=\"A0\" s=\"0\" t=\"n\"><v>1</v>", "<c r=\"\" s=\"0\" t=\"n\"><v>1</v>",
          "<c r=\"5A\" s=\"0\" t=\"n\"><v>1</v>",
          "<c r=\"AAAAAAAAAAAAAAAAAAAA5\" s=\"0\" t=\"n\"><v>1</v>",
          "<c r=\"A99999999999999999999\" s=\"0\" t=\"n\"><v>1</v>",
          "<c r=\"A5\" s=\"4294967295\" t=\"n\"><v>1</v>", "<c r=\"A5\" s=\"-1\" t=\"n\"><v>1</v>",
          "<c r=\"A5\" s=\"999999\" t=\"n\"><v>1</v>"}},
        {"xl/worksheets/sheet1.xml",
         "<row r=\"5\"",
         {"<row r=\"0\"", "<row r=\"1048577\"", "<row r=\"99999999999\"", "<row r=\"4\"",
          "<row r=\"-5\""}},
        {"xl/worksheets/sheet1.xml",
         "<mergeCell ref=\"A1:T1\"/>",
         {"<mergeCell ref=\"A1:XFD1048576\"/>", "<mergeCell ref=\"T1:A1\"/>",
          "<mergeCell ref=\"A1\"/>", "<mergeCell ref=\"\"/>", "<mergeCell ref=\"A1:\"/>",
          "<mergeCell ref=\"ZZZZ1:A1\"/>", "<mergeCell/>"}},
        {"xl/worksheets/sheet1.xml",
         "<dimension ref=\"A1:T8\"/>",
         {"<dimension ref=\"A1:XFD1048576\"/>", "<dimension ref=\"T8:A1\"/>"}},
        {"xl/worksheets/sheet1.xml",
         "<f aca=\"false\">ROUND(O5*20/120,2)</f><v>205.75</v>",
         {"<f aca=\"false\">ROUND(O5*20/120,2)</f>", "<f/><v>205.75</v>"}},
        {"xl/sharedStrings.xml",
         "count=\"44\" uniqueCount=\"41\"",
         {"count=\"4294967295\" uniqueCount=\"4294967295\"", "count=\"44\" uniqueCount=\"-1\"",
          "count=\"44\" uniqueCount=\"99999999999999999999\"", "count=\"0\" uniqueCount=\"0\""}},
        {"xl/sharedStrings.xml",
         "<si><t xml:space=\"preserve\">1</t></si>",
         {"<si><si><t>1</t></si></si>", "<si><t>_xD800_</t></si>", "<si><t>_x</t></si>",
          "<si><t>_xZZZZ_</t></si>", "<si><r><t>a</t></r><rPh><t>b</t></rPh></si>", "<si/>",
          "<t>1</t>"}},
        {"xl/styles.xml",
         "<cellXfs count=\"4\">",
         {"<cellXfs count=\"999999999\">", "<cellXfs count=\"-1\">", "<cellXfs>"}},
        {"xl/styles.xml",
         "formatCode=\"dd\\.mm\\.yyyy\"",
         {"formatCode=\"\"", "formatCode=\"[$-F800]dddd&quot;\"", "formatCode=\"[[[[[[\""}},
        {"xl/styles.xml", "numFmtId=\"165\"", {"numFmtId=\"-5\"", "numFmtId=\"4294967295\""}},
        {"xl/workbook.xml", "date1904=\"false\"", {"date1904=\"maybe\"", "date1904=\"1\""}},
        {"xl/workbook.xml", "r:id=\"rId2\"", {"r:id=\"rId99\"", "r:id=\"\"", "r:id=\"rId1\""}},
        {"xl/_rels/workbook.xml.rels",
         "Target=\"worksheets/sheet1.xml\"",
         {"Target=\"../../../../etc/passwd\"", "Target=\"/xl/worksheets/sheet1.xml\"",
          "Target=\"http://example.com/sheet.xml\"", "Target=\"worksheets/missing.xml\"",
          "Target=\"\"", "Target=\"sharedStrings.xml\""}},
        {"xl/_rels/workbook.xml.rels",
         "Target=\"styles.xml\"",
         {"Target=\"sharedStrings.xml\"", "Target=\"worksheets/sheet1.xml\""}},
        {"xl/_rels/workbook.xml.rels",
         "Target=\"sharedStrings.xml\"",
         {"Target=\"worksheets/sheet1.xml\"", "Target=\"styles.xml\""}},
        {"_rels/.rels",
         "Target=\"xl/workbook.xml\"",
         {"Target=\"xl/missing.xml\"", "Target=\"xl/worksheets/sheet1.xml\""}},
    };
    // Each To replaces only the first occurrence of its From, giving one copy per replacement.
    for (const Edit& e : edits)
        for (const char* to : e.To)
            cases.Add(QStringLiteral("%1: %2 -> %3")
                          .arg(QLatin1String(e.Part), QLatin1String(e.From), QLatin1String(to)),
                      WithPart(parts, QString::fromLatin1(e.Part),
                               [&](const QByteArray& x) { return ReplaceFirst(x, e.From, to); }));
    // Many overlapping merged areas over the whole sheet.
    cases.Add(QStringLiteral("a thousand whole-sheet merged areas"),
              WithPart(parts, QStringLiteral("xl/worksheets/sheet1.xml"), [](const QByteArray& x) {
                  return ReplaceFirst(
                      x, "<mergeCell ref=\"A1:T1\"/>",
                      QByteArray("<mergeCell ref=\"A1:XFD1048576\"/>").repeated(1000));
              }));
}

// ---- .ods -----------------------------------------------------------------------------------

const char* const kOdsParts[] = {"mimetype", "content.xml", "META-INF/manifest.xml"};

// Damage inside the parts of an .ods: generic breakage of the parts the reader reads, then edits
// of what it interprets (the type, value-types and values, repeat and span counts, paragraphs).
void AddOdsPartDamage(Cases& cases, const QString& markerPath) {
    const ZipParts parts = ReadZipParts(cases.Original());
    const QByteArray marker = QUrl::fromLocalFile(markerPath).toEncoded();
    // The first text paragraph of content.xml, where references are placed.
    const QByteArray firstText = "<text:p>Книга покупок</text:p>";
    // The mimetype part is not XML, so it gets its own edits below.
    for (const char* p : {"content.xml", "META-INF/manifest.xml"}) {
        const QString part = QString::fromLatin1(p);
        const bool content = part == QLatin1String("content.xml");
        auto add = [&](const char* what, const std::function<QByteArray(const QByteArray&)>& edit) {
            cases.Add(QStringLiteral("%1: %2").arg(part, QLatin1String(what)),
                      WithPart(parts, part, edit));
        };
        auto withReference = [&](const QByteArray& x, const QByteArray& ref) {
            return content ? ReplaceFirst(x, firstText, "<text:p>" + ref + "</text:p>")
                           : QByteArray(x).insert(AfterRootTag(x), ref);
        };
        add("empty", [](const QByteArray&) { return QByteArray(); });
        add("first half", [](const QByteArray& x) { return x.left(x.size() / 2); });
        add("not XML", [](const QByteArray&) { return QByteArray("\xFF\xFE\x00<garbage", 11); });
        add("invalid UTF-8", [](const QByteArray& x) {
            return QByteArray(x).insert(AfterRootTag(x), "\xC3\x28\xFF");
        });
        add("unclosed element",
            [](const QByteArray& x) { return QByteArray(x).insert(x.size() / 2, "<x"); });
        add("deep nesting", [](const QByteArray& x) {
            return QByteArray(x).insert(AfterRootTag(x), QByteArray("<x>").repeated(5000) +
                                                             QByteArray("</x>").repeated(5000));
        });
        add("entity expansion", [&](const QByteArray& x) {
            return WithDoctype(withReference(x, "&e;"),
                               "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
                               "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                               "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                               "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                               "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>");
        });
        add("external entity", [&](const QByteArray& x) {
            return WithDoctype(withReference(x, "&ext;"),
                               "<!DOCTYPE r [<!ENTITY ext SYSTEM \"" + marker + "\">]>");
        });
    }
    // An empty type, another OpenDocument type, and bytes that are not text.
    for (const char* type : {"", "application/vnd.oasis.opendocument.text", "\xFF\xFE garbage"})
        cases.Add(QStringLiteral("mimetype: \"%1\"").arg(QString::fromUtf8(type)),
                  WithPart(parts, QStringLiteral("mimetype"),
                           [&](const QByteArray&) { return QByteArray(type); }));
    cases.Add(QStringLiteral("mimetype: a megabyte"),
              WithPart(parts, QStringLiteral("mimetype"),
                       [](const QByteArray&) { return QByteArray(1 << 20, 'a'); }));
    cases.Add(QStringLiteral("manifest: encryption data"),
              WithPart(parts, QStringLiteral("META-INF/manifest.xml"),
                       [](const QByteArray& x) {
                           // Closes content.xml's file entry with an encryption-data child, then
                           // opens a new entry carrying the rest of the attributes. The content is
                           // then marked encrypted and has to be refused.
                           return ReplaceFirst(
                               x, "manifest:full-path=\"content.xml\" ",
                               "manifest:full-path=\"content.xml\"><manifest:encryption-"
                               "data/></manifest:file-entry><manifest:file-entry ");
                       }),
              Expect::Fails);

    struct Edit {
        const char* From;
        std::vector<const char*> To;
    };
    // Each From is an exact text of the fixture. The replacements give spans and repeats at or
    // past the grid's size, values a number cannot hold, nested paragraphs, and a sheet cut short
    // or moved out of the spreadsheet.
    const Edit edits[] = {
        {"table:number-columns-spanned=\"20\" table:number-rows-spanned=\"1\"",
         {"table:number-columns-spanned=\"99999999999\" table:number-rows-spanned=\"99999999999\"",
          "table:number-columns-spanned=\"0\" table:number-rows-spanned=\"-1\"",
          "table:number-columns-spanned=\"x\" table:number-rows-spanned=\"\"",
          "table:number-columns-spanned=\"16384\" table:number-rows-spanned=\"1048576\" "
          "table:number-columns-repeated=\"16384\""}},
        {"<table:covered-table-cell table:number-columns-repeated=\"13\"/>",
         {"<table:covered-table-cell table:number-columns-repeated=\"99999999999999999999\"/>",
          "<table:covered-table-cell table:number-columns-repeated=\"16384\" "
          "office:value-type=\"float\" office:value=\"1\"/>",
          "<table:covered-table-cell/>"}},
        {"<table:table-row table:style-name=\"ro1\"><table:table-cell office:value-type=\"float\" "
         "office:value=\"1\" calcext:value-type=\"float\"><text:p>1</text:p>",
         {"<table:table-row table:number-rows-repeated=\"1048576\"><table:table-cell "
          "office:value-type=\"float\" office:value=\"1\"><text:p>1</text:p>",
          "<table:table-row table:number-rows-repeated=\"1000000\"><table:table-cell "
          "office:value-type=\"float\" office:value=\"1\" table:number-columns-spanned=\"2\">"
          "<text:p>1</text:p>",
          "<table:table-row table:number-rows-repeated=\"0\"><table:table-cell><text:p>1</text:p>",
          "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"1e999\">"
          "<text:p>1</text:p>",
          "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"nan\">"
          "<text:p>1</text:p>",
          "<table:table-row><table:table-cell office:value-type=\"date\" "
          "office:date-value=\"99999-99-99T99:99:99\"><text:p>1</text:p>",
          "<table:table-row><table:table-cell office:value-type=\"time\" "
          "office:time-value=\"PT99999999999999999999H\"><text:p>1</text:p>",
          "<table:table-row><table:table-cell office:value-type=\"boolean\" "
          "office:boolean-value=\"maybe\"><text:p>1</text:p>",
          "<table:table-row><table:table-cell office:value-type=\"zz\"><text:p>1</text:p>",
          "<table:table-row><table:table-cell office:value-type=\"string\"><text:p><text:s "
          "text:c=\"999999999999\"/></text:p>"}},
        {"<text:p>12 от 14.03.2021</text:p>",
         {"<text:p><text:span><text:span><text:a>12</text:a></text:span></text:span></text:p>",
          "<text:p><text:p>12</text:p></text:p>", "<text:p>1<text:s text:c=\"-1\"/>2</text:p>",
          "<table:table><table:table-row><table:table-cell office:value-type=\"string\"><text:p>"
          "x</text:p></table:table-cell></table:table-row></table:table>"}},
        {"office:date-value=\"2021-03-14\"",
         {"office:date-value=\"\"", "office:date-value=\"-2021-03-14\"",
          "office:date-value=\"2021-03-14T25:00:00\"", "office:date-value=\"2021-13-01\""}},
        {"</table:table><table:table table:name=\"Справка\"",
         {"", "</table:table></office:spreadsheet><table:table table:name=\"Справка\""}},
    };
    // The ODS edits all apply to content.xml, each one to the first occurrence of its From.
    for (const Edit& e : edits)
        for (const char* to : e.To)
            cases.Add(QStringLiteral("content.xml: %1 -> %2")
                          .arg(QString::fromUtf8(e.From), QString::fromUtf8(to)),
                      WithPart(parts, QStringLiteral("content.xml"),
                               [&](const QByteArray& x) { return ReplaceFirst(x, e.From, to); }));
}

// ---- the tests ------------------------------------------------------------------------------

TEST(DamagedWorkbook, CompoundFileDamageEndsCleanly) {
    // The workbook stream in the mini stream, then in regular sectors.
    for (const char* file : {"cfb/lo-purchase-book.xls", "xls/lo-purchase-book.xls"}) {
        const QByteArray original = ReadFixture(QString::fromLatin1(file));
        // The map is read once from the undamaged bytes; every damage offset comes from it.
        const CfbMap map = CfbMap::Read(original);
        Cases cases(original);
        AddHeaderDamage(cases, map);
        AddChainDamage(cases, map);
        AddDirectoryDamage(cases, map);
        ExpectCleanEnds(QString::fromLatin1(file), cases.Take(), Via::Native);
    }
    // An .xls workbook read with the automation semantics shares the native reader: its header
    // damage is enough to show that the automation source fails the same clean way.
    const QByteArray original = ReadFixture(QStringLiteral("xlsx/lo-book-1c.xls"));
    Cases cases(original);
    // Only header damage is added, since the chains and records take the same native path.
    AddHeaderDamage(cases, CfbMap::Read(original));
    ExpectCleanEnds(QStringLiteral("xlsx/lo-book-1c.xls"), cases.Take(), Via::Automation);
}

TEST(DamagedWorkbook, RecordDamageEndsCleanly) {
    // The last fixture is encrypted, so its record damage reaches the FILEPASS fields too.
    for (const char* file : {"xls/lo-purchase-book.xls", "xls/gnumeric-purchase-book.xls",
                             "xls/lo-formula-column.xls", "cfb/lo-encrypted-default.xls"}) {
        const QByteArray original = ReadFixture(QString::fromLatin1(file));
        Cases cases(original);
        AddRecordDamage(cases, CfbMap::Read(original));
        ExpectCleanEnds(QString::fromLatin1(file), cases.Take(), Via::Native);
    }
}

TEST(DamagedWorkbook, ZipDamageEndsCleanly) {
    Cases cases(ReadFixture(QStringLiteral("xlsx/lo-book.xlsx")));
    // The copy damages headers of every part the reader reads, and flips data bytes in the two
    // largest.
    AddZipDamage(cases, std::vector<const char*>(std::begin(kParts), std::end(kParts)),
                 {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml"});
    ExpectCleanEnds(QStringLiteral("xlsx/lo-book.xlsx"), cases.Take(), Via::Automation);
}

TEST(DamagedWorkbook, OdsZipDamageEndsCleanly) {
    Cases cases(ReadFixture(QStringLiteral("ods/lo-book.ods")));
    AddZipDamage(cases, std::vector<const char*>(std::begin(kOdsParts), std::end(kOdsParts)),
                 {"content.xml"});
    ExpectCleanEnds(QStringLiteral("ods/lo-book.ods"), cases.Take(), Via::Automation);
}

// External entities are never loaded: the marker file's text must not reach a cell.
TEST(DamagedWorkbook, OdsPartDamageEndsCleanly) {
    // The marker file lives in its own temporary folder; a damaged part refers to it as an
    // external entity.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString markerPath = dir.filePath(QStringLiteral("marker.txt"));
    QFile marker(markerPath);
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write(kMarker);
    marker.close();
    Cases cases(ReadFixture(QStringLiteral("ods/lo-book.ods")));
    AddOdsPartDamage(cases, markerPath);
    ExpectCleanEnds(QStringLiteral("ods/lo-book.ods"), cases.Take(), Via::Automation);
}

// External entities are never loaded: the marker file's text must not reach a cell.
TEST(DamagedWorkbook, XmlPartDamageEndsCleanly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString markerPath = dir.filePath(QStringLiteral("marker.txt"));
    QFile marker(markerPath);
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write(kMarker);
    marker.close();
    Cases cases(ReadFixture(QStringLiteral("xlsx/lo-book.xlsx")));
    AddXmlDamage(cases, markerPath);
    ExpectCleanEnds(QStringLiteral("xlsx/lo-book.xlsx"), cases.Take(), Via::Automation);
}

// Inputs whose cost would grow with what they declare or cover: eight sheets of whole-grid merged
// areas in a few dozen kilobytes; a shared-string table that declares more strings than the
// reader keeps. Each ends within the suite's memory cap and hang wall.
TEST(DamagedWorkbook, HostileSizesEndCleanly) {
    {
        const QByteArray original = ReadFixture(QStringLiteral("xls/lo-purchase-book.xls"));
        Cases cases(original);
        using namespace orv::xls::test;
        // The merged-cell record holds a count of 1000, then 1000 areas of first row, last row,
        // first column and last column. Each area is rows 0 to 65535 by columns 0 to 255, the
        // whole grid, in 8002 bytes of data.
        QByteArray globals, sheets, merged = Bytes().u16(1000).B;
        for (int i = 0; i < 1000; ++i) merged += Bytes().u16(0).u16(65535).u16(0).u16(255).B;
        for (int s = 0; s < 8; ++s) {
            globals += BoundSheet(QStringLiteral("S%1").arg(s));
            // Each sheet holds a BOF, one number cell, the merged-cell record and an EOF.
            sheets += Bof() + Number(0, 0, 0, 1) + Rec(0x00E5, merged) + Eof();
        }
        cases.Add(QStringLiteral("eight sheets of whole-grid merged areas"),
                  CompoundFile(Bof() + globals + Eof() + sheets));
        ExpectCleanEnds(QStringLiteral("xls/lo-purchase-book.xls"), cases.Take(), Via::Native);
    }
    const QByteArray original = ReadFixture(QStringLiteral("xlsx/lo-book.xlsx"));
    const ZipParts parts = ReadZipParts(original);
    Cases cases(original);
    const QByteArray sst =
        "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/"
        "spreadsheetml/2006/main\" ";
    // The table declares 16,000,001 strings but holds one; the read has to fail within the memory
    // cap.
    cases.Add(
        QStringLiteral("16,000,001 shared strings declared"),
        WithPart(parts, QStringLiteral("xl/sharedStrings.xml"),
                 [&](const QByteArray&) {
                     return sst +
                            "count=\"16000001\" uniqueCount=\"16000001\"><si><t>1</t></si></sst>";
                 }),
        Expect::Fails);
    ExpectCleanEnds(QStringLiteral("xlsx/lo-book.xlsx"), cases.Take(), Via::Automation);
}

}  // namespace
}  // namespace orv
