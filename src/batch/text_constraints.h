#pragma once
// The texts of a record's render that its bound values drew, found so that a later record whose
// values differ can be drawn by replacing those texts in the same layout. Each text keeps the
// line constraint its painter recorded (position, widths, spacing, alignment), which decides
// whether a replacement still fits the line and where it starts.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "canvas/display_list.h"
#include "fonts/registry.h"
#include "pdf/compiled_text.h"
#include "pdf/shaped_text.h"

namespace qm::batch {

struct TableEncoding;
class CompiledTextCaches;
class FragmentTexts;

struct TextConstraint {
    canvas::Pt line_x, box_width, aux_length, available_width, line_width, letter_spacing, word_spacing;
    bool css_style = false;
    char align = 'l';  // l, c, r or j
};

// The marker's nine fields; nothing when any is missing, extra or malformed.
[[nodiscard]] std::optional<TextConstraint> parse_text_constraint(std::string_view value);

using ValueList = std::vector<std::shared_ptr<const std::string>>;
// A value's text to the positions of every value with that text; empty values are never found.
using ValueMap = std::unordered_map<std::string_view, std::vector<std::uint32_t>>;
[[nodiscard]] ValueMap value_map(const ValueList& values);

struct ValueSpan {
    std::vector<std::uint32_t> value_indices;
    std::uint32_t start = 0, end = 0;
    friend bool operator==(const ValueSpan&, const ValueSpan&) = default;
};

// The values drawn in a text, by start: the whole text when it equals a value (however short),
// else every value of at least four bytes found exactly once; of overlapping candidates the
// longer one wins, then the earlier.
[[nodiscard]] std::vector<ValueSpan> find_value_spans(std::string_view text, const ValueMap& values);

struct TextPatch {
    std::uint32_t page_index = 0, command_index = 0;
    bool transformed = false;
    std::optional<TextConstraint> constraint;
    // Other paint of the line depends on this text's width (runs beside it, decorations, or a
    // position the constraint does not reproduce): only a replacement of equal width fits.
    bool width_locked = true;
    std::string text;
    std::vector<ValueSpan> spans;
    std::string font_name;
    // The font's face in the registry, found once for every record; none for a font the viewer
    // supplies, which covers WinAnsi when it is a standard one.
    std::optional<std::uint32_t> face_index;
    bool winansi_standard = false;
    // Bit c: the patch's font covers ASCII character c (records mostly draw ASCII).
    std::array<std::uint64_t, 2> ascii_covered{};
    canvas::Pt font_size, width, x;
    // The text shaped for a composite font, when the output shapes text and the font is a face.
    std::optional<pdf::EncodedShow> encoded;
    // How replacement texts of tabled characters are encoded without shaping, where they can be.
    std::shared_ptr<const TableEncoding> table_encoding;
};

struct CompiledFlowProgram {
    std::shared_ptr<const canvas::Document> document;
    ValueList values;
    std::vector<TextPatch> patches;  // page order, then command order
    // 1 where a record may change the value; every other value must equal the program's.
    std::vector<std::uint8_t> value_patched;
    std::uint32_t program_id = 0;
    bool shaped_text = false;  // replacement texts are shaped as the writer shapes them
    // How a record's HTML slot texts follow from its fragments' numbers, where that is known.
    std::shared_ptr<const FragmentTexts> fragment_texts;
};

// The program of a record's render (drawn with constraint recording on) and its value list. A
// value drawn more often than the values sharing its text, or a page that draws anything but text
// and vector paint, makes the affected values fixed. Shaped output plans its patches' encodings
// with the batch's digit tables.
[[nodiscard]] CompiledFlowProgram compile_text_constraints(std::shared_ptr<const canvas::Document> document,
                                                           ValueList values, const fonts::FontRegistry& registry,
                                                           bool shaped_text, CompiledTextCaches& caches);

// The show operation the writer would shape for the text in the patch's face; nothing when the
// font is not a face or shaping gives nothing.
[[nodiscard]] std::optional<pdf::EncodedShow> shaped_show(const fonts::FontRegistry& registry, const TextPatch& patch,
                                                          std::string_view text);
// The same show as its parts, for a caller that keeps them with others.
[[nodiscard]] std::optional<pdf::PdfShow> shaped_show_parts(const fonts::FontRegistry& registry, const TextPatch& patch,
                                                            std::string_view text);

}  // namespace qm::batch
