#pragma once
#include <QByteArray>
#include <cstdint>

#include "xls/CFile.h"
#include "xls/XLSCrypto.h"

namespace orv::xls {

// A growable in-memory byte stream with little-endian read primitives. Reads never go past the
// end: a fixed-size read with too few bytes left takes what there is, returns false, and leaves
// the rest of the target as it was.
class TEasyStream {
public:
    bool ReadByte(uint8_t& B);
    bool ReadWord(uint16_t& W);
    bool ReadDWord(uint32_t& D);
    bool ReadInt(int32_t& I);
    // True only when all Size bytes were read.
    bool ReadBytes(void* Buff, int64_t Size);
    // With fewer than Size bytes left returns false and changes neither S nor the position.
    bool ReadString(QByteArray& S, int64_t Size);
    // Moves forward by Size bytes, also past the end (a negative Size moves back, not before 0).
    void SkipBytes(int64_t Size);
    // Size minus position (negative after skipping past the end).
    int64_t ReadableSize() const { return int64_t(FData.size()) - FPosition; }

    void WriteByte(uint8_t B);
    void WriteWord(uint16_t W);
    void WriteDWord(uint32_t D);
    void WriteBytes(const void* Buff, int64_t Size);

    int64_t Size() const { return FData.size(); }
    // Resizes to ASize bytes (new bytes are zero); the position is kept.
    void SetSize(int64_t ASize);
    int64_t Position() const { return FPosition; }
    void SetPosition(int64_t APosition) { FPosition = APosition < 0 ? 0 : APosition; }
    const QByteArray& Bytes() const { return FData; }
    // The content for filling in place (after SetSize).
    uint8_t* Buffer() { return reinterpret_cast<uint8_t*>(FData.data()); }
    // Replaces the content and rewinds.
    void Assign(const QByteArray& bytes);
    void Clear();

private:
    // Copies up to size bytes from the position, advances, returns how many.
    int64_t Take(void* out, int64_t size);

    QByteArray FData;
    int64_t FPosition = 0;
};

// The current record of a TBIFFStream, reused for every record read.
class TBIFFRecord {
public:
    // The record's data bytes; position 0 after a successful read.
    TEasyStream& Data() { return FDataStream; }
    const TEasyStream& Data() const { return FDataStream; }

    int32_t RecNum = 0;  // record identifier
    int32_t Size = 0;    // data length from the header, 0..65535

private:
    TEasyStream FDataStream;
};

// Reads BIFF8 records (2-byte identifier, 2-byte length, data) from a container stream, in
// 1024-byte blocks read ahead. CONTINUE records come out as records of their own. When
// decryption is on, headers are taken from the raw bytes and data from the decrypted bytes, each
// block decrypted whole with its own key.
class TBIFFStream {
public:
    explicit TBIFFStream(TCFileStream& ACFileStream);

    // Rewinds the container stream (ECFILE_STREAM_SETPOSITION when it cannot).
    void Reset();
    // Reads the next record into BIFFRecord(); false at the end of the stream, also when it
    // ends inside a header or inside the data. A record of identifier 0 is a record like any
    // other: some writers put such records between the records of a sheet.
    bool ReadBIFFRecord();
    // Switches decryption on with the password digest; the rest of the current block is
    // decrypted at once.
    void SetBIFF8Encryption(const TMD5Digest& Digest);

    TBIFFRecord& BIFFRecord() { return FBIFFRecord; }
    bool BIFF8Encryption() const { return FBIFF8Encryption; }
    // The container stream's size and position (the position moves in whole blocks).
    int32_t Size() { return FCFileStream.Size(); }
    int32_t Position() { return FCFileStream.Position(); }

private:
    bool ReadBlock();
    void DecryptBlock();
    bool CopyOut(uint8_t* out, int n, bool decrypted);

    TCFileStream& FCFileStream;
    TBIFFRecord FBIFFRecord;
    bool FBIFF8Encryption = false;
    TMD5Digest FBIFF8Digest{};
    TRC4Key FBIFF8Key{};
    bool FBlockInProcess = false;
    int FBlockSize = kBIFF8BlockSize;
    uint8_t FRawBlock[kBIFF8BlockSize] = {};
    uint8_t FCryptBlock[kBIFF8BlockSize] = {};
    int FBlockNum = -1;
    int FOffsetInBlock = 0;
    // Bytes of the current block that came from the stream; the rest of a short last block is
    // padding and never taken as record bytes.
    int FBlockLength = 0;
};

}  // namespace orv::xls
