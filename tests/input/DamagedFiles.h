#pragma once
// Maps of the real fixtures' containers, read straight from their bytes, so that a test can damage
// one chosen field (a FAT entry, a directory field, a BIFF record length, a zip size) without going
// through the readers under test. These helpers read only the committed fixtures: they assume
// well-formed input and keep no more checks than that needs.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

namespace orv::test {

// Little-endian fields; offsets outside the array read as 0 and are not written.
uint32_t Get16(const QByteArray& b, qsizetype off);
uint32_t Get32(const QByteArray& b, qsizetype off);
void Put16(QByteArray& b, qsizetype off, uint32_t v);
void Put32(QByteArray& b, qsizetype off, uint32_t v);

// A compound file: header fields, FAT, directory and where each stream's bytes lie in the file.
// The FAT is read from the header's 109 DIFAT slots, which is all the fixtures use.
struct CfbMap {
    static constexpr qsizetype kHeader = 512;
    static constexpr qsizetype kEntrySize = 128;
    static constexpr int kMiniSector = 64;

    struct Entry {
        QString Name;
        uint32_t Id = 0;
        qsizetype Offset = 0;  // of the 128-byte entry in the file
        uint8_t Type = 0;      // 1 storage, 2 stream, 5 root
        uint32_t Start = 0;
        uint32_t Size = 0;
    };

    int SectorSize = 512;
    uint32_t MiniCutoff = 4096;
    std::vector<uint32_t> FatSectors;  // sector numbers of the FAT, in order
    std::vector<uint32_t> Fat;
    std::vector<uint32_t> MiniFatChain;  // sectors holding the mini FAT
    std::vector<uint32_t> MiniFat;
    std::vector<uint32_t> DirChain;
    std::vector<Entry> Entries;  // the used directory entries

    static CfbMap Read(const QByteArray& file);

    qsizetype SectorOffset(uint32_t sector) const {
        return kHeader + qsizetype(sector) * SectorSize;
    }
    qsizetype FatEntryOffset(uint32_t sector) const;    // where FAT[sector] is stored
    qsizetype MiniFatEntryOffset(uint32_t mini) const;  // where MiniFAT[mini] is stored
    std::vector<uint32_t> Chain(uint32_t start) const;  // a FAT chain, step-limited
    std::vector<uint32_t> MiniChain(uint32_t start) const;
    const Entry* Find(const QString& name) const;
    bool InMiniStream(const Entry& e) const { return e.Type == 2 && e.Size < MiniCutoff; }
    // The file offset of every byte of a stream, regular or mini.
    std::vector<qsizetype> StreamOffsets(const Entry& e) const;
};

// The bytes of a stream gathered through its file offsets.
QByteArray GatherStream(const QByteArray& file, const std::vector<qsizetype>& offsets);
// Writes a little-endian field at a stream position through the stream's file offsets (a field
// may straddle two sectors).
void PutStreamField(QByteArray& file, const std::vector<qsizetype>& offsets, qsizetype pos,
                    int width, uint32_t value);

// One BIFF record of a workbook stream: identifier, length, position of its 4-byte header.
struct BiffRecord {
    uint16_t Id = 0;
    uint16_t Length = 0;
    qsizetype Pos = 0;
};
// The records of a stream up to its zero padding.
std::vector<BiffRecord> BiffRecords(const QByteArray& stream);

// A zip package: end-of-central-directory record and, per member, its central and local headers.
struct ZipMap {
    struct Entry {
        QString Name;
        qsizetype Central = 0;  // central directory header
        qsizetype Local = 0;    // local file header
        qsizetype Data = 0;     // first byte of the stored data
        uint32_t CompressedSize = 0;
    };
    qsizetype Eocd = -1;
    std::vector<Entry> Entries;

    static ZipMap Read(const QByteArray& package);
    const Entry* Find(const QString& name) const;
};

using ZipParts = std::vector<std::pair<QString, QByteArray>>;
// The members of a zip package, in their order, uncompressed (libzip).
ZipParts ReadZipParts(const QByteArray& package);
// A package of those members, deflated (libzip).
QByteArray WriteZipParts(const ZipParts& parts);

}  // namespace orv::test
