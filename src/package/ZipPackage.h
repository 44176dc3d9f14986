#pragma once
#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "package/PackageError.h"

struct zip;
struct zip_file;

namespace orv::package {

// An open part of a package, read sequentially. Never yields more bytes than the zip declares
// for the part: a part that inflates beyond its declared size fails instead.
class TPartStream {
public:
    TPartStream(zip_file* file, const QString& name, int64_t declaredSize);
    ~TPartStream();
    TPartStream(const TPartStream&) = delete;
    TPartStream& operator=(const TPartStream&) = delete;

    // Up to len bytes into buf: the count read, 0 at the end, -1 on failure (see Failure()).
    int Read(char* buf, int len);
    // From now on the part is inflated ahead on a thread of its own while the caller's thread
    // takes what is ready, so the two cores share inflating and parsing a large part. What
    // Read returns is the same either way. A small part is left as it is.
    void StartReadAhead();
    // Whether the part is inflated ahead (it is large, and a thread was to be had).
    bool ReadsAhead() const { return FAhead != nullptr; }
    const QString& Name() const { return FName; }
    // The part's inflated size, as the zip declares it.
    int64_t DeclaredSize() const { return FDeclared; }

    // Who hears how many bytes Read has handed out so far. The parsers tell it from the thread
    // that runs their handler, between blocks, with TellProgress.
    void SetProgress(std::function<void(int64_t taken)> progress) {
        FProgress = std::move(progress);
    }
    void TellProgress() const {
        if (FProgress) FProgress(FTaken.load(std::memory_order_relaxed));
    }

    // The failure that made Read return -1; EPACKAGE_PART_READ with an empty detail when none.
    EPackageError Failure() const;

private:
    struct TReadAhead;
    int ReadInflated(char* buf, int len);

    zip_file* FFile;
    std::unique_ptr<TReadAhead> FAhead;  // stopped before the part is closed
    QString FName;
    int64_t FDeclared;
    int64_t FRead = 0;
    std::atomic<int64_t> FTaken{0};  // handed out by Read, on whichever thread reads
    std::function<void(int64_t)> FProgress;
    TPackageErrorCode FFailCode = EPACKAGE_PART_READ;
    QString FFailDetail;
};

// A zip package opened read-only, from a file or from bytes in memory.
class TZipPackage {
public:
    static std::unique_ptr<TZipPackage> FromFile(const QString& path);
    // The bytes must outlive the package.
    static std::unique_ptr<TZipPackage> FromBuffer(const QByteArray& bytes);
    ~TZipPackage();
    TZipPackage(const TZipPackage&) = delete;
    TZipPackage& operator=(const TZipPackage&) = delete;

    // Part names are compared without regard to ASCII case, as packages are.
    bool HasPart(const QString& name) const;
    // The inflated size the zip declares for a part; -1 when there is no such part.
    int64_t PartSize(const QString& name) const;
    // Opens a part whose declared size is at most maxSize; throws EPACKAGE_PART_MISSING or
    // EPACKAGE_PART_TOO_LARGE.
    std::unique_ptr<TPartStream> OpenPart(const QString& name, int64_t maxSize) const;

private:
    explicit TZipPackage(zip* archive) : FArchive(archive) {}
    zip* FArchive;
};

}  // namespace orv::package
