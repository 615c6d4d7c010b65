#pragma once
// What a successful reflow batch leaves on its compiled document for the next batch: the flow
// programs it published, so later calls draw records from them too, and the writer's page
// programs with the fonts they name, taken only by a batch of the same record count.

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

#include "batch/flow_program_cache.h"
#include "pdf/compiled_text.h"

namespace qm::batch {

struct ReflowCarryOver {
    CarriedFlowPrograms programs;
    std::uint32_t record_count = 0;
    std::shared_ptr<const pdf::CompiledFlowCache> pages;
};

class ReflowLinkCache {
public:
    [[nodiscard]] ReflowCarryOver load() const {
        const std::lock_guard lock(mutex_);
        return carried_;
    }
    void store(ReflowCarryOver carried) {
        const std::lock_guard lock(mutex_);
        carried_ = std::move(carried);
    }

private:
    mutable std::mutex mutex_;
    ReflowCarryOver carried_;
};

}  // namespace qm::batch
