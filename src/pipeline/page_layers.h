#pragma once
// The pieces of the page data layers that depend on nothing but the laid-out pages: which of a
// band's texts a page shows, where the footer text stands, the header form around rendered
// header HTML, the text band commands, and the body background that sends a background
// watermark to the overlay.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/display_list.h"
#include "engine/engine_options.h"

namespace qm::pipeline {

using CommandList = std::vector<canvas::CanvasCommand>;

// Per page, the commands drawn under and over the page's own; absent lists add nothing.
struct PageLayers {
    std::optional<std::vector<CommandList>> overlay;
    std::optional<std::vector<CommandList>> background;
};

// A band's three configured texts: the first page's, every page's and the last page's.
struct BandTexts {
    const std::optional<std::string>& first;
    const std::optional<std::string>& each;
    const std::optional<std::string>& last;
};

// Headers (HTML and text): a single page shows `first`, else `last`; the first of several pages
// `first` only; the last `last`, else `each`; the others `each`. Nothing when that text is unset.
[[nodiscard]] std::optional<std::string_view> header_text_for_page(const BandTexts& texts, std::uint32_t page,
                                                                   std::uint32_t pages);
// Footer text: a single page shows `last`, else `first`, else `each`; the first of several
// `first`, else `each`; the last `last`, else `each`; the others `each`.
[[nodiscard]] std::optional<std::string_view> footer_text_for_page(const BandTexts& texts, std::uint32_t page,
                                                                   std::uint32_t pages);

// The top of the footer text's em box: `bottom` above the page's bottom edge, never above the
// page's top (then 0).
[[nodiscard]] canvas::Pt footer_text_top(canvas::Pt page_height, canvas::Pt bottom, canvas::Pt font_size);

// Fill colour, font name, font size and the text at (x, y); inside an artifact of the subtype
// `artifact` names when set (tagged pages, ISO 32000-1 §14.8.2.2.1, Table 330).
void append_text_band(CommandList& commands, const engine::TextBand& band, canvas::Pt x, canvas::Pt y,
                      std::string text, const std::optional<std::string>& artifact);

// "hdr-" and the 16 lower-case hexadecimal digits of the text's SipHash: equal expanded headers
// share one form.
[[nodiscard]] std::string header_form_id(std::string_view expanded_html);

// The header drawing as a form of the band's size, drawn at the band's origin and clipped to it;
// the drawing of the form inside an artifact of the subtype `artifact` names when set.
void append_header_form(CommandList& commands, const engine::HtmlBand& band, std::string form_id,
                        CommandList drawing, const std::optional<std::string>& artifact);

// A rectangle fill near the top left corner of some page (x and y at most 20 pt) that covers at
// least 85% of the page in both directions, compared in single precision: a body background that
// would hide a watermark drawn behind the content.
[[nodiscard]] bool has_body_background(const canvas::Document& document);

}  // namespace qm::pipeline
