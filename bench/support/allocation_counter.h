#pragma once
// Counts every heap allocation of the benchmark process (the global operator new is replaced
// in allocation_counter.cpp, linked into the benchmarks that report allocations).

#include <cstdint>

namespace qm::bench {

// Allocations made so far by any thread.
[[nodiscard]] std::uint64_t allocations_so_far() noexcept;

}  // namespace qm::bench
