#pragma once
// How deep the content at a command stands in artifacts, as the readers of recorded pages count
// it: BeginArtifact opens one and every EndMarkedContent closes the innermost open one, so the
// end of an optional-content group inside an artifact ends that artifact for the count.

#include <cstdint>

#include "canvas/display_list.h"

namespace qm::canvas {

class ArtifactDepth {
public:
    void follow(const CanvasCommand& command) {
        if (command.is<BeginArtifact>()) ++depth_;
        else if (command.is<EndMarkedContent>() && depth_ > 0) --depth_;
    }
    [[nodiscard]] bool inside() const { return depth_ > 0; }

private:
    std::uint64_t depth_ = 0;
};

}  // namespace qm::canvas
