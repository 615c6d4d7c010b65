#include "canvas/display_list.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/panic.h"
#include "canvas_test_util.h"

namespace qm::canvas {
namespace {

TEST(CanvasCommandKind, PayloadsKeepTheirStableCodes) {
    struct Case {
        CanvasCommand command;
        int code;
        std::string_view name;
    };
    const Case cases[] = {
        {SaveState{}, 0, "SaveState"},
        {CssTransformOrigin{}, 3, "CssTransformOrigin"},
        {Meta{"k", "v"}, 7, "Meta"},
        {SetBlendMode{BlendMode::PlusDarker}, 16, "SetBlendMode"},
        {ApplyBackdropFilter{}, 17, "ApplyBackdropFilter"},
        {ShadingFill{}, 23, "ShadingFill"},
        {FillStrokeEvenOdd{}, 32, "FillStrokeEvenOdd"},
        {DrawSyntheticBoldGlyphRun{}, 36, "DrawSyntheticBoldGlyphRun"},
        {DrawImage{}, 38, "DrawImage"},
        {DefineIsolatedForm{}, 40, "DefineIsolatedForm"},
        {DrawMaskedForm{}, 43, "DrawMaskedForm"},
        {BeginTag{}, 44, "BeginTag"},
        {EndMarkedContent{}, 49, "EndMarkedContent"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int>(c.command.kind()), c.code) << c.name;
        EXPECT_EQ(command_kind_name(c.command.kind()), c.name);
    }
    EXPECT_EQ(static_cast<int>(BlendMode::PlusLighter), 16);
    EXPECT_EQ(static_cast<int>(MaskComposite::Exclude), 4);
}

TEST(CanvasCommandAccess, GetIfMatchesOnlyItsKind) {
    CanvasCommand command = DrawString{pts(1), pts(2), "hi"};
    ASSERT_NE(command.get_if<DrawString>(), nullptr);
    EXPECT_EQ(command.get_if<DrawString>()->text, "hi");
    EXPECT_EQ(command.get_if<DrawRect>(), nullptr);
    EXPECT_TRUE(command.is<DrawString>());
    EXPECT_THROW(command.get<DrawRect>(), qm::Panic);

    // Boxed payloads are reached the same way and can be changed in place.
    CanvasCommand tag = BeginTag{"TD", 0u, {}, {}, {}, {}, {}, false, {}, {}, {}};
    tag.get<BeginTag>().column_span = 2;
    EXPECT_EQ(tag.get<BeginTag>().column_span, std::optional<std::uint32_t>(2));
}

TEST(CanvasCommandCopy, NestedFormsAreCopiedAtEveryLevel) {
    DefineForm inner{"inner", pts(10), pts(10), {DrawRect{pts(1), pts(2), pts(3), pts(4)}}};
    DefineForm outer{"outer", pts(20), pts(20), {CanvasCommand(inner), Fill{}}};
    const CanvasCommand original = outer;
    CanvasCommand copy = original;
    ASSERT_EQ(copy, original);

    auto& copied_inner = copy.get<DefineForm>().commands[0].get<DefineForm>();
    copied_inner.commands.push_back(Stroke{});
    copied_inner.resource_id = "changed";
    EXPECT_NE(copy, original);
    const auto& original_inner = original.get<DefineForm>().commands[0].get<DefineForm>();
    EXPECT_EQ(original_inner.resource_id, "inner");
    EXPECT_EQ(original_inner.commands.size(), 1u);
}

TEST(CanvasCommandCopy, TableSemanticsAreSharedNotCopied) {
    auto node = std::make_shared<const TableSemanticNode>(
        TableSemanticNode{7, 9, 8, std::nullopt, std::nullopt,
                          std::make_shared<const TableHeaderReferences>(TableHeaderReferences{{3}, {}})});
    BeginTag tag;
    tag.role = "TH";
    tag.table_semantics = node;
    auto first = std::make_unique<CanvasCommand>(tag);
    auto second = std::make_unique<CanvasCommand>(*first);
    EXPECT_EQ(second->get<BeginTag>().table_semantics.get(), node.get());
    EXPECT_EQ(node.use_count(), 4);  // node, tag, first, second
    first.reset();
    EXPECT_EQ(second->get<BeginTag>().table_semantics->cell_key, std::optional<std::uint64_t>(9));
    second.reset();
    EXPECT_EQ(node.use_count(), 2);
}

TEST(CanvasCommandCopy, OptionalAndVariantFieldsSurvive) {
    const ImageSourceClip clip{pts(1), pts(2), pts(3), pts(4), true};
    struct Case {
        CanvasCommand command;
    };
    Shading::Radial radial;
    radial.stops = {ShadingStop{0.5f, Color{1, 0, 0}, 0.25f}};
    radial.hard_stops = true;
    Shading::Conic conic;
    conic.hard_stops = true;
    PaintFilterSpec filter;
    filter.operations.push_back(FilterOperation{FilterOperation::Url{"#f"}});
    SvgFilterProgram program;
    program.nodes.push_back(SvgFilterNode{
        SvgFilterPrimitive{SvgFilterPrimitive::Merge{{SvgFilterInput{SvgFilterInput::Named{"a"}}}}},
        std::string("out")});
    filter.operations.push_back(FilterOperation{FilterOperation::Svg{program}});
    filter.drop_shadows.push_back(FilterDropShadowSpec{});
    const Case cases[] = {
        {DrawImage{pts(0), pts(0), pts(5), pts(5), SharedString("img"), true, std::nullopt}},
        {DrawImage{pts(0), pts(0), pts(5), pts(5), SharedString("img"), false, clip}},
        {ShadingFill{Shading{radial}}},
        {ShadingFill{Shading{conic}}},
        {DrawFilteredForm{pts(1), pts(1), pts(2), pts(2), "form", filter, true}},
        {DrawMaskedForm{pts(1), pts(1), pts(2), pts(2), "form",
                        {CompiledMaskLayer{"mask", MaskMode::Luminance, MaskComposite::Intersect}}}},
    };
    for (const auto& c : cases) {
        const CanvasCommand copy = c.command;
        EXPECT_EQ(copy, c.command) << debug_text(c.command);
        EXPECT_EQ(debug_text(copy), debug_text(c.command));
    }
    const CanvasCommand with_clip = DrawImage{pts(0), pts(0), pts(5), pts(5), SharedString("img"), false, clip};
    const CanvasCommand copy = with_clip;
    ASSERT_TRUE(copy.get<DrawImage>().source_clip.has_value());
    EXPECT_EQ(*copy.get<DrawImage>().source_clip, clip);
}

TEST(CanvasCommandEquality, NanFieldsNeverCompareEqual) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const CanvasCommand a = SetFillColor{Color{nan, 0, 0}};
    EXPECT_NE(a, a);
    EXPECT_EQ(CanvasCommand(Scale{2, 3}), CanvasCommand(Scale{2, 3}));
    EXPECT_NE(CanvasCommand(Scale{2, 3}), CanvasCommand(Rotate{2}));
}

TEST(Document, BuiltFromPageListsInOrder) {
    const Size size{pts(612), pts(792)};
    const Document empty = document_from_page_commands(size, {});
    const Document empty_copy = empty;
    EXPECT_TRUE(empty_copy.pages.empty());
    EXPECT_EQ(empty_copy.page_size, size);

    std::vector<std::vector<CanvasCommand>> lists(2);
    lists[0].push_back(Fill{});
    lists[1].push_back(Stroke{});
    lists[1].push_back(EndTag{});
    const Document document = document_from_page_commands(size, std::move(lists));
    ASSERT_EQ(document.pages.size(), 2u);
    EXPECT_EQ(document.pages[0].commands, std::vector<CanvasCommand>{Fill{}});
    EXPECT_EQ(document.pages[1].commands.size(), 2u);
    EXPECT_TRUE(document.pages[1].commands[1].is<EndTag>());
}

}  // namespace
}  // namespace qm::canvas
