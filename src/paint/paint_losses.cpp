#include "paint/paint_losses.h"

#include <string>

#include "paint/image_layer.h"
#include "trace/event_log.h"
#include "trace/json_line.h"

namespace qm::paint {

void EventLogPaintLosses::report(PaintLoss loss) {
    const auto index = static_cast<std::size_t>(loss);
    if (reported_.test(index)) return;
    reported_.set(index);
    trace::JsonLine line("jit.known_loss");
    line.number_if_present("doc_id", doc_id_);
    switch (loss) {
        case PaintLoss::BackgroundTilesCapped:
            log_.write_line(line.text("code", "BACKGROUND_TILES_CAPPED").number("limit", kMaxLayerTiles).finish());
            log_.add_count("jit.known_loss.background_tiles_capped", 1);
            return;
    }
}

}  // namespace qm::paint
