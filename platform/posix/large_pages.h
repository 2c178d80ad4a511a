#pragma once
// Large pages for large blocks. Each page a process first touches costs a fault (on a virtual
// machine, more than one); a block of megabytes touched once costs hundreds of them in small
// pages and a few in 2 MB ones.

#include <cstddef>

#include <sys/mman.h>

namespace pelimar {

// The large page size of x86-64 and arm64 Linux.
constexpr std::size_t kLargePage = std::size_t{2} << 20;

// Asks for large pages for the `size` bytes at `block`. Advice only: the memory's contents stay,
// and a system without large pages (or a kernel without the call) ignores it.
inline void AskForLargePages(void* block, std::size_t size) {
#ifdef MADV_HUGEPAGE
    (void)madvise(block, size, MADV_HUGEPAGE);
#else
    (void)block;
    (void)size;
#endif
}

}  // namespace pelimar
