#include "engine/engine_build.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "assets/asset_table.h"
#include "base/free_memory.h"
#include "base/quoted_text.h"
#include "base/utf8.h"
#include "pdf/conformance_profile.h"
#include "text/shaper.h"

namespace qm::engine {
namespace {

Result<Unit, EngineError> check_lazy_layout(const EngineOptions& options) {
    if (!options.layout_lazy) return Unit{};
    if (!options.accept_lazy_layout_cost) return make_err(invalid_configuration(std::string(kLazyNeedsConsent)));
    if (options.lazy_max_passes < 2) return make_err(invalid_configuration(std::string(kLazyNeedsPasses)));
    const double budget = options.lazy_budget_ms;
    if (!std::isfinite(budget) || !(budget > 0.0)) return make_err(invalid_configuration(std::string(kLazyNeedsBudget)));
    return Unit{};
}

// The length of the maximal prefix of a well-formed sequence starting at `bytes[0]`, which is
// known not to start one; at least 1.
std::size_t ill_formed_length(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    unsigned char low = 0x80, high = 0xBF;
    std::size_t continuations = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuations = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuations = 2;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuations = 3;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 1;
    }
    std::size_t length = 1;
    for (std::size_t i = 0; i < continuations && length < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[length]);
        if (byte < low || byte > high) break;
        ++length;
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

constexpr std::string_view kNotAFontFile = "not a font file (expected .ttf, .otf, .ttc or .otc)";

// A font file that gives no face, for the JIT log: a configured font the documents will miss.
assets::AssetProblem font_file_problem(const std::string& path, std::string reason) {
    return assets::AssetProblem{"FONT_FILE_UNUSABLE", utf8_replacing_invalid(path), "local_path", std::move(reason)};
}

// A file the caller named in font_files that gives no face is told on standard error: its text
// would otherwise fall back to other fonts without a word. Files found in a font directory stay
// silent; a directory holds other files too.
void warn_unusable_font_file(const assets::AssetProblem& problem) {
    const std::string line =
        "[quillmark][fonts] font_files entry " + quoted_text(problem.source_uri) + " is not used: " + problem.message + "\n";
    std::fputs(line.c_str(), stderr);
}

Result<std::shared_ptr<trace::EventLog>, EngineError> open_log(const std::string& path, trace::EventLogKind kind,
                                                               const std::shared_ptr<trace::EventLog>& previous) {
    if (previous && previous->path() == path && !previous->poisoned()) return previous;
    auto log = trace::EventLog::open(path, kind);
    if (log.is_err()) {
        const std::error_code& error = log.error();
        IoError io = error.category() == std::system_category() ? IoError::from_os_code(error.value())
                                                                : IoError::other(error.message());
        return make_err(EngineError{Io{std::move(io).at(path)}});
    }
    return std::move(log).value();
}

EngineSettings copy_settings(EngineOptions& options) {
    EngineSettings settings;
    settings.document_options = std::move(options.document_options);
    settings.page_size = options.page_size;
    settings.page_margin = options.page_margin;
    settings.page_margin_overrides = std::move(options.page_margins);
    settings.page_margin_overrides_repeat_last = options.page_margins_repeat_last;
    settings.lock_page_size = options.page_size_given;
    settings.lock_margins = options.page_margin_given;
    settings.header_text = std::move(options.header);
    settings.footer_text = std::move(options.footer);
    settings.header_html = std::move(options.header_html);
    settings.watermark = std::move(options.watermark);
    settings.paginated_context = std::move(options.paginated_context);
    settings.template_binding = std::move(options.template_binding);
    settings.layout_lazy = options.layout_lazy;
    settings.layout_max_passes = options.lazy_max_passes;
    settings.layout_budget_ms = options.lazy_budget_ms;
    settings.jit_mode = options.jit_mode;
    settings.engine_flag_a = options.engine_flag_a;
    settings.engine_flag_b = options.engine_flag_b;
    return settings;
}

}  // namespace

std::string utf8_replacing_invalid(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        if (const auto decoded = decode_utf8_at(bytes, offset)) {
            out.append(bytes.substr(offset, decoded->length));
            offset += decoded->length;
        } else {
            out.append("\xEF\xBF\xBD");
            offset += ill_formed_length(bytes.substr(offset));
        }
    }
    return out;
}

std::string join_bundle_stylesheets(std::span<const assets::Asset> bundle) {
    std::string text;
    for (const assets::Asset& asset : bundle) {
        if (asset.kind != assets::AssetKind::Css) continue;
        if (!text.empty()) text.append("\n\n");
        text.append(utf8_replacing_invalid(
            std::string_view(reinterpret_cast<const char*>(asset.data.data()), asset.data.size())));
    }
    return text;
}

std::vector<std::string> font_directory_files(const std::string& directory) {
    namespace fs = std::filesystem;
    std::vector<std::pair<std::string, std::string>> files;  // (file name, path)
    std::error_code ec;
    fs::directory_iterator it(directory, ec);
    if (ec) return {};
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        std::error_code status_ec;
        if (!fs::is_regular_file(it->path(), status_ec) || status_ec) continue;
        files.emplace_back(it->path().filename().string(), it->path().string());
    }
    // Sorted so that which face wins a family does not depend on the file system's order.
    std::sort(files.begin(), files.end());
    std::vector<std::string> paths;
    paths.reserve(files.size());
    for (auto& file : files) paths.push_back(std::move(file.second));
    return paths;
}

Result<BuiltEngine, EngineError> build_engine(EngineOptions options, const BuiltEngine* previous) {
    TRY(check_lazy_layout(options));
    map_large_blocks_apart();
    if (auto valid = pdf::validate_profile_options(options.document_options); valid.is_err()) {
        return make_err(invalid_configuration(std::move(valid).error().message));
    }

    auto registry = std::make_shared<fonts::FontRegistry>();
    registry->shape_beyond_width_table = options.font_registry_flag;
    registry->shape_text_run = text::shape_text_run;
    registry->shape_line_words = text::shape_line_words;
    // Other files of a font directory are passed over; a font file that gives no face, and a
    // configured file that is no font file at all, are reported once the JIT log is open.
    std::vector<assets::AssetProblem> font_problems;
    for (const std::string& directory : options.font_dirs) {
        for (const std::string& path : font_directory_files(directory)) {
            auto registered = fonts::register_font_file_checked(*registry, path, fonts::FontSourceKind::FontDirectoryFile);
            if (registered.is_err()) font_problems.push_back(font_file_problem(path, std::move(registered).error()));
        }
    }
    for (const std::string& path : options.font_files) {
        auto registered = fonts::register_font_file_checked(*registry, path, fonts::FontSourceKind::ConfiguredFontFile);
        if (registered.is_ok() && registered.value() != fonts::FontFileOutcome::NotAFontFile) continue;
        font_problems.push_back(font_file_problem(
            path, registered.is_err() ? std::move(registered).error() : std::string(kNotAFontFile)));
        // A rebuild for a changed document setting names the same files again.
        if (previous == nullptr) warn_unusable_font_file(font_problems.back());
    }
    for (const assets::Asset& asset : options.bundle_assets) {
        if (asset.kind != assets::AssetKind::Font) continue;
        auto registered = fonts::register_font_data(*registry, asset.data, asset.name, fonts::FontSourceKind::FontAsset);
        if (registered.is_err()) return make_err(EngineError{AssetFailure{std::move(registered).error()}});
    }

    BuiltEngine built;
    built.extra_stylesheet = std::make_shared<const std::string>(join_bundle_stylesheets(options.bundle_assets));
    if (options.jit_log_path) {
        const std::shared_ptr<trace::EventLog> kept = previous != nullptr ? previous->jit_log : nullptr;
        built.jit_log = TRY(open_log(*options.jit_log_path, trace::EventLogKind::Jit, kept));
        // A log kept from the build before already holds these.
        if (built.jit_log != kept) assets::report_asset_problems(font_problems, *built.jit_log, std::nullopt);
    }
    if (options.perf_log_path || options.perf_log) {
        const std::string path = options.perf_log_path.value_or(std::string(kDefaultPerfLogPath));
        built.perf_log = TRY(open_log(path, trace::EventLogKind::Performance,
                                      previous != nullptr ? previous->perf_log : nullptr));
    }
    built.font_registry = std::move(registry);
    built.css_cache = std::make_shared<CssCache>();
    built.settings = copy_settings(options);
    return built;
}

Result<PdfEngine, EngineError> new_pdf_engine(EngineOptions options) {
    BuiltEngine built = TRY(build_engine(PdfEngine::clone(options)));
    return PdfEngine{std::move(built), std::move(options), DocumentCssSettings{}};
}

Result<Unit, EngineError> rebuild_engine(PdfEngine& engine, EngineOptions options) {
    engine.options = std::move(options);
    BuiltEngine built = TRY(build_engine(PdfEngine::clone(engine.options), &engine.built));
    engine.built = std::move(built);
    return Unit{};
}

}  // namespace qm::engine
