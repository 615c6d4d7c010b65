#pragma once
// CompiledFragmentSurfaceFlowable: a window onto content that is drawn only once. The content
// is drawn a single time onto a canvas of its full size; every fragment shows it as a form
// through a clip, shifted so that its own band of the content lies in its window, with the
// text of lines outside the window left out. Cutting a fragment cuts the window between lines
// without laying the content out again, so content that cannot be cut by its own rules (a
// table row taller than a page) still runs across pages.

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "canvas/display_list.h"
#include "layout/flowable.h"

namespace qm::layout {

// The em box of one text command of a compiled drawing: its index, its top and its baseline.
struct CompiledTextSpan {
    std::size_t command = 0;
    Pt top;
    Pt baseline;
};

class CompiledFragmentSurfaceFlowable final : public Flowable {
public:
    // A surface of one fragment that shows the whole content (offset 0, window height
    // full_height). role, when given, opens a group-only structure element around each
    // fragment's drawing.
    static CompiledFragmentSurfaceFlowable make(FlowableBox content, Pt width, Pt full_height, std::string label,
                                                std::shared_ptr<const std::string> role,
                                                const BreakHints& break_hints);

    Pt width() const { return width_; }
    Pt full_height() const { return full_height_; }
    Pt fragment_height() const { return fragment_height_; }
    Pt fragment_offset() const { return fragment_offset_; }

    [[nodiscard]] FlowableBox clone_box() const override;
    std::string_view type_name() const override;
    BreakHints break_hints() const override { return break_hints_; }

    // (width, window height), whatever is available.
    WrapSize wrap(Pt avail_w, Pt avail_h) const override;
    std::optional<Pt> natural_width() const override { return width_; }
    // Cuts the window at avail_h, moved up to the top of a text line it would pass through:
    // none unless 0 < avail_h < the window height and both parts hold at least one milli-point. The first part breaks neither before nor after; the
    // second keeps the break after.
    SplitResult split(Pt avail_w, Pt avail_h) const override;
    // The content's footnotes, answered by the fragment that shows the end of the content: its
    // calls' positions are not known, and no note then stands before the page of its call.
    std::vector<FootnoteEntry> footnotes() const override;
    // Defines the form (compiling the content on the first draw of any fragment) and shows the
    // window at (x, y).
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;

private:
    // The content drawn once, shared by every fragment of one surface.
    struct Compiled {
        std::once_flag once;
        std::vector<canvas::CanvasCommand> commands;
        // The drawing's text lines, where a cut must not fall.
        std::vector<CompiledTextSpan> line_spans;
    };

    CompiledFragmentSurfaceFlowable() = default;
    const Compiled& compiled() const;
    const std::vector<CompiledTextSpan>& line_spans() const;
    // The compiled drawing less the text of lines that start outside this fragment's window.
    std::vector<canvas::CanvasCommand> window_commands() const;
    std::unique_ptr<CompiledFragmentSurfaceFlowable> fragment(Pt height, Pt offset, BreakHints hints) const;

    BreakHints break_hints_;
    FlowableBox content_;
    std::shared_ptr<const std::string> label_;
    std::shared_ptr<Compiled> compiled_;
    Pt width_;
    Pt full_height_;
    Pt fragment_height_;
    Pt fragment_offset_;
    std::shared_ptr<const std::string> role_;
};

}  // namespace qm::layout
