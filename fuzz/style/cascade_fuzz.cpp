// Arbitrary CSS cascaded over a small fixed document: the input is the document's stylesheet
// (with a short default stylesheet before it); every element of html > body > (main.card#m >
// p.note + ul > li) and the pseudo-elements of p and li get a style, each from its parent's,
// with the trace on so that the signature and the trace texts run too. The bytes after the
// first NUL, when there is one, are the style attribute of p. A style or a refusal, never a
// crash.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "style/cascade.h"
#include "style/container_fields.h"
#include "style/stylesheet_compiler.h"
#include "trace/event_log.h"

namespace {

using qm::css::ElementInfo;

constexpr std::string_view kDefaults =
    "html,body,main,p,ul{display:block} li{display:list-item} body{margin:8px} p{margin:1em 0}"
    " @layer base{ul{padding-left:40px}}";

ElementInfo element(std::string tag, std::vector<std::string> classes = {}, std::optional<std::string> id = {}) {
    ElementInfo e;
    e.tag = std::move(tag);
    e.classes = std::move(classes);
    e.id = std::move(id);
    e.attributes.emplace("title", "fuzz");
    return e;
}

// The trace texts are built and written, then thrown away.
std::shared_ptr<qm::trace::EventLog> discarding_log() {
    auto opened = qm::trace::EventLog::open("/dev/null", qm::trace::EventLogKind::Jit);
    return opened.is_ok() ? std::move(opened).value() : nullptr;
}

// The element's style, its container fields filled for its descendants' container queries.
qm::style::ComputedStyle style_element(const qm::style::CascadeContext& context, ElementInfo& info,
                                       const qm::style::ComputedStyle& parent, std::vector<ElementInfo>& ancestors,
                                       std::optional<std::string_view> inline_style) {
    qm::style::ComputedStyle style = qm::style::resolve_element_style(context, info, parent, inline_style, ancestors);
    qm::style::set_container_fields(info, style, ancestors);
    for (const auto pseudo : {qm::css::PseudoElement::Before, qm::css::PseudoElement::After,
                              qm::css::PseudoElement::Marker, qm::css::PseudoElement::FirstLetter}) {
        (void)qm::style::pseudo_element_style(context, info, style, ancestors, pseudo, false);
    }
    ancestors.push_back(info);
    return style;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string_view css = input.substr(0, nul);
    std::optional<std::string_view> inline_style;
    if (nul != std::string_view::npos) inline_style = input.substr(nul + 1);

    static const std::shared_ptr<qm::trace::EventLog> log = discarding_log();
    qm::style::CompileContext compile;
    compile.event_log = log.get();
    compile.environment.width = qm::canvas::pt_from_f32(612);
    compile.environment.height = qm::canvas::pt_from_f32(792);
    const qm::style::CascadeContext context(qm::style::compile_document_styles(kDefaults, css, compile),
                                            qm::canvas::pt_from_f32(12).value, compile.environment.width,
                                            compile.environment.height, nullptr, log.get());

    std::vector<ElementInfo> ancestors;
    ElementInfo html = element("html");
    html.is_root = 1;
    const qm::style::ComputedStyle root_parent = qm::style::root_computed_style(context);
    const auto html_style = style_element(context, html, root_parent, ancestors, std::nullopt);
    ElementInfo body = element("body");
    const auto body_style = style_element(context, body, html_style, ancestors, std::nullopt);
    ElementInfo main = element("main", {"card"}, "m");
    const auto main_style = style_element(context, main, body_style, ancestors, std::nullopt);

    ElementInfo p = element("p", {"note", "wide"});
    p.child_count = 2;
    std::vector<ElementInfo> p_ancestors = ancestors;
    (void)style_element(context, p, main_style, p_ancestors, inline_style);

    ElementInfo ul = element("ul");
    ul.child_position = 2;
    ul.child_count = 2;
    ul.preceding_siblings = {p};
    const auto ul_style = style_element(context, ul, main_style, ancestors, std::nullopt);
    ElementInfo li = element("li");
    li.is_empty = 1;
    (void)style_element(context, li, ul_style, ancestors, std::nullopt);
    return 0;
}
