#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

#include "xlsx/XLSXError.h"

struct zip;
struct zip_file;

namespace orv::xlsx {

// An open part of a package, read sequentially. Never yields more bytes than the zip declares
// for the part: a part that inflates beyond its declared size fails instead.
class TXLSXPartStream {
public:
    TXLSXPartStream(zip_file* file, const QString& name, int64_t declaredSize);
    ~TXLSXPartStream();
    TXLSXPartStream(const TXLSXPartStream&) = delete;
    TXLSXPartStream& operator=(const TXLSXPartStream&) = delete;

    // Up to len bytes into buf: the count read, 0 at the end, -1 on failure (see Failure()).
    int Read(char* buf, int len);
    // From now on the part is inflated ahead on a thread of its own while the caller's thread
    // takes what is ready, so the two cores share inflating and parsing a large part. What
    // Read returns is the same either way. A small part is left as it is.
    void StartReadAhead();
    // Whether the part is inflated ahead (it is large, and a thread was to be had).
    bool ReadsAhead() const { return FAhead != nullptr; }
    const QString& Name() const { return FName; }
    // The failure that made Read return -1; EXLSX_PART_READ with an empty detail when none.
    EXLSXError Failure() const;

private:
    struct TReadAhead;
    int ReadInflated(char* buf, int len);

    zip_file* FFile;
    std::unique_ptr<TReadAhead> FAhead;  // stopped before the part is closed
    QString FName;
    int64_t FDeclared;
    int64_t FRead = 0;
    TXLSXErrorCode FFailCode = EXLSX_PART_READ;
    QString FFailDetail;
};

// A zip package opened read-only, from a file or from bytes in memory.
class TXLSXPackage {
public:
    static std::unique_ptr<TXLSXPackage> FromFile(const QString& path);
    // The bytes must outlive the package.
    static std::unique_ptr<TXLSXPackage> FromBuffer(const QByteArray& bytes);
    ~TXLSXPackage();
    TXLSXPackage(const TXLSXPackage&) = delete;
    TXLSXPackage& operator=(const TXLSXPackage&) = delete;

    // Part names are compared without regard to ASCII case, as packages are.
    bool HasPart(const QString& name) const;
    // Opens a part whose declared size is at most maxSize; throws EXLSX_PART_MISSING or
    // EXLSX_PART_TOO_LARGE.
    std::unique_ptr<TXLSXPartStream> OpenPart(const QString& name, int64_t maxSize) const;

private:
    explicit TXLSXPackage(zip* archive) : FArchive(archive) {}
    zip* FArchive;
};

}  // namespace orv::xlsx
