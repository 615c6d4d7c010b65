#pragma once
// The PdfEngine record and its build: turning EngineOptions (plain data) into the state every
// render reads — the font registry, the extra stylesheet (the bundle's stylesheets joined), the
// JIT and performance logs and an empty CSS cache — after checking the lazy layout settings and
// the conformance profile.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "engine/css_cache.h"
#include "engine/engine_error.h"
#include "engine/engine_options.h"
#include "fonts/registry.h"
#include "trace/event_log.h"

namespace qm::engine {

// The copies of the options that renders read.
struct EngineSettings {
    pdf::PdfDocumentOptions document_options;
    PageSize page_size;
    PageMargins page_margin;
    // Per page number; the CSS margins, when given, replace them.
    std::map<std::uint32_t, PageMargins> page_margin_overrides;
    // The largest page's overrides repeat on every later page ('n'/'each').
    bool page_margin_overrides_repeat_last = false;
    // The caller's page size and margins win over those of the @page rules.
    bool lock_page_size = false;
    bool lock_margins = false;
    std::optional<TextBand> header_text;
    std::optional<TextBand> footer_text;
    std::optional<HtmlBand> header_html;
    std::optional<ResolvedWatermark> watermark;
    std::map<std::string, PaginatedContextOp> paginated_context;
    std::optional<TemplateBindingConfig> template_binding;
    bool layout_lazy = false;
    std::uint32_t layout_max_passes = 4;
    double layout_budget_ms = 50.0;
    JitMode jit_mode = JitMode::Off;
    bool engine_flag_a = false;  // SVG drawings are drawn as reusable forms
    bool engine_flag_b = true;   // SVG content that needs it is drawn from a raster image
};

// Made only by build_engine. The shared parts live as long as their longest holder: the engine
// and any render that took a reference.
struct BuiltEngine {
    std::shared_ptr<const fonts::FontRegistry> font_registry;
    std::shared_ptr<const std::string> extra_stylesheet;  // the bundle's stylesheets, joined
    std::shared_ptr<trace::EventLog> jit_log;   // absent unless a JIT log path is set
    std::shared_ptr<trace::EventLog> perf_log;  // absent unless the performance log is on
    std::shared_ptr<CssCache> css_cache;  // new and empty on every build
    EngineSettings settings;
};

// The native object behind a "quillmark.PdfEngine" capsule.
struct PdfEngine {
    BuiltEngine built;
    EngineOptions options;
    DocumentCssSettings css;

    // A deep copy of the options: EngineOptions holds only owned values, so a copy shares
    // nothing with its source.
    [[nodiscard]] static EngineOptions clone(const EngineOptions& options) { return options; }
};

inline constexpr std::string_view kLazyNeedsConsent = "layout_strategy=lazy requires accept_lazy_layout_cost(true)";
inline constexpr std::string_view kLazyNeedsPasses = "layout_strategy=lazy requires lazy_max_passes >= 2";
inline constexpr std::string_view kLazyNeedsBudget = "layout_strategy=lazy requires lazy_budget_ms > 0";

// Builds the engine state from the options, in a fixed order; the first failure ends the build
// and drops everything it made. `previous` is the state being replaced by a rebuild: a log whose
// path has not changed is kept open instead of being truncated again.
[[nodiscard]] Result<BuiltEngine, EngineError> build_engine(EngineOptions options,
                                                            const BuiltEngine* previous = nullptr);

// Builds the engine for freshly parsed options (no logs to keep) and assembles the record with
// the default document CSS settings.
[[nodiscard]] Result<PdfEngine, EngineError> new_pdf_engine(EngineOptions options);

// Replaces the options, then builds from a copy of them. On failure the new options stay stored
// and the engine built before stays in use.
[[nodiscard]] Result<Unit, EngineError> rebuild_engine(PdfEngine& engine, EngineOptions options);

// The regular files directly inside a directory (symbolic links followed), in byte order of
// their file names; an unreadable directory or entry is skipped.
[[nodiscard]] std::vector<std::string> font_directory_files(const std::string& directory);

// The stylesheet assets' data in order, decoded as UTF-8 with each ill-formed subsequence
// replaced by U+FFFD, two line feeds between non-empty neighbours.
[[nodiscard]] std::string join_bundle_stylesheets(std::span<const assets::Asset> bundle);

// The bytes as UTF-8 text, each maximal ill-formed subsequence (Unicode, section 3.9) as U+FFFD.
[[nodiscard]] std::string utf8_replacing_invalid(std::string_view bytes);

}  // namespace qm::engine
