#include <gtest/gtest.h>

#include <string>

#include "engine/option_parsing.h"
#include "engine_test_util.h"

namespace qm::engine {
namespace {

using test::text;
OptionValue dict(std::vector<OptionDictEntry> entries) { return OptionValue::dictionary(std::move(entries)); }
OptionDictEntry entry(std::string key, OptionValue value) { return {text(std::move(key)), std::move(value)}; }

TEST(TemplateBindingOption, Accepts) {
    auto empty = template_binding_from_py(dict({}));
    ASSERT_TRUE(empty.is_ok());
    EXPECT_EQ(empty.value(), TemplateBindingConfig{});
    EXPECT_EQ(empty->feature_prefix, "qm.feature.");

    auto full = template_binding_from_py(dict({
        entry("by_feature", dict({entry("i9", text("tpl-b")), entry("a1", text(" tpl-c "))})),
        entry("default_template_id", text(" tpl ")),
        entry("extra", OptionValue::integer(1)),
        entry("feature_prefix", text("x.")),
        entry("by_page_template", dict({entry("Page1", text("tpl-a"))})),
    }));
    ASSERT_TRUE(full.is_ok()) << full.error().message;
    TemplateBindingConfig expected;
    expected.default_template_id = " tpl ";
    expected.feature_prefix = "x.";
    expected.by_page_template = {{"Page1", "tpl-a"}};
    expected.by_feature = {{"a1", " tpl-c "}, {"i9", "tpl-b"}};
    EXPECT_EQ(full.value(), expected);
}

TEST(TemplateBindingOption, Rejects) {
    const OptionValue valid_map = dict({entry("Page1", text("tpl-a"))});
    const struct {
        const char* label;
        OptionValue value;
        std::string message;
    } cases[] = {
        {"not a dict", text("x"),
         "template_binding must be a dict like {'default_template_id':'tpl-default','by_page_template':{'Page1':'tpl-a'},"
         "'by_feature':{'i9':'tpl-b'},'feature_prefix':'qm.feature.'}"},
        {"id not text", dict({entry("default_template_id", OptionValue::integer(3))}),
         "template_binding.default_template_id must be a string"},
        {"id blank", dict({entry("default_template_id", text("  "))}),
         "template_binding.default_template_id cannot be empty"},
        {"prefix none", dict({entry("feature_prefix", OptionValue::opaque())}),
         "template_binding.feature_prefix must be a string"},
        {"prefix empty", dict({entry("feature_prefix", text(""))}), "template_binding.feature_prefix cannot be empty"},
        {"page map a list", dict({entry("by_page_template", OptionValue::opaque())}),
         "template_binding.by_page_template must be a dict[str, str]"},
        {"page map int key after a good one",
         dict({entry("by_page_template", dict({entry("Page1", text("tpl-a")), {OptionValue::integer(1), text("x")}}))}),
         "template_binding.by_page_template keys must be strings"},
        {"page map int key first",
         dict({entry("by_page_template", dict({{OptionValue::integer(1), text("x")}, entry("Page1", text("tpl-a"))}))}),
         "template_binding.by_page_template keys must be strings"},
        {"page map value", dict({entry("by_page_template", dict({entry("P", OptionValue::integer(1))}))}),
         "template_binding.by_page_template values must be strings"},
        {"page map blank key", dict({entry("by_page_template", dict({entry(" ", text("x"))}))}),
         "template_binding.by_page_template entries cannot be empty"},
        {"feature map blank value", dict({entry("by_feature", dict({entry("i9", text(""))}))}),
         "template_binding.by_feature entries cannot be empty"},
        {"feature map not a dict", dict({entry("by_feature", text("i9"))}),
         "template_binding.by_feature must be a dict[str, str]"},
        {"feature key fault with a valid page map",
         dict({entry("by_page_template", valid_map), entry("by_feature", dict({{OptionValue::real(1.0), text("x")}}))}),
         "template_binding.by_feature keys must be strings"},
        {"feature value", dict({entry("by_feature", dict({entry("i9", OptionValue::opaque())}))}),
         "template_binding.by_feature values must be strings"},
        {"id fault reported before later keys",
         dict({entry("by_feature", text("bad")), entry("default_template_id", text(""))}),
         "template_binding.default_template_id cannot be empty"},
    };
    for (const auto& c : cases) {
        auto result = template_binding_from_py(c.value);
        ASSERT_TRUE(result.is_err()) << c.label;
        EXPECT_EQ(result.error().message, c.message) << c.label;
    }
}

}  // namespace
}  // namespace qm::engine
