/*
 * Reads little-endian values from an in-memory byte buffer, and reads BIFF records out of a
 * container stream in fixed-size blocks. TEasyStream keeps a position into a growable buffer:
 * reads stop at the end, and writes grow the buffer. TBIFFStream reads blocks into a raw buffer
 * and, when encryption is on, decrypts each whole block into a second buffer with a key built from
 * the digest and the block number. ReadBIFFRecord takes a 4-byte header and then the data,
 * crossing block boundaries through CopyOut, and fills the one TBIFFRecord it reuses for every
 * record.
 */
#include "xls/BiffStream.h"

#include <algorithm>
#include <cstring>

namespace orv::xls {

// ---- TEasyStream ----

int64_t TEasyStream::Take(void* out, int64_t size) {
    // Clamps to zero when the position is past the end; e.g. asking for 4 bytes with 1 readable
    // gives 1, and at position 10 of 8 bytes gives 0.
    const int64_t n = std::max<int64_t>(0, std::min(size, ReadableSize()));
    if (n > 0) std::memcpy(out, FData.constData() + FPosition, size_t(n));
    FPosition += n;
    return n;
}

bool TEasyStream::ReadByte(uint8_t& B) { return Take(&B, 1) == 1; }

// The fixed-size reads take the bytes there are into the low bytes of the target, little-endian;
// bytes not read keep their old value.
bool TEasyStream::ReadWord(uint16_t& W) {
    uint8_t b[2];
    const int64_t n = Take(b, 2);
    for (int64_t i = 0; i < n; ++i)
        W = uint16_t((W & ~(0xFFu << (8 * i))) | (uint32_t(b[i]) << (8 * i)));
    return n == 2;
}

bool TEasyStream::ReadDWord(uint32_t& D) {
    uint8_t b[4];
    const int64_t n = Take(b, 4);
    for (int64_t i = 0; i < n; ++i) D = (D & ~(0xFFu << (8 * i))) | (uint32_t(b[i]) << (8 * i));
    return n == 4;
}

bool TEasyStream::ReadInt(int32_t& I) {
    // Starts from I's own bits so that bytes not read keep I's old value.
    uint32_t d = uint32_t(I);
    const bool ok = ReadDWord(d);
    I = int32_t(d);
    return ok;
}

bool TEasyStream::ReadBytes(void* Buff, int64_t Size) {
    // A zero-size read succeeds without touching Buff; a negative size fails.
    if (Size <= 0) return Size == 0;
    if (!Buff) return false;
    return Take(Buff, Size) == Size;
}

bool TEasyStream::ReadString(QByteArray& S, int64_t Size) {
    if (Size < 0 || ReadableSize() < Size) return false;
    S = FData.mid(qsizetype(FPosition), qsizetype(Size));
    FPosition += Size;
    return true;
}

void TEasyStream::SkipBytes(int64_t Size) {
    if (Size >= 0)
        FPosition = FPosition > INT64_MAX - Size ? INT64_MAX : FPosition + Size;
    else
        FPosition = std::max<int64_t>(0, FPosition + Size);
}

void TEasyStream::WriteBytes(const void* Buff, int64_t Size) {
    if (Size <= 0 || !Buff) return;
    const int64_t end = FPosition + Size;
    // Writing after a skip past the end fills the gap with zeros.
    if (end > FData.size()) FData.resize(qsizetype(end), '\0');
    std::memcpy(FData.data() + FPosition, Buff, size_t(Size));
    FPosition = end;
}

void TEasyStream::WriteByte(uint8_t B) { WriteBytes(&B, 1); }

void TEasyStream::WriteWord(uint16_t W) {
    const uint8_t b[2] = {uint8_t(W), uint8_t(W >> 8)};
    WriteBytes(b, 2);
}

void TEasyStream::WriteDWord(uint32_t D) {
    const uint8_t b[4] = {uint8_t(D), uint8_t(D >> 8), uint8_t(D >> 16), uint8_t(D >> 24)};
    WriteBytes(b, 4);
}

void TEasyStream::SetSize(int64_t ASize) {
    FData.resize(qsizetype(std::max<int64_t>(0, ASize)), '\0');
}

void TEasyStream::Assign(const QByteArray& bytes) {
    FData = bytes;
    FPosition = 0;
}

void TEasyStream::Clear() {
    FData.clear();
    FPosition = 0;
}

// ---- TBIFFStream ----

TBIFFStream::TBIFFStream(TCFileStream& ACFileStream) : FCFileStream(ACFileStream) {}

void TBIFFStream::Reset() { FCFileStream.SetPosition(0); }

bool TBIFFStream::ReadBlock() {
    // Zeroing first makes the tail of a short last block zero before it is decrypted.
    std::memset(FRawBlock, 0, sizeof FRawBlock);
    const int32_t got = FCFileStream.Read(FRawBlock, FBlockSize);
    // On failure the block length, number and offset keep their old values.
    if (got <= 0) return false;
    FBlockLength = got;
    // FBlockNum starts at -1, so the first block is number 0; that number selects the block's key.
    ++FBlockNum;
    FOffsetInBlock = 0;
    if (FBIFF8Encryption) DecryptBlock();
    return true;
}

void TBIFFStream::DecryptBlock() {
    FBIFF8Key = BIFF8BlockKey(FBIFF8Digest, uint32_t(FBlockNum));
    // Decrypts the full buffer, not just FBlockLength bytes, so each offset in the block lines up
    // with its place in the keystream.
    RC4Crypt(FBIFF8Key, FRawBlock, FCryptBlock, sizeof FRawBlock);
}

bool TBIFFStream::CopyOut(uint8_t* out, int n, bool decrypted) {
    int copied = 0;
    while (copied < n) {
        // take is 0 when the block is used up; the next block is then read below.
        const int take = std::min(n - copied, FBlockLength - FOffsetInBlock);
        if (take > 0) {
            const uint8_t* from = decrypted ? FCryptBlock : FRawBlock;
            std::memcpy(out + copied, from + FOffsetInBlock, size_t(take));
            copied += take;
            FOffsetInBlock += take;
        }
        if (copied < n) {
            FBlockInProcess = ReadBlock();
            if (!FBlockInProcess) return false;
        }
    }
    return true;
}

bool TBIFFStream::ReadBIFFRecord() {
    // A record that ended exactly at the block's end needs a new block before its header.
    if (!FBlockInProcess || FOffsetInBlock >= FBlockLength) FBlockInProcess = ReadBlock();
    if (!FBlockInProcess) return false;

    uint8_t header[4];
    if (!CopyOut(header, 4, false)) return false;
    // Little-endian; e.g. header bytes 09 08 10 00 give recNum 0x0809 and size 16.
    const int32_t recNum = header[0] | (header[1] << 8);
    const int32_t size = header[2] | (header[3] << 8);

    FBIFFRecord.RecNum = recNum;
    FBIFFRecord.Size = size;
    TEasyStream& data = FBIFFRecord.Data();
    // Sized before CopyOut so that Buffer() has room for size bytes.
    data.SetSize(size);
    data.SetPosition(0);
    if (size == 0) return true;
    // Records the encryption leaves in the clear: BOF (whose substream type the reader needs),
    // FILEPASS, INTERFACEHDR, FILELOCK, USREXCL, RRDINFO and RRDHEAD.
    const bool clear = recNum == 0x0809 || recNum == 0x002F || recNum == 0x00E1 ||
                       recNum == 0x0195 || recNum == 0x0194 || recNum == 0x0196 || recNum == 0x0138;
    return CopyOut(data.Buffer(), size, FBIFF8Encryption && !clear);
}

void TBIFFStream::SetBIFF8Encryption(const TMD5Digest& Digest) {
    FBIFF8Digest = Digest;
    FBIFF8Encryption = true;
    // FBlockNum >= 0 means a block has been read; its decrypted copy is needed for the data
    // CopyOut takes from it next.
    if (FBlockInProcess && FBlockNum >= 0) DecryptBlock();
}

}  // namespace orv::xls
