#include "svg/inline_svg.h"

#include <cmath>
#include <optional>
#include <vector>

#include "base/keyword_text.h"
#include "css/declarations.h"
#include "svg/cascade.h"
#include "svg/scalars.h"
#include "svg/xml.h"

namespace qm::svg {

namespace {

constexpr std::string_view kSvgNamespace = "http://www.w3.org/2000/svg";

void append_escaped_text(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
}

void append_attribute(std::string& out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    append_escaped_attribute(out, value);
    out += '"';
}

// The declarations of a style attribute without its opacity ones, or nothing when it has none
// (or does not parse, when the drawing reads nothing of it either).
std::optional<std::string> style_without_opacity(std::string_view text) {
    if (text.size() > kMaxSvgStyleText) return std::nullopt;
    const auto declarations = css::parse_declaration_block(text);
    if (declarations.is_err()) return std::nullopt;
    bool dropped = false;
    std::string kept;
    for (const css::Declaration& declaration : declarations.value()) {
        if (ascii_equal_ignore_case(declaration.name, "opacity")) {
            dropped = true;
            continue;
        }
        kept += declaration.name;
        kept += ": ";
        kept += declaration.value;
        kept += declaration.important != 0 ? " !important; " : "; ";
    }
    if (!dropped) return std::nullopt;
    return kept;
}

// `root_box`: the element is the root of a drawing that an HTML box holds.
void append_start_tag(std::string& out, const html::Node& element, const DocumentSvgStyles* document_styles,
                      std::string_view inherited_declarations, bool root_box) {
    out += '<';
    out += element.local_name();
    bool has_xmlns = false;
    for (const auto& [name, value] : element.attributes()) {
        if (ascii_equal_ignore_case(name, "xmlns")) has_xmlns = true;
        if (!is_xml_name(name) || name == kDocumentStyleAttribute || name == kInheritedStyleAttribute) continue;
        if (root_box && name == "style")
            if (const auto kept = style_without_opacity(value)) {
                append_attribute(out, name, *kept);
                continue;
            }
        append_attribute(out, name, value);
    }
    if (document_styles != nullptr)
        if (const auto found = document_styles->find(&element); found != document_styles->end())
            append_attribute(out, kDocumentStyleAttribute, found->second);
    if (!inherited_declarations.empty()) append_attribute(out, kInheritedStyleAttribute, inherited_declarations);
    if (!has_xmlns && ascii_equal_ignore_case(element.local_name(), "svg")) {
        out += " xmlns=\"";
        out += kSvgNamespace;
        out += '"';
    }
    out += '>';
}

bool is_ascii_separator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ','; }

}  // namespace

void append_escaped_attribute(std::string& out, std::string_view value) {
    for (char c : value) {
        switch (c) {
            case '"': out += "&quot;"; break;
            case '&': out += "&amp;"; break;
            case '\'': out += "&apos;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
}

void serialize_inline_svg(const html::NodeRef& node, std::string& out, const DocumentSvgStyles* document_styles,
                          std::string_view inherited_declarations, bool root_is_a_box) {
    // An explicit stack: the DOM may be nested deeper than the call stack allows.
    struct Frame {
        html::NodeRef node;
        std::vector<html::NodeRef> children;
        std::size_t next = 0;
    };
    std::vector<Frame> stack;
    auto enter = [&](const html::NodeRef& entered) {
        if (entered->is_text()) {
            append_escaped_text(out, entered->text());
        } else if (entered->is_element()) {
            const bool root = stack.empty();
            append_start_tag(out, *entered, document_styles, root ? inherited_declarations : std::string_view{},
                             root && root_is_a_box);
            stack.push_back(Frame{entered, html::Node::children(entered)});
        }
    };
    enter(node);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next < frame.children.size()) {
            const html::NodeRef child = frame.children[frame.next++];
            enter(child);
            continue;
        }
        out += "</";
        out += frame.node->local_name();
        out += '>';
        stack.pop_back();
    }
}

std::optional<canvas::Pt> parse_html_length_attr(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    std::string_view value = *text;
    while (value.ends_with("px")) value.remove_suffix(2);
    const auto number = parse_svg_float(trim_white_space(value));
    if (!number) return std::nullopt;
    return canvas::pt_from_f32(*number * 0.75f);
}

std::optional<SvgSize> parse_viewbox_size(std::optional<std::string_view> text) {
    if (!text || trim_white_space(*text).empty()) return std::nullopt;
    std::vector<float> numbers;
    std::string_view rest = *text;
    while (!rest.empty() && numbers.size() < 4) {
        std::size_t start = 0;
        while (start < rest.size() && is_ascii_separator(rest[start])) ++start;
        std::size_t end = start;
        while (end < rest.size() && !is_ascii_separator(rest[end])) ++end;
        if (end > start)
            if (const auto number = parse_svg_float(rest.substr(start, end - start))) numbers.push_back(*number);
        rest.remove_prefix(end);
    }
    if (numbers.size() < 4) return std::nullopt;
    const float width = numbers[2], height = numbers[3];
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) return std::nullopt;
    return SvgSize{canvas::pt_from_f32(width * 0.75f), canvas::pt_from_f32(height * 0.75f)};
}

std::optional<SvgSize> svg_intrinsic_size(std::string_view text) {
    const auto parsed = parse_xml_document(text);
    if (parsed.is_err()) return std::nullopt;
    const XmlDocument& doc = parsed.value();
    std::optional<std::size_t> root;
    for (std::size_t i = 0; i < doc.elements.size() && !root; ++i)
        if (ascii_equal_ignore_case(xml_local_name(doc, i), "svg")) root = i;
    if (!root) return std::nullopt;
    // The root's size is a length in any absolute unit, a number alone counting as pixels.
    const auto length = [&](std::string_view name) -> std::optional<canvas::Pt> {
        const auto text = xml_attribute(doc, *root, name);
        const auto pixels = text ? parse_svg_unit_number(*text) : std::nullopt;
        return pixels ? std::optional(canvas::pt_from_f32(*pixels * 0.75f)) : std::nullopt;
    };
    const auto width = length("width");
    const auto height = length("height");
    const auto view_box = parse_viewbox_size(xml_attribute_either(doc, *root, "viewBox", "viewbox"));
    if (width && height) return SvgSize{*width, *height};
    if (!width && !height) return view_box;
    if (!view_box || view_box->height <= canvas::Pt{}) return std::nullopt;
    const float ratio = canvas::pt_to_f32(view_box->width) / canvas::pt_to_f32(view_box->height);
    if (!(ratio > 0) || !std::isfinite(ratio)) return std::nullopt;
    if (width) return SvgSize{*width, canvas::pt_from_f32(canvas::pt_to_f32(*width) / ratio)};
    return SvgSize{canvas::pt_from_f32(ratio * canvas::pt_to_f32(*height)), *height};
}

}  // namespace qm::svg
