/*
 * Builds a compound-file container in memory from a tree of storages and streams, then reports
 * where each structure landed so a test can corrupt bytes at known offsets. Nodes live in FNodes
 * with the root at index 0, and Add links each new node into its parent's Children. Build packs
 * streams under 4096 bytes into 64-byte mini sectors and lays out whole sectors in a fixed order:
 * large streams, mini stream, mini FAT, directory, FAT, then DIFAT. The layout accessors read
 * fields that Build sets, so call them only after Build.
 */
#pragma once
// A tiny compound-file writer for tests: storages and streams in, container bytes out, plus the
// file offsets of the structures so a test can break them on purpose.
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace orv::xls::testing {

class CfbWriter {
public:
    static constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
    static constexpr uint32_t kFreeSect = 0xFFFFFFFF;
    static constexpr uint32_t kFatSect = 0xFFFFFFFD;
    static constexpr uint32_t kDifSect = 0xFFFFFFFC;
    static constexpr uint32_t kNoStream = 0xFFFFFFFF;

    // Major version 4 selects 4096-byte sectors and any other value selects 512. The root is node
    // 0 with type 5, while AddStorage uses type 1 and AddStream uses type 2.
    explicit CfbWriter(int majorVersion = 3, const QString& rootName = "Root Entry")
        : FMajor(majorVersion), FSectorSize(majorVersion == 4 ? 4096 : 512) {
        FNodes.push_back({rootName, 5, {}, {}});
    }

    static constexpr int kRoot = 0;

    // Returns the new node's index, which is also its directory entry number. The parent must be
    // kRoot or an index returned earlier.
    int AddStorage(int parent, const QString& name) { return Add(parent, name, 1, {}); }
    int AddStream(int parent, const QString& name, const QByteArray& data) {
        return Add(parent, name, 2, data);
    }

    QByteArray Build() {
        const uint32_t ss = FSectorSize;
        const uint32_t perFat = ss / 4;
        // Mini stream: small streams packed in 64-byte mini sectors.
        std::vector<uint32_t> miniFat;
        QByteArray mini;
        for (Node& n : FNodes) {
            // Empty streams get no mini sectors and keep Start at kEndOfChain. Streams of 4096
            // bytes or more are placed in whole sectors later.
            if (n.Type != 2 || n.Data.size() >= 4096 || n.Data.isEmpty()) continue;
            // Example: a 100-byte stream needs (100+63)/64 = 2 mini sectors, chained Start to
            // Start+1 to kEndOfChain, and is padded with 28 zero bytes.
            const uint32_t count = uint32_t((n.Data.size() + 63) / 64);
            n.Start = uint32_t(miniFat.size());
            for (uint32_t i = 0; i < count; ++i)
                miniFat.push_back(i + 1 < count ? n.Start + i + 1 : kEndOfChain);
            QByteArray padded = n.Data;
            padded.append(QByteArray(int(count * 64 - n.Data.size()), '\0'));
            mini.append(padded);
        }
        // Sectors: big streams, the mini stream, the mini FAT, the directory, FAT, DIFAT.
        uint32_t next = 0;
        std::vector<std::pair<uint32_t, uint32_t>> runs;  // first sector, count
        // Allocates one contiguous run of whole sectors and records it so the FAT chains can be
        // built from runs. For example, 1000 bytes with 512-byte sectors takes 2 sectors. Zero
        // bytes still push an empty run and return kEndOfChain.
        auto take = [&](uint64_t bytes) {
            const uint32_t count = uint32_t((bytes + ss - 1) / ss);
            runs.push_back({next, count});
            const uint32_t first = count ? next : kEndOfChain;
            next += count;
            return first;
        };
        for (Node& n : FNodes)
            if (n.Type == 2 && n.Data.size() >= 4096) n.Start = take(uint64_t(n.Data.size()));
        // The root's start and size describe the mini stream. Its size is written from Size
        // because the root has type 5.
        FNodes[0].Start = take(uint64_t(mini.size()));
        FNodes[0].Size = uint64_t(mini.size());
        FMiniFatStart = take(uint64_t(miniFat.size()) * 4);
        // runs.back() is the run that take just pushed.
        FMiniFatCount = runs.back().second;
        FDirStart = take(uint64_t(FNodes.size()) * 128);
        FDirCount = runs.back().second;
        const uint32_t data = next;
        uint32_t nf = 0, nd = 0;
        // Iterates until stable because FAT sectors must also map themselves and the DIFAT
        // sectors. Example with 512-byte sectors and data = 200: total 200 gives wantF 2, then
        // total 202 still gives 2, so the loop stops with nf 2 and nd 0.
        for (;;) {
            const uint32_t total = data + nf + nd;
            const uint32_t wantF = (total + perFat - 1) / perFat;
            // The header holds 109 FAT sector numbers. Each DIFAT sector holds perFat-1 more and
            // one link, so this is the rounded-up count of the overflow.
            const uint32_t wantD = wantF > 109 ? (wantF - 109 + perFat - 2) / (perFat - 1) : 0;
            if (wantF == nf && wantD == nd) break;
            nf = wantF;
            nd = wantD;
        }
        FFatSectors.clear();
        FDifatSectors.clear();
        // FAT sectors directly follow the data runs, and DIFAT sectors follow the FAT.
        for (uint32_t i = 0; i < nf; ++i) FFatSectors.push_back(data + i);
        for (uint32_t i = 0; i < nd; ++i) FDifatSectors.push_back(data + nf + i);
        const uint32_t sectors = data + nf + nd;

        // Sized to whole FAT sectors, so entries past the last used sector stay kFreeSect.
        std::vector<uint32_t> fat(size_t(nf) * perFat, kFreeSect);
        for (auto [first, count] : runs)
            for (uint32_t i = 0; i < count; ++i)
                fat[first + i] = i + 1 < count ? first + i + 1 : kEndOfChain;
        for (uint32_t s : FFatSectors) fat[s] = kFatSect;
        for (uint32_t s : FDifatSectors) fat[s] = kDifSect;

        // The extra sector is the header block, because SectorOffset puts sector s at (s+1) sector
        // sizes. With 4096-byte sectors, the header's unused tail stays zero.
        QByteArray out(int(uint64_t(sectors + 1) * ss), '\0');
        auto put16 = [&](uint64_t at, uint16_t v) {
            out[int(at)] = char(v);
            out[int(at + 1)] = char(v >> 8);
        };
        auto put32 = [&](uint64_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i) out[int(at + i)] = char(v >> (8 * i));
        };
        auto put64 = [&](uint64_t at, uint64_t v) {
            put32(at, uint32_t(v));
            put32(at + 4, uint32_t(v >> 32));
        };
        // Header.
        const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        for (int i = 0; i < 8; ++i) out[i] = char(sig[i]);
        put16(24, 0x3E);
        put16(26, uint16_t(FMajor));
        put16(28, 0xFFFE);
        put16(30, FMajor == 4 ? 12 : 9);
        put16(32, 6);
        put32(40, FMajor == 4 ? FDirCount : 0);
        put32(44, nf);
        put32(48, FDirStart);
        put32(56, 4096);
        put32(60, FMiniFatStart);
        put32(64, FMiniFatCount);
        // Points to the first DIFAT sector, or kEndOfChain when the header's 109 slots suffice.
        put32(68, nd ? FDifatSectors[0] : kEndOfChain);
        put32(72, nd);
        for (uint32_t i = 0; i < 109; ++i) put32(76 + 4 * i, i < nf ? FFatSectors[i] : kFreeSect);
        // DIFAT sectors.
        for (uint32_t d = 0; d < nd; ++d) {
            const uint64_t at = SectorOffset(FDifatSectors[d]);
            for (uint32_t i = 0; i < perFat - 1; ++i) {
                // k continues the FAT sector numbering after the 109 held in the header.
                const uint32_t k = 109 + d * (perFat - 1) + i;
                put32(at + 4 * i, k < nf ? FFatSectors[k] : kFreeSect);
            }
            // The last slot links to the next DIFAT sector, and the final sector ends the chain.
            put32(at + 4 * (perFat - 1), d + 1 < nd ? FDifatSectors[d + 1] : kEndOfChain);
        }
        // FAT.
        for (size_t i = 0; i < fat.size(); ++i) put32(FatEntryOffset(uint32_t(i)), fat[i]);
        // Mini FAT and mini stream.
        for (size_t i = 0; i < miniFat.size(); ++i)
            put32(SectorOffset(FMiniFatStart) + 4 * i, miniFat[i]);
        // Write ignores empty data, so without small streams nothing is copied here.
        Write(out, FNodes[0].Start, mini);
        for (const Node& n : FNodes)
            if (n.Type == 2 && n.Data.size() >= 4096) Write(out, n.Start, n.Data);
        // Directory: each storage's children as a balanced tree in name order.
        for (Node& n : FNodes) n.Left = n.Right = n.Child = kNoStream;
        for (Node& n : FNodes) {
            std::vector<int> kids = n.Children;
            std::sort(kids.begin(), kids.end(), [&](int a, int b) { return Less(a, b); });
            // Example: sorted children a, b, c give b as the parent's Child, with a on its left
            // and c on its right. Every entry is marked black below.
            n.Child = Balance(kids, 0, int(kids.size()));
        }
        for (size_t i = 0; i < FNodes.size(); ++i) {
            const Node& n = FNodes[i];
            const uint64_t at = DirEntryOffset(int(i));
            // Names are cut to 31 UTF-16 units. The stored length counts bytes including the
            // terminator, so "Root Entry" gives (10+1)*2 = 22.
            const int len = std::min<int>(int(n.Name.size()), 31);
            for (int k = 0; k < len; ++k) put16(at + 2 * k, n.Name[k].unicode());
            put16(at + 64, uint16_t((len + 1) * 2));
            out[int(at + 66)] = char(n.Type);
            out[int(at + 67)] = 1;  // black
            put32(at + 68, n.Left);
            put32(at + 72, n.Right);
            put32(at + 76, n.Child);
            put32(at + 116, n.Type == 1 ? 0 : n.Start);
            put64(at + 120, n.Type == 5 ? n.Size : uint64_t(n.Data.size()));
        }
        // Entries that fill out the last directory sector keep zero names and types, but their
        // links must read as no stream.
        for (uint32_t i = uint32_t(FNodes.size()); i < FDirCount * (ss / 128); ++i) {
            const uint64_t at = DirEntryOffset(int(i));
            put32(at + 68, kNoStream);
            put32(at + 72, kNoStream);
            put32(at + 76, kNoStream);
        }
        return out;
    }

    // Layout, valid after Build.
    uint32_t SectorSize() const { return FSectorSize; }
    // Sector 0 starts after the header block, for example at byte 512 with 512-byte sectors.
    uint64_t SectorOffset(uint32_t s) const { return uint64_t(s + 1) * FSectorSize; }
    uint64_t FatEntryOffset(uint32_t s) const {
        const uint32_t perFat = FSectorSize / 4;
        // With 512-byte sectors there are 128 entries per FAT sector, so entry 130 sits at offset
        // 8 in the second FAT sector.
        return SectorOffset(FFatSectors[s / perFat]) + 4 * (s % perFat);
    }
    uint64_t DirEntryOffset(int entry) const {
        const uint32_t per = FSectorSize / 128;
        uint32_t s = FDirStart + uint32_t(entry) / per;  // the directory is one run
        return SectorOffset(s) + 128 * (uint32_t(entry) % per);
    }
    uint32_t StartSector(int entry) const { return FNodes[size_t(entry)].Start; }
    uint32_t DirStart() const { return FDirStart; }
    const std::vector<uint32_t>& FatSectors() const { return FFatSectors; }
    const std::vector<uint32_t>& DifatSectors() const { return FDifatSectors; }

    // Writes little-endian like Build's put32, letting a test patch the bytes Build returned.
    static void Put32(QByteArray& bytes, uint64_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[int(at + i)] = char(v >> (8 * i));
    }

private:
    struct Node {
        QString Name;
        int Type;
        QByteArray Data;
        std::vector<int> Children;
        uint32_t Start = kEndOfChain;
        uint64_t Size = 0;
        uint32_t Left = kNoStream, Right = kNoStream, Child = kNoStream;
    };

    int Add(int parent, const QString& name, int type, const QByteArray& data) {
        FNodes.push_back({name, type, data, {}});
        const int index = int(FNodes.size()) - 1;
        FNodes[size_t(parent)].Children.push_back(index);
        return index;
    }

    // The directory's name order: shorter names first, then by upper-cased characters.
    bool Less(int a, int b) const {
        const QString& x = FNodes[size_t(a)].Name;
        const QString& y = FNodes[size_t(b)].Name;
        if (x.size() != y.size()) return x.size() < y.size();
        return x.toUpper() < y.toUpper();
    }

    // Works over the half-open range [lo, hi) of name-sorted indices and returns kNoStream when
    // the range is empty.
    uint32_t Balance(const std::vector<int>& kids, int lo, int hi) {
        if (lo >= hi) return kNoStream;
        const int mid = (lo + hi) / 2;
        Node& n = FNodes[size_t(kids[size_t(mid)])];
        n.Left = Balance(kids, lo, mid);
        n.Right = Balance(kids, mid + 1, hi);
        return uint32_t(kids[size_t(mid)]);
    }

    void Write(QByteArray& out, uint32_t start, const QByteArray& data) {
        if (data.isEmpty()) return;
        // A plain copy works because each large stream and the mini stream were each given one
        // contiguous run.
        std::copy(data.begin(), data.end(), out.begin() + int(SectorOffset(start)));
    }

    int FMajor;
    uint32_t FSectorSize;
    std::vector<Node> FNodes;
    // These are set by Build and read by the layout accessors and the header writer.
    uint32_t FMiniFatStart = kEndOfChain, FMiniFatCount = 0;
    uint32_t FDirStart = kEndOfChain, FDirCount = 0;
    std::vector<uint32_t> FFatSectors, FDifatSectors;
};

}  // namespace orv::xls::testing
