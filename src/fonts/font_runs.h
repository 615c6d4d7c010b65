#pragma once
// Cutting a text into font runs (maximal stretches one family can show) with fallback through
// the candidate families and then every registered face; widths summed across runs; the CSS
// family list of system font resolution; the standard-14 name test.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "canvas/pt.h"
#include "fonts/face_matching.h"
#include "fonts/registry.h"

namespace qm::fonts {

using SharedName = std::shared_ptr<const std::string>;
using UnicodeRange = std::pair<std::uint32_t, std::uint32_t>;  // inclusive
using SharedRanges = std::shared_ptr<const std::vector<UnicodeRange>>;

// Coverage answers of one call, keyed by (position, character).
class CoverageMemo {
public:
    template <typename F>
    bool get(std::size_t position, char32_t c, F&& compute) {
        const std::uint64_t key = (std::uint64_t{position} << 32) | c;
        auto it = memo_.find(key);
        if (it != memo_.end()) return it->second;
        const bool covered = compute();
        memo_.emplace(key, covered);
        return covered;
    }

private:
    std::unordered_map<std::uint64_t, bool> memo_;
};

struct FontRun {
    std::string text;
    SharedName font;
    std::optional<std::uint32_t> face;  // the registered face `font` leads to
};

// What a family name shows in this registry: the face the name leads to, else WinAnsi when it is
// a standard-14 name.
[[nodiscard]] FamilyCandidate resolve_family_candidate(const FontRegistry& registry, SharedName name);
[[nodiscard]] FamilyCandidates resolve_family_candidates(const FontRegistry& registry, const SharedName& primary,
                                                         const std::vector<SharedName>& fallbacks);

// A character that no candidate family covers goes to the first registered face that covers it,
// or rather to the face of that face's family that best fits `fallback_request` among those that
// cover it too, so that plain text does not fall back to a bold or slanted face. The candidates
// are resolved once per family list (primary first, at least one).
[[nodiscard]] std::vector<FontRun> split_text_into_font_runs(const FontRegistry& registry,
                                                             std::span<const FamilyCandidate> candidates,
                                                             const std::vector<SharedRanges>& unicode_ranges,
                                                             std::string_view text,
                                                             const FaceTraits& fallback_request = {});
// The same with every family name looked up for this call.
[[nodiscard]] std::vector<FontRun> split_text_into_font_runs(const FontRegistry& registry, const SharedName& primary,
                                                             const std::vector<SharedName>& fallbacks,
                                                             const std::vector<SharedRanges>& unicode_ranges,
                                                             std::string_view text,
                                                             const FaceTraits& fallback_request = {});
[[nodiscard]] canvas::Pt measure_text_width_with_fallback(const FontRegistry& registry, const SharedName& primary,
                                                          const std::vector<SharedName>& fallbacks, canvas::Pt size,
                                                          std::string_view text, bool kerning, bool ligatures);
[[nodiscard]] canvas::Pt measure_text_width_with_fallback_list(const FontRegistry& registry,
                                                               std::span<const FamilyCandidate> candidates,
                                                               const std::vector<SharedRanges>& unicode_ranges,
                                                               canvas::Pt size, std::string_view text, bool kerning,
                                                               bool ligatures, const FaceTraits& fallback_request = {});
[[nodiscard]] canvas::Pt measure_text_width_with_fallback_list(const FontRegistry& registry,
                                                               const SharedName& primary,
                                                               const std::vector<SharedName>& fallbacks,
                                                               const std::vector<SharedRanges>& unicode_ranges,
                                                               canvas::Pt size, std::string_view text, bool kerning,
                                                               bool ligatures, const FaceTraits& fallback_request = {});
[[nodiscard]] std::vector<std::string> parse_font_family_list(std::string_view list);
[[nodiscard]] bool standard14_font_name_match(std::string_view name);

// The base-14 family that a family name falls back to when no face is registered for it:
// Times for the Times names and "serif", Courier for the Courier names and "monospace",
// Helvetica for every other name.
enum class Base14Family : std::uint8_t { Helvetica = 0, Times = 1, Courier = 2 };
[[nodiscard]] Base14Family base14_family_of(std::string_view family);

}  // namespace qm::fonts
