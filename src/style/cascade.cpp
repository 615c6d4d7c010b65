#include "style/cascade.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/keyword_text.h"
#include "css/declarations.h"
#include "css/selector_matcher.h"
#include "css/value_keywords.h"
#include "css/value_length.h"
#include "css/value_var.h"
#include "style/computed_values.h"
#include "style/declaration_blocks.h"
#include "style/font_face_selection.h"
#include "style/font_relative_lengths.h"
#include "style/known_loss.h"
#include "style/pending_var_values.h"
#include "style/post_cascade.h"
#include "style/presentational_hints.h"
#include "style/registered_properties.h"
#include "style/revert_layer.h"
#include "style/rule_conditions.h"
#include "style/style_signature.h"
#include "style/svg_content_properties.h"
#include "style/value_texts.h"
#include "style/var_resolvers.h"
#include "trace/event_log.h"
#include "trace/json_line.h"

namespace qm::style {

namespace {

using css::ElementInfo;
using css::PseudoElement;

bool blocks_decoration_propagation(const ComputedStyle& s) {
    switch (s.display) {
        case DisplayKind::InlineBlock:
        case DisplayKind::InlineTable:
        case DisplayKind::InlineFlex:
        case DisplayKind::InlineGrid: return true;
        default: break;
    }
    return s.float_side != FloatSide::None || s.position == Position::Absolute || s.position == Position::Fixed;
}

bool has_lines(const TextDecorationLines& lines) { return lines.underline || lines.overline || lines.line_through; }

bool draws_alike(const PropagatedDecoration& d, const ComputedStyle& s) {
    return d.lines == s.text_decoration && d.color == s.text_decoration_color && d.style == s.text_decoration_style &&
           d.thickness == s.text_decoration_thickness && d.font_size == used_font_size(s) &&
           d.underline_offset == s.text_underline_offset;
}

// Floats, out-of-flow and atomic inline boxes take no decoration from their ancestors. An own
// decoration drawn as the nearest propagated one is left out, so a nest of alike decorated
// boxes draws one line, not one per level.
void add_own_text_decoration(ComputedStyle& s, const ComputedStyle& parent) {
    PropagatedDecorations outer = blocks_decoration_propagation(s) ? nullptr : parent.text_decorations;
    if (has_lines(s.text_decoration) && !(outer && draws_alike(*outer, s))) {
        // Lines in a colour that paints nothing are not drawn, on this box's text or its descendants'.
        const TextDecorationLines lines = s.text_decoration_color_transparent ? TextDecorationLines{} : s.text_decoration;
        outer = std::make_shared<const PropagatedDecoration>(PropagatedDecoration{
            lines, s.text_decoration_color, s.text_decoration_style, s.text_decoration_thickness,
            used_font_size(s), s.text_underline_offset, std::move(outer)});
    }
    s.text_decorations = std::move(outer);
}

// The initial style with every inherited property taken from the parent.
ComputedStyle seed_style(const ComputedStyle& initial, const ComputedStyle& parent) {
    ComputedStyle s = initial;
    s.font_size = parent.font_size;
    s.font_weight = parent.font_weight;
    s.font_stretch = parent.font_stretch;
    s.font_style = parent.font_style;
    s.font_name = parent.font_name;
    s.font_families = parent.font_families;
    s.font_face_cache = parent.font_face_cache;
    s.font_face_selection = parent.font_face_selection;
    s.font_scale = parent.font_scale;
    s.font_kerning = parent.font_kerning;
    s.font_variant_ligatures = parent.font_variant_ligatures;
    s.font_variant_caps = parent.font_variant_caps;
    s.font_synthesis = parent.font_synthesis;
    s.font_size_adjust = parent.font_size_adjust;
    s.line_height = parent.line_height;
    s.color = parent.color;
    s.color_transparent = parent.color_transparent;
    s.letter_spacing = parent.letter_spacing;
    s.word_spacing = parent.word_spacing;
    s.text_align = parent.text_align;
    s.text_align_last = parent.text_align_last;
    s.text_justify = parent.text_justify;
    s.text_indent = inherited_length(parent.text_indent, parent);
    s.text_indent_hanging = parent.text_indent_hanging;
    s.text_indent_each_line = parent.text_indent_each_line;
    s.text_transform = parent.text_transform;
    s.case_language = parent.case_language;
    s.hyphens = parent.hyphens;
    s.hyphenate_character = parent.hyphenate_character;
    s.white_space = parent.white_space;
    s.text_wrap_mode = parent.text_wrap_mode;
    s.text_wrap_style = parent.text_wrap_style;
    s.word_break = parent.word_break;
    s.overflow_wrap = parent.overflow_wrap;
    s.line_break = parent.line_break;
    s.tab_size = parent.tab_size;
    s.text_underline_position = parent.text_underline_position;
    s.text_underline_offset = parent.text_underline_offset;
    s.text_decoration_skip_ink = parent.text_decoration_skip_ink;
    s.text_shadow = parent.text_shadow;
    s.text_emphasis_style = parent.text_emphasis_style;
    s.text_emphasis_position = parent.text_emphasis_position;
    s.text_emphasis_color = parent.text_emphasis_color;
    s.text_emphasis_color_is_current = parent.text_emphasis_color_is_current;
    s.quotes = parent.quotes;
    s.direction = parent.direction;
    s.writing_mode = parent.writing_mode;
    s.text_orientation = parent.text_orientation;
    s.visibility = parent.visibility;
    s.image_rendering = parent.image_rendering;
    s.list_style_type = parent.list_style_type;
    s.list_style_position = parent.list_style_position;
    s.list_style_image = parent.list_style_image;
    s.list_style_image_value = parent.list_style_image_value;
    s.list_style_marker = parent.list_style_marker;
    s.list_style_symbols = parent.list_style_symbols;
    s.border_collapse = parent.border_collapse;
    s.border_spacing = parent.border_spacing;
    s.caption_side = parent.caption_side;
    s.empty_cells = parent.empty_cells;
    s.page = parent.page;
    s.orphans = parent.orphans;
    s.widows = parent.widows;
    s.object_position = parent.object_position;
    s.author_font_weight = parent.author_font_weight;
    // Decorations are not inherited but reach the in-flow children's text.
    s.text_decorations = parent.text_decorations;
    s.text_decoration_color = s.color;
    s.text_decoration_color_is_current = true;
#define QM_CUSTOM_MAP(name, Value) s.name = parent.name;
#include "style/properties.def"
    s.root_font_size = parent.root_font_size;
    s.root_line_height = parent.root_line_height;
    s.parent_vertical_align = parent.vertical_align;
    s.parent_direction = parent.direction;
    return s;
}

// Where a rule sorts among the rules of its kind and origin: the later, the stronger.
std::uint32_t layer_key(const CompiledStyleRule& rule, bool important, const std::vector<std::uint32_t>& ranks) {
    if (!rule.layer) return important ? 0 : UINT32_MAX;
    const std::uint32_t rank = *rule.layer < ranks.size() ? ranks[*rule.layer] : *rule.layer;
    if (!important) return rank;
    const auto count = static_cast<std::uint32_t>(ranks.size());
    return count > rank ? count - rank : 0;
}

// Whether the rule's origin is the stronger one of its kind: the document's among normal rules, the
// default stylesheet's among important ones.
bool in_later_origin(const CompiledStyleRule& rule, bool important, std::uint32_t author_boundary) {
    return (rule.source_order < author_boundary) == important;
}

// Where a rule sorts among the rules of its kind, the later the stronger: by origin, then by layer.
std::uint64_t cascade_key(const CompiledStyleRule& rule, bool important, const CompiledStyles& styles) {
    const std::uint64_t origin = in_later_origin(rule, important, styles.author_boundary) ? 1 : 0;
    return origin << 32 | layer_key(rule, important, styles.layer_ranks);
}

// Where the rules of the stronger origin start among rules in cascade order.
std::size_t later_origin_start(std::span<const CompiledStyleRule* const> rules, bool important,
                               std::uint32_t author_boundary) {
    return static_cast<std::size_t>(
        std::partition_point(rules.begin(), rules.end(),
                             [&](const CompiledStyleRule* rule) {
                                 return !in_later_origin(*rule, important, author_boundary);
                             }) -
        rules.begin());
}

// Appends the rules of one kind that match the element or its pseudo-element, in cascade order.
void append_matching_style_rules(const CascadeContext& context, const ElementInfo& element,
                                 std::span<const ElementInfo> ancestors, PseudoElement pseudo, bool important,
                                 std::vector<const CompiledStyleRule*>& out) {
    const CompiledStylesheet& sheet = context.stylesheet();
    const auto& rules = important ? sheet.important_rules : sheet.normal_rules;
    const CompiledStyles& styles = context.styles();
    const RuleIndex& index = important                       ? styles.important_index
                             : pseudo != PseudoElement::None ? styles.pseudo_element_index
                                                             : styles.normal_index;
    // Every element and pseudo-element collects candidates: the thread keeps one buffer for them.
    thread_local std::vector<std::uint32_t> candidates;
    collect_candidate_rules(index, element, candidates);
    const std::size_t first = out.size();
    for (const std::uint32_t position : candidates) {
        if (position >= rules.size()) continue;
        const CompiledStyleRule& rule = rules[position];
        if (rule_applies(context, rule, element, ancestors, pseudo)) out.push_back(&rule);
    }
    // The candidates come in rule order, so the rule's place in its list settles ties as a
    // stable sort would, without the stable sort's buffer.
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
              [&](const CompiledStyleRule* a, const CompiledStyleRule* b) {
                  const std::uint64_t ka = cascade_key(*a, important, styles), kb = cascade_key(*b, important, styles);
                  if (ka != kb) return ka < kb;
                  if (a->specificity != b->specificity) return a->specificity < b->specificity;
                  if (a->source_order != b->source_order) return a->source_order < b->source_order;
                  return a < b;
              });
}

bool declares_font_weight(const SpecifiedStyle& block) {
    return !block.font_weight.is_unset() || block.font_weight_raw.has_value() || block.all_keyword != kUnsetKeyword;
}

bool is_list_item(const ComputedStyle& style) {
    return style.display == DisplayKind::ListItem || style.display == DisplayKind::InlineListItem;
}

// The one element or pseudo-element whose style is being computed. Declarations held for var()
// wait in a first cascade, which finds the element's custom properties; when one was met, a second
// cascade sets them with those properties, each where it was declared.
class ElementCascade {
public:
    // `ending_writing` gives the direction and writing mode the element ends with, for its
    // logical sides declared before its own direction or writing mode.
    ElementCascade(const CascadeContext& context, const ElementInfo& element, const ComputedStyle& parent,
                   PseudoElement pseudo, const css::CustomPropertyView* held_substitution = nullptr,
                   const ComputedStyle* ending_writing = nullptr)
        : context_(context),
          sheet_(context.stylesheet()),
          element_(element),
          parent_(parent),
          pseudo_(pseudo),
          held_substitution_(held_substitution),
          style_(unset_base()) {
        if (ending_writing == nullptr) return;
        style_.direction = ending_writing->direction;
        style_.writing_mode = ending_writing->writing_mode;
    }

    // Whether a block of the element asks for revert, which reads the style as it was before the
    // document's origin: only then is that style kept. A substituted var() may give revert too, so
    // the cascade that substitutes keeps it always.
    void keep_origin_snapshot(bool keep) { keep_origin_snapshot_ = keep || held_substitution_ != nullptr; }

    // The normal rules: the default stylesheet's, the presentational hints, then the document's.
    void apply_normal_rules(std::span<const CompiledStyleRule* const> rules, const SpecifiedStyle* hints) {
        const std::size_t author_at = later_origin_start(rules, false, context_.styles().author_boundary);
        apply_rules(rules.first(author_at), false);
        if (keep_origin_snapshot_) before_author_ = std::make_unique<const ComputedStyle>(style_);
        if (hints != nullptr) apply_block(*hints, declared_stages(*hints), substituted_revert_snapshot(*hints, true));
        apply_rules(rules.subspan(author_at), false);
    }

    // The rules in order, with a layer snapshot taken whenever the origin or the layer changes.
    // Only a group with a revert-layer request reads its snapshot, so only such a group takes one.
    void apply_rules(std::span<const CompiledStyleRule* const> rules, bool important) {
        std::optional<std::uint64_t> current_layer;
        // On the heap: an empty optional of a record this size is still zeroed in full.
        std::unique_ptr<const ComputedStyle> snapshot;
        const CompiledStyles& styles = context_.styles();
        for (std::size_t i = 0; i < rules.size(); ++i) {
            const CompiledStyleRule* rule = rules[i];
            const std::uint64_t key = cascade_key(*rule, important, styles);
            if (current_layer != key) {
                current_layer = key;
                snapshot.reset();
                for (std::size_t j = i; j < rules.size() && cascade_key(*rules[j], important, styles) == key; ++j) {
                    if (rules[j]->reverts_layer) {
                        snapshot = std::make_unique<const ComputedStyle>(style_);
                        break;
                    }
                }
            }
            const SpecifiedStyle& block = sheet_.block(*rule->style);
            if (pseudo_ == PseudoElement::Marker) note_marker_content(block);
            const bool author = rule->source_order >= styles.author_boundary;
            if (declares_font_weight(block)) style_.author_font_weight = author;
            apply_block(block, sheet_.stages(*rule->style), substituted_revert_snapshot(block, author));
            if (rule->reverts_layer) apply_revert_requests(style_, block.revert_layer, kRevertLayer, *snapshot);
            if (rule->reverts_origin)
                apply_revert_requests(style_, block.revert_layer, kRevertOrigin, origin_snapshot(author));
        }
    }

    void apply_block(const SpecifiedStyle& block, ComputedStages stages,
                     const ComputedStyle* revert_snapshot = nullptr) {
        // `all` replaces properties; whether the author chose the weight is bookkeeping.
        const bool author_weight = style_.author_font_weight;
        switch (block.all_keyword) {
            case 0: replace_for_all_keyword(style_, parent_); break;
            case 1: replace_for_all_keyword(style_, context_.initial_style()); break;
            case 2: replace_for_all_keyword(style_, seeded_style()); break;
            default: break;
        }
        style_.author_font_weight = author_weight;
        LineHeightValue cell = parent_.line_height;
        ComputedValueContext values{parent_,
                                    sheet_.property_registrations,
                                    context_.registry(),
                                    parent_.font_size,
                                    parent_.root_font_size,
                                    cell,
                                    &element_.attributes,
                                    context_.viewport_width(),
                                    context_.viewport_height(),
                                    held_substitution_,
                                    revert_snapshot};
        resolve_element_computed_values(block, stages, style_, values);
        met_held_declarations_ = met_held_declarations_ || block.held_declarations.has_value();
    }

    void apply_blocks(const std::vector<std::shared_ptr<const DeferredBlock>>& blocks) {
        for (const auto& block : blocks) apply_block(sheet_.block(*block), sheet_.stages(*block));
    }

    // The author-weight bookkeeping of an inline block, then the block.
    void apply_inline_block(const SpecifiedStyle& block, ComputedStages stages) {
        if (declares_font_weight(block)) style_.author_font_weight = true;
        apply_block(block, stages, substituted_revert_snapshot(block, true));
        if (before_author_) apply_revert_requests(style_, block.revert_layer, kRevertOrigin, *before_author_);
    }

    void resolve_held_font_values() {
        resolve_pending_font_size(style_, context_.viewport_width(), context_.viewport_height());
        resolve_pending_line_height(style_);
        absolutize_line_height(style_, context_.viewport_width(), context_.viewport_height());
    }

    void finish(bool root) {
        resolve_pending_var_values(style_, parent_);
        reconcile_white_space_with_wrap_mode(style_);
        select_font_faces(sheet_.font_faces, context_.registry(), style_);
        select_available_font_family(style_, context_.registry());
        apply_font_size_adjust(style_, context_.registry());
        if (root) {
            style_.root_font_size = style_.font_size;
            style_.root_line_height = css::line_height_to_pt(style_.line_height, Pt{style_.font_size}).value;
        }
        resolve_font_relative_lengths(style_, context_.registry());
        resolve_relative_spacing(style_, context_.registry());
        normalize_border_widths(style_);
        attach_counter_styles(style_, sheet_.counter_styles);
        add_own_text_decoration(style_, parent_);
    }

    bool marker_content_declared() const { return marker_content_declared_; }
    // Whether a block held declarations that this cascade did not substitute.
    bool needs_held_substitution() const { return met_held_declarations_ && held_substitution_ == nullptr; }
    ComputedStyle& style() { return style_; }

private:
    // The inherited values and the registered custom properties' defaults.
    ComputedStyle unset_base() const {
        ComputedStyle base = seed_style(context_.initial_style(), parent_);
        apply_registered_property_defaults(sheet_.property_registrations, base);
        return base;
    }

    // The seeded style again: rare enough not to keep a copy for every element.
    const ComputedStyle& seeded_style() {
        if (!unset_base_) unset_base_ = std::make_unique<const ComputedStyle>(unset_base());
        return *unset_base_;
    }

    // What revert rolls back to: the style before the document's origin, or for the default
    // stylesheet's own rules the seeded style, as unset gives.
    const ComputedStyle& origin_snapshot(bool author) { return author ? *before_author_ : seeded_style(); }

    // What a revert that a block's held declarations substitute to rolls back to; none for a block
    // that holds none or while they still wait.
    const ComputedStyle* substituted_revert_snapshot(const SpecifiedStyle& block, bool author) {
        if (held_substitution_ == nullptr || !block.held_declarations.has_value()) return nullptr;
        return &origin_snapshot(author);
    }

    void note_marker_content(const SpecifiedStyle& block) {
        if (!block.content.has_value()) return;
        // normal (0) and initial (5) give no marker content; none, inherit and values do.
        marker_content_declared_ = block.content->kind != 0 && block.content->kind != 5;
    }

    const CascadeContext& context_;
    const CompiledStylesheet& sheet_;
    const ElementInfo& element_;
    const ComputedStyle& parent_;
    PseudoElement pseudo_;
    const css::CustomPropertyView* held_substitution_;
    ComputedStyle style_;
    std::unique_ptr<const ComputedStyle> unset_base_;
    std::unique_ptr<const ComputedStyle> before_author_;
    bool keep_origin_snapshot_ = false;
    bool marker_content_declared_ = false;
    bool met_held_declarations_ = false;
};

// The cascade that gives the element's style: `run` over a first one, again over a second one
// when the first met held declarations, and once more when the element changes its direction or
// writing mode.
class SubstitutingCascade {
public:
    template <typename Run>
    SubstitutingCascade(const CascadeContext& context, const ElementInfo& element, const ComputedStyle& parent,
                        PseudoElement pseudo, const Run& run)
        : found_(context, element, parent, pseudo) {
        run(found_);
        if (found_.needs_held_substitution()) {
            custom_ = css::custom_property_view(found_.style());
            substituted_.emplace(context, element, parent, pseudo, &custom_);
            run(*substituted_);
        }
        const ComputedStyle& ended = substituted_ ? substituted_->style() : found_.style();
        if (ended.direction == parent.direction && ended.writing_mode == parent.writing_mode) return;
        remapped_.emplace(context, element, parent, pseudo, substituted_ ? &custom_ : nullptr, &ended);
        run(*remapped_);
    }

    ElementCascade& result() {
        if (remapped_) return *remapped_;
        return substituted_ ? *substituted_ : found_;
    }

private:
    ElementCascade found_;
    css::CustomPropertyView custom_;
    std::optional<ElementCascade> substituted_;
    // Run again when the element changes its direction or writing mode, so that its logical
    // sides map by the ones it ends with.
    std::optional<ElementCascade> remapped_;
};

std::string node_label(const ElementInfo& element, std::span<const ElementInfo> ancestors) {
    std::string label;
    for (const ElementInfo& ancestor : ancestors) label += element_label(ancestor) + " > ";
    return label + element_label(element);
}

// The raw texts that the var() pass will not be able to resolve, for the trace.
std::vector<std::string> unresolved_texts(const ComputedStyle& s, const CascadeContext& context) {
    std::vector<std::string> out;
    const auto view = css::custom_property_view(s);
    const auto check = [&](const Cow<std::string>& text, auto resolves) {
        if (text.has_value() && !resolves(*text)) out.push_back(*text);
    };
    const auto length = [&](const std::string& t) {
        css::VarResolution state;
        return css::resolve_length_var(view, t, 0, state).has_value();
    };
    const auto color = [&](const std::string& t) { return css::resolve_color_value(view, t, 0).has_value(); };
    check(s.font_size_text, [&](const std::string& t) {
        return resolve_font_size_var(t, s, 0, context.viewport_width(), context.viewport_height()).has_value();
    });
    check(s.line_height_text, [&](const std::string& t) { return resolve_line_height_var(t, s, 0).has_value(); });
    for (const Cow<std::string>* text : {&s.width_text, &s.max_width_text, &s.height_text, &s.min_width_text,
                                         &s.min_height_text, &s.max_height_text, &s.inset_left_text, &s.inset_top_text,
                                         &s.inset_right_text, &s.inset_bottom_text, &s.flex_basis_text, &s.gap_text,
                                         &s.row_gap_text, &s.outline_offset_text})
        check(*text, length);
    check(s.border_radius_text, [&](const std::string& t) {
        NameStack names;
        return resolve_border_radius_var(t, s, 0, names).has_value();
    });
    for (const Cow<std::string>* text : {&s.translate_text, &s.rotate_text, &s.scale_text, &s.transform_functions_text})
        check(*text, [&](const std::string& t) { return css::substitute_var_text(view, t, 0).has_value(); });
    check(s.color_text, color);
    check(s.background_text, color);
    check(s.border_color_text, color);
    if (s.border_side_color_texts.has_value())
        for (const auto& text : *s.border_side_color_texts)
            if (text && !color(*text)) out.push_back(*text);
    check(s.text_decoration_color_text, color);
    check(s.text_decoration_thickness_text,
          [&](const std::string& t) { return resolve_text_decoration_thickness_var(t, s, 0).has_value(); });
    check(s.text_underline_offset_text,
          [&](const std::string& t) { return resolve_text_underline_offset_var(t, s, 0).has_value(); });
    check(s.text_underline_position_text,
          [&](const std::string& t) { return resolve_text_underline_position_var(t, s, 0).has_value(); });
    check(s.text_shadow_text, [&](const std::string& t) { return resolve_text_shadow_var(t, s, 0).has_value(); });
    check(s.line_break_text, [&](const std::string& t) { return resolve_line_break_var(t, s, 0).has_value(); });
    check(s.text_justify_text,
          [&](const std::string& t) { return css::resolve_text_justify_var(view, t, 0) != css::kNoKeyword; });
    check(s.hyphens_text, [&](const std::string& t) { return resolve_hyphens_var(t, s, 0).has_value(); });
    check(s.hyphenate_character_text,
          [&](const std::string& t) { return resolve_hyphenate_character_var(t, s, 0).has_value(); });
    check(s.text_wrap_mode_text, [&](const std::string& t) { return resolve_text_wrap_mode_var(t, s, 0).has_value(); });
    check(s.text_wrap_style_text, [&](const std::string& t) { return resolve_text_wrap_style_var(t, s, 0).has_value(); });
    check(s.white_space_text, [&](const std::string& t) { return resolve_white_space_var(t, s, 0).has_value(); });
    check(s.vertical_align_text, [&](const std::string& t) { return resolve_vertical_align_var(t, s, 0).has_value(); });
    check(s.font_weight_text, [&](const std::string& t) { return resolve_font_weight_var(t, s, 0).has_value(); });
    check(s.font_style_text, [&](const std::string& t) { return resolve_font_style_var(t, s, 0).has_value(); });
    check(s.font_family_text, [&](const std::string& t) { return resolve_font_family_var(s, t).has_value(); });
    return out;
}

// The blocks of an element without a style attribute, shared: a block is about 10 KB, and
// most elements have none.
const DeclarationBlocks& no_inline_blocks() {
    static const DeclarationBlocks kNone;
    return kNone;
}

// A style attribute as its normal and important blocks, with its declarations of inherited SVG
// content properties, which the blocks do not hold.
struct InlineDeclarations {
    DeclarationBlocks blocks;
    SvgPaintDeclarationList svg_paint_normal;
    SvgPaintDeclarationList svg_paint_important;
};

// The element's style attribute; an oversized or unparsable attribute declares nothing (null).
// With an event log its known losses are reported.
std::unique_ptr<const InlineDeclarations> inline_declarations(const CascadeContext& context,
                                                              std::optional<std::string_view> inline_style,
                                                              const std::string& label) {
    if (!inline_style) return nullptr;
    auto declarations = css::parse_declaration_block(*inline_style);
    if (declarations.is_err()) return nullptr;
    if (trace::EventLog* log = context.event_log()) {
        EventLogKnownLossSink losses(*log);
        audit_declarations(declarations.value(), label.empty() ? std::string("@inline") : "@inline " + label, losses);
    }
    return std::make_unique<const InlineDeclarations>(InlineDeclarations{
        split_inline_declarations(declarations.value(), context.viewport_width(), context.viewport_height()),
        inherited_svg_declarations_of(declarations.value(), false),
        inherited_svg_declarations_of(declarations.value(), true)});
}

// The parent's SVG content declarations with the element's own after them, in cascade order: its
// normal rules, its normal style attribute, the document's important rules, its important style
// attribute, the default stylesheet's important rules. An element that declares none shares its
// parent's.
void pass_down_svg_paint(ComputedStyle& style, const ComputedStyle& parent,
                         std::span<const CompiledStyleRule* const> normal,
                         std::span<const CompiledStyleRule* const> author_important,
                         std::span<const CompiledStyleRule* const> default_important,
                         const InlineDeclarations* inline_decls) {
    style.svg_paint_declarations = parent.svg_paint_declarations;
    SvgPaintDeclarationList own;
    const auto add = [&](std::span<const SvgPaintDeclaration> declarations) {
        own.insert(own.end(), declarations.begin(), declarations.end());
    };
    for (const CompiledStyleRule* rule : normal) add(rule->style->svg_paint_declarations());
    if (inline_decls != nullptr) add(inline_decls->svg_paint_normal);
    for (const CompiledStyleRule* rule : author_important) add(rule->style->svg_paint_declarations());
    if (inline_decls != nullptr) add(inline_decls->svg_paint_important);
    for (const CompiledStyleRule* rule : default_important) add(rule->style->svg_paint_declarations());
    if (!own.empty()) add_svg_paint_declarations(style.svg_paint_declarations.mut(), own);
}

// By the primary subtag of the language tag, in any case.
CaseLanguage case_language_of(const std::optional<std::string>& lang) {
    if (!lang) return CaseLanguage::Default;
    const std::string_view tag(*lang);
    const std::string_view primary = tag.substr(0, tag.find_first_of("-_"));
    if (ascii_equal_ignore_case(primary, "tr") || ascii_equal_ignore_case(primary, "az")) return CaseLanguage::Turkic;
    if (ascii_equal_ignore_case(primary, "el")) return CaseLanguage::Greek;
    return CaseLanguage::Default;
}

// Language tags ignore case.
SharedString part_language(const ElementInfo& element, std::span<const ElementInfo> ancestors) {
    const std::optional<std::string>& root = ancestors.empty() ? element.lang : ancestors.front().lang;
    if (!element.lang || ascii_equal_ignore_case(*element.lang, root.value_or(""))) return nullptr;
    return SharedString(*element.lang);
}

}  // namespace

CascadeContext::CascadeContext(std::shared_ptr<const CompiledStyles> styles, I32F32 default_font_size,
                               Pt viewport_width, Pt viewport_height, const fonts::FontRegistry* registry,
                               trace::EventLog* event_log)
    : styles_(std::move(styles)),
      default_font_size_(default_font_size),
      viewport_width_(viewport_width),
      viewport_height_(viewport_height),
      registry_(registry),
      event_log_(event_log),
      initial_style_(style::root_computed_style(default_font_size)) {
    QM_VERIFY(styles_ != nullptr);
    apply_registered_property_defaults(styles_->stylesheet.property_registrations, initial_style_);
}

ComputedStyle root_computed_style(const CascadeContext& context) { return context.initial_style(); }

bool rule_applies(const CascadeContext& context, const CompiledStyleRule& rule, const ElementInfo& element,
                  std::span<const ElementInfo> ancestors, PseudoElement pseudo) {
    if (rule.pseudo_element != pseudo) return false;
    if (!css::match_selector_entry(element, context.stylesheet().selector(rule), ancestors, pseudo)) return false;
    if (rule.containment == nullptr) return true;
    return container_conditions_match(rule.containment->containers, ancestors) &&
           scope_conditions_match(rule.containment->scopes, element, ancestors);
}

std::string element_label(const ElementInfo& element) {
    std::string label = element.tag;
    if (element.id) label += "#" + *element.id;
    for (const std::string& name : element.classes) label += "." + name;
    return label;
}

ComputedStyle resolve_element_style(const CascadeContext& context, const ElementInfo& element,
                                    const ComputedStyle& parent, std::optional<std::string_view> inline_style,
                                    std::span<const ElementInfo> ancestors,
                                    std::span<const CompiledStyleRule* const> matched) {
    std::vector<const CompiledStyleRule*> own_rules;
    if (matched.empty()) {
        own_rules = matched_element_rules(context, element, ancestors);
        matched = own_rules;
    }
    const auto separator = std::find(matched.begin(), matched.end(), nullptr);
    QM_VERIFY(separator != matched.end());
    const std::span<const CompiledStyleRule* const> normal(matched.begin(), separator);
    // The style attribute's important declarations go between the document's important rules and
    // the default stylesheet's.
    const std::span<const CompiledStyleRule* const> important(separator + 1, matched.end());
    const std::uint32_t author_boundary = context.styles().author_boundary;
    const std::size_t default_important_at = later_origin_start(important, true, author_boundary);
    const auto author_important = important.first(default_important_at);
    const auto default_important = important.subspan(default_important_at);
    trace::EventLog* log = context.event_log();
    const std::string label = log != nullptr ? node_label(element, ancestors) : std::string();
    const bool root = element.is_root != 0;
    const CompiledStylesheet& sheet = context.stylesheet();
    if (log != nullptr && !normal.empty()) {
        std::vector<std::string> selectors;
        for (const CompiledStyleRule* rule : normal) selectors.emplace_back(sheet.selector_text(*rule));
        log->write_line(trace::JsonLine("css.match")
                            .text("node", label)
                            .raw("selectors", trace::json_string_array(selectors))
                            .finish());
    }
    const std::unique_ptr<const InlineDeclarations> own_inline = inline_declarations(context, inline_style, label);
    const DeclarationBlocks& inline_decls = own_inline ? own_inline->blocks : no_inline_blocks();
    const std::unique_ptr<const SpecifiedStyle> hints =
        presentational_hints_block(element, ancestors, context.viewport_width(), context.viewport_height());
    const bool reverts_origin =
        std::any_of(matched.begin(), matched.end(),
                    [](const CompiledStyleRule* rule) { return rule != nullptr && rule->reverts_origin; }) ||
        has_revert_requests(inline_decls.normal.revert_layer, kRevertOrigin) ||
        has_revert_requests(inline_decls.important.revert_layer, kRevertOrigin);
    SubstitutingCascade cascades(context, element, parent, PseudoElement::None, [&](ElementCascade& cascade) {
        cascade.keep_origin_snapshot(reverts_origin);
        if (root) cascade.apply_blocks(sheet.root_normal_styles);
        cascade.apply_normal_rules(normal, hints.get());
        cascade.apply_inline_block(inline_decls.normal, own_inline ? declared_stages(inline_decls.normal) : 0);
        if (root) cascade.apply_blocks(sheet.root_important_styles);
        cascade.apply_rules(author_important, true);
        cascade.apply_inline_block(inline_decls.important, own_inline ? declared_stages(inline_decls.important) : 0);
        cascade.apply_rules(default_important, true);
    });
    ElementCascade& cascade = cascades.result();
    cascade.resolve_held_font_values();
    std::vector<std::string> unresolved;
    if (log != nullptr) unresolved = unresolved_texts(cascade.style(), context);
    cascade.finish(root);
    pass_down_svg_paint(cascade.style(), parent, normal, author_important, default_important, own_inline.get());
    cascade.style().part_lang = part_language(element, ancestors);
    cascade.style().case_language = case_language_of(element.lang);
    if (log != nullptr)
        log->write_line(trace::JsonLine("css.computed")
                            .text("node", label)
                            .raw("style", write_style_signature(cascade.style()))
                            .raw("vars_unresolved", trace::json_string_array(unresolved))
                            .finish());
    return std::move(cascade.style());
}

std::vector<const CompiledStyleRule*> matched_element_rules(const CascadeContext& context, const ElementInfo& element,
                                                            std::span<const ElementInfo> ancestors) {
    // Gathered in the thread's buffer, so the answer is allocated once at its size.
    thread_local std::vector<const CompiledStyleRule*> found;
    found.clear();
    append_matching_style_rules(context, element, ancestors, PseudoElement::None, false, found);
    found.push_back(nullptr);
    append_matching_style_rules(context, element, ancestors, PseudoElement::None, true, found);
    return {found.begin(), found.end()};
}

std::optional<ComputedStyle> pseudo_element_style(const CascadeContext& context, const ElementInfo& element,
                                                  const ComputedStyle& originating,
                                                  std::span<const ElementInfo> ancestors, PseudoElement pseudo,
                                                  bool keep_marker) {
    if (pseudo == PseudoElement::Marker && !is_list_item(originating)) return std::nullopt;
    if (!context.styles().has_rules_for(pseudo)) return std::nullopt;
    // Matched before the record is seeded: most elements have no rule for most pseudo-elements.
    std::vector<const CompiledStyleRule*> rules;
    append_matching_style_rules(context, element, ancestors, pseudo, false, rules);
    if (rules.empty()) return std::nullopt;
    const bool reverts_origin =
        std::any_of(rules.begin(), rules.end(), [](const CompiledStyleRule* rule) { return rule->reverts_origin; });
    SubstitutingCascade cascades(context, element, originating, pseudo, [&](ElementCascade& cascade) {
        cascade.keep_origin_snapshot(reverts_origin);
        cascade.apply_normal_rules(rules, nullptr);
    });
    ElementCascade& cascade = cascades.result();
    cascade.resolve_held_font_values();
    cascade.finish(false);
    ComputedStyle& style = cascade.style();
    style.marker_content_declared = cascade.marker_content_declared();
    const bool has_content = (style.content.has_value() && !style.content->empty()) ||
                             (style.content_text.has_value() && !style.content_text->empty());
    const bool always = pseudo == PseudoElement::FootnoteCall || pseudo == PseudoElement::FootnoteMarker ||
                        pseudo == PseudoElement::FirstLetter || pseudo == PseudoElement::FirstLine;
    const bool marker = pseudo == PseudoElement::Marker && (keep_marker || style.marker_content_declared);
    if (!has_content && !always && !marker) return std::nullopt;
    return std::move(style);
}

}  // namespace qm::style
