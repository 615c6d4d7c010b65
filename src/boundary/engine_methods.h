#pragma once
// The PdfEngine method table: every "PdfEngine." name except "PdfEngine.new". The engine is
// locked before the name is examined and released on every path.

#include <string_view>

#include "boundary/boundary_error.h"

namespace qm::boundary {

[[nodiscard]] BResult<PyRef> pdf_engine_method_switch(PyObject* handle, std::string_view name, PyObject* args);

}  // namespace qm::boundary
