// The flow programs a batch leaves to the next: carried programs are tried before new ones, new
// programs take identities after the carried ones, and only keys holding a program are carried.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "batch/flow_program_cache.h"
#include "html/template_binding.h"
#include "html/tree_builder.h"

namespace qm::batch {
namespace {

std::shared_ptr<const CompiledFlowProgram> program_with_id(std::uint32_t id) {
    CompiledFlowProgram program;
    program.program_id = id;
    return std::make_shared<const CompiledFlowProgram>(std::move(program));
}

TEST(FlowProgramCache, CarriedProgramsComeFirstAndIdentitiesGoOn) {
    CarriedFlowPrograms carried;
    carried.keys["lines:3"] = {program_with_id(4)};
    carried.next_program_id = 5;
    FlowProgramCache cache(carried);
    {
        auto registration = cache.register_row(0, "lines:3");
        ASSERT_TRUE(registration.cached());
        const auto variants = registration.variants_from(0);
        ASSERT_EQ(variants.size(), 1u);
        EXPECT_EQ(variants[0]->program_id, 4u);
        EXPECT_EQ(registration.publish(CompiledFlowProgram{})->program_id, 5u);
    }
    { auto without_program = cache.register_row(1, "lines:5"); }
    const CarriedFlowPrograms next = cache.carried();
    EXPECT_EQ(next.next_program_id, 6u);
    ASSERT_EQ(next.keys.size(), 1u);
    std::vector<std::uint32_t> ids;
    for (const auto& program : next.keys.at("lines:3")) ids.push_back(program->program_id);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{4, 5}));
    EXPECT_TRUE(FlowProgramCache().carried().keys.empty());
}

// Every row waits for the rows before it, however its thread arrives: here in reverse order, with
// more rows waiting at once than there are wake-up lanes, and some rows leaving without a program.
TEST(FlowProgramCache, RowsArrivingInReverseAllRegister) {
    constexpr std::uint32_t kRows = 150;
    FlowProgramCache cache;
    std::vector<std::thread> threads;
    for (std::uint32_t row = kRows; row-- > 0;) {
        threads.emplace_back([&cache, row] {
            auto registration = cache.register_row(row, "key" + std::to_string(row % 7));
            EXPECT_EQ(registration.row(), row);
            if (row < 7 && row % 5 != 0) {
                EXPECT_NE(registration.publish(CompiledFlowProgram{}), nullptr);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    // Rows 1, 2, 3, 4 and 6 published for their keys; rows 0 and 5 left without a program.
    EXPECT_EQ(cache.carried().keys.size(), 5u);
    EXPECT_EQ(cache.carried().next_program_id, 6u);
}

// A key holds its most programs and no more, and what one registration publishes is seen, in
// publishing order, by the registrations reading while it publishes.
TEST(FlowProgramCache, ReadersSeeEveryPublishedProgramInOrderUpToTheLimit) {
    FlowProgramCache cache;
    auto publisher = cache.register_row(0, "lines:3");
    std::vector<FlowProgramCache::Registration> readers;
    for (std::uint32_t row = 1; row <= 3; ++row) readers.push_back(cache.register_row(row, "lines:3"));
    std::vector<std::thread> threads;
    for (const auto& reader : readers) {
        threads.emplace_back([&reader] {
            std::size_t seen = 0;
            while (seen < kMaxFlowVariantsPerKey) {
                const auto programs = reader.variants_from(0);
                ASSERT_GE(programs.size(), seen);
                for (std::size_t i = 0; i < programs.size(); ++i) {
                    ASSERT_NE(programs[i], nullptr);
                    ASSERT_EQ(programs[i]->program_id, i + 1);
                }
                seen = programs.size();
                // Reading on from there gives only what was published since.
                const auto later = reader.variants_from(seen);
                for (std::size_t i = 0; i < later.size(); ++i) ASSERT_EQ(later[i]->program_id, seen + i + 1);
            }
        });
    }
    for (std::uint32_t k = 0; k < kMaxFlowVariantsPerKey; ++k) ASSERT_NE(publisher.publish(CompiledFlowProgram{}), nullptr);
    EXPECT_EQ(publisher.publish(CompiledFlowProgram{}), nullptr);
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(publisher.variants_from(kMaxFlowVariantsPerKey - 1).size(), 1u);
    EXPECT_EQ(publisher.variants_from(kMaxFlowVariantsPerKey + 5).size(), 0u);
    readers.clear();
    { auto last = std::move(publisher); }
    // The next batch starts from all of them, and its new programs go after them.
    FlowProgramCache next(cache.carried());
    auto registration = next.register_row(0, "lines:3");
    EXPECT_EQ(registration.variants_from(0).size(), kMaxFlowVariantsPerKey);
    EXPECT_EQ(registration.publish(CompiledFlowProgram{}), nullptr);
}

// A template with a text slot and an HTML slot in a table body, bound row by row.
struct BoundTemplate {
    html::HtmlTemplateNode root;
    html::HtmlTemplateInstance instance;
    explicit BoundTemplate(std::string_view html)
        : root(html::lower_bind_html_slots(html::parse_html_document(html), {{"name", 0}, {"lines", 1}})),
          instance(html::instantiate_html_template(root, 1, 1)) {}
};

std::vector<std::string> texts_of(const ValueList& values) {
    std::vector<std::string> out;
    for (const auto& value : values) out.push_back(*value);
    return out;
}

TEST(FragmentTexts, GiveTheTextsTheBindingGivesOrNothing) {
    constexpr std::string_view kTemplate = "<p>{{name}}</p><table><tbody data-qm-bind-html=lines></tbody></table>";
    struct Case {
        std::string learnt_from;  // the program's fragment
        std::string fragment;     // a later record's
        bool learns, fits;
    };
    const std::vector<Case> cases = {
        {"<tr><td>Item 1</td><td>$1,234.50</td></tr>", "<tr><td>Item 22</td><td>$7</td></tr>", true, true},
        // Numbers of one cell, of adjacent cells, and text outside the cells pulled before the table.
        {"<tr><td>1 of 2</td></tr>", "<tr><td>30 of 400</td></tr>", true, true},
        {"<tr><td>5</td><td>6</td></tr>\n<tr><td>7</td></tr>", "<tr><td>55</td><td>66</td></tr>\n<tr><td>77</td></tr>", true, true},
        {"<tr><td>a</td></tr>5", "<tr><td>a</td></tr>6", true, true},
        // Numbers in attributes are markup, even after a ">" inside the quoted value: a record
        // that differs there needs its own markup, not the program's.
        {"<tr><td title=1>9</td></tr>", "<tr><td title=1>8</td></tr>", true, true},
        {"<tr><td title=\"x>5\">9</td></tr>", "<tr><td title=\"x>5\">8</td></tr>", true, true},
        {"<tr><td title=\"x>5\">9</td></tr>", "<tr><td title=\"x>6\">9</td></tr>", true, false},
        {"<tr><td title='x>5'>9</td></tr>", "<tr><td title='x>6'>9</td></tr>", true, false},
        // A text that differs in more than its numbers, a literal "#" for a number.
        {"<tr><td>a5</td></tr>", "<tr><td>a#</td></tr>", true, false},
        {"<tr><td>a5</td></tr>", "<tr><td>b5</td></tr>", true, false},
        // Character references may spell numbers; markup digits that reach a text are no marker.
        {"<tr><td>&#49;2</td></tr>", "<tr><td>&#49;3</td></tr>", false, false},
        {"<tr><td>3</td></tr>", "<tr><td>&#52;</td></tr>", true, false},
        {"<tr><td><1000000>4</td></tr>", "<tr><td><1000000>5</td></tr>", false, false},
        {"<tr><td title=\"x>5\"><1000000>4</td></tr>", "<tr><td title=\"x>5\"><1000000>6</td></tr>", false, false},
        {"<tr><td><textarea><b 1000000>4</textarea></td></tr>", "<tr><td><textarea><b 1000000>5</textarea></td></tr>", false, false},
    };
    for (const Case& c : cases) {
        BoundTemplate bound(kTemplate);
        const pdf::SlotColumns columns{{"Ada", "Grace"}, {c.learnt_from, c.fragment}};
        ASSERT_TRUE(html::parse_trusted_binding_fragment(bound.instance, columns, 0).is_ok()) << c.learnt_from;
        const std::optional<FragmentTexts> learnt = FragmentTexts::learn(bound.instance, columns, 0);
        EXPECT_EQ(learnt.has_value(), c.learns) << c.learnt_from;
        if (!learnt) continue;
        ASSERT_TRUE(html::bind_text_slots(bound.instance, columns, 1).is_ok());
        const std::optional<ValueList> unparsed = learnt->values(bound.instance, columns, 1);
        EXPECT_EQ(unparsed.has_value(), c.fits) << c.fragment;
        ASSERT_TRUE(html::bind_html_slots(bound.instance, columns, 1).is_ok());
        if (unparsed) {
            EXPECT_EQ(texts_of(*unparsed), texts_of(bound.instance.bound_values)) << c.fragment;
        }
    }
}

TEST(FlowProgramKey, PiecesAndNumbersGiveBackTheFragment) {
    for (const std::string_view fragment :
         {"", "12", "a1.5b", "<td a=1>$3,0</td>x9", "<b", "5>3", "x.", "<td a=\"x>5\">6", "<td a='>1", "\"2\"3"}) {
        const NumberRuns runs = split_number_runs(fragment);
        ASSERT_EQ(runs.pieces.size(), runs.numbers.size() + 1) << fragment;
        std::string joined(runs.pieces[0]);
        for (std::size_t i = 0; i < runs.numbers.size(); ++i) joined += std::string(runs.numbers[i]) + std::string(runs.pieces[i + 1]);
        EXPECT_EQ(joined, fragment);
    }
}

// Numbers are found outside tags only; a quoted attribute value may hold a ">" and stays markup,
// an unclosed quote keeps the rest of the fragment in its tag, and outside tags quotes and ">"
// are text.
TEST(FlowProgramKey, NumbersAreTheDigitRunsOutsideTags) {
    const struct {
        std::string_view fragment;
        std::vector<std::string_view> numbers;
    } cases[] = {
        {"<td a=1>$3,0</td>x9", {"3,0", "9"}},
        {"<td a=\"x>5\">6", {"6"}},
        {"<td a='>1", {}},
        {"5>3", {"5", "3"}},
        {"\"2\"3", {"2", "3"}},
        {"1<2>3", {"1", "3"}},
        {"<a b=1 c='2>3' d=\"4\">7<i>8.</i>", {"7", "8."}},
        {"<b x='1'", {}},
        {"a1.5b,2", {"1.5", "2"}},
    };
    for (const auto& c : cases) EXPECT_EQ(split_number_runs(c.fragment).numbers, c.numbers) << c.fragment;
}

}  // namespace
}  // namespace qm::batch
