#pragma once
// Which fonts the text of a finished render asked for and got: every string and glyph run of the
// pages, forms drawn on a page included, grouped by (requested name, resolved name, fallback
// reason) as the text drawing code recorded them in "font.requested_name" and
// "font.fallback_reason" markers.

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/display_list.h"
#include "fonts/registry.h"
#include "fonts/system_fonts.h"

namespace qm::page_analysis {

struct FontUsageKey {
    std::string requested_name;
    std::string resolved_name;
    std::optional<std::string> fallback_reason;  // an absent reason sorts first
    friend auto operator<=>(const FontUsageKey&, const FontUsageKey&) = default;
};

// Counts saturate.
struct FontUsageRecord {
    std::optional<std::string> sample_text;  // excerpt of the first non-blank string drawn
    std::uint32_t text_draw_count = 0;
    std::uint32_t transformed_text_draw_count = 0;
    std::uint32_t glyph_run_count = 0;
};

// Nested forms can multiply the walk (a form drawn k times inside a form drawn k times, d levels
// deep): past this many visited commands the walk stops and the counts cover what was walked.
inline constexpr std::uint64_t kFontUsageCommandBudget = 16'777'216;

struct FontUsage {
    std::map<FontUsageKey, FontUsageRecord> fonts;
    std::uint64_t visited_commands = 0;
    bool budget_exhausted = false;
};

// Forms are followed on the page that defines them (the first definition of an id wins, nested
// definitions included); a form already being walked on the current path is not entered again.
[[nodiscard]] FontUsage collect_font_usage(std::span<const canvas::Page> pages,
                                           std::uint64_t command_budget = kFontUsageCommandBudget);

// A font name with surrounding white space, then double quotes, then single quotes removed.
[[nodiscard]] std::string_view normalize_font_name(std::string_view name) noexcept;

// A face registered with the engine, as the font traces report it.
struct RegisteredFontInfo {
    std::string name;
    std::string source_identifier;
    std::optional<std::string> file_name;
    bool cff = false;
    fonts::FontSourceKind source_kind = fonts::FontSourceKind::FontAsset;
};

[[nodiscard]] std::optional<RegisteredFontInfo> registered_font_info(const fonts::FontRegistry* registry,
                                                                     std::string_view name);
// "directory", "file", "bundle" or "bytes".
[[nodiscard]] std::string_view font_source_kind_name(fonts::FontSourceKind kind) noexcept;

enum class PdfFontOutcome : std::uint8_t { Registered, Base14, Base14Fallback, ViewerFallback };

// How the PDF output shows the text of a usage key: a registered face, a standard-14 font (the
// requested name itself or a substitute for it), or whatever the viewer substitutes.
struct PdfFontTarget {
    PdfFontOutcome outcome = PdfFontOutcome::ViewerFallback;
    std::string requested_name;  // normalised
    std::string resolved_name;   // normalised, or the registered face's name
    std::optional<RegisteredFontInfo> face;
};

[[nodiscard]] PdfFontTarget pdf_font_target(const fonts::FontRegistry* registry, const FontUsageKey& key);

enum class RasterFontOutcome : std::uint8_t { Registered, SystemFallback, Unresolved };

// How a raster preview draws the text of a usage key: a registered face, a font file of this
// host (which differs between machines), or nothing.
struct RasterFontTarget {
    RasterFontOutcome outcome = RasterFontOutcome::Unresolved;
    std::string requested_name;  // normalised
    std::string resolved_name;   // normalised, or the registered face's name
    std::optional<RegisteredFontInfo> face;
    std::optional<fonts::SystemFontTraceEntry> system_match;  // requested_name holds the matched family key
    std::vector<std::string> candidate_file_names;
};

// Host font files found here are cached for the process, shared with the rasteriser.
[[nodiscard]] RasterFontTarget raster_font_target(const fonts::FontRegistry* registry, const FontUsageKey& key);

}  // namespace qm::page_analysis
