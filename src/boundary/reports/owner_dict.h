#pragma once
// The element that drew something, as the render-time traces report it.

#include "boundary/boundary_error.h"
#include "boundary/py_ref.h"
#include "page_analysis/render_text_blocks.h"

namespace qm::boundary {

// None when only the classes (or nothing) are known; otherwise {"selector", "dom_path", "role",
// "component", "tag", "id", "classes", "label"}, absent fields as None.
[[nodiscard]] BResult<PyRef> owner_to_dict(const page_analysis::OwnerInfo& owner);

}  // namespace qm::boundary
