// Fuzz target: arbitrary bytes opened as a compound file; every stream of the tree is read
// whole, and every record of the "Workbook" stream is read, with decryption switched on at a
// FILEPASS record the way the record reader does.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "xls/BiffStream.h"
#include "xls/CFile.h"

using namespace orv::xls;

namespace {

void ReadEveryStream(TCFileStorage* root) {
    std::vector<TCFileStorage*> pending{root};
    uint8_t buffer[4096];
    while (!pending.empty()) {
        TCFileStorage* storage = pending.back();
        pending.pop_back();
        for (int i = 0; i < storage->Count(); ++i) {
            TCFileItem* item = storage->GetItem(i);
            if (auto* child = dynamic_cast<TCFileStorage*>(item)) {
                pending.push_back(child);
            } else if (auto* stream = dynamic_cast<TCFileStream*>(item)) {
                stream->SetPosition(0);
                while (stream->Read(buffer, int32_t(sizeof buffer)) > 0) {
                }
            }
        }
    }
}

void WalkWorkbook(TCFileStream& workbook) {
    TBIFFStream biff(workbook);
    biff.Reset();
    while (biff.ReadBIFFRecord()) {
        TBIFFRecord& record = biff.BIFFRecord();
        if (record.RecNum != 0x002F || biff.BIFF8Encryption()) continue;
        // FILEPASS of the RC4 kind: type 1, major version, minor version 1, salt, verifier,
        // verifier hash.
        TEasyStream& data = record.Data();
        uint16_t type = 0, major = 0, minor = 0;
        uint8_t salt[16], verifier[16], hash[16];
        if (!data.ReadWord(type) || !data.ReadWord(major) || !data.ReadWord(minor) ||
            !data.ReadBytes(salt, 16) || !data.ReadBytes(verifier, 16) ||
            !data.ReadBytes(hash, 16) || type != 1)
            continue;
        TMD5Digest digest{};
        const QString password = QString::fromUtf16(kBIFF8DefaultPassword);
        if (!BIFF8VerifyPassword(password, salt, verifier, hash, &digest))
            digest = BIFF8DigestFromPassword(password, salt);  // decrypt anyway, for coverage
        biff.SetBIFF8Encryption(digest);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        std::unique_ptr<TCFile> file = TCFile::CreateFromBytes(bytes);
        ReadEveryStream(file->Root());
        if (auto* workbook = dynamic_cast<TCFileStream*>(file->Root()->FindItem("Workbook")))
            WalkWorkbook(*workbook);
    } catch (const ECFileError&) {
        // A refused container is the expected outcome for most inputs.
    }
    return 0;
}
