#include "css/page_rules.h"

#include <string>

#include "base/fnv1a.h"
#include "base/keyword_text.h"
#include "css/margin_box_declarations.h"
#include "css/media_query.h"
#include "css/page_descriptors.h"

namespace qm::css {

namespace {

constexpr std::string_view kMarginBoxNames[kMarginBoxCount] = {
    "top-left-corner",    "top-left",    "top-center",  "top-right",   "top-right-corner", "bottom-left-corner",
    "bottom-left",        "bottom-center", "bottom-right", "bottom-right-corner", "left-top", "left-middle",
    "left-bottom",        "right-top",   "right-middle", "right-bottom",
};

// Non-important declarations in order, then the important ones: the last applicable wins.
template <typename Apply>
void apply_in_cascade_order(const std::vector<Declaration>& declarations, Apply apply) {
    for (const Declaration& d : declarations)
        if (d.important == 0) apply(d);
    for (const Declaration& d : declarations)
        if (d.important != 0) apply(d);
}

void merge_margin_box(PageStyle& style, const MarginBoxStyle& box) {
    for (MarginBoxStyle& existing : style.margin_boxes) {
        if (existing.box == box.box) {
            existing = merge_margin_box_style(existing, box);
            return;
        }
    }
    style.margin_boxes.push_back(box);
}

// A margin-box or footnote rule nested in an @page block, applied to every style the block's
// selectors address.
void apply_margin_rule(const CssRule& rule, std::span<PageStyle* const> styles) {
    if (rule.at_rule->name == "footnote") {
        FootnoteAreaStyle area;
        apply_in_cascade_order(rule.at_rule->block.declarations,
                               [&](const Declaration& d) { apply_footnote_area_declaration(area, d); });
        for (PageStyle* style : styles) merge_footnote_area_style(style->footnote_area, area);
        return;
    }
    const auto id = margin_box_id(rule.at_rule->name);
    if (!id) return;
    MarginBoxStyle box;
    box.box = *id;
    apply_in_cascade_order(rule.at_rule->block.declarations,
                           [&](const Declaration& d) { apply_margin_box_declaration(box, d); });
    for (PageStyle* style : styles) merge_margin_box(*style, box);
}

void apply_page_rule(const CssRule& rule, PageRules& page_rules) {
    const std::vector<PageSelector> selectors = parse_page_selectors(rule.at_rule->prelude);
    // Every named entry is created before any style is addressed, so no later creation moves
    // the styles that the pointers below hold.
    for (const PageSelector& selector : selectors) page_style_for_selector(page_rules, selector);
    std::vector<PageStyle*> styles;
    for (const PageSelector& selector : selectors) styles.push_back(&page_style_for_selector(page_rules, selector));
    for (PageStyle* style : styles)
        apply_in_cascade_order(rule.at_rule->block.declarations,
                               [&](const Declaration& d) { apply_page_descriptor(d, *style); });
    for (const CssRule& nested : rule.at_rule->block.rules) apply_margin_rule(nested, styles);
}

}  // namespace

std::uint64_t page_name_hash(std::string_view name) {
    Fnv1a64 hash;
    hash.update(name);
    return hash.digest();
}

std::optional<PagePseudo> parse_page_pseudo(std::string_view text) {
    const std::string word = ascii_lowercase(trim_white_space(text));
    if (word == "first") return PagePseudo::First;
    if (word == "left") return PagePseudo::Left;
    if (word == "right") return PagePseudo::Right;
    if (word == "blank") return PagePseudo::Blank;
    return std::nullopt;
}

std::optional<MarginBoxId> margin_box_id(std::string_view lowered_name) {
    for (std::size_t i = 0; i < kMarginBoxCount; ++i)
        if (kMarginBoxNames[i] == lowered_name) return static_cast<MarginBoxId>(i);
    return std::nullopt;
}

std::vector<PageSelector> parse_page_selectors(std::string_view prelude) {
    std::vector<PageSelector> selectors;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = prelude.find(',', start);
        const std::string_view piece =
            trim_white_space(prelude.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        const std::size_t colon = piece.find(':');
        if (colon == std::string_view::npos) {
            selectors.push_back(PageSelector{piece.empty() ? std::nullopt : std::optional<std::string>(piece),
                                             PagePseudo::None});
        } else if (const auto pseudo = parse_page_pseudo(piece.substr(colon + 1))) {
            const std::string_view name = trim_white_space(piece.substr(0, colon));
            selectors.push_back(
                PageSelector{name.empty() ? std::nullopt : std::optional<std::string>(name), *pseudo});
        }
        if (comma == std::string_view::npos) return selectors;
        start = comma + 1;
    }
}

PageStyle& page_style_for_selector(PageRules& page_rules, const PageSelector& selector) {
    const auto index = static_cast<std::size_t>(selector.pseudo);
    if (!selector.name) return page_rules.styles[index];
    const std::string_view name = trim_white_space(*selector.name);
    const std::uint64_t hash = page_name_hash(name);
    for (NamedPageRules& entry : page_rules.named)
        if (entry.hash == hash && entry.name == name) return entry.styles[index];
    page_rules.named.push_back(NamedPageRules{std::string(name), hash, {}});
    return page_rules.named.back().styles[index];
}

void apply_page_rules(std::span<const CssRule> rules, PageRules& page_rules, const MediaEnvironment& environment,
                      CssEventSink* sink) {
    for (const CssRule& rule : rules) {
        if (rule.kind != CssRuleKind::AtRule) continue;
        if (rule.at_rule->name == "media") {
            if (evaluate_media_query_list(rule.at_rule->prelude, environment, sink) &&
                rule.at_rule->block.kind == AtRuleBlockKind::Rules)
                apply_page_rules(rule.at_rule->block.rules, page_rules, environment, sink);
        } else if (rule.at_rule->name == "page" && rule.at_rule->block.kind == AtRuleBlockKind::Declarations) {
            apply_page_rule(rule, page_rules);
        }
    }
}

PageRules parse_page_rules(std::string_view css, std::optional<std::pair<Pt, Pt>> page_size, CssEventSink* sink) {
    const std::string_view text = trim_white_space(css);
    if (text.empty()) return PageRules{};
    auto parsed = parse_css_rules(text);
    if (parsed.is_err()) return PageRules{};
    return page_rules_of(parsed.value(), page_size, sink);
}

PageRules page_rules_of(std::span<const CssRule> rules, std::optional<std::pair<Pt, Pt>> page_size, CssEventSink* sink) {
    const auto [width, height] = page_size.value_or(std::pair<Pt, Pt>{});
    const MediaEnvironment environment{width, height, has_print_media_rule(rules)};
    PageRules page_rules;
    apply_page_rules(rules, page_rules, environment, sink);
    return page_rules;
}

}  // namespace qm::css
