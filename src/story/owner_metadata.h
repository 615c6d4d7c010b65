#pragma once
// Owner metadata: the ordered (key, value) pairs that tie an element's flowables, and so the
// layout results, pagination events and drawn markers made from them, to the element: its tag,
// selector, DOM path, id and classes and the engine's data-qm-* attributes.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "css/element_info.h"
#include "layout/flowable_records.h"
#include "style/computed_style.h"

namespace qm::story {

using OwnerMetadata = layout::MetadataPairs;

// The pairs of a data-qm attribute: "key=value" pieces separated by ";", each trimmed; a piece
// without "=" or with an empty key is skipped; values may be empty and keys may repeat.
[[nodiscard]] OwnerMetadata parse_qm_pairs(std::optional<std::string_view> value);

// Sets `key` to the trimmed value: in place when the key is present, else appended. A missing
// or blank value leaves the list as it is.
void set_owner_metadata_entry(OwnerMetadata& list, std::string_view key, std::optional<std::string_view> value);

// Whether the element carries owner metadata: an id or a class or data-qm pairs, one of the
// data-qm-id, data-qm-role or data-qm-component attributes, a transform, an absolute or fixed
// position, or a sectioning or table tag.
[[nodiscard]] bool wants_owner_metadata(const css::ElementInfo& info, const OwnerMetadata& qm_pairs,
                                        const style::ComputedStyle& style);

// The list: the data-qm pairs, then qm.owner.tag, selector, dom_path, id, source_id, classes,
// role and page, then qm.owner.component (from an earlier component pair, else data-qm-component).
[[nodiscard]] OwnerMetadata build_owner_metadata(const css::ElementInfo& info,
                                                 std::span<const css::ElementInfo> ancestors, OwnerMetadata qm_pairs);

}  // namespace qm::story
