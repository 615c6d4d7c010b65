#include "page_analysis/drawing_state.h"

#include "fonts/text_width.h"

namespace qm::page_analysis {

PagePoint map_point(const canvas::AffineMatrix& m, float x, float y) {
    return {m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}

float text_width_points(const fonts::FontRegistry* fonts, std::string_view font_name, canvas::Pt font_size,
                        std::string_view text) {
    return canvas::pt_to_f32(fonts::measure_text_width(fonts, font_name, font_size, text));
}

std::array<PagePoint, 4> DrawingState::string_corners(const canvas::CanvasCommand& text_command, float width) const {
    const float size = canvas::pt_to_f32(font_size_);
    std::array<PagePoint, 4> corners;
    if (const auto* plain = text_command.get_if<canvas::DrawString>()) {
        const float x = canvas::pt_to_f32(plain->x), y = canvas::pt_to_f32(plain->y);
        corners = {PagePoint{x, y}, PagePoint{x + width, y}, PagePoint{x + width, y + size}, PagePoint{x, y + size}};
    } else {
        const auto& s = text_command.get<canvas::DrawStringTransformed>();
        const float x = canvas::pt_to_f32(s.x), y = canvas::pt_to_f32(s.y), h = canvas::pt_to_f32(page_height_);
        const std::array<PagePoint, 4> along = {PagePoint{0.0f, 0.0f}, PagePoint{width, 0.0f},
                                                PagePoint{width, size}, PagePoint{0.0f, size}};
        for (std::size_t i = 0; i < 4; ++i) {
            const float u = along[i].x, v = along[i].y;
            corners[i] = {x + s.m00 * u + s.m10 * v, h - (y + s.m01 * u + s.m11 * v)};
        }
    }
    for (PagePoint& corner : corners) corner = map(corner.x, corner.y);
    return corners;
}

bool DrawingState::follow(const canvas::CanvasCommand& command) {
    using K = canvas::CommandKind;
    switch (command.kind()) {
        case K::SaveState: saved_.push_back({font_name_, font_size_, transform_}); return true;
        case K::RestoreState:
            if (!saved_.empty()) {
                font_name_ = std::move(saved_.back().font_name);
                font_size_ = saved_.back().font_size;
                transform_ = saved_.back().transform;
                saved_.pop_back();
            } else if (unbalanced_ == UnbalancedRestore::Reset) {
                *this = DrawingState(page_height_, unbalanced_);
            }
            return true;
        case K::Translate: case K::CssTransformOrigin: case K::Scale: case K::Rotate: case K::ConcatMatrix:
            transform_ = canvas::matrix_then(*canvas::css_transform_to_matrix(command, page_height_), transform_);
            return true;
        case K::SetFontName: font_name_ = command.get<canvas::SetFontName>().name; return true;
        case K::SetFontSize: font_size_ = command.get<canvas::SetFontSize>().size; return true;
        default: return false;
    }
}

}  // namespace qm::page_analysis
