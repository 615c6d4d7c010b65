#include "engine/css_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qm::engine {
namespace {

CssCache::Value value_of(int n) { return std::make_shared<const int>(n); }
int read(const CssCache::Value& value) { return *static_cast<const int*>(value.get()); }

TEST(CssCache, ExactTextIsTheKey) {
    CssCache cache;
    EXPECT_EQ(cache.lookup("a{}").outcome, CssCache::Lookup::Miss);
    cache.insert("a{}", value_of(1));
    const auto hit = cache.lookup("a{}");
    ASSERT_EQ(hit.outcome, CssCache::Lookup::Hit);
    EXPECT_EQ(read(hit.value), 1);
    // Texts that differ only in white space are different keys.
    EXPECT_EQ(cache.lookup("a{} ").outcome, CssCache::Lookup::Miss);
    EXPECT_EQ(cache.lookup(std::string("a{}\0", 4)).outcome, CssCache::Lookup::Miss);
}

TEST(CssCache, TheFirstInsertionOfAKeyWins) {
    CssCache cache;
    EXPECT_EQ(read(cache.insert("p{}", value_of(1))), 1);
    EXPECT_EQ(read(cache.insert("p{}", value_of(2))), 1);
    EXPECT_EQ(read(cache.lookup("p{}").value), 1);
    EXPECT_EQ(cache.size(), 1u);
}

TEST(CssCache, EvictsTheOldestInsertionEvenWhenItWasHit) {
    CssCache cache;
    for (int i = 0; i < static_cast<int>(kCssCacheCapacity); ++i) cache.insert("css" + std::to_string(i), value_of(i));
    // A hit does not make the entry younger.
    EXPECT_EQ(cache.lookup("css0").outcome, CssCache::Lookup::Hit);
    cache.insert("css32", value_of(32));
    EXPECT_EQ(cache.size(), kCssCacheCapacity);
    EXPECT_EQ(cache.lookup("css0").outcome, CssCache::Lookup::Miss);
    EXPECT_EQ(cache.lookup("css1").outcome, CssCache::Lookup::Hit);
    EXPECT_EQ(cache.lookup("css32").outcome, CssCache::Lookup::Hit);
}

TEST(CssCache, ConcurrentInsertionsOfOneKeyShareOneValue) {
    CssCache cache;
    std::vector<CssCache::Value> kept(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] { kept[i] = cache.insert("shared", value_of(i)); });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& value : kept) EXPECT_EQ(value, kept[0]);
    EXPECT_EQ(cache.lookup("shared").value, kept[0]);
}

}  // namespace
}  // namespace qm::engine
