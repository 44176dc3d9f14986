#include "app/cli/HeapSetup.h"

#include <cstdint>
#include <cstdlib>  // also tells which C library this is

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace orv::cli {

void PrepareHeapForLargeBooks() {
#if defined(__linux__) && defined(__GLIBC__)
    constexpr std::size_t kReserve = std::size_t(512) << 20;  // address space, not memory
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    // Blocks up to 32 MiB come from the heap rather than from mappings of their own, and freed
    // memory stays with the heap instead of going back to the system to be faulted in again.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    // Every thread allocates from this one heap: memory one thread gives back serves the next
    // blocks of another, instead of a second heap growing beside it.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_TRIM_THRESHOLD, int(2 * kReserve));
    // One growth of the heap by the reserve; its untouched pages are then marked for huge
    // pages, which the kernel hands out as they are first touched. Later growth is as usual.
    // Where malloc is not glibc's own (sanitizer builds) the heap does not move and nothing
    // is marked.
    const std::uintptr_t before = std::uintptr_t(sbrk(0));
    mallopt(M_TOP_PAD, int(kReserve));
    void* volatile probe = std::malloc(std::size_t(4) << 20);  // kept: the growth is the point
    std::free(probe);
    mallopt(M_TOP_PAD, 128 * 1024);
    const std::uintptr_t after = std::uintptr_t(sbrk(0));
    if (after < before || after - before < kReserve) return;
    const std::uintptr_t begin = (before + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = after & ~(kHugePage - 1);
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

}  // namespace orv::cli
