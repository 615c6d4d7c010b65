#include "paint/background_position.h"

#include "css/value_length.h"

namespace qm::paint {

Pt background_position_offset(Pt font_size, Pt root_font_size, const css::PositionComponent& component,
                              Pt area, Pt image) {
    using Kind = css::PositionComponent::Kind;
    const Pt free = canvas::pt_sub(area, image);
    switch (component.kind) {
        case Kind::Start: return resolve_position_length(font_size, root_font_size, component.offset, area, image);
        case Kind::Center: return canvas::pt_mul_f32(free, 0.5f);
        case Kind::End: break;
    }
    return canvas::pt_sub(free, resolve_position_length(font_size, root_font_size, component.offset, area, image));
}

Pt resolve_position_length(Pt font_size, Pt root_font_size, const css::CssLength& length, Pt area, Pt image) {
    return css::resolve_length_to_pt(length, canvas::pt_sub(area, image), font_size, root_font_size);
}

}  // namespace qm::paint
