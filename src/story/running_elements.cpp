#include "story/running_elements.h"

#include "layout/container_flowable.h"
#include "layout/running_element_marker.h"
#include "story/engine_attributes.h"
#include "story/inline_runs.h"
#include "story/style_queries.h"

namespace qm::story {

StoryItems apply_named_strings_and_running(const html::NodeRef& element, const style::ComputedStyle& style,
                                           StoryItems items) {
    layout::MetadataPairs pairs = named_string_pairs(element, style);
    if (!style.running_element_name) {
        if (!pairs.empty()) attach_named_strings(items, std::move(pairs));
        return items;
    }
    if (items.empty()) return items;
    FlowableBox content;
    if (items.size() == 1) {
        content = std::move(items.front().box.flowable);
    } else {
        const InlineRunOptions runs = InlineRunOptions::of(style);
        layout::ContainerFlowable container(wrap_inline_runs(std::move(items), runs), canvas::Pt{style.font_size},
                                            canvas::Pt{style.root_font_size});
        container.record_mut().paints_decoration = style.visibility == style::Visibility::Visible;
        content = std::make_unique<layout::ContainerFlowable>(std::move(container));
    }
    StoryItems out;
    out.push_back(StoryItem::block(std::make_unique<layout::RunningElementMarkerFlowable>(
        break_hints_of(style), std::move(content), std::make_shared<const std::string>(*style.running_element_name),
        std::make_shared<const layout::MetadataPairs>(std::move(pairs)))));
    return out;
}

}  // namespace qm::story
