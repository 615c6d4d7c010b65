#pragma once
// counted_apart: a handle to a shared object whose copies count on a block of their own. An
// object that every worker of a render reads, such as the engine's font registry, is copied into
// each paragraph, cell and run a worker makes; were they all copies of one handle, every core
// would write the same count. The block holds one count of the original, so the object lives as
// long as any copy.

#include <memory>
#include <utility>

namespace qm {

template <typename T>
[[nodiscard]] std::shared_ptr<T> counted_apart(const std::shared_ptr<T>& shared) {
    if (!shared) return nullptr;
    auto holder = std::make_shared<const std::shared_ptr<T>>(shared);
    T* object = holder->get();
    return std::shared_ptr<T>(std::move(holder), object);
}

}  // namespace qm
