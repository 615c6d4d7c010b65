#pragma once
// The structure role a flowable is tagged under, as a shared string. A long document carries one
// role per box, mostly a handful of standard types: each of those is held once for the process
// and every box of the type shares it.

#include <string_view>

#include "base/shared_string.h"

namespace qm::layout {

// `name` as a shared string: the process's one copy for a standard structure type
// (ISO 32000-1 §14.8.4, and "Artifact"), a copy of its own for any other name.
[[nodiscard]] SharedString shared_role(std::string_view name);

}  // namespace qm::layout
