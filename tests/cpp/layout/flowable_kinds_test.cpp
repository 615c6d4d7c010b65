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

// Messages that reach users name the content as a reader of the document knows it.
TEST(FlowableKinds, DocumentTermsNameNoTypes) {
    const struct {
        FlowableKind kind;
        std::string_view term;
    } cases[] = {
        {FlowableKind::Container, "block"},          {FlowableKind::Paragraph, "paragraph"},
        {FlowableKind::Table, "table"},              {FlowableKind::Flex, "flex container"},
        {FlowableKind::ListItem, "list item"},       {FlowableKind::Meta, "element"},
        {FlowableKind::Image, "image"},              {FlowableKind::ForcedLineBreak, "line break"},
        {FlowableKind::Overlay, "grid cell"},        {FlowableKind::AbsolutePositioned, "positioned element"},
    };
    for (const auto& c : cases) EXPECT_EQ(flowable_document_term(flowable_type_name(c.kind)), c.term);
    for (std::size_t i = 0; i < kFlowableKindCount; ++i) {
        const std::string_view term = flowable_document_term(flowable_type_name(static_cast<FlowableKind>(i)));
        EXPECT_EQ(term.find("::"), std::string_view::npos) << term;
        EXPECT_EQ(term.find("Flowable"), std::string_view::npos) << term;
    }
    // A name of no kind (a test's own flowable) is kept as it is.
    EXPECT_EQ(flowable_document_term("test::Block"), "test::Block");
}

}  // namespace
}  // namespace qm::layout
