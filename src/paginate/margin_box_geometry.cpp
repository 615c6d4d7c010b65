#include "paginate/margin_box_geometry.h"

namespace qm::paginate {

namespace {

using canvas::pt_add;
using canvas::pt_half_milli;
using canvas::pt_max;
using canvas::pt_min;
using canvas::pt_sub;

}  // namespace

MarginBoxGeometry margin_box_geometry(Pt page_width, Pt page_height, const EdgeInsets& margins,
                                      MarginBoxId box, std::optional<Pt> width) {
    const Pt w = page_width;
    const Pt h = page_height;
    const Pt t = margins.top;
    const Pt r = margins.right;
    const Pt b = margins.bottom;
    const Pt l = margins.left;
    const Pt avail_w = pt_max(Pt{}, pt_sub(pt_sub(w, l), r));
    const Pt avail_h = pt_max(Pt{}, pt_sub(pt_sub(h, t), b));
    const Pt half_w = pt_half_milli(avail_w);
    const Pt half_h = pt_half_milli(avail_h);
    const Pt right_x = pt_sub(w, r);
    const Pt bottom_y = pt_sub(h, b);
    using Align = TextAlignCode;
    using enum MarginBoxId;
    MarginBoxGeometry geometry;
    switch (box) {
        case TopLeftCorner: geometry = {{Pt{}, Pt{}, l, t}, Align::Right}; break;
        case TopLeft: geometry = {{l, Pt{}, half_w, t}, Align::Left}; break;
        case TopCenter: geometry = {{l, Pt{}, avail_w, t}, Align::Center}; break;
        case TopRight: geometry = {{pt_add(l, half_w), Pt{}, half_w, t}, Align::Right}; break;
        case TopRightCorner: geometry = {{right_x, Pt{}, r, t}, Align::Left}; break;
        case BottomLeftCorner: geometry = {{Pt{}, bottom_y, l, b}, Align::Right}; break;
        case BottomLeft: geometry = {{l, bottom_y, half_w, b}, Align::Left}; break;
        case BottomCenter: geometry = {{l, bottom_y, avail_w, b}, Align::Center}; break;
        case BottomRight: geometry = {{pt_add(l, half_w), bottom_y, half_w, b}, Align::Right}; break;
        case BottomRightCorner: geometry = {{right_x, bottom_y, r, b}, Align::Left}; break;
        case LeftTop: geometry = {{Pt{}, t, l, half_h}, Align::Center}; break;
        case LeftMiddle: geometry = {{Pt{}, t, l, avail_h}, Align::Center}; break;
        case LeftBottom: geometry = {{Pt{}, pt_add(t, half_h), l, half_h}, Align::Center}; break;
        case RightTop: geometry = {{right_x, t, r, half_h}, Align::Center}; break;
        case RightMiddle: geometry = {{right_x, t, r, avail_h}, Align::Center}; break;
        case RightBottom: geometry = {{right_x, pt_add(t, half_h), r, half_h}, Align::Center}; break;
        default: return geometry;
    }
    if (!width) return geometry;
    const Pt fixed = pt_min(pt_max(*width, Pt{}), w);
    switch (box) {
        case TopLeft:
        case BottomLeft:
            geometry.rect.x = l;
            break;
        case TopCenter:
        case BottomCenter:
            geometry.rect.x = pt_half_milli(pt_sub(w, fixed));
            break;
        case TopRight:
        case BottomRight:
            geometry.rect.x = pt_sub(w, fixed);
            break;
        default:
            return geometry;
    }
    geometry.rect.width = fixed;
    return geometry;
}

}  // namespace qm::paginate
