// The program's operator new: the library's, plus large pages for a large block, such as the
// line list of a large project. Linked into the programs that rewrite large projects.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "large_pages.h"

namespace {

using pelimar::kLargePage;

// A block of `size` bytes that starts on a large page and is marked for large pages: the part
// a list first fills is then in large pages too, not the small pages ahead of a boundary.
void* AllocateInLargePages(std::size_t size) {
    const std::size_t rounded = (size + kLargePage - 1) / kLargePage * kLargePage;
    void* block = std::aligned_alloc(kLargePage, rounded);
    if (block != nullptr) pelimar::AskForLargePages(block, rounded);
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
