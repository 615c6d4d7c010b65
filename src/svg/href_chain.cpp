#include "svg/href_chain.h"

#include <algorithm>

#include "base/keyword_text.h"

namespace qm::svg {

HrefChain::HrefChain(const SvgCompileContext& ctx, std::size_t element, std::initializer_list<std::string_view> kinds)
    : doc_(ctx.doc) {
    links_.push_back(element);
    while (links_.size() < kMaxHrefChain) {
        const auto id = svg_href_fragment(doc_, links_.back());
        const auto next = id ? ctx.element_by_id(*id) : std::nullopt;
        if (!next || std::find(links_.begin(), links_.end(), *next) != links_.end()) break;
        const std::string_view name = xml_local_name(doc_, *next);
        if (std::none_of(kinds.begin(), kinds.end(), [&](std::string_view kind) { return ascii_equal_ignore_case(name, kind); }))
            break;
        links_.push_back(*next);
    }
}

std::optional<std::string_view> HrefChain::attribute(std::string_view name, std::string_view lower_case) const {
    for (std::size_t link : links_)
        if (const auto value = xml_attribute_either(doc_, link, name, lower_case)) return value;
    return std::nullopt;
}

std::size_t HrefChain::content(std::string_view child) const {
    for (std::size_t link : links_) {
        const auto& children = doc_.elements[link].children;
        if (std::any_of(children.begin(), children.end(),
                        [&](std::size_t c) { return child.empty() || xml_local_name(doc_, c) == child; }))
            return link;
    }
    return links_.front();
}

}  // namespace qm::svg
