#pragma once
// The page background of an @page rule: the page box filled with the rule's background colour,
// extended beyond it on every side by the bleed (at least 6 pt when printer's marks are on).
// It is the base of a template's page painter chain and has no previous painter.

#include "css/color_types.h"
#include "paginate/page_template.h"

namespace qm::paginate {

class PageBackgroundPainter final : public PagePainter {
public:
    PageBackgroundPainter(Pt extent, Pt page_width, Pt page_height, css::CssColor color)
        : extent_(extent), page_width_(page_width), page_height_(page_height), color_(color) {}

    // Nothing for an alpha of 0 or less; SetOpacity for an alpha below 1.
    void paint(Canvas& canvas, const PageContext& context) const override;

private:
    Pt extent_;
    Pt page_width_;
    Pt page_height_;
    css::CssColor color_;
};

// Makes the page background the template's painter, replacing (not chaining) any painter there.
[[nodiscard]] PageTemplate set_page_background_painter(PageTemplate page_template, Pt width,
                                                       Pt height, Pt extent,
                                                       css::CssColor color);

}  // namespace qm::paginate
