#include "style/font_face_selection.h"

#include <algorithm>
#include <tuple>

namespace qm::style {

namespace {

using css::FontFaceRule;
using css::FontFaceStyle;

std::uint32_t range_distance(std::uint16_t value, std::uint16_t low, std::uint16_t high) {
    if (value < low) return static_cast<std::uint32_t>(low - value);
    if (value > high) return static_cast<std::uint32_t>(value - high);
    return 0;
}

std::uint32_t style_distance(FontStyle::Kind requested, FontFaceStyle face) {
    switch (requested) {
        case FontStyle::Kind::Normal: return face == FontFaceStyle::Normal ? 0 : 2;
        case FontStyle::Kind::Italic:
            return face == FontFaceStyle::Italic ? 0 : face == FontFaceStyle::Oblique ? 1 : 2;
        case FontStyle::Kind::Oblique:
            return face == FontFaceStyle::Oblique ? 0 : face == FontFaceStyle::Italic ? 1 : 2;
    }
    return 2;
}

// The registered name of a rule: its loaded face, the first source name the registry knows,
// or without a registry its first source name.
SharedString registered_name(const FontFaceRule& rule, const fonts::FontRegistry* registry) {
    if (rule.source) return SharedString(rule.source->face_name);
    if (rule.sources.empty()) return nullptr;
    if (registry == nullptr) return rule.sources.front();
    for (const SharedString& source : rule.sources) {
        const fonts::FontFaceEntry* face = fonts::font_registry_lookup(*registry, *source);
        if (face != nullptr) return SharedString(face->face_name);
    }
    return nullptr;
}

template <typename T>
std::vector<T> with_new_head(std::vector<T> head, const std::vector<T>& old, std::size_t dropped) {
    head.insert(head.end(), old.begin() + static_cast<std::ptrdiff_t>(std::min(dropped, old.size())), old.end());
    return head;
}

}  // namespace

std::optional<std::vector<FontFaceCandidate>> match_font_faces(const css::FontFaceTable& table,
                                                               const fonts::FontRegistry* registry,
                                                               const FontRequest& request, const std::string& key) {
    const auto found = table.find(key);
    if (found == table.end()) return std::nullopt;
    std::vector<FontFaceCandidate> best;
    std::tuple<std::uint32_t, std::uint32_t, std::uint32_t> best_distance{};
    for (const FontFaceRule& face : found->second) {
        SharedString name = registered_name(face, registry);
        if (!name) continue;
        const auto distance = std::tuple{range_distance(request.stretch, face.stretch_min, face.stretch_max),
                                         style_distance(request.style, face.style),
                                         range_distance(request.weight, face.weight_min, face.weight_max)};
        if (!best.empty() && distance > best_distance) continue;
        if (best.empty() || distance < best_distance) best.clear();
        best_distance = distance;
        best.push_back(FontFaceCandidate{face.source, &face, std::move(name),
                                         face.weight_min <= request.weight && request.weight <= face.weight_max,
                                         (request.style == FontStyle::Kind::Normal) == (face.style == FontFaceStyle::Normal)});
    }
    if (best.empty()) return std::nullopt;
    return best;
}

void select_font_faces(const css::FontFaceTable& table, const fonts::FontRegistry* registry, ComputedStyle& style) {
    if (table.empty()) return;
    FontFaceSelection& selection = style.font_face_selection;
    selection.face_weight_matched = false;
    selection.face_style_matched = false;
    const SharedStringList& families = style.font_families.value_or_default();
    const bool previous = selection.key.has_value();
    std::string key;
    if (previous) {
        key = *selection.key;
    } else {
        if (families.empty() || !families.front()) return;
        key = fonts::normalize_font_family_key(*families.front());
        if (!table.contains(key)) return;
    }
    const auto candidates =
        match_font_faces(table, registry, FontRequest{style.font_weight, style.font_stretch, style.font_style.kind}, key);
    if (!candidates) return;
    const std::size_t dropped = previous ? std::min<std::size_t>(std::max<std::uint32_t>(selection.count, 1), families.size())
                                         : (families.empty() ? 0 : 1);
    SharedStringList head_names;
    std::vector<FontFaceHandle> head_slots;
    std::vector<SharedUnicodeRanges> head_ranges;
    for (const FontFaceCandidate& candidate : *candidates) {
        head_names.push_back(candidate.name);
        head_slots.push_back(candidate.source);
        head_ranges.push_back(candidate.face->unicode_ranges);
    }
    const FontFaceCache& cache = style.font_face_cache.value_or_default();
    style.font_face_cache.set(FontFaceCache{with_new_head(std::move(head_slots), cache.slots, dropped), nullptr,
                                            with_new_head(std::move(head_ranges), cache.slot_ranges, dropped)});
    style.font_families.set(with_new_head(std::move(head_names), families, dropped));
    style.font_name = style.font_families->front();
    selection.key = SharedString(std::move(key));
    selection.count = static_cast<std::uint32_t>(candidates->size());
    selection.face_weight_matched = std::all_of(candidates->begin(), candidates->end(),
                                                [](const FontFaceCandidate& c) { return c.weight_matched; });
    selection.face_style_matched = std::all_of(candidates->begin(), candidates->end(),
                                               [](const FontFaceCandidate& c) { return c.style_matched; });
}

}  // namespace qm::style
