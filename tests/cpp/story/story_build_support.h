#pragma once
// Shared helpers of the story-builder tests: the standalone styles of the author CSS and the dump
// of the story built from HTML.

#include <memory>
#include <string>
#include <string_view>

#include "story/story_builder.h"
#include "story/story_dump.h"
#include "story/standalone_styles.h"

namespace qm::story::testing {

struct StoryFixture {
    explicit StoryFixture(std::string_view author_css = "", trace::EventLog* log = nullptr)
        : styles(author_css), inputs(styles.inputs()) {
        inputs.event_log = log;
        inputs.doc_id = 7;
    }

    Story build(std::string_view html) const { return parse_html_and_build_story(html, inputs); }
    std::string dump_of(std::string_view html) const { return dump(build(html)); }

    StandaloneStyles styles;
    BuildInputs inputs;
};

// The dump of the story of `html` under `css`.
inline std::string story_dump(std::string_view html, std::string_view css = "") {
    return StoryFixture(css).dump_of(html);
}

}  // namespace qm::story::testing
