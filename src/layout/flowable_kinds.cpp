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
};

static_assert(static_cast<std::size_t>(FlowableKind::BesideFloats) + 1 == kFlowableKindCount);

}  // namespace

std::string_view flowable_type_name(FlowableKind kind) {
    const auto index = static_cast<std::size_t>(kind);
    QM_VERIFY(index < kTypeNames.size());
    return kTypeNames[index];
}

}  // namespace qm::layout
