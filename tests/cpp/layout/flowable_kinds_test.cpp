#include "layout/flowable_kinds.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace qm::layout {
namespace {

// Pagination events and debug lines tell the kinds apart by these names alone.
TEST(FlowableKinds, NamesAreDistinctAndPrefixedButForTheShortOnes) {
    constexpr std::string_view kPrefix = "quillmark::flowable::";
    std::set<std::string_view> names;
    std::set<std::string_view> unprefixed;
    for (std::size_t i = 0; i < kFlowableKindCount; ++i) {
        const std::string_view name = flowable_type_name(static_cast<FlowableKind>(i));
        names.insert(name);
        if (!name.starts_with(kPrefix)) unprefixed.insert(name);
    }
    EXPECT_EQ(names.size(), kFlowableKindCount);
    EXPECT_EQ(unprefixed, (std::set<std::string_view>{
                              "FootnoteContinuationFlowable",
                              "css-running-element-marker",
                              "leader",
                              "quillmark::html::ForcedLineBreakFlowable",
                              "screen-reader-text",
                          }));
}

TEST(FlowableKinds, NamesOfKinds) {
    struct Case {
        FlowableKind kind;
        std::string_view name;
    };
    const Case cases[] = {
        {FlowableKind::Container, "quillmark::flowable::ContainerFlowable"},
        {FlowableKind::Paragraph, "quillmark::flowable::Paragraph"},
        {FlowableKind::Spacer, "quillmark::flowable::Spacer"},
        {FlowableKind::ForcedLineBreak, "quillmark::html::ForcedLineBreakFlowable"},
        {FlowableKind::FootnoteContinuation, "FootnoteContinuationFlowable"},
        {FlowableKind::RunningElementMarker, "css-running-element-marker"},
        {FlowableKind::RelativePositioned, "quillmark::flowable::RelativePositionedFlowable"},
    };
    for (const Case& c : cases) EXPECT_EQ(flowable_type_name(c.kind), c.name);
}

}  // namespace
}  // namespace qm::layout
