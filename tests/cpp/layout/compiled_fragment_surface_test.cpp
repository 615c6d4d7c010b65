#include "layout/compiled_fragment_surface.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "base/shared_string.h"
#include "canvas/command_walk.h"
#include "layout/meta_flowable.h"
#include "wrapper_test_kinds.h"

namespace qm::layout::test {
namespace {

FlowableBox surface(std::shared_ptr<CallLog> log, bool tagged = false, RepeatedBands bands = {}) {
    BreakHints hints;
    hints.break_before = BreakValue::Page;
    hints.break_after = BreakValue::Page;
    return std::make_unique<CompiledFragmentSurfaceFlowable>(CompiledFragmentSurfaceFlowable::make(
        ScriptedKind::make("table", Script{}, std::move(log)), pts(100), pts(80), "table-row-fragment:1:2:80000",
        tagged, hints, bands));
}

const auto& as_surface(const FlowableBox& box) { return dynamic_cast<const CompiledFragmentSurfaceFlowable&>(*box); }

TEST(CompiledFragmentSurface, WindowsOfOneContent) {
    const FlowableBox whole = surface(std::make_shared<CallLog>());
    EXPECT_EQ(whole->wrap(pts(1), pts(1)), (WrapSize{pts(100), pts(80)}));
    EXPECT_EQ(whole->natural_width(), pts(100));

    SplitResult cut = whole->split(pts(100), pts(30));
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(as_surface(cut->first).fragment_height(), pts(30));
    EXPECT_EQ(as_surface(cut->first).fragment_offset(), Pt{});
    EXPECT_EQ(as_surface(cut->rest).fragment_height(), pts(50));
    EXPECT_EQ(as_surface(cut->rest).fragment_offset(), pts(30));
    EXPECT_EQ(cut->first->break_hints().break_before, BreakValue::Auto);
    EXPECT_EQ(cut->first->break_hints().break_after, BreakValue::Auto);
    EXPECT_EQ(cut->rest->break_hints().break_before, BreakValue::Auto);
    EXPECT_EQ(cut->rest->break_hints().break_after, BreakValue::Page);

    const SplitResult again = cut->rest->split(pts(100), pts(30));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(as_surface(again->first).fragment_offset(), pts(30));
    EXPECT_EQ(as_surface(again->rest).fragment_height(), pts(20));
    EXPECT_EQ(as_surface(again->rest).fragment_offset(), pts(60));

    // 0.0004 pt rounds to no milli-point: the cut would hand back the whole window.
    const Pt below_half_milli = Pt::from_raw(1717986);
    for (const Pt height : {pts(80), Pt{}, pts(-1), below_half_milli}) {
        SCOPED_TRACE(milli(height));
        EXPECT_FALSE(whole->split(pts(100), height).has_value());
    }
    EXPECT_EQ(whole->split_grid_row_fragment(pts(100), pts(30)).state, FragmentState::Cut);
}

TEST(CompiledFragmentSurface, ContentIsDrawnOnceForEveryFragment) {
    const auto log = std::make_shared<CallLog>();
    const FlowableBox whole = surface(log, true);
    const SplitResult cut = whole->split(pts(100), pts(25));
    ASSERT_TRUE(cut.has_value());

    // The first fragment stands on a CSS pixel line (28 pixels down), as its content would uncut.
    Canvas first_page = page_canvas();
    cut->first->draw(first_page, pts(10), pts(21), Pt{}, Pt{});
    Canvas second_page = page_canvas();
    cut->rest->draw(second_page, pts(10), pts(20), Pt{}, Pt{});

    // The content draws its own structure inside the form.
    EXPECT_EQ(recorded(second_page),
              (std::vector<std::string>{"DefineForm", "SaveState", "ClipRect", "DrawForm", "RestoreState"}));
    const auto& form = second_page.commands()[0].get<canvas::DefineForm>();
    // Both pages define the same form.
    EXPECT_EQ(first_page.commands()[0].get<canvas::DefineForm>(), form);
    EXPECT_EQ(form.resource_id.rfind("table-row-fragment:1:2:80000:", 0), 0u);
    EXPECT_EQ(form.height, pts(80));
    ASSERT_EQ(form.commands.size(), 1u);
    EXPECT_EQ(form.commands[0].get<canvas::Meta>().value, "draw 0,0,100000,80000");
    EXPECT_EQ(second_page.commands()[2].get<canvas::ClipRect>(), (canvas::ClipRect{pts(10), pts(20), pts(100), pts(55)}));
    EXPECT_EQ(second_page.commands()[3].get<canvas::DrawForm>(),
              (canvas::DrawForm{pts(10), pts(-5), pts(100), pts(80), form.resource_id}));

    Canvas untagged = page_canvas();
    surface(std::make_shared<CallLog>())->draw(untagged, Pt{}, Pt{}, Pt{}, Pt{});
    EXPECT_EQ(recorded(untagged),
              (std::vector<std::string>{"DefineForm", "SaveState", "ClipRect", "DrawForm", "RestoreState"}));
}

// A first fragment off the CSS pixel grid shows the content drawn that far below a pixel line, as
// it would be drawn uncut there; the fragments after it show the drawing they share.
TEST(CompiledFragmentSurface, FirstFragmentOffThePixelGridShowsContentDrawnOnItsPhase) {
    const FlowableBox whole = surface(std::make_shared<CallLog>());
    const SplitResult cut = whole->split(pts(100), pts(25));
    ASSERT_TRUE(cut.has_value());
    Canvas first_page = page_canvas();
    // 20 pt is 26 pixels and half a point.
    cut->first->draw(first_page, pts(10), pts(20), Pt{}, Pt{});
    const auto& form = first_page.commands()[0].get<canvas::DefineForm>();
    EXPECT_EQ(form.height, canvas::pt_from_milli(80500));
    ASSERT_EQ(form.commands.size(), 1u);
    EXPECT_EQ(form.commands[0].get<canvas::Meta>().value, "draw 0,500,100000,80000");
    EXPECT_EQ(first_page.commands()[2].get<canvas::ClipRect>(), (canvas::ClipRect{pts(10), pts(20), pts(100), pts(25)}));
    EXPECT_EQ(first_page.commands()[3].get<canvas::DrawForm>(),
              (canvas::DrawForm{pts(10), canvas::pt_from_milli(19500), pts(100), canvas::pt_from_milli(80500),
                                form.resource_id}));

    Canvas second_page = page_canvas();
    cut->rest->draw(second_page, pts(10), pts(20), Pt{}, Pt{});
    const auto& shared = second_page.commands()[0].get<canvas::DefineForm>();
    EXPECT_EQ(shared.commands[0].get<canvas::Meta>().value, "draw 0,0,100000,80000");
    EXPECT_EQ(second_page.commands()[3].get<canvas::DrawForm>(),
              (canvas::DrawForm{pts(10), pts(-5), pts(100), pts(80), shared.resource_id}));
}

// A content asked to end on the grid it has drawn 20 pt (26 pixels and half a point) down shows
// its last fragment drawn that far below a pixel line, wherever the page puts it; a fragment
// between the first and the last shows the drawing on the content's own grid.
TEST(CompiledFragmentSurface, LastFragmentShowsContentDrawnOnTheGridAskedFor) {
    const FlowableBox whole = as_surface(surface(std::make_shared<CallLog>())).ending_on_grid_at(pts(20));
    const SplitResult cut = whole->split(pts(100), pts(25));
    ASSERT_TRUE(cut.has_value());
    const SplitResult again = cut->rest->split(pts(100), pts(25));
    ASSERT_TRUE(again.has_value());
    const auto drawn_by = [](const FlowableBox& fragment) {
        Canvas page = page_canvas();
        fragment->draw(page, pts(10), pts(24), Pt{}, Pt{});
        return page.commands()[0].get<canvas::DefineForm>().commands[0].get<canvas::Meta>().value;
    };
    EXPECT_EQ(drawn_by(again->first), "draw 0,0,100000,80000");
    EXPECT_EQ(drawn_by(again->rest), "draw 0,500,100000,80000");
}

// A head band of 10 pt and a tail band of 5 pt stand around every fragment's window, which
// alone runs on; the bands are artifacts where they only repeat.
TEST(CompiledFragmentSurface, BandsRepeatAroundEveryWindow) {
    const FlowableBox whole =
        surface(std::make_shared<CallLog>(), true, RepeatedBands{pts(10), pts(5)});
    EXPECT_EQ(whole->wrap(pts(1), pts(1)).height, pts(80));
    EXPECT_EQ(as_surface(whole).fragment_offset(), pts(10));
    EXPECT_EQ(as_surface(whole).fragment_height(), pts(65));
    // No room for a window beside the bands, or room for all of it.
    for (const int height : {15, 80}) EXPECT_FALSE(whole->split(pts(100), pts(height)).has_value()) << height;

    const SplitResult cut = whole->split(pts(100), pts(40));
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->first->wrap(pts(1), pts(1)).height, pts(40));
    EXPECT_EQ(as_surface(cut->first).fragment_offset(), pts(10));
    EXPECT_EQ(as_surface(cut->first).fragment_height(), pts(25));
    EXPECT_EQ(as_surface(cut->rest).fragment_offset(), pts(35));
    EXPECT_EQ(as_surface(cut->rest).fragment_height(), pts(40));
    EXPECT_EQ(cut->rest->wrap(pts(1), pts(1)).height, pts(55));

    Canvas last_page = page_canvas();
    cut->rest->draw(last_page, pts(10), pts(20), Pt{}, Pt{});
    EXPECT_EQ(recorded(last_page),
              (std::vector<std::string>{"DefineForm", "DefineForm", "DefineForm", "BeginArtifact", "SaveState",
                                        "ClipRect", "DrawForm", "RestoreState", "EndMarkedContent", "SaveState",
                                        "ClipRect", "DrawForm", "RestoreState", "SaveState", "ClipRect", "DrawForm",
                                        "RestoreState"}));
    const auto& commands = last_page.commands();
    // The head band, then the window from 35 pt on under it, then the tail band.
    EXPECT_EQ(commands[5].get<canvas::ClipRect>(), (canvas::ClipRect{pts(10), pts(20), pts(100), pts(10)}));
    EXPECT_EQ(commands[6].get<canvas::DrawForm>().y, pts(20));
    EXPECT_EQ(commands[10].get<canvas::ClipRect>(), (canvas::ClipRect{pts(10), pts(30), pts(100), pts(40)}));
    EXPECT_EQ(commands[11].get<canvas::DrawForm>().y, pts(-5));
    EXPECT_EQ(commands[14].get<canvas::ClipRect>(), (canvas::ClipRect{pts(10), pts(70), pts(100), pts(5)}));
    EXPECT_EQ(commands[15].get<canvas::DrawForm>().y, pts(-5));

    // The first fragment's head band is its own content; its tail band only repeats.
    Canvas first_page = page_canvas();
    cut->first->draw(first_page, Pt{}, Pt{}, Pt{}, Pt{});
    EXPECT_EQ(recorded(first_page),
              (std::vector<std::string>{"DefineForm", "DefineForm", "DefineForm", "SaveState", "ClipRect",
                                        "DrawForm", "RestoreState", "SaveState", "ClipRect", "DrawForm",
                                        "RestoreState", "BeginArtifact", "SaveState", "ClipRect", "DrawForm",
                                        "RestoreState", "EndMarkedContent"}));
}

// A table of 80 pt drawn with its structure: a header row at 1 pt, a body cell of two
// paragraphs at 12 pt and 40 pt, a footer row at 76 pt.
class TaggedTable final : public Flowable {
public:
    FlowableBox clone_box() const override { return std::make_unique<TaggedTable>(); }
    std::string_view type_name() const override { return "test::TaggedTable"; }
    void draw(Canvas& canvas, Pt, Pt, Pt, Pt) const override {
        canvas::canvas_begin_group_tag(canvas, "Table", {});
        section(canvas, "THead", "TH", {{1, "h"}}, false);
        section(canvas, "TBody", "TD", {{12, "a"}, {40, "b"}}, true);
        section(canvas, "TFoot", "TD", {{76, "f"}}, false);
        canvas::canvas_end_tag(canvas);
    }

private:
    static void section(Canvas& canvas, std::string_view role, std::string_view cell,
                        std::vector<std::pair<int, std::string>> lines, bool paragraphs) {
        canvas::canvas_begin_group_tag(canvas, role, {});
        canvas::canvas_begin_group_tag(canvas, "TR", {});
        canvas::canvas_begin_tag(canvas, cell, std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt, false);
        for (auto& [y, text] : lines) {
            if (paragraphs)
                canvas::canvas_begin_tag(canvas, "P", std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt, false);
            canvas::canvas_push_command(canvas, canvas::CanvasCommand(canvas::DrawString{Pt{}, pts(y), std::move(text)}));
            if (paragraphs) canvas::canvas_end_tag(canvas);
        }
        for (int end = 0; end < 3; ++end) canvas::canvas_end_tag(canvas);
    }
};

// The structure of a form: elements as role(...), artifacts as [...], text as itself, images as *.
std::string structure_outline(const std::vector<canvas::CanvasCommand>& commands) {
    std::string out;
    for (const canvas::CanvasCommand& command : commands) {
        if (const auto* tag = command.get_if<canvas::BeginTag>()) out += tag->role + "(";
        else if (command.get_if<canvas::EndTag>()) out += ")";
        else if (command.get_if<canvas::BeginArtifact>()) out += "[";
        else if (command.get_if<canvas::EndMarkedContent>()) out += "]";
        else if (const auto* text = command.get_if<canvas::DrawString>()) out += text->text;
        else if (command.get_if<canvas::DrawImage>()) out += "*";
    }
    return out;
}

// The outlines of the forms a fragment defines: head band, window, tail band.
std::vector<std::string> band_outlines(const Flowable& fragment, bool untagged_page = false) {
    Canvas page = page_canvas();
    if (untagged_page) canvas::canvas_leave_out_structure_tags(page);
    fragment.draw(page, Pt{}, Pt{}, Pt{}, Pt{});
    std::vector<std::string> out;
    for (const canvas::CanvasCommand& command : page.commands())
        if (const auto* form = command.get_if<canvas::DefineForm>()) out.push_back(structure_outline(form->commands));
    return out;
}

// Each band's form holds the structure of its own section only, so that the pieces of every
// page join into one element each; the other sections, which paint nothing there, are left out,
// a paragraph of the cell stands only where its text is, and neither a band that only repeats
// nor a page that records no structure holds any.
TEST(CompiledFragmentSurface, EveryBandKeepsTheStructureOfItsOwnSection) {
    const FlowableBox whole = std::make_unique<CompiledFragmentSurfaceFlowable>(CompiledFragmentSurfaceFlowable::make(
        std::make_unique<TaggedTable>(), pts(100), pts(80), "table-row-fragment:2:2:80000", true, BreakHints{},
        RepeatedBands{pts(10), pts(5)}));
    const SplitResult cut = whole->split(pts(100), pts(40));
    ASSERT_TRUE(cut.has_value());
    const struct {
        const char* name;
        const Flowable& fragment;
        bool untagged_page;
        std::vector<std::string> expected;
    } cases[] = {
        {"first page", *cut->first, false, {"Table(THead(TR(TH(h))))", "Table(TBody(TR(TD(P(a)))))", "f"}},
        {"last page", *cut->rest, false, {"h", "Table(TBody(TR(TD(P(b)))))", "Table(TFoot(TR(TD(f))))"}},
        {"untagged page", *cut->first, true, {"h", "a", "f"}},
    };
    for (const auto& c : cases) EXPECT_EQ(band_outlines(c.fragment, c.untagged_page), c.expected) << c.name;
}

// Content of 80 pt drawn with its structure outside a table: a paragraph at 12 pt and a list whose
// item's body is at 40 pt.
class TaggedParagraphAndList final : public Flowable {
public:
    FlowableBox clone_box() const override { return std::make_unique<TaggedParagraphAndList>(); }
    std::string_view type_name() const override { return "test::TaggedParagraphAndList"; }
    void draw(Canvas& canvas, Pt, Pt, Pt, Pt) const override {
        canvas::canvas_begin_tag(canvas, "P", std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt, false);
        canvas::canvas_push_command(canvas, canvas::CanvasCommand(canvas::DrawString{Pt{}, pts(12), "a"}));
        canvas::canvas_end_tag(canvas);
        canvas::canvas_begin_group_tag(canvas, "L", {});
        canvas::canvas_begin_group_tag(canvas, "LI", {});
        canvas::canvas_begin_tag(canvas, "LBody", std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt, false);
        canvas::canvas_push_command(canvas, canvas::CanvasCommand(canvas::DrawString{Pt{}, pts(40), "b"}));
        for (int end = 0; end < 3; ++end) canvas::canvas_end_tag(canvas);
    }
};

// Outside a table, an element whose text another window shows is left out of this one (its
// outermost such element, as an artifact, where it still paints here): each stands in the
// structure where its text is.
TEST(CompiledFragmentSurface, ElementsShownElsewhereAreArtifacts) {
    const FlowableBox whole = std::make_unique<CompiledFragmentSurfaceFlowable>(CompiledFragmentSurfaceFlowable::make(
        std::make_unique<TaggedParagraphAndList>(), pts(100), pts(80), "inline-line-slice:100000:80000", true,
        BreakHints{}));
    const SplitResult cut = whole->split(pts(100), pts(40));
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(band_outlines(*cut->first), (std::vector<std::string>{"P(a)"}));
    EXPECT_EQ(band_outlines(*cut->rest), (std::vector<std::string>{"L(LI(LBody(b)))"}));
    EXPECT_EQ(band_outlines(*cut->first, true), (std::vector<std::string>{"a"}));
}

// Content of 80 pt with two figures: one within the first 40 pt, one from 35 to 55 pt.
class TaggedFigures final : public Flowable {
public:
    FlowableBox clone_box() const override { return std::make_unique<TaggedFigures>(); }
    std::string_view type_name() const override { return "test::TaggedFigures"; }
    void draw(Canvas& canvas, Pt, Pt, Pt, Pt) const override {
        for (const int top : {20, 35}) {
            canvas::canvas_begin_tag(canvas, "Figure", std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt, false);
            canvas::canvas_draw_image(canvas, Pt{}, pts(top), pts(10), pts(top == 20 ? 10 : 20),
                                      SharedString(std::string("image")), false);
            canvas::canvas_end_tag(canvas);
        }
    }
};

// An image is drawn in every window it reaches, but its figure stands in the structure only in
// the window that holds its middle, and is an artifact in the others.
TEST(CompiledFragmentSurface, FiguresStandWhereTheirMiddleIs) {
    const FlowableBox whole = std::make_unique<CompiledFragmentSurfaceFlowable>(CompiledFragmentSurfaceFlowable::make(
        std::make_unique<TaggedFigures>(), pts(100), pts(80), "inline-line-slice:100000:80000", true, BreakHints{}));
    const SplitResult cut = whole->split(pts(100), pts(40));
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(band_outlines(*cut->first), (std::vector<std::string>{"Figure(*)[*]"}));
    EXPECT_EQ(band_outlines(*cut->rest), (std::vector<std::string>{"[*]Figure(*)"}));
}

// Content of 80 pt: two marked scopes, one with its text at 12 pt, one at 60 pt, and a marker
// outside both.
class MarkedScopes final : public Flowable {
public:
    FlowableBox clone_box() const override { return std::make_unique<MarkedScopes>(); }
    std::string_view type_name() const override { return "test::MarkedScopes"; }
    void draw(Canvas& canvas, Pt, Pt, Pt, Pt) const override {
        canvas::canvas_meta(canvas, "qm.test", "outside");
        for (const auto& [y, text] : {std::pair{12, "a"}, std::pair{60, "b"}}) {
            canvas::canvas_meta(canvas, kMetaDiagScopeBegin, "flowable");
            canvas::canvas_meta(canvas, "qm.test", text);
            canvas::canvas_push_command(canvas, canvas::CanvasCommand(canvas::DrawString{Pt{}, pts(y), text}));
            canvas::canvas_meta(canvas, kMetaDiagScopeEnd, "flowable");
        }
    }
};

// The markers of an element stand in the window that shows its text only, as its text does;
// markers outside any element stay in every window.
TEST(CompiledFragmentSurface, MarkersStandWhereTheirTextIs) {
    const FlowableBox whole = std::make_unique<CompiledFragmentSurfaceFlowable>(CompiledFragmentSurfaceFlowable::make(
        std::make_unique<MarkedScopes>(), pts(100), pts(80), "inline-line-slice:100000:80000", false, BreakHints{}));
    const SplitResult cut = whole->split(pts(100), pts(40));
    ASSERT_TRUE(cut.has_value());
    const auto markers = [](const Flowable& fragment) {
        std::vector<std::string> out;
        Canvas page = page_canvas();
        fragment.draw(page, Pt{}, Pt{}, Pt{}, Pt{});
        for (const canvas::CanvasCommand& command : page.commands()) {
            const auto* form = command.get_if<canvas::DefineForm>();
            if (form == nullptr) continue;
            for (const canvas::CanvasCommand& inner : form->commands)
                if (const auto* meta = inner.get_if<canvas::Meta>(); meta && meta->key == "qm.test")
                    out.push_back(meta->value);
        }
        return out;
    };
    EXPECT_EQ(markers(*cut->first), (std::vector<std::string>{"outside", "a"}));
    EXPECT_EQ(markers(*cut->rest), (std::vector<std::string>{"outside", "b"}));
}

// A fragment drawn under (over) rows that show the header (footer) leaves that band out: its
// height, the room a cut leaves its window and the forms it draws go without it. The first part
// of a cut shows the bands the fragment shows, the rest both.
TEST(CompiledFragmentSurface, HiddenBandsTakeNoRoom) {
    const FlowableBox whole = surface(std::make_shared<CallLog>(), false, RepeatedBands{pts(10), pts(5)});
    const struct {
        bool head, tail;
        int height;
        int first_window;
        std::size_t forms;
    } cases[] = {
        {true, true, 80, 25, 3}, {false, true, 70, 35, 2}, {true, false, 75, 30, 2}, {false, false, 65, 40, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "head " << c.head << " tail " << c.tail);
        const std::unique_ptr<CompiledFragmentSurfaceFlowable> fragment =
            as_surface(whole).showing_bands(c.head, c.tail);
        EXPECT_EQ(fragment->wrap(pts(1), pts(1)).height, pts(c.height));
        EXPECT_EQ(band_outlines(*fragment).size(), c.forms);
        const SplitResult cut = fragment->split(pts(100), pts(40));
        ASSERT_TRUE(cut.has_value());
        EXPECT_EQ(as_surface(cut->first).fragment_height(), pts(c.first_window));
        EXPECT_EQ(cut->first->wrap(pts(1), pts(1)).height, pts(40));
        EXPECT_EQ(band_outlines(*cut->first).size(), c.forms);
        EXPECT_EQ(cut->rest->wrap(pts(1), pts(1)).height, pts(80 - c.first_window));
        EXPECT_EQ(band_outlines(*cut->rest).size(), 3u);
    }
}

// Lines of 12 pt text whose em boxes start 1 pt above the rows they are set in: a header row
// of 10 pt from 0, body lines from 10 and from 41.
class LinesAboveTheirRows final : public Flowable {
public:
    FlowableBox clone_box() const override { return std::make_unique<LinesAboveTheirRows>(); }
    std::string_view type_name() const override { return "test::LinesAboveTheirRows"; }
    void draw(Canvas& canvas, Pt, Pt, Pt, Pt) const override {
        for (const auto& [y, text] : {std::pair{-1, "h"}, {9, "a"}, {40, "b"}})
            canvas::canvas_push_command(canvas, canvas::CanvasCommand(canvas::DrawString{Pt{}, pts(y), text}));
    }
};

// Each line is in the band of the row it is set in, though its em box starts above that band:
// the first line of the header is not lost, the first body line does not repeat with the header.
TEST(CompiledFragmentSurface, ALineStartingAboveItsBandStaysInIt) {
    const FlowableBox whole = std::make_unique<CompiledFragmentSurfaceFlowable>(CompiledFragmentSurfaceFlowable::make(
        std::make_unique<LinesAboveTheirRows>(), pts(100), pts(80), "table-row-fragment:3:2:80000", false,
        BreakHints{}, RepeatedBands{pts(10), Pt{}}));
    const SplitResult cut = whole->split(pts(100), pts(40));
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(as_surface(cut->rest).fragment_offset(), pts(40));
    EXPECT_EQ(band_outlines(*cut->first), (std::vector<std::string>{"h", "a"}));
    EXPECT_EQ(band_outlines(*cut->rest), (std::vector<std::string>{"h", "b"}));
}

// Lines of 12 pt text whose em boxes start at 0 and at 30.
class TwoLines final : public Flowable {
public:
    FlowableBox clone_box() const override { return std::make_unique<TwoLines>(); }
    std::string_view type_name() const override { return "test::TwoLines"; }
    void draw(Canvas& canvas, Pt, Pt, Pt, Pt) const override {
        for (const auto& [y, text] : {std::pair{0, "a"}, {30, "b"}})
            canvas::canvas_push_command(canvas, canvas::CanvasCommand(canvas::DrawString{Pt{}, pts(y), text}));
    }
};

// A cut that would halve a line moves up to its top; only split cuts through a line when that
// leaves the window nothing, split_between_lines then answers none.
TEST(CompiledFragmentSurface, CutsBetweenLinesOrThroughThemOnlyWhenAsked) {
    const CompiledFragmentSurfaceFlowable whole = CompiledFragmentSurfaceFlowable::make(
        std::make_unique<TwoLines>(), pts(100), pts(60), "inline-line-slice:100000:60000", false, BreakHints{});
    const struct {
        std::int64_t room;
        std::optional<std::int64_t> through, between;
    } cases[] = {
        {5, 5, std::nullopt},  // through the first line
        {20, 20, 20},          // between the lines
        {35, 30, 30},          // through the second line: above it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.room);
        const auto first_height = [](const SplitResult& cut) -> std::optional<std::int64_t> {
            if (!cut) return std::nullopt;
            return canvas::pt_to_milli(as_surface(cut->first).fragment_height()) / 1000;
        };
        EXPECT_EQ(first_height(whole.split(pts(100), pts(c.room))), c.through);
        EXPECT_EQ(first_height(whole.split_between_lines(pts(c.room))), c.between);
    }
}

// The height of the first part of 80 pt of content cut between its lines for a room of 45 pt;
// zero for no cut.
Pt first_part_between_lines(FlowableBox content) {
    const CompiledFragmentSurfaceFlowable whole = CompiledFragmentSurfaceFlowable::make(
        std::move(content), pts(100), pts(80), "inline-line-slice:100000:80000", false, BreakHints{});
    const SplitResult cut = whole.split_between_lines(pts(45));
    return cut ? as_surface(cut->first).fragment_height() : Pt{};
}

// Two lines 30 pt apart drawn after the given transform.
class MovedLines final : public Flowable {
public:
    explicit MovedLines(std::vector<canvas::CanvasCommand> transform) : transform_(std::move(transform)) {}
    FlowableBox clone_box() const override { return std::make_unique<MovedLines>(transform_); }
    std::string_view type_name() const override { return "test::MovedLines"; }
    void draw(Canvas& canvas, Pt, Pt, Pt, Pt) const override {
        canvas::canvas_save_state(canvas);
        for (const canvas::CanvasCommand& command : transform_) canvas::canvas_push_command(canvas, command);
        for (const auto& [y, text] : {std::pair{0, "a"}, {30, "b"}})
            canvas::canvas_push_command(canvas, canvas::CanvasCommand(canvas::DrawString{Pt{}, pts(y), text}));
        canvas::canvas_restore_state(canvas);
    }

private:
    std::vector<canvas::CanvasCommand> transform_;
};

// Lines moved by a translation, whichever way it is written, are cut between as they stand;
// under a transform that scales them, or between a transform's origin and its inverse, where
// they stand is not read and the cut goes where the room ends.
TEST(CompiledFragmentSurface, CutsBetweenTheLinesOfTranslatedContent) {
    using canvas::CanvasCommand;
    const CanvasCommand origin{canvas::CssTransformOrigin{pts(20), pts(50), false}};
    const CanvasCommand inverse{canvas::CssTransformOrigin{pts(20), pts(50), true}};
    const struct {
        const char* name;
        std::vector<CanvasCommand> transform;
        std::int64_t first_height;
    } cases[] = {
        {"translate", {CanvasCommand{canvas::Translate{Pt{}, pts(10)}}}, 40},
        {"translate about an origin", {origin, CanvasCommand{canvas::Translate{pts(5), pts(10)}}, inverse}, 40},
        {"translation matrix", {CanvasCommand{canvas::ConcatMatrix{1, 0, 0, 1, pts(5), pts(10)}}}, 40},
        {"scaling matrix", {CanvasCommand{canvas::ConcatMatrix{2, 0, 0, 2, Pt{}, pts(10)}}}, 45},
        {"scale about an origin", {origin, CanvasCommand{canvas::Scale{2, 2}}, inverse}, 45},
        {"inside an origin", {origin}, 45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(first_part_between_lines(std::make_unique<MovedLines>(c.transform)), pts(c.first_height));
    }
}

// A transformed box's extent, marked in the drawing's coordinates above and beside its content.
class MarkedExtent final : public Flowable {
public:
    FlowableBox clone_box() const override { return std::make_unique<MarkedExtent>(); }
    std::string_view type_name() const override { return "test::MarkedExtent"; }
    void draw(Canvas& canvas, Pt, Pt, Pt, Pt) const override {
        canvas::canvas_mark_scrollable_top(canvas, pts(-20));
        canvas::canvas_mark_scrollable_right(canvas, pts(300));
        canvas::canvas_mark_scrollable_bottom(canvas, pts(90));
        canvas::canvas_push_command(canvas, canvas::CanvasCommand(canvas::DrawString{Pt{}, pts(10), "a"}));
    }
};

// A band shows nothing outside its clip: the page is not told the content overflows it.
TEST(CompiledFragmentSurface, BandsMarkNoOverflowOfTheirContent) {
    const CompiledFragmentSurfaceFlowable whole = CompiledFragmentSurfaceFlowable::make(
        std::make_unique<MarkedExtent>(), pts(100), pts(80), "inline-line-slice:100000:80000", false, BreakHints{});
    Canvas page = page_canvas();
    whole.draw(page, pts(10), pts(20), Pt{}, Pt{});
    const auto& form = page.commands()[0].get<canvas::DefineForm>();
    ASSERT_EQ(form.commands.size(), 1u);
    EXPECT_NE(form.commands[0].get_if<canvas::DrawString>(), nullptr);
}

// One paragraph of four lines of 12 pt text 16 pt apart from 10 pt down, its orphans and widows 2.
class FourMarkedLines final : public Flowable {
public:
    FlowableBox clone_box() const override { return std::make_unique<FourMarkedLines>(); }
    std::string_view type_name() const override { return "test::FourMarkedLines"; }
    void draw(Canvas& canvas, Pt, Pt, Pt, Pt) const override {
        begin_paragraph_lines(canvas, 2, 2);
        for (const int y : {10, 26, 42, 58}) {
            mark_paragraph_line(canvas);
            canvas::canvas_push_command(canvas, canvas::CanvasCommand(canvas::DrawString{Pt{}, pts(y), "w"}));
        }
        end_paragraph_lines(canvas);
    }
};

// A surface that keeps orphans and widows cuts only where two lines stay on either side, and
// where none does answers none between lines; split then cuts where the lines alone allow.
TEST(CompiledFragmentSurface, CutsKeepTheOrphansAndWidowsOfMarkedParagraphs) {
    const auto make = [] {
        return CompiledFragmentSurfaceFlowable::make(std::make_unique<FourMarkedLines>(), pts(100), pts(80),
                                                     "table-row-fragment:4:100000:80000", false, BreakHints{});
    };
    // Copies share one drawing: the one that keeps them is made before any is drawn.
    const CompiledFragmentSurfaceFlowable plain = make();
    const std::unique_ptr<CompiledFragmentSurfaceFlowable> keeping = make().keeping_orphans_and_widows();
    const struct {
        std::int64_t room;
        std::optional<std::int64_t> plain, through, between;
    } cases[] = {
        {50, 42, 42, 42},            // two lines on either side
        {60, 58, 42, 42},            // one widow: a line more goes on
        {30, 26, 26, std::nullopt},  // one orphan: the paragraph would go on whole
    };
    const auto first_height = [](const SplitResult& cut) -> std::optional<std::int64_t> {
        if (!cut) return std::nullopt;
        return canvas::pt_to_milli(as_surface(cut->first).fragment_height()) / 1000;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.room);
        EXPECT_EQ(first_height(plain.split(pts(100), pts(c.room))), c.plain);
        EXPECT_EQ(first_height(keeping->split(pts(100), pts(c.room))), c.through);
        EXPECT_EQ(first_height(keeping->split_between_lines(pts(c.room))), c.between);
    }
    // The marks are read, not shown.
    Canvas page = page_canvas();
    keeping->split(pts(100), pts(50))->first->draw(page, Pt{}, Pt{}, Pt{}, Pt{});
    for (const canvas::CanvasCommand& command : page.commands())
        if (const auto* form = command.get_if<canvas::DefineForm>())
            for (const canvas::CanvasCommand& drawn : form->commands) EXPECT_EQ(drawn.get_if<canvas::Meta>(), nullptr);
}

// A cut moves up to the last join in its room when what lies between that join and the next (or
// the content's end) fits in the room, and from a join crossed by a line to that line's top.
TEST(CompiledFragmentSurface, CutsAtTheLastJoinWhosePartFitsOnAPage) {
    const CompiledFragmentSurfaceFlowable whole = CompiledFragmentSurfaceFlowable::make(
        std::make_unique<TwoLines>(), pts(100), pts(100), "table-row-fragment:1:100000:100000", false, BreakHints{});
    const struct {
        std::vector<std::int64_t> joins;
        std::int64_t first_height;
    } cases[] = {
        {{}, 60},
        {{50}, 50},
        {{50, 55}, 55},
        {{20}, 60},      // the 80 pt after the join is cut wherever it starts
        {{20, 90}, 60},  // the part around the cut is taller than the room
        {{35, 90}, 30},  // the join passes through the second line
        {{70}, 60},      // no join in the room
    };
    for (const auto& c : cases) {
        std::vector<Pt> joins;
        for (const std::int64_t join : c.joins) joins.push_back(pts(join));
        SCOPED_TRACE(testing::PrintToString(c.joins));
        const SplitResult cut = whole.cutting_at_joins(std::move(joins))->split(pts(100), pts(60));
        ASSERT_TRUE(cut.has_value());
        EXPECT_EQ(as_surface(cut->first).fragment_height(), pts(c.first_height));
        EXPECT_EQ(as_surface(cut->rest).fragment_offset(), pts(c.first_height));
    }
}

// Content of 80 pt painted at known depths: a stroke at 10 pt in a saved state of its own, a
// rectangle at 60 pt, one from 30 to 50 pt, a stroke at 44 pt, one at 35 pt under a scale, then
// a clip by a path at 70 pt and a rectangle at 72 pt under it.
class PaintAtDepths final : public Flowable {
public:
    FlowableBox clone_box() const override { return std::make_unique<PaintAtDepths>(); }
    std::string_view type_name() const override { return "test::PaintAtDepths"; }
    void draw(Canvas& canvas, Pt, Pt, Pt, Pt) const override {
        const auto push = [&](canvas::CanvasCommand command) { canvas::canvas_push_command(canvas, std::move(command)); };
        const auto stroke_at = [&](int y) {
            push(canvas::MoveTo{Pt{}, pts(y)});
            push(canvas::LineTo{pts(90), pts(y)});
            push(canvas::Stroke{});
        };
        push(canvas::SaveState{});
        push(canvas::SetStrokeColor{});
        stroke_at(10);
        push(canvas::RestoreState{});
        push(canvas::DrawRect{Pt{}, pts(60), pts(90), pts(10)});
        push(canvas::DrawRect{Pt{}, pts(30), pts(90), pts(20)});
        stroke_at(44);
        push(canvas::SaveState{});
        push(canvas::Scale{2.0f, 2.0f});
        stroke_at(35);
        push(canvas::RestoreState{});
        push(canvas::MoveTo{Pt{}, pts(70)});
        push(canvas::LineTo{pts(90), pts(75)});
        push(canvas::ClipPath{});
        push(canvas::DrawRect{Pt{}, pts(72), pts(90), pts(2)});
    }
};

// The commands of the window's form, by kind, with the y of each point and rectangle.
std::vector<std::string> window_paint(const Flowable& fragment) {
    Canvas page = page_canvas();
    fragment.draw(page, Pt{}, Pt{}, Pt{}, Pt{});
    std::vector<std::string> out;
    for (const canvas::CanvasCommand& command : page.commands()[0].get<canvas::DefineForm>().commands) {
        std::string text(canvas::command_kind_name(command.kind()));
        if (const auto* rect = command.get_if<canvas::DrawRect>()) text += " " + milli(rect->y);
        if (const auto* move = command.get_if<canvas::MoveTo>()) text += " " + milli(move->y);
        out.push_back(std::move(text));
    }
    return out;
}

// Each window keeps only what can paint inside it: a stroke within its reach of the window's
// edge, what is drawn under a scale and what sets a clip stay in both, and a saved state left
// holding nothing goes with what it held.
TEST(CompiledFragmentSurface, WindowsKeepOnlyPaintThatReachesThem) {
    const FlowableBox whole = std::make_unique<CompiledFragmentSurfaceFlowable>(CompiledFragmentSurfaceFlowable::make(
        std::make_unique<PaintAtDepths>(), pts(100), pts(80), "table-row-fragment:1:2:80000", false, BreakHints{}));
    const SplitResult cut = whole->split(pts(100), pts(40));
    ASSERT_TRUE(cut.has_value());
    const std::vector<std::string> scaled_and_clipped = {"SaveState", "Scale",        "MoveTo 35000", "LineTo",
                                                         "Stroke",    "RestoreState", "MoveTo 70000", "LineTo",
                                                         "ClipPath"};
    std::vector<std::string> first = {"SaveState", "SetStrokeColor", "MoveTo 10000", "LineTo", "Stroke",
                                      "RestoreState", "DrawRect 30000", "MoveTo 44000", "LineTo", "Stroke"};
    first.insert(first.end(), scaled_and_clipped.begin(), scaled_and_clipped.end());
    std::vector<std::string> rest = {"DrawRect 60000", "DrawRect 30000", "MoveTo 44000", "LineTo", "Stroke"};
    rest.insert(rest.end(), scaled_and_clipped.begin(), scaled_and_clipped.end());
    rest.emplace_back("DrawRect 72000");
    EXPECT_EQ(window_paint(*cut->first), first);
    EXPECT_EQ(window_paint(*cut->rest), rest);
}

// A wide stroke reaches farther past its outline: at 20 pt wide nothing lies out of its reach.
class WideStrokes final : public Flowable {
public:
    FlowableBox clone_box() const override { return std::make_unique<WideStrokes>(); }
    std::string_view type_name() const override { return "test::WideStrokes"; }
    void draw(Canvas& canvas, Pt, Pt, Pt, Pt) const override {
        canvas::canvas_push_command(canvas, canvas::SetLineWidth{pts(20)});
        for (const int y : {5, 75}) {
            canvas::canvas_push_command(canvas, canvas::MoveTo{Pt{}, pts(y)});
            canvas::canvas_push_command(canvas, canvas::LineTo{pts(90), pts(y)});
            canvas::canvas_push_command(canvas, canvas::Stroke{});
        }
    }
};

TEST(CompiledFragmentSurface, WideStrokesStayInEveryWindowTheyMayReach) {
    const FlowableBox whole = std::make_unique<CompiledFragmentSurfaceFlowable>(CompiledFragmentSurfaceFlowable::make(
        std::make_unique<WideStrokes>(), pts(100), pts(80), "table-row-fragment:1:2:80000", false, BreakHints{}));
    const SplitResult cut = whole->split(pts(100), pts(40));
    ASSERT_TRUE(cut.has_value());
    const std::vector<std::string> both = {"SetLineWidth", "MoveTo 5000", "LineTo", "Stroke", "MoveTo 75000", "LineTo",
                                           "Stroke"};
    EXPECT_EQ(window_paint(*cut->first), both);
    EXPECT_EQ(window_paint(*cut->rest), both);
}


// Content of 100 pt that a scripted drawing draws.
class DrawnContent final : public Flowable {
public:
    using Drawing = std::function<void(Canvas&)>;
    explicit DrawnContent(Drawing drawing) : drawing_(std::move(drawing)) {}
    FlowableBox clone_box() const override { return std::make_unique<DrawnContent>(drawing_); }
    std::string_view type_name() const override { return "test::DrawnContent"; }
    void draw(Canvas& canvas, Pt, Pt, Pt, Pt) const override { drawing_(canvas); }

private:
    Drawing drawing_;
};

void push(Canvas& canvas, canvas::CanvasCommand command) { canvas::canvas_push_command(canvas, std::move(command)); }
void text_at(Canvas& canvas, double y, std::string text) {
    push(canvas, canvas::DrawString{Pt{}, canvas::pt_from_milli(static_cast<std::int64_t>(y * 1000)), std::move(text)});
}
void begin_marked(Canvas& canvas, std::string_view role) {
    canvas::canvas_begin_tag(canvas, role, std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt, false);
}
// A paragraph of one line in a saved state of its own colour.
void paragraph(Canvas& canvas, double y, std::string text) {
    begin_marked(canvas, "P");
    push(canvas, canvas::SaveState{});
    push(canvas, canvas::SetFillColor{});
    text_at(canvas, y, std::move(text));
    push(canvas, canvas::RestoreState{});
    canvas::canvas_end_tag(canvas);
}
void in_cell(Canvas& canvas, const std::function<void()>& cell) {
    canvas::canvas_begin_group_tag(canvas, "Table", {});
    canvas::canvas_begin_group_tag(canvas, "TBody", {});
    canvas::canvas_begin_group_tag(canvas, "TR", {});
    begin_marked(canvas, "TD");
    cell();
    for (int end = 0; end < 4; ++end) canvas::canvas_end_tag(canvas);
}
void scope(Canvas& canvas, const std::function<void()>& inside) {
    canvas::canvas_meta(canvas, kMetaDiagScopeBegin, "flowable");
    inside();
    canvas::canvas_meta(canvas, kMetaDiagScopeEnd, "flowable");
}

// Every command of a form, compactly: saved states as {}, elements as role#mcid(...), artifacts
// as [...], text as itself, markers as <value>, images as *, others by kind with their y.
std::string form_outline(const std::vector<canvas::CanvasCommand>& commands) {
    std::string out;
    for (const canvas::CanvasCommand& command : commands) {
        using K = canvas::CommandKind;
        switch (command.kind()) {
            case K::SaveState: out += "{"; break;
            case K::RestoreState: out += "}"; break;
            case K::EndTag: out += ")"; break;
            case K::BeginArtifact: out += "["; break;
            case K::EndMarkedContent: out += "]"; break;
            case K::DrawImage: out += "*"; break;
            case K::BeginTag: {
                const auto& tag = command.get<canvas::BeginTag>();
                out += tag.role + (tag.mcid ? "#" + std::to_string(*tag.mcid) : "") + "(";
                break;
            }
            case K::BeginTagActualText:
                out += command.get<canvas::BeginTagActualText>().role + "'#" +
                       std::to_string(command.get<canvas::BeginTagActualText>().mcid) + "(";
                break;
            case K::DrawString: out += command.get<canvas::DrawString>().text; break;
            case K::Meta: out += "<" + command.get<canvas::Meta>().value + ">"; break;
            case K::DrawRect: out += " R" + milli(command.get<canvas::DrawRect>().y) + " "; break;
            case K::MoveTo: out += " M" + milli(command.get<canvas::MoveTo>().y) + " "; break;
            case K::Translate: out += " T" + milli(command.get<canvas::Translate>().y) + " "; break;
            case K::ClipRect: out += " C" + milli(command.get<canvas::ClipRect>().y) + " "; break;
            default: out += " " + std::string(canvas::command_kind_name(command.kind())) + " "; break;
        }
    }
    return out;
}

// What `read` finds on every page of a surface shown 40 pt at a time, a fragment a page.
std::vector<std::string> read_pages(FlowableBox rest, bool untagged_page,
                                    const std::function<std::string(const Canvas&)>& read) {
    std::vector<std::string> out;
    const auto draw = [&](const Flowable& fragment) {
        Canvas page = page_canvas();
        if (untagged_page) canvas::canvas_leave_out_structure_tags(page);
        fragment.draw(page, Pt{}, Pt{}, Pt{}, Pt{});
        out.push_back(read(page));
    };
    for (SplitResult cut = rest->split(pts(100), pts(40)); cut; cut = rest->split(pts(100), pts(40))) {
        draw(*cut->first);
        rest = std::move(cut->rest);
    }
    draw(*rest);
    return out;
}

// The outlines of the forms of every fragment of the content shown 40 pt at a time, a page each.
std::vector<std::string> banded_outlines(const DrawnContent::Drawing& drawing, bool tagged, RepeatedBands bands,
                                         bool untagged_page) {
    return read_pages(std::make_unique<CompiledFragmentSurfaceFlowable>(CompiledFragmentSurfaceFlowable::make(
                          std::make_unique<DrawnContent>(drawing), pts(100), pts(100),
                          "table-row-fragment:9:2:100000", tagged, BreakHints{}, bands)),
                      untagged_page, [](const Canvas& page) {
                          std::string forms;
                          for (const canvas::CanvasCommand& command : page.commands())
                              if (const auto* form = command.get_if<canvas::DefineForm>())
                                  forms += "|" + form_outline(form->commands);
                          return forms;
                      });
}

// Drawings whose bands read only the pieces near them keep exactly what reading every command
// keeps: the state, clips and transforms in effect at a band's top, the elements and scopes
// around it, the numbering of its marked content, and nothing of the pieces that lie elsewhere.
TEST(CompiledFragmentSurface, BandsKeepWhatReadingTheWholeDrawingKeeps) {
    const auto cell_of_paragraphs = [](Canvas& canvas) {
        in_cell(canvas, [&] {
            for (int at = 0; at < 9; ++at) paragraph(canvas, 12 * at, "p" + std::to_string(at));
        });
    };
    const auto clips_and_transforms = [](Canvas& canvas) {
        paragraph(canvas, 5, "a");
        push(canvas, canvas::SaveState{});
        push(canvas, canvas::ClipRect{Pt{}, pts(30), pts(100), pts(20)});
        push(canvas, canvas::Translate{Pt{}, pts(25)});
        text_at(canvas, 0, "b");
        push(canvas, canvas::SaveState{});
        push(canvas, canvas::Translate{Pt{}, pts(20)});
        text_at(canvas, 0, "c");
        push(canvas, canvas::DrawRect{Pt{}, pts(-5), pts(10), pts(20)});
        push(canvas, canvas::RestoreState{});
        push(canvas, canvas::RestoreState{});
        push(canvas, canvas::SaveState{});
        push(canvas, canvas::Scale{1.0f, 2.0f});
        text_at(canvas, 30, "d");
        push(canvas, canvas::RestoreState{});
        paragraph(canvas, 85, "e");
    };
    const auto marked_across_bands = [](Canvas& canvas) {
        begin_marked(canvas, "P");
        for (const auto& [y, text] : {std::pair{10, "a"}, {30, "b"}, {50, "c"}, {70, "d"}}) text_at(canvas, y, text);
        canvas::canvas_end_tag(canvas);
        canvas::canvas_begin_tag_actual_text(canvas, "Span", "e");
        text_at(canvas, 55, "e");
        canvas::canvas_end_tag(canvas);
        canvas::canvas_begin_group_tag(canvas, "L", {});
        paragraph(canvas, 15, "f");
        paragraph(canvas, 85, "g");
        canvas::canvas_end_tag(canvas);
    };
    const auto out_of_order = [](Canvas& canvas) {
        in_cell(canvas, [&] {
            for (const auto& [y, text] : {std::pair{85, "a"}, {5, "b"}, {45, "c"}, {25, "d"}, {65, "e"}})
                paragraph(canvas, y, text);
        });
    };
    const auto empty_band = [](Canvas& canvas) {
        in_cell(canvas, [&] {
            paragraph(canvas, 5, "a");
            paragraph(canvas, 15, "b");
            paragraph(canvas, 85, "c");
        });
    };
    // A line whose em box starts at the cut, rectangles whose reach ends just above and at the
    // top of the second band (a stroke of 1 pt reaches 6 pt past its outline).
    const auto at_band_edges = [](Canvas& canvas) {
        paragraph(canvas, 10, "a");
        push(canvas, canvas::SaveState{});
        push(canvas, canvas::DrawRect{Pt{}, pts(20), pts(10), canvas::pt_from_milli(13999)});
        push(canvas, canvas::RestoreState{});
        push(canvas, canvas::SaveState{});
        push(canvas, canvas::DrawRect{Pt{}, pts(20), pts(10), pts(14)});
        push(canvas, canvas::RestoreState{});
        paragraph(canvas, 40, "b");
        paragraph(canvas, 80, "c");
    };
    const auto markers = [](Canvas& canvas) {
        scope(canvas, [&] {
            canvas::canvas_meta(canvas, "qm.test", "a");
            text_at(canvas, 10, "a");
        });
        scope(canvas, [&] { canvas::canvas_meta(canvas, "qm.test", "b"); });
        canvas::canvas_meta(canvas, "qm.test", "c");
        scope(canvas, [&] {
            scope(canvas, [&] { text_at(canvas, 20, "d"); });
            canvas::canvas_meta(canvas, "qm.test", "d");
            scope(canvas, [&] { text_at(canvas, 60, "e"); });
        });
        scope(canvas, [&] {
            canvas::canvas_meta(canvas, "qm.test", "f");
            paragraph(canvas, 85, "f");
        });
    };
    // Between paragraphs: a colour set outside any saved state, an image, an artifact, a stray
    // restore and a save never restored.
    const auto kept_wherever = [](Canvas& canvas) {
        paragraph(canvas, 5, "a");
        push(canvas, canvas::SetFillColor{});
        paragraph(canvas, 15, "b");
        canvas::canvas_begin_artifact(canvas, std::nullopt);
        text_at(canvas, 70, "x");
        canvas::canvas_end_marked_content(canvas);
        begin_marked(canvas, "Figure");
        canvas::canvas_draw_image(canvas, Pt{}, pts(20), pts(10), pts(10), SharedString(std::string("image")), false);
        canvas::canvas_end_tag(canvas);
        paragraph(canvas, 45, "c");
        push(canvas, canvas::RestoreState{});
        paragraph(canvas, 55, "d");
        push(canvas, canvas::SaveState{});
        paragraph(canvas, 85, "e");
    };
    // Lines of 1 pt: a cell of 40 paragraphs from 0, a run of 70 lines from 40, and 20 paragraphs
    // from 80.
    const auto long_drawing = [](Canvas& canvas) {
        push(canvas, canvas::SetFontSize{pts(1)});
        in_cell(canvas, [&] {
            for (int at = 0; at < 40; ++at) paragraph(canvas, 0.9 * at, "c" + std::to_string(at));
        });
        for (int at = 0; at < 70; ++at) text_at(canvas, 40 + 0.5 * at, "r" + std::to_string(at));
        for (int at = 0; at < 20; ++at) paragraph(canvas, 80 + at, "p" + std::to_string(at));
    };
    // Its forms: the cell's paragraphs, the run, the paragraphs after it, each numbered from 1
    // when tagged (the cell's number stays taken in the forms that leave the cell out).
    const auto paragraphs = [](const std::string& name, int count, bool tagged) {
        std::string out;
        for (int at = 0; at < count; ++at) {
            const std::string body = "{ SetFillColor " + name + std::to_string(at) + "}";
            out += tagged ? "P#" + std::to_string(at + 1) + "(" + body + ")" : body;
        }
        return out;
    };
    std::string run;
    for (int at = 0; at < 70; ++at) run += "r" + std::to_string(at);
    const struct {
        const char* name;
        DrawnContent::Drawing drawing;
        bool tagged;
        RepeatedBands bands;
        bool untagged_page;
        std::vector<std::string> expected;
    } cases[] = {
        {"paragraphs in a cell", cell_of_paragraphs, true, {}, false,
         {"|Table(TBody(TR(TD#0(P#1({ SetFillColor p0})P#2({ SetFillColor p1})P#3({ SetFillColor p2})))))",
          "|Table(TBody(TR(TD#0(P#1({ SetFillColor p3})P#2({ SetFillColor p4})P#3({ SetFillColor p5})))))",
          "|Table(TBody(TR(TD#0(P#1({ SetFillColor p6})P#2({ SetFillColor p7})P#3({ SetFillColor p8})))))"}},
        {"paragraphs in a cell, untagged page", cell_of_paragraphs, true, {}, true,
         {"|{ SetFillColor p0}{ SetFillColor p1}{ SetFillColor p2}",
          "|{ SetFillColor p3}{ SetFillColor p4}{ SetFillColor p5}",
          "|{ SetFillColor p6}{ SetFillColor p7}{ SetFillColor p8}"}},
        {"paragraphs in a cell, untagged surface", cell_of_paragraphs, false, {}, false,
         {"|Table(TBody(TR(TD#0(P#1({ SetFillColor p0})P#2({ SetFillColor p1})P#3({ SetFillColor p2})P#4()P#5()P#6()"
          "P#7()P#8()P#9()))))",
          "|Table(TBody(TR(TD#0(P#1()P#2()P#3()P#4({ SetFillColor p3})P#5({ SetFillColor p4})P#6({ SetFillColor p5})"
          "P#7()P#8()P#9()))))",
          "|Table(TBody(TR(TD#0(P#1()P#2()P#3()P#4()P#5()P#6()P#7({ SetFillColor p6})P#8({ SetFillColor p7})"
          "P#9({ SetFillColor p8})))))"}},
        {"paragraphs in a cell under repeated bands", cell_of_paragraphs, true, {pts(10), pts(10)}, false,
         {"|Table([TR(TD#0(P#1({ SetFillColor p0})))])|Table(TBody(TR(TD#0(P#1({ SetFillColor p1})))))"
          "|{ SetFillColor p7}{ SetFillColor p8}",
          "|{ SetFillColor p0}|Table(TBody(TR(TD#0(P#1({ SetFillColor p2})))))|{ SetFillColor p7}{ SetFillColor p8}",
          "|{ SetFillColor p0}|Table(TBody(TR(TD#0(P#1({ SetFillColor p3})))))|{ SetFillColor p7}{ SetFillColor p8}",
          "|{ SetFillColor p0}|Table(TBody(TR(TD#0(P#1({ SetFillColor p4})))))|{ SetFillColor p7}{ SetFillColor p8}",
          "|{ SetFillColor p0}|Table(TBody(TR(TD#0(P#1({ SetFillColor p5})))))|{ SetFillColor p7}{ SetFillColor p8}",
          "|{ SetFillColor p0}|Table(TBody(TR(TD#0(P#1({ SetFillColor p6})))))|Table([TR(TD#0(P#1({ SetFillColor p7}"
          ")P#2({ SetFillColor p8})))])"}},
        {"nested clips and transforms", clips_and_transforms, true, {}, false,
         {"|P#0({ SetFillColor a}){ C30000  T25000 b{ T20000  R-5000 }}{ Scale d}",
          "|{ C30000  T25000 { T20000 c R-5000 }}{ Scale d}",
          "|{ Scale d}P#0({ SetFillColor e})"}},
        {"marked content across bands", marked_across_bands, true, {}, false,
         {"|P#0(a)L(P#1({ SetFillColor f}))",
          "|P#0(bc)Span'#1(e)",
          "|P#0(d)L(P#1({ SetFillColor g}))"}},
        {"content drawn out of order", out_of_order, true, {}, false,
         {"|Table(TBody(TR(TD#0(P#1({ SetFillColor b})P#2({ SetFillColor d})))))",
          "|Table(TBody(TR(TD#0(P#1({ SetFillColor c})P#2({ SetFillColor e})))))",
          "|Table(TBody(TR(TD#0(P#1({ SetFillColor a})))))"}},
        {"an empty band", empty_band, true, {}, false,
         {"|Table(TBody(TR(TD#0(P#1({ SetFillColor a})P#2({ SetFillColor b})))))",
          "|",
          "|Table(TBody(TR(TD#0(P#1({ SetFillColor c})))))"}},
        {"pieces at band edges", at_band_edges, true, {}, false,
         {"|P#0({ SetFillColor a}){ R20000 }{ R20000 }",
          "|{ R20000 }P#0({ SetFillColor b})",
          "|P#0({ SetFillColor c})"}},
        {"markers in scopes", markers, false, {}, false,
         {"|<flowable><a>a<flowable><flowable><b><flowable><c><flowable><flowable>d<flowable><d><flowable>P#0()",
          "|<flowable><b><flowable><c><flowable><d><flowable>e<flowable><flowable>P#0()",
          "|<flowable><b><flowable><c><flowable><f>P#0({ SetFillColor f})<flowable>"}},
        {"commands kept wherever", kept_wherever, true, {}, false,
         {"|P#0({ SetFillColor a}) SetFillColor P#1({ SetFillColor b})[]Figure#2(*)}{",
          "| SetFillColor [][*]P#0({ SetFillColor c})}P#1({ SetFillColor d}){",
          "| SetFillColor [x][*]}{P#0({ SetFillColor e})"}},
        {"a long drawing", long_drawing, true, {}, false,
         {"| SetFontSize Table(TBody(TR(TD#0(" + paragraphs("c", 40, true) + "))))", "| SetFontSize " + run,
          "| SetFontSize " + paragraphs("p", 20, true)}},
        {"a long drawing, untagged page", long_drawing, true, {}, true,
         {"| SetFontSize " + paragraphs("c", 40, false), "| SetFontSize " + run,
          "| SetFontSize " + paragraphs("p", 20, false)}},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> outlines = banded_outlines(c.drawing, c.tagged, c.bands, c.untagged_page);
        EXPECT_EQ(outlines, c.expected) << c.name;
    }
}

// Lines of 12 pt text at the given tops, as a form's commands.
std::vector<canvas::CanvasCommand> lines_at(std::initializer_list<std::pair<int, const char*>> lines) {
    std::vector<canvas::CanvasCommand> commands;
    for (const auto& [y, text] : lines) commands.emplace_back(canvas::DrawString{Pt{}, pts(y), text});
    return commands;
}

// A form of the content's size holding `commands`, drawn where `place` puts it.
DrawnContent::Drawing in_form(std::vector<canvas::CanvasCommand> commands,
                              std::function<void(Canvas&, const std::string&)> place) {
    return [commands = std::move(commands), place = std::move(place)](Canvas& canvas) {
        canvas::canvas_define_isolated_form(canvas, "group", pts(100), pts(80), commands);
        place(canvas, "group");
    };
}

// Lines drawn in a form moved only, at its own size, once (a translucent, filtered or masked
// group, or one inside another) are cut between as they stand; a form scaled or drawn twice
// keeps its lines unread and the cut goes where the room ends.
TEST(CompiledFragmentSurface, CutsBetweenTheLinesOfContentDrawnInForms) {
    const std::vector<canvas::CanvasCommand> two_lines = lines_at({{0, "a"}, {30, "b"}});
    const auto at_y = [](int y) {
        return [y](Canvas& canvas, const std::string& id) {
            canvas::canvas_draw_form(canvas, Pt{}, pts(y), pts(100), pts(80), id);
        };
    };
    std::vector<canvas::CanvasCommand> nesting{
        canvas::CanvasCommand(canvas::DefineIsolatedForm{"inner", pts(100), pts(80), two_lines}),
        canvas::CanvasCommand(canvas::DrawForm{Pt{}, pts(4), pts(100), pts(80), "inner"})};
    const struct {
        const char* name;
        DrawnContent::Drawing drawing;
        std::int64_t first_height;
    } cases[] = {
        {"drawn lower", in_form(two_lines, at_y(10)), 40},
        {"translated",
         in_form(two_lines,
                 [](Canvas& canvas, const std::string& id) {
                     canvas::canvas_translate(canvas, Pt{}, pts(10));
                     canvas::canvas_draw_form(canvas, Pt{}, Pt{}, pts(100), pts(80), id);
                 }),
         40},
        {"masked",
         in_form(two_lines,
                 [](Canvas& canvas, const std::string& id) {
                     canvas::canvas_draw_masked_form(canvas, Pt{}, pts(10), pts(100), pts(80), id, {});
                 }),
         40},
        {"filtered",
         in_form(two_lines,
                 [](Canvas& canvas, const std::string& id) {
                     canvas::canvas_push_command(
                         canvas, canvas::DrawFilteredForm{Pt{}, pts(10), pts(100), pts(80), id, {}, false});
                 }),
         40},
        {"inside another", in_form(nesting, at_y(6)), 40},
        {"scaled",
         in_form(two_lines,
                 [](Canvas& canvas, const std::string& id) {
                     canvas::canvas_draw_form(canvas, Pt{}, pts(10), pts(100), pts(160), id);
                 }),
         45},
        {"drawn twice",
         in_form(two_lines,
                 [](Canvas& canvas, const std::string& id) {
                     canvas::canvas_draw_form(canvas, Pt{}, pts(10), pts(100), pts(80), id);
                     canvas::canvas_draw_form(canvas, Pt{}, pts(10), pts(100), pts(80), id);
                 }),
         45},
        {"under a scale",
         in_form(two_lines,
                 [](Canvas& canvas, const std::string& id) {
                     canvas::canvas_save_state(canvas);
                     canvas::canvas_scale(canvas, 1, 1.5);
                     canvas::canvas_draw_form(canvas, Pt{}, pts(10), pts(100), pts(80), id);
                     canvas::canvas_restore_state(canvas);
                 }),
         45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(first_part_between_lines(std::make_unique<DrawnContent>(c.drawing)), pts(c.first_height));
    }
}

// The text each page of the content shown 40 pt at a time draws, in its forms to any depth, and
// whether each form a page draws is defined there and no extent is marked.
std::vector<std::string> texts_of_pages(const DrawnContent::Drawing& drawing) {
    return read_pages(std::make_unique<CompiledFragmentSurfaceFlowable>(CompiledFragmentSurfaceFlowable::make(
                          std::make_unique<DrawnContent>(drawing), pts(100), pts(80),
                          "inline-line-slice:100000:80000", false, BreakHints{})),
                      false, [](const Canvas& page) {
                          std::string text;
                          std::set<std::string, std::less<>> defined;
                          canvas::visit_commands_deep(page.commands(), [&](const canvas::CanvasCommand& command) {
                              if (const auto* string = command.get_if<canvas::DrawString>()) text += string->text;
                              if (const auto definition = canvas::form_definition(command))
                                  defined.emplace(definition->resource_id);
                              if (const std::string* id = canvas::drawn_form_id(command); id && !defined.contains(*id))
                                  text += "?";
                              if (const auto* meta = command.get_if<canvas::Meta>();
                                  meta && meta->key == canvas::kMetaScrollableBottom)
                                  text += "!";
                          });
                          return text;
                      });
}

// Each page's copy of a form holds the lines it shows and none of the others, in forms inside
// forms too, each copy under an id of its own that its draw takes; a form drawn twice is shown
// whole on every page.
TEST(CompiledFragmentSurface, EachPageShowsTheLinesOfItsFormsOnce) {
    const auto drawn_once = [](Canvas& canvas, const std::string& id) {
        canvas::canvas_draw_form(canvas, Pt{}, Pt{}, pts(100), pts(80), id);
    };
    std::vector<canvas::CanvasCommand> nesting = lines_at({{10, "a"}});
    nesting.emplace_back(canvas::Meta{std::string(canvas::kMetaScrollableBottom), "90000"});
    nesting.emplace_back(canvas::DefineIsolatedForm{"inner", pts(100), pts(80), lines_at({{0, "b"}, {35, "c"}})});
    nesting.emplace_back(canvas::DrawForm{Pt{}, pts(20), pts(100), pts(80), "inner"});
    const struct {
        const char* name;
        DrawnContent::Drawing drawing;
        std::vector<std::string> pages;
    } cases[] = {
        {"one form", in_form(lines_at({{10, "a"}, {50, "b"}}), drawn_once), {"a", "b"}},
        {"a form in a form", in_form(nesting, drawn_once), {"ab", "c"}},
        {"drawn twice",
         in_form(lines_at({{10, "a"}, {50, "b"}}),
                 [](Canvas& canvas, const std::string& id) {
                     canvas::canvas_draw_form(canvas, Pt{}, Pt{}, pts(100), pts(80), id);
                     canvas::canvas_draw_form(canvas, Pt{}, Pt{}, pts(100), pts(80), id);
                 }),
         {"ab", "ab"}},
    };
    for (const auto& c : cases) EXPECT_EQ(texts_of_pages(c.drawing), c.pages) << c.name;
}

}  // namespace
}  // namespace qm::layout::test
