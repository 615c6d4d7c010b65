#pragma once
// CollapsibleSpaceFlowable: one collapsible white space between inline items, with the metrics
// of a space in its element's text style. Inline layout drops it where spaces collapse; drawn,
// it records one space for text extraction and paints only the decorations of its text, and on
// a tagged page its glyph as text of its own.

#include <memory>

#include "fonts/registry.h"
#include "layout/flowable.h"
#include "text/paragraph.h"
#include "text/paragraph_style.h"

namespace qm::layout {

struct SpaceLineMetrics {
    Pt ascent;
    Pt descent;
    Pt width;   // the advance of a space, at least 0
    Pt height;  // the line height, at least 0
    Pt first_baseline;
    Pt first_line_box_metric;
    Pt x_height;
    friend bool operator==(const SpaceLineMetrics&, const SpaceLineMetrics&) = default;
};

// One space laid out as a paragraph in the style; what the paragraph does not know falls back
// to the line height (baselines and ascent), the rest of the line (descent) or 0 (x-height).
[[nodiscard]] SpaceLineMetrics measure_space_line_metrics(text::ParagraphStyle style,
                                                          std::shared_ptr<const fonts::FontRegistry> registry);

// The glyph of `space` (a space as text in its style) at x on `baseline`, in a Span of its own in
// language `lang`, for pages a tagged writer reads: their text is read without its geometry.
void draw_word_space_glyph(Canvas& canvas, const text::Paragraph& space, const SharedString& lang, Pt x, Pt baseline);

class CollapsibleSpaceFlowable final : public Flowable {
public:
    // `space`: the space as text in its style, whose decoration lines the space draws across its
    // width; null draws neither glyph nor lines. `lang`: its element's language, for its Span.
    explicit CollapsibleSpaceFlowable(SpaceLineMetrics metrics, std::shared_ptr<const text::Paragraph> space = nullptr,
                                      SharedString lang = {})
        : metrics_(metrics), space_(std::move(space)), lang_(std::move(lang)) {}
    const SpaceLineMetrics& metrics() const { return metrics_; }

    [[nodiscard]] FlowableBox clone_box() const override;
    // No room and nothing to widen; removed at a line end it still reads as the break between
    // words, otherwise nothing of it is drawn.
    [[nodiscard]] FlowableBox with_space_collapsed(SpaceCollapse how) const override;
    std::string_view type_name() const override;
    // The stored width and height, whatever is available.
    WrapSize wrap(Pt, Pt) const override { return {metrics_.width, metrics_.height}; }
    WrapSize wrap_stretched(Pt, Pt) const override { return {metrics_.width, metrics_.height}; }
    WrapSize wrap_stretched_with_basis(Pt, Pt, Pt) const override { return {metrics_.width, metrics_.height}; }
    // A "qm.reading.text" marker of one space; every draw records it. Where the canvas draws
    // word spaces, a visible space also draws its glyph in a Span: tagged text is read without
    // its geometry, and the gap alone would run the words on each side together.
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;
    std::optional<Pt> natural_width() const override { return metrics_.width; }
    bool is_collapsible_space() const override { return !collapsed_; }
    [[nodiscard]] std::string_view bidi_text() const override { return " "; }
    JustifiableSpaces justifiable_spaces() const override {
        return {collapsed_ ? 0U : 1U, true};
    }
    [[nodiscard]] FlowableBox with_wider_spaces(Pt extra) const override;
    std::optional<Pt> first_baseline(Pt) const override { return metrics_.first_baseline; }
    std::optional<Pt> last_baseline(Pt) const override { return metrics_.first_baseline; }
    std::optional<Pt> inline_baseline(Pt) const override { return metrics_.first_line_box_metric; }
    std::optional<Pt> x_height(Pt) const override { return metrics_.x_height; }
    std::optional<FontVerticalMetrics> font_vertical_metrics(Pt) const override {
        return FontVerticalMetrics{metrics_.ascent, metrics_.descent};
    }

private:
    SpaceLineMetrics metrics_;
    std::shared_ptr<const text::Paragraph> space_;
    SharedString lang_;
    bool collapsed_ = false;
    // Collapsed where something else parts the words already: nothing of it is drawn.
    bool unread_ = false;
};

}  // namespace qm::layout
