#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/WorkbookError.h"

class QIODevice;

namespace orv::xls {

// Failures of the compound-file container, numbered 0 to 7 in this order.
enum TCFileErrorCode {
    ECFILE_CREATE_DOCFILE,
    ECFILE_CREATE_STREAM,
    ECFILE_CREATE_STORAGE,
    ECFILE_OPEN_DOCFILE,
    ECFILE_OPEN_STREAM,
    ECFILE_OPEN_STORAGE,
    ECFILE_STREAM_SETPOSITION,
    ECFILE_COMMIT_STORAGE,
};

// The fixed English message of a code.
const char* CFileErrorText(TCFileErrorCode code);

// A failure of the container. what() is the code's fixed message; Detail() says what exactly
// was wrong, and the user is told it as the damage of a compound file.
class ECFileError : public EWorkbookError {
public:
    explicit ECFileError(TCFileErrorCode code, std::string detail = {});

    TCFileErrorCode ErrorCode() const { return FErrorCode; }
    const std::string& Detail() const { return FDetail; }
    QString Message() const { return QString::fromLatin1(what()); }

private:
    TCFileErrorCode FErrorCode;
    std::string FDetail;
};

// How a TCFile comes to be. Only cfCreateFromFile is supported: the reader is read-only.
enum TCFileCreateMode { cfCreateNew, cfCreateFromFile, cfCreateNewInMemory };

namespace cfb {
class Image;  // the container's bytes, shared by its streams
}

// A node of the container tree: a storage or a stream.
class TCFileItem {
public:
    virtual ~TCFileItem() = default;
    TCFileItem(const TCFileItem&) = delete;
    TCFileItem& operator=(const TCFileItem&) = delete;

    // The element's name in the ANSI code page (windows-1251).
    const QByteArray& Name() const { return FName; }

protected:
    explicit TCFileItem(QByteArray name) : FName(std::move(name)) {}
    QByteArray FName;
};

// One stream of the container, readable and seekable. Positions and sizes are 32-bit.
class TCFileStream : public TCFileItem {
public:
    TCFileStream(QByteArray name, std::shared_ptr<const cfb::Image> image, uint32_t size,
                 std::vector<uint64_t> unitOffsets, uint32_t unitSize);

    // Copies up to Count bytes from the position; returns how many were copied (0 at the end).
    int32_t Read(void* Buffer, int32_t Count);
    // True when Buff is set and at least one byte was read (a short read is still true).
    bool ReadBytes(void* Buff, int32_t Size);
    // True only when exactly 2 (4) bytes were read; little-endian.
    bool ReadWord(uint16_t& Buff);
    bool ReadDWord(uint32_t& Buff);
    // Origin 0: from the start, 1: from the position, 2: from the end. Returns the new position
    // (low 32 bits). A seek before the start leaves the position unchanged.
    int32_t Seek(int64_t Offset, int Origin);

    int32_t Size();
    int32_t Position();
    // Seeks from the start; raises ECFILE_STREAM_SETPOSITION when it does not land on Value.
    void SetPosition(int32_t Value);

private:
    // Copies n bytes of the unit from the file offset `from` (within the unit), through a
    // buffer of the stream's own.
    void CopyFromFile(size_t unit, uint64_t from, uint8_t* out, size_t n);

    std::shared_ptr<const cfb::Image> FImage;
    uint32_t FSize;
    int64_t FPosition = 0;
    // File offset of each sector (or mini sector) of the stream, in order.
    std::vector<uint64_t> FUnitOffsets;
    uint32_t FUnitSize;
    // Bytes of a container read from its file: a run of the file from FBufferOffset.
    std::vector<uint8_t> FBuffer;
    uint64_t FBufferOffset = 0;
};

// One storage (folder): its children in the container's enumeration order.
class TCFileStorage : public TCFileItem {
public:
    explicit TCFileStorage(QByteArray name);
    ~TCFileStorage() override;

    int Count() const { return int(FItems.size()); }
    // Nothing (nullptr) when I is out of range.
    TCFileItem* GetItem(int I) const;
    // The first direct child whose name equals AName, both upper-cased character by character
    // with the ANSI upper-casing; nullptr when none does.
    TCFileItem* FindItem(const QByteArray& AName) const;
    TCFileItem* FindItem(const char* AName) const { return FindItem(QByteArray(AName)); }

    // Appends a child (used while the tree is built).
    void Append(std::unique_ptr<TCFileItem> item);

private:
    std::vector<std::unique_ptr<TCFileItem>> FItems;
};

// An open compound file: its whole storage/stream tree, built at open. Read-only.
class TCFile {
public:
    // Opens the file AFileName (ACreateMode must be cfCreateFromFile; the other modes raise
    // ECFILE_CREATE_DOCFILE). Raises ECFILE_OPEN_DOCFILE when the file is missing, unreadable or
    // not a consistent compound file, ECFILE_OPEN_STORAGE / ECFILE_OPEN_STREAM when a storage or
    // stream inside it is broken.
    TCFile(TCFileCreateMode ACreateMode, const QString& AFileName);
    ~TCFile();
    TCFile(const TCFile&) = delete;
    TCFile& operator=(const TCFile&) = delete;

    // Copies the whole of AStream into memory and opens the container from that copy. A container
    // that cannot be opened from the copy raises ECFILE_CREATE_DOCFILE.
    static std::unique_ptr<TCFile> CreateFromStream(QIODevice& AStream);
    // The same over bytes already in memory.
    static std::unique_ptr<TCFile> CreateFromBytes(const QByteArray& ABytes);

    TCFileStorage* Root() const { return FRoot.get(); }
    const QString& Name() const { return FName; }
    // The in-memory copy of a container opened from a stream (empty otherwise).
    const QByteArray& LockBytes() const { return FLockBytes; }

    // Rewinds AStream and writes all of it into the in-memory copy from offset 0, in chunks of
    // 100000 bytes, until a read returns nothing. Does nothing for a container opened from a file.
    void ReadLockBytesFromStream(QIODevice& AStream);

private:
    TCFile() = default;
    void BuildInMemory(TCFileErrorCode failure);  // from FLockBytes
    void Build(const QByteArray& head, uint64_t size,
               const std::function<std::shared_ptr<const cfb::Image>(uint32_t)>& makeImage,
               TCFileErrorCode failure);

    QString FName;
    std::unique_ptr<TCFileStorage> FRoot;
    QByteArray FLockBytes;
    bool FInMemory = false;
};

}  // namespace orv::xls
