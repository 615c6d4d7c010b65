#include "paginate/page_template_builder.h"

#include <limits>
#include <utility>

#include "base/panic.h"

#include "css/page_style_merge.h"
#include "paginate/page_background_painter.h"
#include "paginate/printer_marks_painter.h"

namespace qm::paginate {

namespace {

using canvas::pt_max;
using canvas::pt_sub;
using css::PagePseudo;
using Kind = PageTemplateKind;

// Printer's marks need at least this much room beyond the page box.
const Pt kMinimumMarkExtent = canvas::pt_from_milli(6000);

const css::PageStyle& pseudo_style(const css::PageStyles& styles, PagePseudo pseudo) {
    return styles[static_cast<std::size_t>(pseudo)];
}

bool is_named(Kind kind) { return kind >= Kind::Named; }

// The pseudo-classes that apply to a kind, in ascending specificity, named or not.
std::vector<PagePseudo> pseudo_chain(Kind kind) {
    switch (kind) {
        case Kind::Left:
        case Kind::NamedLeft: return {PagePseudo::Left};
        case Kind::Right:
        case Kind::NamedRight: return {PagePseudo::Right};
        case Kind::First:
        case Kind::NamedFirst: return {PagePseudo::Right, PagePseudo::First};
        case Kind::BlankLeft:
        case Kind::NamedBlankLeft: return {PagePseudo::Left, PagePseudo::Blank};
        case Kind::BlankRight:
        case Kind::NamedBlankRight: return {PagePseudo::Right, PagePseudo::Blank};
        case Kind::Positional:
        case Kind::Default:
        case Kind::Named: break;
    }
    return {};
}

css::PageMarginValues margin_values(const EdgeInsets& margins) {
    return {margins.top, margins.right, margins.bottom, margins.left};
}

PageTemplate set_up_template(PageTemplate page_template, const PageTemplateDefaults& defaults, EdgeInsets& margins,
                             const css::PageStyle& style) {
    const PageBox box = resolve_page_box(style, PageBox{defaults.page_width, defaults.page_height, margins});
    const Pt width = box.width;
    const Pt height = box.height;
    margins = box.margins;
    page_template.page_width = width;
    page_template.page_height = height;
    page_template.page_counter_reset = style.page_counter_reset;
    page_template.page_counter_increment = style.page_counter_increment;
    // Negative margins move the page area outwards; only its size is kept from going negative.
    page_template.frames = {Rect{margins.left, margins.top,
                                 pt_max(Pt{}, pt_sub(pt_sub(width, margins.left), margins.right)),
                                 pt_max(Pt{}, pt_sub(pt_sub(height, margins.top), margins.bottom))}};
    const Pt bleed = pt_max(Pt{}, style.bleed.value_or(Pt{}));
    const bool crop = style.marks && style.marks->crop;
    const bool cross = style.marks && style.marks->cross;
    page_template.presentation = canvas::PagePresentation{
        bleed, style.page_orientation.value_or(canvas::PageOrientation::Upright), crop, cross};
    const Pt extent = crop || cross ? pt_max(bleed, kMinimumMarkExtent) : bleed;
    if (style.background) {
        page_template = set_page_background_painter(std::move(page_template), width, height, extent, *style.background);
    }
    page_template = add_printer_marks_painter(std::move(page_template), width, height, bleed, crop, cross);
    return add_margin_box_painters(std::move(page_template), width, height, margins, style, defaults.fonts,
                                   defaults.base_style, defaults.base_line_height);
}

std::string template_name(Kind kind) {
    switch (kind) {
        case Kind::First: return std::string(kTemplateNameFirst);
        case Kind::Left: return std::string(kTemplateNameLeft);
        case Kind::Right: return std::string(kTemplateNameRight);
        case Kind::BlankLeft: return std::string(kTemplateNameBlankLeft);
        case Kind::BlankRight: return std::string(kTemplateNameBlankRight);
        default: break;
    }
    return std::string(kTemplateNameDefault);
}

std::vector<PageTemplate> build_positional_templates(const PageTemplateDefaults& defaults,
                                                     const std::map<std::uint32_t, EdgeInsets>& overrides,
                                                     bool repeat_last, const css::PageStyle& style) {
    std::vector<PageTemplate> templates;
    auto add = [&](std::uint32_t first_page, const EdgeInsets& page_margins) {
        EdgeInsets margins = page_margins;
        templates.push_back(
            build_page_template("Page" + std::to_string(first_page), defaults, margins, style, Kind::Positional));
        templates.back().first_page = first_page;
    };
    // Page 0 is read as page 1, as the options read it.
    std::uint64_t next_page = 1;
    for (const auto& [page, margins] : overrides) {
        const std::uint32_t first = page == 0 ? 1 : page;
        if (first < next_page) continue;
        if (first > next_page) add(static_cast<std::uint32_t>(next_page), defaults.margins);
        add(first, margins);
        next_page = std::uint64_t{first} + 1;
    }
    // After the largest page number there is no page left to fill.
    if (!repeat_last && next_page <= std::numeric_limits<std::uint32_t>::max()) {
        add(static_cast<std::uint32_t>(next_page), defaults.margins);
    }
    return templates;
}

}  // namespace

PageBox resolve_page_box(const css::PageStyle& style, const PageBox& defaults) {
    PageBox box = defaults;
    if (style.size) {
        box.width = style.size->first;
        box.height = style.size->second;
    }
    if (const auto resolved = css::compute_page_box_metrics(style, margin_values(defaults.margins), box.width, box.height)) {
        box.margins = EdgeInsets{(*resolved)[0], (*resolved)[1], (*resolved)[2], (*resolved)[3]};
    }
    return box;
}

PageTemplate build_page_template(std::string_view name, const PageTemplateDefaults& defaults, EdgeInsets& margins,
                                 const css::PageStyle& style, PageTemplateKind kind) {
    PageTemplate page_template;
    page_template.kind = kind;
    page_template.name = std::string(name);
    return set_up_template(std::move(page_template), defaults, margins, style);
}

PageTemplate build_named_page_template(std::string name, const PageTemplateDefaults& defaults, EdgeInsets& margins,
                                       const css::PageStyle& style, PageTemplateKind kind,
                                       std::uint64_t named_page_key) {
    PageTemplate page_template;
    page_template.kind = kind;
    page_template.named_page_key = named_page_key;
    page_template.name = std::move(name);
    return set_up_template(std::move(page_template), defaults, margins, style);
}

css::PageStyle merged_page_style(const css::PageRules& rules, PageTemplateKind kind,
                                 const css::NamedPageRules* named) {
    const std::vector<PagePseudo> chain = pseudo_chain(kind);
    css::PageStyle style = pseudo_style(rules.styles, PagePseudo::None);
    for (const PagePseudo pseudo : chain) style = css::merge_page_styles(style, pseudo_style(rules.styles, pseudo));
    if (!is_named(kind)) return style;
    QM_VERIFY(named != nullptr);
    style = css::merge_page_styles(style, pseudo_style(named->styles, PagePseudo::None));
    for (const PagePseudo pseudo : chain) style = css::merge_page_styles(style, pseudo_style(named->styles, pseudo));
    return style;
}

std::vector<PageTemplate> build_page_templates(const PageTemplateDefaults& defaults,
                                               const std::map<std::uint32_t, EdgeInsets>& margin_overrides,
                                               bool overrides_repeat_last, const css::PageRules& rules) {
    if (!margin_overrides.empty()) {
        return build_positional_templates(defaults, margin_overrides, overrides_repeat_last,
                                          pseudo_style(rules.styles, PagePseudo::None));
    }
    std::vector<PageTemplate> templates;
    templates.reserve(6 + 6 * rules.named.size());
    auto add_base = [&](Kind kind) {
        EdgeInsets margins = defaults.margins;
        templates.push_back(
            build_page_template(template_name(kind), defaults, margins, merged_page_style(rules, kind, nullptr), kind));
    };
    for (const Kind kind : {Kind::First, Kind::Left, Kind::Right, Kind::BlankLeft, Kind::BlankRight}) add_base(kind);
    for (const css::NamedPageRules& named : rules.named) {
        for (const Kind kind : {Kind::NamedFirst, Kind::NamedLeft, Kind::NamedRight, Kind::NamedBlankLeft,
                                Kind::NamedBlankRight, Kind::Named}) {
            EdgeInsets margins = defaults.margins;
            templates.push_back(build_named_page_template(named_template_name(named.name, kind), defaults, margins,
                                                          merged_page_style(rules, kind, &named), kind, named.hash));
        }
    }
    add_base(Kind::Default);
    return templates;
}

}  // namespace qm::paginate
