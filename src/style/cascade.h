#pragma once
// The element cascade: the computed style of an element, or of one of its pseudo-elements, from
// its parent's style and the compiled stylesheets. The matching rules' blocks are merged in
// cascade order (root-only leading blocks, the default stylesheet's normal rules, the
// presentational hints, the document's normal rules, the inline normal declarations, root-only
// trailing blocks, the document's important rules, the inline important declarations, the default
// stylesheet's important rules; rules of one origin by layer, specificity and source order, the
// layer order reversed among important ones), then the values held as var() text, font faces,
// font-relative lengths and border widths are finished. With an event log every element writes a
// "css.match" and a "css.computed" trace line.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "css/element_info.h"
#include "fonts/registry.h"
#include "style/computed_style.h"
#include "style/stylesheet_compiler.h"

namespace qm::trace {
class EventLog;
}

namespace qm::style {

// The compiled styles of a document and the environment of one render; only read while
// styles are computed, so one context serves every thread of a render.
class CascadeContext {
public:
    CascadeContext(std::shared_ptr<const CompiledStyles> styles, I32F32 default_font_size, Pt viewport_width,
                   Pt viewport_height, const fonts::FontRegistry* registry, trace::EventLog* event_log);

    const CompiledStyles& styles() const { return *styles_; }
    const CompiledStylesheet& stylesheet() const { return styles_->stylesheet; }
    I32F32 default_font_size() const { return default_font_size_; }
    Pt viewport_width() const { return viewport_width_; }
    Pt viewport_height() const { return viewport_height_; }
    const fonts::FontRegistry* registry() const { return registry_; }
    trace::EventLog* event_log() const { return event_log_; }
    // Every property at its initial value, registered custom properties included.
    const ComputedStyle& initial_style() const { return initial_style_; }

private:
    std::shared_ptr<const CompiledStyles> styles_;
    I32F32 default_font_size_;
    Pt viewport_width_;
    Pt viewport_height_;
    const fonts::FontRegistry* registry_;
    trace::EventLog* event_log_;
    ComputedStyle initial_style_;
};

// The initial style of a document: the parent style of its root element and the source of
// `all: initial`.
[[nodiscard]] ComputedStyle root_computed_style(const CascadeContext& context);

// The computed style of an element. `ancestors` are outermost first (empty for the root);
// `inline_style` is the element's style attribute, if any; `matched` the element's rules as
// matched_element_rules gives them, when the caller has them already (empty: matched here).
[[nodiscard]] ComputedStyle resolve_element_style(const CascadeContext& context, const css::ElementInfo& element,
                                                  const ComputedStyle& parent, std::optional<std::string_view> inline_style,
                                                  std::span<const css::ElementInfo> ancestors,
                                                  std::span<const CompiledStyleRule* const> matched = {});

// Whether the rule styles the element (or the pseudo-element asked for): its selector matches and
// its @container and @scope conditions hold.
[[nodiscard]] bool rule_applies(const CascadeContext& context, const CompiledStyleRule& rule,
                                const css::ElementInfo& element, std::span<const css::ElementInfo> ancestors,
                                css::PseudoElement pseudo);

// The normal rules that match an element, a null entry, then the important ones, each in
// cascade order. Elements that match the same rules, with the same parent style and nothing
// else that reaches their style (no style attribute, no attribute that a value reads), get the
// same computed style.
[[nodiscard]] std::vector<const CompiledStyleRule*> matched_element_rules(const CascadeContext& context,
                                                                        const css::ElementInfo& element,
                                                                        std::span<const css::ElementInfo> ancestors);

// The style of a pseudo-element, its originating element's style acting as the parent; nothing
// when the pseudo-element generates no box. `keep_marker` asks for a marker style even without
// declared content.
[[nodiscard]] std::optional<ComputedStyle> pseudo_element_style(const CascadeContext& context,
                                                                const css::ElementInfo& element,
                                                                const ComputedStyle& originating,
                                                                std::span<const css::ElementInfo> ancestors,
                                                                css::PseudoElement pseudo, bool keep_marker);

// "div#main.note.wide": the tag, "#" and the id, "." and each class.
[[nodiscard]] std::string element_label(const css::ElementInfo& element);

}  // namespace qm::style
