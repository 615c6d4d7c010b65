#pragma once
// BuildEnv: what every element builder of one story build reads (the cascade, fonts, assets, the
// render's switches, the event log) and the walk's own state that changes as elements are built:
// the identity records of the enclosing elements (the ancestor list, outermost first), the
// caches and budgets that keep the build linear, and the layouts already reported as not built.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "assets/asset_table.h"
#include "css/element_info.h"
#include "css/page_style.h"
#include "css/selector.h"
#include "css/selector_matcher.h"
#include "fonts/glyph_report.h"
#include "fonts/registry.h"
#include "html/dom.h"
#include "layout/grid/grid_limits.h"
#include "story/story_items.h"
#include "story/table_semantics_builder.h"
#include "story/target_counters.h"
#include "style/cascade.h"
#include "style/element_identity.h"

namespace qm::trace {
class EventLog;
}

namespace qm::story {

// Elements nested deeper than this add no box of their own: their content is set flat. Story
// building and every layout pass recurse at least once per nested box, and a render may run on
// a worker thread whose stack is small, so no document may nest boxes without bound.
inline constexpr std::size_t kMaxElementNesting = 96;

// Elements in columns nest at most this deep; one nested further stands in one column. Each level
// of columns measures and cuts the columns inside it several times over, so the layout work grows
// as a power of their nesting.
inline constexpr std::uint32_t kMaxColumnNesting = 3;

// What a story build could not build as written, for the render's report.
struct BuildLosses {
    // Elements at the nesting limit whose content was set as plain paragraphs.
    std::uint64_t flattened_elements = 0;
};

// Styles of an element's children that a test of its subtree resolved before they are built, by
// child node, each against the element's style with the element's record ending the ancestor
// list: the child walk that follows takes them instead of resolving them again.
using ChildStyles = std::unordered_map<const html::Node*, std::unique_ptr<style::ComputedStyle>>;

struct BuildInputs {
    const style::CascadeContext* cascade = nullptr;
    std::shared_ptr<const fonts::FontRegistry> fonts;
    // The render's assets; null gives the build a table of its own, without a bundle, reading
    // local files under the calling thread's file-access policy.
    std::shared_ptr<assets::AssetTable> assets;
    fonts::GlyphReport* glyph_report = nullptr;
    // SVG drawings are drawn as reusable fragments.
    bool svg_fragments = false;
    // SVG content that needs it is drawn from a raster image.
    bool raster_fallback = false;
    // Someone reads the pages' structure tags: table cells carry their semantic records.
    bool structure_tags = true;
    // The pages go to a writer of tagged structure, which reads the spaces between words as
    // glyphs: collapsed spaces and line breaks then keep the text of one.
    bool word_spaces = false;
    trace::EventLog* event_log = nullptr;
    // The engine's JIT log, where the build records what it could not lay out as written.
    trace::EventLog* loss_log = nullptr;
    std::optional<std::size_t> doc_id;
    // Where the build counts what it could not build as written; null when nobody asks.
    BuildLosses* losses = nullptr;
    // The all-pages footnote area, whose settings every footnote carries.
    css::FootnoteAreaStyle footnote_area;
    // The named counters that target-counter() reads; the build records them at element ids
    // here. Null when the stylesheet names none.
    std::shared_ptr<CounterTargets> counter_targets;
    // The width of the content area of every page, when all pages have one: the root element's
    // containing block, which container queries about boxes filling it read.
    std::optional<canvas::Pt> page_content_width;
};

class BuildEnv {
public:
    explicit BuildEnv(BuildInputs inputs);

    const BuildInputs& inputs() const { return inputs_; }
    const style::CascadeContext& cascade() const { return *inputs_.cascade; }
    const std::shared_ptr<const fonts::FontRegistry>& fonts() const { return inputs_.fonts; }
    const fonts::FontRegistry* registry() const { return inputs_.fonts.get(); }
    trace::EventLog* event_log() const { return inputs_.event_log; }
    trace::EventLog* loss_log() const { return inputs_.loss_log; }

    // The enclosing elements' records, outermost first.
    std::vector<css::ElementInfo>& ancestors() { return ancestors_; }

    // The identity record of an element (with relatives when a selector needs them).
    [[nodiscard]] css::ElementInfo element_info(const html::NodeRef& element);
    // The element's style against its parent's, with the current ancestors. Here and in the
    // pseudo-element and marker styles below, url images of backgrounds, masks, border images and
    // mask borders carry the resource ids and content of the render's assets.
    // `matched`: the element's rules as style::matched_element_rules gives them, when the caller
    // has them already (empty: matched here).
    [[nodiscard]] style::ComputedStyle resolve_style(const css::ElementInfo& info, const html::NodeRef& element,
                                                     const style::ComputedStyle& parent,
                                                     std::span<const style::CompiledStyleRule* const> matched = {});
    // The same in a heap record of fixed size: the walks that recurse per level of nesting keep
    // no style record on the stack.
    [[nodiscard]] std::unique_ptr<style::ComputedStyle> resolve_element_style_boxed(
        const css::ElementInfo& info, const html::NodeRef& element, const style::ComputedStyle& parent,
        std::span<const style::CompiledStyleRule* const> matched = {});
    // A pseudo-element's style, or nothing when it generates no box. The ancestor list holds
    // the element's ancestors; with `element_pushed` it holds the element's own record last.
    [[nodiscard]] std::optional<style::ComputedStyle> pseudo_style(const css::ElementInfo& info,
                                                                   const style::ComputedStyle& element_style,
                                                                   css::PseudoElement pseudo, bool element_pushed = false);

    // The ::marker style of a list item: whenever a ::marker rule applies, with or without
    // content.
    [[nodiscard]] std::optional<style::ComputedStyle> marker_style(const css::ElementInfo& info,
                                                                   const style::ComputedStyle& element_style,
                                                                   bool element_pushed);

    // The same in a heap record, for the list builders that recurse per level of nesting; null
    // when there is none.
    [[nodiscard]] std::unique_ptr<style::ComputedStyle> marker_style_boxed(const css::ElementInfo& info,
                                                                         const style::ComputedStyle& element_style,
                                                                         bool element_pushed);

    // The same in a heap record; null when there is none.
    [[nodiscard]] std::unique_ptr<style::ComputedStyle> pseudo_style_boxed(const css::ElementInfo& info,
                                                                         const style::ComputedStyle& element_style,
                                                                         css::PseudoElement pseudo);

    // The text node that holds the first letter of the text block being built, and where the
    // block's record stands in the ancestor list: the child walk sets the letter apart.
    struct FirstLetterTarget {
        const html::Node* text = nullptr;
        std::size_t block_depth = 0;
    };
    std::optional<FirstLetterTarget>& first_letter_target() { return first_letter_target_; }
    // The ::first-letter style of the block at `block_depth` of the ancestor list, inheriting
    // from `parent`, the style of the innermost element around the letter; nothing without a
    // ::first-letter rule.
    [[nodiscard]] std::optional<style::ComputedStyle> first_letter_style(std::size_t block_depth,
                                                                         const style::ComputedStyle& parent);

    // Whether the inline text built last ends inside a word, which the text built next in the
    // same line boxes goes on with (a word may run across elements); cleared where line boxes
    // start and end and at forced line breaks.
    bool& inline_text_ends_in_word() { return inline_text_ends_in_word_; }
    // Whether inline text built so far in the same line boxes is right to left or holds such
    // characters, so that neutral words opening the text built next may read with it; cleared
    // where line boxes start and end.
    bool& inline_text_after_right_to_left() { return inline_text_after_right_to_left_; }
    // A new id for the bidirectional frame of an inline element.
    std::uint32_t next_bidi_frame_id() { return ++bidi_frames_; }

    // The table, row group, row and cell records of the document for tagged output; the
    // build fills them once before the walk.
    const TableSemanticsMap& table_semantics() const { return table_semantics_; }
    void set_table_semantics(TableSemanticsMap map) { table_semantics_ = std::move(map); }
    // The record of a node, or null.
    [[nodiscard]] std::shared_ptr<const canvas::TableSemanticNode> table_semantics_of(const html::NodeRef& node) const;

    // The render's assets, by which every image reference of the build resolves.
    assets::AssetTable& assets() const { return *inputs_.assets; }

    // The boxes of position: fixed, taken out of their parents in document order: the page is
    // their containing block, so the story holds them at its top level, where pagination
    // repeats them on every page. Under hidden content they stay hidden, away from the
    // ancestor that hides the rest.
    void hoist_fixed(StoryItems items);
    [[nodiscard]] StoryItems take_fixed() { return std::move(fixed_); }

    // True the first time only: the loss of boxes past the nesting limit is reported once.
    [[nodiscard]] bool first_nesting_loss() { return !std::exchange(nesting_loss_reported_, true); }
    // Counts an element set flat past the nesting limit into the build's losses, when asked for.
    void count_nesting_loss() const {
        if (inputs_.losses != nullptr) ++inputs_.losses->flattened_elements;
    }

    // The elements in columns around the element being built.
    std::uint32_t& column_nesting() { return column_nesting_; }
    // True the first time only: the loss of columns past their nesting limit is reported once.
    [[nodiscard]] bool first_column_nesting_loss() { return !std::exchange(column_nesting_loss_reported_, true); }
    // The elements hidden from assistive technology around (and including) the element being built.
    std::uint32_t& hidden_nesting() { return hidden_nesting_; }
    [[nodiscard]] bool in_hidden_content() const { return hidden_nesting_ > 0; }

    // The grid slots left to the build's grids.
    layout::GridSlotBudget& grid_slots() { return grid_slots_; }

    // Memo of the plain-text subtree test, by element.
    std::unordered_map<const html::Node*, bool>& plain_text_memo() { return plain_text_memo_; }

    // Timing and counts into the event log; nothing without one.
    // The start of a span: the clock is read only when there is a log to take the span.
    std::chrono::steady_clock::time_point span_start() const;
    void log_span(std::string_view name, std::chrono::steady_clock::time_point since) const;
    void log_count(std::string_view name, std::string_view key, std::uint64_t value) const;
    bool logging() const { return inputs_.event_log != nullptr; }

private:
    // The ancestor list, without its last record when that is the element's own.
    std::span<const css::ElementInfo> ancestors_of(bool element_pushed) const;
    // The style's url images resolved in the render's assets (see resolve_style).
    void resolve_image_values(style::ComputedStyle& style);
    std::optional<style::ComputedStyle> with_resolved_images(std::optional<style::ComputedStyle> style);

    BuildInputs inputs_;
    bool with_relatives_ = false;
    std::vector<css::ElementInfo> ancestors_;
    style::ElementIdentityBuilder identities_;
    // The rows of siblings that sibling selectors read, shared by the matches of the build.
    std::optional<css::SiblingRowMemos> sibling_rows_;
    std::unordered_map<const html::Node*, bool> plain_text_memo_;
    // The direction each element with dir="auto" resolves to: "ltr", "rtl", or none without a
    // strong character.
    std::unordered_map<const html::Node*, std::optional<std::string>> auto_directions_;
    TableSemanticsMap table_semantics_;
    StoryItems fixed_;
    layout::GridSlotBudget grid_slots_;
    bool nesting_loss_reported_ = false;
    std::uint32_t column_nesting_ = 0;
    std::uint32_t hidden_nesting_ = 0;
    bool column_nesting_loss_reported_ = false;
    std::optional<FirstLetterTarget> first_letter_target_;
    bool inline_text_ends_in_word_ = false;
    bool inline_text_after_right_to_left_ = false;
    std::uint32_t bidi_frames_ = 0;
};

// An element's "style" attribute, viewed in place; nothing for a non-element or when it is absent.
[[nodiscard]] std::optional<std::string_view> dom_style_attribute(const html::NodeRef& node);

}  // namespace qm::story
