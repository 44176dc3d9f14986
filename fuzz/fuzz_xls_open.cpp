// Fuzz target: arbitrary bytes opened as an .xls workbook with the open facade, then the first
// sheet read as the table reader reads it (display text, value text and merged flag of every
// cell the sheet holds and of the top-left corner around it). Every broken input must end in
// EXLSError, ECFileError, a plain "Error: …" message or the list-index error of a missing sheet
// or shared string; anything else aborts.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "common/RegionalSettings.h"
#include "common/ValueText.h"
#include "xls/CFile.h"
#include "xls/XLSError.h"
#include "xls/XLSFile.h"

using namespace orv;
using namespace orv::xls;

namespace {

void ReadFirstSheet(TXLSFile& file, const RegionalSettings& rs) {
    TSheet* sheet = file.Workbook().Sheets().GetSheet(0);
    sheet->Cells().ForEach([&](TCell* c) {
        (void)c->ValueAsString(rs);
        (void)ValueText(c->Value(), rs, file.CodePage());
        (void)c->Merged();
    });
    for (int row = 0; row < 40; ++row)
        for (int col = 0; col < 25; ++col) {
            TCell* c = sheet->Cells().GetCell(row, col);
            (void)c->ValueAsString(rs);
            (void)c->Merged();
            (void)sheet->IsMergedCell(row, col);
        }
}

bool Expected(const char* what) {
    return std::strncmp(what, "Error: ", 7) == 0 || std::strncmp(what, "List index (", 12) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const RegionalSettings rs = RegionalSettings::Russian();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TXLSFile file;
    try {
        file.OpenBytes(bytes);
        ReadFirstSheet(file, rs);
    } catch (const EXLSError&) {
    } catch (const ECFileError&) {
    } catch (const std::exception& e) {
        if (!Expected(e.what())) {
            std::fprintf(stderr, "unexpected exception: %s\n", e.what());
            std::abort();
        }
    }
    return 0;
}
