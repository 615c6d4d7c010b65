#include "css/path_data.h"
#include "css/value_helpers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "base/angles.h"
#include "base/decimal_text.h"
#include "base/numeric.h"

namespace qm::css {
namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;
// Control points of a quadratic raised to a cubic lie two thirds of the way to the control.
constexpr float kTwoThirds = 0.6666667f;
// A quarter-turn arc piece of angle δ has control arms of 4/3·tan(δ/4).
constexpr float kFourThirds = 1.3333334f;

constexpr bool is_separator(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ','; }

// The nearest float of a scanned decimal token; out of range it is infinity or a signed zero.
float convert_number(std::string_view token) {
    const bool negative = token.front() == '-';
    std::string_view digits = token;
    if (digits.front() == '+' || digits.front() == '-') digits.remove_prefix(1);
    float value = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                           std::chars_format::general);
    (void)ptr;
    if (ec == std::errc::result_out_of_range)
        value = out_of_range_decimal_underflows(digits) ? 0.0f : std::numeric_limits<float>::infinity();
    return negative ? -value : value;
}

// A forward cursor over the path text.
class PathCursor {
public:
    explicit PathCursor(std::string_view text) : text_(text) {}

    std::size_t position() const { return pos_; }
    bool at_end() const { return pos_ >= text_.size(); }
    char peek() const { return text_[pos_]; }
    void advance() { ++pos_; }

    void skip_separators() {
        while (pos_ < text_.size() && is_separator(text_[pos_])) ++pos_;
    }

    // A number after separators; on failure the cursor rests where the token began.
    std::optional<float> number() {
        skip_separators();
        const std::size_t start = pos_;
        std::size_t p = pos_;
        if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) ++p;
        std::size_t digits = 0;
        while (p < text_.size() && is_digit(text_[p])) ++p, ++digits;
        if (p < text_.size() && text_[p] == '.') {
            std::size_t q = p + 1;
            std::size_t fraction = 0;
            while (q < text_.size() && is_digit(text_[q])) ++q, ++fraction;
            if (digits + fraction > 0) {
                p = q;
                digits += fraction;
            }
        }
        if (digits == 0) return std::nullopt;
        if (p < text_.size() && (text_[p] == 'e' || text_[p] == 'E')) {
            std::size_t q = p + 1;
            if (q < text_.size() && (text_[q] == '+' || text_[q] == '-')) ++q;
            // "1e" with no exponent digits is no number at all.
            if (q >= text_.size() || !is_digit(text_[q])) return std::nullopt;
            while (q < text_.size() && is_digit(text_[q])) ++q;
            p = q;
        }
        pos_ = p;
        return convert_number(text_.substr(start, p - start));
    }

    // An arc flag: "0" or "1" alone ("11" is two flags), else a number above 0.5 in magnitude.
    std::optional<bool> flag() {
        skip_separators();
        if (pos_ < text_.size() && (text_[pos_] == '0' || text_[pos_] == '1')) return text_[pos_++] == '1';
        auto n = number();
        if (!n) return std::nullopt;
        return std::fabs(*n) > 0.5f;
    }

    // `count` numbers, or nothing when one is missing (those read stay consumed).
    template <std::size_t N>
    std::optional<std::array<float, N>> numbers() {
        std::array<float, N> out{};
        for (float& v : out) {
            auto n = number();
            if (!n) return std::nullopt;
            v = *n;
        }
        return out;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

struct Point {
    float x = 0, y = 0;
};

Point reflect(Point p, Point about) { return {2 * about.x - p.x, 2 * about.y - p.y}; }

// The reader's state between segments.
class PathBuilder {
public:
    explicit PathBuilder(std::string_view text) : cursor_(text) {}

    std::vector<PathSeg> run() {
        char command = 0;
        while (true) {
            const std::size_t pass_start = cursor_.position();
            cursor_.skip_separators();
            if (cursor_.at_end()) break;
            const bool fresh = is_letter(cursor_.peek());
            if (fresh) {
                command = cursor_.peek();
                cursor_.advance();
            } else if (command == 0) {
                break;
            }
            run_command(command, fresh);
            if (cursor_.position() == pass_start) break;
        }
        return std::move(segments_);
    }

private:
    // Runs argument groups of `command` while they are complete; an incomplete group is
    // dropped with the cursor where reading stopped. `fresh` tells that its letter was just
    // read rather than repeated implicitly.
    void run_command(char command, bool fresh) {
        const bool relative = command >= 'a';
        const char upper = relative ? static_cast<char>(command - 'a' + 'A') : command;
        switch (upper) {
            case 'M': return run_move(relative);
            case 'L':
            case 'H':
            case 'V':
                clear_flags();
                while (run_line(upper, relative)) {}
                return;
            case 'C':
                while (run_cubic(relative)) {}
                return;
            case 'S':
                while (run_smooth_cubic(relative)) {}
                return;
            case 'Q':
                while (run_quadratic(relative)) {}
                return;
            case 'T':
                while (run_smooth_quadratic(relative)) {}
                return;
            case 'A':
                while (run_arc(relative)) {}
                return;
            case 'Z':
                // One close per letter: the command has no arguments to repeat with.
                if (!fresh) return;
                segments_.push_back(PathSeg::close());
                current_ = subpath_start_;
                clear_flags();
                return;
            default: return;  // unknown commands do nothing
        }
    }

    Point absolute(float x, float y, bool relative) const {
        return relative ? Point{current_.x + x, current_.y + y} : Point{x, y};
    }

    void clear_flags() {
        has_cubic_control_ = false;
        has_quadratic_control_ = false;
    }

    void line_to(Point p) {
        segments_.push_back(PathSeg::line_to(p.x, p.y));
        current_ = p;
    }

    void curve_to(Point c1, Point c2, Point end) {
        segments_.push_back(PathSeg::curve_to(c1.x, c1.y, c2.x, c2.y, end.x, end.y));
        current_ = end;
        cubic_control_ = c2;
        has_cubic_control_ = true;
        has_quadratic_control_ = false;
    }

    void run_move(bool relative) {
        auto xy = cursor_.numbers<2>();
        if (!xy) return;
        const Point p = absolute((*xy)[0], (*xy)[1], relative);
        segments_.push_back(PathSeg::move_to(p.x, p.y));
        current_ = p;
        subpath_start_ = p;
        clear_flags();
        // Further pairs are lines with the same relativity.
        while (run_line('L', relative)) {}
    }

    bool run_line(char upper, bool relative) {
        Point p;
        if (upper == 'L') {
            auto xy = cursor_.numbers<2>();
            if (!xy) return false;
            p = absolute((*xy)[0], (*xy)[1], relative);
        } else {
            auto v = cursor_.number();
            if (!v) return false;
            if (upper == 'H') p = Point{relative ? current_.x + *v : *v, current_.y};
            else p = Point{current_.x, relative ? current_.y + *v : *v};
        }
        line_to(p);
        clear_flags();
        return true;
    }

    bool run_cubic(bool relative) {
        auto n = cursor_.numbers<6>();
        if (!n) return false;
        curve_to(absolute((*n)[0], (*n)[1], relative), absolute((*n)[2], (*n)[3], relative),
                 absolute((*n)[4], (*n)[5], relative));
        return true;
    }

    bool run_smooth_cubic(bool relative) {
        auto n = cursor_.numbers<4>();
        if (!n) return false;
        const Point c1 = has_cubic_control_ ? reflect(cubic_control_, current_) : current_;
        curve_to(c1, absolute((*n)[0], (*n)[1], relative), absolute((*n)[2], (*n)[3], relative));
        return true;
    }

    // P0 + 2/3 (Q - P0) and P + 2/3 (Q - P).
    void quadratic_to(Point q, Point end) {
        const Point p0 = current_;
        const Point c1{p0.x + kTwoThirds * (q.x - p0.x), p0.y + kTwoThirds * (q.y - p0.y)};
        const Point c2{end.x + kTwoThirds * (q.x - end.x), end.y + kTwoThirds * (q.y - end.y)};
        curve_to(c1, c2, end);
        quadratic_control_ = q;
        has_quadratic_control_ = true;
    }

    bool run_quadratic(bool relative) {
        auto n = cursor_.numbers<4>();
        if (!n) return false;
        quadratic_to(absolute((*n)[0], (*n)[1], relative), absolute((*n)[2], (*n)[3], relative));
        return true;
    }

    bool run_smooth_quadratic(bool relative) {
        auto n = cursor_.numbers<2>();
        if (!n) return false;
        const Point q = has_quadratic_control_ ? reflect(quadratic_control_, current_) : current_;
        quadratic_to(q, absolute((*n)[0], (*n)[1], relative));
        return true;
    }

    bool run_arc(bool relative) {
        auto radii = cursor_.numbers<3>();
        if (!radii) return false;
        auto large = cursor_.flag();
        if (!large) return false;
        auto sweep = cursor_.flag();
        if (!sweep) return false;
        auto xy = cursor_.numbers<2>();
        if (!xy) return false;
        const Point end = absolute((*xy)[0], (*xy)[1], relative);
        const auto pieces = svg_arc_to_curves(ArcParams{current_.x, current_.y, (*radii)[0], (*radii)[1],
                                                        (*radii)[2], *large, *sweep, end.x, end.y});
        segments_.insert(segments_.end(), pieces.begin(), pieces.end());
        const PathSeg& last = pieces.back();
        has_cubic_control_ = last.kind == PathSeg::Kind::CurveTo;
        if (has_cubic_control_) cubic_control_ = Point{last.x2, last.y2};
        has_quadratic_control_ = false;
        current_ = end;
        return true;
    }

    PathCursor cursor_;
    std::vector<PathSeg> segments_;
    Point current_;
    Point subpath_start_;
    Point cubic_control_;
    bool has_cubic_control_ = false;
    Point quadratic_control_;
    bool has_quadratic_control_ = false;
};

}  // namespace

std::vector<PathSeg> parse_svg_path_data(std::string_view text) { return PathBuilder(text).run(); }

std::vector<PathSeg> svg_arc_to_curves(const ArcParams& arc) {
    if (arc.rx == 0.0f || arc.ry == 0.0f || (arc.start_x == arc.end_x && arc.start_y == arc.end_y))
        return {PathSeg::line_to(arc.end_x, arc.end_y)};
    float rx = std::fabs(arc.rx);
    float ry = std::fabs(arc.ry);
    const float phi = arc.rotation_deg * kDegToRad;
    const float cos_phi = std::cos(phi);
    const float sin_phi = std::sin(phi);

    // The start relative to the chord's midpoint, in the ellipse's own axes.
    const float dx = (arc.start_x - arc.end_x) / 2;
    const float dy = (arc.start_y - arc.end_y) / 2;
    const float x1 = cos_phi * dx + sin_phi * dy;
    const float y1 = -sin_phi * dx + cos_phi * dy;

    // Radii too small to reach the end are scaled up just enough.
    const float lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1.0f) {
        const float scale = std::sqrt(lambda);
        rx *= scale;
        ry *= scale;
    }

    const float rx2 = rx * rx, ry2 = ry * ry;
    const float denominator = rx2 * y1 * y1 + ry2 * x1 * x1;
    float factor = 0.0f;
    if (denominator != 0.0f) {
        factor = std::sqrt(std::max(0.0f, (rx2 * ry2 - rx2 * y1 * y1 - ry2 * x1 * x1) / denominator));
        if (arc.large_arc == arc.sweep) factor = -factor;
    }
    const float cx1 = factor * (rx * y1 / ry);
    const float cy1 = factor * (-ry * x1 / rx);
    const float cx = cos_phi * cx1 - sin_phi * cy1 + (arc.start_x + arc.end_x) / 2;
    const float cy = sin_phi * cx1 + cos_phi * cy1 + (arc.start_y + arc.end_y) / 2;

    const float ux = (x1 - cx1) / rx, uy = (y1 - cy1) / ry;
    const float vx = (-x1 - cx1) / rx, vy = (-y1 - cy1) / ry;
    const float theta1 = std::atan2(uy, ux);
    float delta = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    if (arc.sweep && delta < 0.0f) delta += kTwoPi;
    else if (!arc.sweep && delta > 0.0f) delta -= kTwoPi;

    // |Δθ| is at most a little over a full turn, so this is 1 to 5 pieces (1 for NaN).
    const int pieces = std::max(1, saturating_cast<int>(std::ceil(std::fabs(delta) / kHalfPi)));
    const float step = delta / static_cast<float>(pieces);
    const float arm = kFourThirds * std::tan(step / 4);
    auto point = [&](float t) {
        const float ex = rx * std::cos(t), ey = ry * std::sin(t);
        return Point{cx + cos_phi * ex - sin_phi * ey, cy + sin_phi * ex + cos_phi * ey};
    };
    auto tangent = [&](float t) {
        const float ex = -rx * std::sin(t), ey = ry * std::cos(t);
        return Point{cos_phi * ex - sin_phi * ey, sin_phi * ex + cos_phi * ey};
    };
    std::vector<PathSeg> out;
    out.reserve(static_cast<std::size_t>(pieces));
    for (int i = 0; i < pieces; ++i) {
        const float a = theta1 + step * static_cast<float>(i);
        const float b = a + step;
        const Point p0 = point(a), d0 = tangent(a), p1 = point(b), d1 = tangent(b);
        out.push_back(PathSeg::curve_to(p0.x + arm * d0.x, p0.y + arm * d0.y, p1.x - arm * d1.x, p1.y - arm * d1.y,
                                        p1.x, p1.y));
    }
    return out;
}

}  // namespace qm::css
