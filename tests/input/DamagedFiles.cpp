/*
 * Gives little-endian field readers and writers, byte maps of compound files and zip packages, and
 * libzip helpers that unpack and repack a package's members. CfbMap::Read walks the header, FAT,
 * mini FAT and directory once. Chain, MiniChain and StreamOffsets then turn an entry into the file
 * offset of each byte of its stream. GatherStream reads through those offsets and PutStreamField
 * writes through them, so a field can be changed in place even where it crosses sectors.
 * BiffRecords splits a gathered stream into record headers, and ZipMap::Read finds each member's
 * headers from the end record.
 */
#include "DamagedFiles.h"

#include <zip.h>

#include <stdexcept>

namespace orv::test {

// Each byte goes through uint8_t before widening, so 0x80 and above are not sign-extended. A field
// reaching past the end reads 0: in a 10-byte array, offset 9 gives 0.
uint32_t Get16(const QByteArray& b, qsizetype off) {
    if (off < 0 || off + 2 > b.size()) return 0;
    return uint32_t(uint8_t(b[off])) | uint32_t(uint8_t(b[off + 1])) << 8;
}

uint32_t Get32(const QByteArray& b, qsizetype off) {
    if (off < 0 || off + 4 > b.size()) return 0;
    // The low half comes first: bytes 01 02 03 04 read as 0x04030201.
    return Get16(b, off) | Get16(b, off + 2) << 16;
}

void Put16(QByteArray& b, qsizetype off, uint32_t v) {
    if (off < 0 || off + 2 > b.size()) return;
    b[off] = char(v & 0xFF);
    b[off + 1] = char((v >> 8) & 0xFF);
}

// Each half is range-checked on its own, so a field straddling the array's end gets only its low
// half written.
void Put32(QByteArray& b, qsizetype off, uint32_t v) {
    Put16(b, off, v & 0xFFFF);
    Put16(b, off + 2, v >> 16);
}

CfbMap CfbMap::Read(const QByteArray& file) {
    CfbMap m;
    // The sector shift at 0x1E gives the sector size: a shift of 9 gives 512 bytes, 12 gives 4096.
    m.SectorSize = 1 << Get16(file, 0x1E);
    m.MiniCutoff = Get32(file, 0x38);
    const uint32_t fatSectors = Get32(file, 0x2C);
    // The header holds at most 109 FAT sector numbers, 4 bytes each from 0x4C; a larger count is
    // clipped to them.
    for (uint32_t i = 0; i < fatSectors && i < 109; ++i)
        m.FatSectors.push_back(Get32(file, 0x4C + 4 * i));
    // Each FAT sector holds SectorSize/4 entries, which is 128 for 512-byte sectors; they are
    // appended in order, so Fat[n] is sector n's link.
    for (uint32_t s : m.FatSectors)
        for (int i = 0; i < m.SectorSize / 4; ++i)
            m.Fat.push_back(Get32(file, m.SectorOffset(s) + 4 * i));

    // The mini FAT's chain is followed through the FAT built just above, so the FAT has to be read
    // first.
    m.MiniFatChain = m.Chain(Get32(file, 0x3C));
    for (uint32_t s : m.MiniFatChain)
        for (int i = 0; i < m.SectorSize / 4; ++i)
            m.MiniFat.push_back(Get32(file, m.SectorOffset(s) + 4 * i));

    m.DirChain = m.Chain(Get32(file, 0x30));
    uint32_t id = 0;
    // id counts every 128-byte slot, unused ones too, because the for-increment still runs on
    // continue. So Id is the entry's index in the directory, four to a 512-byte sector.
    for (uint32_t s : m.DirChain)
        for (qsizetype off = m.SectorOffset(s); off < m.SectorOffset(s) + m.SectorSize;
             off += kEntrySize, ++id) {
            Entry e;
            e.Id = id;
            e.Offset = off;
            e.Type = uint8_t(file[off + 0x42]);
            if (e.Type == 0) continue;
            const int nameBytes = int(Get16(file, off + 0x40));
            // The length at 0x40 counts bytes including the terminating zero: "Workbook" is stored
            // as 18 bytes, giving (18 - 2) / 2 = 8 characters.
            e.Name = QString::fromUtf16(reinterpret_cast<const char16_t*>(file.constData() + off),
                                        nameBytes > 2 ? (nameBytes - 2) / 2 : 0);
            e.Start = Get32(file, off + 0x74);
            e.Size = Get32(file, off + 0x78);
            m.Entries.push_back(e);
        }
    return m;
}

// sector / perSector picks the FAT sector and the remainder the slot: with 128 per sector, sector
// 130 is slot 2 of the second FAT sector.
qsizetype CfbMap::FatEntryOffset(uint32_t sector) const {
    const uint32_t perSector = uint32_t(SectorSize / 4);
    return SectorOffset(FatSectors.at(sector / perSector)) + 4 * (sector % perSector);
}

qsizetype CfbMap::MiniFatEntryOffset(uint32_t mini) const {
    const uint32_t perSector = uint32_t(SectorSize / 4);
    // Works the same way through the sectors holding the mini FAT.
    return SectorOffset(MiniFatChain.at(mini / perSector)) + 4 * (mini % perSector);
}

// Follows links until one is not below Fat.size(), which covers every end or free mark. Past
// Fat.size() + 1 links it also stops, so a chain that loops still ends.
std::vector<uint32_t> CfbMap::Chain(uint32_t start) const {
    std::vector<uint32_t> chain;
    for (uint32_t s = start; s < Fat.size() && chain.size() <= Fat.size(); s = Fat[s])
        chain.push_back(s);
    return chain;
}

// Works like Chain but through the mini FAT, with the same bound against loops.
std::vector<uint32_t> CfbMap::MiniChain(uint32_t start) const {
    std::vector<uint32_t> chain;
    for (uint32_t s = start; s < MiniFat.size() && chain.size() <= MiniFat.size(); s = MiniFat[s])
        chain.push_back(s);
    return chain;
}

const CfbMap::Entry* CfbMap::Find(const QString& name) const {
    for (const Entry& e : Entries)
        if (e.Name == name) return &e;
    return nullptr;
}

std::vector<qsizetype> CfbMap::StreamOffsets(const Entry& e) const {
    std::vector<qsizetype> offsets;
    // A regular stream takes whole sectors along its chain until Size bytes are listed, so its
    // last sector may be used only in part.
    if (!InMiniStream(e)) {
        for (uint32_t s : Chain(e.Start))
            for (int i = 0; i < SectorSize && offsets.size() < e.Size; ++i)
                offsets.push_back(SectorOffset(s) + i);
        return offsets;
    }
    // The first used entry's chain is taken as the container of the mini stream. Mini sector m
    // lies at m * 64 bytes in it: m = 10 gives byte 640, which is container sector 1, offset 128,
    // with 512-byte sectors.
    const std::vector<uint32_t> container = Chain(Entries.front().Start);
    for (uint32_t m : MiniChain(e.Start)) {
        const qsizetype pos = qsizetype(m) * kMiniSector;
        const uint32_t sector = container.at(size_t(pos / SectorSize));
        for (int i = 0; i < kMiniSector && offsets.size() < e.Size; ++i)
            offsets.push_back(SectorOffset(sector) + pos % SectorSize + i);
    }
    return offsets;
}

QByteArray GatherStream(const QByteArray& file, const std::vector<qsizetype>& offsets) {
    QByteArray stream;
    stream.reserve(qsizetype(offsets.size()));
    // The result has one byte per offset, in stream order.
    for (qsizetype off : offsets) stream.append(file.at(off));
    return stream;
}

void PutStreamField(QByteArray& file, const std::vector<qsizetype>& offsets, qsizetype pos,
                    int width, uint32_t value) {
    // Byte i of value goes to stream position pos + i; positions outside the stream are skipped,
    // so a field at the stream's end is written in part.
    for (int i = 0; i < width; ++i)
        if (pos + i >= 0 && size_t(pos + i) < offsets.size())
            file[offsets[size_t(pos + i)]] = char((value >> (8 * i)) & 0xFF);
}

std::vector<BiffRecord> BiffRecords(const QByteArray& stream) {
    std::vector<BiffRecord> records;
    // Each record is a 2-byte id and a 2-byte length followed by that many bytes. A zero id with a
    // zero length is taken as padding and ends the list. A record claiming more bytes than remain
    // is still listed, and the loop then ends.
    for (qsizetype pos = 0; pos + 4 <= stream.size();) {
        BiffRecord r{uint16_t(Get16(stream, pos)), uint16_t(Get16(stream, pos + 2)), pos};
        if (r.Id == 0 && r.Length == 0) break;
        records.push_back(r);
        pos += 4 + r.Length;
    }
    return records;
}

ZipMap ZipMap::Read(const QByteArray& package) {
    ZipMap m;
    // The last end-record signature is taken. Its entry count lies at +10 and the central
    // directory's offset at +16.
    m.Eocd = package.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (m.Eocd < 0) return m;
    const uint32_t count = Get16(package, m.Eocd + 10);
    qsizetype off = Get32(package, m.Eocd + 16);
    for (uint32_t i = 0; i < count; ++i) {
        Entry e;
        e.Central = off;
        // Central header fields: compressed size at +20, name, extra and comment lengths at +28,
        // +30 and +32, local header offset at +42, and the name from +46.
        e.CompressedSize = Get32(package, off + 20);
        const qsizetype nameLen = Get16(package, off + 28);
        const qsizetype extra = Get16(package, off + 30);
        const qsizetype comment = Get16(package, off + 32);
        e.Local = Get32(package, off + 42);
        e.Name = QString::fromUtf8(package.mid(off + 46, nameLen));
        // The local header is 30 bytes plus its own name and extra lengths at +26 and +28, which
        // may differ from the central ones. The data follows them.
        e.Data = e.Local + 30 + Get16(package, e.Local + 26) + Get16(package, e.Local + 28);
        m.Entries.push_back(e);
        off += 46 + nameLen + extra + comment;
    }
    return m;
}

const ZipMap::Entry* ZipMap::Find(const QString& name) const {
    for (const Entry& e : Entries)
        if (e.Name == name) return &e;
    return nullptr;
}

ZipParts ReadZipParts(const QByteArray& package) {
    zip_error_t error;
    zip_error_init(&error);
    // The source reads the package's bytes in place, so the package has to outlive z, which is
    // closed before returning. If the open fails, the source is still the caller's to free.
    zip_source_t* src =
        zip_source_buffer_create(package.constData(), zip_uint64_t(package.size()), 0, &error);
    zip_t* z = src ? zip_open_from_source(src, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!z) {
        zip_source_free(src);
        throw std::runtime_error("fixture is not a zip package");
    }
    ZipParts parts;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
        if (!f || zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0) {
            if (f) zip_fclose(f);
            zip_close(z);
            throw std::runtime_error("fixture member unreadable");
        }
        // The buffer is sized from the member's stat and cut back to what was read, so a short or
        // failed read gives fewer bytes, or none.
        QByteArray data(qsizetype(st.size), '\0');
        const zip_int64_t n = zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        data.resize(n > 0 ? qsizetype(n) : 0);
        parts.emplace_back(QString::fromUtf8(st.name), data);
    }
    zip_close(z);
    return parts;
}

QByteArray WriteZipParts(const ZipParts& parts) {
    zip_error_t error;
    zip_error_init(&error);
    // An empty buffer source, which ZIP_TRUNCATE fills with a new archive.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* z = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
    zip_error_fini(&error);
    if (!z) {
        zip_source_free(buffer);
        throw std::runtime_error("cannot make a zip package");
    }
    // An extra reference keeps the buffer alive through zip_close, so the finished archive can be
    // read from it afterwards.
    zip_source_keep(buffer);
    for (const auto& [name, data] : parts) {
        // The member source points at the data without freeing it. The data lives in parts, which
        // outlives zip_close.
        zip_source_t* src = zip_source_buffer(z, data.constData(), zip_uint64_t(data.size()), 0);
        const zip_int64_t index =
            src ? zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            zip_source_free(src);
            zip_discard(z);
            zip_source_free(buffer);
            throw std::runtime_error("cannot add a zip member");
        }
        zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);  // fast: many copies
    }
    QByteArray out;
    zip_stat_t st;
    // zip_close writes the archive into the buffer. If it fails, the archive is discarded and out
    // stays empty, which throws below.
    if (zip_close(z) != 0) {
        zip_discard(z);
    } else if (zip_source_stat(buffer, &st) == 0 && zip_source_open(buffer) == 0) {
        out.resize(qsizetype(st.size));
        const zip_int64_t n = zip_source_read(buffer, out.data(), st.size);
        out.resize(n > 0 ? qsizetype(n) : 0);
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    if (out.isEmpty()) throw std::runtime_error("cannot write a zip package");
    return out;
}

}  // namespace orv::test
