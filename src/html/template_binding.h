#pragma once
// Writes one row of bound data into a template instance: text slots are rebuilt from their
// segments, and each HTML slot's children are replaced by the row's trusted HTML fragment,
// parsed inside a wrapper that gives it the right context (a row inside a table, and so on).

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "html/html_template.h"

namespace qm::html {

// Marks the wrapper elements; bound HTML must not carry it.
inline constexpr std::string_view kBindingRootAttribute = "data-quillmark-compiler-binding-root";
// Room reserved in the wrapper text for the markup around each fragment.
inline constexpr std::size_t kWrapperBytesPerSlot = 96;

// Columns of bound values, each indexed by row; a slot index is a column position.
using BindingColumns = std::vector<std::vector<std::string>>;

// Binds row `row`. On failure the text slots may already show the row while the HTML slots
// are unchanged, and the message says why.
[[nodiscard]] Result<Unit, std::string> parse_trusted_binding_fragment(HtmlTemplateInstance& instance,
                                                                       const BindingColumns& columns,
                                                                       std::size_t row);

// The two halves of it: first the text slots, after checking that the row has a value for every
// slot (bound_values then holds the text slots' texts), then the HTML slots (their text nodes'
// texts are appended to bound_values).
[[nodiscard]] Result<Unit, std::string> bind_text_slots(HtmlTemplateInstance& instance, const BindingColumns& columns,
                                                        std::size_t row);
[[nodiscard]] Result<Unit, std::string> bind_html_slots(HtmlTemplateInstance& instance, const BindingColumns& columns,
                                                        std::size_t row);

// The texts bind_html_slots would append for these fragments, one per HTML slot, without
// changing the instance.
[[nodiscard]] Result<std::vector<std::shared_ptr<const std::string>>, std::string> html_fragment_texts(
    const HtmlTemplateInstance& instance, std::span<const std::string_view> fragments);

}  // namespace qm::html
