#include "canvas/calc_length.h"

namespace qm::canvas {

namespace {

// The product is floored to raw I32F32 first and only then rounded to the grid, so 0.5 times
// one milli-point gives 0 while 0.5 times minus one milli-point gives -1.
std::int64_t term_milli(I32F32 coefficient, Pt base) {
    return pt_to_milli(Pt{i32f32_mul_floor(coefficient, base.value)});
}

}  // namespace

Pt resolve_calc_length(const LinearLength& length, Pt em_base, Pt rem_base, Pt viewport_width,
                       Pt viewport_height) {
    const Pt smaller = pt_min(viewport_width, viewport_height);
    const Pt larger = pt_max(viewport_width, viewport_height);
    // Seven counts of at most about 2^41 each: the exact sum fits easily in 128 bits, and no
    // intermediate clamping happens before the final conversion.
    i128 sum = pt_to_milli(length.abs);
    sum += term_milli(length.em, em_base);
    sum += term_milli(length.rem, rem_base);
    sum += term_milli(length.vw, viewport_width);
    sum += term_milli(length.vh, viewport_height);
    sum += term_milli(length.vmin, smaller);
    sum += term_milli(length.vmax, larger);
    return pt_from_milli(sum);
}

}  // namespace qm::canvas
