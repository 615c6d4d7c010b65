#pragma once
// The memo one thread keeps of what it read from a shared source, found by the source's id.
// Ids are never given twice, so a source made where a freed one lay finds no memo of the freed
// one. A thread reads a few sources at most: a new one takes the place of the one met longest
// ago.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace qm {

// An id no source was given before (never 0).
[[nodiscard]] inline std::uint64_t next_memo_source_id() {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

template <typename Memo, std::size_t kSources = 4>
[[nodiscard]] Memo& thread_memo(std::uint64_t source_id) {
    struct Slot {
        std::uint64_t source_id = 0;
        Memo memo;
    };
    thread_local std::array<Slot, kSources> slots;
    thread_local std::size_t next_replaced = 0;
    for (Slot& slot : slots)
        if (slot.source_id == source_id) return slot.memo;
    Slot& slot = slots[next_replaced];
    next_replaced = (next_replaced + 1) % kSources;
    slot = Slot{source_id, Memo{}};
    return slot.memo;
}

}  // namespace qm
