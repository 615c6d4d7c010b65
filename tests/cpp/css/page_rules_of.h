#pragma once
// Page rules as the page tests read them: on an A4 page, where without a page size every media
// query list matches.

#include <string_view>

#include "css/page_descriptors.h"
#include "css/page_rules.h"

namespace qm::css::page_test {

inline PageRules rules_of(std::string_view css) { return parse_page_rules(css, page_size_keyword("a4"), nullptr); }

}  // namespace qm::css::page_test
