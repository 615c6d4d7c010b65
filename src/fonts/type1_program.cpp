#include "fonts/type1_program.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "base/numeric.h"
#include "fonts/bare_cff.h"
#include "fonts/cff.h"

namespace qm::fonts {

namespace {

// Bounds on a program the caller does not trust.
constexpr std::size_t kMaxGlyphs = 64000;          // custom SIDs from 391 stay 16-bit
constexpr std::size_t kMaxSubrs = 65536;
constexpr std::uint32_t kMaxSubrDepth = 16;
constexpr std::size_t kMaxOperandStack = 48;
constexpr std::uint32_t kMaxCharstringSteps = 1u << 16;  // operators and operands of one glyph
constexpr std::size_t kMaxOutlineSegments = 1u << 14;     // of one glyph
// Of the whole program, so that many glyphs at their limits still make bounded work.
constexpr std::uint64_t kMaxProgramSteps = 1u << 24;
constexpr std::uint64_t kMaxProgramSegments = 1u << 20;

constexpr std::uint16_t kEexecKey = 55665;
constexpr std::uint16_t kCharstringKey = 4330;

std::string_view standard_encoding_name(std::uint8_t code) { return cff_standard_string(cff_standard_encoding_sid(code)); }

// Type 1 Font Format §7: the decryption of eexec and charstring bytes, the first `skip` dropped.
std::vector<std::uint8_t> decrypt(Bytes cipher, std::uint16_t key, std::size_t skip) {
    std::vector<std::uint8_t> plain;
    plain.reserve(cipher.size() > skip ? cipher.size() - skip : 0);
    std::uint16_t r = key;
    for (std::size_t i = 0; i < cipher.size(); ++i) {
        const std::uint8_t c = cipher[i];
        if (i >= skip) plain.push_back(static_cast<std::uint8_t>(c ^ (r >> 8)));
        r = static_cast<std::uint16_t>((c + r) * 52845u + 22719u);
    }
    return plain;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'; }
bool is_delimiter(char c) { return is_space(c) || std::string_view("()<>[]{}/%").find(c) != std::string_view::npos; }

int hex_value(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// PFB segments joined: a program stored with its 6-byte segment headers loses them.
std::vector<std::uint8_t> without_segment_headers(Bytes program) {
    if (program.size() < 6 || program[0] != 0x80) return {program.begin(), program.end()};
    std::vector<std::uint8_t> out;
    std::size_t at = 0;
    while (at + 6 <= program.size() && program[at] == 0x80 && (program[at + 1] == 1 || program[at + 1] == 2)) {
        const std::size_t length = std::size_t{program[at + 2]} | std::size_t{program[at + 3]} << 8 |
                                   std::size_t{program[at + 4]} << 16 | std::size_t{program[at + 5]} << 24;
        at += 6;
        const std::size_t take = std::min(length, program.size() - at);
        out.insert(out.end(), program.begin() + static_cast<std::ptrdiff_t>(at),
                   program.begin() + static_cast<std::ptrdiff_t>(at + take));
        at += take;
    }
    return out;
}

// The encrypted part as bytes: binary as it stands, or hex digits (white space between them).
std::vector<std::uint8_t> encrypted_bytes(Bytes rest) {
    std::size_t at = 0;
    while (at < rest.size() && is_space(static_cast<char>(rest[at]))) ++at;
    rest = rest.subspan(at);
    const bool hex = rest.size() >= 4 && std::all_of(rest.begin(), rest.begin() + 4, [](std::uint8_t c) { return hex_value(c) >= 0; });
    if (!hex) return {rest.begin(), rest.end()};
    std::vector<std::uint8_t> out;
    int high = -1;
    for (const std::uint8_t c : rest) {
        if (is_space(static_cast<char>(c))) continue;
        const int v = hex_value(c);
        if (v < 0) break;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    return out;
}

// A cursor over PostScript-like text that may hold binary strings.
class Tokens {
public:
    Tokens(std::string_view text, std::size_t at) : text_(text), at_(at) {}

    std::string_view next() {
        while (at_ < text_.size()) {
            if (is_space(text_[at_])) {
                ++at_;
            } else if (text_[at_] == '%') {
                while (at_ < text_.size() && text_[at_] != '\n' && text_[at_] != '\r') ++at_;
            } else {
                break;
            }
        }
        const std::size_t start = at_;
        if (at_ >= text_.size()) return {};
        if (std::string_view("[]{}").find(text_[at_]) != std::string_view::npos) return text_.substr(at_++, 1);
        ++at_;  // a leading slash belongs to the name
        while (at_ < text_.size() && !is_delimiter(text_[at_])) ++at_;
        return text_.substr(start, at_ - start);
    }

    std::optional<double> number() {
        const std::string_view token = next();
        double v = 0;
        const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
        if (ec != std::errc() || end != token.data() + token.size() || !std::isfinite(v)) return std::nullopt;
        return v;
    }

    std::optional<std::size_t> count(std::size_t limit) {
        const auto v = number();
        if (!v || *v < 0 || *v > static_cast<double>(limit) || std::floor(*v) != *v) return std::nullopt;
        return static_cast<std::size_t>(*v);
    }

    // The `length` bytes after the RD token and its one space.
    std::optional<std::string_view> binary(std::size_t length) {
        if (next().empty() || at_ >= text_.size()) return std::nullopt;
        ++at_;
        if (length > text_.size() - at_) return std::nullopt;
        const std::string_view out = text_.substr(at_, length);
        at_ += length;
        return out;
    }

private:
    std::string_view text_;
    std::size_t at_;
};

std::optional<std::size_t> find_key(std::string_view text, std::string_view key) {
    for (std::size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
        const std::size_t end = at + key.size();
        if (end >= text.size() || is_delimiter(text[end])) return end;
    }
    return std::nullopt;
}

// A FontMatrix whose scale is smaller than this would blow the outlines up past any em.
constexpr double kMinFontMatrixScale = 1e-5;

std::array<double, 6> font_matrix(std::string_view clear) {
    std::array<double, 6> m{0.001, 0, 0, 0.001, 0, 0};
    const auto at = find_key(clear, "/FontMatrix");
    if (!at) return m;
    Tokens tokens(clear, *at);
    const std::string_view open = tokens.next();
    if (open != "[" && open != "{") return m;
    std::array<double, 6> read{};
    for (double& v : read) {
        const auto n = tokens.number();
        if (!n) return m;
        v = *n;
    }
    return std::fabs(read[0]) >= kMinFontMatrixScale ? read : m;
}

std::array<std::string, 256> builtin_encoding(std::string_view clear) {
    std::array<std::string, 256> out;
    const auto at = find_key(clear, "/Encoding");
    if (!at) return out;
    Tokens tokens(clear, *at);
    std::string_view token = tokens.next();
    if (token == "StandardEncoding") {
        for (std::size_t code = 0; code < 256; ++code) {
            const std::string_view name = standard_encoding_name(static_cast<std::uint8_t>(code));
            if (name != ".notdef") out[code] = std::string(name);
        }
        return out;
    }
    // 256 array 0 1 255 {1 index exch /.notdef put} for, then "dup code /name put" entries.
    for (std::size_t steps = 0; !token.empty() && token != "def" && token != "readonly" && steps < 4096; ++steps) {
        if (token == "dup") {
            const auto code = tokens.count(255);
            const std::string_view name = tokens.next();
            if (code && name.size() > 1 && name[0] == '/') out[*code] = std::string(name.substr(1));
        }
        token = tokens.next();
    }
    return out;
}

struct Point {
    double x = 0, y = 0;
};

// One glyph's outline in font units: contours of lines and cubic curves.
struct Outline {
    enum class Kind : std::uint8_t { Move, Line, Curve };
    struct Segment {
        Kind kind;
        std::array<Point, 3> points;
    };
    std::vector<Segment> segments;
    double width = 0;
};

struct Charstrings {
    std::vector<std::vector<std::uint8_t>> subrs;  // decrypted
    std::unordered_map<std::string, std::vector<std::uint8_t>> glyphs;
};

// What the glyphs of one program have used so far.
struct ProgramBudget {
    std::uint64_t steps = 0, segments = 0;
};

// Type 1 Font Format §6: runs a charstring and its subroutines into an outline.
class CharstringRunner {
public:
    CharstringRunner(const Charstrings& program, Outline& out, ProgramBudget& budget)
        : program_(program), out_(out), budget_(budget) {}

    bool run_glyph(const std::vector<std::uint8_t>& charstring, Point origin) {
        origin_ = origin;
        stack_.clear();
        ended_ = false;
        return run(charstring, 0) && ended_;
    }

private:
    bool run(const std::vector<std::uint8_t>& code, std::uint32_t depth) {
        if (depth > kMaxSubrDepth) return false;
        for (std::size_t i = 0; i < code.size() && !ended_;) {
            if (++steps_ > kMaxCharstringSteps || ++budget_.steps > kMaxProgramSteps) return false;
            const std::uint8_t v = code[i++];
            if (v >= 32) {
                double n = 0;
                if (v <= 246) {
                    n = v - 139;
                } else if (v <= 254) {
                    if (i >= code.size()) return false;
                    const int w = code[i++];
                    n = v <= 250 ? (v - 247) * 256 + w + 108 : -(v - 251) * 256 - w - 108;
                } else {
                    if (code.size() - i < 4) return false;
                    n = static_cast<std::int32_t>(std::uint32_t{code[i]} << 24 | std::uint32_t{code[i + 1]} << 16 |
                                                  std::uint32_t{code[i + 2]} << 8 | code[i + 3]);
                    i += 4;
                }
                if (stack_.size() >= kMaxOperandStack) return false;
                stack_.push_back(n);
                continue;
            }
            std::uint32_t op = v;
            if (v == 12) {
                if (i >= code.size()) return false;
                op = 0x0C00u | code[i++];
            }
            if (op == 10) {  // callsubr
                if (stack_.empty()) return false;
                const double index = pop();
                if (!(index >= 0) || index >= static_cast<double>(program_.subrs.size())) return false;
                if (!run(program_.subrs[static_cast<std::size_t>(index)], depth + 1)) return false;
                continue;
            }
            if (op == 11) return true;  // return
            if (!apply(op)) return false;
        }
        return true;
    }

    double pop() {
        const double v = stack_.back();
        stack_.pop_back();
        return v;
    }

    double arg(std::size_t i) const { return i < stack_.size() ? stack_[i] : 0.0; }

    bool apply(std::uint32_t op) {
        switch (op) {
            case 13:  // hsbw
                out_.width = arg(1);
                current_ = {origin_.x + arg(0), origin_.y};
                break;
            case 0x0C07:  // sbw
                out_.width = arg(2);
                current_ = {origin_.x + arg(0), origin_.y + arg(1)};
                break;
            case 21: move_by(arg(0), arg(1)); break;
            case 22: move_by(arg(0), 0); break;
            case 4: move_by(0, arg(0)); break;
            case 5: line_by(arg(0), arg(1)); break;
            case 6: line_by(arg(0), 0); break;
            case 7: line_by(0, arg(0)); break;
            case 8: curve_by(arg(0), arg(1), arg(2), arg(3), arg(4), arg(5)); break;
            case 30: curve_by(0, arg(0), arg(1), arg(2), arg(3), 0); break;
            case 31: curve_by(arg(0), 0, arg(1), arg(2), 0, arg(3)); break;
            case 9: need_move_ = true; break;  // closepath
            case 14: ended_ = true; break;
            case 0x0C06: return seac();
            case 0x0C0C: {  // div
                if (stack_.size() < 2) return false;
                const double b = pop(), a = pop();
                stack_.push_back(b != 0 ? a / b : 0.0);
                return true;
            }
            case 0x0C10: return call_other_subr();
            case 0x0C11:  // pop: a result of the last othersubr
                if (stack_.size() >= kMaxOperandStack) return false;
                stack_.push_back(results_.empty() ? 0.0 : results_.back());
                if (!results_.empty()) results_.pop_back();
                return true;
            case 0x0C21:  // setcurrentpoint
                current_ = {origin_.x + arg(0), origin_.y + arg(1)};
                break;
            default: break;  // hints and unknown operators only clear the stack
        }
        stack_.clear();
        return out_.segments.size() <= kMaxOutlineSegments && budget_.segments + out_.segments.size() <= kMaxProgramSegments;
    }

    void move_by(double dx, double dy) {
        current_ = {current_.x + dx, current_.y + dy};
        if (flexing_) {
            flex_.push_back(current_);
        } else {
            out_.segments.push_back({Outline::Kind::Move, {current_}});
            need_move_ = false;
        }
    }

    // Drawing right after hsbw or closepath starts a contour at the current point.
    void start_contour() {
        if (need_move_) out_.segments.push_back({Outline::Kind::Move, {current_}});
        need_move_ = false;
    }

    void line_by(double dx, double dy) {
        start_contour();
        current_ = {current_.x + dx, current_.y + dy};
        out_.segments.push_back({Outline::Kind::Line, {current_}});
    }

    void curve_by(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) {
        start_contour();
        const Point a{current_.x + dx1, current_.y + dy1};
        const Point b{a.x + dx2, a.y + dy2};
        current_ = {b.x + dx3, b.y + dy3};
        out_.segments.push_back({Outline::Kind::Curve, {a, b, current_}});
    }

    // Othersubrs 0 to 3 (§8): flex as two curves through the points its movetos gave, and hint
    // replacement, which outlines without hints pass over. Others leave their arguments.
    bool call_other_subr() {
        if (stack_.size() < 2) return false;
        const double which = pop(), count = pop();
        if (!(count >= 0) || count > static_cast<double>(stack_.size())) return false;
        std::vector<double> args(stack_.end() - static_cast<std::ptrdiff_t>(count), stack_.end());
        stack_.resize(stack_.size() - args.size());
        results_.clear();
        if (which == 1) {
            flexing_ = true;
            flex_.clear();
        } else if (which == 0 && flexing_) {
            flexing_ = false;
            // The reference point, then the two curves' points.
            if (flex_.size() != 7) return false;
            start_contour();
            out_.segments.push_back({Outline::Kind::Curve, {flex_[1], flex_[2], flex_[3]}});
            out_.segments.push_back({Outline::Kind::Curve, {flex_[4], flex_[5], flex_[6]}});
            current_ = flex_[6];
            results_ = {current_.y - origin_.y, current_.x - origin_.x};
        } else if (which == 3) {
            results_ = {3};
        } else if (which != 2) {
            results_.assign(args.rbegin(), args.rend());
        }
        return true;
    }

    // seac (§6.4): the base and accent glyphs of StandardEncoding, the accent moved by (adx - asb, ady).
    // Its parts may not be made by seac again.
    bool seac() {
        if (stack_.size() < 5 || nested_) return false;
        const double asb = arg(0), adx = arg(1), ady = arg(2), base = arg(3), accent = arg(4);
        const auto part = [&](double code) -> const std::vector<std::uint8_t>* {
            if (!(code >= 0 && code <= 255)) return nullptr;
            const auto found = program_.glyphs.find(std::string(standard_encoding_name(static_cast<std::uint8_t>(code))));
            return found == program_.glyphs.end() ? nullptr : &found->second;
        };
        const auto* base_code = part(base);
        const auto* accent_code = part(accent);
        if (base_code == nullptr || accent_code == nullptr) return false;
        const double width = out_.width;
        const Point origin = origin_;
        for (const auto& [charstring, at] : {std::pair{base_code, origin}, std::pair{accent_code, Point{origin.x + adx - asb, origin.y + ady}}}) {
            CharstringRunner part_runner(program_, out_, budget_);
            part_runner.nested_ = true;
            part_runner.steps_ = steps_;
            if (!part_runner.run_glyph(*charstring, at)) return false;
            steps_ = part_runner.steps_;
        }
        out_.width = width;
        ended_ = true;
        return true;
    }

    const Charstrings& program_;
    Outline& out_;
    ProgramBudget& budget_;
    std::vector<double> stack_, results_;
    std::vector<Point> flex_;
    Point origin_, current_;
    bool flexing_ = false, ended_ = false, nested_ = false;
    bool need_move_ = true;
    std::uint32_t steps_ = 0;
};

// Type 2 charstring numbers: integers in their short forms, else 16.16 fixed.
void put_number(std::vector<std::uint8_t>& out, std::int64_t fixed) {
    if (fixed % 65536 == 0) {
        const std::int64_t v = fixed / 65536;
        if (v >= -107 && v <= 107) {
            out.push_back(static_cast<std::uint8_t>(v + 139));
            return;
        }
        if (v >= 108 && v <= 1131) {
            out.push_back(static_cast<std::uint8_t>(247 + ((v - 108) >> 8)));
            out.push_back(static_cast<std::uint8_t>((v - 108) & 0xFF));
            return;
        }
        if (v >= -1131 && v <= -108) {
            out.push_back(static_cast<std::uint8_t>(251 + ((-v - 108) >> 8)));
            out.push_back(static_cast<std::uint8_t>((-v - 108) & 0xFF));
            return;
        }
    }
    const auto v = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::clamp<std::int64_t>(fixed, INT32_MIN, INT32_MAX)));
    out.insert(out.end(), {255, static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                           static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
}

std::int64_t to_fixed(double v) {
    // Glyph coordinates stay well inside 16.16; anything else is clamped, and NaN is 0.
    return saturating_cast<std::int64_t>(round_half_away(std::clamp(v, -32000.0, 32000.0) * 65536.0));
}

// The outline as a Type 2 charstring: the width first, then moves, lines and curves by their
// deltas (taken between rounded points, so no error adds up), then endchar.
std::vector<std::uint8_t> type2_charstring(const Outline& outline) {
    std::vector<std::uint8_t> out;
    const std::int64_t width = to_fixed(outline.width);
    bool width_written = width == 0;
    const auto write_width = [&]() {
        if (!width_written) put_number(out, width);
        width_written = true;
    };
    std::array<std::int64_t, 2> pen{0, 0};
    const auto delta_to = [&](const Point& p) {
        const std::array<std::int64_t, 2> at{to_fixed(p.x), to_fixed(p.y)};
        put_number(out, at[0] - pen[0]);
        put_number(out, at[1] - pen[1]);
        pen = at;
    };
    const auto& segments = outline.segments;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const auto& s = segments[i];
        if (s.kind == Outline::Kind::Move) {
            // A move that nothing draws from is dropped.
            if (i + 1 == segments.size() || segments[i + 1].kind == Outline::Kind::Move) continue;
            write_width();
            delta_to(s.points[0]);
            out.push_back(21);  // rmoveto
            continue;
        }
        if (s.kind == Outline::Kind::Line) {
            delta_to(s.points[0]);
            out.push_back(5);  // rlineto
        } else {
            for (const Point& p : s.points) delta_to(p);
            out.push_back(8);  // rrcurveto
        }
    }
    write_width();
    out.push_back(14);  // endchar
    return out;
}

void put_u16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// A CFF INDEX of the objects (CFF §5).
std::vector<std::uint8_t> cff_index(const std::vector<std::vector<std::uint8_t>>& objects) {
    std::vector<std::uint8_t> out;
    put_u16(out, static_cast<std::uint32_t>(objects.size()));
    if (objects.empty()) return out;
    std::size_t total = 1;
    for (const auto& object : objects) total += object.size();
    const std::uint8_t size = total <= 0xFF ? 1 : total <= 0xFFFF ? 2 : total <= 0xFFFFFF ? 3 : 4;
    out.push_back(size);
    std::size_t offset = 1;
    const auto put_offset = [&](std::size_t v) {
        for (int shift = 8 * (size - 1); shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    put_offset(offset);
    for (const auto& object : objects) put_offset(offset += object.size());
    for (const auto& object : objects) out.insert(out.end(), object.begin(), object.end());
    return out;
}

// A DICT integer in its five-byte form, so that offsets can be written before they are known.
void put_dict_int(std::vector<std::uint8_t>& out, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    out.insert(out.end(), {29, static_cast<std::uint8_t>(u >> 24), static_cast<std::uint8_t>(u >> 16),
                           static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u)});
}

// A DICT real (CFF §4): the decimal text in nibbles.
void put_dict_real(std::vector<std::uint8_t>& out, double v) {
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof(text), v);
    std::vector<std::uint8_t> nibbles;
    for (const char* c = text; ec == std::errc() && c < end; ++c) {
        if (*c >= '0' && *c <= '9') {
            nibbles.push_back(static_cast<std::uint8_t>(*c - '0'));
        } else if (*c == '.') {
            nibbles.push_back(0xA);
        } else if (*c == '-') {
            nibbles.push_back(0xE);
        } else if (*c == 'e') {
            const bool negative = c + 1 < end && c[1] == '-';
            if (negative || (c + 1 < end && c[1] == '+')) ++c;
            nibbles.push_back(negative ? 0xC : 0xB);
        }
    }
    nibbles.push_back(0xF);
    if (nibbles.size() % 2 != 0) nibbles.push_back(0xF);
    out.push_back(30);
    for (std::size_t i = 0; i < nibbles.size(); i += 2) out.push_back(static_cast<std::uint8_t>(nibbles[i] << 4 | nibbles[i + 1]));
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// The bare CFF program of the glyphs (glyph 0 .notdef) and their Type 2 charstrings.
std::vector<std::uint8_t> write_cff(const std::vector<std::string>& names,
                                    const std::vector<std::vector<std::uint8_t>>& charstrings,
                                    const std::array<double, 6>& matrix) {
    // Every name after .notdef is a string of its own, with the next custom SID.
    std::vector<std::vector<std::uint8_t>> strings;
    std::vector<std::uint8_t> charset{0};  // format 0
    for (std::size_t gid = 1; gid < names.size(); ++gid) {
        put_u16(charset, static_cast<std::uint32_t>(kCffStandardStrings + strings.size()));
        strings.push_back(bytes_of(names[gid]));
    }
    const std::vector<std::uint8_t> private_dict{139, 20};  // defaultWidthX 0
    const std::vector<std::uint8_t> header{1, 0, 4, 4};
    const std::vector<std::uint8_t> name_index = cff_index({bytes_of("Type1")});
    const std::vector<std::uint8_t> string_index = cff_index(strings);
    const std::vector<std::uint8_t> global_subrs = cff_index({});
    const std::vector<std::uint8_t> charstring_index = cff_index(charstrings);

    const auto top_dict = [&](std::int32_t charset_at, std::int32_t charstrings_at, std::int32_t private_at) {
        std::vector<std::uint8_t> dict;
        if (matrix != std::array<double, 6>{0.001, 0, 0, 0.001, 0, 0}) {
            for (const double v : matrix) put_dict_real(dict, v);
            dict.insert(dict.end(), {12, 7});
        }
        put_dict_int(dict, charset_at);
        dict.push_back(15);
        put_dict_int(dict, charstrings_at);
        dict.push_back(17);
        put_dict_int(dict, static_cast<std::int32_t>(private_dict.size()));
        put_dict_int(dict, private_at);
        dict.push_back(18);
        return dict;
    };
    const std::size_t top_size = cff_index({top_dict(0, 0, 0)}).size();
    const std::size_t charset_at = header.size() + name_index.size() + top_size + string_index.size() + global_subrs.size();
    const std::size_t charstrings_at = charset_at + charset.size();
    const std::size_t private_at = charstrings_at + charstring_index.size();
    const std::vector<std::uint8_t> top_index = cff_index({top_dict(static_cast<std::int32_t>(charset_at),
                                                                    static_cast<std::int32_t>(charstrings_at),
                                                                    static_cast<std::int32_t>(private_at))});
    std::vector<std::uint8_t> out;
    for (const auto& part : {std::cref(header), std::cref(name_index), std::cref(top_index), std::cref(string_index),
                             std::cref(global_subrs), std::cref(charset), std::cref(charstring_index), std::cref(private_dict)})
        out.insert(out.end(), part.get().begin(), part.get().end());
    return out;
}

// The Subrs and CharStrings of the decrypted private part.
std::optional<Charstrings> read_charstrings(std::string_view text) {
    std::size_t len_iv = 4;
    if (const auto at = find_key(text, "/lenIV")) {
        Tokens tokens(text, *at);
        const auto v = tokens.number();
        len_iv = v && *v >= 0 && *v <= 64 ? static_cast<std::size_t>(*v) : SIZE_MAX;  // -1: not encrypted
    }
    const auto clear = [&](std::string_view bytes) {
        const Bytes span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        if (len_iv == SIZE_MAX) return std::vector<std::uint8_t>(span.begin(), span.end());
        return decrypt(span, kCharstringKey, len_iv);
    };
    Charstrings out;
    if (const auto at = find_key(text, "/Subrs")) {
        Tokens tokens(text, *at);
        const auto count = tokens.count(kMaxSubrs);
        if (!count) return std::nullopt;
        out.subrs.resize(*count);
        // "dup index length RD bytes NP" per entry; other tokens ("array", "noaccess put") pass.
        std::size_t read = 0;
        for (std::string_view token = tokens.next(); read < *count && !token.empty(); token = tokens.next()) {
            if (token != "dup") continue;
            const auto index = tokens.count(*count - 1);
            const auto length = tokens.count(text.size());
            const auto bytes = length ? tokens.binary(*length) : std::nullopt;
            if (!index || !bytes) return std::nullopt;
            out.subrs[*index] = clear(*bytes);
            ++read;
        }
    }
    const auto at = find_key(text, "/CharStrings");
    if (!at) return std::nullopt;
    Tokens tokens(text, *at);
    if (!tokens.count(kMaxGlyphs)) return std::nullopt;
    for (std::string_view token = tokens.next(); !token.empty() && token != "end"; token = tokens.next()) {
        if (token[0] != '/') continue;  // dict, dup, begin
        const auto length = tokens.count(text.size());
        const auto bytes = length ? tokens.binary(*length) : std::nullopt;
        if (!bytes) return std::nullopt;
        if (out.glyphs.size() >= kMaxGlyphs) return std::nullopt;
        out.glyphs.emplace(std::string(token.substr(1)), clear(*bytes));
    }
    return out;
}

// A FontMatrix that does more than scale (skews, flips or moves the glyphs) gives the part beyond
// its scale, to be applied to the outlines: the CFF face keeps the scale alone, as its em.
std::optional<std::array<double, 6>> outline_transform(const std::array<double, 6>& matrix) {
    const double scale = std::fabs(matrix[0]);
    if (matrix[0] > 0 && matrix[3] == matrix[0] && matrix[1] == 0 && matrix[2] == 0 && matrix[4] == 0 && matrix[5] == 0)
        return std::nullopt;
    std::array<double, 6> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = matrix[i] / scale;
    return out;
}

// The advance stays as it is: a flipped glyph still moves the pen forward.
void transform_outline(const std::array<double, 6>& t, Outline& outline) {
    for (Outline::Segment& segment : outline.segments) {
        for (Point& p : segment.points) p = {t[0] * p.x + t[2] * p.y + t[4], t[1] * p.x + t[3] * p.y + t[5]};
    }
}

}  // namespace

std::optional<Type1Program> cff_from_type1(Bytes program) {
    const std::vector<std::uint8_t> joined = without_segment_headers(program);
    const std::string_view text(reinterpret_cast<const char*>(joined.data()), joined.size());
    const auto eexec = find_key(text, "eexec");
    if (!eexec) return std::nullopt;
    const std::string_view clear = text.substr(0, *eexec);
    const std::vector<std::uint8_t> encrypted = encrypted_bytes(Bytes(joined).subspan(*eexec));
    const std::vector<std::uint8_t> plain = decrypt(encrypted, kEexecKey, 4);
    const auto charstrings = read_charstrings(std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()));
    if (!charstrings || charstrings->glyphs.empty()) return std::nullopt;

    // Glyphs in name order after .notdef, so that the program's bytes do not depend on hashing.
    Type1Program out;
    out.glyph_names.push_back(".notdef");
    std::vector<std::string> names;
    for (const auto& [name, code] : charstrings->glyphs)
        if (name != ".notdef") names.push_back(name);
    std::sort(names.begin(), names.end());
    out.glyph_names.insert(out.glyph_names.end(), names.begin(), names.end());
    std::vector<std::vector<std::uint8_t>> type2;
    type2.reserve(out.glyph_names.size());
    out.advances.reserve(out.glyph_names.size());
    bool any = false;
    ProgramBudget budget;
    std::array<double, 6> matrix = font_matrix(clear);
    const auto transform = outline_transform(matrix);
    if (transform) matrix = {std::fabs(matrix[0]), 0, 0, std::fabs(matrix[0]), 0, 0};
    for (const std::string& name : out.glyph_names) {
        const auto found = charstrings->glyphs.find(name);
        Outline outline;
        CharstringRunner runner(*charstrings, outline, budget);
        const bool ran = found != charstrings->glyphs.end() && runner.run_glyph(found->second, {});
        if (ran) budget.segments += outline.segments.size();
        if (ran && transform) transform_outline(*transform, outline);
        any = any || ran;
        // A glyph whose charstring fails is drawn empty, and does not advance.
        type2.push_back(ran ? type2_charstring(outline) : std::vector<std::uint8_t>{14});
        out.advances.push_back(ran ? advance_in_font_units(outline.width) : 0);
    }
    if (!any) return std::nullopt;
    out.encoding = builtin_encoding(clear);
    out.cff = write_cff(out.glyph_names, type2, matrix);
    return out;
}

}  // namespace qm::fonts
