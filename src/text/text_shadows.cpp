#include "text/text_shadows.h"

#include <cmath>

#include "base/sha256.h"
#include "canvas/debug_text.h"
#include "css/value_length.h"
#include "text/bidi_reorder.h"
#include "text/line_decorations.h"

namespace qm::text {
namespace {

using canvas::Pt;
using canvas::pt_to_milli;

constexpr float kInvisibleAlpha = 0.001f;
constexpr std::int64_t kUnblurredRadiusMilli = 10;

Pt factor_of(float factor, Pt size) {
    if (!std::isfinite(factor)) return Pt{};
    return canvas::pt_mul_f32(size, factor);
}

}  // namespace

Pt resolve_shadow_length(const CssLength& length, Pt font_size, Pt root_font_size) {
    using Kind = CssLength::Kind;
    switch (length.kind()) {
    case Kind::Absolute: return length.absolute_value();
    case Kind::Em: return factor_of(length.factor(), font_size);
    case Kind::Rem: return factor_of(length.factor(), root_font_size);
    case Kind::Calc:
    case Kind::FontRelative:
    case Kind::Math: return css::resolve_length_to_pt(length, font_size, font_size, root_font_size);
    default: return Pt{};
    }
}

std::string text_shadow_form_id(std::size_t command_count, Pt x, Pt y, const std::vector<canvas::CanvasCommand>& commands) {
    Sha256 hash;
    for (const canvas::CanvasCommand& command : commands) {
        hash.update(canvas::debug_text(command));
        hash.update(std::string_view("\n"));
    }
    const Sha256Digest digest = std::move(hash).finalize();
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id = "text-shadow:" + std::to_string(command_count) + ":" + canvas::format_i64_decimal(pt_to_milli(x)) + ":" +
                     canvas::format_i64_decimal(pt_to_milli(y)) + ":";
    for (std::size_t i = 0; i < 8; ++i) {
        id.push_back(kHex[digest[i] >> 4]);
        id.push_back(kHex[digest[i] & 15]);
    }
    return id;
}

void draw_bidi_line(canvas::Canvas& canvas, const Paragraph& paragraph, Pt x, Pt y, std::string_view text, Pt width,
                    canvas::Color color, float alpha) {
    if (!(alpha > kInvisibleAlpha)) return;
    canvas::canvas_save_state(canvas);
    canvas::canvas_set_fill_color(canvas, color);
    const float opacity = std::fmin(alpha, 1.0f);
    canvas::canvas_set_opacity(canvas, opacity, opacity);
    const bool decorated = has_decoration_lines(paragraph.style);
    if (decorated) draw_line_decorations(canvas, paragraph, paragraph.style, x, y, width, text, false);
    bidi_reorder_runs(canvas, paragraph, x, y, text);
    if (decorated) draw_line_decorations(canvas, paragraph, paragraph.style, x, y, width, text, true);
    canvas::canvas_restore_state(canvas);
}

void draw_text_shadows(canvas::Canvas& canvas, const Paragraph& paragraph, Pt x, Pt y, std::string_view text, Pt width) {
    const ParagraphStyle& s = paragraph.style;
    if (text.empty() || s.text_shadows.empty()) return;
    for (auto it = s.text_shadows.rbegin(); it != s.text_shadows.rend(); ++it) {
        const style::CssShadow& shadow = *it;
        if (!(shadow.alpha > kInvisibleAlpha)) continue;
        const Pt dx = resolve_shadow_length(shadow.offset_x, s.font_size, s.root_font_size);
        const Pt dy = resolve_shadow_length(shadow.offset_y, s.font_size, s.root_font_size);
        const Pt blur = resolve_shadow_length(shadow.blur, s.font_size, s.root_font_size);
        const Pt sx = canvas::pt_add(x, dx);
        const Pt sy = canvas::pt_add(y, dy);
        const float alpha = std::fmin(shadow.alpha, 1.0f);
        const std::int64_t b = pt_to_milli(blur);
        if (b <= kUnblurredRadiusMilli) {
            draw_bidi_line(canvas, paragraph, sx, sy, text, width, shadow.color, alpha);
            continue;
        }
        const std::int64_t sigma = (b + 1) / 2;
        const std::int64_t pad = std::max<std::int64_t>(3 * sigma + 750, 2000);
        const std::int64_t quarter = pt_to_milli(canvas::pt_mul_div(s.font_size, 1, 4));
        const Pt form_w = canvas::pt_from_milli(i128{pt_to_milli(width)} + quarter + 2 * pad);
        const Pt form_h = canvas::pt_from_milli(i128{pt_to_milli(s.font_size)} + 2 * pad);
        const Pt pad_pt = canvas::pt_from_milli(pad);
        const std::size_t count = canvas::canvas_command_count(canvas);

        canvas::Canvas form = canvas::canvas_new(form_w, form_h);
        canvas::canvas_set_font_size(form, s.font_size);
        draw_bidi_line(form, paragraph, pad_pt, pad_pt, text, width, shadow.color, 1.0f);
        canvas::Document document = canvas::canvas_finish(std::move(form));
        std::vector<canvas::CanvasCommand> commands;
        if (!document.pages.empty()) commands = std::move(document.pages.front().commands);

        std::string id = text_shadow_form_id(count, sx, sy, commands);
        canvas::canvas_define_form(canvas, id, form_w, form_h, std::move(commands));
        canvas::PaintFilterSpec filter;
        filter.opacity = alpha;
        filter.blur_radius = canvas::pt_from_milli(sigma);
        canvas::canvas_push_command(canvas, canvas::CanvasCommand(canvas::DrawFilteredForm{
                                                canvas::pt_sub(sx, pad_pt), canvas::pt_sub(sy, pad_pt), form_w, form_h,
                                                std::move(id), std::move(filter), true}));
    }
}

}  // namespace qm::text
