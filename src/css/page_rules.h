#pragma once
// A document's @page rules read into PageRules: the descriptors of every matching @page rule
// (those inside @media blocks that match the page included) and its margin boxes and footnote
// area, by page selector. @page rules inside @supports, @layer and @container blocks apply
// nothing, and neither does anything inside a comment.

#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "css/event_sink.h"
#include "css/media_features.h"
#include "css/page_style.h"
#include "css/rule_list_parser.h"

namespace qm::css {

// Never fails: an empty, oversized or rejected stylesheet gives every style unset. Without a
// page size, every media query list that tests the page size reads a 0 by 0 page. The sink
// (may be null) receives the media counters.
[[nodiscard]] PageRules parse_page_rules(std::string_view css, std::optional<std::pair<Pt, Pt>> page_size,
                                         CssEventSink* sink);

// The same from a stylesheet already parsed.
[[nodiscard]] PageRules page_rules_of(std::span<const CssRule> rules, std::optional<std::pair<Pt, Pt>> page_size,
                                      CssEventSink* sink);

// Applies the @page rules of a rule list in order, descending into the @media blocks whose
// query list matches; later rules overwrite what earlier ones set in the same style.
void apply_page_rules(std::span<const CssRule> rules, PageRules& page_rules, const MediaEnvironment& environment,
                      CssEventSink* sink);

// The comma-separated selectors of an @page prelude; an empty piece addresses all pages and a
// piece with an unknown pseudo-class is dropped.
[[nodiscard]] std::vector<PageSelector> parse_page_selectors(std::string_view prelude);
// "first", "left", "right", "blank" (trimmed, any letter case); nothing otherwise.
[[nodiscard]] std::optional<PagePseudo> parse_page_pseudo(std::string_view text);
// "top-left-corner" ... "right-bottom" (already lower-cased); nothing for other names.
[[nodiscard]] std::optional<MarginBoxId> margin_box_id(std::string_view lowered_name);

// The style the selector addresses; a named page not seen before gets a new entry. Names are
// compared as written (after trimming), not only by their hash.
PageStyle& page_style_for_selector(PageRules& page_rules, const PageSelector& selector);

// The 64-bit FNV-1a hash of a page name's bytes: the key of a named page, as the `page`
// property stores it.
[[nodiscard]] std::uint64_t page_name_hash(std::string_view name);

}  // namespace qm::css
