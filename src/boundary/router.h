#pragma once
// Selecting an operation by its method name, locking the native object it works on, and
// releasing every lock on every path.

#include <string_view>

#include "boundary/boundary_error.h"

namespace qm::boundary {

// `handle` and `args` are borrowed. The result is a new reference or a BoundaryError; panics
// propagate to _dispatch.
[[nodiscard]] BResult<PyRef> dispatch_method_switch(PyObject* handle, std::string_view name, PyObject* args);

}  // namespace qm::boundary
