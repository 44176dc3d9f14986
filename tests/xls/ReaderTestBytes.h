/*
 * Bytes is a chainable appender that writes every multi-byte value low byte first. Rec wraps its
 * output in an id-and-length header. OneSheetBook lays the records out as a globals substream that
 * names one sheet, followed by that sheet's own substream. CompoundFile wraps any stream as a file
 * made of a header, the FAT sectors, one directory sector and the padded stream in consecutive
 * sectors.
 */
#pragma once
// Test-only writers: little-endian byte strings, BIFF records, and a minimal compound file with
// one "Workbook" stream, so reader tests can build their input in place.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace orv::xls::test {

struct Bytes {
    QByteArray B;
    Bytes& u8(unsigned v) {
        B.append(char(v & 0xFF));
        return *this;
    }
    // u8 masks each byte, so bits above the sixteenth are dropped.
    Bytes& u16(unsigned v) { return u8(v).u8(v >> 8); }
    Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& f64(double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        // The IEEE-754 bit pattern goes out as two little-endian 32-bit halves, low half first.
        return u32(uint32_t(bits)).u32(uint32_t(bits >> 32));
    }
    Bytes& raw(const QByteArray& b) {
        B.append(b);
        return *this;
    }
    Bytes& zeros(int n) {
        B.append(QByteArray(n, '\0'));
        return *this;
    }
    // Characters only: 8-bit (Latin-1) or UTF-16LE.
    Bytes& chars8(const QByteArray& s) {
        B.append(s);
        return *this;
    }
    Bytes& chars16(const QString& s) {
        for (QChar ch : s) u16(ch.unicode());
        return *this;
    }
    // XLUnicodeString: 2-byte count, option byte, characters.
    Bytes& xlstr(const QString& s, bool wide) {
        // s.size() counts UTF-16 units, so for wide strings the count matches the units chars16
        // writes.
        u16(unsigned(s.size())).u8(wide ? 1 : 0);
        return wide ? chars16(s) : chars8(s.toLatin1());
    }
    operator QByteArray() const { return B; }
};

// One BIFF record: identifier, length, data.
inline QByteArray Rec(uint16_t id, const QByteArray& data) {
    return Bytes().u16(id).u16(unsigned(data.size())).raw(data);
}

inline QByteArray Bof() { return Rec(0x0809, Bytes().u16(0x0600).u16(0x0005).zeros(12)); }
inline QByteArray Eof() { return Rec(0x000A, QByteArray()); }
inline QByteArray BoundSheet(const QString& name) {
    // The stream position is written as zero. A one-byte character count and option byte 1 follow,
    // so the name is stored as UTF-16.
    return Rec(0x0085, Bytes().u32(0).u8(0).u8(0).u8(unsigned(name.size())).u8(1).chars16(name));
}
inline QByteArray Number(int row, int col, int xf, double v) {
    return Rec(0x0203, Bytes().u16(row).u16(col).u16(xf).f64(v));
}
inline QByteArray Label(int row, int col, int xf, const QString& s, bool wide = true) {
    return Rec(0x0204, Bytes().u16(row).u16(col).u16(xf).xlstr(s, wide));
}

// A compound file (512-byte sectors) whose root holds one stream named streamName.
inline QByteArray CompoundFile(const QByteArray& streamData,
                               const QString& streamName = QStringLiteral("Workbook")) {
    QByteArray stream = streamData;
    // Streams under 4096 bytes, the cutoff written in the header, are padded up to it so they live
    // in regular 512-byte sectors.
    if (stream.size() < 4096) stream.append(QByteArray(4096 - stream.size(), '\0'));
    const int dataSectors = int((stream.size() + 511) / 512);
    stream.append(QByteArray(dataSectors * 512 - stream.size(), '\0'));
    int fatSectors = 1;
    while (fatSectors * 128 < fatSectors + 1 + dataSectors) ++fatSectors;
    const uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFat = 0xFFFFFFFD;
    const int dirSector = fatSectors;
    const int firstData = fatSectors + 1;

    Bytes h;
    h.raw(QByteArray::fromHex("D0CF11E0A1B11AE1"))
        .zeros(16)
        .u16(0x3E)
        .u16(3)
        .u16(0xFFFE)
        .u16(9)
        .u16(6)
        .zeros(6)
        .u32(0)
        .u32(fatSectors)
        .u32(dirSector)
        .u32(0)
        .u32(4096)
        .u32(kEnd)
        .u32(0)
        .u32(kEnd)
        .u32(0);
    // The FAT sectors are file sectors 0 to fatSectors-1, so their numbers are listed directly and
    // the rest of the slots are marked free.
    for (int i = 0; i < 109; ++i) h.u32(i < fatSectors ? uint32_t(i) : kFree);

    Bytes fat;
    for (int i = 0; i < fatSectors; ++i) fat.u32(kFat);
    fat.u32(kEnd);  // directory
    // Each data sector points to the next and the last ends the chain. With one FAT sector,
    // sectors 2 to 9 chain 2→3…9→end.
    for (int i = 0; i < dataSectors; ++i)
        fat.u32(i + 1 < dataSectors ? uint32_t(firstData + i + 1) : kEnd);
    while (fat.B.size() < fatSectors * 512) fat.u32(kFree);

    auto entry = [](const QString& name, int type, uint32_t child, uint32_t start, uint32_t size) {
        Bytes e;
        e.chars16(name);
        e.zeros(64 - int(name.size()) * 2);
        // The name length is in bytes including the terminating null, which the zero padding
        // supplies. Unused entries get zero.
        e.u16(name.isEmpty() ? 0 : unsigned(name.size() + 1) * 2).u8(type).u8(1);
        e.u32(0xFFFFFFFF).u32(0xFFFFFFFF).u32(child);
        e.zeros(16 + 4 + 16).u32(start).u32(size).u32(0);
        return e.B;
    };
    Bytes dir;
    // The root's child is entry 1, the stream. The two empty entries fill the 512-byte directory
    // sector with four 128-byte entries.
    dir.raw(entry(QStringLiteral("Root Entry"), 5, 1, kEnd, 0));
    dir.raw(entry(streamName, 2, 0xFFFFFFFF, uint32_t(firstData),
                  uint32_t(streamData.size() < 4096 ? 4096 : streamData.size())));
    dir.raw(entry(QString(), 0, 0xFFFFFFFF, 0, 0));
    dir.raw(entry(QString(), 0, 0xFFFFFFFF, 0, 0));

    QByteArray file = h.B;
    file.append(fat.B);
    file.append(dir.B);
    file.append(stream);
    return file;
}

// Globals with one sheet, then the sheet's records.
inline QByteArray OneSheetBook(const QByteArray& globals, const QByteArray& sheetRecords,
                               const QString& sheetName = QStringLiteral("Лист1")) {
    return Bof() + globals + BoundSheet(sheetName) + Eof() + Bof() + sheetRecords + Eof();
}

}  // namespace orv::xls::test
