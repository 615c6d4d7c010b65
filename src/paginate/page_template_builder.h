#pragma once
// Page templates from a document's @page rules. One template per kind of page: the first page,
// left and right pages, blank left and right pages, the same six for every named page, and
// the default page. Each takes the styles that apply to its kind merged in ascending selector
// specificity (the first page counts as a right page), then the page set-up: size, margins,
// the page area as its one frame, bleed, marks, orientation and its two painter chains.
//
// With per-page margins from the caller's settings the templates are positional instead: each
// page up to the last one given has its margins, from the rules for all pages.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "css/page_style.h"
#include "paginate/margin_box_painter.h"
#include "paginate/page_template.h"

namespace qm::fonts {
struct FontRegistry;
}

namespace qm::paginate {

// What every template is built from besides its @page style: the default page size and margins,
// the registry the margin boxes resolve their fonts in, and the document's base text style (the
// root element's, with the line height it was made from, Unset for normal).
struct PageTemplateDefaults {
    Pt page_width;
    Pt page_height;
    EdgeInsets margins;
    std::shared_ptr<const fonts::FontRegistry> fonts;
    text::ParagraphStyle base_style;
    css::NumberOrLength base_line_height;
};

// The page box of one kind of page: its size and margins.
struct PageBox {
    Pt width;
    Pt height;
    EdgeInsets margins;
};

// The box a page style decides: the style's size or the default one, and its margins resolved
// against that size, or the default margins when it sets none. The one place a page's box is
// decided, for the templates and for the document's page size alike.
[[nodiscard]] PageBox resolve_page_box(const css::PageStyle& style, const PageBox& defaults);

// The set-up of one template from its merged style: the style's size or the default one, its
// margins resolved against that size (written back into `margins`, which come in as the
// defaults) or the defaults, the page area, bleed (never negative), marks, orientation, the page
// background and printer's marks painters, and the margin-box painters.
[[nodiscard]] PageTemplate build_page_template(std::string_view name, const PageTemplateDefaults& defaults,
                                               EdgeInsets& margins, const css::PageStyle& style,
                                               PageTemplateKind kind);
// The same for a named page's template, which keeps the page name's key.
[[nodiscard]] PageTemplate build_named_page_template(std::string name, const PageTemplateDefaults& defaults,
                                                     EdgeInsets& margins, const css::PageStyle& style,
                                                     PageTemplateKind kind, std::uint64_t named_page_key);

// The style a template of `kind` is built from: the all-pages style merged with, in order,
// :left or :right (:right for the first page), :first, :blank, and for a named page its
// all-pages style, its :left or :right, its :first and its :blank styles. `named` is read only
// for the named kinds and must then be given.
[[nodiscard]] css::PageStyle merged_page_style(const css::PageRules& rules, PageTemplateKind kind,
                                               const css::NamedPageRules* named);

// Never empty. Without per-page margins: First, Left, Right, BlankLeft, BlankRight, then per
// named page its First, Left, Right, BlankLeft, BlankRight and plain template, then the default
// "Page". With per-page margins (page number from 1 to margins): positional templates
// "Page{n}" from page n on, one for each page the map names and one for each run of pages it
// skips (default margins), then, unless the largest page's margins repeat on every later page,
// one with the default margins for the pages after it.
[[nodiscard]] std::vector<PageTemplate> build_page_templates(
    const PageTemplateDefaults& defaults, const std::map<std::uint32_t, EdgeInsets>& margin_overrides,
    bool overrides_repeat_last, const css::PageRules& rules);

}  // namespace qm::paginate
