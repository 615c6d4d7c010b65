#pragma once
// Warnings about HTML references that a browser would follow and a render ignores: external
// stylesheets, font preloads, <style> blocks and scripts with a source. CSS, fonts and images
// come only from the caller, and no script runs; the render itself goes on unchanged.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "html/dom.h"
#include "trace/event_log.h"

namespace qm::pipeline {

struct HtmlAssetWarning {
    std::string kind;  // "stylesheet", "font-preload", "style-tag" or "script"
    std::string message;
    std::vector<std::string> details;  // the hrefs or srcs, in document order
    friend bool operator==(const HtmlAssetWarning&, const HtmlAssetWarning&) = default;
};

// At most one warning per kind, in the order stylesheet, font-preload, style-tag, script.
// `caller_css`: the call passed CSS of its own, so the style-tag hint does not ask for it.
[[nodiscard]] std::vector<HtmlAssetWarning> find_html_resource_warnings(const html::NodeRef& document,
                                                                       bool caller_css = false);

// "[quillmark][assets] doc {id}: {message}" and, with details, " (a, b, c, ...)" showing three.
[[nodiscard]] std::string html_asset_warning_text(std::size_t doc_id, const HtmlAssetWarning& warning);
// The "jit.html_asset_warning" line, every detail included.
[[nodiscard]] std::string html_asset_warning_event(std::size_t doc_id, const HtmlAssetWarning& warning);

// Writes each warning to standard error and, when the engine keeps one, to the JIT log.
void check_html_resources(trace::EventLog* jit_log, std::size_t doc_id, const html::NodeRef& document,
                          bool caller_css);

}  // namespace qm::pipeline
