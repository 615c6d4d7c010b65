#pragma once
// Whether the content at a command stands in an artifact, one rule for the PDF writer and the
// readers of recorded pages: BeginArtifact, BeginOptionalContent and BeginActualText open a marked-content
// sequence and EndMarkedContent closes the innermost open one of either kind (ISO 32000-1
// §14.6), so the end of an optional-content group inside an artifact leaves the artifact open.

#include <cstdint>
#include <vector>

#include "canvas/display_list.h"

namespace qm::canvas {

class ArtifactDepth {
public:
    void follow(const CanvasCommand& command) {
        if (command.is<BeginArtifact>()) {
            open_.push_back(true);
            ++artifacts_;
        } else if (command.is<BeginOptionalContent>() || command.is<BeginActualText>()) {
            open_.push_back(false);
        } else if (command.is<EndMarkedContent>() && !open_.empty()) {
            if (open_.back()) --artifacts_;
            open_.pop_back();
        }
    }
    [[nodiscard]] bool inside() const { return artifacts_ > 0; }

private:
    std::vector<bool> open_;  // the open sequences, innermost last; true for an artifact
    std::uint64_t artifacts_ = 0;
};

}  // namespace qm::canvas
