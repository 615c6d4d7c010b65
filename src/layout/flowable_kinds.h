#pragma once
// The kinds of flowable and the fixed name each answers to Flowable::type_name. The names
// appear in pagination events ("flowable=") and debug lines, so they never change.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qm::layout {

enum class FlowableKind : std::uint8_t {
    Container,
    Paragraph,
    Table,
    Flex,
    MultiColumn,
    ListItem,
    ListBullet,
    CjkDecimalMarker,
    FootnoteCall,
    FootnoteContinuation,
    Spacer,
    CollapsibleSpace,
    ForcedLineBreak,
    Leader,
    ScreenReaderText,
    Meta,
    Clear,
    Float,
    CssLineBox,
    CssPixelHeight,
    ExpandedWidth,
    RunningElementMarker,
    InlineBackground,
    InlineBlockLayout,
    Overlay,
    Image,
    Svg,
    BackgroundPaint,
    CompiledFragmentSurface,
    AbsolutePositioned,
    RelativePositioned,
    BesideFloats,
    BidiFrame,
    HiddenContent,
};

inline constexpr std::size_t kFlowableKindCount = 34;

// The name a kind answers to type_name.
std::string_view flowable_type_name(FlowableKind kind);

// What a reader of the document calls the content behind a type name ("paragraph", "table"),
// for messages that reach users; a name of no kind is returned as it is.
std::string_view flowable_document_term(std::string_view type_name);

}  // namespace qm::layout
