#pragma once
// SvgFlowable: one compiled SVG drawing as replaced content. It fits the drawing into its box
// by object-fit and object-position, draws it in place when the drawing has the fitted size
// and otherwise as a scaled form (or recompiles at the fitted size, once per size, when its
// builder gave it a slot), can be cut across pages into horizontal slices, draws through an
// isolated form under a blend mode, and marks the boxes of the drawing's identified elements.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "canvas/paint_values.h"
#include "layout/break_hints.h"
#include "layout/flowable.h"
#include "layout/length_context.h"
#include "style/computed_types.h"
#include "svg/compiled.h"

namespace qm::fonts {
struct FontRegistry;
}
namespace qm::text {
struct ParagraphStyle;
}

namespace qm::layout {

// The drawing recompiled at the last fitted size, shared by every copy and piece of one
// flowable. What the builder sets here is used for every recompile: the same faces and text
// style as the first compile, so that the drawing's text keeps its fonts at every size.
struct SvgRecompileSlot {
    std::mutex mutex;
    svg::CompiledSvgRef drawing;
    svg::SvgImageResolver resolve_image;
    svg::SvgRasterizer rasterize;
    std::shared_ptr<const fonts::FontRegistry> fonts;
    std::shared_ptr<const text::ParagraphStyle> text_style;  // null for SVG images
};

class SvgFlowable final : public Flowable {
public:
    struct Fields {
        std::optional<canvas::Size> intrinsic_size;
        // On a piece made by split: the box the whole drawing is fitted into.
        std::optional<WrapSize> unsplit_size;
        BreakHints break_hints;
        css::CssLength object_position_x = css::CssLength::percent(0.5f);
        css::CssLength object_position_y = css::CssLength::percent(0.5f);
        std::string source;  // the SVG text
        std::optional<std::string> alt_text;
        svg::CompiledSvgRef compiled;
        WrapSize natural_size;  // on a piece, the height is the piece's
        std::shared_ptr<SvgRecompileSlot> recompile_cache;
        Pt slice_offset;  // from the top of the whole drawing to the top of this piece
        // 12 pt each for SVG images and list markers.
        LengthContext lengths{canvas::pt_from_milli(12000), canvas::pt_from_milli(12000)};
        std::shared_ptr<const std::string> role;
        SharedString lang;  // of the tag, where it differs from the document's
        bool raster_fallback = false;
        bool pixelated = false;  // image-rendering pixelated or crisp-edges
        bool stretch = false;    // take the available size instead of the natural one
        bool always_form = false;
        bool visible = true;
        style::ObjectFit object_fit = style::ObjectFit::Fill;
        canvas::BlendMode blend_mode = canvas::BlendMode::Normal;
    };

    explicit SvgFlowable(Fields fields) : fields_(std::move(fields)) {}

    const Fields& fields() const { return fields_; }
    // A copy with the structure role replaced.
    [[nodiscard]] SvgFlowable with_role(std::string_view role) const;

    FlowableBox clone_box() const override;
    WrapSize wrap(Pt avail_w, Pt avail_h) const override;
    SplitResult split(Pt avail_w, Pt avail_h) const override;
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;
    FlowableBox with_fixed_size(Pt w, Pt h) const override;
    std::optional<Pt> natural_width() const override;
    bool contains_replaced() const override;
    bool is_replaced() const override;
    bool is_atomic() const override;
    BreakHints break_hints() const override;
    std::string_view type_name() const override;

private:
    WrapSize used_size(Pt avail_w, Pt avail_h) const;
    svg::CompiledSvgRef drawing_for(Pt width, Pt height) const;
    void mark_fragments(Canvas& canvas, const svg::CompiledSvg& drawing, Rect box, Pt content_x, Pt content_y,
                        Pt content_w, Pt content_h) const;

    Fields fields_;
};

}  // namespace qm::layout
