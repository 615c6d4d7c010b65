#include "fonts/type1_program.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "fonts/bare_cff.h"
#include "fonts/cff.h"
#include "fonts/cff_writer.h"

namespace qm::fonts {

namespace {

// Bounds on a program the caller does not trust.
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
    return usable_font_matrix(read) ? read : m;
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
    CharstringRunner(const Charstrings& program, Type2Outline& out, ProgramBudget& budget)
        : program_(program), out_(out), budget_(budget) {}

    bool run_glyph(const std::vector<std::uint8_t>& charstring, OutlinePoint origin) {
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
            out_.segments.push_back({Type2Outline::Kind::Move, {current_}});
            need_move_ = false;
        }
    }

    // Drawing right after hsbw or closepath starts a contour at the current point.
    void start_contour() {
        if (need_move_) out_.segments.push_back({Type2Outline::Kind::Move, {current_}});
        need_move_ = false;
    }

    void line_by(double dx, double dy) {
        start_contour();
        current_ = {current_.x + dx, current_.y + dy};
        out_.segments.push_back({Type2Outline::Kind::Line, {current_}});
    }

    void curve_by(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) {
        start_contour();
        const OutlinePoint a{current_.x + dx1, current_.y + dy1};
        const OutlinePoint b{a.x + dx2, a.y + dy2};
        current_ = {b.x + dx3, b.y + dy3};
        out_.segments.push_back({Type2Outline::Kind::Curve, {a, b, current_}});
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
            out_.segments.push_back({Type2Outline::Kind::Curve, {flex_[1], flex_[2], flex_[3]}});
            out_.segments.push_back({Type2Outline::Kind::Curve, {flex_[4], flex_[5], flex_[6]}});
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
        const OutlinePoint origin = origin_;
        for (const auto& [charstring, at] : {std::pair{base_code, origin}, std::pair{accent_code, OutlinePoint{origin.x + adx - asb, origin.y + ady}}}) {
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
    Type2Outline& out_;
    ProgramBudget& budget_;
    std::vector<double> stack_, results_;
    std::vector<OutlinePoint> flex_;
    OutlinePoint origin_, current_;
    bool flexing_ = false, ended_ = false, nested_ = false;
    bool need_move_ = true;
    std::uint32_t steps_ = 0;
};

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
    if (!tokens.count(kMaxWrittenCffGlyphs)) return std::nullopt;
    for (std::string_view token = tokens.next(); !token.empty() && token != "end"; token = tokens.next()) {
        if (token[0] != '/') continue;  // dict, dup, begin
        const auto length = tokens.count(text.size());
        const auto bytes = length ? tokens.binary(*length) : std::nullopt;
        if (!bytes) return std::nullopt;
        if (out.glyphs.size() >= kMaxWrittenCffGlyphs) return std::nullopt;
        out.glyphs.emplace(std::string(token.substr(1)), clear(*bytes));
    }
    return out;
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
    std::vector<std::optional<Type2Outline>> outlines;
    outlines.reserve(out.glyph_names.size());
    out.advances.reserve(out.glyph_names.size());
    bool any = false;
    ProgramBudget budget;
    for (const std::string& name : out.glyph_names) {
        const auto found = charstrings->glyphs.find(name);
        Type2Outline outline;
        CharstringRunner runner(*charstrings, outline, budget);
        const bool ran = found != charstrings->glyphs.end() && runner.run_glyph(found->second, {});
        if (ran) budget.segments += outline.segments.size();
        any = any || ran;
        // A glyph whose charstring fails is drawn empty, and does not advance.
        out.advances.push_back(ran ? advance_in_font_units(outline.width) : 0);
        outlines.push_back(ran ? std::optional(std::move(outline)) : std::nullopt);
    }
    if (!any) return std::nullopt;
    out.encoding = builtin_encoding(clear);
    out.cff = write_cff(out.glyph_names, std::move(outlines), font_matrix(clear));
    return out;
}

}  // namespace qm::fonts
