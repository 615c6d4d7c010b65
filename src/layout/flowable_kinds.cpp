#include "layout/flowable_kinds.h"

#include <array>

#include "base/panic.h"

namespace qm::layout {

namespace {

// In FlowableKind order. Most names carry the flowable namespace prefix; four kinds answer
// short names, and the forced line break answers under the html prefix.
constexpr std::array<std::string_view, kFlowableKindCount> kTypeNames = {
    "quillmark::flowable::ContainerFlowable",
    "quillmark::flowable::Paragraph",
    "quillmark::flowable::TableFlowable",
    "quillmark::flowable::FlexFlowable",
    "quillmark::flowable::MultiColumnFlowable",
    "quillmark::flowable::ListItemFlowable",
    "quillmark::flowable::ListBulletFlowable",
    "quillmark::flowable::CjkDecimalMarkerFlowable",
    "quillmark::flowable::FootnoteCallFlowable",
    "FootnoteContinuationFlowable",
    "quillmark::flowable::Spacer",
    "quillmark::flowable::CollapsibleSpaceFlowable",
    "quillmark::html::ForcedLineBreakFlowable",
    "leader",
    "screen-reader-text",
    "quillmark::flowable::MetaFlowable",
    "quillmark::flowable::ClearFlowable",
    "quillmark::flowable::FloatFlowable",
    "quillmark::flowable::CssLineBoxFlowable",
    "quillmark::flowable::CssPixelHeightFlowable",
    "quillmark::flowable::ExpandedWidthFlowable",
    "css-running-element-marker",
    "quillmark::flowable::InlineBackgroundFlowable",
    "quillmark::flowable::InlineBlockLayoutFlowable",
    "quillmark::flowable::OverlayFlowable",
    "quillmark::flowable::ImageFlowable",
    "quillmark::flowable::SvgFlowable",
    "quillmark::flowable::BackgroundPaintFlowable",
    "quillmark::flowable::CompiledFragmentSurfaceFlowable",
    "quillmark::flowable::AbsolutePositionedFlowable",
    "quillmark::flowable::RelativePositionedFlowable",
    "quillmark::flowable::BesideFloatsFlowable",
    "quillmark::flowable::BidiFrameFlowable",
    "quillmark::flowable::HiddenContentFlowable",
};

// In FlowableKind order: what a reader of the document calls the content of each kind.
constexpr std::array<std::string_view, kFlowableKindCount> kDocumentTerms = {
    "block",
    "paragraph",
    "table",
    "flex container",
    "multi-column block",
    "list item",
    "list marker",
    "list marker",
    "footnote call",
    "footnote",
    "vertical space",
    "space",
    "line break",
    "leader",
    "screen-reader text",
    "element",
    "block that clears floats",
    "float",
    "line",
    "block",
    "block",
    "running element",
    "inline element",
    "inline block",
    "grid cell",
    "image",
    "SVG drawing",
    "image",
    "block",
    "positioned element",
    "positioned element",
    "block",
    "inline element",
    "element",
};

static_assert(static_cast<std::size_t>(FlowableKind::HiddenContent) + 1 == kFlowableKindCount);

}  // namespace

std::string_view flowable_type_name(FlowableKind kind) {
    const auto index = static_cast<std::size_t>(kind);
    QM_VERIFY(index < kTypeNames.size());
    return kTypeNames[index];
}

std::string_view flowable_document_term(std::string_view type_name) {
    for (std::size_t i = 0; i < kTypeNames.size(); ++i) {
        if (kTypeNames[i] == type_name) return kDocumentTerms[i];
    }
    return type_name;
}

}  // namespace qm::layout
