#include "paginate/page_template_builder.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "canvas/debug_text.h"
#include "css/page_rules.h"
#include "layout/running_element_marker.h"
#include "paginate/pagination.h"
#include "paginate/printer_marks_painter.h"
#include "paginate_test_support.h"

namespace qm::paginate {
namespace {

using canvas::CanvasCommand;
using test::drawn_text;
using test::mpt;
using test::pts;
using TemplateKind = PageTemplateKind;

const EdgeInsets kDefaultMargins{pts(36), pts(36), pts(36), pts(36)};

css::PageRules rules_of(std::string_view css) { return css::parse_page_rules(css, std::nullopt, nullptr); }

PageTemplateDefaults defaults(Pt width = pts(600), Pt height = pts(800)) {
    PageTemplateDefaults result;
    result.page_width = width;
    result.page_height = height;
    result.margins = kDefaultMargins;
    return result;
}

std::vector<PageTemplate> templates_of(std::string_view css,
                                       const std::map<std::uint32_t, EdgeInsets>& overrides = {},
                                       bool repeat_last = false) {
    return build_page_templates(defaults(), overrides, repeat_last, rules_of(css));
}

PageTemplate template_of(const css::PageStyle& style, EdgeInsets margins = kDefaultMargins) {
    return build_page_template("Page", defaults(), margins, style, TemplateKind::Default);
}

std::vector<CanvasCommand> paint(const PagePaintCallback& painter, const PageContext& context = {}) {
    Canvas canvas = canvas::canvas_new(pts(600), pts(800));
    run_painter(painter, canvas, context);
    return canvas.commands();
}

std::vector<Rect> filled_rects(const std::vector<CanvasCommand>& commands) {
    std::vector<Rect> rects;
    for (const CanvasCommand& command : commands) {
        if (const auto* r = command.get_if<canvas::DrawRect>()) rects.push_back({r->x, r->y, r->width, r->height});
    }
    return rects;
}

TEST(PageTemplates, MergeChainPerKind) {
    const std::vector<PageTemplate> templates = templates_of(
        "@page { counter-increment: page 10; @top-left-corner { content: 'base;' } }"
        "@page :left { counter-increment: page 11; @top-left { content: 'left;' } }"
        "@page :right { counter-increment: page 12; @top-center { content: 'right;' } }"
        "@page :first { counter-increment: page 13; @top-right { content: 'first;' } }"
        "@page :blank { counter-increment: page 14; @top-right-corner { content: 'blank;' } }"
        "@page chapter { counter-increment: page 20; @bottom-left-corner { content: 'n;' } }"
        "@page chapter:left { counter-increment: page 21; @bottom-left { content: 'n-left;' } }"
        "@page chapter:right { counter-increment: page 22; @bottom-center { content: 'n-right;' } }"
        "@page chapter:first { counter-increment: page 23; @bottom-right { content: 'n-first;' } }"
        "@page chapter:blank { counter-increment: page 24; @bottom-right-corner { content: 'n-blank;' } }");
    struct Expected {
        const char* name;
        TemplateKind kind;
        const char* boxes;
        std::int32_t increment;
    };
    const Expected expected[] = {
        {"First", TemplateKind::First, "base;right;first;", 13},
        {"Left", TemplateKind::Left, "base;left;", 11},
        {"Right", TemplateKind::Right, "base;right;", 12},
        {"BlankLeft", TemplateKind::BlankLeft, "base;left;blank;", 14},
        {"BlankRight", TemplateKind::BlankRight, "base;right;blank;", 14},
        {"Named:chapter:First", TemplateKind::NamedFirst, "base;right;first;n;n-right;n-first;", 23},
        {"Named:chapter:Left", TemplateKind::NamedLeft, "base;left;n;n-left;", 21},
        {"Named:chapter:Right", TemplateKind::NamedRight, "base;right;n;n-right;", 22},
        {"Named:chapter:BlankLeft", TemplateKind::NamedBlankLeft, "base;left;blank;n;n-left;n-blank;", 24},
        {"Named:chapter:BlankRight", TemplateKind::NamedBlankRight, "base;right;blank;n;n-right;n-blank;", 24},
        {"Named:chapter", TemplateKind::Named, "base;n;", 20},
        {"Page", TemplateKind::Default, "base;", 10},
    };
    ASSERT_EQ(templates.size(), std::size(expected));
    for (std::size_t i = 0; i < templates.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        const PageTemplate& t = templates[i];
        EXPECT_EQ(t.name, expected[i].name);
        EXPECT_EQ(t.kind, expected[i].kind);
        EXPECT_EQ(t.named_page_key, t.kind >= TemplateKind::Named ? css::page_name_hash("chapter") : 0u);
        EXPECT_EQ(drawn_text(paint(t.margin_painter)), expected[i].boxes);
        EXPECT_EQ(t.page_counter_increment, expected[i].increment);
    }
}

TEST(PageTemplates, SetUpWithoutDeclarations) {
    const PageTemplate t = template_of({});
    EXPECT_EQ(t.page_width, pts(600));
    EXPECT_EQ(t.page_height, pts(800));
    EXPECT_EQ(t.frames, (std::vector<Rect>{{pts(36), pts(36), pts(528), pts(728)}}));
    EXPECT_EQ(t.presentation.bleed, Pt{});
    EXPECT_EQ(t.presentation.orientation, canvas::PageOrientation::Upright);
    EXPECT_FALSE(t.presentation.crop_marks || t.presentation.cross_marks);
    EXPECT_EQ(t.painter, nullptr);
    EXPECT_EQ(t.margin_painter, nullptr);
    EXPECT_FALSE(t.page_counter_reset || t.page_counter_increment);
}

TEST(PageTemplates, BleedMarksAndBackground) {
    const css::CssColor red{1.0f, 0.0f, 0.0f, 1.0f};
    struct Case {
        const char* label;
        std::optional<css::CssColor> background;
        std::optional<Pt> bleed;
        std::optional<css::PageMarks> marks;
        Pt stored_bleed;
        std::optional<Rect> background_rect;  // none: no background fill
        Pt mark_bleed;                          // the marks painter's bleed when marks are on
    };
    const Case cases[] = {
        {"background, bleed 3", red, pts(3), std::nullopt, pts(3), Rect{pts(-3), pts(-3), pts(606), pts(806)}, Pt{}},
        {"crop, bleed 2", red, pts(2), css::PageMarks{true, false}, pts(2),
         Rect{pts(-6), pts(-6), pts(612), pts(812)}, pts(2)},
        {"crop, bleed 9", red, pts(9), css::PageMarks{true, false}, pts(9),
         Rect{pts(-9), pts(-9), pts(618), pts(818)}, pts(9)},
        {"cross alone", std::nullopt, std::nullopt, css::PageMarks{false, true}, Pt{}, std::nullopt, Pt{}},
        {"negative bleed", std::nullopt, pts(-5), css::PageMarks{true, true}, Pt{}, std::nullopt, Pt{}},
        {"transparent background", css::CssColor{1.0f, 0.0f, 0.0f, 0.0f}, std::nullopt, std::nullopt, Pt{},
         std::nullopt, Pt{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        css::PageStyle style;
        style.background = c.background;
        style.bleed = c.bleed;
        style.marks = c.marks;
        const PageTemplate t = template_of(style);
        EXPECT_EQ(t.presentation.bleed, c.stored_bleed);
        const bool crop = c.marks && c.marks->crop;
        const bool cross = c.marks && c.marks->cross;
        EXPECT_EQ(t.presentation.crop_marks, crop);
        EXPECT_EQ(t.presentation.cross_marks, cross);
        // A background painter exists even when its colour paints nothing.
        EXPECT_EQ(t.painter != nullptr, c.background || crop || cross);
        std::vector<CanvasCommand> commands = paint(t.painter);
        const std::vector<Rect> fills = filled_rects(commands);
        if (c.background_rect) {
            ASSERT_FALSE(fills.empty());
            EXPECT_EQ(fills.front(), *c.background_rect);
        }
        if (crop || cross) {
            // The marks come after the background, as a marks painter made on its own draws them.
            const PageTemplate marks_only =
                add_printer_marks_painter(PageTemplate{}, pts(600), pts(800), c.mark_bleed, crop, cross);
            const std::vector<CanvasCommand> marks = paint(marks_only.painter);
            ASSERT_GE(commands.size(), marks.size());
            EXPECT_EQ(canvas::debug_text(std::vector(commands.end() - marks.size(), commands.end())),
                      canvas::debug_text(marks));
        } else if (!c.background_rect) {
            EXPECT_TRUE(commands.empty());
        }
    }
}

TEST(PageTemplates, SizeMarginsOrientationAndCounters) {
    css::PageStyle style;
    style.size = {pts(400), pts(500)};
    style.margins[0].fraction = 0.1f;
    style.margins[3].absolute = pts(300);
    style.margins[1].absolute = pts(200);
    style.page_orientation = canvas::PageOrientation::RotateRight;
    style.page_counter_reset = 5;
    style.page_counter_increment = -1;
    EdgeInsets margins = kDefaultMargins;
    const PageTemplate t = build_named_page_template("Named:x", defaults(), margins, style, TemplateKind::Named, 77);
    // Percentages resolve against the style's own size; the resolved margins come back.
    EXPECT_EQ(margins, (EdgeInsets{pts(50), pts(200), pts(36), pts(300)}));
    // Margins wider than the page leave a page area 0 wide at the left margin.
    EXPECT_EQ(t.frames, (std::vector<Rect>{{pts(300), pts(50), Pt{}, pts(414)}}));
    EXPECT_EQ(t.page_width, pts(400));
    EXPECT_EQ(t.presentation.orientation, canvas::PageOrientation::RotateRight);
    EXPECT_EQ(t.named_page_key, 77u);
    EXPECT_EQ(t.page_counter_reset, 5);
    EXPECT_EQ(t.page_counter_increment, -1);
}

TEST(PageBoxes, StyleDecidesElseTheDefaults) {
    const PageBox engine{pts(600), pts(800), kDefaultMargins};
    const auto style_of = [](std::optional<std::pair<Pt, Pt>> size, std::optional<Pt> top,
                             std::optional<float> left_fraction) {
        css::PageStyle style;
        style.size = size;
        style.margins[0].absolute = top;
        style.margins[3].fraction = left_fraction;
        return style;
    };
    const struct {
        const char* name;
        css::PageStyle style;
        PageBox box;
    } cases[] = {
        {"nothing set", style_of(std::nullopt, std::nullopt, std::nullopt), engine},
        {"size only", style_of(std::pair{pts(400), pts(500)}, std::nullopt, std::nullopt),
         {pts(400), pts(500), kDefaultMargins}},
        // An unset side keeps its default; a fraction takes the width the box ends up with.
        {"margins on the default size", style_of(std::nullopt, pts(10), 0.25f),
         {pts(600), pts(800), {pts(10), pts(36), pts(36), pts(150)}}},
        {"margins on the style's size", style_of(std::pair{pts(400), pts(500)}, pts(10), 0.25f),
         {pts(400), pts(500), {pts(10), pts(36), pts(36), pts(100)}}},
    };
    for (const auto& c : cases) {
        const PageBox box = resolve_page_box(c.style, engine);
        EXPECT_EQ(box.width, c.box.width) << c.name;
        EXPECT_EQ(box.height, c.box.height) << c.name;
        EXPECT_EQ(box.margins, c.box.margins) << c.name;
        // A template of the same style is set up on the same box.
        EdgeInsets margins = kDefaultMargins;
        const PageTemplate t = build_page_template("Page", defaults(), margins, c.style, TemplateKind::Default);
        EXPECT_EQ(t.page_width, box.width) << c.name;
        EXPECT_EQ(margins, box.margins) << c.name;
    }
}

TEST(PageTemplates, PerPageMarginsMakePositionalTemplates) {
    const EdgeInsets a{pts(10), pts(10), pts(10), pts(10)};
    const EdgeInsets b{pts(20), pts(20), pts(20), pts(20)};
    struct Case {
        const char* label;
        std::map<std::uint32_t, EdgeInsets> overrides;
        bool repeat_last;
        std::vector<std::pair<std::uint32_t, Pt>> first_page_and_left;
        // The template of a page far past the last one named.
        const char* far_page;
    };
    const Case cases[] = {
        {"gap, no repeating entry", {{1, a}, {3, b}}, false,
         {{1, pts(10)}, {2, pts(36)}, {3, pts(20)}, {4, pts(36)}}, "Page4"},
        {"gap, repeating entry", {{1, a}, {3, b}}, true, {{1, pts(10)}, {2, pts(36)}, {3, pts(20)}}, "Page3"},
        {"starting late", {{3, b}}, false, {{1, pts(36)}, {3, pts(20)}, {4, pts(36)}}, "Page4"},
        {"the largest page number", {{4294967295u, b}}, false, {{1, pts(36)}, {4294967295u, pts(20)}}, "Page1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<PageTemplate> templates =
            templates_of("@page { @top-center { content: 'x' } } @page :first { size: A5; margin: 1pt }", c.overrides,
                         c.repeat_last);
        ASSERT_EQ(templates.size(), c.first_page_and_left.size());
        for (std::size_t i = 0; i < templates.size(); ++i) {
            const PageTemplate& t = templates[i];
            EXPECT_EQ(t.kind, TemplateKind::Positional);
            EXPECT_EQ(t.first_page, c.first_page_and_left[i].first);
            EXPECT_EQ(t.name, "Page" + std::to_string(t.first_page));
            EXPECT_EQ(t.frames.at(0).x, c.first_page_and_left[i].second);
            // The rules for all pages only: no :first size, but the margin boxes.
            EXPECT_EQ(t.page_width, pts(600));
            EXPECT_NE(t.margin_painter, nullptr);
        }
        EXPECT_EQ(select_page_template(templates, 2, false, std::nullopt).name,
                  templates.size() > 1 && templates[1].first_page == 2 ? "Page2" : "Page1");
        EXPECT_EQ(select_page_template(templates, 1000, false, std::nullopt).name, c.far_page);
    }
}

TEST(PageTemplates, FirstPageSizeBecomesEveryTemplatesDefault) {
    // The document's page size is the first page's (all pages, then :right, then :first), and
    // it is the default size of every template, :left and named ones included.
    const css::PageRules rules = rules_of("@page :first { size: A5 } @page chapter { margin: 1pt }");
    const auto first_size = merged_page_style(rules, TemplateKind::First, nullptr).size;
    ASSERT_TRUE(first_size.has_value());
    for (const PageTemplate& t : build_page_templates(defaults(first_size->first, first_size->second), {}, false, rules)) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(t.page_width, mpt(419528));
        EXPECT_EQ(t.page_height, mpt(595276));
    }
}

// Records a named string where it stands in the flow.
class NamedStringSetter final : public layout::Flowable {
public:
    NamedStringSetter(std::string name, std::string value) : name_(std::move(name)), value_(std::move(value)) {}
    layout::FlowableBox clone_box() const override { return std::make_unique<NamedStringSetter>(name_, value_); }
    layout::WrapSize wrap(Pt avail_w, Pt) const override { return {avail_w, Pt{}}; }
    layout::SplitResult split(Pt, Pt) const override { return std::nullopt; }
    void draw(Canvas& canvas, Pt, Pt, Pt, Pt) const override {
        canvas::canvas_meta(canvas, std::string(layout::kMetaNamedStringPrefix) + name_, value_);
    }
    std::string_view type_name() const override { return "test::NamedStringSetter"; }

private:
    std::string name_;
    std::string value_;
};

struct PaginatedText {
    std::vector<std::string> template_names;
    std::vector<std::string> texts;
    std::vector<std::vector<canvas::DrawForm>> forms;
};

PaginatedText paginate_with(std::string_view css, std::vector<layout::FlowableBox> story) {
    const std::vector<PageTemplate> templates = templates_of(css);
    PaginationInput input;
    input.page_templates = templates;
    input.story = std::move(story);
    auto result = run_pagination(std::move(input));
    EXPECT_TRUE(result.is_ok());
    PaginationResult paginated = std::move(result).value();
    paint_margin_boxes(paginated.document, templates, paginated.timings);
    PaginatedText out;
    for (const canvas::Page& page : paginated.document.pages) {
        const auto names = test::meta_values(page.commands, kMetaPageTemplate);
        out.template_names.push_back(names.empty() ? "" : names.front());
        out.texts.push_back(drawn_text(page.commands));
        out.forms.emplace_back();
        for (const CanvasCommand& command : page.commands) {
            if (const auto* form = command.get_if<canvas::DrawForm>()) out.forms.back().push_back(*form);
        }
    }
    return out;
}

TEST(PageTemplates, CounterResetOnFirstPageAndNamedStrings) {
    std::vector<layout::FlowableBox> story;
    story.push_back(std::make_unique<NamedStringSetter>("title", "Intro"));
    story.push_back(test::block("a", 700));
    story.push_back(test::block("b", 700));
    story.push_back(test::block("c", 700));
    story.push_back(std::make_unique<NamedStringSetter>("title", "Next"));
    const PaginatedText result = paginate_with(
        "@page { @bottom-center { content: counter(page) '/' counter(pages) } }"
        "@page :first { counter-reset: page 5 }"
        "@page :left { @top-left { content: string(title, first-except) } }"
        "@page :right { @top-right { content: string(title, last) } }",
        std::move(story));
    EXPECT_EQ(result.template_names, (std::vector<std::string>{"First", "Left", "Right"}));
    // The first page is a right page; the counter starts at 5 there and counts on. The boxes
    // of all pages come before those of :left and :right.
    EXPECT_EQ(result.texts, (std::vector<std::string>{"5/3Intro", "6/3Intro", "7/3Next"}));
}

TEST(PageTemplates, RunningElementDrawnOnEveryPageFromItsOneDefinition) {
    std::vector<layout::FlowableBox> story;
    story.push_back(std::make_unique<layout::RunningElementMarkerFlowable>(
        layout::BreakHints{}, test::block("header", 20), std::make_shared<const std::string>("h"),
        std::make_shared<const layout::MetadataPairs>()));
    story.push_back(test::block("a", 700));
    story.push_back(test::block("b", 700));
    story.push_back(test::block("c", 700));
    const PaginatedText result =
        paginate_with("@page { @top-center { content: element(h, start) } }", std::move(story));
    ASSERT_EQ(result.forms.size(), 3u);
    for (const auto& page_forms : result.forms) {
        ASSERT_EQ(page_forms.size(), 1u);
        EXPECT_TRUE(page_forms[0].resource_id.starts_with("css-running-"));
        EXPECT_EQ(page_forms[0].resource_id, result.forms[0][0].resource_id);
        // Centred in the top-center box (36, 0, 528, 36): the form is 528 wide and 20 high.
        EXPECT_EQ((canvas::Point{page_forms[0].x, page_forms[0].y}), (canvas::Point{pts(36), pts(8)}));
    }
}

}  // namespace
}  // namespace qm::paginate
