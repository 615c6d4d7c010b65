#pragma once
// CSS text-transform, the one implementation of it: over a whole text for a run, or remembering
// where the mapping of each source character starts, so that a ::first-line can be set in
// transformed text while the lines after it go on in the source text from the character where
// it ended.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "style/computed_types.h"

namespace qm::text {

using style::CaseLanguage;

// The codes of the computed text-transform.
enum class TextTransformCode : std::uint8_t { None = 0, Upper = 1, Lower = 2, Capitalize = 3 };

// uppercase: the full upper-case mapping of every character (ß becomes SS). lowercase: the full
// lower-case mapping, with a capital sigma that ends a word becoming the final sigma.
// capitalize: the full upper-case mapping of the first letter or digit of each word, the others
// as written; a word starts the text unless `inside_word` (the text goes on with a word that text
// before it began) and follows white space. Any other code leaves the text as written.
// Turkic: i and dotless ı are two letters, İ and I their capitals. Greek: capitals drop the
// accents and breathings (not the dialytika), and an ι or υ after a vowel whose accent went takes
// a dialytika, so that the two still read apart.
[[nodiscard]] std::string transform_text(std::string_view source, TextTransformCode code, bool inside_word = false,
                                         CaseLanguage language = CaseLanguage::Default);

// Whether a word is open at the end of `text`, for capitalize: a letter or digit stands after its
// last white space; `inside_word` when the text has neither.
[[nodiscard]] bool ends_inside_word(std::string_view text, bool inside_word);

class TransformedText {
public:
    // text() is transform_text(source, code, false, language).
    TransformedText(std::string_view source, TextTransformCode code, CaseLanguage language = CaseLanguage::Default);

    const std::string& text() const { return text_; }
    // The transformed form of the source bytes [from, to); both are character boundaries.
    [[nodiscard]] std::string_view slice(std::size_t from, std::size_t to) const;
    // The last source character boundary whose mapping starts at or before `offset` of text().
    [[nodiscard]] std::size_t source_boundary_at_or_before(std::size_t offset) const;
    // The source character boundary after `source` (the source's end stays).
    [[nodiscard]] std::size_t next_source_boundary(std::size_t source) const;
    [[nodiscard]] std::size_t target_of(std::size_t source) const;

private:
    struct Boundary {
        std::size_t source;
        std::size_t target;
    };
    std::string text_;
    std::vector<Boundary> boundaries_;  // one per source character, then the ends of both texts
};

}  // namespace qm::text
