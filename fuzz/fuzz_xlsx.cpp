// libFuzzer target of the .xlsx reader. An input that starts like a zip is read as a package;
// any other input is taken as the XML of the worksheet, the shared strings and the styles
// (separated by a byte 0x01) and wrapped into a small package first, so that mutations
// reach the XML handling instead of breaking zip checksums.
#include <zip.h>

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <string>
#include <vector>

#include "common/ValueText.h"
#include "package/PackageError.h"
#include "xlsx/XLSXError.h"
#include "xlsx/XLSXReader.h"

namespace {

// The package's root relationships, naming xl/workbook.xml as the office document.
const char* kRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
// A fixed workbook with a single sheet, whose r:id rId1 resolves through kWorkbookRels to the
// worksheet part.
const char* kWorkbook =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<workbookPr date1904=\"0\"/><sheets><sheet name=\"s\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
    "</workbook>";
// Maps rId1 to the worksheet, rId2 to the shared strings and rId3 to the styles; the targets are
// relative to xl/, matching the part names given below.
const char* kWorkbookRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/styles\" Target=\"styles.xml\"/></Relationships>";

// Builds a zip in memory from the three fixed parts and up to three fuzzed parts; it returns an
// empty array when the archive cannot be opened, so the reader then gets empty input.
QByteArray Package(const std::vector<std::string>& xml) {
    zip_error_t error;
    zip_error_init(&error);
    // An empty buffer source; ZIP_TRUNCATE starts a new archive over it.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* z = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
    zip_error_fini(&error);
    if (!z) {
        zip_source_free(buffer);
        return {};
    }
    // The extra reference keeps the buffer alive through zip_close, which otherwise frees its
    // source, because the finished archive is read back from that buffer.
    zip_source_keep(buffer);
    // Missing fuzzed parts get defaults and any part past the third is ignored; for example, the
    // input "A\x01B" gives sheet "A", strings "B" and the default "<styleSheet/>".
    const std::pair<const char*, std::string> parts[] = {
        {"_rels/.rels", kRels},
        {"xl/workbook.xml", kWorkbook},
        {"xl/_rels/workbook.xml.rels", kWorkbookRels},
        {"xl/worksheets/sheet1.xml", xml.size() > 0 ? xml[0] : std::string()},
        {"xl/sharedStrings.xml", xml.size() > 1 ? xml[1] : std::string("<sst/>")},
        {"xl/styles.xml", xml.size() > 2 ? xml[2] : std::string("<styleSheet/>")},
    };
    for (const auto& [name, text] : parts) {
        // The source points at the strings in parts without copying them, and those strings live
        // until zip_close at the end of this function.
        zip_source_t* src = zip_source_buffer(z, text.data(), text.size(), 0);
        const zip_int64_t index = zip_file_add(z, name, src, 0);
        // Parts are stored uncompressed, so the XML bytes stand as they are in the archive; a part
        // that fails to be added is skipped.
        if (index >= 0) zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    QByteArray out;
    zip_stat_t st;
    // The buffer holds the archive only after a successful close; stat gives its size.
    if (zip_close(z) == 0 && zip_source_stat(buffer, &st) == 0 && zip_source_open(buffer) == 0) {
        out.resize(qsizetype(st.size));
        const zip_int64_t n = zip_source_read(buffer, out.data(), st.size);
        // A short or failed read trims the result to the bytes actually read, or to nothing.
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
    // Input starting with "PK" goes to the reader unchanged; anything else is split on byte 0x01.
    if (!input.startsWith("PK")) {
        std::vector<std::string> xml;
        // An empty input still splits into one empty part, which becomes an empty worksheet.
        for (const QByteArray& part : input.split('\x01')) xml.push_back(part.toStdString());
        package = Package(xml);
    }
    // The limits bound the work per input: 16 << 20 is 16,777,216 bytes for a large part and 4 <<
    // 20 is 4,194,304 bytes for a small part or for string characters.
    orv::xlsx::TXLSXLimits limits;
    limits.MaxLargePart = int64_t(16) << 20;
    limits.MaxSmallPart = int64_t(4) << 20;
    limits.MaxCells = 200000;
    limits.MaxStrings = 200000;
    limits.MaxStringChars = int64_t(4) << 20;
    // Only package and xlsx errors count as expected; any other exception escapes and ends the
    // process.
    try {
        const orv::package::TSheetStore sheet =
            orv::xlsx::ReadFirstSheetFromBuffer(package, limits);
        const orv::RegionalSettings rs = orv::RegionalSettings::Russian();
        // Reads the 8 by 8 top-left cells through ValueText and IsMerged, discarding the results,
        // to exercise the store's lookups.
        for (int r = 1; r <= 8; ++r)
            for (int c = 1; c <= 8; ++c) {
                (void)orv::ValueText(sheet.Value(r, c), rs);
                (void)sheet.IsMerged(r, c);
            }
    } catch (const orv::package::EPackageError&) {
    } catch (const orv::xlsx::EXLSXError&) {
    }
    return 0;
}
