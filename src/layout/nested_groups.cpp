#include "layout/nested_groups.h"

#include <utility>

#include "canvas/form_digest.h"

namespace qm::layout {

using canvas::Canvas;
using canvas::Pt;

std::string group_form_id(std::string_view prefix, const Canvas& canvas, Pt x, Pt y,
                          const std::vector<canvas::CanvasCommand>& commands) {
    const std::string place = std::string(prefix) + ":" + std::to_string(canvas::canvas_command_count(canvas)) + ":" +
                              std::to_string(canvas::pt_to_milli(x)) + ":" + std::to_string(canvas::pt_to_milli(y));
    return canvas::form_id_with_digest(place, commands);
}

Canvas nested_canvas(const Canvas& target, Pt width, Pt height) {
    Canvas nested = canvas::canvas_new(width, height);
    canvas::canvas_share_document_order(nested, target);
    // The group is drawn inside the target's artifact.
    if (target.hides_structure()) canvas::canvas_leave_out_structure_tags(nested);
    if (target.draws_word_spaces()) canvas::canvas_draw_word_spaces(nested);
    if (!target.paints_by_phase()) canvas::canvas_paint_in_document_order(nested);
    for (const canvas::Rect& rect : target.containing_blocks()) canvas::canvas_push_containing_block(nested, rect);
    for (const canvas::Rect& rect : target.page_areas()) canvas::canvas_push_page_area(nested, rect);
    for (const canvas::PerspectiveEntry& entry : target.perspectives()) canvas::canvas_push_perspective(nested, entry);
    if (target.suppress_scrollable_right() > 0) {
        canvas::canvas_suppress_scroll_markers(nested, canvas::ScrollAxis::Horizontal);
    }
    if (target.suppress_scrollable_top() > 0) canvas::canvas_suppress_scroll_markers(nested, canvas::ScrollAxis::Vertical);
    return nested;
}

std::vector<canvas::CanvasCommand> finish_commands(Canvas&& nested) {
    canvas::Document document = canvas::canvas_finish(std::move(nested));
    if (document.pages.empty()) return {};
    return std::move(document.pages.front().commands);
}

void draw_isolated_group(Canvas& canvas, std::string_view prefix, Pt x, Pt y, const GroupCompositing& compositing,
                         const std::function<void(Canvas&)>& draw) {
    const canvas::Size page = canvas.page_size();
    Canvas nested = nested_canvas(canvas, page.width, page.height);
    draw(nested);
    std::vector<canvas::CanvasCommand> commands = finish_commands(std::move(nested));
    const std::string key = group_form_id(prefix, canvas, x, y, commands);
    canvas::canvas_define_isolated_form(canvas, key, page.width, page.height, std::move(commands));
    const bool blends = compositing.blend_mode != canvas::BlendMode::Normal;
    const bool own_state = compositing.opacity || blends;
    if (own_state) canvas::canvas_save_state(canvas);
    if (compositing.opacity) canvas::canvas_set_opacity(canvas, *compositing.opacity, *compositing.opacity);
    if (blends) canvas::canvas_set_blend_mode(canvas, compositing.blend_mode);
    canvas::canvas_draw_form(canvas, Pt{}, Pt{}, page.width, page.height, key);
    if (own_state) canvas::canvas_restore_state(canvas);
}

}  // namespace qm::layout
