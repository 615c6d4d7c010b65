#pragma once
// The characters each glyph of a face stands for wherever it is drawn, for the text that
// extraction reads back from a glyph (a PDF's ToUnicode entries). A glyph the cmap maps a
// character to stands for that character (the first in code point order when several map to
// it); a glyph that a GSUB single or alternate substitution puts in place of another, or that a
// multiple substitution puts first, stands for that glyph's characters; a ligature for the
// characters of its components, in order. The first derivation found holds: the cmap, then the
// lookups in list order, pass after pass until nothing is added.

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace qm::fonts {

struct FaceTables;

class GlyphSourceTexts {
public:
    GlyphSourceTexts() = default;
    explicit GlyphSourceTexts(const FaceTables& face);
    // The code points the glyph stands for; empty when none is known.
    [[nodiscard]] std::span<const char32_t> of(std::uint16_t glyph) const {
        if (std::size_t{glyph} + 1 >= starts_.size()) return {};
        return std::span<const char32_t>(code_points_).subspan(starts_[glyph], starts_[glyph + 1] - starts_[glyph]);
    }

private:
    std::vector<std::uint32_t> starts_;  // per glyph into code_points_, and the end
    std::vector<char32_t> code_points_;
};

// A face's source texts, made on first use from any thread; one holder serves every copy of
// the face's tables.
class LazyGlyphSourceTexts {
public:
    [[nodiscard]] const GlyphSourceTexts& get(const FaceTables& face) const;

private:
    mutable std::once_flag once_;
    mutable GlyphSourceTexts texts_;
};

}  // namespace qm::fonts
