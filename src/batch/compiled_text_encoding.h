#pragma once
// Replacement texts written without shaping. Bound values are mostly numbers, so each face gets
// a table of the digits and the characters written around them: the glyph of each and the TJ
// item it takes before each other one (its advance with the pair's kerning folded in). A record
// whose text differs from its patch's prototype in one run of tabled characters then writes its
// show operation by lookups; any other text is shaped as before.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/text_constraints.h"
#include "fonts/registry.h"
#include "pdf/compiled_text.h"
#include "pdf/shaped_text.h"

namespace qm::batch {

// Each lies below U+0041, so none decides the script a run is shaped in.
inline constexpr std::string_view kTabledCharacters = " $%+,-./0123456789:";
inline constexpr std::size_t kTabledCount = kTabledCharacters.size();
// The slot that stands for the end of the text after a tabled character.
inline constexpr std::uint8_t kTextEndSlot = kTabledCount;

struct DigitTable {
    // Per character its glyph; 0 where the face does not shape the character as a glyph of its own.
    std::array<std::uint16_t, kTabledCount> glyphs{};
    // items[a * (kTabledCount + 1) + b]: the TJ item of character a followed by b (or the end);
    // empty where the pair is not tabled.
    std::vector<std::string> items;

    // The character's slot when the table holds it.
    [[nodiscard]] std::optional<std::uint8_t> slot(char c) const;
    [[nodiscard]] const std::string& item(std::uint8_t slot, std::uint8_t next) const {
        return items[std::size_t{slot} * (kTabledCount + 1) + next];
    }
};

// The table of the face for runs in the script `lead` decides (0: a run of tabled characters
// alone). Nothing when the face's shaping of tabled characters is not one glyph each with pair
// adjustments alone, or the registry shapes nothing.
[[nodiscard]] std::optional<DigitTable> build_digit_table(const fonts::FontRegistry& registry,
                                                          std::string_view family, std::uint32_t face_index,
                                                          char32_t lead);

// Digit tables built once per face and script (the one `lead` decides) on first use, then read
// by every worker of every batch.
class CompiledTextCaches {
public:
    [[nodiscard]] std::shared_ptr<const DigitTable> digit_table(const fonts::FontRegistry& registry,
                                                                std::string_view family, std::uint32_t face_index,
                                                                char32_t lead);

private:
    std::mutex mutex_;
    // A null table is kept too: the face does not fit the table and is not tried again.
    std::map<std::pair<std::uint32_t, fonts::Tag>, std::shared_ptr<const DigitTable>> tables_;
};

// A patch's prototype text as its face shapes it, glyph by glyph, for records whose text differs
// from it in one run of tabled characters: the glyphs before and after that run are kept, the
// run is written from the table.
struct TableEncoding {
    std::shared_ptr<const DigitTable> table;
    std::string text;
    std::string items;  // the TJ items of its glyphs, joined by spaces
    std::vector<std::uint32_t> item_starts, item_ends, clusters;  // per glyph
    std::vector<std::optional<std::uint8_t>> slots;  // per glyph: the tabled character it draws alone
    std::vector<std::pair<std::uint16_t, std::string>> glyph_texts;  // per glyph
    std::vector<std::uint32_t> glyph_at;  // per byte of the text: the glyph that draws it
};

// How the patch's replacement texts are written from the table; nothing when the prototype is
// not one glyph per cluster left to right, or the table does not give back the prototype's own
// items wherever a tabled character is followed by another or ends the text.
[[nodiscard]] std::shared_ptr<const TableEncoding> plan_table_encoding(const fonts::FontRegistry& registry,
                                                                       CompiledTextCaches& caches,
                                                                       const TextPatch& patch);

// The show operation of the text; nothing when it differs from the prototype in more than one
// run, where that run holds a character or meets a glyph the table lacks, or the text draws no
// glyph.
[[nodiscard]] std::optional<pdf::EncodedShow> encode_with_table(const TableEncoding& encoding, std::string_view text);
// The same show as its parts, for a caller that keeps them with others.
[[nodiscard]] std::optional<pdf::PdfShow> table_show(const TableEncoding& encoding, std::string_view text);

}  // namespace qm::batch
