#pragma once
// Replacement texts written without shaping. Bound values are mostly numbers, so each face gets
// a table of the digits and the characters written around them: the glyph of each and the TJ
// item it takes before each other one (its advance with the pair's kerning folded in). A patch
// whose fixed text joins its values on tabled characters then writes its show operation by
// lookups; a value with any other character is shaped as before.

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

// The digit tables of one batch, built once per face and script (the one `lead` decides) on
// first use and then read by every worker.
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

// The glyphs of one fixed part of a patched text as the prototype's shaping placed them.
struct FixedGlyphs {
    bool empty = true;
    std::string body;       // the TJ items of every glyph but the last
    std::string last_item;  // the last glyph's item where the text ends after it
    // The tabled characters at its ends, when their glyphs are the table's.
    std::optional<std::uint8_t> first_slot, last_slot;
    std::vector<std::pair<std::uint16_t, std::string>> glyph_texts;  // in glyph order
};

struct TableEncoding {
    std::shared_ptr<const DigitTable> table;
    std::vector<FixedGlyphs> fixed;  // around and between the patch's spans: spans + 1
};

// How the patch's texts are written from the table; nothing when its fixed text meets a value on
// an untabled character, its prototype's values are not all tabled, or the table does not give
// back the prototype's own shaped show exactly.
[[nodiscard]] std::shared_ptr<const TableEncoding> plan_table_encoding(const fonts::FontRegistry& registry,
                                                                       CompiledTextCaches& caches,
                                                                       const TextPatch& patch);

// The show operation of the patch's text with these values (one per span); nothing when a value
// holds a character or pair the table lacks, or the text draws no glyph.
[[nodiscard]] std::optional<pdf::EncodedShow> encode_with_table(const TableEncoding& encoding,
                                                                const std::vector<std::string_view>& values);

}  // namespace qm::batch
