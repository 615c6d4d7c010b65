#include "style/container_fields.h"

#include <cmath>

#include "css/value_length.h"

namespace qm::style {

css::ContainerType element_container_type(ContainerTypeKeyword keyword) {
    switch (keyword) {
        case ContainerTypeKeyword::InlineSize: return css::ContainerType::InlineSize;
        case ContainerTypeKeyword::Size: return css::ContainerType::Size;
        case ContainerTypeKeyword::Normal:
        case ContainerTypeKeyword::ScrollState: return css::ContainerType::Normal;
    }
    return css::ContainerType::Normal;
}

std::optional<I32F32> resolve_length_without_percentage(const CssLength& length, I32F32 font_size,
                                                        I32F32 root_font_size) {
    using Kind = CssLength::Kind;
    switch (length.kind()) {
        case Kind::Absolute: return length.absolute_value().value;
        case Kind::Em: return canvas::pt_mul_f32(Pt{font_size}, length.factor()).value;
        case Kind::Rem: return canvas::pt_mul_f32(Pt{root_font_size}, length.factor()).value;
        case Kind::Calc: {
            const css::CalcLength& sum = length.calc_value();
            if (std::fabs(sum.percent) > css::kZeroDivisor) return std::nullopt;
            return css::eval_calc_length(sum, Pt{}, Pt{font_size}, Pt{root_font_size}).value;
        }
        default: return std::nullopt;
    }
}

void set_container_fields(css::ElementInfo& info, const ComputedStyle& style) {
    info.container_names = style.container_name.value_or_default();
    info.container_type = element_container_type(style.container_type);
    const auto width = resolve_length_without_percentage(style.width, style.font_size, style.root_font_size);
    const auto height = resolve_length_without_percentage(style.height, style.font_size, style.root_font_size);
    info.container_width = width;
    info.container_height = height;
    const bool horizontal = style.writing_mode == WritingMode::HorizontalTb;
    info.container_inline_size = horizontal ? width : height;
    info.container_block_size = horizontal ? height : width;
}

}  // namespace qm::style
