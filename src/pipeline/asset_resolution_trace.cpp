#include "pipeline/asset_resolution_trace.h"

#include <map>

#include "assets/asset_filesystem_policy.h"
#include "base/numeric.h"
#include "base/panic.h"
#include "base/utf8.h"
#include "html/dom_query.h"
#include "html/tokenizer.h"
#include "pipeline/render_operations.h"
#include "svg/compiled.h"

namespace qm::pipeline {

namespace {

std::map<std::string, std::uint32_t, std::less<>> count_image_sources(std::string_view html) {
    const html::NodeRef document = html::parse_html_document(html);
    auto images = html::query_selector_all(document, "img[src]");
    // A fixed selector that the query language reads.
    QM_VERIFY(images.is_ok());
    std::map<std::string, std::uint32_t, std::less<>> sources;
    for (const html::NodeRef& image : images.value()) {
        std::uint32_t& count = sources[std::string(image->attribute("src").value_or(std::string_view()))];
        count = saturating_add(count, 1u);
    }
    return sources;
}

std::string_view render_outcome(const assets::AssetResolution& resolution, std::string_view content_kind,
                                bool rasterize_svg) {
    if (!resolution.success || resolution.detected_kind != assets::DetectedAssetKind::Svg) return content_kind;
    const std::string_view text(reinterpret_cast<const char*>(resolution.bytes.data()), resolution.bytes.size());
    if (!is_valid_utf8(text)) return content_kind;
    return rasterize_svg && svg::svg_requires_raster_fallback(text) ? "rasterized_svg" : "vector_svg";
}

}  // namespace

std::vector<ImageSourceTrace> trace_image_sources(const engine::PdfEngine& engine, std::string_view html) {
    const assets::ScopedAssetFilesystemPolicy scope(engine_file_policy(engine));
    std::vector<ImageSourceTrace> traces;
    for (const auto& [source, count] : count_image_sources(html)) {
        ImageSourceTrace trace{assets::resolve_asset_reference(engine.options.bundle_assets, source), {}, {}, count};
        trace.content_kind = assets::content_kind(trace.resolution);
        trace.render_outcome = render_outcome(trace.resolution, trace.content_kind, engine.built.settings.engine_flag_b);
        trace.resolution.bytes = {};
        traces.push_back(std::move(trace));
    }
    return traces;
}

}  // namespace qm::pipeline
