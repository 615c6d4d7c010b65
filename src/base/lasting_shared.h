#pragma once
// A shared pointer to a value that outlives every holder, such as a function's static: copies
// share it without counting holders, so threads that copy it all the time write no shared count.

#include <memory>

namespace qm {

template <typename T>
[[nodiscard]] std::shared_ptr<const T> lasting_shared(const T& value) {
    return std::shared_ptr<const T>(std::shared_ptr<const void>(), &value);
}

}  // namespace qm
