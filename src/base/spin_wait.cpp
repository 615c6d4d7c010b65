#include "base/spin_wait.h"

#include "base/available_parallelism.h"

namespace qm {

bool spinning_leaves_a_processor_each(std::uint32_t busy_threads) {
    static const std::uint32_t processors = available_parallelism().value_or(1);
    return busy_threads <= processors;
}

}  // namespace qm
