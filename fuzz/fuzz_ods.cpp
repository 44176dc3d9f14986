// libFuzzer target of the .ods reader. An input that starts like a zip is read as a package; any
// other input is taken as the XML of content.xml and of the manifest (separated by a byte 0x01)
// and stored into a small package first, so that mutations reach the XML handling instead of
// breaking zip checksums.
#include <zip.h>

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/ValueText.h"
#include "ods/ODSError.h"
#include "ods/ODSReader.h"
#include "package/PackageError.h"

namespace {

QByteArray Package(const std::vector<std::pair<const char*, std::string>>& parts) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* z = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
    zip_error_fini(&error);
    if (!z) {
        zip_source_free(buffer);
        return {};
    }
    zip_source_keep(buffer);
    for (const auto& [name, text] : parts) {
        zip_source_t* src = zip_source_buffer(z, text.data(), text.size(), 0);
        const zip_int64_t index = zip_file_add(z, name, src, 0);
        if (index >= 0) zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    QByteArray out;
    zip_stat_t st;
    if (zip_close(z) == 0 && zip_source_stat(buffer, &st) == 0 && zip_source_open(buffer) == 0) {
        out.resize(qsizetype(st.size));
        const zip_int64_t n = zip_source_read(buffer, out.data(), st.size);
        out.resize(n > 0 ? qsizetype(n) : 0);
        zip_source_close(buffer);
    } else {
        zip_discard(z);
    }
    zip_source_free(buffer);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    QByteArray package = input;
    if (!input.startsWith("PK")) {
        const QList<QByteArray> xml = input.split('\x01');
        std::vector<std::pair<const char*, std::string>> parts = {
            {"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
            {"content.xml", xml.value(0).toStdString()}};
        if (xml.size() > 1) parts.emplace_back("META-INF/manifest.xml", xml[1].toStdString());
        package = Package(parts);
    }
    orv::ods::TODSLimits limits;
    limits.MaxLargePart = int64_t(16) << 20;
    limits.MaxSmallPart = int64_t(4) << 20;
    limits.MaxCells = 200000;
    limits.MaxRepeatCopies = 100000;
    limits.MaxStrings = 200000;
    limits.MaxStringChars = int64_t(4) << 20;
    limits.MaxMergedAreas = 10000;
    try {
        const orv::package::TSheetStore sheet = orv::ods::ReadFirstTableFromBuffer(package, limits);
        const orv::RegionalSettings rs = orv::RegionalSettings::Russian();
        for (int r = 1; r <= 8; ++r)
            for (int c = 1; c <= 8; ++c) {
                (void)orv::ValueText(sheet.Value(r, c), rs);
                (void)sheet.IsMerged(r, c);
            }
    } catch (const orv::package::EPackageError&) {
    } catch (const orv::ods::EODSError&) {
    }
    return 0;
}
