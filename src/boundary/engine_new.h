#pragma once
// "PdfEngine.new": the 68 positional items converted to their native forms in a fixed order,
// parsed into engine options, built, and returned as a "quillmark.PdfEngine" capsule.

#include <optional>

#include "boundary/boundary_error.h"
#include "engine/option_parsing.h"
#include "engine/watermark.h"

namespace qm::boundary {

inline constexpr Py_ssize_t kEngineNewItemCount = 68;
// Dicts nested deeper than this inside an option object are treated as unreadable values.
inline constexpr int kMaxOptionDictDepth = 4;

[[nodiscard]] BResult<PyRef> pdf_engine_new(PyObject* args);

// Every conversion the option readers may try, applied to one object (see OptionValue).
[[nodiscard]] engine::OptionValue option_value_from_py(PyObject* object, int depth = 0);

// None gives no watermark; a dict gives the spec as received; anything else is refused.
[[nodiscard]] BResult<std::optional<engine::WatermarkSpec>> watermark_spec_from_py(PyObject* object);

}  // namespace qm::boundary
