// Content and structure operations: text, images, forms, filters, shadings, tags, markers.
// Their coordinates are never mapped by folding.
#include "canvas/canvas.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/numeric.h"
#include "canvas/command_walk.h"

namespace qm::canvas {

namespace {

using I = detail::CanvasInternals;

// A document writes a handful of marker keys over and over; named strings and running elements
// add one each. The canvas keeps this many, the last met first, so that the lookup stays short
// and the keys in use stay shared however many others a document has.
constexpr std::size_t kSharedMetaKeys = 32;

MetaKey shared_meta_key(Canvas& canvas, std::string_view key) {
    std::vector<SharedString>& keys = I::meta_keys(canvas);
    const auto known = std::find_if(keys.begin(), keys.end(),
                                    [&](const SharedString& kept) { return kept.view() == key; });
    if (known != keys.end()) {
        std::rotate(keys.begin(), known, known + 1);
    } else {
        if (keys.size() == kSharedMetaKeys) keys.pop_back();
        keys.insert(keys.begin(), SharedString(std::string{key}));
    }
    return MetaKey(keys.front());
}

// Save, then the stroke state that emboldens text drawn with the fill colour.
void begin_synthetic_bold(Canvas& canvas, Pt stroke_width) {
    canvas_save_state(canvas);
    CanvasState& state = I::state(canvas);
    // Colour equality is per component; an unordered (NaN) component counts as different.
    if (!(state.stroke_color == state.fill_color)) {
        state.stroke_color = state.fill_color;
        I::record(canvas, SetStrokeColor{state.fill_color});
    }
    const Pt width = pt_max(stroke_width, Pt{});
    if (width != state.line_width) {
        state.line_width = width;
        I::record(canvas, SetLineWidth{width});
    }
    if (state.text_rendering_mode != 2) {
        state.text_rendering_mode = 2;
        I::record(canvas, SetTextRenderingMode{2});
    }
}

// The baseline from the page's bottom edge, one font size below the top-based y.
Pt transformed_baseline(const Canvas& canvas, Pt y) {
    return pt_sub(pt_sub(canvas.page_size().height, y), canvas.font_size());
}

void record_transformed(Canvas& canvas, Pt x, Pt y, std::string text, float shear) {
    I::record(canvas, DrawStringTransformed{x, transformed_baseline(canvas, y), std::move(text), 1.0f,
                                         0.0f, shear, 1.0f});
}

}  // namespace

void canvas_draw_string_synthetic_bold(Canvas& canvas, Pt x, Pt y, std::string text,
                                       Pt stroke_width) {
    begin_synthetic_bold(canvas, stroke_width);
    I::record(canvas, DrawString{x, y, std::move(text)});
    canvas_restore_state(canvas);
}

void canvas_draw_string_transformed(Canvas& canvas, Pt x, Pt y, std::string text, float shear) {
    record_transformed(canvas, x, y, std::move(text), shear);
}

void canvas_draw_string_transformed_synthetic_bold(Canvas& canvas, Pt x, Pt y, std::string text,
                                                   float shear, Pt stroke_width) {
    begin_synthetic_bold(canvas, stroke_width);
    record_transformed(canvas, x, y, std::move(text), shear);
    canvas_restore_state(canvas);
}

void canvas_draw_image(Canvas& canvas, Pt x, Pt y, Pt width, Pt height, SharedString resource_id,
                       bool interpolate) {
    I::record(canvas, DrawImage{x, y, width, height, std::move(resource_id), interpolate, std::nullopt});
}

void canvas_define_form(Canvas& canvas, std::string resource_id, Pt width, Pt height,
                        std::vector<CanvasCommand> commands) {
    I::record(canvas, DefineForm{std::move(resource_id), width, height, std::move(commands)});
}

void canvas_define_isolated_form(Canvas& canvas, std::string resource_id, Pt width, Pt height,
                                 std::vector<CanvasCommand> commands) {
    I::record(canvas, DefineIsolatedForm{std::move(resource_id), width, height, std::move(commands)});
}

void canvas_keep_page_dependent_form(Canvas& canvas, std::string resource_id,
                                     std::shared_ptr<const PageDependentForm> form) {
    I::page_dependent_forms(canvas).emplace_back(std::move(resource_id), std::move(form));
}

void canvas_draw_form(Canvas& canvas, Pt x, Pt y, Pt width, Pt height, std::string resource_id) {
    I::record(canvas, DrawForm{x, y, width, height, std::move(resource_id)});
}

void canvas_draw_masked_form(Canvas& canvas, Pt x, Pt y, Pt width, Pt height,
                             std::string resource_id, std::vector<CompiledMaskLayer> layers) {
    I::record(canvas, DrawMaskedForm{x, y, width, height, std::move(resource_id), std::move(layers)});
}

void canvas_apply_backdrop_filter(Canvas& canvas, Pt x, Pt y, Pt width, Pt height, Pt radius,
                                  PaintFilterSpec filter) {
    I::record(canvas, ApplyBackdropFilter{x, y, width, height, radius, std::move(filter)});
}

void canvas_shading_fill(Canvas& canvas, Shading shading) {
    I::record(canvas, ShadingFill{std::move(shading)});
}

std::uint32_t canvas_take_mcid(Canvas& canvas) {
    std::uint32_t& next = I::next_mcid(canvas);
    const std::uint32_t id = next;
    if (next != UINT32_MAX) ++next;
    return id;
}

namespace {

std::optional<DocumentOrder> take_document_order(Canvas& canvas) {
    std::shared_ptr<std::uint32_t>& next = I::next_order_sequence(canvas);
    if (!next) return std::nullopt;
    std::vector<std::uint32_t>& open = I::open_sequences(canvas);
    DocumentOrder order{I::order_path(canvas), *next,
                        open.empty() ? std::nullopt : std::optional<std::uint32_t>(open.back())};
    open.push_back(*next);
    if (*next != UINT32_MAX) ++*next;
    return order;
}

// Notes where a tag would have been recorded; true when the canvas leaves tags out.
bool left_out(Canvas& canvas) {
    if (canvas.records_structure_tags()) return false;
    I::left_out(canvas).push_back(saturating_u32(canvas_command_count(canvas)));
    return true;
}

}  // namespace

void canvas_begin_tag(Canvas& canvas, std::string_view role, std::optional<std::string> alt, const SharedString& lang,
                      std::optional<std::string> scope, std::optional<std::uint32_t> table_id,
                      std::optional<std::uint16_t> col_index, bool group_only) {
    if (left_out(canvas)) return;
    BeginTag tag;
    tag.role.assign(role);
    if (!group_only) tag.mcid = canvas_take_mcid(canvas);
    tag.alt = std::move(alt);
    if (lang) tag.lang = *lang;
    tag.scope = std::move(scope);
    tag.table_id = table_id;
    tag.col_index = col_index;
    tag.group_only = group_only;
    tag.document_order = take_document_order(canvas);
    I::record(canvas, std::move(tag));
}

void canvas_begin_group_tag(Canvas& canvas, std::string_view role, const SharedString& lang) {
    canvas_begin_tag(canvas, role, std::nullopt, lang, std::nullopt, std::nullopt, std::nullopt, true);
}

BeginTag* canvas_tag_just_begun(Canvas& canvas) {
    if (!canvas.records_structure_tags()) return nullptr;
    CanvasCommand* last = canvas_last_command(canvas);
    return last != nullptr ? last->get_if<BeginTag>() : nullptr;
}

void canvas_set_fragment_key(Canvas& canvas, std::optional<std::uint64_t> key) {
    if (!key) return;
    if (BeginTag* tag = canvas_tag_just_begun(canvas)) tag->fragment_key = key;
}

namespace {

void begin_tag_actual_text(Canvas& canvas, std::string_view role, std::string actual_text, bool element_only) {
    if (left_out(canvas)) return;
    const std::uint32_t mcid = canvas_take_mcid(canvas);
    I::record(canvas, BeginTagActualText{std::string(role), mcid, std::move(actual_text), take_document_order(canvas),
                                         element_only});
}

}  // namespace

void canvas_begin_tag_actual_text(Canvas& canvas, std::string_view role, std::string actual_text) {
    begin_tag_actual_text(canvas, role, std::move(actual_text), false);
}

void canvas_begin_tag_element_actual_text(Canvas& canvas, std::string_view role, std::string actual_text) {
    begin_tag_actual_text(canvas, role, std::move(actual_text), true);
}

void canvas_track_document_order(Canvas& canvas) {
    I::next_order_sequence(canvas) = std::make_shared<std::uint32_t>(0);
    I::order_path(canvas).reset();
    I::open_sequences(canvas).clear();
}

void canvas_share_document_order(Canvas& nested, const Canvas& target) {
    I::next_order_sequence(nested) = I::next_order_sequence(target);
    I::order_path(nested) = I::order_path(target);
    I::open_sequences(nested) = I::open_sequences(target);
}

std::shared_ptr<const std::vector<std::uint32_t>> canvas_push_document_index(Canvas& canvas, std::uint32_t index) {
    auto& path = I::order_path(canvas);
    if (!canvas.tracks_document_order()) return path;
    auto longer = path ? std::make_shared<std::vector<std::uint32_t>>(*path)
                       : std::make_shared<std::vector<std::uint32_t>>();
    longer->push_back(index);
    return std::exchange(path, std::move(longer));
}

void canvas_restore_document_index(Canvas& canvas, std::shared_ptr<const std::vector<std::uint32_t>> previous) {
    I::order_path(canvas) = std::move(previous);
}

std::uint32_t canvas_next_document_sequence(const Canvas& canvas) {
    const std::shared_ptr<std::uint32_t>& next = I::next_order_sequence(canvas);
    return next ? *next : 0;
}

void shift_document_order(std::vector<CanvasCommand>& commands, std::uint32_t base) {
    if (base == 0) return;
    auto shift = [base](std::optional<DocumentOrder>& order) {
        if (!order) return;
        order->sequence = saturating_add(base, order->sequence);
        if (order->parent) order->parent = saturating_add(base, *order->parent);
    };
    change_commands_deep(commands, [&](CanvasCommand& command) {
        if (auto* tag = command.get_if<BeginTag>()) {
            shift(tag->document_order);
        } else if (auto* actual = command.get_if<BeginTagActualText>()) {
            shift(actual->document_order);
        }
    });
}

void canvas_end_tag(Canvas& canvas) {
    if (left_out(canvas)) return;
    std::vector<std::uint32_t>& open = I::open_sequences(canvas);
    if (!open.empty()) open.pop_back();
    I::record(canvas, EndTag{});
}

void canvas_leave_out_structure_tags(Canvas& canvas) { I::records_structure_tags(canvas) = false; }

void canvas_begin_hidden_content(Canvas& canvas) {
    std::uint32_t& depth = I::hidden_depth(canvas);
    if (depth > 0) {
        depth = saturating_add(depth, 1u);
    } else if (canvas.records_structure_tags()) {
        canvas_begin_artifact(canvas, std::nullopt);
        I::records_structure_tags(canvas) = false;
        depth = 1;
    }
}

void canvas_end_hidden_content(Canvas& canvas) {
    std::uint32_t& depth = I::hidden_depth(canvas);
    if (depth == 0 || --depth > 0) return;
    I::records_structure_tags(canvas) = true;
    canvas_end_marked_content(canvas);
}

void canvas_draw_word_spaces(Canvas& canvas) { I::draws_word_spaces(canvas) = true; }

void canvas_mark_paragraph_lines(Canvas& canvas) { I::marks_paragraph_lines(canvas) = true; }

void canvas_begin_artifact(Canvas& canvas, std::optional<std::string> subtype) {
    I::record(canvas, BeginArtifact{std::move(subtype)});
}

void canvas_begin_actual_text(Canvas& canvas, std::string text) { I::record(canvas, BeginActualText{std::move(text)}); }

void canvas_end_marked_content(Canvas& canvas) { I::record(canvas, EndMarkedContent{}); }

void canvas_begin_image_content(Canvas& canvas, std::string_view role, std::optional<std::string> alt,
                                const SharedString& lang) {
    if (role == "Artifact") return canvas_begin_artifact(canvas, std::nullopt);
    canvas_begin_tag(canvas, role, std::move(alt), lang, std::nullopt, std::nullopt, std::nullopt, false);
}

void canvas_end_image_content(Canvas& canvas, std::string_view role) {
    if (role == "Artifact") return canvas_end_marked_content(canvas);
    canvas_end_tag(canvas);
}

void canvas_meta(Canvas& canvas, std::string_view key, std::string_view value) {
    canvas_meta_owned(canvas, key, std::string(value));
}

void canvas_meta_owned(Canvas& canvas, std::string_view key, std::string value) {
    I::record(canvas, Meta{shared_meta_key(canvas, key), std::move(value)});
}

}  // namespace qm::canvas
