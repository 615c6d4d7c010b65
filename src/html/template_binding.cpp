#include "html/template_binding.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>

#include "base/keyword_text.h"
#include "base/numeric.h"
#include "html/tokenizer.h"
#include "html/tree_builder.h"

namespace qm::html {

namespace {

constexpr const char* kReservedAttributeMessage =
    "trusted HTML binding content must not use the reserved data-quillmark-compiler-binding-root attribute";

std::string materialize_failure(std::string_view name) {
    return "failed to materialize <" + std::string(name) + "> HTML binding fragment";
}

// An optional '+', then one or more ASCII digits, without overflow.
std::optional<std::size_t> parse_slot_number(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::optional<std::size_t> value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = checked_mul(*value, 10);
        if (value) value = checked_add(*value, static_cast<std::size_t>(c - '0'));
        if (!value) return std::nullopt;
    }
    return value;
}

const std::string* cell(const BindingColumns& columns, std::size_t slot, std::size_t row) {
    if (slot >= columns.size() || row >= columns[slot].size()) return nullptr;
    return &columns[slot][row];
}

// The depth of the element that append_wrapper makes for a slot (html 1, body 2, ...).
std::size_t wrapper_depth(std::string_view name) {
    if (name == "td" || name == "th") return 6;
    if (name == "tr") return 5;
    if (name == "thead" || name == "tbody" || name == "tfoot" || name == "colgroup" || name == "optgroup") return 4;
    return 3;
}

std::size_t node_depth(const NodeRef& node) {
    std::size_t depth = 0;
    for (auto up = Node::parent(node); up; up = Node::parent(*up)) ++depth;
    return depth;
}

void append_wrapper(std::string& out, std::string_view name, std::size_t index, std::string_view content) {
    const std::string i = std::to_string(index);
    auto open = [&](std::string_view tag) {
        out += '<';
        out += tag;
        out += ' ';
        out += kBindingRootAttribute;
        out += "=\"";
        out += i;
        out += "\">";
    };
    auto close = [&](std::string_view tag) {
        out += "</";
        out += tag;
        out += '>';
    };
    if (name == "tr") {
        out += "<table><tbody>";
        open("tr");
        out += content;
        out += "</tr></tbody></table>";
    } else if (name == "td" || name == "th") {
        out += "<table><tbody><tr>";
        open(name);
        out += content;
        close(name);
        out += "</tr></tbody></table>";
    } else if (name == "table" || name == "select") {
        open(name);
        out += content;
        close(name);
    } else if (name == "thead" || name == "tbody" || name == "tfoot" || name == "colgroup") {
        out += "<table>";
        open(name);
        out += content;
        close(name);
        out += "</table>";
    } else if (name == "optgroup") {
        out += "<select>";
        open("optgroup");
        out += content;
        out += "</optgroup></select>";
    } else {
        open("div");
        out += content;
        out += "</div>";
    }
}

}  // namespace

namespace {

// Each HTML slot's fragment parsed in its wrapper: the nodes that become the slot's children.
Result<std::vector<std::vector<NodeRef>>, std::string> parse_slot_fragments(const HtmlTemplateInstance& instance,
                                                                           std::span<const std::string_view> texts) {
    const std::size_t slot_count = instance.html_slots.size();
    std::size_t reserve = 0;
    bool saturated = false;
    for (const std::string_view text : texts) {
        std::optional<std::size_t> sum = checked_add(reserve, text.size());
        if (sum) sum = checked_add(*sum, kWrapperBytesPerSlot);
        if (!sum) {
            saturated = true;
            break;
        }
        reserve = *sum;
    }
    std::string wrapper_text;
    if (!saturated) wrapper_text.reserve(reserve);
    // A fragment moves from its wrapper to the slot element: parsed no deeper than keeps every
    // slot's new subtree within the depth that later stages rely on.
    std::size_t max_depth = kMaxOpenElements;
    for (std::size_t i = 0; i < slot_count; ++i) {
        const std::string name = ascii_lowercase(instance.html_slots[i].name);
        append_wrapper(wrapper_text, name, i, texts[i]);
        const std::size_t slot_depth = std::min(node_depth(instance.html_slots[i].node), kMaxOpenElements);
        max_depth = std::min(max_depth, kMaxOpenElements - slot_depth + wrapper_depth(name));
    }

    NodeRef document = parse_html_document(wrapper_text, max_depth);
    std::vector<NodeRef> roots(slot_count);
    std::unordered_map<const Node*, std::size_t> root_index;
    std::vector<NodeRef> walk;
    dom_seed_with_children(walk, document);
    while (std::optional<NodeRef> node = dom_descendants_next(walk)) {
        if (!(*node)->is_element()) continue;
        std::optional<std::string_view> value = (*node)->attribute(kBindingRootAttribute);
        if (!value) continue;
        std::optional<std::size_t> index = parse_slot_number(*value);
        if (!index || *index >= slot_count || roots[*index]) return make_err(std::string(kReservedAttributeMessage));
        roots[*index] = *node;
        root_index.emplace(node->get(), *index);
    }
    // A fragment that leaves an element open can pull the next wrapper inside its own; its
    // nodes would then be spliced into two slots.
    std::vector<bool> holds_other(slot_count, false);
    for (std::size_t i = 0; i < slot_count; ++i) {
        if (!roots[i]) continue;
        for (std::optional<NodeRef> up = Node::parent(roots[i]); up; up = Node::parent(*up)) {
            auto found = root_index.find(up->get());
            if (found != root_index.end()) holds_other[found->second] = true;
        }
    }
    for (std::size_t i = 0; i < slot_count; ++i) {
        if (!roots[i] || holds_other[i]) return make_err(materialize_failure(instance.html_slots[i].name));
    }

    std::vector<std::vector<NodeRef>> fragments(slot_count);
    for (std::size_t i = 0; i < slot_count; ++i) fragments[i] = Node::take_children(roots[i]);
    return fragments;
}

// The texts of the fragment's text nodes in document order.
void append_fragment_texts(std::vector<std::shared_ptr<const std::string>>& out, const std::vector<NodeRef>& fragment) {
    std::vector<NodeRef> text_walk;
    for (auto it = fragment.rbegin(); it != fragment.rend(); ++it) text_walk.push_back(*it);
    while (std::optional<NodeRef> node = dom_descendants_next(text_walk))
        if ((*node)->is_text()) out.push_back(std::make_shared<const std::string>((*node)->text()));
}

}  // namespace

Result<Unit, std::string> bind_text_slots(HtmlTemplateInstance& instance, const BindingColumns& columns,
                                          std::size_t row) {
    // The caller promises a value for every slot; check it before anything changes.
    for (const TemplateTextSlot& slot : instance.text_slots) {
        for (const TemplateTextSegment& segment : *slot.segments) {
            if (segment.kind == TemplateTextSegment::Kind::Slot && cell(columns, segment.slot, row) == nullptr)
                return make_err("no bound value for slot " + std::to_string(segment.slot) + " in row " +
                                std::to_string(row));
        }
    }
    for (const TemplateHtmlSlot& slot : instance.html_slots) {
        if (cell(columns, slot.slot, row) == nullptr)
            return make_err("no bound value for slot " + std::to_string(slot.slot) + " in row " + std::to_string(row));
    }

    instance.bound_values.clear();
    for (const TemplateTextSlot& slot : instance.text_slots) {
        // Rebuilt in the node's own buffer, which keeps its capacity from row to row.
        slot.node->set_text({});
        for (const TemplateTextSegment& segment : *slot.segments) {
            if (segment.kind == TemplateTextSegment::Kind::Literal) {
                slot.node->append_text(segment.text);
            } else {
                slot.node->append_text(*cell(columns, segment.slot, row));
            }
        }
        instance.bound_values.push_back(std::make_shared<const std::string>(slot.node->text()));
    }
    return Unit{};
}

Result<Unit, std::string> bind_html_slots(HtmlTemplateInstance& instance, const BindingColumns& columns,
                                          std::size_t row) {
    if (instance.html_slots.empty()) return Unit{};
    std::vector<std::string_view> texts;
    for (const TemplateHtmlSlot& slot : instance.html_slots) texts.emplace_back(*cell(columns, slot.slot, row));
    std::vector<std::vector<NodeRef>> fragments = TRY(parse_slot_fragments(instance, texts));
    for (std::size_t i = 0; i < fragments.size(); ++i) {
        append_fragment_texts(instance.bound_values, fragments[i]);
        const NodeRef& target = instance.html_slots[i].node;
        Node::take_children(target);
        for (NodeRef& child : fragments[i]) Node::append_child(target, std::move(child));
    }
    return Unit{};
}

Result<Unit, std::string> parse_trusted_binding_fragment(HtmlTemplateInstance& instance, const BindingColumns& columns,
                                                         std::size_t row) {
    TRY(bind_text_slots(instance, columns, row));
    return bind_html_slots(instance, columns, row);
}

Result<std::vector<std::shared_ptr<const std::string>>, std::string> html_fragment_texts(
    const HtmlTemplateInstance& instance, std::span<const std::string_view> fragments) {
    if (fragments.size() != instance.html_slots.size())
        return make_err(std::string("one HTML fragment per HTML slot is needed"));
    std::vector<std::shared_ptr<const std::string>> texts;
    for (const std::vector<NodeRef>& fragment : TRY(parse_slot_fragments(instance, fragments)))
        append_fragment_texts(texts, fragment);
    return texts;
}

}  // namespace qm::html
