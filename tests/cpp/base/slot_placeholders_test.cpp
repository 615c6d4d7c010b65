// "{{name}}" placeholders found in text: valid names in order, with their byte ranges.

#include "base/slot_placeholders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

TEST(SlotPlaceholders, FindsValidNamesInOrder) {
    struct Case {
        std::string text;
        std::vector<std::string> names;
    } cases[] = {
        {"Hello {{name}}!", {"name"}},
        {"{{ a }}{{b.c-d_e}}", {"a", "b.c-d_e"}},
        {"{{}} {{a b}} {{é}} {{x", {}},
        {"{{ {{inner}}", {"inner"}},
        {"{{" + std::string(64, 'n') + "}}{{" + std::string(65, 'n') + "}}", {std::string(64, 'n')}},
        {"no braces", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        for (const SlotPlaceholder& p : find_slot_placeholders(c.text)) names.push_back(p.name);
        EXPECT_EQ(names, c.names) << c.text;
    }
    std::vector<SlotPlaceholder> one = find_slot_placeholders("ab{{ x }}cd");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].start, 2u);
    EXPECT_EQ(one[0].end, 9u);
}

}  // namespace
}  // namespace qm
