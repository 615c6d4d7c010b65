#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "batch/compiled_text_encoding.h"
#include "batch/flow_program_cache.h"
#include "batch/text_constraints.h"
#include "batch/text_slots.h"
#include "fonts/registry.h"
#include "fonts/text_width.h"
#include "text/text_constraint.h"

namespace qm::batch {
namespace {

using canvas::pt_from_milli;

TEST(TextConstraintMarker, ParsesNineFieldsOrNothing) {
    const auto parsed = parse_text_constraint("10000:+250:-3:100000:60000:1000:2000:1:r");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->box_width, pt_from_milli(250));
    EXPECT_EQ(parsed->aux_length, pt_from_milli(-3));
    EXPECT_TRUE(parsed->css_style);
    EXPECT_EQ(parsed->align, 'r');
    for (const char* rejected : {"1:2:3:4:5:6:7:0", "1:2:3:4:5:6:7:0:l:x", ":2:3:4:5:6:7:0:l", "1.5:2:3:4:5:6:7:0:l",
                                 "0x10:2:3:4:5:6:7:0:l", "1:2:3:4:5:6:7:2:l", "1:2:3:4:5:6:7:true:l",
                                 "1:2:3:4:5:6:7:0:left", "1:2:3:4:5:6:7:0:x"})
        EXPECT_FALSE(parse_text_constraint(rejected)) << rejected;
}

ValueList values_of(std::vector<std::string> texts) {
    ValueList values;
    for (std::string& text : texts) values.push_back(std::make_shared<const std::string>(std::move(text)));
    return values;
}

TEST(ValueSpans, WholeTextOrUniqueLongValues) {
    struct Case {
        std::string text;
        std::vector<std::string> values;
        std::vector<ValueSpan> expected;
    };
    const std::vector<Case> cases = {
        {"1", {"1"}, {{{0}, 0, 1}}},                                // a short value drawn alone
        {"Page 1", {"1"}, {}},                                      // short values are not searched
        {"Paid Paid", {"Paid"}, {}},                                // twice: ambiguous
        {"Name: Alice Smith", {"Alice", "Alice Smith"}, {{{1}, 6, 17}}},  // longer wins
        {"abcdef", {"abcd", "cdef"}, {{{0}, 0, 4}}},                // equal lengths: earlier wins
        {"Total 1234 of 5678", {"1234", "5678"}, {{{0}, 6, 10}, {{1}, 14, 18}}},
        {"Dear John", {"John", "John"}, {{{0, 1}, 5, 9}}},          // equal values share a span
        {"", {""}, {}},                                             // empty values never match
    };
    for (const Case& c : cases) {
        const ValueList values = values_of(c.values);
        EXPECT_EQ(find_value_spans(c.text, value_map(values)), c.expected) << c.text;
    }
}

TEST(TextSlotGeometry, SpacedWidthAndAlignedStart) {
    const auto pt = [](int milli) { return pt_from_milli(milli); };
    EXPECT_EQ(compiled_text_width(pt(-5), pt(1000), pt(2000), ""), pt(0));
    EXPECT_EQ(compiled_text_width(pt(10000), pt(1000), pt(2000), "a b"), pt(14000));
    EXPECT_EQ(compiled_text_width(pt(10000), pt(1000), pt(2000), "\xC3\xA9"), pt(10000));
    // Without spacing the base is kept as it is, never below 0; either spacing alone still counts.
    EXPECT_EQ(compiled_text_width(pt(10000), pt(0), pt(0), "a b c"), pt(10000));
    EXPECT_EQ(compiled_text_width(pt(-5), pt(0), pt(0), "a b"), pt(0));
    EXPECT_EQ(compiled_text_width(pt(10000), pt(0), pt(2000), "a b c"), pt(14000));
    EXPECT_EQ(compiled_text_width(pt(10000), pt(-1000), pt(0), "abc"), pt(8000));

    // Line at 10 pt in a 100 pt box; 40 pt of text replaced by 20 pt.
    const auto start = [&](char align, bool css, int line_x) {
        const TextConstraint c{pt(line_x), pt(100000), pt(40000), pt(100000), pt(40000), pt(0), pt(0), css, align};
        return canvas::pt_to_milli(patched_text_x(c, patched_line_width(c, pt(40000), pt(20000), "old", "new")));
    };
    EXPECT_EQ(start('l', false, 10000), 10000);
    EXPECT_EQ(start('j', false, 10000), 10000);
    EXPECT_EQ(start('c', false, 10000), 50000);
    EXPECT_EQ(start('r', false, 10000), 90000);
    // Lines of CSS boxes start where the painter put them, as any other.
    EXPECT_EQ(start('l', true, 10501), 10501);
}

TEST(FlowProgramKey, FragmentStructure) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Total: $1,234.56", "Total: $#|"}, {"<b>12</b> items", "<b>#</b> items|"}, {"", "|"},
        {"x1.2.3", "x#|"}, {"-5", "-#|"}, {"$5", "$#|"}, {"5>3", "#>#|"},
        {"<td colspan=2>x</td>", "<td colspan=2>x</td>|"}, {"<b", "<b|"}, {"<!-- 5 -->", "<!-- 5 -->|"},
        // A ">" in a quoted attribute value keeps the rest of the value markup.
        {"<td style=\"--a:'>'; color: rgb(9,0,0)\">1</td>", "<td style=\"--a:'>'; color: rgb(9,0,0)\">#</td>|"},
        {"<td title='a>2'>3", "<td title='a>2'>#|"}, {"<td title=\"a'>2\">3", "<td title=\"a'>2\">#|"},
    };
    for (const auto& [fragment, structure] : cases) EXPECT_EQ(fragment_structure(fragment), structure) << fragment;
    EXPECT_EQ(fragment_structure("Due: 12.50"), fragment_structure("Due: 7"));
}

enum class Decoration { None, Underline, StrikeThrough };

void decoration_group(canvas::Page& page, canvas::Pt x, canvas::Pt width) {
    page.commands.push_back(canvas::SaveState{});
    page.commands.push_back(canvas::SetStrokeColor{});
    page.commands.push_back(canvas::DrawRect{x, pt_from_milli(49000), width, pt_from_milli(500)});
    page.commands.push_back(canvas::RestoreState{});
}

// One line in Helvetica 10 pt, drawn by a painter that recorded its constraint; decorations
// come before the marker (underline) or after the text (strike-through), as painters draw them.
std::shared_ptr<const canvas::Document> one_line(std::string_view text, char align, canvas::Pt x,
                                                 canvas::Pt line_width, Decoration decoration = Decoration::None) {
    canvas::Document document;
    document.page_size = {pt_from_milli(200000), pt_from_milli(100000)};
    canvas::Page page;
    page.commands.push_back(canvas::SetFontSize{pt_from_milli(10000)});
    if (decoration == Decoration::Underline) decoration_group(page, x, line_width);
    std::string marker = "10000:150000:" + std::to_string(canvas::pt_to_milli(line_width)) + ":150000:" +
                         std::to_string(canvas::pt_to_milli(line_width)) + ":0:0:0:" + align;
    page.commands.push_back(canvas::Meta{std::string(text::kTextConstraintKey), marker});
    page.commands.push_back(canvas::DrawString{x, pt_from_milli(50000), std::string(text)});
    if (decoration == Decoration::StrikeThrough) decoration_group(page, x, line_width);
    // The next box's border: not this line's paint.
    page.commands.push_back(canvas::DrawRect{pt_from_milli(0), pt_from_milli(40000), line_width, pt_from_milli(500)});
    document.pages.push_back(std::move(page));
    return std::make_shared<const canvas::Document>(std::move(document));
}

TEST(TextSlots, RecordsFitOrAreRenderedForThemselves) {
    const fonts::FontRegistry registry;
    CompiledTextCaches caches;
    const auto width_of = [&](std::string_view text) {
        return fonts::measure_text_width(registry, "Helvetica", pt_from_milli(10000), text);
    };
    const std::string prototype = "Name: Alice";
    const canvas::Pt width = width_of(prototype);
    const auto program = compile_text_constraints(
        one_line(prototype, 'r', canvas::pt_add(pt_from_milli(10000), canvas::pt_sub(pt_from_milli(150000), width)),
                 width),
        values_of({prototype, "fixed"}), registry, false, caches);
    ASSERT_EQ(program.patches.size(), 1u);
    EXPECT_FALSE(program.patches[0].width_locked);
    EXPECT_EQ(program.value_patched, (std::vector<std::uint8_t>{1, 0}));

    const auto same = compile_text_slots(program, values_of({prototype, "fixed"}), registry);
    ASSERT_TRUE(same);
    EXPECT_EQ(*same->at(0).at(0).text, prototype);
    EXPECT_EQ(same->at(0).at(0).x, program.patches[0].x);

    // A longer name moves left by its extra width: the line stays right-aligned.
    const std::string longer = "Name: Alexandra";
    const auto moved = compile_text_slots(program, values_of({longer, "fixed"}), registry);
    ASSERT_TRUE(moved);
    EXPECT_EQ(*moved->at(0).at(0).text, longer);
    EXPECT_EQ(canvas::pt_add(moved->at(0).at(0).x, width_of(longer)), pt_from_milli(160000));

    struct Refused {
        std::vector<std::string> values;
        const char* why;
    };
    const std::vector<Refused> refused = {
        {{prototype, "other"}, "an unpatched value changed"},
        {{"Name: " + std::string(60, 'W'), "fixed"}, "wider than the line's room"},
        {{"Name: \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "fixed"}, "right-to-left text is reordered by a render"},
        {{"Name: \xE4\xB8\xAD", "fixed"}, "a character the font cannot show"},
        {{"Name:  Bob", "fixed"}, "a render collapses double spaces"},
        {{"Name: A\tB", "fixed"}, "a tab"},
        {{"Name: ada", "fixed"}, "a capitalised value may be capitalised by its style"},
        {{prototype}, "another value count"},
    };
    for (const Refused& r : refused)
        EXPECT_FALSE(compile_text_slots(program, values_of(r.values), registry)) << r.why;
}

TEST(TextSlots, ValuesKeepTheCaseShapeAStyleMayHaveGivenThem) {
    const fonts::FontRegistry registry;
    CompiledTextCaches caches;
    struct Case {
        std::string drawn, value;
        bool fits;
    };
    const std::vector<Case> cases = {
        {"JOHN", "MARY", true}, {"JOHN", "Mary", false}, {"john", "mary", true}, {"john", "Mary", false},
        {"John Smith", "Ann Lee", true}, {"John Smith", "ann Lee", false}, {"12 Main", "7 Elm", true},
        {"x1234", "Y5678", false},
    };
    for (const Case& c : cases) {
        canvas::Document document;
        document.page_size = {pt_from_milli(200000), pt_from_milli(100000)};
        canvas::Page page;
        page.commands.push_back(canvas::Meta{std::string(text::kTextConstraintKey), "0:150000:1:150000:1:0:0:0:l"});
        page.commands.push_back(canvas::DrawString{pt_from_milli(0), pt_from_milli(50000), c.drawn});
        document.pages.push_back(std::move(page));
        const auto program = compile_text_constraints(std::make_shared<const canvas::Document>(std::move(document)),
                                                      values_of({c.drawn}), registry, false, caches);
        EXPECT_EQ(compile_text_slots(program, values_of({c.value}), registry).has_value(), c.fits)
            << c.drawn << " -> " << c.value;
    }
}

TEST(TextSlots, WidthLockedTextsOnlyTakeTheirOwnWidth) {
    const fonts::FontRegistry registry;
    CompiledTextCaches caches;
    const std::string prototype = "Code 1234";
    const canvas::Pt width = fonts::measure_text_width(registry, "Helvetica", pt_from_milli(10000), prototype);
    struct Case {
        std::shared_ptr<const canvas::Document> document;
        const char* why;
    };
    const std::vector<Case> cases = {
        {one_line(prototype, 'l', pt_from_milli(10000), width, Decoration::Underline), "an underline comes first"},
        {one_line(prototype, 'l', pt_from_milli(10000), width, Decoration::StrikeThrough),
         "a strike-through follows the text"},
        {one_line(prototype, 'l', pt_from_milli(12000), width), "the constraint does not give the drawn start"},
    };
    for (const Case& c : cases) {
        const auto program = compile_text_constraints(c.document, values_of({prototype}), registry, false, caches);
        ASSERT_EQ(program.patches.size(), 1u) << c.why;
        EXPECT_TRUE(program.patches[0].width_locked) << c.why;
        EXPECT_TRUE(compile_text_slots(program, values_of({"Code 5678"}), registry)) << c.why;
        EXPECT_FALSE(compile_text_slots(program, values_of({"Code 56789"}), registry)) << c.why;
    }
}

TEST(TextConstraints, ValuesDrawnMoreOftenThanTheyAreBoundStayFixed) {
    const fonts::FontRegistry registry;
    CompiledTextCaches caches;
    canvas::Document document;
    document.page_size = {pt_from_milli(200000), pt_from_milli(100000)};
    canvas::Page page;
    // A quantity "1" and a page number "1" cannot be told apart.
    page.commands.push_back(canvas::DrawString{pt_from_milli(10000), pt_from_milli(50000), "1"});
    page.commands.push_back(canvas::DrawString{pt_from_milli(10000), pt_from_milli(20000), "1"});
    page.commands.push_back(canvas::DrawString{pt_from_milli(10000), pt_from_milli(30000), "1234"});
    document.pages.push_back(std::move(page));
    const auto program = compile_text_constraints(std::make_shared<const canvas::Document>(std::move(document)),
                                                  values_of({"1", "1234"}), registry, false, caches);
    EXPECT_EQ(program.value_patched, (std::vector<std::uint8_t>{0, 1}));
    EXPECT_FALSE(compile_text_slots(program, values_of({"2", "1234"}), registry));
    EXPECT_TRUE(compile_text_slots(program, values_of({"1", "5678"}), registry));
}

}  // namespace
}  // namespace qm::batch
