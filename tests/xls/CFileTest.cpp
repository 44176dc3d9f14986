#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "CFileTestWriter.h"
#include "common/CodePage.h"
#include "xls/CFile.h"

using namespace orv::xls;
using orv::xls::testing::CfbWriter;

namespace {

const char* const kOpenDocfile =
    "Can not open a file (probably it is already opened or does not exist)";

// Bytes that differ from position to position, so a misplaced sector shows.
QByteArray Pattern(int size, int seed) {
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i) b[i] = char((i * 7 + seed * 13 + i / 251) & 0xFF);
    return b;
}

QByteArray ReadAll(TCFileStream& s) {
    QByteArray out(s.Size(), '\0');
    s.SetPosition(0);
    if (!out.isEmpty()) {
        EXPECT_EQ(s.Read(out.data(), int32_t(out.size())), out.size());
    }
    return out;
}

TCFileStream* StreamAt(TCFileStorage* storage, const char* name) {
    return dynamic_cast<TCFileStream*>(storage->FindItem(name));
}

TCFileStorage* StorageAt(TCFileStorage* storage, const char* name) {
    return dynamic_cast<TCFileStorage*>(storage->FindItem(name));
}

// Opens bytes as a file on disk, the way the reader opens a workbook.
class CFileFixture : public ::testing::Test {
protected:
    std::unique_ptr<TCFile> OpenFile(const QByteArray& bytes) {
        const QString path = dir.filePath("c.xls");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        return std::make_unique<TCFile>(cfCreateFromFile, path);
    }

    // The open fails with code (and its fixed message); returns the detail for further checks.
    std::string ExpectOpenFails(const QByteArray& bytes, TCFileErrorCode code) {
        try {
            OpenFile(bytes);
        } catch (const ECFileError& e) {
            EXPECT_EQ(e.ErrorCode(), code) << e.Detail();
            EXPECT_STREQ(e.what(), CFileErrorText(code));
            return e.Detail();
        }
        ADD_FAILURE() << "opened";
        return {};
    }

    QTemporaryDir dir;
};

// One container of each sector size holding everything the tree can hold.
struct Sample {
    CfbWriter writer;
    QByteArray big = Pattern(10000, 1);    // in the FAT
    QByteArray small = Pattern(100, 2);    // in the mini stream
    QByteArray edge = Pattern(4095, 3);    // the largest mini stream size
    QByteArray cutoff = Pattern(4096, 4);  // the smallest FAT size
    QByteArray nested = Pattern(700, 5);
    QByteArray bytes;

    explicit Sample(int version) : writer(version, "R") {
        writer.AddStream(CfbWriter::kRoot, "Workbook", big);
        writer.AddStream(CfbWriter::kRoot, "\x05SummaryInformation", small);
        writer.AddStream(CfbWriter::kRoot, "Edge", edge);
        writer.AddStream(CfbWriter::kRoot, "Cutoff", cutoff);
        writer.AddStream(CfbWriter::kRoot, "Empty", {});
        const int sub = writer.AddStorage(CfbWriter::kRoot, "_VBA_PROJECT_CUR");
        writer.AddStream(sub, "Workbook", nested);
        writer.AddStorage(sub, "VBA");
        bytes = writer.Build();
    }
};

}  // namespace

// ---- Opening valid containers ----

TEST_F(CFileFixture, BuildsTheTreeAndReadsEveryStreamOfBothSectorSizes) {
    for (int version : {3, 4}) {
        SCOPED_TRACE(version);
        Sample s(version);
        auto file = OpenFile(s.bytes);
        TCFileStorage* root = file->Root();
        EXPECT_EQ(root->Name(), QByteArray("Root Entry"));
        EXPECT_EQ(file->Name(), dir.filePath("c.xls"));
        EXPECT_TRUE(file->LockBytes().isEmpty());
        ASSERT_EQ(root->Count(), 6);
        EXPECT_EQ(ReadAll(*StreamAt(root, "Workbook")), s.big);
        EXPECT_EQ(ReadAll(*StreamAt(root, "\x05SummaryInformation")), s.small);
        EXPECT_EQ(ReadAll(*StreamAt(root, "Edge")), s.edge);
        EXPECT_EQ(ReadAll(*StreamAt(root, "Cutoff")), s.cutoff);
        EXPECT_EQ(StreamAt(root, "Empty")->Size(), 0);

        TCFileStorage* sub = StorageAt(root, "_VBA_PROJECT_CUR");
        ASSERT_NE(sub, nullptr);
        ASSERT_EQ(sub->Count(), 2);
        EXPECT_EQ(ReadAll(*StreamAt(sub, "Workbook")), s.nested);
        TCFileStorage* vba = StorageAt(sub, "VBA");
        ASSERT_NE(vba, nullptr);
        EXPECT_EQ(vba->Count(), 0);
        EXPECT_EQ(vba->GetItem(0), nullptr);
    }
}

// Children come in the directory's order (name length, then upper-cased name).
TEST_F(CFileFixture, ChildrenInDirectoryOrder) {
    CfbWriter w;
    for (const char* name : {"Workbook", "b", "CompObj", "a", "Ole",
                             "\x01"
                             "Ole10Native"})
        w.AddStream(CfbWriter::kRoot, name, "x");
    auto file = OpenFile(w.Build());
    QList<QByteArray> names;
    for (int i = 0; i < file->Root()->Count(); ++i) names << file->Root()->GetItem(i)->Name();
    EXPECT_EQ(names, (QList<QByteArray>{"a", "b", "Ole", "CompObj", "Workbook",
                                        "\x01"
                                        "Ole10Native"}));
    EXPECT_EQ(file->Root()->GetItem(-1), nullptr);
    EXPECT_EQ(file->Root()->GetItem(6), nullptr);
}

TEST_F(CFileFixture, FindItemIgnoresCaseAndLooksOnlyAtDirectChildren) {
    CfbWriter w;
    w.AddStream(CfbWriter::kRoot, "Workbook", "wb");
    w.AddStream(CfbWriter::kRoot, QString::fromUtf8("Лист"), "cyr");
    const int sub = w.AddStorage(CfbWriter::kRoot, "Sub");
    w.AddStream(sub, "Book", "inner");
    auto file = OpenFile(w.Build());
    TCFileStorage* root = file->Root();

    for (const char* name : {"Workbook", "workbook", "WORKBOOK", "wOrKbOoK"})
        EXPECT_EQ(root->FindItem(name), root->FindItem("Workbook")) << name;
    ASSERT_NE(root->FindItem("Workbook"), nullptr);
    // Names are 8-bit text in the ANSI code page; Cyrillic letters compare without case too.
    const QByteArray upper = orv::EncodeCp1251(QString::fromUtf8("ЛИСТ"));
    ASSERT_NE(root->FindItem(upper), nullptr);
    EXPECT_EQ(root->FindItem(upper)->Name(), orv::EncodeCp1251(QString::fromUtf8("Лист")));
    EXPECT_EQ(root->FindItem("Book"), nullptr);
    EXPECT_EQ(root->FindItem("Workboo"), nullptr);
    EXPECT_NE(StorageAt(root, "SUB")->FindItem("book"), nullptr);
}

// A container with more than 109 FAT sectors keeps the rest of the FAT list in DIFAT sectors.
TEST_F(CFileFixture, LargeContainerWithDifatSectors) {
    CfbWriter w;
    const QByteArray big = Pattern(7500000, 9);
    w.AddStream(CfbWriter::kRoot, "Workbook", big);
    const QByteArray bytes = w.Build();
    ASSERT_FALSE(w.DifatSectors().empty());
    auto file = OpenFile(bytes);
    TCFileStream* s = StreamAt(file->Root(), "Workbook");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(ReadAll(*s), big);
}

// A FAT sector count the file cannot hold (fuzzed headers in the wild): the FAT sectors the
// header lists are read, as other readers do.
TEST_F(CFileFixture, FatCountBeyondTheFileTakesTheListedSectors) {
    CfbWriter w;
    w.AddStream(CfbWriter::kRoot, "Workbook", Pattern(5000, 1));
    QByteArray bytes = w.Build();
    CfbWriter::Put32(bytes, 44, 8388610);
    auto file = OpenFile(bytes);
    TCFileStream* s = StreamAt(file->Root(), "Workbook");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(ReadAll(*s), Pattern(5000, 1));
}

// Storages nested thousands deep are built and freed without recursion.
TEST_F(CFileFixture, DeeplyNestedStorages) {
    CfbWriter w;
    int parent = CfbWriter::kRoot;
    for (int i = 0; i < 20000; ++i) parent = w.AddStorage(parent, "S");
    w.AddStream(parent, "Deep", "bottom");
    auto file = OpenFile(w.Build());
    TCFileStorage* at = file->Root();
    for (int i = 0; i < 20000; ++i) at = StorageAt(at, "S");
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(ReadAll(*StreamAt(at, "Deep")), QByteArray("bottom"));
}

// A file whose last sector is cut short reads the missing bytes as zeros.
TEST_F(CFileFixture, ShortLastSectorIsPadded) {
    CfbWriter w;
    w.AddStream(CfbWriter::kRoot, "A", Pattern(5000, 1));
    QByteArray bytes = w.Build();
    // The FAT is the last sector; the file ends in its middle, past the entries in use.
    bytes.chop(300);
    auto file = OpenFile(bytes);
    EXPECT_EQ(ReadAll(*StreamAt(file->Root(), "A")), Pattern(5000, 1));
}

// A stream is read from the file in runs of sectors that follow each other there: a stream
// larger than one run, and one whose chain jumps back and forth in the file, read whole.
TEST_F(CFileFixture, LargeAndScatteredStreamsReadFromTheFile) {
    CfbWriter w;
    w.AddStream(CfbWriter::kRoot, "Big", Pattern(700000, 1));
    w.AddStream(CfbWriter::kRoot, "Scattered", Pattern(3000, 2));
    QByteArray bytes = w.Build();
    // "Scattered" takes six sectors in a row from its start: its chain becomes 0 3 2 1 4 5.
    const uint32_t first = uint32_t(700000 / 512 + 1);
    const uint32_t order[] = {0, 3, 2, 1, 4, 5};
    const QByteArray before = bytes;
    for (int i = 0; i < 6; ++i) {
        const uint32_t sector = first + order[i];
        // The i-th 512 bytes of the stream go to the i-th sector of the chain.
        bytes.replace(qsizetype(w.SectorOffset(sector)), 512,
                      before.mid(qsizetype(w.SectorOffset(first + uint32_t(i))), 512));
        const uint32_t next = i + 1 < 6 ? first + order[i + 1] : CfbWriter::kEndOfChain;
        CfbWriter::Put32(bytes, w.SectorOffset(w.FatSectors()[sector / 128]) + 4 * (sector % 128),
                         next);
    }
    auto file = OpenFile(bytes);
    EXPECT_EQ(ReadAll(*StreamAt(file->Root(), "Big")), Pattern(700000, 1));
    EXPECT_EQ(ReadAll(*StreamAt(file->Root(), "Scattered")), Pattern(3000, 2));
}

// A file cut after it was opened (another program saving over it) fails the read of what is
// gone; no stream reads short without a word.
TEST_F(CFileFixture, FileCutAfterOpeningFailsTheRead) {
    CfbWriter w;
    w.AddStream(CfbWriter::kRoot, "Workbook", Pattern(20000, 1));
    auto file = OpenFile(w.Build());
    ASSERT_TRUE(QFile::resize(dir.filePath("c.xls"), 512 * 10));
    QByteArray out(20000, '\0');
    try {
        StreamAt(file->Root(), "Workbook")->Read(out.data(), int32_t(out.size()));
        ADD_FAILURE() << "read";
    } catch (const ECFileError& e) {
        EXPECT_EQ(e.ErrorCode(), ECFILE_OPEN_STREAM);
        EXPECT_FALSE(e.Detail().empty());
    }
}

// Writers may record the mini stream's size up to the end of the last small stream rather than
// of its last mini sector.
TEST_F(CFileFixture, MiniStreamSizeWithinTheLastMiniSector) {
    CfbWriter w;
    w.AddStream(CfbWriter::kRoot, "A", Pattern(100, 1));
    QByteArray bytes = w.Build();
    CfbWriter::Put32(bytes, w.DirEntryOffset(0) + 120, 100);
    auto file = OpenFile(bytes);
    EXPECT_EQ(ReadAll(*StreamAt(file->Root(), "A")), Pattern(100, 1));
}

TEST(CFileStream, CopiesAStreamIntoMemory) {
    Sample s(3);
    QBuffer buffer;
    buffer.setData(s.bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    buffer.seek(1000);  // copied from the start whatever the position
    auto file = TCFile::CreateFromStream(buffer);
    EXPECT_EQ(file->LockBytes(), s.bytes);
    EXPECT_TRUE(file->Name().isEmpty());
    EXPECT_EQ(ReadAll(*StreamAt(file->Root(), "Workbook")), s.big);

    QBuffer junk;
    junk.setData(QByteArray("PK\x03\x04 not a compound file"));
    try {
        TCFile::CreateFromStream(junk);
        FAIL() << "opened";
    } catch (const ECFileError& e) {
        EXPECT_EQ(e.ErrorCode(), ECFILE_CREATE_DOCFILE);
        EXPECT_STREQ(e.what(), "Can not create a file");
    }
}

// ---- Read primitives ----

TEST(CFileStream, ReadPrimitivesAtTheEnd) {
    CfbWriter w;
    w.AddStream(CfbWriter::kRoot, "S", QByteArray::fromHex("0102030405"));
    auto file = TCFile::CreateFromBytes(w.Build());
    TCFileStream& s = *StreamAt(file->Root(), "S");

    uint16_t word = 0;
    uint32_t dword = 0;
    EXPECT_TRUE(s.ReadWord(word));
    EXPECT_EQ(word, 0x0201);
    EXPECT_FALSE(s.ReadDWord(dword));  // only 3 bytes left: not a full read
    EXPECT_EQ(s.Position(), 5);

    s.SetPosition(3);
    uint8_t buf[8] = {};
    EXPECT_TRUE(s.ReadBytes(buf, 8));  // a short read still succeeds
    EXPECT_EQ(buf[0], 4);
    EXPECT_EQ(buf[1], 5);
    EXPECT_EQ(s.Read(buf, 8), 0);  // at the end
    EXPECT_FALSE(s.ReadBytes(buf, 8));
    s.SetPosition(0);
    EXPECT_FALSE(s.ReadBytes(nullptr, 8));
    EXPECT_EQ(s.Read(buf, 3), 3);
    s.SetPosition(4);
    EXPECT_FALSE(s.ReadWord(word));
    EXPECT_EQ(word, 0x0201);
}

TEST(CFileStream, SeekOriginsAndPosition) {
    CfbWriter w;
    w.AddStream(CfbWriter::kRoot, "S", Pattern(6000, 1));
    auto file = TCFile::CreateFromBytes(w.Build());
    TCFileStream& s = *StreamAt(file->Root(), "S");
    EXPECT_EQ(s.Seek(100, 0), 100);
    EXPECT_EQ(s.Seek(50, 1), 150);
    EXPECT_EQ(s.Seek(-10, 2), 5990);
    EXPECT_EQ(s.Size(), 6000);
    EXPECT_EQ(s.Position(), 5990);  // Size does not move the position
    uint8_t b = 0;
    EXPECT_EQ(s.Read(&b, 1), 1);
    EXPECT_EQ(b, uint8_t(Pattern(6000, 1)[5990]));
    EXPECT_EQ(s.Seek(-1, 0), 5991);  // before the start: unchanged
    EXPECT_EQ(s.Seek(10, 2), 6010);  // past the end is allowed; reads give nothing
    EXPECT_EQ(s.Read(&b, 1), 0);

    try {
        s.SetPosition(-5);
        FAIL() << "set";
    } catch (const ECFileError& e) {
        EXPECT_EQ(e.ErrorCode(), ECFILE_STREAM_SETPOSITION);
        EXPECT_STREQ(e.what(), "Can not set stream position");
    }
    s.SetPosition(512);
    EXPECT_EQ(s.Position(), 512);
}

// ---- Refused containers ----

TEST(CFileError, CodesAndMessages) {
    const struct {
        TCFileErrorCode code;
        int number;
        const char* text;
    } cases[] = {
        {ECFILE_CREATE_DOCFILE, 0, "Can not create a file"},
        {ECFILE_CREATE_STREAM, 1, "Can not create a stream"},
        {ECFILE_CREATE_STORAGE, 2, "Can not create a storage"},
        {ECFILE_OPEN_DOCFILE, 3, kOpenDocfile},
        {ECFILE_OPEN_STREAM, 4, "Can not open a stream"},
        {ECFILE_OPEN_STORAGE, 5, "Can not open a storage"},
        {ECFILE_STREAM_SETPOSITION, 6, "Can not set stream position"},
        {ECFILE_COMMIT_STORAGE, 7, "Can not commit a storage"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(int(c.code), c.number);
        const ECFileError e(c.code, "detail");
        EXPECT_EQ(e.ErrorCode(), c.code);
        EXPECT_STREQ(e.what(), c.text);
        EXPECT_EQ(e.Message(), QString::fromLatin1(c.text));
        EXPECT_EQ(e.Detail(), "detail");
    }
}

TEST_F(CFileFixture, MissingFileAndWritingModes) {
    try {
        TCFile(cfCreateFromFile, dir.filePath("absent.xls"));
        FAIL() << "opened";
    } catch (const ECFileError& e) {
        EXPECT_EQ(e.ErrorCode(), ECFILE_OPEN_DOCFILE);
    }
    try {
        TCFile(cfCreateFromFile, dir.path());  // a folder
        FAIL() << "opened";
    } catch (const ECFileError& e) {
        EXPECT_EQ(e.ErrorCode(), ECFILE_OPEN_DOCFILE);
    }
    for (TCFileCreateMode mode : {cfCreateNew, cfCreateNewInMemory}) {
        try {
            TCFile(mode, dir.filePath("new.xls"));
            FAIL() << "created";
        } catch (const ECFileError& e) {
            EXPECT_EQ(e.ErrorCode(), ECFILE_CREATE_DOCFILE);
        }
        EXPECT_FALSE(QFile::exists(dir.filePath("new.xls")));
    }
}

TEST_F(CFileFixture, FilesThatAreNotCompoundFiles) {
    QByteArray zip("PK\x03\x04\x14\x00\x06\x00", 8);
    zip.append(Pattern(2000, 1));
    const QByteArray cases[] = {
        {},                                              // empty
        QByteArray("1;2;3\r\n4;5;6\r\n").repeated(100),  // a CSV under an .xls name
        zip,                                             // an .xlsx package
        Sample(3).bytes.left(511),                       // shorter than a header
        Sample(4).bytes.left(3000),                      // a version 4 header cut short
    };
    for (const QByteArray& bytes : cases) ExpectOpenFails(bytes, ECFILE_OPEN_DOCFILE);
}

// Damage to one field of a valid container; each must be refused with its code.
TEST_F(CFileFixture, InconsistentContainersAreRefused) {
    struct Case {
        const char* what;
        TCFileErrorCode code;
        std::function<void(CfbWriter&, QByteArray&)> damage;
    };
    auto header32 = [](uint64_t at, uint32_t v) {
        return [at, v](CfbWriter&, QByteArray& b) { CfbWriter::Put32(b, at, v); };
    };
    const Case cases[] = {
        {"byte order", ECFILE_OPEN_DOCFILE, header32(28, 0xFEFF)},
        {"version 3 with 4096-byte sectors", ECFILE_OPEN_DOCFILE, header32(30, 0x0006000C)},
        {"mini stream cutoff", ECFILE_OPEN_DOCFILE, header32(56, 512)},
        {"no FAT", ECFILE_OPEN_DOCFILE, header32(44, 0)},
        {"FAT sector outside the file", ECFILE_OPEN_DOCFILE, header32(76, 5000)},
        {"directory start outside the file", ECFILE_OPEN_DOCFILE, header32(48, 0xFFFFFFF0)},
        {"directory chain loops", ECFILE_OPEN_DOCFILE,
         [](CfbWriter& w, QByteArray& b) {
             CfbWriter::Put32(b, w.FatEntryOffset(w.DirStart()), w.DirStart());
         }},
        {"first entry is not the root", ECFILE_OPEN_DOCFILE,
         [](CfbWriter& w, QByteArray& b) { b[int(w.DirEntryOffset(0) + 66)] = 1; }},
        {"sibling tree loops to itself", ECFILE_OPEN_DOCFILE,
         [](CfbWriter& w, QByteArray& b) { CfbWriter::Put32(b, w.DirEntryOffset(1) + 72, 1); }},
        {"child index outside the directory", ECFILE_OPEN_DOCFILE,
         [](CfbWriter& w, QByteArray& b) { CfbWriter::Put32(b, w.DirEntryOffset(0) + 76, 999); }},
        {"child is an unused entry", ECFILE_OPEN_DOCFILE,
         [](CfbWriter& w, QByteArray& b) { CfbWriter::Put32(b, w.DirEntryOffset(0) + 76, 7); }},
        {"stream chain loops (FAT loop)", ECFILE_OPEN_STREAM,
         [](CfbWriter& w, QByteArray& b) {
             const uint32_t s = w.StartSector(1);
             CfbWriter::Put32(b, w.FatEntryOffset(s + 3), s);
         }},
        {"stream chain leaves the file", ECFILE_OPEN_STREAM,
         [](CfbWriter& w, QByteArray& b) {
             CfbWriter::Put32(b, w.FatEntryOffset(w.StartSector(1) + 2), 70000);
         }},
        {"stream chain shorter than its size", ECFILE_OPEN_STREAM,
         [](CfbWriter& w, QByteArray& b) {
             CfbWriter::Put32(b, w.FatEntryOffset(w.StartSector(1) + 2), CfbWriter::kEndOfChain);
         }},
        {"stream chain runs through the directory", ECFILE_OPEN_STREAM,
         [](CfbWriter& w, QByteArray& b) {
             CfbWriter::Put32(b, w.FatEntryOffset(w.StartSector(1) + 2), w.DirStart());
         }},
        {"stream size beyond 2 GB", ECFILE_OPEN_STREAM,
         [](CfbWriter& w, QByteArray& b) {
             CfbWriter::Put32(b, w.DirEntryOffset(1) + 120, 0x90000000);
         }},
        {"two streams share sectors", ECFILE_OPEN_STREAM,
         [](CfbWriter& w, QByteArray& b) {
             CfbWriter::Put32(b, w.DirEntryOffset(2) + 116, w.StartSector(1));
             CfbWriter::Put32(b, w.DirEntryOffset(2) + 120, 5000);
         }},
        {"mini stream chain loops", ECFILE_OPEN_STREAM,
         [](CfbWriter& w, QByteArray& b) {
             // The small stream's first mini sector points back to itself.
             const uint64_t miniFat = w.SectorOffset(w.StartSector(0) + 1);
             CfbWriter::Put32(b, miniFat + 4 * w.StartSector(3), w.StartSector(3));
         }},
        {"mini sector beyond the mini stream", ECFILE_OPEN_STREAM,
         [](CfbWriter& w, QByteArray& b) { CfbWriter::Put32(b, w.DirEntryOffset(3) + 116, 400); }},
        {"child storage's tree loops", ECFILE_OPEN_STORAGE,
         [](CfbWriter& w, QByteArray& b) { CfbWriter::Put32(b, w.DirEntryOffset(5) + 76, 4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 0 root, 1 "Workbook" (big), 2 "Other" (big), 3 "Small", 4 "Sub" storage, 5 "Inner"
        // storage inside it, 6 "Leaf" stream inside that.
        CfbWriter w;
        w.AddStream(CfbWriter::kRoot, "Workbook", Pattern(5000, 1));
        w.AddStream(CfbWriter::kRoot, "Other", Pattern(6000, 2));
        w.AddStream(CfbWriter::kRoot, "Small", Pattern(300, 3));
        const int sub = w.AddStorage(CfbWriter::kRoot, "Sub");
        const int inner = w.AddStorage(sub, "Inner");
        w.AddStream(inner, "Leaf", "x");
        QByteArray bytes = w.Build();
        OpenFile(bytes);  // intact, it opens
        c.damage(w, bytes);
        ExpectOpenFails(bytes, c.code);
    }
}

TEST_F(CFileFixture, BrokenDifatChainIsRefused) {
    CfbWriter w;
    w.AddStream(CfbWriter::kRoot, "Workbook", Pattern(7500000, 9));
    QByteArray bytes = w.Build();
    ASSERT_FALSE(w.DifatSectors().empty());
    // The DIFAT sector's link points at itself, while more FAT sectors are still wanted.
    const uint32_t d = w.DifatSectors()[0];
    CfbWriter::Put32(bytes, 72, 2);  // claim two DIFAT sectors
    CfbWriter::Put32(bytes, w.SectorOffset(d) + 508, d);
    CfbWriter::Put32(bytes, 44, uint32_t(w.FatSectors().size()) + 127);
    ExpectOpenFails(bytes, ECFILE_OPEN_DOCFILE);
}

TEST_F(CFileFixture, TruncatedFileIsRefused) {
    CfbWriter w;
    w.AddStream(CfbWriter::kRoot, "Workbook", Pattern(20000, 1));
    w.AddStream(CfbWriter::kRoot, "Small", Pattern(200, 1));
    const QByteArray bytes = w.Build();
    // Cut inside the big stream: the FAT and directory at the end are gone.
    ExpectOpenFails(bytes.left(512 * 20), ECFILE_OPEN_DOCFILE);
}
