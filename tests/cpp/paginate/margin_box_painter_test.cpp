#include "paginate/margin_box_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "canvas/debug_text.h"
#include "layout/paragraph_flowable.h"
#include "paginate_test_support.h"
#include "text/paragraph.h"

namespace qm::paginate {
namespace {

using canvas::CanvasCommand;
using css::MarginContentItem;
using test::drawn_text;
using test::mpt;
using test::rect;
using test::pts;
using Kind = MarginContentItem::Kind;

MarginContentItem text_item(std::string text) { return {Kind::Text, std::move(text), css::RunningPick::First, {}}; }
MarginContentItem item(Kind kind, std::string name = {}, css::RunningPick pick = css::RunningPick::First) {
    return {kind, std::move(name), pick, {}};
}

css::MarginBoxStyle box_style(css::MarginBoxId id, std::vector<MarginContentItem> content) {
    css::MarginBoxStyle style;
    style.box = id;
    style.content = std::move(content);
    return style;
}

// The A4-like page of the worked values: 595 x 842, margins 72, 60, 50, 40.
const EdgeInsets kMargins{pts(72), pts(60), pts(50), pts(40)};

std::vector<CanvasCommand> paint(const PagePainter& painter, const PageContext& context) {
    Canvas canvas = canvas::canvas_new(pts(595), pts(842));
    painter.paint(canvas, context);
    return canvas.commands();
}

std::vector<canvas::DrawForm> forms(const std::vector<CanvasCommand>& commands) {
    std::vector<canvas::DrawForm> drawn;
    for (const CanvasCommand& command : commands) {
        if (const auto* draw = command.get_if<canvas::DrawForm>()) drawn.push_back(*draw);
    }
    return drawn;
}

template <class T>
std::size_t count_of(const std::vector<CanvasCommand>& commands) {
    std::size_t n = 0;
    for (const CanvasCommand& command : commands) n += command.is<T>() ? 1 : 0;
    return n;
}

// The boxes of a template's margin chain, from its base to its head.
std::vector<css::MarginBoxId> chain_boxes(const PagePaintCallback& head) {
    std::vector<css::MarginBoxId> boxes;
    for (const PagePainter* at = head.get(); at != nullptr;) {
        const auto* painter = dynamic_cast<const MarginBoxPainter*>(at);
        if (painter == nullptr) break;
        boxes.insert(boxes.begin(), painter->fields().box);
        at = painter->fields().previous.get();
    }
    return boxes;
}

MarginBoxPainter::Fields top_center_fields(std::vector<MarginContentItem> content) {
    MarginBoxPainter::Fields fields;
    fields.content = std::move(content);
    fields.rect = rect(40, 0, 495, 72);
    fields.page_width = pts(595);
    fields.page_height = pts(842);
    fields.margins = kMargins;
    fields.align = TextAlignCode::Center;
    fields.box = css::MarginBoxId::TopCenter;
    return fields;
}

PageContext page_context(std::uint32_t page, std::uint32_t count, std::int32_t counter) {
    PageContext context;
    context.template_name = "Page";
    context.page_number = page;
    context.page_count = count;
    context.page_counter = counter;
    return context;
}

TEST(MarginBoxSetup, BoxesWithoutIdContentOrRoomGetNoPainter) {
    css::PageStyle style;
    style.margin_boxes.push_back(box_style(css::MarginBoxId::BottomCenter, {text_item("b")}));
    style.margin_boxes.push_back(box_style(css::MarginBoxId::TopCenter, {}));
    css::MarginBoxStyle no_id = box_style(css::MarginBoxId::TopLeft, {text_item("x")});
    no_id.box.reset();
    style.margin_boxes.push_back(no_id);
    css::MarginBoxStyle undeclared = box_style(css::MarginBoxId::TopRight, {});
    undeclared.content.reset();
    style.margin_boxes.push_back(undeclared);
    style.margin_boxes.push_back(box_style(css::MarginBoxId::LeftTop, {text_item("l")}));
    style.margin_boxes.push_back(box_style(css::MarginBoxId::TopLeftCorner, {text_item("c")}));

    const PageTemplate built = add_margin_box_painters(PageTemplate{}, pts(595), pts(842), kMargins, style, nullptr, {}, {});
    // Painted in list order, whatever their places on the page.
    EXPECT_EQ(chain_boxes(built.margin_painter),
              (std::vector{css::MarginBoxId::BottomCenter, css::MarginBoxId::LeftTop, css::MarginBoxId::TopLeftCorner}));

    // A zero top margin leaves the top boxes no room.
    const EdgeInsets no_top{Pt{}, pts(60), pts(50), pts(40)};
    const PageTemplate flat = add_margin_box_painters(PageTemplate{}, pts(595), pts(842), no_top, style, nullptr, {}, {});
    EXPECT_EQ(chain_boxes(flat.margin_painter),
              (std::vector{css::MarginBoxId::BottomCenter, css::MarginBoxId::LeftTop}));
}

TEST(MarginBoxSetup, PainterFieldsFromTheBoxAndThePage) {
    css::PageStyle style;
    css::MarginBoxStyle box = box_style(css::MarginBoxId::TopRight, {text_item("x")});
    box.background = css::CssColor{0.0f, 0.0f, 1.0f, 0.5f};
    style.background = css::CssColor{1.0f, 0.0f, 0.0f, 1.0f};
    style.margin_boxes.push_back(box);
    css::MarginBoxStyle wide = box_style(css::MarginBoxId::TopCenter, {text_item("y")});
    wide.width = pts(100);
    style.margin_boxes.push_back(wide);

    PageTemplate previous_holder;
    previous_holder.margin_painter = std::make_shared<MarginBoxPainter>(top_center_fields({text_item("z")}));
    const PagePaintCallback before = previous_holder.margin_painter;
    const PageTemplate built =
        add_margin_box_painters(std::move(previous_holder), pts(595), pts(842), kMargins, style, nullptr, {}, {});
    const auto& head = dynamic_cast<const MarginBoxPainter&>(*built.margin_painter).fields();
    EXPECT_EQ(head.rect, rect(247.5, 0, 100, 72));
    EXPECT_FALSE(head.width_is_auto);
    EXPECT_EQ(head.align, TextAlignCode::Center);
    const auto& first = dynamic_cast<const MarginBoxPainter&>(*head.previous).fields();
    EXPECT_EQ(first.rect, rect(287.5, 0, 247.5, 72));
    EXPECT_TRUE(first.width_is_auto);
    EXPECT_EQ(first.align, TextAlignCode::Right);
    // The box's own background only: the page's is not a fallback.
    EXPECT_EQ(first.background, box.background);
    EXPECT_EQ(head.background, std::nullopt);
    EXPECT_EQ(first.margins, kMargins);
    // The chain ends in the painter the template had.
    EXPECT_EQ(first.previous, before);
}

TEST(MarginBoxSetup, LineHeights) {
    auto length = [](Pt value) { return css::NumberOrLength{css::NumberOrLength::Tag::Length, value, 0.0f}; };
    auto number = [](float value) { return css::NumberOrLength{css::NumberOrLength::Tag::Number, Pt{}, value}; };
    const css::NumberOrLength unset;
    struct Case {
        const char* label;
        Pt font_size;
        css::NumberOrLength box, page, base;
        Pt expected;
        bool normal;
    };
    const Case cases[] = {
        {"normal 10", pts(10), unset, unset, unset, pts(12), true},
        {"normal 10.001", mpt(10001), unset, unset, unset, mpt(12001), true},
        {"number 1.5 of 9", pts(9), number(1.5f), unset, unset, mpt(13500), false},
        {"negative length", pts(9), length(pts(-4)), unset, unset, Pt{}, false},
        {"page before base", pts(10), unset, length(pts(30)), number(4.0f), pts(30), false},
        {"base last", pts(10), unset, unset, number(2.0f), pts(20), false},
        {"box first", pts(10), length(pts(11)), length(pts(30)), number(4.0f), pts(11), false},
        {"infinite factor", pts(10), number(std::numeric_limits<float>::infinity()), unset, unset, Pt{}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        css::MarginBoxStyle box;
        box.font_size = c.font_size;
        box.line_height = c.box;
        css::PageStyle page;
        page.line_height = c.page;
        const text::ParagraphStyle style = margin_box_text_style(box, page, {}, c.base);
        EXPECT_EQ(style.line_height, c.expected);
        EXPECT_EQ(style.line_height_normal, c.normal);
        EXPECT_TRUE(style.css_derived);
    }
}

TEST(MarginBoxSetup, TextStyleFallsBackFromBoxToPageToBase) {
    text::ParagraphStyle base;
    base.font_size = pts(11);
    base.color = canvas::Color{0.1f, 0.2f, 0.3f};
    base.font_fallbacks = {css::SharedString(std::string("Fallback"))};
    base.no_synthetic_bold = true;
    base.no_synthetic_italic = true;
    base.font_weight = 300;

    // Nothing declared: the base style's values stand.
    const text::ParagraphStyle plain = margin_box_text_style({}, {}, base, {});
    EXPECT_EQ(plain.font_size, pts(11));
    EXPECT_EQ(plain.color, base.color);
    EXPECT_EQ(plain.font_name, base.font_name);
    EXPECT_EQ(plain.font_fallbacks.size(), 1u);
    EXPECT_TRUE(plain.no_synthetic_bold && plain.no_synthetic_italic);

    // The @page rule's values, then the box's.
    css::PageStyle page;
    page.font_size = pts(8);
    page.color = css::CssColor{1.0f, 0.0f, 0.0f, 1.0f};
    page.font_family = "Times";
    const text::ParagraphStyle from_page = margin_box_text_style({}, page, base, {});
    EXPECT_EQ(from_page.font_size, pts(8));
    EXPECT_EQ(from_page.color, (canvas::Color{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(*from_page.font_name, "Times");
    EXPECT_TRUE(from_page.font_fallbacks.empty());
    ASSERT_EQ(from_page.resolved_faces.size(), 1u);
    EXPECT_EQ(from_page.resolved_faces[0], nullptr);
    EXPECT_FALSE(from_page.no_synthetic_bold || from_page.no_synthetic_italic);
    EXPECT_EQ(from_page.font_weight, 300);

    css::MarginBoxStyle box;
    box.font_size = pts(7);
    box.font_weight = 700;
    // A translucent colour is flattened over white.
    box.color = css::CssColor{0.0f, 0.0f, 1.0f, 0.5f};
    const text::ParagraphStyle from_box = margin_box_text_style(box, page, base, {});
    EXPECT_EQ(from_box.font_size, pts(7));
    EXPECT_EQ(from_box.color, (canvas::Color{0.5f, 0.5f, 1.0f}));
    EXPECT_EQ(from_box.font_weight, 700);

    // A weight alone clears only the bold switch and keeps the families.
    css::MarginBoxStyle weight_only;
    weight_only.font_weight = 600;
    const text::ParagraphStyle weighted = margin_box_text_style(weight_only, {}, base, {});
    EXPECT_FALSE(weighted.no_synthetic_bold);
    EXPECT_TRUE(weighted.no_synthetic_italic);
    EXPECT_EQ(weighted.font_fallbacks.size(), 1u);
}

TEST(MarginBoxPaint, CountersJoinedIntoOneCentredParagraph) {
    const css::NumberOrLength line_height{css::NumberOrLength::Tag::Length, pts(21), 0.0f};
    css::MarginBoxStyle box = box_style(css::MarginBoxId::TopCenter,
                                        {text_item("Page "), item(Kind::PageNumber), text_item(" of "),
                                         item(Kind::PageCount)});
    MarginBoxPainter::Fields fields = top_center_fields(*box.content);
    fields.text_style = margin_box_text_style(box, {}, {}, line_height);
    const MarginBoxPainter painter(fields);
    const std::vector<CanvasCommand> commands = paint(painter, page_context(3, 10, 3));

    // The same paragraph laid out in 495 x 72 and drawn 25.5 pt down: (72 - 21) / 2.
    layout::ParagraphFlowable expected_paragraph(text::Paragraph::from_text("Page 3 of 10", fields.text_style));
    expected_paragraph.set_alignment(text::TextAlignment::Center);
    ASSERT_EQ(expected_paragraph.wrap(pts(495), pts(72)).height, pts(21));
    Canvas expected = canvas::canvas_new(pts(595), pts(842));
    canvas::canvas_save_state(expected);
    expected_paragraph.draw(expected, pts(40), mpt(25500), pts(495), pts(72));
    canvas::canvas_restore_state(expected);
    EXPECT_EQ(canvas::debug_text(commands), canvas::debug_text(expected.commands()));
    EXPECT_EQ(drawn_text(commands), "Page 3 of 10");
}

TEST(MarginBoxPaint, NumbersAsSignedCounterAndUnsignedCount) {
    const MarginBoxPainter painter(
        top_center_fields({item(Kind::PageNumber), text_item("/"), item(Kind::PageCount)}));
    EXPECT_EQ(drawn_text(paint(painter, page_context(1, 4000000000u, -5))), "-5/4000000000");
}

TEST(MarginBoxPaint, NamedStringsByPick) {
    const MarginBoxPainter painter(top_center_fields(
        {text_item("["), item(Kind::RunningString, "title", css::RunningPick::Last), text_item("|"),
         item(Kind::RunningString, "title", css::RunningPick::FirstExcept), text_item("|"),
         item(Kind::RunningString, "Title"), text_item("|"), item(Kind::RunningString, "title", css::RunningPick::Start),
         text_item("]")}));
    PageContext context = page_context(2, 2, 2);
    RunningValues<std::string> values;
    values.slot(css::RunningPick::Start) = "carried";
    values.slot(css::RunningPick::Last) = "last";
    context.named_strings["title"] = values;
    // An empty slot and a name the page does not know (names compare by case) add nothing.
    EXPECT_EQ(drawn_text(paint(painter, context)), "[last|||carried]");
}

TEST(MarginBoxPaint, RunningElementPlacement) {
    struct Case {
        const char* label;
        css::MarginBoxId box;
        Rect rect;
        TextAlignCode align;
        std::optional<Pt> width;  // specified width, else automatic
        std::vector<Pt> form_widths;
        Rect background;
        std::vector<canvas::Point> at;
    };
    const Case cases[] = {
        {"top-left, left", css::MarginBoxId::TopLeft, rect(40, 0, 247.5, 72), TextAlignCode::Left, std::nullopt,
         {pts(100)}, rect(40, 0, 247.5, 72), {{pts(40), pts(21)}}},
        {"top-left, centre", css::MarginBoxId::TopLeft, rect(40, 0, 247.5, 72), TextAlignCode::Center, std::nullopt,
         {pts(100)}, rect(40, 0, 247.5, 72), {{mpt(113750), pts(21)}}},
        {"top-left, right", css::MarginBoxId::TopLeft, rect(40, 0, 247.5, 72), TextAlignCode::Right, std::nullopt,
         {pts(100)}, rect(40, 0, 247.5, 72), {{mpt(187500), pts(21)}}},
        {"left-top, centre", css::MarginBoxId::LeftTop, rect(0, 72, 40, 360), TextAlignCode::Center, std::nullopt,
         {pts(100)}, rect(0, 72, 40, 360), {{pts(-30), pts(237)}}},
        {"widened top-center", css::MarginBoxId::TopCenter, rect(40, 0, 495, 72), TextAlignCode::Center,
         std::nullopt, {pts(600)}, rect(0, 0, 595, 72), {{mpt(-2500), pts(21)}}},
        {"fixed top-center", css::MarginBoxId::TopCenter, rect(40, 0, 495, 72), TextAlignCode::Center, pts(495),
         {pts(600)}, rect(40, 0, 495, 72), {{mpt(-12500), pts(21)}}},
        {"widened once", css::MarginBoxId::TopLeft, rect(40, 0, 247.5, 72), TextAlignCode::Left, std::nullopt,
         {pts(600), pts(100)}, rect(40, 0, 595, 72), {{pts(40), pts(21)}, {pts(40), pts(21)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MarginBoxPainter::Fields fields;
        fields.rect = c.rect;
        fields.page_width = pts(595);
        fields.page_height = pts(842);
        fields.margins = kMargins;
        fields.align = c.align;
        fields.box = c.box;
        fields.width_is_auto = !c.width;
        fields.background = css::CssColor{1.0f, 1.0f, 0.0f, 1.0f};
        PageContext context = page_context(1, 1, 1);
        for (std::size_t i = 0; i < c.form_widths.size(); ++i) {
            const std::string name = "e" + std::to_string(i);
            fields.content.push_back(item(Kind::RunningElement, name));
            context.running_elements[name].slot(css::RunningPick::First) =
                RunningElementRef{"form-" + name, c.form_widths[i], pts(30)};
        }
        const std::vector<CanvasCommand> commands = paint(MarginBoxPainter(fields), context);
        const std::vector<canvas::DrawForm> drawn = forms(commands);
        ASSERT_EQ(drawn.size(), c.at.size());
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_EQ((canvas::Point{drawn[i].x, drawn[i].y}), c.at[i]);
            EXPECT_EQ(drawn[i].resource_id, "form-e" + std::to_string(i));
        }
        const auto fill = std::find_if(commands.begin(), commands.end(), [](const CanvasCommand& command) {
            return command.is<canvas::DrawRect>();
        });
        ASSERT_NE(fill, commands.end());
        const auto& r = fill->get<canvas::DrawRect>();
        EXPECT_EQ((Rect{r.x, r.y, r.width, r.height}), c.background);
        // Only forms: no paragraph.
        EXPECT_EQ(drawn_text(commands), "");
    }
}

TEST(MarginBoxPaint, RunningElementsBeforeTextAndMissingOnesSkipped) {
    MarginBoxPainter::Fields fields = top_center_fields(
        {text_item("a"), item(Kind::RunningElement, "h"), item(Kind::RunningElement, "h", css::RunningPick::Last),
         item(Kind::RunningElement, "missing"), text_item("b")});
    PageContext context = page_context(1, 1, 1);
    context.running_elements["h"].slot(css::RunningPick::First) = RunningElementRef{"form-h", pts(10), pts(10)};
    const std::vector<CanvasCommand> commands = paint(MarginBoxPainter(fields), context);
    const auto form = std::find_if(commands.begin(), commands.end(),
                                   [](const CanvasCommand& c) { return c.is<canvas::DrawForm>(); });
    const auto text = std::find_if(commands.begin(), commands.end(),
                                   [](const CanvasCommand& c) { return c.is<canvas::DrawString>(); });
    ASSERT_NE(form, commands.end());
    ASSERT_NE(text, commands.end());
    EXPECT_LT(form, text);
    EXPECT_EQ(forms(commands).size(), 1u);
    EXPECT_EQ(drawn_text(commands), "ab");
}

TEST(MarginBoxPaint, BackgroundAlphas) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float alpha;
        std::size_t fills;
        std::size_t opacities;
    };
    const Case cases[] = {{0.0f, 0, 0}, {-1.0f, 0, 0}, {nan, 0, 0}, {0.5f, 1, 1}, {1.0f, 1, 0}, {1.5f, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        MarginBoxPainter::Fields fields = top_center_fields({text_item("")});
        fields.background = css::CssColor{0.0f, 1.0f, 0.0f, c.alpha};
        const std::vector<CanvasCommand> commands = paint(MarginBoxPainter(fields), page_context(1, 1, 1));
        EXPECT_EQ(count_of<canvas::DrawRect>(commands), c.fills);
        EXPECT_EQ(count_of<canvas::SetOpacity>(commands), c.opacities);
        // An empty literal draws no paragraph; the box's own saved state is always there.
        EXPECT_EQ(count_of<canvas::SaveState>(commands), 1 + c.fills);
        EXPECT_EQ(drawn_text(commands), "");
    }
}

TEST(MarginBoxPaint, PreviousPainterFirst) {
    MarginBoxPainter::Fields first = top_center_fields({text_item("one")});
    MarginBoxPainter::Fields second = top_center_fields({text_item("two")});
    second.previous = std::make_shared<MarginBoxPainter>(first);
    EXPECT_EQ(drawn_text(paint(MarginBoxPainter(second), page_context(1, 1, 1))), "onetwo");
}

TEST(MarginBoxPaint, NumbersInTheirCounterStyle) {
    const auto styled = [](Kind kind, css::ListStyleKind style) {
        MarginContentItem counter = item(kind);
        counter.counter_style.kind = style;
        return counter;
    };
    const struct Case {
        css::ListStyleKind style;
        std::int32_t counter;
        const char* text;
    } cases[] = {
        {css::ListStyleKind::LowerRoman, 4, "iv/xii"},
        {css::ListStyleKind::UpperRoman, 9, "IX/XII"},
        {css::ListStyleKind::LowerAlpha, 28, "ab/l"},
        {css::ListStyleKind::DecimalLeadingZero, 3, "03/12"},
        {css::ListStyleKind::LowerGreek, 2, "β/μ"},
        {css::ListStyleKind::Decimal, -2147483647 - 1, "-2147483648/12"},
        {css::ListStyleKind::None, 1, "/"},
    };
    for (const Case& c : cases) {
        const MarginBoxPainter painter(top_center_fields(
            {styled(Kind::PageNumber, c.style), text_item("/"), styled(Kind::PageCount, c.style)}));
        EXPECT_EQ(drawn_text(paint(painter, page_context(1, 12, c.counter))), c.text);
    }
}

}  // namespace
}  // namespace qm::paginate
