#pragma once
// The painters of the sixteen page-margin boxes. A template gets one painter per margin box
// that its @page rules fill with content; the chain runs in the margin pass, once the page
// number, the page count, the running elements and the named strings of the page are known.
//
// Everything that does not change from page to page (the box's rectangle, its text style
// resolved from the margin-box rule, then the @page rule, then the document's base style) is
// settled once when the painter is made; painting a page only lays out and records its content.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "css/color_types.h"
#include "css/page_style.h"
#include "paginate/margin_box_geometry.h"
#include "paginate/page_template.h"
#include "text/paragraph_style.h"

namespace qm::fonts {
struct FontRegistry;
}

namespace qm::paginate {

class MarginBoxPainter final : public PagePainter {
public:
    struct Fields {
        std::optional<css::CssColor> background;
        text::ParagraphStyle text_style;
        std::vector<css::MarginContentItem> content;
        std::shared_ptr<const fonts::FontRegistry> fonts;
        Rect rect;
        Pt page_width;
        Pt page_height;
        EdgeInsets margins;
        bool width_is_auto = true;
        TextAlignCode align = TextAlignCode::Left;
        MarginBoxId box = MarginBoxId::TopLeftCorner;
        PagePaintCallback previous;
    };

    explicit MarginBoxPainter(Fields fields) : fields_(std::move(fields)) {}

    // Runs the previous painter, then within one saved state: the background, each running
    // element as a form (placed by the alignment, centred vertically), and the other items
    // joined into one paragraph laid out in the box and centred vertically. When the context
    // marks artifacts, all of it is one Header, Footer or Pagination artifact.
    void paint(Canvas& canvas, const PageContext& context) const override;

    const Fields& fields() const { return fields_; }

private:
    // The box, widened for this page when its width is automatic and a running element is
    // wider.
    Rect area_for(const PageContext& context) const;

    Fields fields_;
};

// The text style of one margin box: each of size, line height, colour (flattened over white),
// family and weight from the box's rule, else the @page rule, else the document's base style
// (the root element's text style and the line height it was made from, Unset for normal). A
// family or weight from the rules drops the base style's synthesis switches (and, for a family,
// its fallback families); the line metrics follow the CSS pixel grid.
[[nodiscard]] text::ParagraphStyle margin_box_text_style(const css::MarginBoxStyle& box, const css::PageStyle& page,
                                                         const text::ParagraphStyle& base_style,
                                                         const css::NumberOrLength& base_line_height);

// One painter per margin box of the style that names a box, has content and gets a non-empty
// rectangle, pushed onto the template's margin painter chain in the style's list order.
[[nodiscard]] PageTemplate add_margin_box_painters(PageTemplate page_template, Pt page_width, Pt page_height,
                                                   const EdgeInsets& margins, const css::PageStyle& style,
                                                   std::shared_ptr<const fonts::FontRegistry> fonts,
                                                   const text::ParagraphStyle& base_style,
                                                   const css::NumberOrLength& base_line_height);

}  // namespace qm::paginate
