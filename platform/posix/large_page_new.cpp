// The program's operator new: the library's, plus advice that a large block be given large
// pages. A process pays a fault for each page it first touches (on a virtual machine, more than
// one), and the line list of a large project is megabytes touched once; in 2 MB pages that is
// a few faults instead of hundreds. Linked into the programs that rewrite large projects.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

// A block of `size` bytes that starts on a large page and is marked for large pages: the part
// a list first fills is then in large pages too, not the small pages ahead of a boundary.
void* AllocateInLargePages(std::size_t size) {
    const std::size_t rounded = (size + kLargePage - 1) / kLargePage * kLargePage;
    void* block = std::aligned_alloc(kLargePage, rounded);
#ifdef MADV_HUGEPAGE
    // Advice only: the memory's contents stay, and a system without large pages ignores it.
    if (block != nullptr) (void)madvise(block, rounded, MADV_HUGEPAGE);
#endif
    return block;
}

}  // namespace

// Only the plain form is replaced: the library's array and nothrow forms call it, and its
// operator delete (free) frees what malloc and aligned_alloc give alike.
void* operator new(std::size_t size) {
    void* block = size >= 2 * kLargePage ? AllocateInLargePages(size) : std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}
