#include "batch/spill_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qm::batch {
namespace {

using namespace canvas;
using Bytes = std::vector<std::uint8_t>;

Pt pt(std::int64_t points) { return pt_from_milli(points * 1000); }

Bytes hex(std::string_view text) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 3) bytes.push_back(static_cast<std::uint8_t>(std::stoul(std::string(text.substr(i, 2)), nullptr, 16)));
    return bytes;
}

Bytes encode(const CanvasCommand& command) {
    SpillEncoder encoder;
    encoder.command(command);
    return encoder.bytes();
}

Bytes encode(const Document& document) {
    SpillEncoder encoder;
    encoder.document(document);
    return encoder.bytes();
}

Result<Document, IoError> decode(const Bytes& bytes) {
    MemorySpillSource source(bytes);
    return decode_spill_document(source);
}

Result<CanvasCommand, IoError> decode_command(const Bytes& bytes) {
    MemorySpillSource source(bytes);
    return decode_spill_command(source);
}

std::string error_text(const Bytes& bytes) {
    auto command = decode_command(bytes);
    return command.is_err() ? command.error().text() : "no error";
}

Document letter(std::vector<Page> pages) { return Document{{pt(612), pt(792)}, std::move(pages)}; }

TEST(SpillFormat, DocumentContainerBytes) {
    const Document document = letter({Page{{SaveState{}, Translate{pt(1), pt(-2)}, RestoreState{}}}});
    EXPECT_EQ(encode(document), hex("a0 56 09 00 00 00 00 00 c0 15 0c 00 00 00 00 00 01 00 00 00 03 00 00 00 01 03 e8 "
                                    "03 00 00 00 00 00 00 30 f8 ff ff ff ff ff ff 02"));
    EXPECT_EQ(decode(encode(document)).value(), document);

    const Document empty = letter({});
    EXPECT_EQ(encode(empty).size(), 20u);
    EXPECT_EQ(decode(encode(empty)).value(), empty);
    const Document blank_page = letter({Page{}});
    EXPECT_EQ(decode(encode(blank_page)).value(), blank_page);

    Bytes trailing = encode(document);
    trailing.push_back(0xAB);
    EXPECT_EQ(decode(trailing).value(), document);
}

TEST(SpillFormat, CommandRecordBytes) {
    BeginTag paragraph;
    paragraph.role = "P";
    paragraph.mcid = 3;
    BeginTag fragment = paragraph;
    fragment.fragment_key = 5;
    struct Case {
        CanvasCommand command;
        const char* bytes;
    } cases[] = {
        {SetFillColor{{1.0f, 0.0f, 0.0f}}, "07 00 00 80 3f 00 00 00 00 00 00 00 00"},
        {DrawString{pt(10), pt(20), "Hi"}, "1d 10 27 00 00 00 00 00 00 20 4e 00 00 00 00 00 00 02 00 00 00 48 69"},
        {paragraph, "20 01 00 00 00 50 01 03 00 00 00 00 00 00 00 00 00 00"},
        {fragment, "20 01 00 00 00 50 01 03 00 00 00 00 00 00 00 00 00 01 05 00 00 00 00 00 00 00"},
        {SetTextRenderingMode{9}, "2f 07"},
        {SetDash{{}, pt(1)}, "0d 00 00 00 00 e8 03 00 00 00 00 00 00"},
        {SetBlendMode{BlendMode::PlusDarker}, "2a 11"},
    };
    for (const auto& c : cases) EXPECT_EQ(encode(c.command), hex(c.bytes)) << c.bytes;
    EXPECT_EQ(decode_command(hex("2f 07")).value(), CanvasCommand(SetTextRenderingMode{7}));
}

TEST(SpillFormat, TagChoiceAndRecordSizes) {
    BeginTag row_span;
    row_span.role = "TD";
    row_span.row_span = 2;
    BeginTag table = row_span;
    table.table_semantics = std::make_shared<TableSemanticNode>(TableSemanticNode{7, {}, {}, {}, {}, {}});
    DrawImage image{pt(1), pt(2), pt(3), pt(4), SharedString(std::string("a.png")), false, std::nullopt};
    DrawImage clipped = image;
    clipped.source_clip = ImageSourceClip{pt(1), pt(1), pt(2), pt(2), true};
    BeginTag plain_table = BeginTag{};
    plain_table.table_semantics = table.table_semantics;

    EXPECT_EQ(encode(row_span).front(), 52);
    EXPECT_EQ(encode(row_span).size(), encode(BeginTag{"TD", {}, {}, {}, {}, {}, {}, false, {}, {}, {}}).size() + 2 + 4);
    EXPECT_EQ(encode(table).front(), 53);
    EXPECT_EQ(encode(plain_table).size() - encode(BeginTag{}).size(), 2u + 17u);
    EXPECT_EQ(encode(image).front(), 31);
    EXPECT_EQ(encode(clipped).front(), 50);
    EXPECT_EQ(encode(clipped).size(), encode(image).size() + 33);
    EXPECT_EQ(encode(DrawGlyphRun{}).size(), 41u);
    for (const CanvasCommand& command : {CanvasCommand(row_span), CanvasCommand(table), CanvasCommand(image),
                                         CanvasCommand(clipped)})
        EXPECT_EQ(decode_command(encode(command)).value(), command);
}

// Tag values compare without their place in the document, so it is checked field by field.
std::optional<DocumentOrder> order_of(const CanvasCommand& command) {
    if (const auto* tag = command.get_if<BeginTag>()) return tag->document_order;
    return command.get<BeginTagActualText>().document_order;
}

TEST(SpillFormat, TagsKeepTheirPlaceInTheDocument) {
    const auto path = std::make_shared<const std::vector<std::uint32_t>>(std::vector<std::uint32_t>{3, 0, 7});
    BeginTag cell;
    cell.role = "TD";
    cell.mcid = 2;
    cell.table_semantics = std::make_shared<TableSemanticNode>(TableSemanticNode{7, {}, {}, {}, {}, {}});
    cell.document_order = DocumentOrder{path, 9, 4};
    BeginTag top;
    top.role = "H1";
    top.document_order = DocumentOrder{nullptr, 0, std::nullopt};
    const BeginTagActualText actual{"Span", 5, "fi", DocumentOrder{path, 10, 9}};
    const Document document = letter({Page{{cell, EndTag{}, actual, EndTag{}, top, EndTag{}}}});
    const Document decoded = decode(encode(document)).value();
    ASSERT_EQ(decoded, document);
    const std::vector<CanvasCommand>& commands = decoded.pages[0].commands;
    const struct {
        std::size_t command;
        std::vector<std::uint32_t> path;
        std::uint32_t sequence;
        std::optional<std::uint32_t> parent;
    } expected[] = {{0, {3, 0, 7}, 9, 4}, {2, {3, 0, 7}, 10, 9}, {4, {}, 0, std::nullopt}};
    for (const auto& e : expected) {
        const std::optional<DocumentOrder> order = order_of(commands[e.command]);
        ASSERT_TRUE(order) << e.command;
        EXPECT_EQ(order->path ? *order->path : std::vector<std::uint32_t>{}, e.path) << e.command;
        EXPECT_EQ(order->sequence, e.sequence) << e.command;
        EXPECT_EQ(order->parent, e.parent) << e.command;
    }
    EXPECT_EQ(order_of(commands[0])->path, order_of(commands[2])->path);  // one shared path, as recorded
    EXPECT_FALSE(order_of(decode_command(encode(BeginTag{})).value()));

    // The place prefixes a tag record and nothing else; a cut one is a cut file.
    BeginTag unplaced = top;
    unplaced.document_order.reset();
    Bytes before_fill = encode(top);
    before_fill.resize(before_fill.size() - encode(unplaced).size());
    before_fill.push_back(encode(Fill{}).front());
    EXPECT_EQ(error_text(before_fill), "document order before spill command tag 24");
    const Bytes placed = encode(cell);
    EXPECT_EQ(error_text(Bytes(placed.begin(), placed.begin() + 10)), "failed to fill whole buffer");
}

TEST(SpillFormat, MasksAndShadings) {
    DrawMaskedForm masked{pt(0), pt(0), pt(5), pt(5), "form", {}};
    masked.layers = {{"m1", MaskMode::Alpha, MaskComposite::Intersect},
                     {"m2", MaskMode::Luminance, MaskComposite::DestinationOut}};
    const Bytes bytes = encode(masked);
    EXPECT_EQ(bytes[bytes.size() - 1], 4);   // DestinationOut
    EXPECT_EQ(bytes[bytes.size() - 9], 2);   // Intersect
    EXPECT_EQ(decode_command(bytes).value(), CanvasCommand(masked));

    DrawMaskedForm one{pt(0), pt(0), pt(5), pt(5), "f", {{"m", MaskMode::Alpha, MaskComposite::Add}}};
    Bytes bad_mode = encode(one);
    bad_mode[bad_mode.size() - 2] = 3;
    EXPECT_EQ(error_text(bad_mode), "unknown mask mode tag 3");
    Bytes bad_composite = encode(one);
    bad_composite.back() = 5;
    EXPECT_EQ(error_text(bad_composite), "unknown mask composite tag 5");

    Shading::Radial radial;
    radial.hard_stops = true;
    radial.stops = {{0.5f, {0.1f, 0.2f, 0.3f}, 0.5f}};
    Shading::Conic conic;
    conic.radius = 3.0f;
    const ShadingFill fills[] = {{Shading{Shading::Axial{}}}, {Shading{radial}}, {Shading{conic}}};
    for (const ShadingFill& fill : fills) EXPECT_EQ(decode_command(encode(fill)).value(), CanvasCommand(fill));
    EXPECT_EQ(encode(fills[1])[1], 3);
    for (const std::uint8_t kind : {0, 6}) {
        Bytes bytes_of_kind = encode(fills[0]);
        bytes_of_kind[1] = kind;
        EXPECT_EQ(error_text(bytes_of_kind), "unknown shading tag " + std::to_string(kind));
    }
}

TEST(SpillFormat, ReaderNormalisesFlagsBlendModesAndMillis) {
    struct Case {
        const char* bytes;
        CanvasCommand expected;
    } cases[] = {
        {"12 02", ClipPath{true}},
        {"2a 12", SetBlendMode{BlendMode::Normal}},
        {"2a 11", SetBlendMode{BlendMode::PlusDarker}},
        {"24 07 00 00 00 00", BeginArtifact{std::string()}},
        {"09 3f 00 00 00 00 00 00 00", SetLineWidth{Pt::from_raw(268435456 + 1001)}},  // 63 milli
    };
    for (const auto& c : cases) {
        auto decoded = decode_command(hex(c.bytes));
        ASSERT_TRUE(decoded.is_ok()) << c.bytes;
        if (c.expected.is<SetLineWidth>()) {
            EXPECT_EQ(pt_to_milli(decoded.value().get<SetLineWidth>().width), 63);
        } else {
            EXPECT_EQ(decoded.value(), c.expected) << c.bytes;
        }
    }
    struct Milli {
        std::int64_t raw;
        std::int64_t milli;
    } millis[] = {{268435456, 63}, {-268435456, -63}, {4294967, 1}, {-4294967, -1}, {std::int64_t{1} << 32, 1000}};
    for (const auto& m : millis) {
        const Bytes bytes = encode(SetLineWidth{Pt::from_raw(m.raw)});
        EXPECT_EQ(decode_command(bytes).value().get<SetLineWidth>().width, pt_from_milli(m.milli)) << m.raw;
        std::int64_t written = 0;
        for (int i = 0; i < 8; ++i) written |= std::int64_t{bytes[1 + i]} << (8 * i);
        EXPECT_EQ(written, m.milli) << m.raw;
    }
    auto read_milli = [](std::int64_t milli) {
        SpillEncoder encoder;
        encoder.u8(9);
        encoder.u64(static_cast<std::uint64_t>(milli));
        return decode_command(encoder.bytes()).value().get<SetLineWidth>().width.raw();
    };
    EXPECT_EQ(read_milli(2147483647999), 9223372036850480841);
    EXPECT_EQ(read_milli(2147483648000), INT64_MAX);
    EXPECT_EQ(read_milli(-2147483648000), INT64_MIN);
    EXPECT_EQ(read_milli(-9000000000000), INT64_MIN);
}

TEST(SpillFormat, DamagedInputFailsCleanly) {
    EXPECT_EQ(error_text(hex("00")), "unknown spill command tag 0");
    EXPECT_EQ(error_text(hex("38")), "unknown spill command tag 56");
    EXPECT_EQ(error_text(hex("0f 01 00 00 00 ff")), "invalid UTF-8 sequence of 1 bytes from index 0");

    const Document document = letter({Page{{DrawString{pt(1), pt(2), "text"}, SaveState{}}}});
    const Bytes whole = encode(document);
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        auto result = decode(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
        ASSERT_TRUE(result.is_err()) << cut;
        EXPECT_EQ(result.error().text(), "failed to fill whole buffer") << cut;
    }
    // A huge count in a short file fails before anything is reserved.
    Bytes huge = encode(letter({}));
    huge[16] = 1;
    for (int i = 0; i < 4; ++i) huge.push_back(0xff);
    EXPECT_EQ(decode(huge).error().text(), "failed to fill whole buffer");

    // Header issues belong to a "headers" attribute: a table tag with issues but no header
    // cells is damaged. The record ends with the cells' flag and count, then one issue.
    BeginTag cell;
    cell.role = "TD";
    cell.table_semantics = std::make_shared<TableSemanticNode>(TableSemanticNode{
        1, 2, {}, {}, {}, std::make_shared<const TableHeaderReferences>(TableHeaderReferences{{}, {"bad"}})});
    Bytes issues_alone = encode(cell);
    ASSERT_TRUE(decode_command(issues_alone).is_ok());
    const auto cells_flag = issues_alone.end() - (1 + 4 + 4 + 4 + 3);
    ASSERT_EQ(*cells_flag, 1);
    issues_alone.erase(cells_flag + 1, cells_flag + 5);
    *cells_flag = 0;
    EXPECT_EQ(error_text(issues_alone), "spill table header issues without header cells");
}

CanvasCommand nested_forms(int depth) {
    DefineForm form{"f", pt(1), pt(1), {DrawRect{pt(0), pt(0), pt(1), pt(1)}}};
    for (int level = 1; level < depth; ++level) form = DefineForm{"f", pt(1), pt(1), {form, SaveState{}}};
    return form;
}

TEST(SpillFormat, FormsNestDepthFirstUpToTheLimit) {
    const DefineForm inner{"in", pt(1), pt(2), {Fill{}}};
    const DefineIsolatedForm outer{"out", pt(3), pt(4), {inner, Stroke{}}};
    const Bytes bytes = encode(outer);
    // outer tag, id, size, count 2, then the inner record whole, then Stroke.
    EXPECT_EQ(bytes.front(), 45);
    EXPECT_EQ(bytes[1 + 7 + 16 + 4], 34);
    EXPECT_EQ(bytes.back(), 26);
    EXPECT_EQ(decode_command(bytes).value(), CanvasCommand(outer));

    const Document deep = letter({Page{{nested_forms(256)}}});
    EXPECT_TRUE(within_spill_limits(deep));
    EXPECT_EQ(decode(encode(deep)).value(), deep);
    const Document too_deep = letter({Page{{nested_forms(257)}}});
    EXPECT_FALSE(within_spill_limits(too_deep));
    EXPECT_EQ(decode(encode(too_deep)).error().text(), "spill form nesting exceeds 256 levels");
}

// Every kind of command survives the round trip unchanged.
TEST(SpillFormat, EveryCommandKindRoundTrips) {
    BeginTag tag;
    tag.role = "TH";
    tag.mcid = 4;
    tag.alt = "alt";
    tag.lang = "fr-CA";
    tag.scope = "Row";
    tag.table_id = 9;
    tag.col_index = 2;
    tag.group_only = true;
    tag.fragment_key = 12;
    tag.column_span = 3;
    tag.table_semantics = std::make_shared<TableSemanticNode>(
        TableSemanticNode{1, 2, 3, 4, 5,
                          std::make_shared<const TableHeaderReferences>(TableHeaderReferences{{6, 7}, {"issue"}})});
    PaintFilterSpec filter;
    filter.blur_radius = pt(2);
    filter.drop_shadows = {FilterDropShadowSpec{pt(1), pt(2), pt(3), {0.5f, 0.5f, 0.5f}, 0.25f, false}};
    SvgFilterProgram program;
    program.linear_rgb = false;
    using P = SvgFilterPrimitive;
    P::ComponentTransfer transfer;
    transfer.functions = {SvgTransferFunction{SvgTransferFunction::Table{{0.0f, 1.0f}}},
                          SvgTransferFunction{SvgTransferFunction::Discrete{{0.5f}}},
                          SvgTransferFunction{SvgTransferFunction::Linear{2.0f, 0.1f}},
                          SvgTransferFunction{SvgTransferFunction::Gamma{1.0f, 2.0f, 0.0f}}};
    program.nodes = {
        {P{P::GaussianBlur{{SvgFilterInput::SourceAlpha{}}, pt(1), pt(2)}}, "blur"},
        {P{P::Offset{{SvgFilterInput::Named{"blur"}}, pt(3), pt(4)}}, std::nullopt},
        {P{P::ColorMatrix{{SvgFilterInput::Previous{}}, {1.0f}}}, std::nullopt},
        {P{transfer}, std::nullopt},
        {P{P::Flood{{1.0f, 0.0f, 0.0f}, 0.5f}}, std::nullopt},
        {P{P::CompositeIn{{SvgFilterInput::SourceGraphic{}}, {SvgFilterInput::Previous{}}}}, std::nullopt},
        {P{P::Morphology{{}, SvgMorphologyOperator::Dilate, pt(1), pt(1)}}, std::nullopt},
        {P{P::DropShadow{{}, FilterDropShadowSpec{}}}, std::nullopt},
        {P{P::Merge{{{SvgFilterInput::SourceGraphic{}}, {SvgFilterInput::Named{"blur"}}}}}, std::nullopt},
        {P{P::Blend{{}, {}, BlendMode::Screen}}, "out"},
    };
    using O = FilterOperation;
    filter.operations = {{O::Saturate{0.5f}}, {O::Brightness{2.0f}}, {O::Contrast{3.0f}}, {O::Invert{1.0f}},
                         {O::Sepia{0.2f}},    {O::HueRotate{1.5f}},  {O::Opacity{0.7f}},  {O::Blur{pt(3)}},
                         {O::DropShadow{}},   {O::Svg{program}},     {O::Url{"#f"}}};
    const std::vector<CanvasCommand> commands = {
        SaveState{}, RestoreState{}, Translate{pt(1), pt(2)}, CssTransformOrigin{pt(3), pt(4), true}, Scale{2.0f, 3.0f},
        Rotate{1.5f}, ConcatMatrix{1.0f, 0.5f, -0.5f, 1.0f, pt(7), pt(-8)}, Meta{"__qm_page_size", "1,2"},
        SetFillColor{{0.1f, 0.2f, 0.3f}}, SetStrokeColor{{0.4f, 0.5f, 0.6f}}, SetLineWidth{pt(2)}, SetLineCap{1},
        SetLineJoin{2}, SetMiterLimit{pt(10)}, SetDash{{pt(1), pt(2)}, pt(3)}, SetOpacity{0.5f, 0.25f},
        SetBlendMode{BlendMode::Multiply}, ApplyBackdropFilter{pt(1), pt(2), pt(3), pt(4), pt(5), filter},
        SetFontName{"Helvetica"}, SetFontSize{pt(12)}, SetTextRenderingMode{3}, ClipRect{pt(1), pt(2), pt(3), pt(4)},
        ClipPath{false}, ShadingFill{Shading{Shading::Axial{0, 0, 1, 1, {{0.0f, {}, 1.0f}}}}}, MoveTo{pt(1), pt(1)},
        LineTo{pt(2), pt(2)}, CurveTo{pt(1), pt(2), pt(3), pt(4), pt(5), pt(6)}, ClosePath{}, Fill{}, FillEvenOdd{},
        Stroke{}, FillStroke{}, FillStrokeEvenOdd{}, DrawString{pt(1), pt(2), "héllo"},
        DrawStringTransformed{pt(1), pt(2), "t", 1.0f, 0.2f, 0.3f, 1.0f},
        DrawGlyphRun{pt(1), pt(2), {3, 4}, {{pt(5), pt(0)}}, 1.0f, 0.0f, 0.0f, -1.0f},
        DrawSyntheticBoldGlyphRun{pt(1), pt(2), {3}, {{pt(5), pt(0)}}, {{pt(0), pt(1)}}, pt(1)},
        DrawRect{pt(1), pt(2), pt(3), pt(4)}, DrawImage{pt(1), pt(2), pt(3), pt(4), SharedString(std::string("i")), true, {}},
        DefineForm{"f", pt(1), pt(2), {Fill{}}}, DefineIsolatedForm{"g", pt(1), pt(2), {}},
        DrawForm{pt(1), pt(2), pt(3), pt(4), "f"}, DrawFilteredForm{pt(1), pt(2), pt(3), pt(4), "f", filter, true},
        DrawMaskedForm{pt(1), pt(2), pt(3), pt(4), "f", {{"m", MaskMode::MatchSource, MaskComposite::Exclude}}},
        tag, BeginTagActualText{"Span", 5, "actual"}, EndTag{}, BeginTagActualText{"Span", 6, "read", std::nullopt, true},
        EndTag{}, BeginArtifact{std::nullopt},
        BeginArtifact{std::string("Pagination")}, BeginOptionalContent{"layer"}, EndMarkedContent{},
        BeginActualText{"caps \xC3\xA9"},
    };
    std::set<CommandKind> kinds;
    for (const CanvasCommand& command : commands) kinds.insert(command.kind());
    ASSERT_EQ(kinds.size(), kCommandKindCount);
    const Document document = letter({Page{commands}, Page{{Fill{}}}});
    EXPECT_EQ(decode(encode(document)).value(), document);
}

PaintFilterSpec spec_with(std::size_t shadows, std::size_t operations) {
    PaintFilterSpec spec;
    spec.drop_shadows.resize(shadows);
    spec.operations.resize(operations);
    return spec;
}

std::string filter_error(const Bytes& bytes) {
    MemorySpillSource source(bytes);
    auto spec = decode_spill_filter_spec(source);
    return spec.is_err() ? spec.error().text() : "no error";
}

Bytes encode_filter(const PaintFilterSpec& spec) {
    SpillEncoder encoder;
    encoder.filter_spec(spec);
    return encoder.bytes();
}

Bytes encode_operation(const FilterOperation& operation) {
    Bytes bytes = encode_filter(PaintFilterSpec{1, 1, 1, 0, 0, 0, 1, {}, {}, {operation}});
    return Bytes(bytes.begin() + 44, bytes.end());
}

TEST(SpillFilters, RecordSizesAndLimits) {
    EXPECT_EQ(encode_filter(PaintFilterSpec{}).size(), 44u);
    EXPECT_EQ(encode_filter(spec_with(1, 0)).size(), 44u + 41u);
    EXPECT_EQ(filter_error(encode_filter(spec_with(64, 0))), "no error");
    EXPECT_EQ(filter_error(encode_filter(spec_with(65, 0))), "too many filter drop shadows");
    EXPECT_EQ(filter_error(encode_filter(spec_with(0, 4096))), "no error");
    EXPECT_EQ(filter_error(encode_filter(spec_with(0, 4097))), "too many filter operations");
    EXPECT_FALSE(within_spill_limits(letter({Page{{DrawFilteredForm{{}, {}, {}, {}, "f", spec_with(65, 0), false}}}})));

    using P = SvgFilterPrimitive;
    auto program_with = [](std::vector<SvgFilterNode> nodes) {
        SvgFilterProgram program;
        program.nodes = std::move(nodes);
        return FilterOperation{FilterOperation::Svg{program}};
    };
    EXPECT_EQ(encode_operation(program_with({})).size(), 22u);
    P::ComponentTransfer identities{{SvgFilterInput::SourceGraphic{}}, {}};
    // node = primitive + the absent result byte
    EXPECT_EQ(encode_operation(program_with({{P{identities}, std::nullopt}})).size(), 22u + 6u + 1u);
    EXPECT_EQ(encode_operation(program_with({{P{P::ColorMatrix{{SvgFilterInput::Previous{}}, {}}}, std::nullopt}})).size(),
              22u + 82u + 1u);
    const Bytes named = encode_operation(program_with({{P{P::Flood{}}, std::string("flood")}}));
    EXPECT_EQ(Bytes(named.end() - 10, named.end()), hex("01 05 00 00 00 66 6c 6f 6f 64"));

    struct Over {
        FilterOperation operation;
        const char* message;
    } overs[] = {
        {program_with(std::vector<SvgFilterNode>(4097)), "too many SVG filter nodes"},
        {program_with({{P{P::Merge{std::vector<SvgFilterInput>(4097)}}, std::nullopt}}), "too many SVG merge inputs"},
        {program_with({{P{P::ComponentTransfer{{}, {SvgTransferFunction{SvgTransferFunction::Table{std::vector<float>(4097)}}}}},
                        std::nullopt}}),
         "too many component-transfer values"},
    };
    for (const auto& o : overs) {
        EXPECT_EQ(filter_error(encode_filter(PaintFilterSpec{1, 1, 1, 0, 0, 0, 1, {}, {}, {o.operation}})), o.message);
        EXPECT_FALSE(within_spill_limits(
            letter({Page{{ApplyBackdropFilter{{}, {}, {}, {}, {}, PaintFilterSpec{1, 1, 1, 0, 0, 0, 1, {}, {}, {o.operation}}}}}})));
    }
}

TEST(SpillFilters, UnknownTagsAndNormalisedBytes) {
    const Bytes prefix = encode_filter(spec_with(0, 0));
    auto with_operation = [&](std::string_view operation_bytes) {
        Bytes bytes(prefix.begin(), prefix.end() - 4);
        for (const std::uint8_t b : hex("01 00 00 00")) bytes.push_back(b);
        for (const std::uint8_t b : hex(operation_bytes)) bytes.push_back(b);
        // Room for what the counts promise, so that the tags are what fails.
        bytes.resize(bytes.size() + 64, 0);
        return bytes;
    };
    // An SvgUrl of one node: region, linear flag, count 1, then the primitive.
    const std::string svg = "09 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 01 00 00 00 ";
    EXPECT_EQ(filter_error(with_operation("0b")), "unknown filter operation tag 11");
    EXPECT_EQ(filter_error(with_operation(svg + "0a")), "unknown SVG filter primitive tag 10");
    EXPECT_EQ(filter_error(with_operation(svg + "05 04")), "unknown SVG filter input tag 4");
    EXPECT_EQ(filter_error(with_operation(svg + "03 00 05")), "unknown component-transfer tag 5");

    const Bytes morphology_bytes = with_operation(svg + "06 02 05 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    MemorySpillSource morphology(morphology_bytes);
    const auto dilate = decode_spill_filter_spec(morphology).value();
    const auto& node = std::get<FilterOperation::Svg>(dilate.operations[0].value).program.nodes[0];
    EXPECT_EQ(std::get<SvgFilterPrimitive::Morphology>(node.primitive.value).op, SvgMorphologyOperator::Dilate);
    const Bytes blend_bytes = with_operation(svg + "09 00 01 c8 00");
    MemorySpillSource blend(blend_bytes);
    const auto normal = decode_spill_filter_spec(blend).value();
    const auto& blend_node = std::get<FilterOperation::Svg>(normal.operations[0].value).program.nodes[0];
    EXPECT_EQ(std::get<SvgFilterPrimitive::Blend>(blend_node.primitive.value).mode, BlendMode::Normal);
}

}  // namespace
}  // namespace qm::batch
