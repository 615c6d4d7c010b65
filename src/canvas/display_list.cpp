#include "canvas/display_list.h"

#include <algorithm>

namespace qm::canvas {

// Every command is one small slot of a page's list; large payloads are boxed.
static_assert(sizeof(CanvasCommand) <= detail::kInlinePayloadBytes + 8);
static_assert(std::variant_size_v<detail::Payloads::Variant> == kCommandKindCount);
static_assert(detail::Payloads::index_of<EndMarkedContent>() ==
              static_cast<std::size_t>(CommandKind::EndMarkedContent));
static_assert(detail::Payloads::index_of<DrawGlyphRun>() ==
              static_cast<std::size_t>(CommandKind::DrawGlyphRun));
static_assert(detail::Payloads::index_of<BeginTag>() ==
              static_cast<std::size_t>(CommandKind::BeginTag));

namespace {

constexpr std::array<std::string_view, kCommandKindCount> kKindNames = {
    "SaveState", "RestoreState", "Translate", "CssTransformOrigin", "Scale",
    "Rotate", "ConcatMatrix", "Meta", "SetFillColor", "SetStrokeColor",
    "SetLineWidth", "SetLineCap", "SetLineJoin", "SetMiterLimit", "SetDash",
    "SetOpacity", "SetBlendMode", "ApplyBackdropFilter", "SetFontName", "SetFontSize",
    "SetTextRenderingMode", "ClipRect", "ClipPath", "ShadingFill", "MoveTo",
    "LineTo", "CurveTo", "ClosePath", "Fill", "FillEvenOdd",
    "Stroke", "FillStroke", "FillStrokeEvenOdd", "DrawString", "DrawStringTransformed",
    "DrawGlyphRun", "DrawSyntheticBoldGlyphRun", "DrawRect", "DrawImage", "DefineForm",
    "DefineIsolatedForm", "DrawForm", "DrawFilteredForm", "DrawMaskedForm", "BeginTag",
    "BeginTagActualText", "EndTag", "BeginArtifact", "BeginOptionalContent",
    "EndMarkedContent", "BeginActualText",
};

bool same_semantics(const std::shared_ptr<const TableSemanticNode>& a,
                    const std::shared_ptr<const TableSemanticNode>& b) {
    if (!a || !b) return a == b;
    return a == b || *a == *b;
}

}  // namespace

bool is_text_command(CommandKind kind) {
    using K = CommandKind;
    return kind == K::DrawString || kind == K::DrawStringTransformed || kind == K::DrawGlyphRun ||
           kind == K::DrawSyntheticBoldGlyphRun;
}

bool is_painting_command(CommandKind kind) {
    using K = CommandKind;
    switch (kind) {
        case K::ApplyBackdropFilter: case K::ShadingFill: case K::MoveTo: case K::LineTo: case K::CurveTo:
        case K::ClosePath: case K::Fill: case K::FillEvenOdd: case K::Stroke: case K::FillStroke:
        case K::FillStrokeEvenOdd: case K::DrawRect: case K::DrawImage: case K::DrawForm:
        case K::DrawFilteredForm: case K::DrawMaskedForm:
            return true;
        default:
            return false;
    }
}

std::string_view command_kind_name(CommandKind kind) {
    const auto index = static_cast<std::size_t>(kind);
    QM_VERIFY(index < kKindNames.size());
    return kKindNames[index];
}

bool operator==(const DefineForm& a, const DefineForm& b) {
    return a.resource_id == b.resource_id && a.width == b.width && a.height == b.height &&
           a.commands == b.commands;
}

bool operator==(const DefineIsolatedForm& a, const DefineIsolatedForm& b) {
    return a.resource_id == b.resource_id && a.width == b.width && a.height == b.height &&
           a.commands == b.commands;
}

bool operator==(const BeginTag& a, const BeginTag& b) {
    return a.role == b.role && a.mcid == b.mcid && a.alt == b.alt && a.lang == b.lang && a.scope == b.scope &&
           a.table_id == b.table_id && a.col_index == b.col_index &&
           a.group_only == b.group_only && a.column_span == b.column_span &&
           a.row_span == b.row_span && same_semantics(a.table_semantics, b.table_semantics) &&
           a.fragment_key == b.fragment_key;
}

bool operator==(const BeginTagActualText& a, const BeginTagActualText& b) {
    return a.role == b.role && a.mcid == b.mcid && a.actual_text == b.actual_text && a.element_only == b.element_only;
}

bool document_order_before(const DocumentOrder& a, const DocumentOrder& b) {
    static const std::vector<std::uint32_t> kTop;
    const std::vector<std::uint32_t>& pa = a.path ? *a.path : kTop;
    const std::vector<std::uint32_t>& pb = b.path ? *b.path : kTop;
    const auto [ia, ib] = std::mismatch(pa.begin(), pa.end(), pb.begin(), pb.end());
    if (ia != pa.end() && ib != pb.end()) return *ia < *ib;
    return a.sequence < b.sequence;
}

Document document_from_page_commands(Size page_size,
                                     std::vector<std::vector<CanvasCommand>> lists) {
    Document document{page_size, {}};
    document.pages.reserve(lists.size());
    for (auto& list : lists) document.pages.push_back(Page{std::move(list)});
    return document;
}

}  // namespace qm::canvas
