#pragma once
// The tree builder: a small rule set (three modes, one stack of open elements, one list of
// active formatting elements, simplified tables and foreign content) that places the
// tokenizer's events in the DOM. It never fails and reports nothing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "html/dom.h"

namespace qm::html {

// Open elements beyond this depth are not pushed: deeper content lands in the element at the
// cap, so every later stage may recurse over a parsed tree.
inline constexpr std::size_t kMaxOpenElements = 512;
// Equal entries (name and attributes) kept in the list of active formatting elements.
inline constexpr std::size_t kMaxEqualFormattingEntries = 3;
// Entries kept in the list of active formatting elements: a further one drops the oldest, as
// the equal-entry rule drops the earliest. Distinct formatting elements would otherwise grow the
// list with the input, and every reconstruction would scan it.
inline constexpr std::size_t kMaxFormattingEntries = 64;
// Formatting elements re-opened over one parse: this many plus one per kInputBytesPerReopen
// input bytes. Distinct formatting elements followed by many short paragraphs or cells would
// otherwise make up to 64 elements per paragraph; real documents stay far below it.
inline constexpr std::size_t kMinReopenBudget = 4096;
inline constexpr std::size_t kInputBytesPerReopen = 16;
// A re-opened element copies its attributes: each further this many bytes of names and values
// cost one more unit of the budget, so that copies of a large attribute stay linear too.
inline constexpr std::size_t kReopenAttributeBytesPerUnit = 16;

struct StartTagToken {
    std::string name;
    AttributeMap attributes;
    bool self_closing = false;
    TagId tag = 0;  // of `name`; filled in by the tree builder
};

enum class TreeMode : std::uint8_t { Initial = 0, AfterHead = 1, InBody = 2 };

// An entry of the list of active formatting elements. Its attributes are those of `node`: the
// parser never changes a formatting element's attributes, and a re-opened copy has the same.
struct FormattingEntry {
    std::string name;
    NamespaceId namespace_id = NamespaceId::Xhtml;  // entries are made for HTML elements only
    NodeRef node;
    std::uint64_t key = 0;  // hash of name and attributes, to find equal entries quickly
};

class HtmlTreeBuilder {
public:
    // Elements deeper than `max_open_elements` are not pushed (see kMaxOpenElements).
    explicit HtmlTreeBuilder(std::string_view input, std::size_t max_open_elements = kMaxOpenElements);
    HtmlTreeBuilder(const HtmlTreeBuilder&) = delete;
    HtmlTreeBuilder& operator=(const HtmlTreeBuilder&) = delete;
    ~HtmlTreeBuilder();

    // Runs the tokenizer loop over the whole input and returns the document node.
    NodeRef run();

    // Events from the tokenizer.
    void insert_character_text(std::string_view text);
    void insert_raw_text(std::string_view text);
    void emit_one_character();
    void insert_start_tag(StartTagToken&& token);
    void insert_end_tag(std::string_view name);

    // Tree-builder primitives, shared with the table and foreign-content rules.
    const NodeRef& current_node() const;
    void append_text_merging(const NodeRef& node, std::string_view text);
    void close_element(std::string_view name);
    void close_nearest_of(std::initializer_list<std::string_view> names);
    void close_open_html_element(std::string_view name);
    void reset_to_body();
    void reconstruct_active_formatting();
    void pop_formatting_elements();
    void close_formatting_element(std::string_view name);
    void merge_missing_attributes(const NodeRef& element, const StartTagToken& token);

    // Tables and foster parenting.
    bool in_table_context() const;
    std::optional<std::pair<std::optional<NodeRef>, NodeRef>> find_foster_table() const;
    void foster_parent_text(std::string_view text);
    void foster_parent_element(NodeRef element);
    void close_to_table_section();
    void ensure_table_row();
    void ensure_table_body();
    // Start-tag rules for table, caption, colgroup, col, sections, rows and cells.
    void apply_table_start_rules(const StartTagToken& token);

    // Foreign content: the namespace of a new element, and the insertion of foreign ones.
    NamespaceId decide_namespace(const StartTagToken& token);
    void insert_foreign_element(StartTagToken&& token, NamespaceId namespace_id);

private:
    // The tokenizer's steps (tokenizer.cpp).
    bool step_raw_text();
    bool step_cdata();
    bool step_comment();
    bool step_doctype();
    bool step_bogus_comment();
    bool step_end_tag();
    bool step_start_tag();
    void step_text();
    void skip_template_contents();

    bool has_open_tag(TagId tag) const { return open_tag_counts_[tag] != 0; }
    bool has_open_html_tag(TagId tag) const;
    bool has_open_heading() const;
    void close_tag(TagId tag);
    std::optional<std::size_t> nearest_table_index() const;
    bool in_select() const;
    bool body_has_content() const;
    void push_open(NodeRef element);
    void truncate_open(std::size_t length);
    void pop_open() { truncate_open(open_elements_.size() - 1); }
    bool is_open(const NodeRef& node) const { return node->open_marks_ != 0; }
    void add_formatting_entry_key(const StartTagToken& token);
    void add_formatting_entry(const NodeRef& element);
    void remove_formatting_entry(std::size_t index);
    void drop_closed_formatting_entries();
    void insert_html_element(StartTagToken&& token);
    void close_open_html_tag(TagId tag);

    std::string_view input_;
    std::size_t pos_ = 0;
    // The pool of this parse's nodes; its blocks keep it alive after the builder is gone.
    NodeArena* arena_ = nullptr;
    std::vector<NodeRef> open_elements_;
    std::size_t max_open_elements_;
    std::deque<FormattingEntry> active_formatting_;  // oldest first; the oldest leaves first
    std::unordered_map<std::uint64_t, std::uint32_t> formatting_key_counts_;
    // Open elements per tag id, so most stack searches can be skipped.
    std::array<std::uint32_t, kTagIdCount> open_tag_counts_{};
    NodeRef document_;
    NodeRef html_;
    NodeRef head_;
    NodeRef body_;
    std::optional<NodeRef> form_element_;
    bool head_seen_ = false;
    TreeMode mode_ = TreeMode::Initial;
    std::string text_buffer_;  // reused for decoded text runs
    std::size_t reopen_budget_ = 0;
};

}  // namespace qm::html
