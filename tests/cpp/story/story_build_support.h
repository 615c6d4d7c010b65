#pragma once
// Shared helpers of the story-builder tests: a cascade over a small default stylesheet (the
// display of the common elements) and the author CSS, and the dump of the story built from HTML.

#include <memory>
#include <string>
#include <string_view>

#include "layout/container_flowable.h"
#include "layout/flex/flex_flowable.h"
#include "layout/forwarding_flowable.h"
#include "layout/inline_block_layout_flowable.h"
#include "layout/meta_flowable.h"
#include "layout/overlay_flowable.h"
#include "story/story_builder.h"
#include "story/story_dump.h"
#include "style/stylesheet_compiler.h"

namespace qm::story::testing {

// What the render's default stylesheet decides for the tests' elements.
inline constexpr std::string_view kDefaultCss =
    "html,body,div,p,h1,h2,h3,h4,h5,h6,ul,ol,pre,blockquote,section,article,header,footer,nav,main,aside,"
    "figure,figcaption,dl,dt,dd,form,address,hr{display:block}"
    "li{display:list-item} head,style,script,title{display:none} pre{white-space:pre}"
    "h1{font-size:2em} b{font-weight:bold} sub{vertical-align:sub} sup{vertical-align:super}";

struct StoryFixture {
    explicit StoryFixture(std::string_view author_css = "", trace::EventLog* log = nullptr) {
        style::CompileContext compile;
        compile.environment.width = canvas::pt_from_milli(595000);
        compile.environment.height = canvas::pt_from_milli(842000);
        cascade = std::make_unique<style::CascadeContext>(style::compile_document_styles(kDefaultCss, author_css, compile),
                                                          canvas::pt_from_milli(12000).value, compile.environment.width,
                                                          compile.environment.height, nullptr, nullptr);
        inputs.cascade = cascade.get();
        inputs.event_log = log;
        inputs.doc_id = 7;
    }

    Story build(std::string_view html) const { return parse_html_and_build_story(html, inputs); }
    std::string dump_of(std::string_view html) const { return dump(build(html)); }

    std::unique_ptr<style::CascadeContext> cascade;
    BuildInputs inputs;
};

// The dump of the story of `html` under `css`.
inline std::string story_dump(std::string_view html, std::string_view css = "") {
    return StoryFixture(css).dump_of(html);
}

// Every flowable of the story, depth first (through boxes, wrappers, flex items and overlays).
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
