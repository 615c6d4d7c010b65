#pragma once
// Shared helpers of the story-builder tests: the standalone styles of the author CSS and the dump
// of the story built from HTML.

#include <memory>
#include <string>
#include <string_view>

#include "layout/container_flowable.h"
#include "layout/flex/flex_flowable.h"
#include "layout/flowable_dump.h"
#include "layout/forwarding_flowable.h"
#include "layout/inline_block_layout_flowable.h"
#include "layout/list_item_flowable.h"
#include "layout/meta_flowable.h"
#include "layout/overlay_flowable.h"
#include "story/story_builder.h"
#include "story/standalone_styles.h"

namespace qm::story::testing {

struct StoryFixture {
    explicit StoryFixture(std::string_view author_css = "", trace::EventLog* log = nullptr)
        : styles(author_css), inputs(styles.inputs()) {
        inputs.event_log = log;
        inputs.doc_id = 7;
    }

    Story build(std::string_view html) const { return parse_html_and_build_story(html, inputs); }
    std::string dump_of(std::string_view html) const { return layout::dump(build(html)); }

    StandaloneStyles styles;
    BuildInputs inputs;
};

// The dump of the story of `html` under `css`.
inline std::string story_dump(std::string_view html, std::string_view css = "") {
    return StoryFixture(css).dump_of(html);
}

// Every flowable of the story, depth first (through boxes, wrappers, list items, flex items and
// overlays).
inline std::vector<const layout::Flowable*> all_flowables(const Story& story) {
    std::vector<const layout::Flowable*> out;
    std::vector<const layout::Flowable*> stack;
    for (auto it = story.rbegin(); it != story.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        const layout::Flowable* f = stack.back();
        stack.pop_back();
        out.push_back(f);
        std::vector<const layout::Flowable*> children;
        if (const auto* c = dynamic_cast<const layout::ContainerFlowable*>(f)) {
            for (const auto& child : c->children) children.push_back(child.get());
        } else if (const auto* m = dynamic_cast<const layout::MetaFlowable*>(f)) {
            children.push_back(&m->inner());
        } else if (const auto* w = dynamic_cast<const layout::ForwardingFlowable*>(f)) {
            children.push_back(&w->inner());
        } else if (const auto* flex = dynamic_cast<const layout::FlexFlowable*>(f)) {
            for (const auto& item : flex->items) children.push_back(item.child.get());
        } else if (const auto* overlay = dynamic_cast<const layout::OverlayFlowable*>(f)) {
            for (const auto& layer : overlay->layers()) children.push_back(layer.flowable.get());
        } else if (const auto* item = dynamic_cast<const layout::ListItemFlowable*>(f)) {
            children.push_back(&item->marker());
            children.push_back(&item->body());
        } else if (const auto* run = dynamic_cast<const layout::InlineBlockLayoutFlowable*>(f)) {
            for (const auto& item : run->run().items) children.push_back(item.flowable.get());
        }
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    return out;
}

template <typename T>
std::vector<const T*> all_of_kind(const Story& story) {
    std::vector<const T*> out;
    for (const layout::Flowable* f : all_flowables(story))
        if (const auto* t = dynamic_cast<const T*>(f)) out.push_back(t);
    return out;
}

}  // namespace qm::story::testing
