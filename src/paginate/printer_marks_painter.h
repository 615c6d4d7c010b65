#pragma once
// Crop and registration marks outside the page box, in the band between half the mark offset
// and the whole mark offset beyond each edge, inside one "Page" artifact (production aids, ISO
// 32000-1 §14.8.2.2.1) and one saved graphics state. It runs the painter it was chained onto
// first.

#include "paginate/page_template.h"

namespace qm::paginate {

class PrinterMarksPainter final : public PagePainter {
public:
    PrinterMarksPainter(PagePaintCallback previous, Pt mark_offset, Pt page_width, Pt page_height,
                        bool crop, bool cross)
        : previous_(std::move(previous)),
          mark_offset_(mark_offset),
          page_width_(page_width),
          page_height_(page_height),
          crop_(crop),
          cross_(cross) {}

    void paint(Canvas& canvas, const PageContext& context) const override;

private:
    void paint_crop_marks(Canvas& canvas) const;
    void paint_registration_marks(Canvas& canvas) const;

    PagePaintCallback previous_;
    Pt mark_offset_;
    Pt page_width_;
    Pt page_height_;
    bool crop_;
    bool cross_;
};

// Chains a marks painter onto the template's painter, with the larger of the bleed and 6 pt as
// its offset; the template is returned unchanged when neither mark is asked for.
[[nodiscard]] PageTemplate add_printer_marks_painter(PageTemplate page_template, Pt width,
                                                     Pt height, Pt bleed, bool crop, bool cross);

}  // namespace qm::paginate
