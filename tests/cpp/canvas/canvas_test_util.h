#pragma once
// Shared helpers of the canvas tests: lengths from milli-points and readable failure output.

#include <cstdint>
#include <ostream>
#include <vector>

#include "canvas/debug_text.h"
#include "canvas/display_list.h"
#include "canvas/pt.h"

namespace qm::canvas {

inline Pt mpt(std::int64_t milli) { return pt_from_milli(milli); }
inline Pt pts(std::int64_t points) { return pt_from_milli(points * 1000); }
inline Pt raw(std::int64_t raw_value) { return Pt::from_raw(raw_value); }

// GoogleTest prints commands and lists through their debug text.
inline void PrintTo(const CanvasCommand& command, std::ostream* os) { *os << debug_text(command); }
inline void PrintTo(const Pt& p, std::ostream* os) { *os << debug_text(p); }

}  // namespace qm::canvas
