#include "style/computed_style.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fonts/registry.h"
#include "style/custom_maps.h"
#include "style_test_util.h"

namespace qm::style {
namespace {

using testing::points;

// The maps that hold `key`, in record order, e.g. "colors alphas declared".
std::string maps_holding(const ComputedStyle& s, const std::string& key) {
    std::string out;
    auto note = [&](bool held, const char* map) {
        if (!held) return;
        if (!out.empty()) out += ' ';
        out += map;
    };
    note(find_custom(s.custom_lengths, key) != nullptr, "lengths");
    note(find_custom(s.custom_colors, key) != nullptr, "colors");
    note(find_custom(s.custom_alphas, key) != nullptr, "alphas");
    note(find_custom(s.custom_unparsed, key) != nullptr, "unparsed");
    note(find_custom(s.custom_declared, key) != nullptr, "declared");
    note(find_custom(s.custom_font_families, key) != nullptr, "font_families");
    return out;
}

TEST(ComputedCustomProperty, EachValueLandsInItsOneTypedMap) {
    struct Case {
        const char* value;
        const char* maps;
        const char* declared;  // the kept text
    };
    const Case cases[] = {
        {"  red ", "colors alphas declared", "red"},
        {"rgba(255, 0, 0, 0.5)", "colors alphas declared", "rgba(255, 0, 0, 0.5)"},
        {"255, 0, 0", "colors alphas declared", "255, 0, 0"},
        {"123", "colors alphas declared", "123"},  // read as the hex colour #123 first
        {"5", "lengths declared", "5"},
        {"2EM", "lengths declared", "2EM"},
        {"calc(VAR(--gap) + 1px)", "unparsed declared", "calc(VAR(--gap) + 1px)"},
        {"var(", "unparsed declared", "var("},
        {"'Open Sans', serif", "declared font_families", "'Open Sans', serif"},
        {" , ", "unparsed declared", ","},
        {"   ", "unparsed declared", ""},
    };
    for (const Case& c : cases) {
        ComputedStyle s = root_computed_style(points(12));
        s.set_custom_property("--X", c.value);
        EXPECT_EQ(maps_holding(s, "--x"), c.maps) << c.value;
        ASSERT_NE(find_custom(s.custom_declared, "--x"), nullptr) << c.value;
        EXPECT_EQ(*find_custom(s.custom_declared, "--x"), c.declared) << c.value;
    }
}

TEST(ComputedCustomProperty, TypedReadings) {
    ComputedStyle s = root_computed_style(points(12));
    s.set_custom_property("--half", "rgba(255, 0, 0, 0.5)");
    s.set_custom_property("--triple", "255, 128, 0");
    s.set_custom_property("--gap", "12px");
    s.set_custom_property("--ref", "calc(VAR(--Gap) * 2)");

    // The translucent colour keeps its channels: it is flattened once, where a field uses it.
    EXPECT_EQ(*find_custom(s.custom_colors, "--half"), (Color{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(*find_custom(s.custom_alphas, "--half"), 0.5f);
    EXPECT_EQ(*find_custom(s.custom_colors, "--triple"), (Color{1.0f, 128.0f / 255.0f, 0.0f}));
    EXPECT_EQ(*find_custom(s.custom_alphas, "--triple"), 1.0f);
    EXPECT_EQ(*find_custom(s.custom_lengths, "--gap"), CssLength::absolute(canvas::pt_from_milli(9000)));
    EXPECT_EQ(*find_custom(s.custom_unparsed, "--ref"), "calc(var(--gap) * 2)");
}

TEST(ComputedCustomProperty, SettingReplacesAndRemovingForgets) {
    ComputedStyle s = root_computed_style(points(12));
    s.set_custom_property("--brand", "12px");
    s.set_custom_property("--BRAND", "blue");
    EXPECT_EQ(maps_holding(s, "--brand"), "colors alphas declared");
    EXPECT_EQ(*find_custom(s.custom_colors, "--brand"), (Color{0.0f, 0.0f, 1.0f}));

    s.set_custom_property("--brand", "var(--other)");
    EXPECT_EQ(maps_holding(s, "--brand"), "unparsed declared");

    s.remove_custom_property("--Brand");
    EXPECT_EQ(maps_holding(s, "--brand"), "");
    s.remove_custom_property("--never-set");  // no error
    EXPECT_TRUE(custom_maps_of(s).all_empty());
}

TEST(ComputedCustomProperty, ChildSettingLeavesTheParentAlone) {
    ComputedStyle parent = root_computed_style(points(12));
    parent.set_custom_property("--gap", "4pt");
    ComputedStyle child = parent;
    child.set_custom_property("--gap", "red");
    child.set_custom_property("--new", "1em");

    EXPECT_EQ(maps_holding(parent, "--gap"), "lengths declared");
    EXPECT_EQ(maps_holding(parent, "--new"), "");
    EXPECT_EQ(maps_holding(child, "--gap"), "colors alphas declared");
    EXPECT_EQ(maps_holding(child, "--new"), "lengths declared");
}

// Faces held the way a registry holds them; handles alias into the shared list.
struct FaceList {
    std::vector<fonts::FontFaceEntry> faces;
};

std::shared_ptr<const FaceList> make_faces(std::initializer_list<const char*> names) {
    auto list = std::make_shared<FaceList>();
    for (const char* n : names) {
        fonts::FontFaceEntry e;
        e.face_name = n;
        list->faces.push_back(std::move(e));
    }
    return list;
}

FontFaceHandle face(const std::shared_ptr<const FaceList>& list, std::size_t i) {
    return FontFaceHandle(list, &list->faces.at(i));
}

SharedStringList families(std::initializer_list<const char*> names) {
    SharedStringList out;
    for (const char* n : names) out.emplace_back(std::string(n));
    return out;
}

TEST(FontFaceCache, RootStyleHasOneEmptySlotForItsOneFamily) {
    const ComputedStyle s = root_computed_style(points(12));
    ASSERT_TRUE(s.font_face_cache.has_value());
    EXPECT_EQ(s.font_face_cache->slots.size(), s.font_families->size());
    EXPECT_EQ(s.font_face_cache->slots.size(), 1u);
    EXPECT_EQ(s.font_face_cache->slots[0], nullptr);
    EXPECT_EQ(s.font_face_cache->resolved, nullptr);
}

TEST(FontFaceCache, ResetWhenTheFamiliesChangeOrARawFamilyIsKept) {
    const auto registry = make_faces({"Alpha", "Beta"});
    auto filled = [&](ComputedStyle& s) {
        FontFaceCache& c = s.font_face_cache.mut();
        c.slots = {face(registry, 0), face(registry, 1)};
        c.resolved = face(registry, 0);
    };
    const FontFaceCache empty3 = FontFaceCache::empty_for(3);

    struct Case {
        const char* what;
        void (*change)(ComputedStyle&);
        bool reset;
        std::size_t slots;
    };
    const Case cases[] = {
        {"new list", [](ComputedStyle& s) { s.replace_font_families(families({"A", "B", "C"})); }, true, 3},
        {"empty list", [](ComputedStyle& s) { s.replace_font_families({}); }, false, 2},
        {"raw text", [](ComputedStyle& s) { s.keep_font_family_text("var(--fonts)"); }, true, 2},
        {"explicit reset", [](ComputedStyle& s) { s.reset_font_face_cache(); }, true, 2},
    };
    for (const Case& c : cases) {
        ComputedStyle s = root_computed_style(points(12));
        s.font_families.set(families({"Alpha", "Beta"}));
        filled(s);
        c.change(s);
        ASSERT_EQ(s.font_face_cache->slots.size(), c.slots) << c.what;
        EXPECT_EQ(s.font_face_cache->slots.size(), s.font_families->size()) << c.what;
        if (c.reset) {
            for (const auto& slot : s.font_face_cache->slots) EXPECT_EQ(slot, nullptr) << c.what;
            EXPECT_EQ(s.font_face_cache->resolved, nullptr) << c.what;
        } else {
            EXPECT_EQ(s.font_face_cache->slots[1], face(registry, 1)) << c.what;
            EXPECT_EQ(s.font_face_cache->resolved, face(registry, 0)) << c.what;
        }
    }

    ComputedStyle s = root_computed_style(points(12));
    s.replace_font_families(families({"A", "B", "C"}));
    EXPECT_EQ(*s.font_face_cache, empty3);
    EXPECT_EQ(s.font_name, SharedString(std::string("A")));
    EXPECT_TRUE(s.font_name.shares_storage_with((*s.font_families)[0]));
    s.keep_font_family_text("var(--f)");
    EXPECT_EQ(*s.font_family_text, "var(--f)");
}

TEST(FontFaceCache, CopiesShareTheFacesAndKeepTheirFaceAlive) {
    ComputedStyle parent = root_computed_style(points(12));
    {
        const auto registry = make_faces({"Alpha"});
        FontFaceCache& c = parent.font_face_cache.mut();
        c.slots[0] = face(registry, 0);
        c.resolved = face(registry, 0);
    }  // the style is now the faces' only holder

    ComputedStyle child = parent;
    EXPECT_TRUE(child.font_face_cache.shares_storage_with(parent.font_face_cache));
    EXPECT_EQ(child.font_face_cache->resolved->face_name, "Alpha");

    child.replace_font_families(families({"Beta"}));
    EXPECT_EQ(child.font_face_cache->slots[0], nullptr);
    ASSERT_NE(parent.font_face_cache->slots[0], nullptr);
    EXPECT_EQ(parent.font_face_cache->slots[0]->face_name, "Alpha");
    EXPECT_EQ(parent.font_face_cache->resolved, parent.font_face_cache->slots[0]);
}

}  // namespace
}  // namespace qm::style
