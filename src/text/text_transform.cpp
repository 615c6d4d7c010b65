#include "text/text_transform.h"

#include <algorithm>
#include <iterator>

#include "fonts/font_text.h"
#include "text/unicode_case.h"

namespace qm::text {

TransformedText::TransformedText(std::string_view source, TextTransformCode code) {
    text_.reserve(source.size());
    boundaries_.reserve(source.size() + 1);
    bool word_start = true;
    fonts::for_each_char(source, [&](char32_t c, std::size_t at, std::size_t length) {
        boundaries_.push_back(Boundary{at, text_.size()});
        const bool upper = code == TextTransformCode::Upper || (code == TextTransformCode::Capitalize && word_start);
        if (upper) append_upper_case(text_, c);
        else text_.append(source.substr(at, length));
        word_start = is_unicode_white_space(c);
    });
    boundaries_.push_back(Boundary{source.size(), text_.size()});
}

std::size_t TransformedText::target_of(std::size_t source) const {
    const auto it = std::lower_bound(boundaries_.begin(), boundaries_.end(), source,
                                     [](const Boundary& b, std::size_t s) { return b.source < s; });
    return it == boundaries_.end() ? text_.size() : it->target;
}

std::string_view TransformedText::slice(std::size_t from, std::size_t to) const {
    const std::size_t start = target_of(from);
    return std::string_view(text_).substr(start, target_of(to) - start);
}

std::size_t TransformedText::source_boundary_at_or_before(std::size_t offset) const {
    const auto it = std::upper_bound(boundaries_.begin(), boundaries_.end(), offset,
                                     [](std::size_t t, const Boundary& b) { return t < b.target; });
    return it == boundaries_.begin() ? 0 : std::prev(it)->source;
}

std::size_t TransformedText::next_source_boundary(std::size_t source) const {
    const auto it = std::upper_bound(boundaries_.begin(), boundaries_.end(), source,
                                     [](std::size_t s, const Boundary& b) { return s < b.source; });
    return it == boundaries_.end() ? boundaries_.back().source : it->source;
}

}  // namespace qm::text
