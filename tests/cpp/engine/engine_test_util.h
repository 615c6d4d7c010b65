#pragma once
// Helpers shared by the engine tests: lengths from milli-points and text option values.

#include <cstdint>
#include <string>
#include <utility>

#include "canvas/pt.h"
#include "engine/option_parsing.h"

namespace qm::engine::test {

inline canvas::Pt pt_milli(std::int64_t count) { return canvas::pt_from_milli(count); }
inline OptionValue text(std::string s) { return OptionValue::text(std::move(s)); }

}  // namespace qm::engine::test
