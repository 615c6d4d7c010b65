#include "layout/length_context.h"

#include "css/value_length.h"

namespace qm::layout {

canvas::Pt LengthContext::resolve(const css::CssLength& length, canvas::Pt base) const {
    return css::resolve_length_to_pt(length, base, font_size, root_font_size);
}

}  // namespace qm::layout
