#pragma once
// The two rules that look past the DOM: focus styling in the CSS text, and text contrast on a
// rendered preview image.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audit/audit_finding.h"

namespace qm::audit {

// Counts ":focus" selectors and outline suppressions in the CSS text (ASCII-lowercased) and
// appends one finding.
void evaluate_focus_visible_seed(std::string_view css_text, std::size_t link_count, std::size_t form_control_count,
                                 std::vector<AuditFinding>& findings);

// With a preview path, appends the contrast estimate of that image as one finding; a failed
// estimate becomes a "manual_needed" finding. Without one, appends nothing.
void evaluate_contrast_render_seed(const std::optional<std::string>& preview_path,
                                   std::vector<AuditFinding>& findings);

}  // namespace qm::audit
