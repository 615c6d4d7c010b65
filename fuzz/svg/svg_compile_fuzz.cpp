// Any bytes as SVG text through the compile, the drawing and the form body: never a crash, a
// hang or a panic. A small work budget keeps every input's work bounded by its size.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "canvas/canvas.h"
#include "svg/compiled.h"
#include "svg/draw.h"
#include "svg/inline_svg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    qm::svg::SvgCompileOptions options;
    options.limits.max_work = 20'000;
    const auto size_pt = qm::canvas::pt_from_f32(120.0f);
    const auto compiled = qm::svg::compile_svg_shared(text, size_pt, size_pt, options);
    qm::canvas::Canvas canvas = qm::canvas::canvas_new(size_pt, size_pt);
    qm::canvas::canvas_save_state(canvas);
    qm::svg::draw_compiled_svg(canvas, *compiled, false, qm::canvas::Pt{}, qm::canvas::Pt{});
    qm::canvas::canvas_restore_state(canvas);
    (void)qm::svg::svg_form_definition(true, *compiled, true);
    (void)qm::svg::svg_requires_raster_fallback(text);
    (void)qm::svg::svg_intrinsic_size(text);
    return 0;
}
