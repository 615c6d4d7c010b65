#include "style/custom_maps.h"

#include <string>

#include <gtest/gtest.h>

#include "style/computed_style.h"
#include "style/specified_style.h"

namespace qm::style {
namespace {

// Files one entry the way a colour custom property lands: declared text, colour and alpha.
void file_colour(CustomMapRefs maps, const std::string& name) {
    maps.erase(name);
    insert_custom(maps.custom_declared, name, std::string("red"));
    insert_custom(maps.custom_colors, name, Color{1.0f, 0.0f, 0.0f});
    insert_custom(maps.custom_alphas, name, 1.0f);
}

template <typename Record>
void check_one_filing_reaches_the_record(Record record) {
    EXPECT_TRUE(custom_maps_of(record).all_empty());
    file_colour(custom_maps_of(record), "--brand");
    EXPECT_FALSE(custom_maps_of(record).all_empty());
    ASSERT_NE(find_custom(record.custom_colors, "--brand"), nullptr);
    EXPECT_EQ(*find_custom(record.custom_alphas, "--brand"), 1.0f);
    EXPECT_EQ(*find_custom(record.custom_declared, "--brand"), "red");

    // Refiling the same name as a length leaves it in exactly one typed map.
    CustomMapRefs maps = custom_maps_of(record);
    maps.erase("--brand");
    insert_custom(maps.custom_declared, "--brand", std::string("12"));
    insert_custom(maps.custom_lengths, "--brand", CssLength::absolute(canvas::pt_from_milli(9000)));
    EXPECT_EQ(find_custom(record.custom_colors, "--brand"), nullptr);
    EXPECT_EQ(find_custom(record.custom_alphas, "--brand"), nullptr);
    EXPECT_NE(find_custom(record.custom_lengths, "--brand"), nullptr);
}

TEST(CustomMaps, OneFilingCodeServesBothRecords) {
    check_one_filing_reaches_the_record(SpecifiedStyle::new_unset());
    check_one_filing_reaches_the_record(root_computed_style(canvas::pt_from_milli(12000).value));
}

TEST(CustomMaps, LookupOfAnAbsentMapFindsNothing) {
    const SpecifiedStyle style = SpecifiedStyle::new_unset();
    EXPECT_EQ(find_custom(style.custom_unparsed, "--x"), nullptr);
    EXPECT_TRUE(custom_map_is_empty(style.custom_unparsed));
}

TEST(CustomMaps, NamesAreKeptAsGiven) {
    // The maps do not fold case themselves: callers pass the lower-cased name.
    SpecifiedStyle style = SpecifiedStyle::new_unset();
    insert_custom(style.custom_unparsed, "--a-b", std::string("var(--c)"));
    EXPECT_NE(find_custom(style.custom_unparsed, "--a-b"), nullptr);
    EXPECT_EQ(find_custom(style.custom_unparsed, "--A-B"), nullptr);
    EXPECT_EQ(find_custom(style.custom_unparsed, "a-b"), nullptr);
}

}  // namespace
}  // namespace qm::style
