#include "story/element_dispatch.h"

#include <algorithm>
#include <cmath>

#include "base/keyword_text.h"
#include "css/value_length.h"
#include "layout/meta_flowable.h"
#include "layout/small_flowables.h"
#include "story/child_walk.h"
#include "story/counters.h"
#include "story/dom_text.h"
#include "story/element_builders.h"
#include "story/engine_attributes.h"
#include "story/flex_grid_builder.h"
#include "story/footnote_calls.h"
#include "story/generated_content.h"
#include "story/image_alternatives.h"
#include "story/image_box_sizing.h"
#include "story/image_elements.h"
#include "story/owner_metadata.h"
#include "story/running_elements.h"
#include "story/style_fixups.h"
#include "story/style_queries.h"
#include "story/styled_container.h"
#include "story/svg_elements.h"
#include "story/target_counters.h"
#include "story/table_elements.h"
#include "story/text_runs.h"
#include "story/wrappers.h"
#include "style/container_fields.h"
#include "trace/event_log.h"
#include "trace/json_line.h"

namespace qm::story {
namespace {

using css::CssLength;
using style::ComputedStyle;

constexpr std::string_view kFlowContentTags[] = {"i",      "dl",     "dt",      "dd",         "div",    "nav",
                                                 "body",   "span",   "main",    "aside",      "header", "footer",
                                                 "figure", "section", "article", "blockquote", "figcaption"};

// HTML's block-level elements (HTML, Rendering, "Flow content", "Lists", "Tables"): past the
// nesting limit each still starts a paragraph of its own.
constexpr std::string_view kFlattenedBlockTags[] = {
    "address", "article", "aside", "blockquote", "caption", "center", "dd", "details", "dialog", "dir",
    "div", "dl", "dt", "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4",
    "h5", "h6", "header", "hgroup", "hr", "legend", "li", "listing", "main", "menu", "nav", "ol", "p",
    "plaintext", "pre", "search", "section", "summary", "table", "tbody", "td", "tfoot", "th", "thead",
    "tr", "ul", "xmp"};

// What the built-in stylesheet never displays, with the same reasons: past the nesting limit no
// style is resolved, so the tags and the hidden attribute are read directly.
constexpr std::string_view kFlattenedHiddenTags[] = {"area",     "base",   "basefont", "datalist", "head",
                                                     "link",     "meta",   "noembed",  "noframes", "param",
                                                     "script",   "style",  "template", "title"};

bool tag_in(std::span<const std::string_view> tags, std::string_view tag) {
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// The content of an element past the nesting limit, set without boxes of its own: its text as
// paragraphs in its parent's style, a new one at each block-level element and line break, and
// its images as they are. The subtree is walked without recursion, and the loss is recorded once
// per render for the render summary and the engine's JIT log.
StoryItems flattened_past_nesting_limit(const html::NodeRef& node, const ComputedStyle& parent, BuildEnv& env,
                                        StoryBuildContext& context) {
    env.count_nesting_loss();
    if (env.loss_log() != nullptr && env.first_nesting_loss()) {
        const std::string limit = std::to_string(kMaxElementNesting);
        env.loss_log()->add_count("jit.known_loss.nesting_flattened", 1);
        env.loss_log()->write_line(trace::JsonLine("jit.known_loss")
                                       .text("code", "NESTING_FLATTENED")
                                       .text("element", node->local_name())
                                       .number("limit", kMaxElementNesting)
                                       .text("message", "elements nested deeper than " + limit + " are set as plain text")
                                       .finish());
    }
    StoryItems items;
    std::string text;
    const auto end_paragraph = [&] {
        for (StoryItem& item : build_text_node_items(text, parent, true, true, env, false)) items.push_back(std::move(item));
        text.clear();
    };
    // Pre-order with an explicit stack; a null entry closes the block-level element above it.
    std::vector<html::NodeRef> stack{node};
    while (!stack.empty()) {
        html::NodeRef current = std::move(stack.back());
        stack.pop_back();
        if (!current) {
            end_paragraph();
            continue;
        }
        if (current->is_text()) {
            text.append(current->text());
            continue;
        }
        if (!current->is_element()) continue;
        const std::string tag = ascii_lowercase(current->local_name());
        if (tag_in(kFlattenedHiddenTags, tag) || current->has_attribute("hidden")) continue;
        if (tag == "br") {
            end_paragraph();
            continue;
        }
        if (tag == "img") {
            end_paragraph();
            for (StoryItem& item : html_element_to_story(current, parent, env, context)) items.push_back(std::move(item));
            continue;
        }
        const bool block = tag_in(kFlattenedBlockTags, tag);
        if (block) {
            end_paragraph();
            stack.push_back(html::NodeRef{});
        }
        std::vector<html::NodeRef> children = html::Node::children(current);
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(std::move(*it));
    }
    end_paragraph();
    return items;
}

bool is_flow_content_tag(std::string_view tag) {
    return std::find(std::begin(kFlowContentTags), std::end(kFlowContentTags), tag) != std::end(kFlowContentTags);
}

// A height that resolves above 0, percentages against `base`.
std::optional<canvas::Pt> positive_height(const ComputedStyle& style, canvas::Pt base) {
    if (!is_definite(style.height)) return std::nullopt;
    const canvas::Pt height = css::resolve_length_to_pt(style.height, base, canvas::Pt{style.font_size},
                                                        canvas::Pt{style.root_font_size});
    if (!(canvas::Pt{} < height)) return std::nullopt;
    return height;
}

// An in-flow box of definite height holding an img taller than itself: its content is drawn
// relatively positioned so that the overflow is painted.
bool image_overflows(BuildEnv& env, const html::NodeRef& node, const css::ElementInfo& info, const ComputedStyle& style) {
    if (style.overflow != style::Overflow::Visible || style.position != style::Position::Static) return false;
    const std::optional<canvas::Pt> own = positive_height(style, canvas::pt_from_milli(150000));
    if (!own) return false;
    env.ancestors().push_back(info);
    bool overflows = false;
    for (const html::NodeRef& child : node->child_handles()) {
        if (!child->is_element_named("img")) continue;
        const auto child_style = env.resolve_element_style_boxed(env.element_info(child), child, style);
        if (child_style->display == DisplayKind::None) continue;
        const std::optional<canvas::Pt> height = positive_height(*child_style, *own);
        if (height && *own < *height) {
            overflows = true;
            break;
        }
    }
    env.ancestors().pop_back();
    return overflows;
}

// The flex-item values every item of a flex or grid item takes.
void apply_flex_item_values(StoryItems& items, const ComputedStyle& style, const std::optional<CssLength>& basis) {
    auto factor = [](float value) { return std::isnan(value) || value < 0 ? 0.0f : value; };
    for (StoryItem& item : items) {
        if (basis) item.box.flex_basis = basis;
        item.box.flex_grow = factor(style.flex_grow);
        item.box.flex_shrink = factor(style.flex_shrink);
        item.box.order = style.order;
    }
}

// The structure role a flex or grid container keeps from its element: a heading or paragraph
// stays one, a list stays a list.
std::optional<std::string_view> container_role(std::string_view tag) {
    if (is_text_block_tag(tag)) return text_block_role(tag);
    if (is_list_element_tag(tag)) return "L";
    return std::nullopt;
}

// The element's counter changes, the list-item counter of a list item included; the names of
// the counter instances it creates.
std::vector<std::string> enter_element_counters(const html::NodeRef& node, const css::ElementInfo& info,
                                                const ComputedStyle& style, BuildEnv& env, StoryBuildContext& context) {
    if (style.display == DisplayKind::None || style.display == DisplayKind::Contents) return {};
    std::vector<std::string> scopes = apply_element_counters(node, info, style, env, context);
    const auto& increments = style.counter_increment.value_or_default();
    const bool names_list_item = std::any_of(increments.begin(), increments.end(),
                                             [](const style::CounterEntry& e) { return e.name == "list-item"; });
    if (is_list_item(style.display) && !names_list_item) increment_counter("list-item", context, 1);
    if (const std::optional<std::string_view> id = node->attribute("id")) record_counter_targets(*id, context);
    return scopes;
}

// The ::before items of the element, in document order against the context, and unless the
// builder builds ::after once the children are built, the ::after items ahead of them. Kept apart
// so that the pseudo-element's style stays out of the recursive frames.
[[gnu::noinline]] void build_generated_boxes(ElementBuild& element, bool after_children, BuildEnv& env,
                                             StoryBuildContext& context) {
    std::optional<ComputedStyle> before = env.pseudo_style(element.info, element.style, css::PseudoElement::Before);
    if (before) {
        element.context_before = std::make_unique<StoryBuildContext>(context);
        element.before = build_pseudo_box_items(*before, element.style, css::PseudoElement::Before, env, context);
    }
    if (!after_children) element.after = build_after_box_ahead(element.info, element.style, env, context);
    element.has_generated = !element.before.empty() || !element.after.items.empty();
}

// What the element's box adds around its built items: a spacer for an element with nothing to
// show that still clears or carries metadata; the positioned, float and clear wrappers; named
// strings and running elements; its flex-item values (`item_basis` given for a flex or grid
// item); its owner metadata and, for an inline-level box, its vertical alignment.
StoryItems wrap_element_items(StoryItems items, const ElementBuild& element, const std::optional<CssLength>* item_basis,
                              const OwnerMetadata& metadata, BuildEnv& env) {
    const ComputedStyle& style = element.style;
    const bool flex_item = item_basis != nullptr;
    if (items.empty() && metadata.empty() && style.clear_side != style::ClearSide::None && !flex_item)
        items = clearing_spacer(style);
    if (items.empty() && !metadata.empty()) {
        // Of no height, so that the margins around it still collapse; its wrapper gives it 0.01 pt.
        StoryItem spacer = StoryItem::block(std::make_unique<layout::Spacer>(break_hints_of(style), canvas::Pt{}));
        spacer.box = element_item_box(style, std::move(spacer.box.flowable), style.order);
        items.push_back(std::move(spacer));
    }
    // A flex or grid item holds its floats and its children's margins, as a flow-root does.
    if (flex_item)
        for (StoryItem& item : items) item.box.flowable = item.box.flowable->as_formatting_context_root();
    items = place_element_box(std::move(items), element.node, element.info, style, flex_item, env);
    if (flex_item) apply_flex_item_values(items, style, *item_basis);
    attach_owner_metadata(items, metadata);
    const bool inline_level_box = style.display == DisplayKind::InlineBlock || style.display == DisplayKind::InlineTable ||
                                  style.display == DisplayKind::InlineFlex || style.display == DisplayKind::InlineGrid;
    const bool out_of_flow = style.position == style::Position::Absolute || style.position == style::Position::Fixed;
    if (inline_level_box && !out_of_flow && style.float_side == style::FloatSide::None && !flex_item)
        set_items_vertical_align(items, resolve_vertical_align(style, canvas::Pt{style.font_size}));
    return items;
}

StoryItems build_by_tag(ElementBuild& element, BuildEnv& env, StoryBuildContext& context) {
    const std::string& tag = element.info.tag;
    const ComputedStyle& s = element.style;
    // Whatever its tag, an element whose display is flex or grid lays its children out as flex
    // or grid items (CSS Display 3 §2.1); replaced and void elements have no children to lay out.
    if (is_flex_or_grid(s.display) && tag != "img" && tag != "svg" && tag != "br" && tag != "hr")
        return build_grid_container(element, env, context, container_role(tag));
    if (is_text_block_tag(tag)) return build_text_block(element, env, context);
    // An hr is not special here: it is an empty block whose border, from the default stylesheet,
    // draws the rule.
    if (tag == "br") {
        StoryItems items;
        StoryItem item = forced_line_break_item(s, env);
        env.inline_text_ends_in_word() = false;
        item.box.flex_basis = definite_flex_basis(s);
        items.push_back(std::move(item));
        return items;
    }
    if (tag == "pre") return build_preformatted_text(element, env, context);
    if (tag == "img") return build_image_element(element, env);
    if (tag == "svg") return build_inline_svg_element(element, env);
    if (is_list_element_tag(tag)) return build_list_element(element, env, context);
    if (tag == "table") return table_element_to_story(element, env, context);
    // An inline-block of any tag is a box of its own, as a span's is.
    if (is_flow_content_tag(tag) || !is_inline_level(s.display) || s.display == DisplayKind::InlineBlock)
        return build_flow_content_element(element, env, context);
    return build_generic_element(element, env, context);
}

// Counts an element in columns among the ancestors of its descendants while it lives. Past the
// column nesting limit the element stands in one column instead, and the loss is recorded once
// per render.
class ColumnNestingScope {
public:
    ColumnNestingScope(ComputedStyle& style, std::string_view tag, BuildEnv& env) : env_(env) {
        if (!lays_out_in_columns(style)) return;
        if (env.column_nesting() < kMaxColumnNesting) {
            ++env.column_nesting();
            counted_ = true;
            return;
        }
        style.column_count = 1;
        style.column_width = CssLength{};
        if (env.loss_log() == nullptr || !env.first_column_nesting_loss()) return;
        const std::string limit = std::to_string(kMaxColumnNesting);
        env.loss_log()->write_line(trace::JsonLine("jit.known_loss")
                                       .text("code", "COLUMNS_NESTING_FLATTENED")
                                       .text("element", tag)
                                       .number("limit", kMaxColumnNesting)
                                       .text("message", "columns nested more than " + limit + " deep are set in one column")
                                       .finish());
    }
    ~ColumnNestingScope() {
        if (counted_) --env_.column_nesting();
    }
    ColumnNestingScope(const ColumnNestingScope&) = delete;
    ColumnNestingScope& operator=(const ColumnNestingScope&) = delete;

private:
    BuildEnv& env_;
    bool counted_ = false;
};

}  // namespace

std::optional<CssLength> flex_item_basis(const ComputedStyle& style, const ComputedStyle& parent) {
    if (auto basis = definite_flex_basis(style)) return basis;
    const bool column = parent.flex_direction == style::FlexDirection::Column ||
                        parent.flex_direction == style::FlexDirection::ColumnReverse;
    const bool horizontal = parent.writing_mode == style::WritingMode::HorizontalTb;
    const bool vertical_main = !is_grid(parent.display) && (column == horizontal);
    const CssLength& size = vertical_main ? style.height : style.width;
    if (is_definite(size)) return size;
    return std::nullopt;
}

StoryItems html_element_to_story(const html::NodeRef& node, const ComputedStyle& parent, BuildEnv& env,
                                 StoryBuildContext& context, bool* table_part, std::unique_ptr<ComputedStyle> resolved) {
    if (node->is_text()) return build_text_node_items(node->text(), parent, true, true, env, false);
    if (!node->is_element()) return {};
    // An element without element children adds one level at most, and is built as usual.
    if (env.ancestors().size() >= kMaxElementNesting && has_element_child(node))
        return flattened_past_nesting_limit(node, parent, env, context);

    env.log_count("story.elements", "count", 1);
    auto started = env.span_start();
    css::ElementInfo info = env.element_info(node);
    env.log_span("story.element_info", started);
    env.log_count("story.classes", "count", info.classes.size());
    env.log_count("story.attrs", "count", info.attributes.size());
    const OwnerMetadata qm_pairs = parse_qm_pairs(node->attribute("data-qm"));
    if (node->has_attribute("style")) env.log_count("story.inline_style", "count", 1);

    started = env.span_start();
    // On the heap: the walk recurses once per level of nesting, and a style record is large.
    const std::unique_ptr<ElementBuild> element_record(new ElementBuild(node, std::move(info), parent, env, std::move(resolved)));
    ElementBuild& element = *element_record;
    apply_style_fixups(node, element.style);
    apply_subgrid_tracks(element.style, parent);
    style::set_container_fields(element.info, element.style, env.ancestors());
    env.log_span("story.style.compute", started);
    ComputedStyle& style = element.style;

    const bool flex_item = is_flex_or_grid(parent.display);
    const std::optional<CssLength> item_basis = flex_item ? flex_item_basis(style, parent) : std::nullopt;
    if (std::find(element.info.classes.begin(), element.info.classes.end(), "keep-together") !=
        element.info.classes.end())
        style.break_inside = style::BreakInsideValue::Avoid;

    const bool owner = wants_owner_metadata(element.info, qm_pairs, style);
    OwnerMetadata metadata = owner ? build_owner_metadata(element.info, env.ancestors(), qm_pairs) : OwnerMetadata{};
    std::optional<std::string> screen_reader_text =
        element.info.attributes.empty() ? std::nullopt : screen_reader_only_text(node, style);
    if (screen_reader_text && style.display != DisplayKind::Contents) {
        style.position = style::Position::Static;
        style.float_side = style::FloatSide::None;
        style.clear_side = style::ClearSide::None;
    } else {
        screen_reader_text.reset();
        if (style.display == DisplayKind::None) return {};
    }
    // Each child of a flex or grid container is a flex or grid item, so a span there is a block.
    if (flex_item || style.float_side == style::FloatSide::Left || style.float_side == style::FloatSide::Right) {
        style.display = blockified_display(style.display);
    }
    if (table_part != nullptr && !screen_reader_text && is_table_part(style.display) &&
        style.position != style::Position::Absolute && style.position != style::Position::Fixed) {
        *table_part = true;
        return {};
    }

    const ColumnNestingScope columns(style, element.info.tag, env);
    const std::vector<std::string> scopes = enter_element_counters(element.node, element.info, style, env, context);
    enter_counter_scope(context);
    const bool outer_running = context.in_running_element;
    if (style.running_element_name) context.in_running_element = true;
    // Counted until the element's own items are wrapped: boxes taken out of it before then
    // (fixed boxes, footnote bodies) are hidden where they are taken.
    const bool hidden = is_aria_hidden(node);
    if (hidden) ++env.hidden_nesting();
    auto finish = [&](StoryItems items) {
        if (hidden) --env.hidden_nesting();
        env.ancestors().pop_back();
        settle_after_box_changes(element.after, context);
        leave_counter_scope(scopes, context);
        context.in_running_element = outer_running;
        return items;
    };

    if (style.float_side == style::FloatSide::Footnote && !screen_reader_text) {
        env.ancestors().push_back(element.info);
        StoryItems items = build_footnote_item(element, env, context);
        if (hidden) hide_from_assistive_technology(items);
        return finish(std::move(items));
    }
    const bool has_running_parts = style.running_element_name || !style.string_set.value_or_default().empty();
    const bool static_or_relative =
        style.position == style::Position::Static || style.position == style::Position::Relative;
    const bool inline_element = style.display == DisplayKind::Inline && !screen_reader_text &&
                                element.info.tag != "br" && element.info.tag != "img" && element.info.tag != "svg" &&
                                !is_grid(parent.display) && static_or_relative && !has_running_parts;
    if (!screen_reader_text) build_generated_boxes(element, inline_element, env, context);
    env.ancestors().push_back(element.info);

    if (style.display == DisplayKind::Contents) {
        StoryItems items = collect_child_items(node, style, env, context);
        StoryItems after = settle_after_box(element.after, style, env, context);
        items = concat_generated_items(std::move(items), std::move(element.before), std::move(after));
        if (hidden) hide_from_assistive_technology(items);
        return finish(std::move(items));
    }
    if (inline_element) {
        StoryItems items = build_inline_element_items(element, env, context);
        if (hidden) hide_from_assistive_technology(items);
        if (style.position == style::Position::Relative)
            items = wrap_relative_positioned(std::move(items), style, draws_inline_bands(style));
        return finish(std::move(items));
    }

    StoryItems items;
    if (screen_reader_text) {
        items.push_back(StoryItem::block(std::make_unique<layout::ScreenReaderTextFlowable>(
            break_hints_of(style), std::make_shared<const std::string>(std::move(*screen_reader_text)))));
    } else {
        element.parent_difference = is_grid(parent.display) || style.word_spacing != parent.word_spacing;
        items = is_list_item(style.display) ? build_list_item(element, env, context)
                                            : build_by_tag(element, env, context);
    }
    if (hidden) hide_from_assistive_technology(items);

    items = wrap_element_items(std::move(items), element, flex_item ? &item_basis : nullptr, metadata, env);
    items = wrap_reading_layout(finish(std::move(items)));
    if (hoists_fixed_box(items, style, env)) return {};
    return items;
}

StoryItems place_element_box(StoryItems items, const html::NodeRef& node, const css::ElementInfo& info,
                             const ComputedStyle& style, bool flex_item, BuildEnv& env) {
    if (style.position == style::Position::Absolute || style.position == style::Position::Fixed) {
        items = wrap_absolute_positioned(std::move(items), style);
    } else if (style.position == style::Position::Relative || (!flex_item && image_overflows(env, node, info, style))) {
        items = wrap_relative_positioned(std::move(items), style);
    } else if (!flex_item) {
        items = wrap_float(std::move(items), style);
    }
    if (!flex_item) items = wrap_clear(std::move(items), style);
    return apply_named_strings_and_running(node, style, std::move(items));
}

bool hoists_fixed_box(StoryItems& items, const ComputedStyle& style, BuildEnv& env) {
    if (style.position != style::Position::Fixed || style.running_element_name) return false;
    env.hoist_fixed(std::move(items));
    return true;
}

ElementCounterScope::ElementCounterScope(const html::NodeRef& element, const css::ElementInfo& info,
                                         const ComputedStyle& style, BuildEnv& env, StoryBuildContext& context)
    : context_(context), names_(enter_element_counters(element, info, style, env, context)) {
    enter_counter_scope(context);
}

ElementCounterScope::~ElementCounterScope() { leave_counter_scope(names_, context_); }

}  // namespace qm::story
