#include "pipeline/template_bindings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm::pipeline {
namespace {

using canvas::CanvasCommand;

CanvasCommand marker(std::string key, std::string value) { return canvas::Meta{std::move(key), std::move(value)}; }
CanvasCommand feature(std::string name, std::string value = "1") { return marker("qm.feature." + name, std::move(value)); }

canvas::Document pages(std::vector<std::vector<CanvasCommand>> lists) {
    return canvas::document_from_page_commands({}, std::move(lists));
}

engine::TemplateBindingConfig config(std::optional<std::string> fallback = std::nullopt) {
    engine::TemplateBindingConfig c;
    c.default_template_id = std::move(fallback);
    c.by_page_template = {{"Cover", "cover-t"}};
    c.by_feature = {{"map", "maps-t"}, {"chart", "maps-t"}, {"table", "tables-t"}};
    return c;
}

// "source:template_id:name:hits" per page, or the error text.
std::string outcome(const canvas::Document& document, const engine::TemplateBindingConfig& c) {
    auto bound = apply_page_template_overlay(document, c);
    if (bound.is_err()) return engine::display_text(bound.error());
    std::string out;
    for (const PageTemplateBinding& b : bound.value()) {
        out += std::string(binding_source_name(b.source)) + ":" + b.template_id + ":" + b.page_template_name.value_or("-") +
               ":";
        for (const std::string& hit : b.feature_hits) out += hit + ";";
        out += "|";
    }
    return out;
}

TEST(TemplateBindings, FeatureThenPageTemplateThenDefault) {
    const struct Case {
        const char* name;
        std::vector<std::vector<CanvasCommand>> pages;
        std::optional<std::string> fallback;
        std::string expected;
    } cases[] = {
        {"two features of one template, with the page name kept",
         {{marker("qm.page_template", "Cover"), feature("map"), feature("chart")}},
         {},
         "feature:maps-t:Cover:chart;map;|"},
        {"page template without features", {{marker("qm.page_template", "Cover")}}, {}, "page_template:cover-t:Cover:|"},
        {"default for the rest", {{}, {marker("qm.page_template", "Body")}}, "d", "default:d:-:|default:d:Body:|"},
        {"features switched off",
         {{feature("map", "false"), feature("chart", "off"), feature("table", "2"), feature("x", "no")}},
         "d",
         "default:d:-:|"},
        {"blank and shouted values switch on", {{feature("map", ""), feature("table", "  TRUE ")}}, "d",
         "invalid configuration: ambiguous feature bindings on page 1: features=[\"map\", \"table\"] "
         "template_ids={\"maps-t\", \"tables-t\"}"},
        {"a later off does not switch a feature off", {{feature("map"), feature("map", "0")}}, {},
         "feature:maps-t:-:map;|"},
        {"blank page name skipped for a later one",
         {{marker("qm.page_template", "  "), marker("qm.page_template", "Cover")}},
         {},
         "page_template:cover-t:Cover:|"},
        {"names match byte for byte", {{marker("qm.page_template", "Cover ")}}, {},
         "invalid configuration: no template binding for page 1 (template_name=Some(\"Cover \"))"},
        {"no markers and no default fails on page 1", {{}, {}}, {},
         "invalid configuration: no template binding for page 1 (template_name=None)"},
        {"the first failing page is named", {{marker("qm.page_template", "Cover")}, {marker("qm.page_template", "a\"b")}},
         {}, "invalid configuration: no template binding for page 2 (template_name=Some(\"a\\\"b\"))"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(pages(c.pages), config(c.fallback)), c.expected) << c.name;
}

TEST(TemplateBindings, FeatureNamesAndMismatchedLists) {
    const canvas::Document document =
        pages({{marker("qm.feature.", "1"), marker("qm.feature.  map ", "yes"), marker("QM.FEATURE.table", "1")}});
    const auto sets = page_feature_sets(document, "qm.feature.");
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0], (std::set<std::string>{"map"}));

    auto mismatch = bind_pages_to_templates(config(), {std::nullopt}, {});
    ASSERT_TRUE(mismatch.is_err());
    EXPECT_EQ(engine::display_text(mismatch.error()),
              "invalid configuration: finalize binding mismatch: page_template_names=1 page_features=0");
}

}  // namespace
}  // namespace qm::pipeline
