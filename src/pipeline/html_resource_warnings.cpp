#include "pipeline/html_resource_warnings.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <span>
#include <utility>

#include "base/keyword_text.h"
#include "base/panic.h"
#include "html/dom.h"
#include "html/dom_query.h"
#include "trace/event_log.h"
#include "trace/json_line.h"

namespace qm::pipeline {
namespace {

using html::Node;
using html::NodeRef;

constexpr std::string_view kStylesheetMessage =
    "HTML <link rel=\"stylesheet\"> detected. QuillMark ignores external CSS in HTML; use AssetBundle and "
    "engine.register_bundle(bundle).";
constexpr std::string_view kFontPreloadMessage =
    "HTML font preload detected. QuillMark does not resolve font preloads in HTML; register fonts via AssetBundle.";
constexpr std::string_view kScriptMessage =
    "HTML <script src=...> detected. QuillMark does not execute JS; remove scripts or precompute markup.";
// Shown in full on standard error; the event keeps every detail.
constexpr std::size_t kShownDetails = 3;

bool contains(std::string_view text, std::string_view needle) { return text.find(needle) != std::string_view::npos; }

std::string attribute_or_empty(const NodeRef& element, std::string_view name) {
    return std::string(element->attribute(name).value_or(std::string_view()));
}

std::vector<NodeRef> query(const NodeRef& document, std::string_view selector) {
    auto found = html::query_selector_all(document, selector);
    // The selectors are fixed texts that the query language reads.
    QM_VERIFY(found.is_ok());
    return std::move(found).value();
}

bool is_font_preload(const NodeRef& link, std::string_view rel) {
    if (!contains(rel, "preload") && !contains(rel, "prefetch")) return false;
    const std::string as = ascii_lowercase(attribute_or_empty(link, "as"));
    const std::string type = ascii_lowercase(attribute_or_empty(link, "type"));
    return as == "font" || type.starts_with("font/");
}

struct StyleBlocks {
    std::size_t count = 0;
    bool has_import = false;
};

// <style> elements outside SVG: one walk with the SVG state on the stack keeps it linear in
// the document, however deep.
StyleBlocks find_style_blocks(const NodeRef& document) {
    StyleBlocks blocks;
    std::vector<std::pair<NodeRef, bool>> stack;
    const std::span<const NodeRef> top = document->child_handles();
    for (auto it = top.rbegin(); it != top.rend(); ++it) stack.emplace_back(*it, false);
    std::string text;
    while (!stack.empty()) {
        auto [node, inside_svg] = std::move(stack.back());
        stack.pop_back();
        if (!node->is_element()) continue;
        const bool in_svg = inside_svg || node->is_element_named("svg");
        if (!in_svg && node->is_element_named("style")) {
            ++blocks.count;
            text.clear();
            Node::text_content(node, text);
            blocks.has_import = blocks.has_import || contains(text, "@import");
        }
        const std::span<const NodeRef> children = node->child_handles();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.emplace_back(*it, in_svg);
    }
    return blocks;
}

}  // namespace

std::vector<HtmlAssetWarning> find_html_resource_warnings(const NodeRef& document, bool caller_css) {
    std::vector<HtmlAssetWarning> warnings;

    std::vector<std::string> stylesheets;
    std::vector<std::string> font_preloads;
    for (const NodeRef& link : query(document, "link[rel][href]")) {
        const std::string rel = ascii_lowercase(attribute_or_empty(link, "rel"));
        if (contains(rel, "stylesheet")) {
            stylesheets.push_back(attribute_or_empty(link, "href"));
        } else if (is_font_preload(link, rel)) {
            font_preloads.push_back(attribute_or_empty(link, "href"));
        }
    }
    if (!stylesheets.empty()) {
        warnings.push_back({"stylesheet", std::string(kStylesheetMessage), std::move(stylesheets)});
    }
    if (!font_preloads.empty()) {
        warnings.push_back({"font-preload", std::string(kFontPreloadMessage), std::move(font_preloads)});
    }

    const StyleBlocks blocks = find_style_blocks(document);
    if (blocks.count > 0) {
        // A caller who passed CSS already did what the hint would ask.
        std::string message = "HTML contains " + std::to_string(blocks.count) +
                              " <style> block(s). QuillMark ignores embedded CSS in HTML; " +
                              (caller_css ? "only the CSS passed with the call applies." : "use AssetBundle instead.");
        if (blocks.has_import) message += " Detected @import which will be ignored.";
        warnings.push_back({"style-tag", std::move(message), {}});
    }

    std::vector<std::string> scripts;
    for (const NodeRef& script : query(document, "script[src]")) scripts.push_back(attribute_or_empty(script, "src"));
    if (!scripts.empty()) warnings.push_back({"script", std::string(kScriptMessage), std::move(scripts)});
    return warnings;
}

std::string html_asset_warning_text(std::size_t doc_id, const HtmlAssetWarning& warning) {
    std::string line = "[quillmark][assets] doc " + std::to_string(doc_id) + ": " + warning.message;
    if (warning.details.empty()) return line;
    line += " (";
    const std::size_t shown = std::min(warning.details.size(), kShownDetails);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) line += ", ";
        line += warning.details[i];
    }
    if (warning.details.size() > kShownDetails) line += ", ...";
    line += ')';
    return line;
}

std::string html_asset_warning_event(std::size_t doc_id, const HtmlAssetWarning& warning) {
    return trace::JsonLine("jit.html_asset_warning")
        .number("doc_id", doc_id)
        .text("kind", warning.kind)
        .text("message", warning.message)
        .raw("details", trace::json_string_array(warning.details))
        .finish();
}

void check_html_resources(trace::EventLog* jit_log, std::size_t doc_id, const NodeRef& document, bool caller_css) {
    for (const HtmlAssetWarning& warning : find_html_resource_warnings(document, caller_css)) {
        std::string line = html_asset_warning_text(doc_id, warning);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
        if (jit_log != nullptr) jit_log->write_line(html_asset_warning_event(doc_id, warning));
    }
}

}  // namespace qm::pipeline
