#pragma once
// Readable gtest output for CSS values.

#include <ostream>

#include "css/scanner.h"

namespace qm::css {

inline void PrintTo(const CssSyntaxError& e, std::ostream* os) { *os << "{\"" << e.message << "\", " << e.offset << "}"; }

}  // namespace qm::css
