// The tokenizer: one forward scan over the input, interleaved with the tree builder, which it
// asks at every step whether the current node holds raw text.
#include "html/tokenizer.h"

#include <algorithm>
#include <cstring>

#include "base/keyword_text.h"
#include "base/utf8.h"
#include "html/char_refs.h"
#include "html/tree_builder.h"

namespace qm::html {

namespace {

bool is_ascii_letter(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool starts_with_ignore_case(std::string_view text, std::size_t at, std::string_view prefix) noexcept {
    if (text.size() - at < prefix.size()) return false;
    return ascii_equal_ignore_case(text.substr(at, prefix.size()), prefix);
}

std::size_t find_from(std::string_view text, std::size_t from, std::string_view needle) noexcept {
    std::size_t found = text.find(needle, from);
    return found == std::string_view::npos ? text.size() : found;
}

std::size_t find_char_from(std::string_view text, std::size_t from, char c) noexcept {
    if (from >= text.size()) return text.size();
    const void* found = std::memchr(text.data() + from, c, text.size() - from);
    return found == nullptr ? text.size() : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
}

enum class RawKind { None, Raw, Escapable, Plaintext };

constexpr std::size_t kShortEndTagName = 32;

RawKind raw_kind_of(const Node& node) noexcept {
    const TagId tag = node.tag();
    if (tag == 0) return RawKind::None;
    const NamespaceId ns = node.namespace_id();
    if (ns != NamespaceId::Xhtml && ns != NamespaceId::Svg) return RawKind::None;
    const std::uint32_t flags = flags_of(tag);
    if (flags & tag_flags::kRawText) return RawKind::Raw;
    if (flags & tag_flags::kEscapableRawText) return RawKind::Escapable;
    if (flags & tag_flags::kPlaintext) return RawKind::Plaintext;
    return RawKind::None;
}

}  // namespace

bool is_tag_name_char(char c) noexcept {
    return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':' || c == '_';
}

bool is_html_whitespace(char c) noexcept {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool is_unicode_whitespace_only(std::string_view text) noexcept {
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            // ASCII bytes, the common case, need no decoding.
            if (!is_unicode_white_space(byte)) return false;
            ++i;
            continue;
        }
        const std::optional<DecodedCodePoint> decoded = decode_utf8_at(text, i);
        if (!decoded || !is_unicode_white_space(decoded->code_point)) return false;
        i += decoded->length;
    }
    return true;
}

std::optional<std::size_t> find_raw_text_end(std::string_view rest, std::string_view name) noexcept {
    std::size_t from = 0;
    while (from < rest.size()) {
        std::size_t lt = find_char_from(rest, from, '<');
        if (lt == rest.size()) return std::nullopt;
        std::size_t after = lt + 2 + name.size();
        if (lt + 1 < rest.size() && rest[lt + 1] == '/' && starts_with_ignore_case(rest, lt + 2, name) &&
            (after == rest.size() || rest[after] == '>' || is_html_whitespace(rest[after])))
            return lt;
        from = lt + 1;
    }
    return std::nullopt;
}

NodeRef parse_html_document(std::string_view html) {
    HtmlTreeBuilder builder(html);
    return builder.run();
}

NodeRef parse_html_document(std::string_view html, std::size_t max_open_elements) {
    HtmlTreeBuilder builder(html, std::min(max_open_elements, kMaxOpenElements));
    return builder.run();
}

NodeRef HtmlTreeBuilder::run() {
    while (pos_ < input_.size()) {
        if (step_raw_text()) continue;
        if (input_[pos_] != '<') {
            step_text();
            continue;
        }
        const char next = pos_ + 1 < input_.size() ? input_[pos_ + 1] : '\0';
        if (next == '!' && (step_cdata() || step_comment() || step_doctype() || step_bogus_comment())) continue;
        if (next == '?' && step_bogus_comment()) continue;
        if (next == '/' && step_end_tag()) continue;
        if (step_start_tag()) continue;
        emit_one_character();
    }
    NodeRef document = document_;
    truncate_open(0);
    while (!active_formatting_.empty()) remove_formatting_entry(active_formatting_.size() - 1);
    form_element_.reset();
    return document;
}

bool HtmlTreeBuilder::step_raw_text() {
    const NodeRef& current = current_node();
    if (current->tag() == 0) return false;
    RawKind kind = raw_kind_of(*current);
    if (kind == RawKind::None) return false;
    std::string_view rest = input_.substr(pos_);
    if (kind == RawKind::Plaintext) {
        text_buffer_.clear();
        append_normalized_html_text(text_buffer_, rest);
        pos_ = input_.size();
        insert_raw_text(text_buffer_);
        return true;
    }
    std::size_t end = find_raw_text_end(rest, current->local_name()).value_or(rest.size());
    if (end == 0) return false;
    std::string_view content = rest.substr(0, end);
    text_buffer_.clear();
    if (kind == RawKind::Escapable) {
        append_decoded_character_references(text_buffer_, content, false);
    } else {
        append_normalized_html_text(text_buffer_, content);
    }
    pos_ += end;
    insert_raw_text(text_buffer_);
    return true;
}

bool HtmlTreeBuilder::step_cdata() {
    if (input_.compare(pos_, 9, "<![CDATA[") != 0) return false;
    const NodeRef& current = current_node();
    if (!current->is_element() || current->namespace_id() == NamespaceId::Xhtml) return false;
    std::size_t start = pos_ + 9;
    std::size_t end = find_from(input_, start, "]]>");
    text_buffer_.clear();
    append_normalized_html_text(text_buffer_, input_.substr(start, end - start));
    pos_ = end == input_.size() ? end : end + 3;
    insert_raw_text(text_buffer_);
    return true;
}

bool HtmlTreeBuilder::step_comment() {
    if (input_.compare(pos_, 4, "<!--") != 0) return false;
    std::size_t start = pos_ + 4;
    std::size_t end = find_from(input_, start, "-->");
    pos_ = end == input_.size() ? end : end + 3;
    Node::append_child(current_node(), NodeRef::new_comment(normalize_html_text(input_.substr(start, end - start))));
    return true;
}

bool HtmlTreeBuilder::step_doctype() {
    if (!starts_with_ignore_case(input_, pos_, "<!doctype")) return false;
    std::size_t start = pos_ + 2;
    std::size_t end = find_char_from(input_, start, '>');
    pos_ = end == input_.size() ? end : end + 1;
    std::string_view declaration = trim_white_space(input_.substr(start, end - start));
    declaration.remove_prefix(7);  // the keyword, in whatever case it was written
    std::size_t i = 0;
    while (i < declaration.size() && is_html_whitespace(declaration[i])) ++i;
    std::size_t name_end = i;
    while (name_end < declaration.size() && !is_html_whitespace(declaration[name_end])) ++name_end;
    std::string name = name_end > i ? ascii_lowercase(declaration.substr(i, name_end - i)) : std::string("html");
    Node::insert_before(document_, html_, NodeRef::new_doctype(std::move(name)));
    return true;
}

bool HtmlTreeBuilder::step_bogus_comment() {
    if (input_.compare(pos_, 2, "<!") != 0 && input_.compare(pos_, 2, "<?") != 0) return false;
    std::size_t start = pos_ + 2;
    std::size_t end = find_char_from(input_, start, '>');
    pos_ = end == input_.size() ? end : end + 1;
    Node::append_child(current_node(), NodeRef::new_comment(normalize_html_text(input_.substr(start, end - start))));
    return true;
}

bool HtmlTreeBuilder::step_end_tag() {
    if (pos_ + 1 >= input_.size() || input_[pos_] != '<' || input_[pos_ + 1] != '/') return false;
    std::size_t i = pos_ + 2;
    while (i < input_.size() && is_html_whitespace(input_[i])) ++i;
    std::size_t name_start = i;
    while (i < input_.size() && is_tag_name_char(input_[i])) ++i;
    if (i == name_start) {
        emit_one_character();
        return true;
    }
    std::size_t gt = find_char_from(input_, i, '>');
    pos_ = gt == input_.size() ? gt : gt + 1;
    const std::string_view raw_name = input_.substr(name_start, i - name_start);
    // Names of known elements are short: lower-case them on the stack.
    if (raw_name.size() <= kShortEndTagName) {
        char lower[kShortEndTagName];
        for (std::size_t k = 0; k < raw_name.size(); ++k) lower[k] = ascii_lower(raw_name[k]);
        insert_end_tag(std::string_view(lower, raw_name.size()));
        return true;
    }
    insert_end_tag(ascii_lowercase(raw_name));
    return true;
}

bool HtmlTreeBuilder::step_start_tag() {
    if (input_[pos_] != '<' || pos_ + 1 >= input_.size() || !is_ascii_letter(input_[pos_ + 1])) return false;
    const std::string_view in = input_;
    std::size_t i = pos_ + 1;
    std::size_t name_start = i;
    while (i < in.size() && is_tag_name_char(in[i])) ++i;
    StartTagToken token;
    token.attributes = AttributeMap(AttributeMap::allocator_type(arena_));
    token.name = ascii_lowercase(in.substr(name_start, i - name_start));
    std::string attribute_name;
    std::string value;
    while (true) {
        while (i < in.size() && is_html_whitespace(in[i])) ++i;
        if (i >= in.size()) break;
        char c = in[i];
        if (c == '/') {
            if (i + 1 < in.size() && in[i + 1] == '>') {
                token.self_closing = true;
                i += 2;
                break;
            }
            ++i;
            continue;
        }
        if (c == '>') {
            ++i;
            break;
        }
        std::size_t attr_start = i;
        while (i < in.size() && !is_html_whitespace(in[i]) && in[i] != '/' && in[i] != '=' && in[i] != '>') ++i;
        if (i == attr_start) {
            ++i;  // a stray '=' where a name would start
            continue;
        }
        attribute_name.assign(in.substr(attr_start, i - attr_start));
        ascii_lower_in_place(attribute_name);
        while (i < in.size() && is_html_whitespace(in[i])) ++i;
        std::string_view raw_value;
        if (i < in.size() && in[i] == '=') {
            ++i;
            while (i < in.size() && is_html_whitespace(in[i])) ++i;
            if (i < in.size() && (in[i] == '"' || in[i] == '\'')) {
                char quote = in[i];
                std::size_t value_start = i + 1;
                std::size_t close = find_char_from(in, value_start, quote);
                raw_value = in.substr(value_start, close - value_start);
                i = close == in.size() ? close : close + 1;
            } else {
                std::size_t value_start = i;
                while (i < in.size() && !is_html_whitespace(in[i]) && in[i] != '>') ++i;
                raw_value = in.substr(value_start, i - value_start);
            }
        }
        auto at = token.attributes.lower_bound(attribute_name);
        if (at != token.attributes.end() && at->first == attribute_name) continue;
        if (is_plain_html_text(raw_value)) {
            token.attributes.emplace_hint(at, attribute_name, raw_value);
            continue;
        }
        value.clear();
        append_decoded_character_references(value, raw_value, true);
        token.attributes.emplace_hint(at, attribute_name, value);
    }
    pos_ = i;
    insert_start_tag(std::move(token));
    return true;
}

void HtmlTreeBuilder::step_text() {
    std::size_t end = find_char_from(input_, pos_, '<');
    std::string_view raw = input_.substr(pos_, end - pos_);
    pos_ = end;
    if (is_plain_html_text(raw)) {
        insert_character_text(raw);
        return;
    }
    text_buffer_.clear();
    append_decoded_character_references(text_buffer_, raw, false);
    insert_character_text(text_buffer_);
}

void HtmlTreeBuilder::emit_one_character() {
    std::string_view one = input_.substr(pos_, 1);
    ++pos_;
    insert_character_text(one);
}

void HtmlTreeBuilder::skip_template_contents() {
    std::size_t depth = 1;
    const std::string_view in = input_;
    while (true) {
        std::size_t lt = find_char_from(in, pos_, '<');
        if (lt == in.size()) {
            pos_ = in.size();
            return;
        }
        if (in.compare(lt, 4, "<!--") == 0) {
            std::size_t end = find_from(in, lt, "-->");
            pos_ = end == in.size() ? end : end + 3;
            continue;
        }
        bool is_end = lt + 1 < in.size() && in[lt + 1] == '/';
        std::size_t i = lt + (is_end ? 2 : 1);
        std::size_t name_start = i;
        while (i < in.size() && is_tag_name_char(in[i])) ++i;
        std::string_view name = in.substr(name_start, i - name_start);
        char quote = 0;
        while (i < in.size()) {
            char c = in[i];
            if (quote != 0) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
            ++i;
        }
        pos_ = i == in.size() ? i : i + 1;
        if (ascii_equal_ignore_case(name, "template")) {
            if (is_end) {
                if (--depth == 0) return;
            } else {
                ++depth;
            }
        } else if (!is_end && (ascii_equal_ignore_case(name, "script") || ascii_equal_ignore_case(name, "style"))) {
            std::optional<std::size_t> end = find_raw_text_end(in.substr(pos_), name);
            if (!end) {
                pos_ = in.size();
                return;
            }
            std::size_t gt = find_char_from(in, pos_ + *end, '>');
            pos_ = gt == in.size() ? gt : gt + 1;
        }
    }
}

}  // namespace qm::html
