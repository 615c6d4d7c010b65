#include "fonts/font_runs.h"

#include <array>
#include <tuple>

#include "base/keyword_text.h"
#include "base/panic.h"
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

// What one candidate family can show: a registered face's characters, or the WinAnsi set of an
// unregistered standard-14 name.
struct Candidate {
    const FontFaceEntry* face = nullptr;
    bool winansi = false;
    const SharedRanges* ranges = nullptr;  // present: only these characters

    bool covers(char32_t c) const {
        if (ranges != nullptr && *ranges && !in_ranges(**ranges, c)) return false;
        return face != nullptr ? face_entry_covers_char(*face, c) : winansi && winansi_covers_char(c);
    }
    // covers() for every character of a text that is not empty.
    bool covers_text(std::string_view text) const {
        if (face != nullptr && (ranges == nullptr || !*ranges)) return face->data->covers_text(text);
        return !text.empty() && every_char(text, [this](char32_t c, std::size_t, std::size_t) { return covers(c); });
    }
};

std::optional<std::uint32_t> registered_face_index(const FontRegistry& registry, std::string_view name) {
    std::optional<std::uint32_t> face = font_registry_face_index(registry, name);
    if (face && *face >= registry.faces.size()) face.reset();
    return face;
}

std::optional<std::uint32_t> run_face(const FontRegistry& registry, const FamilyCandidate& family) {
    return family.face && *family.face < registry.faces.size() ? family.face : std::nullopt;
}

Candidate candidate_of(const FontRegistry& registry, const FamilyCandidate& family,
                       const std::vector<SharedRanges>& unicode_ranges, std::size_t k) {
    Candidate out;
    if (const std::optional<std::uint32_t> face = run_face(registry, family)) out.face = &registry.faces[*face];
    out.winansi = out.face == nullptr && family.winansi;
    if (k < unicode_ranges.size()) out.ranges = &unicode_ranges[k];
    return out;
}

bool primary_covers_text(const FontRegistry& registry, std::span<const FamilyCandidate> families,
                         const std::vector<SharedRanges>& unicode_ranges, std::string_view text) {
    return candidate_of(registry, families.front(), unicode_ranges, 0).covers_text(text);
}

}  // namespace

FamilyCandidates resolve_family_candidates(const FontRegistry& registry, const SharedName& primary,
                                           const std::vector<SharedName>& fallbacks) {
    FamilyCandidates families;
    families.reserve(fallbacks.size() + 1);
    families.push_back(resolve_family_candidate(registry, primary));
    for (const SharedName& name : fallbacks) families.push_back(resolve_family_candidate(registry, name));
    return families;
}

FamilyCandidate resolve_family_candidate(const FontRegistry& registry, SharedName name) {
    const std::string_view text = name ? std::string_view(*name) : std::string_view();
    FamilyCandidate out;
    out.face = registered_face_index(registry, text);
    out.winansi = !out.face && is_winansi_standard_font_name(normalize_font_family_key(text));
    out.name = std::move(name);
    return out;
}

std::vector<FontRun> split_text_into_font_runs(const FontRegistry& registry,
                                               std::span<const FamilyCandidate> families,
                                               const std::vector<SharedRanges>& unicode_ranges,
                                               std::string_view text, const FaceTraits& fallback_request) {
    QM_VERIFY(!families.empty());
    const SharedName& primary = families.front().name;
    std::vector<FontRun> runs;
    // Most texts are shown whole by the primary family.
    if (primary_covers_text(registry, families, unicode_ranges, text)) {
        runs.push_back(FontRun{std::string(text), primary, run_face(registry, families.front())});
        return runs;
    }
    const std::size_t n = families.size();
    std::vector<Candidate> candidates;
    candidates.reserve(n);
    for (std::size_t k = 0; k < n; ++k) candidates.push_back(candidate_of(registry, families[k], unicode_ranges, k));
    CoverageMemo memo;
    FontRun current;
    for_each_char(text, [&](char32_t c, std::size_t at, std::size_t length) {
        SharedName chosen;
        std::size_t chosen_family = 0;  // n: a face found beyond the candidates
        for (std::size_t k = 0; k < n && !chosen; ++k)
            if (memo.get(k, c, [&] { return candidates[k].covers(c); })) {
                chosen = families[k].name;
                chosen_family = k;
            }
        for (std::size_t j = 0; j < registry.faces.size() && !chosen; ++j) {
            const auto covers = [&](std::size_t face) {
                return memo.get(n + face, c, [&] { return face_entry_covers_char(registry.faces[face], c); });
            };
            if (!covers(j)) continue;
            const std::size_t best = best_covering_family_face(registry, j, fallback_request, covers);
            const FontFaceEntry& face = registry.faces[best];
            chosen = face.shared_name ? face.shared_name : std::make_shared<const std::string>(face.face_name);
            chosen_family = n;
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
        // A face found by its own name goes by that name, which may lead to another face.
        const std::optional<std::uint32_t> face =
            chosen_family < n ? run_face(registry, families[chosen_family]) : registered_face_index(registry, *chosen);
        current = FontRun{std::string(text.substr(at, length)), chosen, face};
    });
    if (!current.text.empty()) runs.push_back(std::move(current));
    return runs;
}

std::vector<FontRun> split_text_into_font_runs(const FontRegistry& registry, const SharedName& primary,
                                               const std::vector<SharedName>& fallbacks,
                                               const std::vector<SharedRanges>& unicode_ranges,
                                               std::string_view text, const FaceTraits& fallback_request) {
    return split_text_into_font_runs(registry, resolve_family_candidates(registry, primary, fallbacks), unicode_ranges,
                                     text, fallback_request);
}

canvas::Pt measure_text_width_with_fallback_list(const FontRegistry& registry,
                                                 std::span<const FamilyCandidate> candidates,
                                                 const std::vector<SharedRanges>& unicode_ranges, canvas::Pt size,
                                                 std::string_view text, bool kerning, bool ligatures,
                                                 const FaceTraits& fallback_request) {
    // A text the primary family shows whole is measured without copying it into a run.
    QM_VERIFY(!candidates.empty());
    if (primary_covers_text(registry, candidates, unicode_ranges, text)) {
        const SharedName& primary = candidates.front().name;
        // Snapped to the milli-point grid as the sum over runs is.
        return canvas::pt_add(canvas::Pt{}, measure_face_text_width(registry, run_face(registry, candidates.front()),
                                                                    primary ? std::string_view(*primary)
                                                                            : std::string_view(),
                                                                    size, text, kerning, ligatures));
    }
    canvas::Pt total{};
    for (const FontRun& run : split_text_into_font_runs(registry, candidates, unicode_ranges, text, fallback_request)) {
        const std::string_view family = run.font ? std::string_view(*run.font) : std::string_view();
        total = canvas::pt_add(
            total, measure_face_text_width(registry, run.face, family, size, run.text, kerning, ligatures));
    }
    return total;
}

canvas::Pt measure_text_width_with_fallback_list(const FontRegistry& registry, const SharedName& primary,
                                                 const std::vector<SharedName>& fallbacks,
                                                 const std::vector<SharedRanges>& unicode_ranges, canvas::Pt size,
                                                 std::string_view text, bool kerning, bool ligatures,
                                                 const FaceTraits& fallback_request) {
    return measure_text_width_with_fallback_list(registry, resolve_family_candidates(registry, primary, fallbacks),
                                                 unicode_ranges, size, text, kerning, ligatures, fallback_request);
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
