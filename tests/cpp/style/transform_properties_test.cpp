#include "style/transform_properties.h"

#include <gtest/gtest.h>

#include <string>

#include "css/value_length.h"
#include "style/custom_maps.h"

namespace qm::style {
namespace {

using TF = TransformFunction;

CssLength strict_len(const char* text) { return css::parse_css_length_strict(text).value(); }
const TF kRotate45{TF::Rotate{45 * 0.017453292f}};

// The value slot and raw text of one property.
struct Written {
    std::optional<TransformSlot> slot;
    std::optional<std::string> raw;
    friend bool operator==(const Written&, const Written&) = default;
};

Written written(const SpecifiedStyle& s, std::string_view name) {
    auto read = [](const Cow<TransformSlot>& slot, const Cow<std::string>& raw) {
        return Written{slot ? std::optional<TransformSlot>(*slot) : std::nullopt,
                       raw ? std::optional<std::string>(*raw) : std::nullopt};
    };
    if (name == "transform") return read(s.transform, s.transform_raw);
    if (name == "translate") return read(s.translate, s.translate_raw);
    if (name == "rotate") return read(s.rotate, s.rotate_raw);
    return read(s.scale, s.scale_raw);
}

Written list(TransformList l) { return Written{TransformSlot{std::move(l)}, std::nullopt}; }

TEST(TransformProperty, ValuesKeywordsAndRawTexts) {
    struct Case {
        const char* name;
        const char* value;
        bool handled;
        Written want;
    } cases[] = {
        {"transform", "rotate(45deg)", true, list({kRotate45})},
        {"transform", "NONE", true, list({})},
        {"transform", "inherit", true, {TransformSlot{InheritKeyword{}}, std::nullopt}},
        {"transform", "initial", true, {TransformSlot{InitialKeyword{}}, std::nullopt}},
        {"transform", "Unset", true, {TransformSlot{InitialKeyword{}}, std::nullopt}},
        {"transform", "revert", true, {TransformSlot{InitialKeyword{}}, std::nullopt}},
        {"transform", "revert-layer", true, {TransformSlot{InitialKeyword{}}, std::nullopt}},
        {"transform", " rotate(var(--a)) ", true, {std::nullopt, "rotate(var(--a))"}},
        {"transform", "VAR(--A)", true, {std::nullopt, "var(--a)"}},
        {"transform", "rotate(45)", false, {}},
        {"transform", "", false, {}},
        {"translate", "10px 20px 30px", true, list({TF{TF::Translate3d{strict_len("10px"), strict_len("20px"), strict_len("30px")}}})},
        {"translate", "10px", true, list({TF{TF::Translate{strict_len("10px"), strict_len("0")}}})},
        {"translate", "10px, 20px", true, list({TF{TF::Translate{strict_len("10px"), strict_len("20px")}}})},
        {"translate", "10px 20px 5%", false, {}},
        {"rotate", "45deg", true, list({kRotate45})},
        {"rotate", "x 45deg", false, {}},
        {"rotate", "45", false, {}},
        {"scale", "2", true, list({TF{TF::Scale{2, 2}}})},
        {"scale", "50% 2", true, list({TF{TF::Scale{0.5f, 2}}})},
        {"scale", "1 2 3", true, list({TF{TF::Scale3d{1, 2, 3}}})},
        {"scale", "var(--s) 2", true, {std::nullopt, "var(--s) 2"}},
        // Names are matched exactly.
        {"Transform", "none", false, {}},
        {"transform-origin", "none", false, {}},
    };
    for (const auto& c : cases) {
        SpecifiedStyle s;
        EXPECT_EQ(set_transform_property(c.name, c.value, s), c.handled) << c.name << ": " << c.value;
        if (c.handled) {
            EXPECT_EQ(written(s, c.name), c.want) << c.name << ": " << c.value;
        } else {
            EXPECT_TRUE(s.is_all_unset()) << c.name << ": " << c.value;
        }
    }
}

TEST(TransformProperty, LaterDeclarationsReplaceBothSlotsAndRejectedOnesChangeNothing) {
    SpecifiedStyle s;
    ASSERT_TRUE(set_transform_property("transform", "rotate(var(--a))", s));
    ASSERT_TRUE(set_transform_property("transform", "NONE", s));
    EXPECT_EQ(written(s, "transform"), list({}));

    ASSERT_TRUE(set_transform_property("transform", "rotate(45deg)", s));
    const SpecifiedStyle before = s;
    EXPECT_FALSE(set_transform_property("transform", "rotate(45)", s));
    EXPECT_FALSE(set_transform_property("transform", "translate(1px", s));
    EXPECT_EQ(s, before);

    ASSERT_TRUE(set_transform_property("transform", "translate(var(--x))", s));
    EXPECT_EQ(written(s, "transform"), (Written{std::nullopt, "translate(var(--x))"}));
    // Each property has its own slots.
    ASSERT_TRUE(set_transform_property("rotate", "45deg", s));
    EXPECT_EQ(written(s, "transform"), (Written{std::nullopt, "translate(var(--x))"}));
}

TEST(TransformStyle, KeywordCodes) {
    struct Case {
        const char* value;
        std::optional<TransformStyle> want;
    } cases[] = {
        {"flat", TransformStyle::Flat},          {"Preserve-3D", TransformStyle::Preserve3d},
        {" inherit ", TransformStyle::Inherit},  {"initial", TransformStyle::Initial},
        {"unset", TransformStyle::Initial},      {"revert", TransformStyle::Initial},
        {"revert-layer", TransformStyle::Initial}, {"auto", std::nullopt},
        {"var(--t)", std::nullopt},              {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SpecifiedStyle s;
        s.transform_style = static_cast<std::uint8_t>(TransformStyle::Preserve3d);
        EXPECT_EQ(set_transform_style(c.value, s), c.want.has_value()) << c.value;
        const auto expected = c.want.value_or(TransformStyle::Preserve3d);
        EXPECT_EQ(s.transform_style, static_cast<std::uint8_t>(expected)) << c.value;
    }
}

TEST(TransformProperty, CascadeResolvesHeldTextsThroughCustomProperties) {
    ComputedStyle style;
    style.set_custom_property("--a", "45deg");
    style.set_custom_property("--x", "10px");
    style.translate_text = std::string("var(--x) var(--missing)");
    style.rotate_text = std::string("var(--a)");
    style.scale_text = std::string("var(--missing, 2)");
    style.transform_functions_text = std::string("rotate(var(--a)) translate(var(--x))");
    const TransformList previous_translate{TF{TF::Translate{strict_len("1px"), strict_len("0")}}};
    style.translate = previous_translate;

    EXPECT_TRUE(resolve_held_transform_texts(style));
    // An unresolvable text leaves the list as it was; every raw text is consumed.
    EXPECT_EQ(*style.translate, previous_translate);
    EXPECT_EQ(*style.rotate, TransformList{kRotate45});
    EXPECT_EQ(*style.scale, (TransformList{TF{TF::Scale{2, 2}}}));
    EXPECT_EQ(*style.transform_functions, (TransformList{kRotate45, TF{TF::Translate{strict_len("10px"), strict_len("0")}}}));
    EXPECT_FALSE(style.translate_text || style.rotate_text || style.scale_text || style.transform_functions_text);

    // Nothing held, or nothing that resolves: nothing replaced.
    EXPECT_FALSE(resolve_held_transform_texts(style));
    style.rotate_text = std::string("rotate(var(--undefined))");
    EXPECT_FALSE(resolve_held_transform_texts(style));
    EXPECT_EQ(*style.rotate, TransformList{kRotate45});
}

TEST(TransformProperty, CascadeResolutionOfASetterRawText) {
    // The text the setter keeps is the text the cascade reads again.
    SpecifiedStyle declared;
    ASSERT_TRUE(set_transform_property("rotate", "VAR(--Angle)", declared));
    ComputedStyle style;
    style.set_custom_property("--angle", "0.125turn");
    style.rotate_text = *declared.rotate_raw;
    EXPECT_TRUE(resolve_held_transform_texts(style));
    EXPECT_EQ(*style.rotate, TransformList{kRotate45});
}

}  // namespace
}  // namespace qm::style
