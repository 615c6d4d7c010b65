#include "fonts/font_runs.h"

#include <array>
#include <tuple>

#include "base/keyword_text.h"
#include "fonts/cmap.h"
#include "fonts/font_text.h"
#include "fonts/glyph_query.h"
#include "fonts/text_width.h"

namespace qm::fonts {
namespace {

constexpr std::array<std::string_view, 14> kStandard14 = {
    "courier",   "courier-bold",   "courier-oblique", "courier-boldoblique", "helvetica",
    "helvetica-bold", "helvetica-oblique", "helvetica-boldoblique", "times-roman", "times-bold",
    "times-italic", "times-bolditalic", "symbol", "zapfdingbats",
};

bool in_ranges(const std::vector<UnicodeRange>& ranges, std::uint32_t c) {
    for (const auto& [first, last] : ranges)
        if (first <= c && c <= last) return true;
    return false;
}

// The face of `face`'s family that best fits the request among those that cover the character
// (`face` itself does); equal fits go to the smaller face name, as in family matching.
template <typename Covers>
std::size_t best_covering_family_face(const FontRegistry& registry, std::size_t face, const FaceTraits& request,
                                      Covers&& covers) {
    const auto members = registry.family_faces.find(registry.faces[face].family_key);
    if (members == registry.family_faces.end()) return face;
    std::size_t best = face;
    FaceRank best_rank = face_match_rank(registry.faces[face].traits, request);
    for (const std::uint32_t member : members->second) {
        if (member >= registry.faces.size() || member == best || !covers(member)) continue;
        const FontFaceEntry& candidate = registry.faces[member];
        const FaceRank rank = face_match_rank(candidate.traits, request);
        if (std::tie(rank, candidate.face_name) < std::tie(best_rank, registry.faces[best].face_name)) {
            best = member;
            best_rank = rank;
        }
    }
    return best;
}

// What one candidate family can show, resolved once per call: a registered face's characters,
// or the WinAnsi set of an unregistered standard-14 name.
struct Candidate {
    const FontFaceEntry* face = nullptr;
    bool winansi = false;
    const SharedRanges* ranges = nullptr;  // present: only these characters

    bool covers(char32_t c) const {
        if (ranges != nullptr && *ranges && !in_ranges(**ranges, c)) return false;
        return face != nullptr ? face_entry_covers_char(*face, c) : winansi && winansi_covers_char(c);
    }
};

}  // namespace

std::vector<FontRun> split_text_into_font_runs(const FontRegistry& registry, const SharedName& primary,
                                               const std::vector<SharedName>& fallbacks,
                                               const std::vector<SharedRanges>& unicode_ranges,
                                               std::string_view text, const FaceTraits& fallback_request) {
    std::vector<SharedName> names;
    names.reserve(fallbacks.size() + 1);
    names.push_back(primary);
    names.insert(names.end(), fallbacks.begin(), fallbacks.end());
    const std::size_t n = names.size();
    std::vector<Candidate> candidates(n);
    const auto find_candidate = [&](std::size_t k) {
        const std::string_view name = names[k] ? std::string_view(*names[k]) : std::string_view();
        candidates[k].face = font_registry_lookup(registry, name);
        candidates[k].winansi = !candidates[k].face && is_winansi_standard_font_name(normalize_font_family_key(name));
        if (k < unicode_ranges.size()) candidates[k].ranges = &unicode_ranges[k];
    };
    find_candidate(0);
    std::vector<FontRun> runs;
    // Most texts are shown whole by the primary family, and the fallbacks are not looked up.
    bool primary_covers = !text.empty();
    for_each_char(text, [&](char32_t c, std::size_t, std::size_t) { primary_covers = primary_covers && candidates[0].covers(c); });
    if (primary_covers) {
        runs.push_back(FontRun{std::string(text), primary});
        return runs;
    }
    for (std::size_t k = 1; k < n; ++k) find_candidate(k);
    CoverageMemo memo;
    FontRun current;
    for_each_char(text, [&](char32_t c, std::size_t at, std::size_t length) {
        SharedName chosen;
        for (std::size_t k = 0; k < n && !chosen; ++k)
            if (memo.get(k, c, [&] { return candidates[k].covers(c); })) chosen = names[k];
        for (std::size_t j = 0; j < registry.faces.size() && !chosen; ++j) {
            const auto covers = [&](std::size_t face) {
                return memo.get(n + face, c, [&] { return face_entry_covers_char(registry.faces[face], c); });
            };
            if (!covers(j)) continue;
            const std::size_t best = best_covering_family_face(registry, j, fallback_request, covers);
            const FontFaceEntry& face = registry.faces[best];
            chosen = face.shared_name ? face.shared_name : std::make_shared<const std::string>(face.face_name);
        }
        if (!chosen) chosen = primary;
        const auto same = [](const SharedName& a, const SharedName& b) {
            if (a == b) return true;
            return a && b && *a == *b;
        };
        if (!current.text.empty() && same(current.font, chosen)) {
            current.text.append(text.substr(at, length));
            return;
        }
        if (!current.text.empty()) runs.push_back(std::move(current));
        current = FontRun{std::string(text.substr(at, length)), chosen};
    });
    if (!current.text.empty()) runs.push_back(std::move(current));
    return runs;
}

canvas::Pt measure_text_width_with_fallback_list(const FontRegistry& registry, const SharedName& primary,
                                                 const std::vector<SharedName>& fallbacks,
                                                 const std::vector<SharedRanges>& unicode_ranges, canvas::Pt size,
                                                 std::string_view text, bool kerning, bool ligatures,
                                                 const FaceTraits& fallback_request) {
    canvas::Pt total{};
    for (const FontRun& run :
         split_text_into_font_runs(registry, primary, fallbacks, unicode_ranges, text, fallback_request)) {
        const std::string_view family = run.font ? std::string_view(*run.font) : std::string_view();
        total = canvas::pt_add(total,
                               measure_text_width_with_features(registry, family, size, run.text, kerning, ligatures));
    }
    return total;
}

canvas::Pt measure_text_width_with_fallback(const FontRegistry& registry, const SharedName& primary,
                                            const std::vector<SharedName>& fallbacks, canvas::Pt size,
                                            std::string_view text, bool kerning, bool ligatures) {
    return measure_text_width_with_fallback_list(registry, primary, fallbacks, {}, size, text, kerning, ligatures);
}

std::vector<std::string> parse_font_family_list(std::string_view list) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at <= list.size()) {
        std::size_t comma = list.find(',', at);
        if (comma == std::string_view::npos) comma = list.size();
        std::string_view piece = trim_white_space(list.substr(at, comma - at));
        piece = trim_white_space(trim_char(trim_char(piece, '"'), '\''));
        if (!piece.empty()) out.emplace_back(piece);
        at = comma + 1;
    }
    if (out.empty()) out.emplace_back(trim_white_space(list));
    bool has_sans = false;
    for (const auto& entry : out)
        if (normalize_font_family_key(entry) == "sans-serif") has_sans = true;
    if (!has_sans) out.emplace_back("sans-serif");
    return out;
}

Base14Family base14_family_of(std::string_view family) {
    const std::string key = compact_font_key(family);
    if (key.starts_with("times") || key == "serif") return Base14Family::Times;
    if (key.starts_with("courier") || key == "monospace") return Base14Family::Courier;
    return Base14Family::Helvetica;
}

bool standard14_font_name_match(std::string_view name) {
    const std::string key = ascii_lowercase(trim_char(trim_char(trim_white_space(name), '"'), '\''));
    for (std::string_view standard : kStandard14)
        if (key == standard) return true;
    return false;
}

}  // namespace qm::fonts
