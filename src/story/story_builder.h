#pragma once
// The story of a document: its body's elements and text as the ordered list of boxed flowables
// that pagination places on pages. Block items stand on their own; each run of inline items is
// one inline-block layout. The build never fails: what cannot be built degrades or is left out,
// and the layouts this build makes as plain blocks are named once in the event log.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/paint_values.h"
#include "html/dom.h"
#include "layout/flowable.h"
#include "story/build_context.h"
#include "story/build_env.h"
#include "trace/event_log.h"

namespace qm::story {

using Story = std::vector<layout::FlowableBox>;

// Parses the HTML, then build_story_from_html; with an event log also records the parse time and
// the node counts ("story.parse_html", "story.nodes").
[[nodiscard]] Story parse_html_and_build_story(std::string_view html, const BuildInputs& inputs,
                                               std::shared_ptr<const CrossReferencePages> pages = nullptr);

// Records a parse of the document's HTML in the event log: its time and the document's node
// counts ("story.parse_html", "story.nodes").
void log_document_parse(trace::EventLog& log, std::optional<std::size_t> doc_id, const html::NodeRef& document,
                        double parse_ms);

// The story of a parsed document (the caller keeps it alive during the call). `pages` are the
// page numbers of element ids that target-counter(..., page) reads; none gives an empty map.
[[nodiscard]] Story build_story_from_html(const html::NodeRef& document, const BuildInputs& inputs,
                                          std::shared_ptr<const CrossReferencePages> pages = nullptr);

// Element id to the element's text with white space collapsed; the first element of an id wins.
[[nodiscard]] CrossReferenceTexts cross_reference_texts(const html::NodeRef& document);

struct CanvasBackground {
    canvas::Color color;
    float alpha = 1.0f;
    friend bool operator==(const CanvasBackground&, const CanvasBackground&) = default;
};

// The page canvas colour: the html element's background colour, else the body's; nothing when
// neither has one with an alpha above 0.
[[nodiscard]] std::optional<CanvasBackground> html_canvas_background(const html::NodeRef& document,
                                                                     const style::CascadeContext& cascade);

}  // namespace qm::story
