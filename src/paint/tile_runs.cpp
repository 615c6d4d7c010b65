#include "paint/tile_runs.h"

#include <cmath>
#include <cstdint>

#include "base/numeric.h"

namespace qm::paint {

namespace {

constexpr float kMinBackgroundTile = 0.01f;

// Starts i * step for i in [0, n) whose tiles of `length` reach into [from, to), capped.
void evenly_spaced(TileRun& run, std::uint32_t n, float step, float length, float from, float to) {
    // The first index whose tile can end past `from`, computed at once rather than stepped to.
    double first = step > 0.0f ? std::floor((static_cast<double>(from) - length) / step) : 0.0;
    std::uint64_t i = first > 0.0 ? saturating_cast<std::uint64_t>(first) : 0;
    for (; i < n; ++i) {
        const float start = static_cast<float>(i) * step;
        if (!(start < to)) break;
        if (!(start + length > from)) continue;
        if (run.offsets.size() == kMaxTileOffsets) {
            run.truncated = true;
            break;
        }
        run.offsets.push_back(start);
    }
}

}  // namespace

TileRun layout_repeat_axis(css::RepeatStyle mode, float first, float extent, float tile, float from, float to) {
    const float t = nan_max(tile, kMinBackgroundTile);
    TileRun run;
    run.tile_length = t;
    if (!(extent > 0.0f) || !(tile > 0.0f)) return run;
    switch (mode) {
        case css::RepeatStyle::NoRepeat:
            run.offsets.push_back(first);
            return run;
        case css::RepeatStyle::Space: {
            const std::uint32_t n = saturating_cast<std::uint32_t>(std::floor(extent / t));
            if (n < 2) {
                run.offsets.push_back(first);
                return run;
            }
            const float step = (extent - static_cast<float>(n) * t) / static_cast<float>(n - 1) + t;
            evenly_spaced(run, n, step, t, from, to);
            return run;
        }
        case css::RepeatStyle::Round: {
            std::uint32_t n = saturating_cast<std::uint32_t>(std::round(extent / t));
            if (n < 1) n = 1;
            const float step = extent / static_cast<float>(n);
            run.tile_length = step;
            evenly_spaced(run, n, step, step, from, to);
            return run;
        }
        case css::RepeatStyle::Repeat: break;
    }
    if (!std::isfinite(first)) return run;
    // The tile that covers `from`: p <= from < p + t, found in one step (a loop of single
    // steps would never end where t is too small to move p in single precision), then settled
    // by at most a step either way.
    float p = first;
    if (p > from || from >= p + t) {
        const float k = std::floor((from - first) / t);
        p = first + k * t;
        if (p > from) p -= t;
        else if (from >= p + t) p += t;
    }
    for (float start = p; start < to; start += t) {
        if (run.offsets.size() == kMaxTileOffsets) {
            run.truncated = true;
            break;
        }
        run.offsets.push_back(start);
    }
    return run;
}

}  // namespace qm::paint
