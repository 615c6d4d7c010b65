#include "canvas/artifact_depth.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm::canvas {
namespace {

TEST(ArtifactDepth, MarkedContentEndsCloseTheInnermostOpenSequence) {
    const struct {
        const char* name;
        std::vector<CanvasCommand> commands;
        bool inside;
    } cases[] = {
        {"nothing", {}, false},
        {"open artifact", {BeginArtifact{}}, true},
        {"closed artifact", {BeginArtifact{}, EndMarkedContent{}}, false},
        {"nested, one closed", {BeginArtifact{"Pagination"}, BeginArtifact{}, EndMarkedContent{}}, true},
        {"optional content alone", {BeginOptionalContent{"oc"}}, false},
        {"optional content's end inside an artifact", {BeginArtifact{}, BeginOptionalContent{"oc"}, EndMarkedContent{}},
         true},
        {"artifact and optional content inside it closed",
         {BeginArtifact{}, BeginOptionalContent{"oc"}, EndMarkedContent{}, EndMarkedContent{}}, false},
        {"artifact inside optional content closed", {BeginOptionalContent{"oc"}, BeginArtifact{}, EndMarkedContent{}},
         false},
        {"artifact opened inside optional content", {BeginOptionalContent{"oc"}, BeginArtifact{}}, true},
        {"optional content closed before an artifact", {BeginOptionalContent{"oc"}, EndMarkedContent{}, BeginArtifact{}},
         true},
        {"end with nothing open", {EndMarkedContent{}, BeginArtifact{}}, true},
        {"tag ends leave an artifact open", {BeginArtifact{}, BeginTag{}, EndTag{}}, true},
        {"actual text's end inside an artifact", {BeginArtifact{}, BeginActualText{"a"}, EndMarkedContent{}}, true},
    };
    for (const auto& c : cases) {
        ArtifactDepth depth;
        for (const CanvasCommand& command : c.commands) depth.follow(command);
        EXPECT_EQ(depth.inside(), c.inside) << c.name;
    }
}

}  // namespace
}  // namespace qm::canvas
