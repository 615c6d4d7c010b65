#pragma once
// Lengths for display-list fixtures, written in points.

#include "canvas/pt.h"

namespace qm::page_analysis::test {

inline canvas::Pt pt(double points) { return canvas::pt_from_f32(static_cast<float>(points)); }

}  // namespace qm::page_analysis::test
