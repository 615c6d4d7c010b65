#include "story/engine_attributes.h"

#include "base/keyword_text.h"
#include "base/utf8.h"
#include "layout/running_element_marker.h"
#include "story/dom_text.h"
#include "story/text_filters.h"

namespace qm::story {

bool attribute_value_is_true(std::string_view value) {
    const std::string lower = ascii_lowercase(trim_white_space(value));
    return lower.empty() || lower == "1" || lower == "on" || lower == "yes" || lower == "true";
}

std::string collapse_unicode_white_space(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool pending_space = false;
    for (std::size_t i = 0; i < text.size();) {
        const DecodedCodePoint cp = decode_utf8_lossy_at(text, i);
        if (is_unicode_white_space(cp.code_point)) {
            pending_space = !out.empty();
        } else {
            if (pending_space) out.push_back(' ');
            pending_space = false;
            out.append(text.substr(i, cp.length));
        }
        i += cp.length;
    }
    return out;
}

layout::MetadataPairs named_string_pairs(const html::NodeRef& element, const style::ComputedStyle& style) {
    layout::MetadataPairs pairs;
    for (const style::StringSetEntry& entry : style.string_set.value_or_default()) {
        std::string value;
        switch (entry.source) {
            case style::StringSetEntry::Source::String: value = entry.text; break;
            case style::StringSetEntry::Source::Attr:
                if (std::optional<std::string_view> attribute = element->attribute(entry.text)) value = *attribute;
                break;
            case style::StringSetEntry::Source::Content: html::Node::text_content(element, value); break;
        }
        pairs.emplace_back(std::string(layout::kMetaNamedStringPrefix) + entry.name, collapse_unicode_white_space(value));
    }
    return pairs;
}

std::optional<std::string> screen_reader_only_text(const html::NodeRef& element, const style::ComputedStyle& style) {
    const std::optional<std::string_view> flag = element->attribute("data-qm-a11y-only");
    if (!flag || !attribute_value_is_true(*flag)) return std::nullopt;
    std::string raw;
    collect_text_content(element, raw);
    std::string text = collapse_unicode_white_space(process_white_space(raw, style.white_space, true));
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace qm::story
