#pragma once
#include <cstdint>

namespace orv::xls {

// Caps on what a workbook file may make the .xls reader hold or do. They are fixed: none grows
// with the size of the file, so a hostile file costs bounded time and memory. A workbook beyond
// a cap on what the cells need is refused with a clear message; beyond a cap on a part the
// cells do not need, that part is left out.
struct TXLSLimits {
    // The compound file is read whole into memory.
    static constexpr int64_t kMaxFileSize = int64_t(1) << 30;
    // Merged ranges of the whole workbook (each costs the same, whatever it covers).
    static constexpr int kMaxMergedRanges = 1'000'000;
    // Shared strings of the workbook.
    static constexpr uint32_t kMaxSharedStrings = 16'000'000;
    // Cell visits that hyperlink ranges may make; further hyperlinks are left out.
    static constexpr int64_t kHyperlinkCellVisits = int64_t(1) << 24;
};

}  // namespace orv::xls
