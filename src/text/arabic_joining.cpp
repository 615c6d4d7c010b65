#include "text/arabic_joining.h"

#include <array>
#include <optional>

#include "base/utf8.h"
#include "fonts/font_text.h"
#include "text/unicode_tables.h"

namespace qm::text {
namespace {

struct JoiningEntry {
    ArabicForm previous;
    ArabicForm current;
    std::uint8_t next_state;
};

constexpr ArabicForm N = ArabicForm::None;
constexpr ArabicForm ISOL = ArabicForm::Isol;
constexpr ArabicForm FINA = ArabicForm::Fina;
constexpr ArabicForm FIN2 = ArabicForm::Fin2;
constexpr ArabicForm FIN3 = ArabicForm::Fin3;
constexpr ArabicForm MEDI = ArabicForm::Medi;
constexpr ArabicForm MED2 = ArabicForm::Med2;
constexpr ArabicForm INIT = ArabicForm::Init;

// States x columns (U, L, R, D, Alaph, Dalath-Rish).
constexpr std::array<std::array<JoiningEntry, 6>, 7> kJoiningStates{{
    {{{N, N, 0}, {N, ISOL, 2}, {N, ISOL, 1}, {N, ISOL, 2}, {N, ISOL, 1}, {N, ISOL, 6}}},
    {{{N, N, 0}, {N, ISOL, 2}, {N, ISOL, 1}, {N, ISOL, 2}, {N, FIN2, 5}, {N, ISOL, 6}}},
    {{{N, N, 0}, {N, ISOL, 2}, {INIT, FINA, 1}, {INIT, FINA, 3}, {INIT, FINA, 4}, {INIT, FINA, 6}}},
    {{{N, N, 0}, {N, ISOL, 2}, {MEDI, FINA, 1}, {MEDI, FINA, 3}, {MEDI, FINA, 4}, {MEDI, FINA, 6}}},
    {{{N, N, 0}, {N, ISOL, 2}, {MED2, ISOL, 1}, {MED2, ISOL, 2}, {MED2, FIN2, 5}, {MED2, ISOL, 6}}},
    {{{N, N, 0}, {N, ISOL, 2}, {ISOL, ISOL, 1}, {ISOL, ISOL, 2}, {ISOL, FIN2, 5}, {ISOL, ISOL, 6}}},
    {{{N, N, 0}, {N, ISOL, 2}, {N, ISOL, 1}, {N, ISOL, 2}, {N, FIN3, 5}, {N, ISOL, 6}}},
}};

// The joining type of the first character of the text that is not transparent; non-joining
// when there is none.
JoiningType first_joining_type(std::string_view text) {
    JoiningType found = JoiningType::NonJoining;
    fonts::every_char(text, [&](char32_t c, std::size_t, std::size_t) {
        found = joining_type(c);
        return found == JoiningType::Transparent;
    });
    return found == JoiningType::Transparent ? JoiningType::NonJoining : found;
}

// The same for the last one, read from the end.
JoiningType last_joining_type(std::string_view text) {
    while (!text.empty()) {
        std::size_t start = text.size() - 1;
        while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        const DecodedCodePoint d = decode_utf8_lossy_at(text, start);
        // A sequence cut short before the end reads as U+FFFD, which joins nothing.
        if (start + d.length != text.size()) return JoiningType::NonJoining;
        const JoiningType type = joining_type(d.code_point);
        if (type != JoiningType::Transparent) return type;
        text = text.substr(0, start);
    }
    return JoiningType::NonJoining;
}

}  // namespace

bool letters_join_across(std::string_view before, std::string_view after) {
    const JoiningType last = last_joining_type(before);
    if (last != JoiningType::LeftJoining && last != JoiningType::DualJoining) return false;
    const JoiningType first = first_joining_type(after);
    return first == JoiningType::RightJoining || first == JoiningType::DualJoining || first == JoiningType::Alaph ||
           first == JoiningType::DalathRish;
}

void arabic_joining_forms(GlyphRecords& records) {
    for (GlyphRecord& r : records) r.arabic_form = ArabicForm::None;
    std::uint8_t state = 0;
    std::optional<std::size_t> previous;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto type = static_cast<std::uint8_t>(joining_type(records[i].codepoint));
        if (type == static_cast<std::uint8_t>(JoiningType::Transparent)) continue;
        const std::size_t column = type > 4 ? 5 : type;
        const JoiningEntry& entry = kJoiningStates[state][column];
        if (previous && entry.previous != ArabicForm::None) records[*previous].arabic_form = entry.previous;
        records[i].arabic_form = entry.current;
        state = entry.next_state;
        previous = i;
    }
}

}  // namespace qm::text
