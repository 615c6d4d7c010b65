#pragma once
// ImageFlowable: the replaced content of a raster image. It is sized from its box, cut into
// horizontal slices across pages, fitted by object-fit and object-position, clipped to its box,
// optionally placed on the CSS pixel grid, tagged, blended, and drawn through a form when the
// element has a CSS filter. The pixels are not touched here: the image is named by its source,
// which the PDF writer and the rasteriser resolve when they replay the DrawImage command.

#include <memory>
#include <optional>
#include <string>

#include "canvas/display_list.h"
#include "canvas/filter_spec.h"
#include "css/value_types.h"
#include "layout/flowable.h"
#include "layout/length_context.h"
#include "style/computed_types.h"

namespace qm::layout {

struct ImageSettings {
    // The content's intrinsic size, input of object-fit; absent when unknown.
    std::optional<canvas::Size> intrinsic_size;
    BreakHints break_hints;
    css::CssLength object_position_x = css::CssLength::percent(0.5f);
    css::CssLength object_position_y = css::CssLength::percent(0.5f);
    // Data URI or asset name: the resource id of the DrawImage command. Shared by every copy,
    // slice and drawing.
    SharedString source;
    std::optional<std::string> alt_text;
    // The laid-out size of the box; on a slice, the height is the slice's.
    canvas::Size natural_size;
    LengthContext lengths;
    // Structure role of the tag around the image; none means no tag.
    std::shared_ptr<const std::string> role;
    // The language of the tag where it differs from the document's.
    SharedString lang;
    // The box takes the available size, axis by axis, where it is above 0 and bounded.
    bool stretch = false;
    // The box's width or max-width is a percentage: it shrinks with its containing block, so it
    // asks nothing of that block's min-content width.
    bool compressible = false;
    bool visible = true;
    // Drawn without interpolation (image-rendering pixelated or crisp-edges).
    bool pixelated = false;
    bool snap_to_css_pixels = false;
    style::ObjectFit object_fit = style::ObjectFit::Fill;
    canvas::BlendMode blend_mode = canvas::BlendMode::Normal;
};

class ImageFlowable final : public Flowable {
public:
    explicit ImageFlowable(ImageSettings settings);

    const ImageSettings& settings() const { return settings_; }
    const std::optional<canvas::PaintFilterSpec>& filter() const { return filter_; }
    // Present only on slices: the box of the whole image before it was cut.
    const std::optional<canvas::Size>& unsplit_size() const { return unsplit_size_; }
    // How far this slice starts below the top of the whole image.
    Pt slice_offset() const { return slice_offset_; }

    // The same image with its role replaced.
    [[nodiscard]] ImageFlowable with_role(std::string role) &&;
    // The same image with its filter replaced; an identity filter is stored as none.
    [[nodiscard]] ImageFlowable with_filter(std::optional<canvas::PaintFilterSpec> filter) &&;

    [[nodiscard]] FlowableBox clone_box() const override;
    std::string_view type_name() const override;

    // The box size: natural_size, or with `stretch` the available extent per axis where it is
    // above 0 and bounded.
    WrapSize wrap(Pt avail_w, Pt avail_h) const override;
    // A top slice of avail_h and the rest; never for a stretched image, nor when the whole
    // image fits.
    SplitResult split(Pt avail_w, Pt avail_h) const override;
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;
    // A stretched image pinned to (w, h) when both are above 0; none otherwise.
    [[nodiscard]] FlowableBox with_fixed_size(Pt w, Pt h) const override;
    std::optional<Pt> natural_width() const override { return settings_.natural_size.width; }
    std::optional<Pt> min_content_width(Pt avail_w) const override;
    BreakHints break_hints() const override { return settings_.break_hints; }
    bool contains_replaced() const override { return true; }
    bool is_replaced() const override { return true; }
    bool is_atomic() const override { return true; }

private:
    canvas::Size box_size(Pt avail_w, Pt avail_h) const;
    void draw_image(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const;
    void draw_through_filter(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const;

    ImageSettings settings_;
    std::optional<canvas::PaintFilterSpec> filter_;
    std::optional<canvas::Size> unsplit_size_;
    Pt slice_offset_;
};

}  // namespace qm::layout
