#include "style/cow.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/panic.h"

namespace qm::style {
namespace {

using IntList = std::vector<int>;

TEST(Cow, CopySharesStorageUntilWritten) {
    Cow<IntList> original(IntList{1, 2, 3});
    Cow<IntList> copy = original;
    EXPECT_TRUE(copy.shares_storage_with(original));

    copy.mut().push_back(4);

    EXPECT_FALSE(copy.shares_storage_with(original));
    EXPECT_EQ(*original, (IntList{1, 2, 3}));
    EXPECT_EQ(*copy, (IntList{1, 2, 3, 4}));
}

TEST(Cow, SoleOwnerWritesInPlace) {
    Cow<IntList> list(IntList{1});
    const int* before = list->data();
    list.mut()[0] = 7;
    EXPECT_EQ(list->data(), before);
    EXPECT_EQ(*list, IntList{7});
}

TEST(Cow, WritingTheOriginalLeavesEveryCopyUnchanged) {
    Cow<std::string> original(std::string("a"));
    Cow<std::string> first = original;
    Cow<std::string> second = original;

    original.mut() += "b";

    EXPECT_EQ(*original, "ab");
    EXPECT_EQ(*first, "a");
    EXPECT_EQ(*second, "a");
    // The two untouched copies still share one storage.
    EXPECT_TRUE(first.shares_storage_with(second));
}

TEST(Cow, DroppedCopyLetsTheLastHolderWriteInPlace) {
    Cow<IntList> list(IntList{1, 2});
    {
        Cow<IntList> copy = list;
        EXPECT_TRUE(copy.shares_storage_with(list));
    }
    const int* before = list->data();
    list.mut().back() = 9;
    EXPECT_EQ(list->data(), before);
}

TEST(Cow, AbsentDiffersFromPresentButEmpty) {
    Cow<IntList> absent;
    Cow<IntList> empty(IntList{});
    EXPECT_FALSE(absent.has_value());
    EXPECT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
    EXPECT_FALSE(absent == empty);

    // Writing an absent value starts from a default value.
    absent.mut().push_back(5);
    EXPECT_EQ(*absent, IntList{5});

    empty.reset();
    EXPECT_FALSE(empty.has_value());
}

TEST(Cow, EqualityComparesValuesNotStorage) {
    struct Case {
        Cow<std::string> a;
        Cow<std::string> b;
        bool equal;
    };
    const Case cases[] = {
        {Cow<std::string>(), Cow<std::string>(), true},
        {Cow<std::string>(std::string("x")), Cow<std::string>(std::string("x")), true},
        {Cow<std::string>(std::string("x")), Cow<std::string>(std::string("y")), false},
        {Cow<std::string>(std::string("")), Cow<std::string>(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.b == c.a, c.equal);
    }
}

TEST(Cow, AbsentListReadsAsEmpty) {
    Cow<IntList> absent;
    EXPECT_TRUE(absent.value_or_default().empty());
    Cow<IntList> present(IntList{3});
    EXPECT_EQ(present.value_or_default(), IntList{3});
}

// An optional converts to presence: an empty one is absent, a held empty list is present.
TEST(Cow, FromOptionalKeepsPresence) {
    const struct Case {
        std::optional<IntList> value;
        bool present;
    } cases[] = {{std::nullopt, false}, {IntList{}, true}, {IntList{1, 2}, true}};
    for (const Case& c : cases) {
        const Cow<IntList> cow = c.value;
        EXPECT_EQ(cow.has_value(), c.present);
        if (c.present) {
            EXPECT_EQ(*cow, *c.value);
        }
    }
}

TEST(Cow, ReadingAnAbsentValueIsAFault) {
    Cow<std::string> absent;
    EXPECT_THROW((void)absent.get(), qm::Panic);
    EXPECT_EQ(absent.value_or("fallback"), "fallback");
}

}  // namespace
}  // namespace qm::style
