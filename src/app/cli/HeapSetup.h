#pragma once

namespace orv::cli {

// Backs the heap of a program that reads large books with transparent huge pages where the
// system offers them (Linux with glibc; elsewhere nothing happens). A long book fills some
// hundred megabytes of small blocks, and with 4 KiB pages the faults that bring them in cost as
// much as the reading itself. Call once, first thing in main, before other threads start.
void PrepareHeapForLargeBooks();

}  // namespace orv::cli
