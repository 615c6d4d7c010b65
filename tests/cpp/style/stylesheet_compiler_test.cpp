#include "style/stylesheet_compiler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cascade_test_support.h"
#include "css/rule_list_parser.h"
#include "style/style_signature.h"

namespace qm::style {
namespace {

using namespace qm::style::testing;

// selector text, source order, layer (-1 none), specificity as ids.classes.types
std::string describe(const CompiledStylesheet& sheet, const CompiledStyleRule& rule) {
    return std::string(sheet.selector_text(rule)) + "@" + std::to_string(rule.source_order) + "/" +
           (rule.layer ? std::to_string(*rule.layer) : std::string("-")) + "/" + std::to_string(rule.specificity.ids) +
           "." + std::to_string(rule.specificity.classes) + "." + std::to_string(rule.specificity.types);
}

std::vector<std::string> describe_all(const CompiledStylesheet& sheet, const std::vector<CompiledStyleRule>& rules) {
    std::vector<std::string> out;
    for (const CompiledStyleRule& rule : rules) out.push_back(describe(sheet, rule));
    return out;
}

using Texts = std::vector<std::string>;

TEST(StyleStylesheetCompiler, RulesOrderLayersAndSpecificity) {
    const struct Case {
        const char* name;
        std::string defaults;
        std::string author;
        Texts normal;
        Texts important;
    } cases[] = {
        {"one record per selector, one number per rule", "", " a , b.c {color:red} #d{color:blue !important}",
         {"a@0/-/0.0.1", "b.c@0/-/0.1.1"}, {"#d@1/-/1.0.0"}},
        {"normal and important parts", "", "p{color:red; margin:0 !important}", {"p@0/-/0.0.1"}, {"p@0/-/0.0.1"}},
        {"rules without declarations take a number but make no record", "", "a{} b{color:red}", {"b@1/-/0.0.1"}, {}},
        {"unmatched media takes no numbers", "", "@media (max-width: 1px){a{color:red}} b{color:red}",
         {"b@0/-/0.0.1"}, {}},
        {"matched media nests", "", "@media print, (min-width: 1px){a{color:red}} b{color:red}",
         {"a@0/-/0.0.1", "b@1/-/0.0.1"}, {}},
        {"false supports takes no numbers", "", "@supports (display: nonsense){a{color:red}} b{color:red}",
         {"b@0/-/0.0.1"}, {}},
        {"layers numbered by first appearance", "", "@layer x, y; @layer y{a{color:red}} @layer x{b{color:red}} c{color:red}",
         {"a@0/1/0.0.1", "b@1/0/0.0.1", "c@2/-/0.0.1"}, {}},
        {"the document continues the default numbering", "@layer base{a{color:red}}", "@layer doc{b{color:red}} @layer base{c{color:red}}",
         {"a@0/0/0.0.1", "b@1/1/0.0.1", "c@2/0/0.0.1"}, {}},
        {"anonymous layers differ", "", "@layer{a{color:red}} @layer{b{color:red}}", {"a@0/0/0.0.1", "b@1/1/0.0.1"}, {}},
        {"pseudo-classes and elements", "", ":is(#a, b) :where(.c) p::before:hover{color:red}",
         {":is(#a, b) :where(.c) p::before:hover@0/-/1.2.1"}, {}},
        {"selector texts keep their letter case, long ones too", "", "DIV.Card > SPAN.Title-Text , #X{color:red}",
         {"DIV.Card > SPAN.Title-Text@0/-/0.2.2", "#X@0/-/1.0.0"}, {}},
        {"one unparsable selector drops the whole rule", "", "a, #{color:red} b{color:red}", {"b@1/-/0.0.1"}, {}},
        {"unknown at-rules are ignored", "", "@page{margin:0} @import url(x.css); @keyframes k{from{color:red}} a{color:red}",
         {"a@0/-/0.0.1"}, {}},
    };
    for (const Case& c : cases) {
        const auto styles = compile(c.author, c.defaults);
        EXPECT_EQ(describe_all(styles->stylesheet, styles->stylesheet.normal_rules), c.normal) << c.name;
        EXPECT_EQ(describe_all(styles->stylesheet, styles->stylesheet.important_rules), c.important) << c.name;
    }
}

TEST(StyleStylesheetCompiler, AuthorBoundary) {
    const auto styles = compile("a{color:red}", "b{color:red} c{} @media (max-width:1px){d{color:red}}");
    EXPECT_EQ(styles->author_boundary, 2u);
    EXPECT_EQ(styles->stylesheet.normal_rules.back().source_order, 2u);
}

// A default stylesheet compiled once, under a page of its own, then copied under document after
// document: each must come out as if both sheets were compiled together for it, and no document
// may change the default for the next. The default is gone before the documents are read.
TEST(StyleStylesheetCompiler, ADefaultCompiledOnceServesEveryDocument) {
    const std::string defaults =
        "@layer base{p{color:red}} @container (min-width: 10pt){em{color:green}} [dir=rtl i]{direction:rtl}"
        " h1{font-size:2em; font-weight:bold !important} :root #{margin:0} li:first-child{color:blue}";
    const std::string authors[] = {
        "",
        "@layer base{p{font-size:9pt}} @layer doc{p{color:blue}} h1{font-weight:normal !important}",
        "@container (min-width: 1pt){p{margin:1pt}} p + p{color:olive} [lang]{color:gray} @layer{em{color:navy}}",
        "h1{font-size:10pt} #{} :root ##{padding:1pt}",
    };
    const std::vector<std::vector<Node>> chains = {
        {{root_element(), {}}, {element("body"), {}}, {element("h1"), "color: teal"}},
        {{root_element(), {}}, {element("body"), {}}, {element("p"), {}}},
        {{root_element(), {}}, {element("p"), {}}, {element("em"), {}}},
        {{root_element(), {}}, {element("ul"), {}}, {element("li"), {}}},
    };
    const auto signatures = [&](const std::shared_ptr<const CompiledStyles>& styles) {
        const CompileContext context = page_context();
        const CascadeContext cascade(styles, points(12), context.environment.width, context.environment.height, nullptr,
                                     nullptr);
        std::vector<std::string> out;
        for (const std::vector<Node>& chain : chains)
            for (const ComputedStyle& style : resolve_chain(cascade, chain)) out.push_back(write_style_signature(style));
        return out;
    };

    std::vector<std::shared_ptr<const CompiledStyles>> documents;
    {
        std::vector<css::CssRule> default_rules = css::parse_css_rules_reporting(defaults, nullptr);
        CompileContext other_page = page_context();
        other_page.environment.width = canvas::pt_from_milli(100000);
        other_page.environment.height = canvas::pt_from_milli(50000);
        const CompiledStylesheet compiled_default = compile_default_stylesheet(default_rules, other_page);
        for (const std::string& author : authors) {
            std::vector<css::CssRule> author_rules = css::parse_css_rules_reporting(author, nullptr);
            documents.push_back(compile_document_styles_from(compiled_default, author_rules, page_context()));
        }
    }
    for (std::size_t i = 0; i < documents.size(); ++i) {
        const auto expected = compile(authors[i], defaults);
        const CompiledStylesheet& sheet = documents[i]->stylesheet;
        EXPECT_EQ(describe_all(sheet, sheet.normal_rules), describe_all(expected->stylesheet, expected->stylesheet.normal_rules))
            << authors[i];
        EXPECT_EQ(describe_all(sheet, sheet.important_rules),
                  describe_all(expected->stylesheet, expected->stylesheet.important_rules))
            << authors[i];
        EXPECT_EQ(documents[i]->author_boundary, expected->author_boundary) << authors[i];
        EXPECT_EQ(documents[i]->layer_ranks, expected->layer_ranks) << authors[i];
        EXPECT_EQ(sheet.selector_attribute_names, expected->stylesheet.selector_attribute_names) << authors[i];
        EXPECT_EQ(sheet.has_positional_selectors, expected->stylesheet.has_positional_selectors) << authors[i];
        EXPECT_EQ(sheet.has_sibling_selectors, expected->stylesheet.has_sibling_selectors) << authors[i];
        EXPECT_EQ(sheet.root_normal_styles.size(), expected->stylesheet.root_normal_styles.size()) << authors[i];
        EXPECT_EQ(sheet.viewport_width, expected->stylesheet.viewport_width) << authors[i];
        EXPECT_EQ(signatures(documents[i]), signatures(expected)) << authors[i];
    }
}

TEST(StyleStylesheetCompiler, ConditionsRecordedOnRules) {
    const auto styles = compile(
        "@container card (min-width: 10pt){@scope (.a) to (.b){p{color:red}}} @scope (.x){q{color:red}}"
        " @scope .bad{r{color:red}} s{color:red}");
    const auto& rules = styles->stylesheet.normal_rules;
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_FALSE(rules[2].containment);
    ASSERT_TRUE(rules[0].containment && rules[1].containment);
    EXPECT_EQ(rules[0].containment->containers.size(), 1u);
    EXPECT_EQ(rules[0].containment->containers[0].name, "card");
    EXPECT_EQ(rules[0].containment->scopes.size(), 1u);
    EXPECT_EQ(rules[0].containment->scopes[0].limits.size(), 1u);
    EXPECT_TRUE(rules[1].containment->containers.empty());
    EXPECT_EQ(rules[1].containment->scopes.size(), 1u);
}

TEST(StyleStylesheetCompiler, RootRuleBlocks) {
    const struct Case {
        std::string css;
        std::size_t normal;
        std::size_t important;
    } cases[] = {
        {":root #{color:red; margin:0 !important}", 1, 1},
        {":ROOT #{color:red}", 1, 0},
        {":root #{margin:0 !important}", 0, 1},
        {"html #{color:red}", 0, 0},
        {":root{color:red}", 0, 0},  // parses: an ordinary rule
        {"@container (min-width:1pt){:root #{color:red}}", 0, 0},
        {"@scope (html){:root #{color:red}}", 0, 0},
        {"@media (min-width:1pt){:root #{color:red}}", 1, 0},
        {"a, :root #, :root ##{color:red}", 2, 0},
    };
    for (const Case& c : cases) {
        const auto styles = compile(c.css);
        EXPECT_EQ(styles->stylesheet.root_normal_styles.size(), c.normal) << c.css;
        EXPECT_EQ(styles->stylesheet.root_important_styles.size(), c.important) << c.css;
    }
}

TEST(StyleStylesheetCompiler, SelectorFlags) {
    const struct Case {
        std::string css;
        bool positional;
        bool sibling;
    } cases[] = {
        {"a b > c{color:red}", false, false},
        {"li:first-child{color:red}", true, false},
        {"li:nth-last-of-type(2n){color:red}", true, false},
        {"a + b{color:red}", false, true},
        {"a ~ b{color:red}", false, true},
        {"a:has(b){color:red}", false, true},
        {"li:nth-child(2 of .x){color:red}", true, true},
        {":not(:is(:last-child)){color:red}", true, false},
        {"a:first-child{}", true, false},  // flags come from every parsed selector
        {"@media (max-width:1px){a:first-child{color:red}}", false, false},
    };
    for (const Case& c : cases) {
        const auto styles = compile(c.css);
        EXPECT_EQ(styles->stylesheet.has_positional_selectors, c.positional) << c.css;
        EXPECT_EQ(styles->stylesheet.has_sibling_selectors, c.sibling) << c.css;
    }
}

TEST(StyleStylesheetCompiler, CountersWithAnEventLog) {
    using Counts = std::vector<std::pair<std::string, std::uint64_t>>;
    const struct Case {
        std::string css;
        Counts expected;
    } cases[] = {
        {"@media (min-width:1pt){a{color:red}} @media (max-width:1pt){a{color:red}}",
         {{"css.media.rules", 2}, {"css.media.rules_matched", 1}, {"css.media.rules_skipped", 1}}},
        {"@supports (color:red){a{color:red}} @supports (color:nonsense){a{color:red}} @supports selector(a){}",
         {{"css.supports.rules", 3}, {"css.supports.rules_matched", 2}, {"css.supports.rules_skipped", 1}}},
        {"@container (min-width:1pt){a{color:red}}", {{"css.container.rules", 1}}},
        {"@scope (.a){a{color:red}} @scope .b{a{color:red}}", {{"css.scope.rules", 2}, {"css.scope.rules_skipped", 1}}},
        {"@keyframes k{from{opacity:0} 50%{opacity:.5} to{opacity:1}} @-webkit-keyframes j{}",
         {{"css.keyframes.rules", 2}, {"css.keyframes.rules_skipped", 2}, {"css.keyframes.keyframes_skipped", 3}}},
        // Braces in comments and strings open no keyframe.
        {"@keyframes q{/* { */ from{content:\"{\"} to{}}",
         {{"css.keyframes.rules", 1}, {"css.keyframes.rules_skipped", 1}, {"css.keyframes.keyframes_skipped", 2}}},
        {"@view-transition{navigation:auto; types: a}",
         {{"css.view_transition.rules", 1}, {"css.view_transition.rules_skipped", 1},
          {"css.view_transition.descriptors_skipped", 2}}},
        {"@starting-style{a{opacity:0}}", {{"css.starting_style.rules", 1}, {"css.starting_style.rules_skipped", 1}}},
        {"@font-face{font-family: A; src: local(A-Bold)} @font-face{font-family: 'B', serif; src: local(B)}",
         {{"css.font_face.rules", 2}, {"css.font_face.aliases_compiled", 1}, {"css.font_face.aliases_skipped", 1}}},
        {"@property --a{syntax:'<length>'; inherits:false; initial-value:1pt} @property --b{syntax:'*'; inherits:true}"
         " @property c{inherits:true}",
         {{"css.property.rules", 2}, {"css.property.rules_registered", 2}, {"css.property.initial_values", 1}}},
        {"a, #, :root #{color:red}", {{"css.selector_unparsed", 2}}},
    };
    for (const Case& c : cases) {
        ScratchLog scratch("compiler_counts");
        (void)compile(c.css, "", scratch.log());
        const auto counters = scratch.counters();
        for (const auto& [name, value] : c.expected) {
            const auto found = counters.find(name);
            EXPECT_EQ(found != counters.end() ? found->second : 0u, value) << c.css << " / " << name;
        }
    }
    // Without an event log nothing is counted and nothing fails.
    const auto styles = compile("@keyframes k{from{opacity:0}} @media (min-width:1pt){a{color:red}}");
    EXPECT_EQ(styles->stylesheet.normal_rules.size(), 1u);
}

TEST(StyleStylesheetCompiler, RuleAndCustomLines) {
    ScratchLog scratch("compiler_lines");
    (void)compile("a , #{--Main: 1px 2px; color: red; --x: \"q\" !important}", "", scratch.log());
    const auto lines = scratch.lines();
    EXPECT_EQ(lines_of_type(lines, "css.rule"),
              (Texts{"{\"type\":\"css.rule\",\"selector\":\"a\",\"parsed\":true}",
                     "{\"type\":\"css.rule\",\"selector\":\"#\",\"parsed\":false}"}));
    EXPECT_EQ(lines_of_type(lines, "css.custom"),
              (Texts{"{\"type\":\"css.custom\",\"name\":\"--Main\",\"value\":\"1px 2px\",\"tokens\":\"1px 2px\"}",
                     "{\"type\":\"css.custom\",\"name\":\"--x\",\"value\":\"\\\"q\\\"\",\"tokens\":\"\\\"q\\\"\"}"}));
}

TEST(StyleStylesheetCompiler, ParseErrorsReachTheEventLog) {
    ScratchLog scratch("compiler_errors");
    const auto styles = compile("a{color:red} } b{color:blue}", "", scratch.log());
    const auto counters = scratch.counters();
    const auto recovered = counters.find("css.syntax_errors_recovered");
    EXPECT_TRUE(recovered != counters.end() && recovered->second >= 1);
    const auto lines = lines_of_type(scratch.lines(), "css.parse_error");
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines[0].starts_with("{\"type\":\"css.parse_error\",\"recovered\":true,\"message\":")) << lines[0];
    EXPECT_FALSE(styles->stylesheet.normal_rules.empty());
}

TEST(StyleStylesheetCompiler, DefinitionRegistries) {
    const auto styles = compile(
        "@counter-style thumbs{system:cyclic; symbols:'+'} @property --Gap{syntax:'<length>'; inherits:true;"
        " initial-value:2pt} @font-face{font-family:Brand; src:local(Brand-Bold); font-weight:700}",
        "@counter-style thumbs{system:cyclic; symbols:'-' '*'} @property --gap{syntax:'*'; inherits:false}"
        " @font-face{font-family:brand; src:local(Brand-Regular)}");
    const auto& sheet = styles->stylesheet;
    ASSERT_EQ(sheet.counter_styles.count("thumbs"), 1u);
    EXPECT_EQ(sheet.counter_styles.at("thumbs")->symbols, Texts{"+"});  // the document replaces the default
    ASSERT_EQ(sheet.property_registrations.count("--gap"), 1u);
    EXPECT_TRUE(sheet.property_registrations.at("--gap").inherits);
    ASSERT_EQ(sheet.font_faces.count("brand"), 1u);
    EXPECT_EQ(sheet.font_faces.at("brand").size(), 2u);  // default first, then the document's
}

TEST(StyleStylesheetCompiler, LayerCascadeRanks) {
    const struct Case {
        const char* name;
        std::vector<std::uint32_t> parents;
        std::vector<std::uint32_t> ranks;
    } cases[] = {
        {"flat", {kTopLayer, kTopLayer, kTopLayer}, {0, 1, 2}},
        {"a{x} b", {kTopLayer, 0, kTopLayer}, {1, 0, 2}},
        {"a{x{y}} b", {kTopLayer, 0, 1, kTopLayer}, {2, 1, 0, 3}},
        {"a{x, z} b{w}", {kTopLayer, 0, 0, kTopLayer, 3}, {2, 0, 1, 4, 3}},
        {"a later child of an earlier layer", {kTopLayer, kTopLayer, 0}, {1, 2, 0}},
        {"a later parent", {1, kTopLayer}, {0, 1}},
        {"an unknown parent counts as the top", {kTopLayer, 5}, {0, 1}},
        {"a loop of parents ranks last", {1, 0, kTopLayer}, {1, 2, 0}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(layer_cascade_ranks(c.parents), c.ranks) << c.name;

    const auto styles = compile("@layer a{@layer x{p{color:red}} q{color:red}} @layer b{r{color:red}} @layer a.y;");
    // Where each layer was written; the dotted name of the statement places a.y in a.
    EXPECT_EQ(styles->stylesheet.layer_parents, (std::vector<std::uint32_t>{kTopLayer, 0, kTopLayer, kTopLayer}));
    EXPECT_EQ(styles->layer_ranks, (std::vector<std::uint32_t>{2, 0, 3, 1}));
    const auto early = compile("@layer a.y{p{color:red}} @layer a{q{color:red}}");
    EXPECT_EQ(early->layer_ranks, (std::vector<std::uint32_t>{0, 1}));
}

}  // namespace
}  // namespace qm::style
