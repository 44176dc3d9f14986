#include "xls/CFile.h"

#include <QChar>
#include <QFile>
#include <QIODevice>
#include <algorithm>
#include <cstring>
#include <functional>

#include "common/CodePage.h"
#include "xls/XLSCursor.h"
#include "xls/XLSLimits.h"

namespace orv::xls {

const char* CFileErrorText(TCFileErrorCode code) {
    switch (code) {
        case ECFILE_CREATE_DOCFILE:
            return "Can not create a file";
        case ECFILE_CREATE_STREAM:
            return "Can not create a stream";
        case ECFILE_CREATE_STORAGE:
            return "Can not create a storage";
        case ECFILE_OPEN_DOCFILE:
            return "Can not open a file (probably it is already opened or does not exist)";
        case ECFILE_OPEN_STREAM:
            return "Can not open a stream";
        case ECFILE_OPEN_STORAGE:
            return "Can not open a storage";
        case ECFILE_STREAM_SETPOSITION:
            return "Can not set stream position";
        case ECFILE_COMMIT_STORAGE:
            return "Can not commit a storage";
    }
    return "";
}

ECFileError::ECFileError(TCFileErrorCode code, std::string detail)
    : EWorkbookError(
          detail.empty() ? TWorkbookFault::wfUnknown : TWorkbookFault::wfContainerDamaged,
          CFileErrorText(code), detail),
      FErrorCode(code),
      FDetail(std::move(detail)) {}

namespace cfb {

// The container's bytes, padded with zeros to whole sectors so that a short last sector reads
// as zeros instead of past the end: in memory, or in the file, read as they are needed.
class Image {
public:
    virtual ~Image() = default;
    // The padded size.
    uint64_t Size() const { return FSize; }
    // The bytes, when they are in memory; null when they are read from the file.
    virtual const uint8_t* Data() const = 0;
    // Copies n bytes from the offset (offset + n <= Size()). Raises ECFILE_OPEN_STREAM when
    // the file no longer holds bytes it held when it was opened.
    virtual void ReadAt(uint64_t offset, uint8_t* out, size_t n) const = 0;

protected:
    uint64_t FSize = 0;
};

}  // namespace cfb

namespace {

using cfb::Image;

// A container already in memory (opened from a stream or from bytes).
class MemoryImage : public Image {
public:
    MemoryImage(const QByteArray& bytes, uint32_t sectorSize) : FBytes(bytes) {
        if (FBytes.size() % sectorSize != 0)
            FBytes.append(QByteArray(qsizetype(sectorSize - FBytes.size() % sectorSize), '\0'));
        FSize = uint64_t(FBytes.size());
    }
    const uint8_t* Data() const override {
        return reinterpret_cast<const uint8_t*>(FBytes.constData());
    }
    void ReadAt(uint64_t offset, uint8_t* out, size_t n) const override {
        std::memcpy(out, Data() + offset, n);
    }

private:
    QByteArray FBytes;
};

// A container read from its file as its parts are needed: the file's bytes pass through the
// system's cache instead of a copy of the whole file on the heap. The file stays open while
// the container's streams live.
class FileImage : public Image {
public:
    FileImage(std::unique_ptr<QFile> file, uint32_t sectorSize)
        : FFile(std::move(file)), FFileSize(uint64_t(FFile->size())) {
        FSize = (FFileSize + sectorSize - 1) / sectorSize * sectorSize;
    }
    const uint8_t* Data() const override { return nullptr; }
    void ReadAt(uint64_t offset, uint8_t* out, size_t n) const override {
        // Past the end of the file: the zeros of the padded last sector.
        const size_t inFile =
            offset >= FFileSize ? 0 : size_t(std::min<uint64_t>(n, FFileSize - offset));
        std::memset(out + inFile, 0, n - inFile);
        if (inFile == 0) return;
        if (!FFile->seek(qint64(offset)) ||
            FFile->read(reinterpret_cast<char*>(out), qint64(inFile)) != qint64(inFile))
            throw ECFileError(ECFILE_OPEN_STREAM, "the file was cut or changed while it was read");
    }

private:
    std::unique_ptr<QFile> FFile;
    uint64_t FFileSize;
};

// Special sector numbers of [MS-CFB].
constexpr uint32_t kMaxRegSect = 0xFFFFFFFA;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kNoStream = 0xFFFFFFFF;

constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr int kHeaderDifatEntries = 109;
constexpr uint32_t kMiniSectorSize = 64;
constexpr uint32_t kMiniStreamCutoff = 4096;
constexpr uint32_t kDirEntrySize = 128;

// Header field offsets.
constexpr size_t kHdrMajorVersion = 26;
constexpr size_t kHdrByteOrder = 28;
constexpr size_t kHdrSectorShift = 30;
constexpr size_t kHdrMiniSectorShift = 32;
constexpr size_t kHdrFatSectors = 44;
constexpr size_t kHdrFirstDirSector = 48;
constexpr size_t kHdrMiniStreamCutoff = 56;
constexpr size_t kHdrFirstMiniFatSector = 60;
constexpr size_t kHdrFirstDifatSector = 68;
constexpr size_t kHdrDifatSectors = 72;
constexpr size_t kHdrDifat = 76;

// Directory entry field offsets and object types.
constexpr size_t kDirName = 0;
constexpr size_t kDirNameLength = 64;
constexpr size_t kDirType = 66;
constexpr size_t kDirLeft = 68;
constexpr size_t kDirRight = 72;
constexpr size_t kDirChild = 76;
constexpr size_t kDirStartSector = 116;
constexpr size_t kDirStreamSize = 120;
constexpr uint8_t kTypeUnused = 0;
constexpr uint8_t kTypeStorage = 1;
constexpr uint8_t kTypeStream = 2;
constexpr uint8_t kTypeRoot = 5;

struct DirEntry {
    QString Name;
    uint8_t Type = kTypeUnused;
    uint32_t Left = kNoStream;
    uint32_t Right = kNoStream;
    uint32_t Child = kNoStream;
    uint32_t Start = kEndOfChain;
    uint64_t Size = 0;
};

[[noreturn]] void Fail(TCFileErrorCode code, const std::string& detail) {
    throw ECFileError(code, detail);
}

std::string Num(uint64_t v) { return std::to_string(v); }

// A copy of a cursor moved to a field's offset.
TByteCursor At(TByteCursor c, size_t offset) {
    c.Skip(offset);
    return c;
}

// Reads the allocation tables and the directory of one container and builds its tree. Every
// sector number and size from the file is checked against the file before it is used; every
// sector may belong to one chain only, so chains cannot loop and the tables cannot outgrow the
// file.
class Parser {
public:
    // The container's first bytes (at least its header, when it has one), its size, and what
    // makes its image once the sector size is known.
    using ImageMaker = std::function<std::shared_ptr<const Image>(uint32_t sectorSize)>;
    Parser(const QByteArray& head, uint64_t size, ImageMaker makeImage, TCFileErrorCode failure)
        : FHead(head), FFileSize(size), FMakeImage(std::move(makeImage)), FFailure(failure) {}

    std::unique_ptr<TCFileStorage> Run() {
        ReadHeader();
        ReadFat();
        ReadDirectory();
        return BuildTree();
    }

private:
    uint64_t SectorOffset(uint32_t sector) const { return uint64_t(sector + 1) * FSectorSize; }
    // A cursor over one whole sector of the file; one read from the file stays valid until the
    // next call.
    TByteCursor Sector(uint32_t sector) const {
        if (!InFile(sector)) Fail(FFailure, "sector " + Num(sector) + " outside the file");
        if (const uint8_t* data = FImage->Data())
            return TByteCursor(data + SectorOffset(sector), FSectorSize);
        FSectorBytes.resize(FSectorSize);
        FImage->ReadAt(SectorOffset(sector), FSectorBytes.data(), FSectorSize);
        return TByteCursor(FSectorBytes.data(), FSectorSize);
    }

    void ReadHeader() {
        if (FFileSize < 512 || FHead.size() < 512)
            Fail(FFailure, "file of " + Num(FFileSize) + " bytes has no header");
        const TByteCursor hdr(reinterpret_cast<const uint8_t*>(FHead.constData()), 512);
        if (std::memcmp(At(hdr, 0).Take(8), kSignature, 8) != 0)
            Fail(FFailure, "no compound file signature");
        const uint16_t major = At(hdr, kHdrMajorVersion).U16();
        const uint16_t byteOrder = At(hdr, kHdrByteOrder).U16();
        const uint16_t sectorShift = At(hdr, kHdrSectorShift).U16();
        const uint16_t miniShift = At(hdr, kHdrMiniSectorShift).U16();
        if (byteOrder != 0xFFFE) Fail(FFailure, "byte order mark " + Num(byteOrder));
        if (!((major == 3 && sectorShift == 9) || (major == 4 && sectorShift == 12)))
            Fail(FFailure, "version " + Num(major) + " with sector shift " + Num(sectorShift));
        if (miniShift != 6) Fail(FFailure, "mini sector shift " + Num(miniShift));
        FMajorVersion = major;
        FSectorSize = 1u << sectorShift;

        FFatSectorCount = At(hdr, kHdrFatSectors).U32();
        FFirstDirSector = At(hdr, kHdrFirstDirSector).U32();
        const uint32_t cutoff = At(hdr, kHdrMiniStreamCutoff).U32();
        if (cutoff != kMiniStreamCutoff) Fail(FFailure, "mini stream cutoff " + Num(cutoff));
        FFirstMiniFatSector = At(hdr, kHdrFirstMiniFatSector).U32();
        FFirstDifatSector = At(hdr, kHdrFirstDifatSector).U32();
        FDifatSectorCount = At(hdr, kHdrDifatSectors).U32();
        TByteCursor difat = At(hdr, kHdrDifat);
        for (int i = 0; i < kHeaderDifatEntries; ++i) FHeaderDifat[i] = difat.U32();

        // The header takes the first sector; sectors follow it. A short last sector (a file cut
        // inside it) is padded with zeros so that every sector reads whole.
        if (FFileSize < FSectorSize) Fail(FFailure, "file shorter than one sector");
        FImage = FMakeImage(FSectorSize);
        const uint64_t sectors = (FImage->Size() - FSectorSize) / FSectorSize;
        FSectorCount = uint32_t(std::min<uint64_t>(sectors, kMaxRegSect + 1ull));
        FUsed.assign(FSectorCount, false);
    }

    bool InFile(uint32_t sector) const { return sector < FSectorCount; }

    // Marks a sector as belonging to a chain; false when it is outside the file or taken.
    bool Claim(uint32_t sector) {
        if (!InFile(sector) || FUsed[sector]) return false;
        FUsed[sector] = true;
        return true;
    }

    void ReadFat() {
        if (FFatSectorCount > FSectorCount) {
            // A count the file cannot hold: the FAT sectors the header itself lists are taken.
            uint32_t listed = 0;
            while (listed < kHeaderDifatEntries && InFile(FHeaderDifat[listed])) ++listed;
            FFatSectorCount = listed;
            FDifatSectorCount = 0;
        }
        if (FFatSectorCount == 0) Fail(FFailure, "FAT of " + Num(FFatSectorCount) + " sectors");
        if (FDifatSectorCount > FSectorCount)
            Fail(FFailure, "DIFAT of " + Num(FDifatSectorCount) + " sectors");
        std::vector<uint32_t> fatSectors;
        fatSectors.reserve(FFatSectorCount);
        for (int i = 0; i < kHeaderDifatEntries && fatSectors.size() < FFatSectorCount; ++i)
            fatSectors.push_back(FHeaderDifat[i]);
        // The rest of the FAT sector numbers come from the DIFAT chain; its last entry per
        // sector links to the next DIFAT sector.
        uint32_t difat = FFirstDifatSector;
        for (uint32_t n = 0; fatSectors.size() < FFatSectorCount; ++n) {
            if (n >= FDifatSectorCount || !Claim(difat))
                Fail(FFailure, "DIFAT chain broken at sector " + Num(difat));
            TByteCursor c = Sector(difat);
            const uint32_t perSector = FSectorSize / 4 - 1;
            for (uint32_t i = 0; i < perSector && fatSectors.size() < FFatSectorCount; ++i)
                fatSectors.push_back(c.U32());
            c = Sector(difat);
            c.Skip(perSector * 4);
            difat = c.U32();
        }
        const uint32_t perSector = FSectorSize / 4;
        FFat.reserve(size_t(FFatSectorCount) * perSector);
        for (uint32_t s : fatSectors) {
            if (!Claim(s)) Fail(FFailure, "FAT sector " + Num(s) + " outside the file or reused");
            TByteCursor c = Sector(s);
            for (uint32_t i = 0; i < perSector; ++i) FFat.push_back(c.U32());
        }
    }

    // Follows a chain from start until its end (or, when limit is set, for limit sectors),
    // claiming every sector. Returns the sectors in order, or false when the chain leaves the
    // file, meets a claimed sector (a loop or a shared sector) or ends early.
    bool Chain(uint32_t start, uint64_t limit, bool limited, std::vector<uint32_t>& out) {
        out.clear();
        uint32_t s = start;
        while (!limited || out.size() < limit) {
            if (s == kEndOfChain) return !limited;
            if (s >= FFat.size() || !Claim(s)) return false;
            out.push_back(s);
            s = FFat[s];
        }
        return true;
    }

    void ReadDirectory() {
        if (!Chain(FFirstDirSector, 0, false, FDirSectors) || FDirSectors.empty())
            Fail(FFailure, "directory chain broken");
        FEntryCount = uint64_t(FDirSectors.size()) * (FSectorSize / kDirEntrySize);
        FSeen.assign(FEntryCount, false);
        const DirEntry root = Entry(0);
        if (root.Type != kTypeRoot) Fail(FFailure, "first directory entry is not the root");
        FRootEntry = root;
        FSeen[0] = true;
    }

    DirEntry Entry(uint32_t index) const {
        const uint32_t perSector = FSectorSize / kDirEntrySize;
        TByteCursor c = Sector(FDirSectors[index / perSector]);
        c.Skip((index % perSector) * kDirEntrySize);
        const TByteCursor e = c.Sub(kDirEntrySize);
        DirEntry d;
        const uint16_t nameBytes = At(e, kDirNameLength).U16();
        d.Type = At(e, kDirType).U8();
        // The name is at most 31 characters and a terminator; an odd or too long length is
        // read up to the first zero character instead.
        const size_t units = nameBytes <= 64 ? nameBytes / 2 : 32;
        const QString raw = At(e, kDirName).Utf16(units);
        const qsizetype zero = raw.indexOf(QChar(0));
        d.Name = zero >= 0 ? raw.left(zero) : raw;
        d.Left = At(e, kDirLeft).U32();
        d.Right = At(e, kDirRight).U32();
        d.Child = At(e, kDirChild).U32();
        d.Start = At(e, kDirStartSector).U32();
        d.Size = At(e, kDirStreamSize).U64();
        // Version 3 files keep only the low 32 bits; the high ones may hold garbage.
        if (FMajorVersion == 3) d.Size &= 0xFFFFFFFFull;
        return d;
    }

    // The children of a storage in the directory's order (in-order walk of its sibling tree).
    std::vector<std::pair<uint32_t, DirEntry>> Children(uint32_t child, TCFileErrorCode code,
                                                        const QString& where) {
        std::vector<std::pair<uint32_t, DirEntry>> result;
        std::vector<std::pair<uint32_t, DirEntry>> stack;
        uint32_t node = child;
        const std::string place = where.toStdString();
        for (;;) {
            while (node != kNoStream) {
                if (node >= FEntryCount || FSeen[node])
                    Fail(code, "directory tree of " + place + " reaches entry " + Num(node) +
                                   " twice or outside the directory");
                FSeen[node] = true;
                DirEntry e = Entry(node);
                const uint32_t left = e.Left;
                stack.emplace_back(node, std::move(e));
                node = left;
            }
            if (stack.empty()) break;
            node = stack.back().second.Right;
            result.push_back(std::move(stack.back()));
            stack.pop_back();
        }
        return result;
    }

    static QByteArray AnsiName(const QString& name) { return EncodeCp1251(name); }

    std::unique_ptr<TCFileStream> OpenStream(const DirEntry& e) {
        const std::string what = "stream \"" + e.Name.toStdString() + "\"";
        if (e.Size > uint64_t(INT32_MAX)) Fail(ECFILE_OPEN_STREAM, what + " too large");
        const uint32_t size = uint32_t(e.Size);
        std::vector<uint64_t> offsets;
        uint32_t unit = FSectorSize;
        if (size == 0) {
            // No sectors: whatever the start sector says is not used.
        } else if (size < kMiniStreamCutoff) {
            unit = kMiniSectorSize;
            LoadMiniStream();
            const uint64_t count = (size + kMiniSectorSize - 1) / kMiniSectorSize;
            uint32_t m = e.Start;
            offsets.reserve(size_t(count));
            while (offsets.size() < count) {
                if (m >= FMiniFat.size() ||
                    uint64_t(m + 1) * kMiniSectorSize > FMiniStreamCapacity || FMiniUsed[m])
                    Fail(ECFILE_OPEN_STREAM, what + " mini chain broken at " + Num(m));
                FMiniUsed[m] = true;
                const uint64_t at = uint64_t(m) * kMiniSectorSize;
                offsets.push_back(SectorOffset(FMiniStreamSectors[size_t(at / FSectorSize)]) +
                                  at % FSectorSize);
                m = FMiniFat[m];
            }
        } else {
            const uint64_t count = (uint64_t(size) + FSectorSize - 1) / FSectorSize;
            std::vector<uint32_t> sectors;
            if (count > FSectorCount || !Chain(e.Start, count, true, sectors))
                Fail(ECFILE_OPEN_STREAM, what + " chain broken or shorter than its size");
            offsets.reserve(sectors.size());
            for (uint32_t s : sectors) offsets.push_back(SectorOffset(s));
        }
        return std::make_unique<TCFileStream>(AnsiName(e.Name), FImage, size, std::move(offsets),
                                              unit);
    }

    // The mini stream (held in the root entry's chain) and the mini FAT, read when the first
    // small stream is opened.
    void LoadMiniStream() {
        if (FMiniLoaded) return;
        FMiniLoaded = true;
        const uint64_t size = FRootEntry.Size;
        const uint64_t count = (size + FSectorSize - 1) / FSectorSize;
        if (count > FSectorCount || !Chain(FRootEntry.Start, count, true, FMiniStreamSectors))
            Fail(ECFILE_OPEN_STREAM, "mini stream chain broken");
        // Mini sectors may use all of the mini stream's sectors, also past a root size that
        // does not end on a whole mini sector.
        FMiniStreamCapacity = uint64_t(FMiniStreamSectors.size()) * FSectorSize;
        std::vector<uint32_t> miniFatSectors;
        if (!Chain(FFirstMiniFatSector, 0, false, miniFatSectors))
            Fail(ECFILE_OPEN_STREAM, "mini FAT chain broken");
        const uint32_t perSector = FSectorSize / 4;
        FMiniFat.reserve(miniFatSectors.size() * perSector);
        for (uint32_t s : miniFatSectors) {
            TByteCursor c = Sector(s);
            for (uint32_t i = 0; i < perSector; ++i) FMiniFat.push_back(c.U32());
        }
        FMiniUsed.assign(FMiniFat.size(), false);
    }

    // Builds the tree without recursion: storages wait on a list until their children are read.
    std::unique_ptr<TCFileStorage> BuildTree() {
        auto root = std::make_unique<TCFileStorage>(QByteArray("Root Entry"));
        struct Pending {
            TCFileStorage* Storage;
            uint32_t Child;
            TCFileErrorCode Code;
            QString Name;
        };
        std::vector<Pending> pending{{root.get(), FRootEntry.Child, FFailure, "Root Entry"}};
        while (!pending.empty()) {
            Pending p = std::move(pending.back());
            pending.pop_back();
            for (const auto& [index, e] : Children(p.Child, p.Code, p.Name)) {
                if (e.Type == kTypeStorage) {
                    auto storage = std::make_unique<TCFileStorage>(AnsiName(e.Name));
                    pending.push_back({storage.get(), e.Child, ECFILE_OPEN_STORAGE, e.Name});
                    p.Storage->Append(std::move(storage));
                } else if (e.Type == kTypeStream) {
                    p.Storage->Append(OpenStream(e));
                } else if (e.Type == kTypeUnused || e.Type == kTypeRoot) {
                    Fail(p.Code, "entry " + Num(index) + " of type " + Num(e.Type) + " inside " +
                                     p.Name.toStdString());
                }
                // Other kinds (lock bytes, property) are not storages or streams: skipped.
            }
        }
        return root;
    }

    QByteArray FHead;
    uint64_t FFileSize;
    ImageMaker FMakeImage;
    std::shared_ptr<const Image> FImage;
    mutable std::vector<uint8_t> FSectorBytes;  // the last sector read from the file
    TCFileErrorCode FFailure;

    uint16_t FMajorVersion = 3;
    uint32_t FSectorSize = 512;
    uint32_t FSectorCount = 0;
    uint32_t FFatSectorCount = 0;
    uint32_t FFirstDirSector = kEndOfChain;
    uint32_t FFirstMiniFatSector = kEndOfChain;
    uint32_t FFirstDifatSector = kEndOfChain;
    uint32_t FDifatSectorCount = 0;
    uint32_t FHeaderDifat[kHeaderDifatEntries] = {};

    std::vector<uint32_t> FFat;
    std::vector<bool> FUsed;
    std::vector<uint32_t> FDirSectors;
    uint64_t FEntryCount = 0;
    std::vector<bool> FSeen;
    DirEntry FRootEntry;

    bool FMiniLoaded = false;
    uint64_t FMiniStreamCapacity = 0;
    std::vector<uint32_t> FMiniStreamSectors;
    std::vector<uint32_t> FMiniFat;
    std::vector<bool> FMiniUsed;
};

// Upper-cases 8-bit text character by character the way the ANSI code page does.
QString AnsiUpper(const QByteArray& name) {
    QString s = DecodeCodePage(name, 1251);
    for (QChar& ch : s) ch = ch.toUpper();
    return s;
}

}  // namespace

// ---- TCFileStream ----

TCFileStream::TCFileStream(QByteArray name, std::shared_ptr<const cfb::Image> image, uint32_t size,
                           std::vector<uint64_t> unitOffsets, uint32_t unitSize)
    : TCFileItem(std::move(name)),
      FImage(std::move(image)),
      FSize(size),
      FUnitOffsets(std::move(unitOffsets)),
      FUnitSize(unitSize) {}

int32_t TCFileStream::Read(void* Buffer, int32_t Count) {
    if (!Buffer || Count <= 0 || FPosition >= int64_t(FSize)) return 0;
    const uint64_t image = FImage->Size();
    const uint8_t* data = FImage->Data();
    uint8_t* out = static_cast<uint8_t*>(Buffer);
    int64_t want = std::min<int64_t>(Count, int64_t(FSize) - FPosition);
    int32_t done = 0;
    while (want > 0) {
        const uint64_t unit = uint64_t(FPosition) / FUnitSize;
        const uint64_t inUnit = uint64_t(FPosition) % FUnitSize;
        if (unit >= FUnitOffsets.size()) break;
        const uint64_t from = FUnitOffsets[unit] + inUnit;
        const int64_t chunk = std::min<int64_t>(want, int64_t(FUnitSize - inUnit));
        if (from + uint64_t(chunk) > image) break;  // cannot happen for a checked chain
        if (data)
            std::memcpy(out + done, data + from, size_t(chunk));
        else
            CopyFromFile(size_t(unit), from, out + done, size_t(chunk));
        done += int32_t(chunk);
        FPosition += chunk;
        want -= chunk;
    }
    return done;
}

void TCFileStream::CopyFromFile(size_t unit, uint64_t from, uint8_t* out, size_t n) {
    if (from < FBufferOffset || from + n > FBufferOffset + FBuffer.size()) {
        // The stream's units that follow each other in the file from this one on, up to the
        // buffer's size, are read at once: a stream mostly lies in the file in one piece.
        constexpr uint64_t kBufferBytes = 256 * 1024;
        const uint64_t start = FUnitOffsets[unit];
        uint64_t end = start + FUnitSize;
        for (size_t k = unit + 1;
             k < FUnitOffsets.size() && FUnitOffsets[k] == end && end - start < kBufferBytes; ++k)
            end += FUnitSize;
        end = std::min(end, FImage->Size());
        FBuffer.resize(size_t(end - start));
        FBufferOffset = start;
        FImage->ReadAt(start, FBuffer.data(), FBuffer.size());
    }
    std::memcpy(out, FBuffer.data() + (from - FBufferOffset), n);
}

bool TCFileStream::ReadBytes(void* Buff, int32_t Size) {
    return Buff != nullptr && Read(Buff, Size) > 0;
}

bool TCFileStream::ReadWord(uint16_t& Buff) {
    uint8_t b[2];
    if (Read(b, 2) != 2) return false;
    Buff = uint16_t(b[0] | (b[1] << 8));
    return true;
}

bool TCFileStream::ReadDWord(uint32_t& Buff) {
    uint8_t b[4];
    if (Read(b, 4) != 4) return false;
    Buff = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    return true;
}

int32_t TCFileStream::Seek(int64_t Offset, int Origin) {
    int64_t base = 0;
    if (Origin == 1)
        base = FPosition;
    else if (Origin == 2)
        base = int64_t(FSize);
    else if (Origin != 0)
        return int32_t(uint32_t(FPosition));
    // A target before the start (or beyond what 64 bits hold) leaves the position unchanged.
    if (Offset > 0 ? base <= INT64_MAX - Offset : base + Offset >= 0) FPosition = base + Offset;
    return int32_t(uint32_t(uint64_t(FPosition)));
}

int32_t TCFileStream::Size() {
    const int64_t keep = FPosition;
    const int32_t size = Seek(0, 2);
    Seek(keep, 0);
    return size;
}

int32_t TCFileStream::Position() { return Seek(0, 1); }

void TCFileStream::SetPosition(int32_t Value) {
    if (Seek(Value, 0) != Value)
        throw ECFileError(ECFILE_STREAM_SETPOSITION, "position " + std::to_string(Value));
}

// ---- TCFileStorage ----

TCFileStorage::TCFileStorage(QByteArray name) : TCFileItem(std::move(name)) {}

TCFileStorage::~TCFileStorage() {
    // Frees the subtree without recursion, so deeply nested storages cannot exhaust the stack.
    std::vector<std::unique_ptr<TCFileItem>> pending = std::move(FItems);
    while (!pending.empty()) {
        std::unique_ptr<TCFileItem> item = std::move(pending.back());
        pending.pop_back();
        if (auto* storage = dynamic_cast<TCFileStorage*>(item.get()))
            for (auto& child : storage->FItems) pending.push_back(std::move(child));
    }
}

TCFileItem* TCFileStorage::GetItem(int I) const {
    if (I < 0 || I >= Count()) return nullptr;
    return FItems[size_t(I)].get();
}

TCFileItem* TCFileStorage::FindItem(const QByteArray& AName) const {
    const QString wanted = AnsiUpper(AName);
    for (const auto& item : FItems)
        if (AnsiUpper(item->Name()) == wanted) return item.get();
    return nullptr;
}

void TCFileStorage::Append(std::unique_ptr<TCFileItem> item) { FItems.push_back(std::move(item)); }

// ---- TCFile ----

TCFile::TCFile(TCFileCreateMode ACreateMode, const QString& AFileName) : FName(AFileName) {
    if (ACreateMode != cfCreateFromFile)
        throw ECFileError(ECFILE_CREATE_DOCFILE, "creating containers is not supported");
    auto file = std::make_unique<QFile>(AFileName);
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw ECFileError(ECFILE_OPEN_DOCFILE, file->errorString().toStdString());
    // Only a regular file of a size the reader keeps (a device or a pipe could deliver bytes
    // for ever). Its parts are read from it as they are needed.
    if (file->isSequential() || file->size() > TXLSLimits::kMaxFileSize)
        throw ECFileError(ECFILE_OPEN_DOCFILE, "not a regular file of at most 1 GiB");
    const QByteArray head = file->read(512);
    if (file->error() != QFileDevice::NoError)
        throw ECFileError(ECFILE_OPEN_DOCFILE, file->errorString().toStdString());
    const uint64_t size = uint64_t(file->size());
    Build(
        head, size,
        [&file](uint32_t sectorSize) {
            return std::make_shared<FileImage>(std::move(file), sectorSize);
        },
        ECFILE_OPEN_DOCFILE);
}

TCFile::~TCFile() = default;

std::unique_ptr<TCFile> TCFile::CreateFromStream(QIODevice& AStream) {
    std::unique_ptr<TCFile> file(new TCFile());
    file->FInMemory = true;
    file->ReadLockBytesFromStream(AStream);
    file->BuildInMemory(ECFILE_CREATE_DOCFILE);
    return file;
}

std::unique_ptr<TCFile> TCFile::CreateFromBytes(const QByteArray& ABytes) {
    std::unique_ptr<TCFile> file(new TCFile());
    file->FInMemory = true;
    file->FLockBytes = ABytes;
    file->BuildInMemory(ECFILE_CREATE_DOCFILE);
    return file;
}

void TCFile::ReadLockBytesFromStream(QIODevice& AStream) {
    if (!FInMemory) return;
    if (!AStream.isOpen() && !AStream.open(QIODevice::ReadOnly))
        throw ECFileError(ECFILE_CREATE_DOCFILE, "the stream cannot be read");
    if (!AStream.isSequential()) AStream.seek(0);
    constexpr qint64 kChunk = 100000;
    qint64 offset = 0;
    for (;;) {
        const QByteArray chunk = AStream.read(kChunk);
        if (chunk.isEmpty()) break;
        if (FLockBytes.size() < offset + chunk.size()) FLockBytes.resize(offset + chunk.size());
        std::memcpy(FLockBytes.data() + offset, chunk.constData(), size_t(chunk.size()));
        offset += chunk.size();
    }
}

void TCFile::BuildInMemory(TCFileErrorCode failure) {
    const QByteArray& bytes = FLockBytes;
    Build(
        bytes.left(512), uint64_t(bytes.size()),
        [&bytes](uint32_t sectorSize) { return std::make_shared<MemoryImage>(bytes, sectorSize); },
        failure);
}

void TCFile::Build(const QByteArray& head, uint64_t size,
                   const std::function<std::shared_ptr<const cfb::Image>(uint32_t)>& makeImage,
                   TCFileErrorCode failure) {
    try {
        FRoot = Parser(head, size, makeImage, failure).Run();
    } catch (const ECursorShort& e) {
        throw ECFileError(failure, std::string("structure runs past its bytes: ") + e.what());
    }
}

}  // namespace orv::xls
