#include "engine/base/memorypolicy.h"

// Any header of the C library says whether it is glibc's.
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace vebix {

void keepFreedMemory() {
#if defined(__GLIBC__)
    // Blocks up to the largest size the allocator takes from its heap stay there when freed
    // (bigger ones, the per-line arrays, have their own huge-page blocks), and the heap is cut
    // back only when a quarter of a gigabyte at its top is free.
    ::mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    ::mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#ifdef MADV_HUGEPAGE
    // The heap grows 64 MiB past what it needs at a time. Its address space is only reserved:
    // a page becomes memory when first written. That reserve, taken now, is marked for huge
    // pages (the whole pages of two megabytes in it; the kernel keeps small pages at its ends).
    constexpr std::uintptr_t kPad = std::uintptr_t{64} << 20;
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    ::mallopt(M_TOP_PAD, static_cast<int>(kPad));
    // A block bigger than what the heap has left at its top when the program starts makes it
    // grow, by the block and the pad.
    void* volatile first = std::malloc(std::size_t{1} << 20);
    const auto from = reinterpret_cast<std::uintptr_t>(first);
    const auto top = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    std::free(first);
    const std::uintptr_t start = (from + kHugePage - 1) & ~(kHugePage - 1);
    // Not a heap grown by sbrk (the allocator mapped the block elsewhere): left as it is.
    if (top != static_cast<std::uintptr_t>(-1) && from < top && start < top)
        ::madvise(reinterpret_cast<void*>(start), top - start, MADV_HUGEPAGE);
#endif
#endif
}

}  // namespace vebix
