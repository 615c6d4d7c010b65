#include "engine/engine_options.h"

#include <algorithm>
#include <tuple>

namespace qm::engine {

bool same_asset(const assets::Asset& a, const assets::Asset& b) {
    return a.name == b.name && a.data == b.data && a.source == b.source && a.trusted == b.trusted && a.kind == b.kind;
}

bool operator==(const EngineOptions& a, const EngineOptions& b) {
    const auto fields = [](const EngineOptions& o) {
        return std::tie(o.watermark, o.font_dirs, o.font_files, o.document_options, o.jit_log_path, o.perf_log_path,
                        o.header, o.footer, o.template_binding, o.header_html, o.page_size, o.page_margin,
                        o.lazy_max_passes, o.lazy_budget_ms, o.paginated_context, o.page_margins, o.page_margins_repeat_last,
                        o.page_size_given,
                        o.page_margin_given, o.engine_flag_a, o.engine_flag_b, o.font_registry_flag, o.perf_log,
                        o.layout_lazy, o.accept_lazy_layout_cost, o.jit_mode);
    };
    return fields(a) == fields(b) &&
           std::equal(a.bundle_assets.begin(), a.bundle_assets.end(), b.bundle_assets.begin(), b.bundle_assets.end(),
                      same_asset);
}

}  // namespace qm::engine
