#pragma once
// var() references: recognising them, substituting custom-property texts, and resolving
// numbers, lengths and colours through custom properties. Every resolver reads a view of the
// element's custom-property maps and carries a depth counter, so chains and cycles of
// references end with no value.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/paint_values.h"
#include "css/value_color.h"
#include "css/value_types.h"

namespace qm::css {

// Read-only view of a style record's custom-property maps (keys are lower-cased "--names";
// an absent map is null) and of its current colour, whose alpha is 0 when the colour paints
// nothing and 1 otherwise (a partly transparent colour is held mixed with white).
struct CustomPropertyView {
    const CustomPropertyMap<CssLength>* lengths = nullptr;
    const CustomPropertyMap<canvas::Color>* colors = nullptr;  // as declared, not flattened
    const CustomPropertyMap<float>* alphas = nullptr;
    const CustomPropertyMap<std::string>* unparsed = nullptr;
    const CustomPropertyMap<std::string>* declared = nullptr;
    canvas::Color current_color{};
    float current_alpha = 1.0f;

    const CssLength* length(std::string_view key) const;
    const canvas::Color* color(std::string_view key) const;
    const float* alpha(std::string_view key) const;
    const std::string* unparsed_text(std::string_view key) const;
    const std::string* declared_text(std::string_view key) const;
};

// The view of any record with the six copy-on-write maps and the `color` and
// `color_transparent` fields.
template <typename Record>
CustomPropertyView custom_property_view(const Record& r) {
    auto ptr = [](const auto& cow) { return cow.has_value() ? &*cow : nullptr; };
    return CustomPropertyView{ptr(r.custom_lengths), ptr(r.custom_colors),   ptr(r.custom_alphas),
                              ptr(r.custom_unparsed), ptr(r.custom_declared), r.color,
                              r.color_transparent ? 0.0f : 1.0f};
}

struct VarReference {
    std::string name;                     // lower case, begins with "--"
    std::optional<std::string> fallback;  // trimmed, parts joined with ","
    friend bool operator==(const VarReference&, const VarReference&) = default;
};

// A text that is, trimmed, one whole var() reference.
[[nodiscard]] std::optional<VarReference> parse_var_reference(std::string_view text);
// The custom property named by the first var() of a text (the first "--" argument).
[[nodiscard]] std::optional<std::string> var_reference_name(std::string_view text);

// At most this many bytes of substituted text; a larger result is no value.
inline constexpr std::size_t kMaxSubstitutedBytes = std::size_t{1} << 20;
// References replaced in one substitution, nested ones included.
inline constexpr std::size_t kMaxVarSubstitutions = 4096;

// Every var() replaced by text; nothing when the text holds none or one cannot be replaced.
[[nodiscard]] std::optional<std::string> substitute_var_text(const CustomPropertyView& style, std::string_view text,
                                                             unsigned depth);
// A plain number reached through var() references or bare names.
[[nodiscard]] std::optional<float> resolve_number_var(const CustomPropertyView& style, std::string_view text,
                                                      unsigned depth);

// A text-justify keyword code (parse_text_justify) reached through var(); 255 is no value.
[[nodiscard]] std::uint8_t resolve_text_justify_var(const CustomPropertyView& style, std::string_view text,
                                                    unsigned depth);

// State of one length or colour resolution: the names being resolved (a name met again is a
// cycle) and the number of custom-property lookups made, bounded so that texts that refer to the
// same properties many times over cannot multiply the work without end.
struct VarResolution {
    std::vector<std::string> in_progress;
    std::size_t lookups = 0;
};
inline constexpr std::size_t kMaxVarLookups = 4096;

// Lengths with var(), sums, differences and products by numbers. Start with a fresh
// VarResolution at depth 0.
[[nodiscard]] std::optional<CssLength> resolve_length_var(const CustomPropertyView& style,
                                                          std::string_view text, unsigned depth,
                                                          VarResolution& state);
[[nodiscard]] std::optional<float> resolve_length_number_var(const CustomPropertyView& style,
                                                             std::string_view text, unsigned depth,
                                                             VarResolution& state);
[[nodiscard]] std::string_view strip_calc_wrapper(std::string_view text);
[[nodiscard]] CssLength simplify_length_sum(Pt points, float percent, float em, float rem);
[[nodiscard]] CssLength scale_length(const CssLength& length, float factor);

// The colour a custom property stands for, with its alpha.
[[nodiscard]] std::optional<CssColor> lookup_custom_color(const CustomPropertyView& style, std::string_view name);
// The same inside a resolution that is already `depth` levels deep: a raw text met on the way
// is resolved deeper still with the name in progress, so a cycle through it ends at once.
[[nodiscard]] std::optional<CssColor> lookup_custom_color_at(const CustomPropertyView& style, std::string_view name,
                                                             unsigned depth, VarResolution& state);
// An alpha argument that may hold var(), clamped to 0..1.
[[nodiscard]] std::optional<float> resolve_color_arg(const CustomPropertyView& style, std::string_view text,
                                                     unsigned depth);
// A colour declaration resolved against the element's custom properties and current colour.
[[nodiscard]] std::optional<CssColor> resolve_color_value(const CustomPropertyView& style, std::string_view text,
                                                          unsigned depth);
// The same inside a resolution that carries `state`.
[[nodiscard]] std::optional<CssColor> resolve_color_value(const CustomPropertyView& style, std::string_view text,
                                                          unsigned depth, VarResolution& state);

}  // namespace qm::css
