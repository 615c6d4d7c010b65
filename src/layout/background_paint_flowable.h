#pragma once
// BackgroundPaintFlowable: a box of fixed size that paints one CSS image value (a gradient or an
// image reference), such as a list marker made from `list-style-image`. It is never cut.

#include <memory>
#include <string>

#include "canvas/display_list.h"
#include "css/image_types.h"
#include "layout/flowable.h"

namespace qm::layout {

struct BackgroundPaintSettings {
    BreakHints break_hints;
    css::CssImage image;
    canvas::Size size;
    // Structure role of the tag around the painting; none means no tag.
    std::shared_ptr<const std::string> role;
    SharedString lang;  // of the tag, where it differs from the document's
    bool visible = true;
    canvas::BlendMode blend_mode = canvas::BlendMode::Normal;
};

class BackgroundPaintFlowable final : public Flowable {
public:
    explicit BackgroundPaintFlowable(BackgroundPaintSettings settings);

    const BackgroundPaintSettings& settings() const { return settings_; }

    [[nodiscard]] FlowableBox clone_box() const override;
    std::string_view type_name() const override;

    // The box size, whatever is available.
    WrapSize wrap(Pt avail_w, Pt avail_h) const override;
    std::optional<Pt> natural_width() const override { return settings_.size.width; }
    BreakHints break_hints() const override { return settings_.break_hints; }
    // Paints the image into the box at (x, y); the size given is not used.
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;

private:
    BackgroundPaintSettings settings_;
};

}  // namespace qm::layout
