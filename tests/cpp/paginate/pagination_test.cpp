#include "paginate/pagination.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "canvas/debug_text.h"
#include "layout/running_element_marker.h"
#include "paginate/page_fitting.h"
#include "paginate/running_elements.h"
#include "paginate/pagination_events.h"
#include "paginate_test_support.h"

namespace qm::paginate {

void PrintTo(const PaginationError& error, std::ostream* os) {
    *os << (error.kind == PaginationError::Kind::NoPageTemplate ? "NoPageTemplate" : "FlowableTooLarge") << "("
        << error.description << ")";
}

namespace {

using layout::BreakValue;
using test::block;
using test::BlockSpec;
using test::frame_template;
using test::meta_values;
using test::page_summary;
using test::pts;

std::vector<PageTemplate> base_templates() {
    std::vector<PageTemplate> templates;
    templates.push_back(frame_template(PageTemplateKind::First, "First"));
    templates.push_back(frame_template(PageTemplateKind::Left, "Left"));
    templates.push_back(frame_template(PageTemplateKind::Right, "Right"));
    templates.push_back(frame_template(PageTemplateKind::BlankLeft, "BlankLeft"));
    templates.push_back(frame_template(PageTemplateKind::BlankRight, "BlankRight"));
    templates.push_back(frame_template(PageTemplateKind::Default, "Page"));
    return templates;
}

PaginationResult paginate(std::vector<layout::FlowableBox> story,
                          std::vector<PageTemplate> templates = base_templates()) {
    PaginationInput input;
    input.page_templates = std::move(templates);
    input.story = std::move(story);
    auto result = run_pagination(std::move(input));
    EXPECT_TRUE(result.is_ok());
    return std::move(result).value();
}

PaginationError pagination_error(std::vector<layout::FlowableBox> story, std::vector<PageTemplate> templates) {
    PaginationInput input;
    input.page_templates = std::move(templates);
    input.story = std::move(story);
    auto result = run_pagination(std::move(input));
    EXPECT_FALSE(result.is_ok());
    return result.is_ok() ? PaginationError{} : result.error();
}

const PaginationError kNoPageTemplate{PaginationError::Kind::NoPageTemplate, {}};

PaginationError too_large(std::string description) {
    return {PaginationError::Kind::FlowableTooLarge, std::move(description)};
}

template <class... Boxes>
std::vector<layout::FlowableBox> story(Boxes... boxes) {
    std::vector<layout::FlowableBox> items;
    (items.push_back(std::move(boxes)), ...);
    return items;
}

// The reason and pages of every transition event of the document, in order.
std::vector<std::string> transitions(const canvas::Document& document) {
    std::vector<std::string> found;
    for (const canvas::Page& page : document.pages) {
        for (const std::string& event : meta_values(page.commands, kMetaPaginationEvent)) {
            if (!event.starts_with("event=transition")) continue;
            auto field = [&](std::string_view name) {
                const std::string key = "|" + std::string(name) + "=";
                const std::size_t start = event.find(key) + key.size();
                return event.substr(start, event.find('|', start) - start);
            };
            found.push_back(field("reason") + " " + field("from_page") + "->" + field("to_page"));
        }
    }
    return found;
}

BlockSpec spec(std::string label, std::int64_t height, std::int64_t line = 0) {
    BlockSpec result;
    result.label = std::move(label);
    result.height = pts(height);
    result.line = pts(line);
    return result;
}

layout::FlowableBox with_break_before(std::string label, std::int64_t height, BreakValue value) {
    BlockSpec s = spec(std::move(label), height);
    s.hints.break_before = value;
    return block(std::move(s));
}

TEST(Pagination, EmptyStoryGivesOnePageWithItsTemplate) {
    const PaginationResult result = paginate({});
    EXPECT_EQ(page_summary(result.document), (std::vector<std::string>{"First:"}));
    ASSERT_EQ(result.timings.size(), 1u);
    EXPECT_EQ(result.timings[0].page_number, 1u);
    EXPECT_EQ(result.timings[0].command_count, result.document.pages[0].commands.size());
}

TEST(Pagination, NoTemplateIsAnError) {
    EXPECT_EQ(pagination_error(story(block("a", 10)), {}), kNoPageTemplate);
}

TEST(Pagination, FlowsBlocksAndSplitsAtTheFrameEnd) {
    const PaginationResult result =
        paginate(story(block("a", 300), block("b", 300), block("c", 300, 10), block("d", 50)));
    EXPECT_EQ(page_summary(result.document),
              (std::vector<std::string>{"First: a b c/a", "Left: c/b d"}));
    EXPECT_EQ(transitions(result.document),
              (std::vector<std::string>{"flowable_split 1->2", "frame_exhausted 1->2"}));
    // The remainder keeps its source order and counts as segment 1.
    const auto events = meta_values(result.document.pages[1].commands, kMetaPaginationEvent);
    ASSERT_FALSE(events.empty());
    EXPECT_NE(events[0].find("|source_order=2|segment_index=1|"), std::string::npos) << events[0];
    ASSERT_EQ(result.timings.size(), 2u);
    EXPECT_EQ(result.timings[0].drawn_count, 3u);
    EXPECT_EQ(result.timings[1].drawn_count, 2u);
}

TEST(Pagination, ForcedBreaksAndBlankPages) {
    struct Case {
        const char* name;
        std::vector<layout::FlowableBox> (*make)();
        std::vector<std::string> pages;
        std::vector<std::string> transitions;
    };
    const Case cases[] = {
        {"break-before right after content adds a blank left page",
         [] { return story(block("a", 10), with_break_before("b", 10, BreakValue::Right)); },
         {"First: a", "BlankLeft:", "Right: b"},
         {"break_before_page 1->2", "break_before_side_blank 2->3"}},
        {"break-before left at the top of an empty odd page moves on one page",
         [] { return story(with_break_before("a", 10, BreakValue::Left)); },
         {"First:", "Left: a"},
         {"break_before_page 1->2"}},
        {"break-before right at the top of an empty odd page does nothing",
         [] { return story(with_break_before("a", 10, BreakValue::Right)); },
         {"First: a"},
         {}},
        {"break-before page after content",
         [] { return story(block("a", 10), with_break_before("b", 10, BreakValue::Page)); },
         {"First: a", "Left: b"},
         {"break_before_page 1->2"}},
        {"column breaks force nothing",
         [] { return story(block("a", 10), with_break_before("b", 10, BreakValue::Column)); },
         {"First: a b"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PaginationResult result = paginate(c.make());
        EXPECT_EQ(page_summary(result.document), c.pages);
        EXPECT_EQ(transitions(result.document), c.transitions);
    }
}

layout::FlowableBox with_top_margin(std::string label, BreakValue before) {
    BlockSpec s = spec(std::move(label), 50);
    s.top_margin = pts(10);
    s.hints.break_before = before;
    return block(std::move(s));
}

// A top margin adjoining a break that no rule forced is dropped: the block is drawn that much
// above the frame's top (0). At a forced break, at the start, and below other content it stays.
TEST(Pagination, TopMarginAtABreakNoRuleForcedIsDropped) {
    struct Case {
        const char* name;
        std::vector<layout::FlowableBox> (*make)();
        std::vector<std::string> tops;
    };
    const Case cases[] = {
        {"moved on to the next page", [] { return story(block("a", 680), with_top_margin("m", BreakValue::Auto)); },
         {"m@-10000"}},
        {"moved on after a break-before",
         [] { return story(block("a", 680), with_top_margin("m", BreakValue::Page)); }, {"m@0"}},
        {"after a break-after",
         [] {
             BlockSpec a = spec("a", 10);
             a.hints.break_after = BreakValue::Page;
             return story(block(std::move(a)), with_top_margin("m", BreakValue::Auto));
         },
         {"m@0"}},
        {"at the start", [] { return story(with_top_margin("m", BreakValue::Auto)); }, {"m@0"}},
        {"below the rest of a cut", [] { return story(block("a", 1000, 10), with_top_margin("m", BreakValue::Auto)); },
         {"m@300000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PaginationResult result = paginate(c.make());
        std::vector<std::string> tops;
        for (const canvas::Page& page : result.document.pages) {
            for (std::string& top : meta_values(page.commands, test::kBlockTopMeta)) tops.push_back(std::move(top));
        }
        EXPECT_EQ(tops, c.tops);
    }
}

TEST(Pagination, BreakAfterOnTheLastFlowable) {
    for (bool keeps : {false, true}) {
        BlockSpec s = spec("a", 10);
        s.hints.break_after = BreakValue::Page;
        s.keeps_trailing_break = keeps;
        const PaginationResult result = paginate(story(block(std::move(s))));
        EXPECT_EQ(result.document.pages.size(), keeps ? 2u : 1u);
    }
    BlockSpec right = spec("a", 10);
    right.hints.break_after = BreakValue::Right;
    const PaginationResult result = paginate(story(block(std::move(right)), block("b", 10)));
    EXPECT_EQ(page_summary(result.document),
              (std::vector<std::string>{"First: a", "BlankLeft:", "Right: b"}));
    EXPECT_EQ(transitions(result.document),
              (std::vector<std::string>{"break_after_page 1->2", "break_after_side_blank 2->3"}));
}

TEST(Pagination, ZeroHeightFrameEndsWithTheDescription) {
    std::vector<PageTemplate> templates;
    templates.push_back(frame_template(PageTemplateKind::Default, "Page", 0));
    BlockSpec s = spec("a", 12);
    s.hints.break_inside = layout::BreakInsideValue::Avoid;
    s.hints.break_after = BreakValue::Right;
    EXPECT_EQ(pagination_error(story(block(std::move(s))), std::move(templates)),
              too_large("test::Block size=600x12pt frame=600x0pt break_inside=Avoid break_before=Auto "
                        "break_after=Right"));
}

TEST(Pagination, FirstTemplateWithoutFramesIsPassedOver) {
    std::vector<PageTemplate> templates;
    templates.push_back(test::make_template(PageTemplateKind::First, "First", {}));
    templates.push_back(frame_template(PageTemplateKind::Default, "Page"));
    const PaginationResult result = paginate(story(block("a", 10)), std::move(templates));
    EXPECT_EQ(page_summary(result.document), (std::vector<std::string>{"First:", "Page: a"}));
    EXPECT_EQ(transitions(result.document), (std::vector<std::string>{"frame_exhausted 1->2"}));

    std::vector<PageTemplate> frameless;
    frameless.push_back(test::make_template(PageTemplateKind::Default, "Page", {}));
    EXPECT_EQ(pagination_error(story(block("a", 10)), std::move(frameless)), kNoPageTemplate);
}

TEST(Pagination, NamedPages) {
    constexpr std::uint64_t kKey = 77;
    auto named = [&](std::string label, BreakValue before) {
        BlockSpec s = spec(std::move(label), 10);
        s.hints.page_name = kKey;
        s.hints.break_before = before;
        return block(std::move(s));
    };
    auto templates = [&] {
        std::vector<PageTemplate> list = base_templates();
        PageTemplate first = frame_template(PageTemplateKind::NamedFirst, "Named:wide:First");
        first.named_page_key = kKey;
        PageTemplate any = frame_template(PageTemplateKind::Named, "Named:wide");
        any.named_page_key = kKey;
        list.push_back(first);
        list.push_back(any);
        return list;
    };
    // The first flowable restarts page 1 in place, without a transition.
    PaginationResult first = paginate(story(named("a", BreakValue::Auto)), templates());
    EXPECT_EQ(page_summary(first.document), (std::vector<std::string>{"Named:wide:First: a"}));
    EXPECT_TRUE(transitions(first.document).empty());
    // A change after content moves to the next page; break-before right adds no blank page.
    PaginationResult change =
        paginate(story(block("a", 10), named("b", BreakValue::Right), block("c", 10)), templates());
    EXPECT_EQ(page_summary(change.document),
              (std::vector<std::string>{"First: a", "Named:wide: b", "Right: c"}));
    EXPECT_EQ(transitions(change.document),
              (std::vector<std::string>{"named_page_transition 1->2", "named_page_transition 2->3"}));
}

TEST(Pagination, RepeatedBoxes) {
    BlockSpec under = spec("under", 1);
    under.fixed = true;
    under.z_index = -1;
    BlockSpec over = spec("over", 1);
    over.fixed = true;
    BlockSpec first_only = spec("abs", 1);
    first_only.out_of_flow = true;
    BlockSpec first_under = spec("abs-under", 1);
    first_under.out_of_flow = true;
    first_under.z_index = -5;
    const PaginationResult result =
        paginate(story(block(over), block(first_only), block("a", 700), block(under),
                       block(first_under), block("b", 10)));
    EXPECT_EQ(page_summary(result.document),
              (std::vector<std::string>{"First: under abs-under a abs over",
                                        "Left: under b over"}));
    EXPECT_EQ(result.timings[0].drawn_count, 5u);
}

TEST(Pagination, DeferredFootnotesContinueOnANewPage) {
    BlockSpec s = spec("a", 100);
    s.notes.push_back({pts(30), pts(40)});
    s.notes.push_back({pts(30), pts(40)});
    const PaginationResult result = paginate(story(block(std::move(s)), block("b", 10)));
    // The second note does not fit the 40 pt limit: the continuation that carries it opens the
    // next page, and the flow goes on below it there (the page's notes are drawn once the page
    // is done).
    EXPECT_EQ(page_summary(result.document), (std::vector<std::string>{"First: a a#0", "Left: b a#1"}));
    EXPECT_EQ(transitions(result.document), (std::vector<std::string>{"break_before_page 1->2"}));
}

TEST(Pagination, ForcedPlacementKeepsItsFootnotes) {
    BlockSpec s = spec("huge", 900);
    s.notes.push_back({pts(20), std::nullopt});
    const PaginationResult result = paginate(story(block(std::move(s))));
    EXPECT_EQ(page_summary(result.document),
              (std::vector<std::string>{"First: huge", "Left: huge#0"}));
}

// A flowable whose remainder is as tall as itself, like a table whose repeated header alone
// fills the page.
class Stubborn final : public layout::Flowable {
public:
    layout::FlowableBox clone_box() const override { return std::make_unique<Stubborn>(); }
    layout::WrapSize wrap(Pt w, Pt) const override { return {w, pts(1000)}; }
    layout::SplitResult split(Pt, Pt) const override {
        return layout::SplitPair{test::block("header", 30), std::make_unique<Stubborn>()};
    }
    std::string_view type_name() const override { return "test::Stubborn"; }
};

TEST(Pagination, SplitThatMakesNoProgressEnds) {
    std::vector<layout::FlowableBox> items;
    items.push_back(block("a", 10));
    items.push_back(std::make_unique<Stubborn>());
    EXPECT_EQ(pagination_error(std::move(items), base_templates()),
              too_large("test::Stubborn size=600x1000pt frame=600x700pt break_inside=Auto break_before=Auto "
                        "break_after=Auto"));
}

TEST(Pagination, AFlowThatStopsTellsThePagesItHadBegun) {
    std::vector<layout::FlowableBox> items;
    items.push_back(block("a", 600));
    items.push_back(block("b", 600));
    items.push_back(std::make_unique<Stubborn>());
    PaginationInput input;
    input.page_templates = base_templates();
    input.story = std::move(items);
    std::uint32_t pages = 0;
    input.pages_before_error = &pages;
    EXPECT_FALSE(run_pagination(std::move(input)).is_ok());
    EXPECT_EQ(pages, 3u);
}

TEST(Pagination, BreakBeforeIsTakenOnce) {
    // The first frame of every page has no height: the flowable overflows it and starts over in
    // the second frame, without breaking to yet another page.
    std::vector<PageTemplate> templates;
    templates.push_back(test::make_template(
        PageTemplateKind::Default, "Page",
        {canvas::Rect{Pt{}, Pt{}, pts(600), Pt{}}, canvas::Rect{Pt{}, Pt{}, pts(600), pts(700)}}));
    const PaginationResult result =
        paginate(story(block("a", 10), with_break_before("b", 10, BreakValue::Page)), templates);
    EXPECT_EQ(page_summary(result.document), (std::vector<std::string>{"Page: a", "Page: b"}));
    EXPECT_EQ(transitions(result.document),
              (std::vector<std::string>{"frame_overflow 1->1", "break_before_page 1->2",
                                        "frame_overflow 2->2"}));
}

TEST(Pagination, SelectPageTemplate) {
    constexpr std::uint64_t kKey = 5;
    std::vector<PageTemplate> full = base_templates();
    for (auto [kind, name] : {std::pair{PageTemplateKind::NamedBlankLeft, "NBL"},
                              std::pair{PageTemplateKind::NamedRight, "NR"},
                              std::pair{PageTemplateKind::Named, "N"}}) {
        PageTemplate t = frame_template(kind, name);
        t.named_page_key = kKey;
        full.push_back(t);
    }
    std::vector<PageTemplate> sparse;
    sparse.push_back(frame_template(PageTemplateKind::Left, "Left"));
    sparse.push_back(frame_template(PageTemplateKind::Default, "Page"));
    std::vector<PageTemplate> positional;
    for (const char* name : {"P1", "P2", "P5"}) {
        positional.push_back(frame_template(PageTemplateKind::Positional, name));
        positional.back().first_page = static_cast<std::uint32_t>(name[1] - '0');
    }
    struct Case {
        const std::vector<PageTemplate>* templates;
        std::uint32_t page;
        bool blank;
        std::optional<std::uint64_t> name;
        const char* expected;
    };
    const Case cases[] = {
        {&full, 1, false, std::nullopt, "First"},
        {&full, 2, false, std::nullopt, "Left"},
        {&full, 3, false, std::nullopt, "Right"},
        {&full, 2, true, std::nullopt, "BlankLeft"},
        {&full, 3, true, std::nullopt, "BlankRight"},
        {&full, 2, true, kKey, "NBL"},
        {&full, 3, false, kKey, "NR"},
        {&full, 1, false, kKey, "N"},
        {&full, 4, false, kKey, "N"},
        {&full, 4, false, 99, "Left"},
        {&sparse, 1, false, std::nullopt, "Page"},
        {&sparse, 3, true, std::nullopt, "Page"},
        {&sparse, 4, false, std::nullopt, "Left"},
        {&positional, 0, false, std::nullopt, "P1"},
        {&positional, 2, false, std::nullopt, "P2"},
        {&positional, 4, false, kKey, "P2"},
        {&positional, 5, true, std::nullopt, "P5"},
        {&positional, 40, false, std::nullopt, "P5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " blank " << c.blank);
        EXPECT_EQ(select_page_template(*c.templates, c.page, c.blank, c.name).name, c.expected);
    }
}

// Records the context it is given, as Meta commands.
class ContextProbe final : public PagePainter {
public:
    void paint(Canvas& canvas, const PageContext& context) const override {
        canvas::canvas_meta(canvas, "probe",
                            context.template_name + " " + std::to_string(context.page_number) +
                                "/" + std::to_string(context.page_count) + " #" +
                                std::to_string(context.page_counter));
    }
};

TEST(Pagination, PagePainterRunsBeforeTheTemplateMarker) {
    std::vector<PageTemplate> templates = base_templates();
    for (PageTemplate& t : templates) t.painter = std::make_shared<ContextProbe>();
    const PaginationResult result = paginate(story(block("a", 700), block("b", 10)), templates);
    const auto& commands = result.document.pages[1].commands;
    EXPECT_EQ(meta_values(commands, "probe"), (std::vector<std::string>{"Left 2/2 #2"}));
    const auto probe = std::find_if(commands.begin(), commands.end(), [](const auto& c) {
        return c.template is<canvas::Meta>() && c.template get<canvas::Meta>().key == "probe";
    });
    const auto marker = std::find_if(commands.begin(), commands.end(), [](const auto& c) {
        return c.template is<canvas::Meta>() &&
               c.template get<canvas::Meta>().key == kMetaPageTemplate;
    });
    EXPECT_LT(probe - commands.begin(), marker - commands.begin());
}

// Draws a rectangle whose content starts 5 pt above the page area.
class RisesAbove final : public layout::Flowable {
public:
    layout::FlowableBox clone_box() const override { return std::make_unique<RisesAbove>(); }
    layout::WrapSize wrap(Pt w, Pt) const override { return {w, pts(10)}; }
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt) const override {
        canvas::canvas_mark_scrollable_top(canvas, canvas::pt_sub(y, pts(5)));
        canvas::canvas_fill_rect(canvas, x, y, w, pts(10));
    }
    std::string_view type_name() const override { return "test::RisesAbove"; }
};

TEST(MarginPass, RunsAfterTheFittingPassSoContinuationsCopyContentOnly) {
    std::vector<PageTemplate> templates;
    templates.push_back(test::make_template(PageTemplateKind::Default, "Page",
                                            {canvas::Rect{pts(50), pts(50), pts(500), pts(700)}}));
    templates[0].margin_painter = std::make_shared<ContextProbe>();
    std::vector<layout::FlowableBox> items;
    items.push_back(block("a", 700));
    items.push_back(std::make_unique<RisesAbove>());
    PaginationResult result = paginate(std::move(items), templates);
    fit_html_pages_to_page_area(result.document);
    paint_margin_boxes(result.document, templates, result.timings);
    ASSERT_EQ(result.document.pages.size(), 2u);
    for (const canvas::Page& page : result.document.pages) {
        // Each page shows its own margin boxes once, and its saved states balance.
        EXPECT_EQ(meta_values(page.commands, "probe").size(), 1u);
        int depth = 0;
        for (const auto& command : page.commands) {
            depth += command.is<canvas::SaveState>() ? 1 : 0;
            depth -= command.is<canvas::RestoreState>() ? 1 : 0;
            EXPECT_GE(depth, 0);
        }
        EXPECT_EQ(depth, 0);
    }
    // Page 2's rectangle is continued at the bottom of page 1, as an artifact.
    std::size_t artifacts = 0;
    for (const auto& command : result.document.pages[0].commands) {
        artifacts += command.is<canvas::BeginArtifact>() ? 1 : 0;
    }
    EXPECT_EQ(artifacts, 1u);
}

// More pages than workers, where only some templates have margin boxes: each page gets its own
// number and counter, and pages without margin boxes keep their commands as they were.
TEST(MarginPass, LongDocumentNumbersEveryPageAndLeavesPagesWithoutMarginBoxes) {
    constexpr std::size_t kPages = 41;
    std::vector<PageTemplate> templates = base_templates();
    for (PageTemplate& t : templates) {
        if (t.kind == PageTemplateKind::First || t.kind == PageTemplateKind::Left) {
            t.margin_painter = std::make_shared<ContextProbe>();
        }
    }
    std::vector<layout::FlowableBox> items;
    for (std::size_t i = 0; i < kPages; ++i) items.push_back(block("p" + std::to_string(i), 700));
    PaginationResult result = paginate(std::move(items), templates);
    ASSERT_EQ(result.document.pages.size(), kPages);
    const std::vector<canvas::Page> before = result.document.pages;
    const std::vector<PageTiming> timings_before = result.timings;
    paint_margin_boxes(result.document, templates, result.timings);
    for (std::size_t i = 0; i < kPages; ++i) {
        SCOPED_TRACE(i);
        const std::vector<canvas::CanvasCommand>& commands = result.document.pages[i].commands;
        const std::string number = std::to_string(i + 1);
        if (i == 0 || i % 2 == 1) {
            const std::string name = i == 0 ? "First" : "Left";
            EXPECT_EQ(meta_values(commands, "probe"),
                      std::vector<std::string>{name + " " + number + "/" + std::to_string(kPages) + " #" + number});
            EXPECT_EQ(commands.size(), before[i].commands.size() + 5);
            EXPECT_EQ(result.timings[i].command_count, timings_before[i].command_count + 5);
        } else {
            EXPECT_EQ(canvas::debug_text(result.document.pages[i].commands),
                      canvas::debug_text(before[i].commands));
            EXPECT_EQ(result.timings[i].command_count, timings_before[i].command_count);
        }
    }
}

// Draws the running element "h" under `pick` as a margin box would.
class RunningHeader final : public PagePainter {
public:
    void paint(Canvas& canvas, const PageContext& context) const override {
        if (const auto& ref = running_element_for(context.running_elements, "h", css::RunningPick::Start)) {
            canvas::canvas_draw_form(canvas, Pt{}, Pt{}, ref->width, ref->height, ref->resource_id);
        }
    }
};

TEST(MarginPass, RunningElementCarriedAcrossPages) {
    std::vector<PageTemplate> templates = base_templates();
    for (PageTemplate& t : templates) t.margin_painter = std::make_shared<RunningHeader>();
    std::vector<layout::FlowableBox> items;
    items.push_back(std::make_unique<layout::RunningElementMarkerFlowable>(
        layout::BreakHints{}, block("header", 20), std::make_shared<const std::string>("h"),
        std::make_shared<const layout::MetadataPairs>()));
    items.push_back(block("a", 700));
    items.push_back(block("b", 700));
    items.push_back(block("c", 700));
    PaginationResult result = paginate(std::move(items), templates);
    paint_margin_boxes(result.document, templates, result.timings);
    ASSERT_EQ(result.document.pages.size(), 3u);
    std::string defined;
    for (const auto& command : result.document.pages[0].commands) {
        if (const auto* form = command.get_if<canvas::DefineForm>()) defined = form->resource_id;
    }
    ASSERT_TRUE(defined.starts_with("css-running-"));
    for (const canvas::Page& page : result.document.pages) {
        std::vector<std::string> drawn;
        for (const auto& command : page.commands) {
            if (const auto* draw = command.get_if<canvas::DrawForm>()) drawn.push_back(draw->resource_id);
        }
        // Defined on page 1 only, drawn on every page from the document's one form table.
        EXPECT_EQ(drawn, std::vector<std::string>{defined});
    }
}

TEST(MarginPass, CounterResetAndIncrement) {
    struct Case {
        const char* name;
        std::optional<std::int32_t> first_reset;
        std::optional<std::int32_t> first_increment;
        std::optional<std::int32_t> other_increment;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"plain", std::nullopt, std::nullopt, std::nullopt,
         {"First 1/3 #1", "Left 2/3 #2", "Right 3/3 #3"}},
        {"counter-reset: page 5 on :first", 5, std::nullopt, std::nullopt,
         {"First 1/3 #5", "Left 2/3 #6", "Right 3/3 #7"}},
        {"reset and increment", 5, 2, std::nullopt,
         {"First 1/3 #7", "Left 2/3 #8", "Right 3/3 #9"}},
        {"increment by 10 elsewhere", std::nullopt, std::nullopt, 10,
         {"First 1/3 #1", "Left 2/3 #11", "Right 3/3 #21"}},
        {"saturates", 2147483647, std::nullopt, 10,
         {"First 1/3 #2147483647", "Left 2/3 #2147483647", "Right 3/3 #2147483647"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PageTemplate> templates = base_templates();
        for (PageTemplate& t : templates) {
            t.margin_painter = std::make_shared<ContextProbe>();
            if (t.kind == PageTemplateKind::First) {
                t.page_counter_reset = c.first_reset;
                t.page_counter_increment = c.first_increment;
            } else {
                t.page_counter_increment = c.other_increment;
            }
        }
        PaginationResult result =
            paginate(story(block("a", 700), block("b", 700), block("c", 10)), templates);
        const std::size_t own = result.document.pages[0].commands.size();
        paint_margin_boxes(result.document, templates, result.timings);
        std::vector<std::string> seen;
        for (const canvas::Page& page : result.document.pages) {
            for (const std::string& v : meta_values(page.commands, "probe")) seen.push_back(v);
        }
        EXPECT_EQ(seen, c.expected);
        // SaveState, own commands, RestoreState, SaveState, one probe, RestoreState.
        const auto& page = result.document.pages[0].commands;
        ASSERT_EQ(page.size(), own + 5);
        EXPECT_TRUE(page[0].is<canvas::SaveState>());
        EXPECT_TRUE(page[own + 1].is<canvas::RestoreState>());
        EXPECT_TRUE(page[own + 2].is<canvas::SaveState>());
        EXPECT_TRUE(page.back().is<canvas::RestoreState>());
        EXPECT_EQ(result.timings[0].command_count, own + 5);
    }
}

}  // namespace
}  // namespace qm::paginate
