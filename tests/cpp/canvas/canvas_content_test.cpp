#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/numeric.h"
#include "canvas/canvas.h"
#include "canvas/command_walk.h"
#include "canvas_test_util.h"

namespace qm::canvas {
namespace {

using Commands = std::vector<CanvasCommand>;

const Color kRed{1, 0, 0};

TEST(SyntheticBold, SetsStrokeStateInsideASaveRestorePair) {
    struct Case {
        const char* name;
        Color fill;
        Color stroke;
        Pt line_width;
        std::uint8_t mode;
        Pt stroke_width;
        Commands expected;
    };
    const Case cases[] = {
        {"everything changes", kRed, Color{}, pts(1), 0, mpt(500),
         {SaveState{}, SetStrokeColor{kRed}, SetLineWidth{mpt(500)}, SetTextRenderingMode{2},
          DrawString{pts(1), pts(2), "Bold"}, RestoreState{}, SetTextRenderingMode{0}}},
        {"nothing changes", kRed, kRed, mpt(500), 2, mpt(500),
         {SaveState{}, DrawString{pts(1), pts(2), "Bold"}, RestoreState{}}},
        {"negative width becomes 0", Color{}, Color{}, pts(1), 2, pts(-3),
         {SaveState{}, SetLineWidth{Pt{}}, DrawString{pts(1), pts(2), "Bold"}, RestoreState{}}},
    };
    for (const auto& c : cases) {
        Canvas canvas = canvas_new(pts(612), pts(792));
        canvas_set_fill_color(canvas, c.fill);
        canvas_set_stroke_color(canvas, c.stroke);
        canvas_set_line_width(canvas, c.line_width);
        canvas_set_text_rendering_mode(canvas, c.mode);
        const std::size_t before = canvas_command_count(canvas);
        canvas_draw_string_synthetic_bold(canvas, pts(1), pts(2), "Bold", c.stroke_width);
        const Commands recorded(canvas.commands().begin() + static_cast<std::ptrdiff_t>(before),
                                canvas.commands().end());
        EXPECT_EQ(recorded, c.expected) << c.name;
        // The restore brings the state back.
        EXPECT_EQ(canvas.stroke_color(), c.stroke) << c.name;
        EXPECT_EQ(canvas.line_width(), c.line_width) << c.name;
    }
}

TEST(TransformedText, BaselineIsMeasuredFromThePageBottom) {
    struct Case {
        Pt page_height;
        Pt y;
        Pt expected_y;
    };
    const Case cases[] = {
        {pts(792), pts(20), pts(760)},
        {pts(500), pts(20), pts(468)},
        // 20.0005 pt: the raw value nearest to 20000.5 milli-points, which rounds to 20001.
        {pts(792), Pt::from_raw(pt_from_milli(20000).raw() + 2147484), mpt(759999)},
    };
    for (const auto& c : cases) {
        Canvas canvas = canvas_new(pts(612), pts(792));
        canvas_set_page_size(canvas, pts(612), c.page_height);
        canvas_draw_string_transformed(canvas, pts(3), c.y, "Slant", 0.25f);
        EXPECT_EQ(canvas.commands().back(),
                  CanvasCommand(DrawStringTransformed{pts(3), c.expected_y, "Slant", 1, 0, 0.25f, 1}));
    }
}

TEST(TransformedText, SyntheticBoldWrapsTheTransformedString) {
    Canvas canvas = canvas_new(pts(612), pts(792));
    canvas_set_fill_color(canvas, kRed);
    const std::size_t before = canvas_command_count(canvas);
    canvas_draw_string_transformed_synthetic_bold(canvas, pts(3), pts(20), "X", -0.2f, pts(1));
    const Commands recorded(canvas.commands().begin() + static_cast<std::ptrdiff_t>(before),
                            canvas.commands().end());
    EXPECT_EQ(recorded, (Commands{SaveState{}, SetStrokeColor{kRed}, SetTextRenderingMode{2},
                                  DrawStringTransformed{pts(3), pts(760), "X", 1, 0, -0.2f, 1},
                                  RestoreState{}, SetTextRenderingMode{0}}));
}

TEST(StructureTags, McidsNumberTheContentOfEachPage) {
    Canvas canvas = canvas_new(pts(612), pts(792));
    canvas_begin_tag(canvas, "P", std::string("alt"), {}, {}, {}, {}, false);
    canvas_begin_group_tag(canvas, "Table", SharedString(std::string("fr")));
    canvas_begin_tag(canvas, "TH", {}, {}, std::string("Column"), 7u, std::uint16_t{3}, false);
    canvas_end_tag(canvas);
    const auto& c = canvas.commands();
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[0].get<BeginTag>().mcid, std::optional<std::uint32_t>(0));
    EXPECT_EQ(c[0].get<BeginTag>().alt, std::optional<std::string>("alt"));
    EXPECT_EQ(c[0].get<BeginTag>().lang, std::nullopt);
    EXPECT_EQ(c[1].get<BeginTag>().mcid, std::nullopt);
    EXPECT_EQ(c[1].get<BeginTag>().lang, std::optional<std::string>("fr"));
    EXPECT_TRUE(c[1].get<BeginTag>().group_only);
    const BeginTag& th = c[2].get<BeginTag>();
    EXPECT_EQ(th.mcid, std::optional<std::uint32_t>(1));
    EXPECT_EQ(th.scope, std::optional<std::string>("Column"));
    EXPECT_EQ(th.table_id, std::optional<std::uint32_t>(7));
    EXPECT_EQ(th.col_index, std::optional<std::uint16_t>(3));
    EXPECT_FALSE(th.column_span || th.row_span || th.table_semantics);
    EXPECT_TRUE(c[3].is<EndTag>());

    EXPECT_EQ(canvas_take_mcid(canvas), 2u);  // an id taken without a tag
    canvas_show_page(canvas);
    canvas_begin_tag(canvas, "P", {}, {}, {}, {}, {}, false);
    EXPECT_EQ(canvas.commands()[0].get<BeginTag>().mcid, std::optional<std::uint32_t>(0));
}

TEST(StructureTags, RecordTheirPlaceInTheDocument) {
    Canvas plain = canvas_new(pts(100), pts(100));
    canvas_begin_group_tag(plain, "Div", {});
    EXPECT_FALSE(plain.commands()[0].get<BeginTag>().document_order);

    Canvas canvas = canvas_new(pts(100), pts(100));
    canvas_track_document_order(canvas);
    {
        DocumentIndexGuard second(canvas, 1);
        canvas_begin_tag(canvas, "P", {}, {}, {}, {}, {}, false);
    }
    {
        DocumentIndexGuard first(canvas, 0);
        Canvas group = canvas_new(pts(100), pts(100));
        canvas_share_document_order(group, canvas);
        canvas_begin_tag_actual_text(group, "Span", "fi");
        EXPECT_EQ(group.commands()[0].get<BeginTagActualText>().actual_text, "fi");
        const DocumentOrder& in_group = *group.commands()[0].get<BeginTagActualText>().document_order;
        EXPECT_EQ(*in_group.path, std::vector<std::uint32_t>{0});
        EXPECT_EQ(in_group.sequence, 1u);
    }
    canvas_begin_tag(canvas, "H1", {}, {}, {}, {}, {}, false);
    const DocumentOrder& later = *canvas.commands()[0].get<BeginTag>().document_order;
    const DocumentOrder& after = *canvas.commands()[1].get<BeginTag>().document_order;
    EXPECT_EQ(*later.path, std::vector<std::uint32_t>{1});
    EXPECT_FALSE(after.path);
    EXPECT_EQ(after.sequence, 2u);  // the group's tag took 1
    const DocumentOrder earlier{std::make_shared<const std::vector<std::uint32_t>>(std::vector<std::uint32_t>{0}), 1};
    EXPECT_TRUE(document_order_before(earlier, later));
    EXPECT_FALSE(document_order_before(later, earlier));
    EXPECT_TRUE(document_order_before(later, after));  // one path holds the other: recording order
}

// The element open around each tag when it was recorded, by sequence; none at the top.
std::vector<std::optional<std::uint32_t>> recorded_parents(const Canvas& canvas) {
    std::vector<std::optional<std::uint32_t>> parents;
    for (const CanvasCommand& command : canvas.commands()) {
        if (const auto* tag = command.get_if<BeginTag>()) parents.push_back(tag->document_order->parent);
        if (const auto* tag = command.get_if<BeginTagActualText>()) parents.push_back(tag->document_order->parent);
    }
    return parents;
}

TEST(StructureTags, RecordTheElementOpenAroundThem) {
    using Parents = std::vector<std::optional<std::uint32_t>>;
    Canvas canvas = canvas_new(pts(100), pts(100));
    canvas_track_document_order(canvas);
    canvas_begin_group_tag(canvas, "L", {});                       // 0
    canvas_begin_tag(canvas, "LBody", {}, {}, {}, {}, {}, false);  // 1
    canvas_push_deferred_layer(canvas);
    const DeferralMark mark = canvas_deferral_mark(canvas);
    canvas_begin_tag(canvas, "P", {}, {}, {}, {}, {}, false);  // 2, painted after the list
    canvas_end_tag(canvas);
    canvas_defer_commands_since(canvas, mark, 1);
    {
        Canvas group = canvas_new(pts(100), pts(100));
        canvas_share_document_order(group, canvas);
        canvas_begin_tag_actual_text(group, "Span", "fi");  // 3, drawn as a form inside LBody
        canvas_end_tag(group);
        EXPECT_EQ(recorded_parents(group), Parents{1});
    }
    canvas_end_tag(canvas);
    canvas_end_tag(canvas);
    canvas_pop_deferred_layer(canvas);
    canvas_begin_tag(canvas, "H1", {}, {}, {}, {}, {}, false);  // 4
    canvas_end_tag(canvas);
    EXPECT_EQ(recorded_parents(canvas), (Parents{std::nullopt, 0, 1, std::nullopt}));
    EXPECT_EQ(canvas.commands()[5].get<BeginTag>().role, "P");  // after both ends, as painted, saved around

    // A page started again forgets the elements open on what it dropped.
    canvas_begin_tag(canvas, "Div", {}, {}, {}, {}, {}, false);
    canvas_reset_page(canvas, pts(100), pts(100));
    canvas_begin_tag(canvas, "H2", {}, {}, {}, {}, {}, false);
    EXPECT_EQ(recorded_parents(canvas), Parents{std::nullopt});
}

TEST(StructureTags, ShiftMovesSequencesAndParentsInFormsToo) {
    auto tag = [](std::uint32_t sequence, std::optional<std::uint32_t> parent) {
        BeginTag begin;
        begin.role = "P";
        begin.document_order = DocumentOrder{nullptr, sequence, parent};
        return CanvasCommand(std::move(begin));
    };
    auto actual = [](std::uint32_t sequence) {
        return CanvasCommand(BeginTagActualText{"Span", 0, "x", DocumentOrder{nullptr, sequence, 0}});
    };
    struct Case {
        const char* name;
        std::uint32_t base;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> expected;
    };
    // Top: P 0; DefineForm { P 1 in 0; DefineIsolatedForm { P 2 in 1 } }; ActualText 3 in 0.
    const Case cases[] = {
        {"none", 0, {{0, 0}, {1, 1}, {2, 2}, {3, 1}}},
        {"moved on", 7, {{7, 0}, {8, 8}, {9, 9}, {10, 8}}},
        {"saturates", UINT32_MAX - 1, {{UINT32_MAX - 1, 0}, {UINT32_MAX, UINT32_MAX}, {UINT32_MAX, UINT32_MAX}, {UINT32_MAX, UINT32_MAX}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CanvasCommand> inner{tag(2, 1)};
        std::vector<CanvasCommand> form{tag(1, 0), DefineIsolatedForm{"i", Pt{}, Pt{}, std::move(inner)}};
        std::vector<CanvasCommand> page{tag(0, std::nullopt), DefineForm{"f", Pt{}, Pt{}, std::move(form)},
                                                actual(3)};
        shift_document_order(page, c.base);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> found;
        visit_commands_deep(page, [&](const CanvasCommand& command) {
            std::optional<DocumentOrder> order;
            if (const auto* begin = command.get_if<BeginTag>()) order = begin->document_order;
            if (const auto* text = command.get_if<BeginTagActualText>()) order = text->document_order;
            // The parent as parent + 1, saturating like the numbers, 0 for none.
            if (order) found.emplace_back(order->sequence, order->parent ? saturating_add(*order->parent, 1u) : 0u);
        });
        EXPECT_EQ(found, c.expected);
    }
}

TEST(StructureTags, NextSequenceCountsTheTrackedElements) {
    Canvas plain = canvas_new(Pt{}, Pt{});
    canvas_begin_tag(plain, "P", std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt, false);
    EXPECT_EQ(canvas_next_document_sequence(plain), 0u);
    Canvas canvas = canvas_new(Pt{}, Pt{});
    canvas_track_document_order(canvas);
    canvas_begin_tag(canvas, "P", std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt, false);
    {
        Canvas group = canvas_new(Pt{}, Pt{});
        canvas_share_document_order(group, canvas);
        canvas_begin_group_tag(group, "Div", {});
    }
    canvas_begin_tag_actual_text(canvas, "Span", "x");
    EXPECT_EQ(canvas_next_document_sequence(canvas), 3u);
}

TEST(ContentOperations, RecordOneCommandEachInFieldOrder) {
    Canvas canvas = canvas_new(pts(612), pts(792));
    canvas_begin_folding(canvas, CanvasMatrix::affine(2, 0, 0, 2, 50, 50));  // never applied here
    canvas_draw_image(canvas, pts(1), pts(2), pts(3), pts(4), SharedString("img"), true);
    canvas_define_form(canvas, "f", pts(5), pts(6), {Fill{}});
    canvas_define_isolated_form(canvas, "g", pts(5), pts(6), {});
    canvas_draw_form(canvas, pts(1), pts(2), pts(3), pts(4), "f");
    canvas_draw_masked_form(canvas, pts(1), pts(2), pts(3), pts(4), "f",
                            {CompiledMaskLayer{"m", MaskMode::Alpha, MaskComposite::Subtract}});
    PaintFilterSpec filter;
    filter.blur_radius = pts(2);
    canvas_apply_backdrop_filter(canvas, pts(1), pts(2), pts(3), pts(4), pts(5), filter);
    canvas_shading_fill(canvas, Shading{Shading::Axial{0, 0, 1, 1, {}}});
    canvas_meta(canvas, "key", "");
    canvas_meta_owned(canvas, "owned", std::string("value"));
    canvas_begin_artifact(canvas, std::string("Layout"));
    canvas_end_marked_content(canvas);
    EXPECT_EQ(canvas.commands(),
              (Commands{DrawImage{pts(1), pts(2), pts(3), pts(4), SharedString("img"), true, std::nullopt},
                        DefineForm{"f", pts(5), pts(6), {Fill{}}},
                        DefineIsolatedForm{"g", pts(5), pts(6), {}},
                        DrawForm{pts(1), pts(2), pts(3), pts(4), "f"},
                        DrawMaskedForm{pts(1), pts(2), pts(3), pts(4), "f",
                                       {CompiledMaskLayer{"m", MaskMode::Alpha, MaskComposite::Subtract}}},
                        ApplyBackdropFilter{pts(1), pts(2), pts(3), pts(4), pts(5), filter},
                        ShadingFill{Shading{Shading::Axial{0, 0, 1, 1, {}}}},
                        Meta{"key", ""}, Meta{"owned", "value"}, BeginArtifact{"Layout"},
                        EndMarkedContent{}}));
}

// Markers of one key, recorded by any operation and on any page, point at one copy of the key
// (a long run of boxes writes several markers each); a canvas that has met many distinct keys
// still records each with its own text.
TEST(CanvasMeta, MarkersOfOneKeyShareOneCopyOfIt) {
    Canvas canvas = canvas_new(pts(100), pts(100));
    for (int i = 0; i < 100; ++i) canvas_meta(canvas, "qm.named_string." + std::to_string(i), "x");
    const std::size_t first = canvas_command_count(canvas);
    canvas_mark_scrollable_right(canvas, pts(1));
    canvas_meta(canvas, kMetaScrollableRight, "2000");
    canvas_show_page(canvas);
    canvas_meta_owned(canvas, std::string(kMetaScrollableRight), "3000");
    canvas_meta(canvas, "qm.named_string.99", "y");

    const std::vector<CanvasCommand>& page = canvas.pages()[0].commands;
    const std::vector<CanvasCommand>& next = canvas.commands();
    struct Case {
        const char* name;
        const Meta& marker;
        const Meta& same_key;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"marker and marker on one page", page[first].get<Meta>(), page[first + 1].get<Meta>(),
         "__qm_html_scrollable_right", "1000"},
        {"marker on the next page", next[0].get<Meta>(), page[first].get<Meta>(), "__qm_html_scrollable_right",
         "3000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.marker, (Meta{c.key, c.value}));
        EXPECT_EQ(std::string_view(c.marker.key).data(), std::string_view(c.same_key.key).data());
    }
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(page[static_cast<std::size_t>(i)].get<Meta>(), (Meta{"qm.named_string." + std::to_string(i), "x"}));
    EXPECT_EQ(next[1].get<Meta>(), (Meta{"qm.named_string.99", "y"}));
}

}  // namespace
}  // namespace qm::canvas
