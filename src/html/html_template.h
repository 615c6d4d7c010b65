#pragma once
// Compiled HTML templates: an immutable copy of a DOM in which every bindable place is
// resolved to a slot index, shared by worker threads; each worker materialises a private DOM
// (an instance) from it and re-binds that for every row of data.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "html/dom.h"

namespace qm::html {

inline constexpr std::string_view kBindHtmlAttribute = "data-qm-bind-html";

// Slot name to slot index (the column of the bound data).
using SlotIndexMap = std::map<std::string, std::size_t, std::less<>>;

struct TemplateTextSegment {
    enum class Kind : std::uint8_t { Literal = 0, Slot = 1 };
    Kind kind = Kind::Literal;
    std::string text;       // Literal: never empty
    std::size_t slot = 0;   // Slot: the slot index

    static TemplateTextSegment literal(std::string text) { return {Kind::Literal, std::move(text), 0}; }
    static TemplateTextSegment slot_ref(std::size_t index) { return {Kind::Slot, {}, index}; }
    friend bool operator==(const TemplateTextSegment&, const TemplateTextSegment&) = default;
};

// Shared with atomic counts, so every instance on every thread may hold it.
using TemplateSegmentList = std::shared_ptr<const std::vector<TemplateTextSegment>>;

enum class HtmlTemplateKind : std::uint8_t {
    Element = 0,
    SlotElement = 1,
    DocumentNode = 2,
    Doctype = 3,
    Text = 4,
    Comment = 5,
};

struct HtmlTemplateNode {
    HtmlTemplateKind kind = HtmlTemplateKind::DocumentNode;
    std::string namespace_uri;                // Element, SlotElement
    std::string local_name;                   // Element, SlotElement
    AttributeMap attributes;                  // Element, SlotElement
    std::vector<HtmlTemplateNode> children;   // Element, SlotElement, DocumentNode
    std::size_t slot = 0;                     // SlotElement
    std::string text;                         // Text (placeholders included), Comment, Doctype name
    TemplateSegmentList segments;             // Text: null when the text holds no placeholder

    HtmlTemplateNode() = default;
    HtmlTemplateNode(HtmlTemplateNode&&) noexcept = default;
    HtmlTemplateNode& operator=(HtmlTemplateNode&&) noexcept = default;
    HtmlTemplateNode(const HtmlTemplateNode&) = delete;
    HtmlTemplateNode& operator=(const HtmlTemplateNode&) = delete;
    // Frees the subtree with an explicit stack.
    ~HtmlTemplateNode();

    std::size_t segment_count() const noexcept { return segments ? segments->size() : 0; }
};

struct TemplateTextSlot {
    NodeRef node;  // a Text node of the instance
    TemplateSegmentList segments;
    std::size_t segment_count = 0;
};

struct TemplateHtmlSlot {
    std::string name;  // the element's local name
    NodeRef node;
    std::size_t slot = 0;
};

// One worker's DOM made from a template, with its slots in document order.
struct HtmlTemplateInstance {
    std::vector<TemplateTextSlot> text_slots;
    std::vector<TemplateHtmlSlot> html_slots;
    std::string buffer;  // scratch space for the caller
    std::vector<std::shared_ptr<const std::string>> bound_values;
    NodeRef root;
};

// Lowers a DOM subtree. Every placeholder name and every trimmed data-qm-bind-html value of
// the subtree must be in `slots` (the caller collects them first).
HtmlTemplateNode lower_bind_html_slots(const NodeRef& node, const SlotIndexMap& slots);
// A fresh instance of a template root, with room for the given binding counts.
HtmlTemplateInstance instantiate_html_template(const HtmlTemplateNode& root, std::size_t text_binding_count,
                                               std::size_t html_binding_count);
// Builds the DOM of one template node and its subtree, recording the slots it meets.
NodeRef materialize_html_template(std::vector<TemplateTextSlot>& text_slots, const HtmlTemplateNode& node,
                                  std::vector<TemplateHtmlSlot>& html_slots);

}  // namespace qm::html
