#include "package/ZipPackage.h"

#include <zip.h>

#include <QFile>
#include <algorithm>
#include <climits>
#include <cstring>
#include <thread>

#include "common/Handoff.h"

namespace orv::package {

namespace {

QString ZipErrorText(zip_error_t* error) { return QString::fromUtf8(zip_error_strerror(error)); }

// Opens the archive on sources from `makeSource`. An archive whose directory is not
// consistent with its entries (or names an entry twice) is opened again without that check:
// each part is still checked (sizes, CRC) when it is read, and a duplicated name finds the
// first entry of that name.
template <class MakeSource>
std::unique_ptr<zip_t, decltype(&zip_discard)> OpenArchive(MakeSource&& makeSource,
                                                           const QString& where) {
    zip_t* archive = nullptr;
    QString failure;
    for (const int flags : {ZIP_RDONLY | ZIP_CHECKCONS, ZIP_RDONLY}) {
        zip_source_t* source = makeSource();
        zip_error_t error;
        zip_error_init(&error);
        archive = zip_open_from_source(source, flags, &error);
        const int code = zip_error_code_zip(&error);
        if (!archive) {
            zip_source_free(source);
            failure = ZipErrorText(&error);
        }
        zip_error_fini(&error);
        if (archive || (code != ZIP_ER_INCONS && code != ZIP_ER_EXISTS)) break;
    }
    if (!archive)
        throw EPackageError(EPACKAGE_ZIP_OPEN, where,
                            QStringLiteral("not a zip package: ") + failure);
    if (zip_get_num_entries(archive, 0) <= 0) {
        zip_discard(archive);
        throw EPackageError(EPACKAGE_ZIP_OPEN, where, QStringLiteral("an empty package"));
    }
    return {archive, &zip_discard};
}

}  // namespace

// Blocks inflated by the worker thread, handed to the reader in order. A few blocks ahead are
// enough to keep both threads busy; the worker waits when the reader falls behind.
struct TPartStream::TReadAhead {
    static constexpr int kBlockSize = 1 << 20;
    // Blocks in all: two waiting, one being filled, one being read.
    static constexpr size_t kBlocks = 4;
    struct TBlock {
        std::unique_ptr<char[]> Data;
        int Size = 0;  // bytes; 0: the end, -1: the failure the stream records
    };

    THandoff<TBlock> Blocks{kBlocks - 2};
    TBlock Current;  // the block being read; only the reader's thread touches it
    int Offset = 0;
    bool Ended = false;
    std::thread Worker;

    void Run(TPartStream& stream) {
        for (;;) {
            TBlock block = Blocks.Reuse();
            try {
                if (!block.Data) block.Data = std::make_unique<char[]>(kBlockSize);
                block.Size = stream.ReadInflated(block.Data.get(), kBlockSize);
            } catch (...) {
                // Out of memory while describing a failure: a failure all the same.
                block.Size = -1;
            }
            const bool last = block.Size <= 0;
            if (!Blocks.Put(std::move(block))) return;  // the stream is being closed
            if (last) {
                Blocks.Close();
                return;
            }
        }
    }

    int Read(char* buf, int len) {
        if (Offset == Current.Size || Current.Size <= 0) {
            if (Ended) return Current.Size;
            if (Current.Data) Blocks.Recycle(std::move(Current));
            if (!Blocks.Take(Current)) Current = TBlock{nullptr, -1};
            Offset = 0;
            if (Current.Size <= 0) {
                Ended = true;
                return Current.Size;
            }
        }
        const int n = std::min(len, Current.Size - Offset);
        std::memcpy(buf, Current.Data.get() + Offset, size_t(n));
        Offset += n;
        return n;
    }

    void Finish() {
        Blocks.Cancel();
        Worker.join();
    }
};

TPartStream::TPartStream(zip_file* file, const QString& name, int64_t declaredSize)
    : FFile(file), FName(name), FDeclared(declaredSize) {}

TPartStream::~TPartStream() {
    if (FAhead) FAhead->Finish();
    zip_fclose(FFile);
}

void TPartStream::StartReadAhead() {
    // Below a few blocks a thread would cost more than it saves.
    if (FAhead || FRead > 0 || FDeclared < 4 * int64_t(TReadAhead::kBlockSize)) return;
    auto ahead = std::make_unique<TReadAhead>();
    // Made here, so that the worker finds every block it needs.
    for (size_t i = 0; i < TReadAhead::kBlocks; ++i)
        ahead->Blocks.Recycle({std::make_unique<char[]>(TReadAhead::kBlockSize), 0});
    try {
        ahead->Worker = std::thread([this, a = ahead.get()] { a->Run(*this); });
    } catch (const std::system_error&) {
        return;  // no thread to be had: read on this one
    }
    FAhead = std::move(ahead);
}

int TPartStream::Read(char* buf, int len) {
    if (len <= 0) return 0;
    const int n = FAhead ? FAhead->Read(buf, len) : ReadInflated(buf, len);
    if (n > 0) FTaken.fetch_add(n, std::memory_order_relaxed);
    return n;
}

int TPartStream::ReadInflated(char* buf, int len) {
    // Ask for one byte more than the part may still hold, so that overlong data is noticed.
    const int64_t left = FDeclared - FRead;
    const int64_t want = std::min<int64_t>(len, left + 1);
    const zip_int64_t n = zip_fread(FFile, buf, zip_uint64_t(want));
    if (n < 0) {
        FFailCode = EPACKAGE_PART_READ;
        FFailDetail = QStringLiteral("cannot decompress: ") +
                      QString::fromUtf8(zip_error_strerror(zip_file_get_error(FFile)));
        return -1;
    }
    if (n > left) {
        FFailCode = EPACKAGE_PART_TOO_LARGE;
        FFailDetail =
            QStringLiteral("inflates beyond its declared size of %1 bytes").arg(FDeclared);
        return -1;
    }
    FRead += n;
    return int(n);
}

EPackageError TPartStream::Failure() const { return EPackageError(FFailCode, FName, FFailDetail); }

std::unique_ptr<TZipPackage> TZipPackage::FromFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    auto archive = OpenArchive(
        [&] {
            zip_error_t error;
            zip_error_init(&error);
            zip_source_t* source = zip_source_file_create(name.constData(), 0, -1, &error);
            const QString text = source ? QString() : ZipErrorText(&error);
            zip_error_fini(&error);
            if (!source)
                throw EPackageError(EPACKAGE_ZIP_OPEN, path,
                                    QStringLiteral("cannot open: ") + text);
            return source;
        },
        path);
    return std::unique_ptr<TZipPackage>(new TZipPackage(archive.release()));
}

std::unique_ptr<TZipPackage> TZipPackage::FromBuffer(const QByteArray& bytes) {
    auto archive = OpenArchive(
        [&] {
            zip_error_t error;
            zip_error_init(&error);
            zip_source_t* source =
                zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
            const QString text = source ? QString() : ZipErrorText(&error);
            zip_error_fini(&error);
            if (!source) throw EPackageError(EPACKAGE_ZIP_OPEN, QString(), text);
            return source;
        },
        QString());
    return std::unique_ptr<TZipPackage>(new TZipPackage(archive.release()));
}

TZipPackage::~TZipPackage() { zip_discard(FArchive); }

bool TZipPackage::HasPart(const QString& name) const {
    return zip_name_locate(FArchive, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
}

int64_t TZipPackage::PartSize(const QString& name) const {
    const zip_int64_t index = zip_name_locate(FArchive, name.toUtf8().constData(), ZIP_FL_NOCASE);
    if (index < 0) return -1;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(FArchive, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return -1;
    return st.size > zip_uint64_t(INT64_MAX) ? INT64_MAX : int64_t(st.size);
}

std::unique_ptr<TPartStream> TZipPackage::OpenPart(const QString& name, int64_t maxSize) const {
    const zip_int64_t index = zip_name_locate(FArchive, name.toUtf8().constData(), ZIP_FL_NOCASE);
    if (index < 0)
        throw EPackageError(EPACKAGE_PART_MISSING, name, QStringLiteral("part not found"));
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(FArchive, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        throw EPackageError(EPACKAGE_PART_READ, name,
                            QStringLiteral("no size in the zip directory"));
    if (st.size > zip_uint64_t(maxSize))
        throw EPackageError(EPACKAGE_PART_TOO_LARGE, name,
                            QStringLiteral("declares %1 bytes, more than the %2 allowed")
                                .arg(qulonglong(st.size))
                                .arg(qlonglong(maxSize)));
    zip_file_t* file = zip_fopen_index(FArchive, zip_uint64_t(index), 0);
    if (!file)
        throw EPackageError(
            EPACKAGE_PART_READ, name,
            QStringLiteral("cannot open: ") + QString::fromUtf8(zip_strerror(FArchive)));
    return std::make_unique<TPartStream>(file, name, int64_t(st.size));
}

}  // namespace orv::package
