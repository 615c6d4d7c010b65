#include "svg/compile_context.h"

#include <algorithm>

#include "canvas/pt.h"

namespace qm::svg {

bool SvgCompileContext::spend(std::uint64_t units) {
    if (exhausted || units > work_left) {
        exhausted = true;
        return false;
    }
    work_left -= units;
    return true;
}

bool SvgCompileContext::on_reference_stack(std::string_view id) const {
    return std::find(reference_stack.begin(), reference_stack.end(), id) != reference_stack.end();
}

std::optional<std::size_t> SvgCompileContext::element_by_id(std::string_view id) const {
    const auto it = ids.find(std::string(id));
    if (it == ids.end()) return std::nullopt;
    return it->second;
}

SvgDepthScope::SvgDepthScope(SvgCompileContext& ctx)
    : ctx_(ctx), entered_(ctx.depth < ctx.limits.max_depth && ctx.spend(1)) {
    if (entered_) ++ctx_.depth;
}

SvgDepthScope::~SvgDepthScope() {
    if (entered_) --ctx_.depth;
}

float snap_f32_to_milli_points(float value) { return canvas::pt_to_f32(canvas::pt_from_f32(value)); }

}  // namespace qm::svg
