#pragma once
// Four lengths along the edges of a box, in the order top, right, bottom, left.

#include "canvas/pt.h"

namespace qm::layout {

using canvas::Pt;

struct EdgeInsets {
    Pt top, right, bottom, left;
    friend constexpr bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

}  // namespace qm::layout
