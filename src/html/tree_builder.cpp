#include "html/tree_builder.h"

#include <algorithm>
#include <iterator>

#include "base/fnv1a.h"
#include "base/keyword_text.h"
#include "html/tokenizer.h"
#include "html/tree_builder_tags.h"

namespace qm::html {

namespace {

using namespace builder_tags;
using namespace tag_flags;

bool is_hidden_input(const StartTagToken& token) {
    if (token.tag != kInput) return false;
    auto it = token.attributes.find("type");
    return it != token.attributes.end() && ascii_equal_ignore_case(it->second, "hidden");
}

// FNV-1a over the name and attributes, with separators so that fields cannot run together.
std::uint64_t formatting_key(std::string_view name, const AttributeMap& attributes) noexcept {
    Fnv1a64 hash;
    auto mix = [&](std::string_view text) {
        hash.update(text);
        hash.update_byte(0xFF);
    };
    mix(name);
    for (const auto& [key, value] : attributes) {
        mix(key);
        mix(value);
    }
    return hash.digest();
}

std::size_t attribute_bytes(const AttributeMap& attributes) noexcept {
    std::size_t bytes = 0;
    for (const auto& [key, value] : attributes) bytes += key.size() + value.size();
    return bytes;
}

}  // namespace

HtmlTreeBuilder::HtmlTreeBuilder(std::string_view input, std::size_t max_open_elements)
    : input_(input),
      arena_(NodeArena::create()),
      max_open_elements_(max_open_elements),
      reopen_budget_(kMinReopenBudget + input.size() / kInputBytesPerReopen) {
    document_ = NodeRef::new_document(arena_);
    html_ = NodeRef::new_element(arena_, NamespaceId::Xhtml, kHtml, "html", {});
    head_ = NodeRef::new_element(arena_, NamespaceId::Xhtml, kHead, "head", {});
    body_ = NodeRef::new_element(arena_, NamespaceId::Xhtml, kBody, "body", {});
    Node::append_child(document_, html_);
    Node::append_child(html_, head_);
    Node::append_child(html_, body_);
    push_open(html_);
}

HtmlTreeBuilder::~HtmlTreeBuilder() {
    // The marks live in the nodes, which may outlive the builder.
    truncate_open(0);
    for (FormattingEntry& entry : active_formatting_) entry.node->formatting_marks_--;
    arena_->release();
}

const NodeRef& HtmlTreeBuilder::current_node() const {
    return open_elements_.empty() ? body_ : open_elements_.back();
}

void HtmlTreeBuilder::push_open(NodeRef element) {
    if (open_elements_.size() >= max_open_elements_) return;
    element->open_marks_++;
    open_tag_counts_[element->tag()]++;
    open_elements_.push_back(std::move(element));
}

void HtmlTreeBuilder::truncate_open(std::size_t length) {
    while (open_elements_.size() > length) {
        Node& node = *open_elements_.back();
        node.open_marks_--;
        open_tag_counts_[node.tag()]--;
        open_elements_.pop_back();
    }
}

bool HtmlTreeBuilder::has_open_html_tag(TagId tag) const {
    if (!has_open_tag(tag)) return false;
    for (const NodeRef& node : open_elements_)
        if (node->is_html_tag(tag)) return true;
    return false;
}

bool HtmlTreeBuilder::has_open_heading() const {
    static constexpr TagId kHeadings[] = {tag_id("h1"), tag_id("h2"), tag_id("h3"),
                                          tag_id("h4"), tag_id("h5"), tag_id("h6")};
    return std::any_of(std::begin(kHeadings), std::end(kHeadings), [&](TagId tag) { return has_open_tag(tag); });
}

bool HtmlTreeBuilder::in_select() const {
    if (!has_open_tag(kSelect)) return false;
    for (auto it = open_elements_.rbegin(); it != open_elements_.rend(); ++it) {
        if ((*it)->is_tag(kTemplate)) return false;
        if ((*it)->is_tag(kSelect)) return true;
    }
    return false;
}

bool HtmlTreeBuilder::body_has_content() const {
    for (const NodeRef& child : body_->children_) {
        if (child->kind() == NodeKind::Comment) continue;
        if (child->is_text() && is_unicode_whitespace_only(child->text())) continue;
        return true;
    }
    return false;
}

void HtmlTreeBuilder::append_text_merging(const NodeRef& node, std::string_view text) {
    if (text.empty()) return;
    if (!node->children_.empty() && node->children_.back()->is_text()) {
        node->children_.back()->append_text(text);
        return;
    }
    Node::append_child(node, NodeRef::new_text(arena_, text));
}

void HtmlTreeBuilder::insert_character_text(std::string_view text) {
    if (text.empty()) return;
    const bool blank = is_unicode_whitespace_only(text);
    if (mode_ != TreeMode::InBody) {
        if (blank) {
            insert_raw_text(text);
            return;
        }
        reset_to_body();
    }
    reconstruct_active_formatting();
    if (!blank && in_table_context()) {
        foster_parent_text(text);
        return;
    }
    insert_raw_text(text);
}

void HtmlTreeBuilder::insert_raw_text(std::string_view text) {
    const NodeRef& target = current_node();
    if (target->children_.empty() && !text.empty() && text.front() == '\n' &&
        (target->is_tag(kPre) || target->is_tag(kListing) || target->is_tag(kTextarea)))
        text.remove_prefix(1);
    append_text_merging(target, text);
}

void HtmlTreeBuilder::close_element(std::string_view name) {
    const TagId tag = lookup_tag(name);
    // Elements of names outside the tag table are counted under id 0.
    if (tag != 0 || !has_open_tag(0)) {
        close_tag(tag);
        return;
    }
    for (std::size_t k = open_elements_.size(); k-- > 0;) {
        if (!open_elements_[k]->is_element_named(name)) continue;
        truncate_open(mode_ == TreeMode::InBody ? std::max<std::size_t>(k, 1) : k);
        if (open_elements_.empty()) push_open(html_);
        return;
    }
}

// close_element for a known name: the same search, by id.
void HtmlTreeBuilder::close_tag(TagId tag) {
    if (tag == 0 || !has_open_tag(tag)) return;
    for (std::size_t k = open_elements_.size(); k-- > 0;) {
        if (!open_elements_[k]->is_tag(tag)) continue;
        truncate_open(mode_ == TreeMode::InBody ? std::max<std::size_t>(k, 1) : k);
        if (open_elements_.empty()) push_open(html_);
        return;
    }
}

void HtmlTreeBuilder::close_nearest_of(std::initializer_list<std::string_view> names) {
    // Most often none of them is open: skip the walk down the stack.
    if (std::none_of(names.begin(), names.end(), [&](std::string_view name) {
            const TagId tag = lookup_tag(name);
            return tag == 0 || has_open_tag(tag);
        }))
        return;
    for (std::size_t k = open_elements_.size(); k-- > 0;) {
        const NodeRef& node = open_elements_[k];
        for (std::string_view name : names) {
            if (node->is_element_named(name)) {
                close_element(name);
                return;
            }
        }
    }
}

void HtmlTreeBuilder::close_open_html_element(std::string_view name) {
    for (const NodeRef& node : open_elements_) {
        if (node->is_html_element_named(name)) {
            close_element(name);
            return;
        }
    }
}

void HtmlTreeBuilder::close_open_html_tag(TagId tag) {
    if (has_open_html_tag(tag)) close_tag(tag);
}

void HtmlTreeBuilder::reset_to_body() {
    mode_ = TreeMode::InBody;
    truncate_open(std::min<std::size_t>(open_elements_.size(), 1));
    if (open_elements_.empty() || open_elements_.front() != body_) push_open(body_);
}

void HtmlTreeBuilder::merge_missing_attributes(const NodeRef& element, const StartTagToken& token) {
    for (const auto& [name, value] : token.attributes) element->add_attribute_if_absent(name, value);
}

// Makes room for an entry equal to the token: at most three equal entries are kept, the
// earliest being dropped.
void HtmlTreeBuilder::add_formatting_entry_key(const StartTagToken& token) {
    const std::uint64_t key = formatting_key(token.name, token.attributes);
    auto it = formatting_key_counts_.find(key);
    if (it == formatting_key_counts_.end() || it->second < kMaxEqualFormattingEntries) return;
    // Same hash: count the entries that are really equal and drop the earliest when full.
    std::size_t equal = 0;
    std::optional<std::size_t> earliest;
    for (std::size_t i = 0; i < active_formatting_.size(); ++i) {
        const FormattingEntry& entry = active_formatting_[i];
        if (entry.key == key && entry.name == token.name && entry.node->attributes() == token.attributes) {
            if (!earliest) earliest = i;
            ++equal;
        }
    }
    if (equal >= kMaxEqualFormattingEntries) remove_formatting_entry(*earliest);
}

void HtmlTreeBuilder::add_formatting_entry(const NodeRef& element) {
    if (active_formatting_.size() >= kMaxFormattingEntries) remove_formatting_entry(0);
    const std::string_view name = element->local_name();
    const AttributeMap& attributes = element->attributes();
    const std::uint64_t key = formatting_key(name, attributes);
    formatting_key_counts_[key]++;
    element->formatting_marks_++;
    active_formatting_.push_back(FormattingEntry{std::string(name), NamespaceId::Xhtml, element, key});
}

void HtmlTreeBuilder::remove_formatting_entry(std::size_t index) {
    FormattingEntry& entry = active_formatting_[index];
    entry.node->formatting_marks_--;
    auto it = formatting_key_counts_.find(entry.key);
    if (it != formatting_key_counts_.end() && --it->second == 0) formatting_key_counts_.erase(it);
    active_formatting_.erase(active_formatting_.begin() + static_cast<std::ptrdiff_t>(index));
}

void HtmlTreeBuilder::drop_closed_formatting_entries() {
    for (std::size_t i = active_formatting_.size(); i-- > 0;)
        if (!is_open(active_formatting_[i].node)) remove_formatting_entry(i);
}

void HtmlTreeBuilder::reconstruct_active_formatting() {
    // Nothing can be re-opened: spare the walk over the list.
    if (open_elements_.size() >= max_open_elements_ || reopen_budget_ == 0) return;
    std::size_t first = active_formatting_.size();
    while (first > 0 && !is_open(active_formatting_[first - 1].node)) --first;
    for (std::size_t i = first; i < active_formatting_.size(); ++i) {
        // An element that could not be pushed would take no content and be made again for
        // every later run of text; leave the rest of the list for when the stack has room.
        FormattingEntry& entry = active_formatting_[i];
        const AttributeMap& attributes = entry.node->attributes();
        const std::size_t cost = 1 + attribute_bytes(attributes) / kReopenAttributeBytesPerUnit;
        if (open_elements_.size() >= max_open_elements_ || reopen_budget_ < cost) return;
        reopen_budget_ -= cost;
        NodeRef element = NodeRef::new_element(arena_, entry.namespace_id, entry.node->tag(), entry.name,
                                               AttributeMap(attributes, AttributeMap::allocator_type(arena_)));
        const Node* first = entry.node->reopened_from();
        element->element().extras_mut().reopened_from = first != nullptr ? first : entry.node.get();
        Node::append_child(current_node(), element);
        entry.node->formatting_marks_--;
        element->formatting_marks_++;
        entry.node = element;
        push_open(std::move(element));
    }
}

void HtmlTreeBuilder::pop_formatting_elements() {
    while (open_elements_.size() > 1 && open_elements_.back()->formatting_marks_ != 0) pop_open();
}

void HtmlTreeBuilder::close_formatting_element(std::string_view name) {
    for (std::size_t index = active_formatting_.size(); index-- > 0;) {
        if (!ascii_equal_ignore_case(active_formatting_[index].name, name)) continue;
        const NodeRef node = active_formatting_[index].node;
        if (is_open(node)) {
            for (std::size_t i = open_elements_.size(); i-- > 0;) {
                if (open_elements_[i] == node) {
                    truncate_open(i);
                    if (open_elements_.empty()) push_open(html_);
                    break;
                }
            }
        }
        remove_formatting_entry(index);
        return;
    }
    close_element(name);
}

void HtmlTreeBuilder::insert_start_tag(StartTagToken&& token) {
    token.tag = lookup_tag(token.name);
    while (true) {
        const TagId tag = token.tag;
        if (tag == kFrameset) {
            if (!has_open_html_tag(kFrameset)) {
                if (body_has_content()) return;
                if (std::optional<NodeRef> parent = Node::parent(body_)) Node::remove_child(*parent, body_);
                truncate_open(std::min<std::size_t>(open_elements_.size(), 1));
                mode_ = TreeMode::InBody;
            }
        } else if (tag == kHtml) {
            merge_missing_attributes(html_, token);
            return;
        } else if (tag == kHead) {
            if (mode_ == TreeMode::Initial && !head_seen_) {
                head_seen_ = true;
                truncate_open(std::min<std::size_t>(open_elements_.size(), 1));
                push_open(head_);
                merge_missing_attributes(head_, token);
            }
            return;
        } else if (tag == kBody) {
            reset_to_body();
            merge_missing_attributes(body_, token);
            return;
        }
        if (mode_ != TreeMode::InBody) {
            if (flags_of(tag) & kHeadElement) {
                truncate_open(std::min<std::size_t>(open_elements_.size(), 1));
                if (open_elements_.empty() || open_elements_.front() != head_) push_open(head_);
            } else {
                reset_to_body();
            }
        }
        if (in_select()) {
            if (tag == kOption || tag == kOptgroup || tag == kScript || tag == kTemplate) {
                // inserted below
            } else if (tag == kHr) {
                close_open_html_tag(kOption);
                close_open_html_tag(kOptgroup);
            } else if (tag == kInput || tag == kKeygen || tag == kTextarea) {
                const std::size_t before = open_elements_.size();
                close_tag(kSelect);
                if (open_elements_.size() >= before) return;
                continue;  // the same tag again, outside the select
            } else {
                if (tag == kSelect) close_tag(kSelect);
                return;
            }
        }
        const NamespaceId namespace_id = decide_namespace(token);
        if (namespace_id != NamespaceId::Xhtml) {
            insert_foreign_element(std::move(token), namespace_id);
            return;
        }
        insert_html_element(std::move(token));
        return;
    }
}

void HtmlTreeBuilder::insert_html_element(StartTagToken&& token) {
    if (token.tag == kImage) {
        token.name = "img";
        token.tag = kImg;
    }
    const TagId tag = token.tag;
    const std::uint32_t flags = flags_of(tag);
    if ((flags & kTableStructure) && !has_open_html_tag(kTable)) return;
    if (tag == kForm && form_element_) return;

    const bool paragraph_closing = flags & kClosesParagraph;
    if (paragraph_closing) pop_formatting_elements();
    if ((paragraph_closing || tag == kP) && has_open_html_tag(kP)) close_tag(kP);

    if (tag == kA || tag == kNobr) {
        for (const FormattingEntry& entry : active_formatting_) {
            if (entry.name == token.name) {
                close_formatting_element(token.name);
                break;
            }
        }
    } else if (tag == kLi) {
        for (std::size_t k = open_elements_.size(); has_open_tag(kLi) && k-- > 0;) {
            const TagId open = open_elements_[k]->tag();
            if (open == kLi) {
                close_tag(kLi);
                break;
            }
            if (open == kOl || open == kUl || open == kMenu || open == kHtml || open == kTable || open == kTemplate)
                break;
        }
    } else if (tag == kDd || tag == kDt) {
        close_nearest_of({"dt", "dd"});
    } else if (flags & kHeading) {
        close_nearest_of({"h1", "h2", "h3", "h4", "h5", "h6"});
    } else if (tag == kRp || tag == kRt) {
        close_nearest_of({"rp", "rt"});
    } else if (tag == kButton) {
        close_open_html_tag(kButton);
    } else if (tag == kOption) {
        close_open_html_tag(kOption);
    } else if (tag == kOptgroup) {
        close_open_html_tag(kOption);
        close_open_html_tag(kOptgroup);
    } else if (flags & kTableRule) {
        apply_table_start_rules(token);
    }

    const bool formatting = flags & kFormatting;
    if (formatting) reconstruct_active_formatting();

    const bool table_context = in_table_context();
    const bool foster = table_context && !(flags & kFosterExempt) && !is_hidden_input(token);
    if (formatting) add_formatting_entry_key(token);
    NodeRef element =
        NodeRef::new_element(arena_, NamespaceId::Xhtml, tag, std::move(token.name), std::move(token.attributes));
    if (foster) {
        foster_parent_element(element);
    } else {
        Node::append_child(current_node(), element);
    }

    if (formatting) add_formatting_entry(element);
    if (tag == kForm) form_element_ = element;
    if (tag == kTemplate) {
        skip_template_contents();
        return;
    }
    if ((flags & kVoid) || (tag == kForm && table_context)) return;
    push_open(std::move(element));
}

void HtmlTreeBuilder::insert_end_tag(std::string_view name) {
    const TagId tag = lookup_tag(name);
    if (tag == kBr) {
        insert_start_tag(StartTagToken{"br", {}, true, kBr});
        return;
    }
    if (in_select()) {
        if (tag == kOption) {
            if (current_node()->is_tag(kOption)) pop_open();
            return;
        }
        if (tag == kOptgroup) {
            if (current_node()->is_tag(kOption)) pop_open();
            if (current_node()->is_tag(kOptgroup)) pop_open();
            return;
        }
        if (tag == kSelect) {
            close_tag(kSelect);
            return;
        }
        // A script is allowed in a select; without this its end tag would be ignored and the
        // rest of the document would become script text.
        if (tag == kScript) {
            if (!open_elements_.empty() && current_node()->is_tag(kScript)) pop_open();
            return;
        }
        if (tag != kTemplate) return;
    }
    if (tag == kP) {
        if (!has_open_html_tag(kP)) insert_start_tag(StartTagToken{"p", {}, false, kP});
        close_tag(kP);
        return;
    }
    if (flags_of(tag) & kHeading) {
        if (!has_open_heading()) return;
        for (std::size_t k = open_elements_.size(); k-- > 0;) {
            const TagId open = open_elements_[k]->tag();
            if (flags_of(open) & kHeading) {
                close_tag(open);
                return;
            }
        }
        return;
    }
    if (tag == kHtml || tag == kBody) {
        truncate_open(std::min<std::size_t>(open_elements_.size(), 1));
        if (open_elements_.empty() || open_elements_.front() != body_) push_open(body_);
        mode_ = TreeMode::InBody;
        return;
    }
    if (tag == kHead) {
        truncate_open(std::min<std::size_t>(open_elements_.size(), 1));
        mode_ = TreeMode::AfterHead;
        return;
    }
    if (tag == kForm) {
        std::optional<NodeRef> form = std::move(form_element_);
        form_element_.reset();
        if (!form) return;
        for (std::size_t k = open_elements_.size(); k-- > 0;) {
            if (open_elements_[k] == *form) {
                (*form)->open_marks_--;
                open_tag_counts_[(*form)->tag()]--;
                open_elements_.erase(open_elements_.begin() + static_cast<std::ptrdiff_t>(k));
                break;
            }
        }
        if (open_elements_.empty()) push_open(html_);
        return;
    }
    if (flags_of(tag) & kFormatting) {
        close_formatting_element(name);
        return;
    }
    if (tag != 0) {
        close_tag(tag);
    } else {
        close_element(name);
    }
    if (tag == kTable || tag == kTbody || tag == kThead || tag == kTfoot) drop_closed_formatting_entries();
}

}  // namespace qm::html
