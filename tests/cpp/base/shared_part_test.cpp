#include "base/shared_part.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qm {
namespace {

struct SharedPartValue {
    std::string text;
    int number = 0;
    friend bool operator==(const SharedPartValue&, const SharedPartValue&) = default;
};

// Every value in one bucket, so that a test reaches the bucket limit.
struct SharedPartOneBucket {
    std::uint64_t operator()(const SharedPartValue&) const { return 1; }
};

struct SharedPartByNumber {
    std::uint64_t operator()(const SharedPartValue& value) const { return static_cast<std::uint64_t>(value.number); }
};

SharedPart<SharedPartValue> shared_part_of(std::string text, int number) {
    return SharedPart<SharedPartValue>(SharedPartValue{std::move(text), number});
}

TEST(BaseSharedPart, WriteToASharedCopyLeavesTheOtherHolder) {
    SharedPart<SharedPartValue> first = shared_part_of("a", 1);
    SharedPart<SharedPartValue> copy = first;
    ASSERT_TRUE(copy.shares_storage_with(first));
    copy.mut().number = 2;
    EXPECT_EQ(first->number, 1);
    EXPECT_EQ(copy->number, 2);
    EXPECT_FALSE(copy.shares_storage_with(first));
    // The sole holder writes in place.
    const SharedPartValue* before = &*copy;
    copy.mut().text = "b";
    EXPECT_EQ(&*copy, before);
}

TEST(BaseSharedPart, InternerGivesEqualValuesOneStorage) {
    PartInterner<SharedPartValue, SharedPartByNumber> interner(16);
    SharedPart<SharedPartValue> a = shared_part_of("x", 1);
    SharedPart<SharedPartValue> b = shared_part_of("x", 1);
    SharedPart<SharedPartValue> other_text = shared_part_of("y", 1);
    SharedPart<SharedPartValue> other_number = shared_part_of("x", 2);
    for (auto* part : {&a, &b, &other_text, &other_number}) interner.intern(*part);
    EXPECT_TRUE(b.shares_storage_with(a));
    EXPECT_FALSE(other_text.shares_storage_with(a));
    EXPECT_FALSE(other_number.shares_storage_with(a));
    EXPECT_EQ(interner.size(), 3u);

    // The interner holds the storage too: a write through a shared part clones it.
    b.mut().number = 5;
    EXPECT_EQ(a->number, 1);
    SharedPart<SharedPartValue> again = shared_part_of("x", 1);
    interner.intern(again);
    EXPECT_TRUE(again.shares_storage_with(a));
}

TEST(BaseSharedPart, InternerKeepsWithinItsCapacityAndBucketLimit) {
    using OneBucketInterner = PartInterner<SharedPartValue, SharedPartOneBucket>;
    OneBucketInterner one_bucket(100);
    std::vector<SharedPart<SharedPartValue>> parts;
    for (int i = 0; i < 10; ++i) parts.push_back(shared_part_of("v", i));
    for (SharedPart<SharedPartValue>& part : parts) one_bucket.intern(part);
    EXPECT_EQ(one_bucket.size(), OneBucketInterner::kBucketLimit);

    PartInterner<SharedPartValue, SharedPartByNumber> small(2);
    for (SharedPart<SharedPartValue>& part : parts) small.intern(part);
    EXPECT_EQ(small.size(), 2u);
    // A value it could not take keeps its own storage, and an equal one is not shared with it.
    SharedPart<SharedPartValue> late = shared_part_of("v", 7);
    small.intern(late);
    EXPECT_FALSE(late.shares_storage_with(parts[7]));
    SharedPart<SharedPartValue> early = shared_part_of("v", 1);
    small.intern(early);
    EXPECT_TRUE(early.shares_storage_with(parts[1]));
}

}  // namespace
}  // namespace qm
