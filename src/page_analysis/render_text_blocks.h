#pragma once
// The text a render drew, read back from a page's command list: every string with its box on
// the page, the font in force, the structure tags around it and the element that produced it
// (the "qm.owner.*" markers). Text inside artifacts and inside form definitions is left out.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/display_list.h"
#include "canvas/page_info.h"
#include "fonts/registry.h"

namespace qm::page_analysis {

// Markers around a drawing that restore the owner in force before it once it ends.
inline constexpr std::string_view kScopeBeginMarker = "__qm_diag_scope_begin";
inline constexpr std::string_view kScopeEndMarker = "__qm_diag_scope_end";

struct OwnerInfo {
    std::optional<std::string> selector, dom_path, role, component, tag, id, classes;

    // A "qm.owner.*" key stores its value trimmed; a blank value clears the field. Other keys
    // change nothing.
    void apply_marker(std::string_view key, std::string_view value);
    // The first of component, selector, dom_path, role and tag.
    [[nodiscard]] const std::optional<std::string>& label() const;
    // The first of selector, dom_path, component, role, id and tag: what groups owners together.
    [[nodiscard]] const std::optional<std::string>& key() const;
    // Whether any field but the classes is present.
    [[nodiscard]] bool identifies() const;
    friend bool operator==(const OwnerInfo&, const OwnerInfo&) = default;
};

struct RenderTextBlock {
    std::string text;
    std::string_view kind;  // "draw_string" or "draw_string_transformed"
    std::uint32_t index = 0;
    std::uint32_t command_index = 0;
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    std::string font_name;
    float font_size = 0.0f;
    std::optional<std::string> requested_font_name;
    std::optional<std::string> fallback_reason;
    std::optional<std::string> top_role;
    std::vector<std::string> tag_path;  // outermost first
    OwnerInfo owner;
};

// high - low, or 0 when that is negative or NaN: a side of a block's box.
inline float positive_extent(float low, float high) noexcept {
    const float size = high - low;
    return size > 0.0f ? size : 0.0f;
}

// Counters saturate at the largest 32-bit value.
struct RenderTextBlockScan {
    std::vector<RenderTextBlock> blocks;
    std::uint32_t artifact_text_blocks_excluded = 0;
    std::uint32_t draw_form_count = 0;
    std::uint32_t define_form_count = 0;
    std::uint32_t untagged_text_blocks = 0;
};

// `fonts` measures the text; without it every font measures as an unregistered one.
[[nodiscard]] RenderTextBlockScan collect_render_time_text_blocks(std::span<const canvas::CanvasCommand> commands,
                                                                  canvas::Pt page_height,
                                                                  const fonts::FontRegistry* fonts);

struct PageTextBlocks {
    canvas::PageInfo info;
    RenderTextBlockScan scan;
};

// The page's size (its own markers first, the document's otherwise) and its text blocks
// placed on a page of that height.
[[nodiscard]] PageTextBlocks collect_page_text_blocks(const canvas::Document& document, const canvas::Page& page,
                                                      const fonts::FontRegistry* fonts);

}  // namespace qm::page_analysis
