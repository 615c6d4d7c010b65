#pragma once
// EngineOptions: the complete configuration an engine is built from. Plain owned data with no
// handles, open files or shared state, so a copy is always a deep copy that shares nothing.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "assets/asset_bundle.h"
#include "canvas/pt.h"
#include "engine/watermark.h"
#include "pdf/document_options.h"

namespace qm::engine {

using canvas::Pt;

struct PageMargins {
    Pt top, right, bottom, left;
    friend bool operator==(const PageMargins&, const PageMargins&) = default;
};

struct PageSize {
    Pt width, height;
    friend bool operator==(const PageSize&, const PageSize&) = default;
};

// A running text band. The overlay stage picks one of the three texts per page.
struct TextBand {
    std::string font_name = "Helvetica";
    std::optional<std::string> text_first;
    std::optional<std::string> text;
    std::optional<std::string> text_last;
    Pt font_size;
    Rgb color = {0.333f, 0.333f, 0.333f};
    Pt x;
    Pt y;
    friend bool operator==(const TextBand&, const TextBand&) = default;
};

// The HTML form of the first band, rendered into the box x, y, width, height.
struct HtmlBand {
    std::optional<std::string> html_first;
    std::optional<std::string> html;
    std::optional<std::string> html_last;
    Pt x, y, width, height;
    friend bool operator==(const HtmlBand&, const HtmlBand&) = default;
};

// How one page-data key is aggregated: "every", "count", "sum" (scale 2) or "sum:<scale>".
struct PaginatedContextOp {
    enum class Kind : std::uint8_t { Every, Count, Sum };
    Kind kind = Kind::Every;
    std::uint32_t scale = 0;  // decimal places; Sum only
    friend bool operator==(const PaginatedContextOp&, const PaginatedContextOp&) = default;
};

enum class JitMode : std::uint8_t { Off, Plan, Replay };

inline constexpr std::string_view kDefaultFeaturePrefix = "qm.feature.";

// Which template id belongs to each rendered page. Texts are stored as given; none is empty or
// blank. The maps iterate in the byte order of their keys.
struct TemplateBindingConfig {
    std::optional<std::string> default_template_id;
    std::string feature_prefix = std::string(kDefaultFeaturePrefix);
    std::map<std::string, std::string> by_page_template;
    std::map<std::string, std::string> by_feature;
    friend bool operator==(const TemplateBindingConfig&, const TemplateBindingConfig&) = default;
};

inline constexpr std::string_view kDefaultBandFont = "Helvetica";
inline constexpr std::string_view kDefaultJitLogPath = "quillmark_jit.log";
inline constexpr std::string_view kDefaultPerfLogPath = "quillmark_perf.log";

// A4 rounded to hundredths of a point.
inline Pt default_page_width() { return canvas::pt_from_milli(595280); }
inline Pt default_page_height() { return canvas::pt_from_milli(841890); }
inline PageMargins uniform_margins(Pt side) { return {side, side, side, side}; }

struct EngineOptions {
    std::optional<ResolvedWatermark> watermark;
    std::vector<std::string> font_dirs;
    std::vector<std::string> font_files;
    std::vector<assets::Asset> bundle_assets;  // set only by registering a bundle
    pdf::PdfDocumentOptions document_options;
    std::optional<std::string> jit_log_path;
    std::optional<std::string> perf_log_path;
    std::optional<TextBand> header;
    std::optional<TextBand> footer;
    std::optional<TemplateBindingConfig> template_binding;
    std::optional<HtmlBand> header_html;  // used in place of header
    PageSize page_size = {default_page_width(), default_page_height()};
    PageMargins page_margin = uniform_margins(canvas::pt_from_milli(36000));
    std::uint32_t lazy_max_passes = 4;
    double lazy_budget_ms = 50.0;
    std::map<std::string, PaginatedContextOp> paginated_context;
    // Page numbers from 1; the 'n'/'each' entry sits one above the largest explicit page.
    std::map<std::uint32_t, PageMargins> page_margins;
    // The largest page's entry came from 'n'/'each': every later page repeats it.
    bool page_margins_repeat_last = false;
    bool page_size_given = false;
    bool page_margin_given = false;
    bool engine_flag_a = false;  // SVG drawings are drawn as reusable forms
    bool engine_flag_b = true;   // SVG content that needs it is drawn from a raster image
    bool font_registry_flag = true;  // the registry shapes text before measuring its width
    bool perf_log = false;
    bool layout_lazy = false;
    bool accept_lazy_layout_cost = false;
    JitMode jit_mode = JitMode::Off;

    // Field by field; a NaN lazy_budget_ms compares unequal, as numbers do.
    friend bool operator==(const EngineOptions& a, const EngineOptions& b);
};

[[nodiscard]] bool same_asset(const assets::Asset& a, const assets::Asset& b);

// The document CSS settings an engine keeps beside its options; only their setters change them.
struct DocumentCssSettings {
    std::optional<std::string> href;
    std::optional<std::string> source_path;
    std::optional<std::string> media = std::string("all");
    bool required = false;
    friend bool operator==(const DocumentCssSettings&, const DocumentCssSettings&) = default;
};

}  // namespace qm::engine
