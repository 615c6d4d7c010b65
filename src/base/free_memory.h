#pragma once
// Handing the pages of freed heap memory back to the system.

namespace qm {

// The allocator keeps what the process frees resident for its next requests; this gives the
// whole pages among the free blocks of every malloc arena back. Nothing where the C library
// has no such call.
void return_free_heap_pages() noexcept;

}  // namespace qm
