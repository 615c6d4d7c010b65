#pragma once
// Handing the pages of freed heap memory back to the system.

#include <cstddef>

namespace qm {

// The allocator keeps what the process frees resident for its next requests; this gives the
// whole pages among the free blocks of every malloc arena back. Nothing where the C library
// has no such call.
void return_free_heap_pages() noexcept;

// A long document gives the memory it has freed back once every this many pages, as they are
// laid out and as they are written.
inline constexpr std::size_t kPagesBetweenMemoryReturns = 64;

// Blocks of at least this size get pages of their own, which go back to the system when freed.
inline constexpr std::size_t kLargeBlockBytes = std::size_t{1} << 20;

// Has the allocator map every block of kLargeBlockBytes or more apart, for the rest of the
// process. glibc otherwise raises that bound to the largest mapped block freed so far (up to
// 32 MiB): once a long document's story has freed its lists of table records, or the caller a
// text of a few MiB, the output buffer and the story's lists are carved from the heap, and each
// block they outgrow stays resident as a hole that later requests fill only in part. Nothing
// where the C library has no such setting.
void map_large_blocks_apart() noexcept;

}  // namespace qm
