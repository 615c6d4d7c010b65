#include "raster/coverage.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"

namespace qm::raster {

namespace {

struct Edge {
    float x0, y0, x1, y1;
};

// The columns of one accumulation row that edges wrote to; empty while lo > hi.
struct TouchedColumns {
    int lo = INT32_MAX, hi = -1;
    void add(int first, int last) {
        lo = std::min(lo, first);
        hi = std::max(hi, last);
    }
};

// The accumulation cells of one band: a row of floats for the kept columns, and for the columns
// left of them either a row of floats too, when they are no more than a few times the kept
// ones, or else the contributions in the order they come, summed per column when the row is
// read. Cells right of the kept columns change no kept byte and are not stored. So a mask kept
// to a small part of a wide path costs the kept part, each contribution costs the same whatever
// the number of edges, and each kept byte is summed exactly as over the whole row.
struct BandCells {
    int col_lo = 0, col_last = -1;  // the kept columns, in frame columns
    std::size_t stride = 0;         // col_last - col_lo + 1
    std::vector<float> kept;
    std::size_t left_stride = 0;  // col_lo when the columns left of the kept ones have cells, else 0
    std::vector<float> left_cells;
    std::vector<std::vector<std::pair<int, float>>> left;

    void add(int row, int col, float value) {
        if (col > col_last) return;
        if (col >= col_lo) {
            kept[static_cast<std::size_t>(row) * stride + static_cast<std::size_t>(col - col_lo)] += value;
        } else if (left_stride > 0) {
            left_cells[static_cast<std::size_t>(row) * left_stride + static_cast<std::size_t>(col)] += value;
        } else {
            left[static_cast<std::size_t>(row)].emplace_back(col, value);
        }
    }
};

// Adds the signed area that the edge covers to the right of itself in each pixel of the band's
// rows [first, end), of the band whose rows are [row0, row0 + rows) and whose frame is `width`
// columns wide; the cells and `touched` hold rows from `first` on. x is already within 0..width
// of the band.
void accumulate_edge(const Edge& e, BandCells& cells, TouchedColumns* touched, float width, float row0, float rows,
                     int first, int end) {
    float x0 = e.x0, y0 = e.y0 - row0, x1 = e.x1, y1 = e.y1 - row0;
    if (y0 == y1) return;
    float dir = 1;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        dir = -1;
    }
    if (y1 <= 0 || y0 >= rows) return;
    const float dxdy = (x1 - x0) / (y1 - y0);
    const float top = std::max(y0, 0.0f), bottom = std::min(y1, rows);
    const int first_row = std::max(saturating_cast<int>(std::floor(top)), first);
    const int end_row = std::min(saturating_cast<int>(std::ceil(bottom)), end);
    for (int r = first_row; r < end_row; ++r) {
        const float ya = std::max(static_cast<float>(r), top), yb = std::min(static_cast<float>(r + 1), bottom);
        const float dy = yb - ya;
        if (!(dy > 0)) continue;
        // Rounding may carry the line a hair outside 0..width, which must not reach the cells
        // before or after the row.
        const float xa_line = std::clamp(x0 + (ya - y0) * dxdy, 0.0f, width);
        const float xb_line = std::clamp(x0 + (yb - y0) * dxdy, 0.0f, width);
        const float d = dy * dir;
        const float xl = std::min(xa_line, xb_line), xr = std::max(xa_line, xb_line);
        const int il = saturating_cast<int>(std::floor(xl));
        const int ir = saturating_cast<int>(std::ceil(xr));
        const int at = r - first;
        touched[at].add(il, std::max(ir, il + 1));
        if (ir <= il + 1) {
            // Within one column: the part of the row right of the mean x is covered.
            const float xm = 0.5f * (xa_line + xb_line) - static_cast<float>(il);
            cells.add(at, il, d - d * xm);
            cells.add(at, il + 1, d * xm);
            continue;
        }
        // Across columns: the covered area grows quadratically in the first and last column and
        // linearly in between.
        const float s = 1.0f / (xr - xl);
        const float fl = xl - static_cast<float>(il);
        const float a0 = 0.5f * s * (1 - fl) * (1 - fl);
        const float fr = xr - static_cast<float>(ir) + 1;
        const float am = 0.5f * s * fr * fr;
        cells.add(at, il, d * a0);
        if (ir == il + 2) {
            cells.add(at, il + 1, d * (1 - a0 - am));
        } else {
            const float a1 = s * (1.5f - fl);
            cells.add(at, il + 1, d * (a1 - a0));
            for (int xi = il + 2; xi < std::min(ir - 1, cells.col_last + 1); ++xi) cells.add(at, xi, d * s);
            const float a2 = a1 + static_cast<float>(ir - il - 3) * s;
            cells.add(at, ir - 1, d * (1 - a2 - am));
        }
        cells.add(at, ir, d * am);
    }
}

// Splits the edge where it leaves 0..width and moves the outside parts onto the border: the
// winding they add to the pixels inside is unchanged.
void clip_edge_x(const Edge& e, float width, std::vector<Edge>& out) {
    float ts[4] = {0, 0, 0, 1};
    int n = 1;
    const float dx = e.x1 - e.x0;
    if (dx != 0) {
        for (const float bound : {0.0f, width}) {
            const float t = (bound - e.x0) / dx;
            if (t > 0 && t < 1) ts[n++] = t;
        }
    }
    ts[n++] = 1;
    std::sort(ts + 1, ts + n - 1);
    const float dy = e.y1 - e.y0;
    for (int i = 0; i + 1 < n; ++i) {
        const float ta = ts[i], tb = ts[i + 1];
        if (!(tb > ta)) continue;
        const float xa = i == 0 ? e.x0 : e.x0 + dx * ta, ya = i == 0 ? e.y0 : e.y0 + dy * ta;
        const float xb = i + 2 == n ? e.x1 : e.x0 + dx * tb, yb = i + 2 == n ? e.y1 : e.y0 + dy * tb;
        const float xm = std::clamp(0.5f * (xa + xb), 0.0f, width);
        const bool inside = 0.5f * (xa + xb) >= 0 && 0.5f * (xa + xb) <= width;
        out.push_back(inside ? Edge{std::clamp(xa, 0.0f, width), ya, std::clamp(xb, 0.0f, width), yb}
                             : Edge{xm, ya, xm, yb});
    }
}

std::uint8_t coverage_byte(float winding, FillRule rule, bool anti_alias) {
    float a = std::fabs(winding);
    if (rule == FillRule::EvenOdd) {
        a = std::fmod(a, 2.0f);
        if (a > 1) a = 2 - a;
    } else if (a > 1) {
        a = 1;
    }
    if (!anti_alias) return a >= 0.5f ? 255 : 0;
    return static_cast<std::uint8_t>(saturating_cast<std::uint32_t>(a * 255.0f + 0.5f));
}

// Whether a closed polyline lies wholly above, below or right of the kept cells, a pixel or more
// away so that rounding of its edges cannot reach them: its edges would be skipped row by row, or
// write only to cells right of the kept ones, which are not stored, so it changes no kept byte.
// (Cells left of the kept ones are summed into the kept row, so a polyline there stays.) A wide
// stroke's outline holds many such pieces.
bool beside_kept_cells(const Polyline& line, float x0, float y0, int col_last, std::uint32_t row_lo,
                       std::uint32_t row_hi) {
    float min_x = INFINITY, min_y = INFINITY, max_y = -INFINITY;
    for (const auto& p : line.points) {
        min_x = std::min(min_x, p[0] - x0);
        min_y = std::min(min_y, p[1] - y0);
        max_y = std::max(max_y, p[1] - y0);
    }
    return min_x >= static_cast<float>(col_last + 2) || max_y <= static_cast<float>(row_lo) - 1 ||
           min_y >= static_cast<float>(row_hi) + 1;
}

}  // namespace

std::optional<CoverageMask> rasterize_coverage(std::span<const Polyline> polylines, FillRule rule, std::uint32_t w,
                                               std::uint32_t h, bool anti_alias) {
    return rasterize_coverage(polylines, rule, w, h, anti_alias, PixelBounds{0, 0, w, h});
}

std::optional<CoverageMask> rasterize_coverage(std::span<const Polyline> polylines, FillRule rule, std::uint32_t w,
                                               std::uint32_t h, bool anti_alias, const PixelBounds& limit) {
    if (w == 0 || h == 0) return std::nullopt;
    const std::optional<PolylineBounds> bounds = polyline_bounds(polylines);
    if (!bounds) return std::nullopt;
    auto clamp_to = [](float v, std::uint32_t limit) {
        return saturating_cast<std::uint32_t>(std::clamp<double>(v, 0.0, static_cast<double>(limit)));
    };
    // The frame: the path's box on the target. Edges are placed and bands laid out relative to
    // it whatever the limit, so that every byte comes out as the unlimited mask has it.
    const std::uint32_t x0 = clamp_to(std::floor(bounds->min_x) - 1, w), x1 = clamp_to(std::ceil(bounds->max_x) + 1, w);
    const std::uint32_t y0 = clamp_to(std::floor(bounds->min_y) - 1, h), y1 = clamp_to(std::ceil(bounds->max_y) + 1, h);
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    const PixelBounds kept = intersect_bounds(PixelBounds{x0, y0, x1, y1}, limit);
    if (kept.empty()) return std::nullopt;

    CoverageMask mask{kept.x0, kept.y0, kept.x1 - kept.x0, kept.y1 - kept.y0, {}};
    mask.coverage.assign(std::size_t{mask.width} * mask.height, 0);
    const std::uint32_t frame_width = x1 - x0, frame_height = y1 - y0;
    const float band_width = static_cast<float>(frame_width);

    // Kept rows and columns in frame coordinates.
    const std::uint32_t row_lo = kept.y0 - y0, row_hi = kept.y1 - y0;
    const int col_lo = static_cast<int>(kept.x0 - x0), col_last = static_cast<int>(kept.x1 - x0) - 1;
    std::vector<Edge> edges;
    for (const Polyline& line : polylines) {
        if (beside_kept_cells(line, static_cast<float>(x0), static_cast<float>(y0), col_last, row_lo, row_hi)) continue;
        const std::size_t n = line.points.size();
        for (std::size_t i = 0; i < n; ++i) {
            const auto& a = line.points[i];
            const auto& b = line.points[(i + 1) % n];
            const Edge e{a[0] - static_cast<float>(x0), a[1] - static_cast<float>(y0), b[0] - static_cast<float>(x0),
                         b[1] - static_cast<float>(y0)};
            if (e.y0 == e.y1) continue;
            clip_edge_x(e, band_width, edges);
        }
    }

    const std::uint32_t band_rows = std::min(kCoverageBandRows, frame_height);
    // Bands are laid out over the frame; the rows kept of one band are held, no more.
    const std::uint32_t held_rows = std::min(band_rows, row_hi - row_lo);
    BandCells cells{col_lo, col_last, std::size_t{mask.width}, {}, 0, {}, {}};
    cells.kept.assign(cells.stride * held_rows, 0.0f);
    if (col_lo > 0 && static_cast<std::size_t>(col_lo) <= 4 * cells.stride) {
        cells.left_stride = static_cast<std::size_t>(col_lo);
        cells.left_cells.assign(cells.left_stride * held_rows, 0.0f);
    } else {
        cells.left.resize(held_rows);
    }
    std::vector<TouchedColumns> touched(held_rows);
    std::vector<std::pair<int, float>> left_sums;
    for (std::uint32_t band = row_lo - row_lo % band_rows; band < row_hi; band += band_rows) {
        const std::uint32_t rows = std::min(band_rows, frame_height - band);
        const std::uint32_t first = std::max(band, row_lo) - band, end = std::min(band + rows, row_hi) - band;
        for (const Edge& e : edges) {
            if (std::max(e.y0, e.y1) <= static_cast<float>(band + first) ||
                std::min(e.y0, e.y1) >= static_cast<float>(band + end))
                continue;
            accumulate_edge(e, cells, touched.data(), band_width, static_cast<float>(band), static_cast<float>(rows),
                            static_cast<int>(first), static_cast<int>(end));
        }
        for (std::uint32_t r = first; r < end; ++r) {
            TouchedColumns& span = touched[r - first];
            if (span.lo > span.hi) continue;
            float* line = cells.kept.data() + std::size_t{r - first} * cells.stride;
            std::uint8_t* out = mask.coverage.data() + std::size_t{band + r - row_lo} * mask.width;
            // Untouched cells add nothing: left of the span the winding is 0, right of it it
            // keeps its last value, and between touched cells the byte repeats. The winding is
            // summed from the span's start, column by column, each cell's contributions first.
            float winding = 0;
            std::uint8_t byte = 0;
            auto add_column = [&](float sum) {
                if (sum == 0) return;
                winding += sum;
                byte = coverage_byte(winding, rule, anti_alias);
            };
            if (cells.left_stride > 0) {
                float* sums = cells.left_cells.data() + std::size_t{r - first} * cells.left_stride;
                for (int x = std::max(span.lo, 0); x < col_lo; ++x) {
                    add_column(sums[x]);
                    sums[x] = 0;
                }
            } else if (std::vector<std::pair<int, float>>& left = cells.left[r - first]; !left.empty()) {
                std::stable_sort(left.begin(), left.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
                left_sums.clear();
                for (const auto& [col, value] : left) {
                    if (left_sums.empty() || left_sums.back().first != col) left_sums.emplace_back(col, 0.0f);
                    left_sums.back().second += value;
                }
                for (const auto& [col, sum] : left_sums) add_column(sum);
                left.clear();
            }
            const int start_col = std::max(span.lo, col_lo), end_col = std::min(span.hi, col_last);
            for (int x = start_col; x <= end_col; ++x) {
                float& cell = line[x - col_lo];
                add_column(cell);
                cell = 0;
                out[x - col_lo] = byte;
            }
            if (end_col < col_last) std::fill(out + (std::max(end_col + 1, col_lo) - col_lo), out + mask.width, byte);
            span = TouchedColumns{};
        }
    }
    return mask;
}

}  // namespace qm::raster
