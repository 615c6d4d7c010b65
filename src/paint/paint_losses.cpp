#include "paint/paint_losses.h"

#include <string>

#include "paint/image_layer.h"
#include "trace/event_log.h"

namespace qm::paint {

void EventLogPaintLosses::report(PaintLoss loss) {
    const auto index = static_cast<std::size_t>(loss);
    if (reported_.test(index)) return;
    reported_.set(index);
    std::string line = "{\"type\":\"jit.known_loss\"";
    if (doc_id_) line += ",\"doc_id\":" + std::to_string(*doc_id_);
    switch (loss) {
        case PaintLoss::BackgroundTilesCapped:
            line += ",\"code\":\"BACKGROUND_TILES_CAPPED\",\"limit\":" + std::to_string(kMaxLayerTiles) + "}";
            log_.write_line(line);
            log_.add_count("jit.known_loss.background_tiles_capped", 1);
            return;
    }
}

}  // namespace qm::paint
