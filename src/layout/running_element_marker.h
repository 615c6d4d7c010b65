#pragma once
// RunningElementMarkerFlowable: stands in the flow for an element taken out as a named running
// element. It takes no room; when drawn on a page it renders the element's content once into
// a form and records the form with the markers that the margin-box painters read: which form is
// the running element's current content, and the named strings in effect at this point. Content
// that shows page counters is filed with the page as well, so that each page that shows it
// draws it again with its own numbers.

#include <memory>
#include <string>
#include <string_view>

#include "layout/flowable.h"

namespace qm::layout {

inline constexpr std::string_view kMetaRunningElementPrefix = "__qm_running_element:";
inline constexpr std::string_view kMetaNamedStringPrefix = "__qm_named_string:";

class RunningElementMarkerFlowable final : public Flowable {
public:
    // named_strings holds (name, value) pairs in the order they were set.
    RunningElementMarkerFlowable(BreakHints break_hints, FlowableBox inner,
                                 std::shared_ptr<const std::string> name,
                                 std::shared_ptr<const MetadataPairs> named_strings);
    RunningElementMarkerFlowable(const RunningElementMarkerFlowable& other);

    [[nodiscard]] FlowableBox clone_box() const override;
    std::string_view type_name() const override;
    BreakHints break_hints() const override { return break_hints_; }
    bool is_running_element_marker() const override { return true; }

    // Records the form and the markers; the position is not used. The form is as wide as the
    // content's natural width when it has one, else w. Content of no width or height records
    // nothing at all.
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;

private:
    BreakHints break_hints_;
    FlowableBox inner_;
    std::shared_ptr<const std::string> name_;
    std::shared_ptr<const MetadataPairs> named_strings_;
    // A copy of the content when it shows page counters, shared by the pages that draw it again.
    std::shared_ptr<const Flowable> page_numbered_;
};

// "css-running-" and 16 lower-case hexadecimal digits of FNV-1a 64 over the name, the form
// width and height in whole milli-points (8 bytes each, little-endian) and the debug text of
// every command: equal content, name and size give equal ids on every page.
[[nodiscard]] std::string running_element_form_id(std::string_view name, Pt width, Pt height,
                                                  const std::vector<canvas::CanvasCommand>& commands);

}  // namespace qm::layout
