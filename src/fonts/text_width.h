#pragma once
// Text width in a named font at a size: from the face's advance table or by shaping, cached
// per registry. A font the registry does not hold is drawn by PDF viewers: a standard-14 text
// face measures with its own advances, anything else 0.6 em per character. Leading private-use
// markers carry the kerning (U+F0000) and ligature (U+F0001) switches into the shaper.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/pt.h"
#include "fonts/outline.h"
#include "fonts/registry.h"

namespace qm::fonts {

constexpr char32_t kMarkerKerningOff = 0xF0000;
constexpr char32_t kMarkerLigaturesOff = 0xF0001;

struct FeatureMarkerScan {
    std::string_view text;  // after the leading markers
    bool kerning = true;
    bool ligatures = true;
    bool has_markers = false;
};

struct ShapedGlyphOutline {
    std::vector<GlyphOutlineSegment> segments;
    std::int32_t x_advance = 0;
    std::int32_t y_advance = 0;
    std::int32_t x_offset = 0;
    std::int32_t y_offset = 0;
    std::uint16_t glyph_id = 0;
    std::uint16_t units_per_em = 1;
};

[[nodiscard]] FeatureMarkerScan scan_feature_markers(std::string_view text);
[[nodiscard]] std::string prefix_shaping_feature_markers(std::string_view text, bool kerning, bool ligatures);

// Table-based width: per-character advances plus the table's pair kerning.
[[nodiscard]] canvas::Pt text_width_from_widths(const FontFaceEntry& face, canvas::Pt size, std::string_view text);
// The width of a font the registry does not hold: the advances of a standard-14 text face for
// the characters WinAnsiEncoding writes, 0.6 em (at least 1 pt) for every other character and
// for every character of any other font. Viewers do not kern such text.
[[nodiscard]] canvas::Pt unregistered_text_width(std::string_view font_name, canvas::Pt size, std::string_view text);

[[nodiscard]] canvas::Pt measure_text_width(const FontRegistry& registry, std::string_view family, canvas::Pt size,
                                            std::string_view text);
// Without a registry every font is unregistered.
[[nodiscard]] canvas::Pt measure_text_width(const FontRegistry* registry, std::string_view family, canvas::Pt size,
                                            std::string_view text);
[[nodiscard]] canvas::Pt measure_text_width_fast(const FontRegistry& registry, std::string_view family,
                                                 canvas::Pt size, std::string_view text);
[[nodiscard]] std::optional<canvas::Pt> measure_text_width_by_face_index(const FontRegistry& registry,
                                                                         std::uint32_t face_index, canvas::Pt size,
                                                                         std::string_view text);
[[nodiscard]] canvas::Pt measure_text_width_with_features(const FontRegistry& registry, std::string_view family,
                                                          canvas::Pt size, std::string_view text, bool kerning,
                                                          bool ligatures);
// The same for a family whose face the caller already looked up: `face` is where the name
// leads (font_registry_face_index), nothing for a font the registry does not hold.
[[nodiscard]] canvas::Pt measure_face_text_width(const FontRegistry& registry, std::optional<std::uint32_t> face,
                                                 std::string_view family, canvas::Pt size, std::string_view text);
[[nodiscard]] canvas::Pt measure_face_text_width(const FontRegistry& registry, std::optional<std::uint32_t> face,
                                                 std::string_view family, canvas::Pt size, std::string_view text,
                                                 bool kerning, bool ligatures);
[[nodiscard]] std::optional<std::vector<ShapedGlyphOutline>> shape_run_with_font(const FontRegistry& registry,
                                                                                 std::string_view family,
                                                                                 std::string_view text, bool kerning,
                                                                                 bool ligatures);

}  // namespace qm::fonts
