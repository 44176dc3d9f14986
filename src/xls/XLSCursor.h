#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "common/WorkbookError.h"

namespace orv::xls {

// Raised by TByteCursor when a field runs past the end of its bytes. Decoders turn it into
// their own EXLSError code; record handlers treat it as a record too short to use.
class ECursorShort : public EWorkbookError {
public:
    ECursorShort(size_t pos, size_t want, size_t have)
        : EWorkbookError(TWorkbookFault::wfUnknown, "not enough bytes"),
          Position(pos),
          Wanted(want),
          Available(have) {}
    size_t Position, Wanted, Available;
};

// Little-endian, bounds-checked reads over bytes owned elsewhere. Every read of file data
// goes through it; nothing indexes a raw buffer past what the cursor was given.
class TByteCursor {
public:
    TByteCursor() = default;
    TByteCursor(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
    explicit TByteCursor(const QByteArray& bytes)
        : FData(reinterpret_cast<const uint8_t*>(bytes.constData())), FSize(size_t(bytes.size())) {}

    size_t Size() const { return FSize; }
    size_t Position() const { return FPos; }
    size_t Remaining() const { return FSize - FPos; }
    bool AtEnd() const { return FPos >= FSize; }
    const uint8_t* Current() const { return FData + FPos; }

    void Need(size_t n) const {
        if (n > Remaining()) throw ECursorShort(FPos, n, Remaining());
    }
    uint8_t U8() {
        Need(1);
        return FData[FPos++];
    }
    uint16_t U16() {
        Need(2);
        uint16_t v = uint16_t(FData[FPos] | (FData[FPos + 1] << 8));
        FPos += 2;
        return v;
    }
    uint32_t U32() {
        Need(4);
        uint32_t v = uint32_t(FData[FPos]) | (uint32_t(FData[FPos + 1]) << 8) |
                     (uint32_t(FData[FPos + 2]) << 16) | (uint32_t(FData[FPos + 3]) << 24);
        FPos += 4;
        return v;
    }
    int16_t I16() { return int16_t(U16()); }
    int32_t I32() { return int32_t(U32()); }
    uint64_t U64() {
        uint64_t lo = U32();
        uint64_t hi = U32();
        return lo | (hi << 32);
    }
    double F64() {
        uint64_t bits = U64();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    void Skip(size_t n) {
        Need(n);
        FPos += n;
    }
    // Points at the next n bytes and moves past them.
    const uint8_t* Take(size_t n) {
        Need(n);
        const uint8_t* p = FData + FPos;
        FPos += n;
        return p;
    }
    QByteArray Bytes(size_t n) {
        const uint8_t* p = Take(n);
        return QByteArray(reinterpret_cast<const char*>(p), qsizetype(n));
    }
    // n UTF-16LE code units.
    QString Utf16(size_t n) {
        Need(n * 2);
        QString s(qsizetype(n), Qt::Uninitialized);
        char16_t* out = reinterpret_cast<char16_t*>(s.data());
        for (size_t i = 0; i < n; ++i)
            out[i] = char16_t(FData[FPos + 2 * i] | (FData[FPos + 2 * i + 1] << 8));
        FPos += n * 2;
        return s;
    }
    // The rest of the bytes, from the current position.
    TByteCursor Rest() const { return TByteCursor(FData + FPos, Remaining()); }
    // The next n bytes as their own cursor; this cursor moves past them.
    TByteCursor Sub(size_t n) { return TByteCursor(Take(n), n); }

private:
    const uint8_t* FData = nullptr;
    size_t FSize = 0;
    size_t FPos = 0;
};

}  // namespace orv::xls
