#pragma once
// A Type 1 font program (Adobe Type 1 Font Format), as PDF files embed it under FontFile: the
// cleartext part, then the eexec-encrypted part in binary or hex. Its charstrings are run once
// and written again as Type 2 outlines in a bare CFF program (hints are dropped), which then
// registers and draws like the CFF programs of other fonts.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fonts/sfnt.h"

namespace qm::fonts {

struct Type1Program {
    std::vector<std::uint8_t> cff;         // name-keyed, glyph 0 is .notdef
    std::vector<std::string> glyph_names;  // by glyph id
    std::array<std::string, 256> encoding;  // the built-in encoding: a glyph name per code, empty for none
    std::vector<std::uint16_t> advances;    // by glyph id, in font units
};

// None when the bytes are not a Type 1 program with at least one charstring that runs.
[[nodiscard]] std::optional<Type1Program> cff_from_type1(Bytes program);

}  // namespace qm::fonts
