#include "css/selector_parser.h"

#include <algorithm>
#include <limits>
#include <string>

#include "css/declarations.h"
#include "css/scanner.h"

namespace qm::css {

namespace {

// Nesting state of one top-level parse: once an argument list is too deep, the whole
// selector is unparsable rather than silently losing the deep item.
struct Nest {
    std::uint32_t depth = 0;
    bool too_deep = false;
};

class DeeperScope {
public:
    explicit DeeperScope(Nest& nest) : nest_(nest) {
        ++nest_.depth;
        if (nest_.depth > kMaxSelectorNesting) nest_.too_deep = true;
    }
    ~DeeperScope() { --nest_.depth; }
    DeeperScope(const DeeperScope&) = delete;
    DeeperScope& operator=(const DeeperScope&) = delete;
    bool ok() const { return !nest_.too_deep; }

private:
    Nest& nest_;
};

std::optional<CompoundSelector> compound(std::string_view text, Nest& nest);

// Every piece of an argument list as one compound; a piece that is no compound (a complex
// selector among them) makes the whole list invalid, so that it never matches something else.
std::optional<std::vector<CompoundSelector>> compounds_of(const std::vector<std::string>& pieces, Nest& nest) {
    std::vector<CompoundSelector> out;
    for (const auto& piece : pieces) {
        auto c = compound(trim_white_space(piece), nest);
        if (!c || nest.too_deep) return std::nullopt;
        out.push_back(std::move(*c));
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<std::vector<CompoundSelector>> compound_list(std::string_view text, std::string_view name,
                                                           Nest& nest) {
    if (text.empty() || text.back() != ')') return std::nullopt;
    const std::size_t open = text.find('(');
    if (open == std::string_view::npos || !eq_ignore_ascii_case(text.substr(0, open), name)) return std::nullopt;
    const std::string_view inner = trim_white_space(text.substr(open + 1, text.size() - open - 2));
    auto pieces = split_css_top_level(inner, ',');
    if (pieces.is_err()) return std::nullopt;
    DeeperScope scope(nest);
    if (!scope.ok()) return std::nullopt;
    return compounds_of(pieces.value(), nest);
}

std::optional<RelativeSelector> relative(std::string_view text, Nest& nest) {
    text = trim_white_space(text);
    Combinator comb = Combinator::Descendant;
    if (!text.empty() && (text.front() == '>' || text.front() == '+' || text.front() == '~')) {
        comb = text.front() == '>' ? Combinator::Child
               : text.front() == '+' ? Combinator::NextSibling
                                     : Combinator::SubsequentSibling;
        text = trim_unicode_start(text.substr(1));
    }
    auto c = compound(text, nest);
    if (!c) return std::nullopt;
    return RelativeSelector{std::move(*c), comb};
}

PseudoClass simple(PseudoKind kind) {
    PseudoClass p;
    p.kind = kind;
    return p;
}

// The trimmed argument of an nth- segment whose prefix ends with its "("; none unless the
// matching ")" ends the segment.
std::optional<std::string_view> nth_argument(std::string_view segment, std::size_t prefix_len) {
    const auto close = find_paren_close(segment, prefix_len - 1);
    if (!close || *close + 1 != segment.size()) return std::nullopt;
    return trim_white_space(segment.substr(prefix_len, *close - prefix_len));
}

struct NthKinds {
    PseudoKind even, odd, index, anb;
};

// even / odd / positive index / An+B; none drops the segment.
std::optional<PseudoClass> nth_simple(std::string_view arg, const NthKinds& kinds) {
    if (eq_ignore_ascii_case(arg, "even")) return simple(kinds.even);
    if (eq_ignore_ascii_case(arg, "odd")) return simple(kinds.odd);
    if (const auto index = parse_css_u32_decimal(arg); index && *index != 0) {
        PseudoClass p = simple(kinds.index);
        p.index = *index;
        return p;
    }
    if (const auto anb = parse_anb(arg)) {
        PseudoClass p = simple(kinds.anb);
        p.anb = *anb;
        return p;
    }
    return std::nullopt;
}

// Pseudo-classes and pseudo-elements that are valid CSS but never apply to a printed
// document: they parse and match nothing. Any other name makes the selector invalid.
std::optional<PseudoClass> never_matching(std::string_view seg) {
    static constexpr std::string_view kNames[] = {
        "active", "any-link", "autofill", "backdrop", "checked", "default", "disabled", "enabled",
        "file-selector-button", "focus", "focus-visible", "focus-within", "fullscreen", "in-range",
        "indeterminate", "invalid", "link", "local-link", "modal", "optional", "out-of-range", "paused",
        "placeholder", "placeholder-shown", "playing", "read-only", "read-write", "required", "selection",
        "target", "target-within", "user-invalid", "user-valid", "valid", "visited"};
    for (const std::string_view name : kNames)
        if (eq_ignore_ascii_case(seg, name)) return simple(PseudoKind::Unsupported);
    return std::nullopt;
}

// One pseudo segment (the text after a colon). None makes the compound invalid: leaving the
// segment out would let the compound match more than it says.
std::optional<PseudoClass> pseudo_segment(std::string_view seg, Nest& nest) {
    static constexpr std::pair<std::string_view, PseudoKind> kLists[] = {
        {"not", PseudoKind::Not}, {"is", PseudoKind::Is}, {"where", PseudoKind::Where}};
    for (const auto& [name, kind] : kLists) {
        if (!functional_argument(seg, name)) continue;
        auto list = compound_list(seg, name, nest);
        if (!list || nest.too_deep) return std::nullopt;
        PseudoClass p = simple(kind);
        p.list = std::move(*list);
        return p;
    }
    if (const auto arg = functional_argument(seg, "has")) {
        auto pieces = split_css_top_level(*arg, ',');
        if (pieces.is_ok()) {
            DeeperScope scope(nest);
            if (!scope.ok()) return std::nullopt;
            PseudoClass p = simple(PseudoKind::Has);
            for (const auto& piece : pieces.value()) {
                auto r = relative(piece, nest);
                if (!r || nest.too_deep) return std::nullopt;
                p.relatives.push_back(std::move(*r));
            }
            return p;
        }
        return std::nullopt;
    }
    static constexpr std::pair<std::string_view, PseudoKind> kFlags[] = {{"defined", PseudoKind::Defined},
                                                                         {"empty", PseudoKind::Empty},
                                                                         {"scope", PseudoKind::Scope},
                                                                         {"root", PseudoKind::Root}};
    for (const auto& [name, kind] : kFlags)
        if (eq_ignore_ascii_case(seg, name)) return simple(kind);
    if (const auto arg = functional_argument(seg, "dir")) {
        const std::string dir = ascii_lowercase(*arg);
        if (dir == "ltr" || dir == "rtl") {
            PseudoClass p = simple(PseudoKind::Dir);
            p.text = dir;
            return p;
        }
        return simple(PseudoKind::Unsupported);
    }
    if (auto arg = functional_argument(seg, "lang")) {
        std::string_view range = *arg;
        while (!range.empty() && range.front() == '"') range.remove_prefix(1);
        while (!range.empty() && range.back() == '"') range.remove_suffix(1);
        while (!range.empty() && range.front() == '\'') range.remove_prefix(1);
        while (!range.empty() && range.back() == '\'') range.remove_suffix(1);
        if (range.empty()) return simple(PseudoKind::Unsupported);
        PseudoClass p = simple(PseudoKind::Lang);
        p.text = ascii_lowercase(range);
        return p;
    }
    static constexpr std::pair<std::string_view, PseudoKind> kNames[] = {
        {"after", PseudoKind::After},
        {"hover", PseudoKind::Hover},
        {"marker", PseudoKind::Marker},
        {"before", PseudoKind::Before},
        {"first-line", PseudoKind::FirstLine},
        {"only-child", PseudoKind::OnlyChild},
        {"last-child", PseudoKind::LastChild},
        {"first-child", PseudoKind::FirstChild},
        {"first-letter", PseudoKind::FirstLetter},
        {"only-of-type", PseudoKind::OnlyOfType},
        {"last-of-type", PseudoKind::LastOfType},
        {"footnote-call", PseudoKind::FootnoteCall},
        {"first-of-type", PseudoKind::FirstOfType},
        {"footnote-marker", PseudoKind::FootnoteMarker},
    };
    for (const auto& [name, kind] : kNames)
        if (eq_ignore_ascii_case(seg, name)) return simple(kind);
    if (seg.size() < 10) return never_matching(seg);

    // The nth- prefixes are matched in lower case only.
    constexpr std::string_view kNthChild = "nth-child(";
    if (seg.starts_with(kNthChild)) {
        const auto arg = nth_argument(seg, kNthChild.size());
        if (!arg) return std::nullopt;
        if (const auto sides = split_nth_of(*arg)) {
            const auto anb = parse_nth_expression(sides->first);
            auto pieces = split_css_top_level(sides->second, ',');
            if (!anb || pieces.is_err()) return std::nullopt;
            DeeperScope scope(nest);
            if (!scope.ok()) return std::nullopt;
            auto list = compounds_of(pieces.value(), nest);
            if (!list) return std::nullopt;
            PseudoClass p = simple(PseudoKind::NthChildOf);
            p.anb = *anb;
            p.list = std::move(*list);
            return p;
        }
        return nth_simple(*arg, {PseudoKind::NthChildEven, PseudoKind::NthChildOdd, PseudoKind::NthChildIndex,
                                PseudoKind::NthChild});
    }
    constexpr std::string_view kNthLastChild = "nth-last-child(";
    if (seg.starts_with(kNthLastChild)) {
        const auto arg = nth_argument(seg, kNthLastChild.size());
        const auto anb = arg ? parse_nth_expression(*arg) : std::nullopt;
        if (!anb) return std::nullopt;
        PseudoClass p = simple(PseudoKind::NthLastChild);
        p.anb = *anb;
        return p;
    }
    if (seg.size() < 12) return never_matching(seg);
    constexpr std::string_view kNthOfType = "nth-of-type(";
    if (seg.starts_with(kNthOfType)) {
        const auto arg = nth_argument(seg, kNthOfType.size());
        if (!arg) return std::nullopt;
        return nth_simple(*arg, {PseudoKind::NthOfTypeEven, PseudoKind::NthOfTypeOdd, PseudoKind::NthOfTypeIndex,
                           PseudoKind::NthOfType});
    }
    constexpr std::string_view kNthLastOfType = "nth-last-of-type(";
    if (seg.starts_with(kNthLastOfType)) {
        const auto arg = nth_argument(seg, kNthLastOfType.size());
        const auto anb = arg ? parse_nth_expression(*arg) : std::nullopt;
        if (!anb) return std::nullopt;
        PseudoClass p = simple(PseudoKind::NthLastOfType);
        p.anb = *anb;
        return p;
    }
    return never_matching(seg);
}

struct AttributeOperatorAt {
    std::size_t pos = std::string_view::npos;
    std::size_t length = 0;
    AttributeOperator op = AttributeOperator::Exists;
};

// The first operator outside strings, escapes and comments; "|" and "*" alone are namespace
// syntax, not operators.
AttributeOperatorAt find_attribute_operator(std::string_view text) {
    static constexpr ByteSet kOperatorStarts("~|^$*=");
    static constexpr std::pair<char, AttributeOperator> kTwoByte[] = {{'~', AttributeOperator::Includes},
                                                                      {'|', AttributeOperator::DashMatch},
                                                                      {'^', AttributeOperator::Prefix},
                                                                      {'$', AttributeOperator::Suffix},
                                                                      {'*', AttributeOperator::Substring}};
    ComponentScanner scanner(text, 0, kOperatorStarts);
    for (TopLevelByte stop = scanner.next(); stop.kind == TopLevelByte::Kind::Found; stop = scanner.next()) {
        const char c = text[stop.pos];
        if (c == '=') return {stop.pos, 1, AttributeOperator::Equals};
        if (stop.pos + 1 >= text.size() || text[stop.pos + 1] != '=') continue;
        for (const auto& [first, op] : kTwoByte)
            if (c == first) return {stop.pos, 2, op};
    }
    return {};
}

std::optional<AttributeSelector> attribute(std::string_view text) {
    const std::size_t n = text.size();
    const auto [op_pos, op_len, op] = find_attribute_operator(text);
    AttributeSelector sel;
    sel.name = ascii_lowercase(trim_white_space(text.substr(0, op_pos == std::string_view::npos ? n : op_pos)));
    if (sel.name.empty()) return std::nullopt;
    sel.op = op;
    if (op_pos == std::string_view::npos) return sel;
    const std::string_view rest = trim_white_space(text.substr(op_pos + op_len));
    if (rest.empty()) return sel;
    if (rest.front() == '"' || rest.front() == '\'') {
        const std::size_t close = rest.find(rest.front(), 1);
        if (close == std::string_view::npos) return sel;
        sel.value = std::string(rest.substr(1, close - 1));
        const std::string_view flag = trim_white_space(rest.substr(close + 1));
        if (flag == "i" || flag == "I") sel.case_insensitive = 1;
        return sel;
    }
    // The first word is the value; a second word "i" is the flag.
    std::string_view words = rest;
    const std::size_t first_end = [&] {
        std::size_t i = 0;
        while (i < words.size() && leading_unicode_space(words.substr(i)) == 0) i += utf8_char_len(words, i);
        return i;
    }();
    sel.value = std::string(words.substr(0, first_end));
    words = trim_unicode_start(words.substr(first_end));
    std::size_t second_end = 0;
    while (second_end < words.size() && leading_unicode_space(words.substr(second_end)) == 0)
        second_end += utf8_char_len(words, second_end);
    const std::string_view second = words.substr(0, second_end);
    if (second == "i" || second == "I") sel.case_insensitive = 1;
    return sel;
}

// Where the pseudo-class written at the start of a segment ends, when simple selectors follow
// it in the same compound ("first-child.a", "nth-of-type(2)[x]", "not(.a)#b"): after its name
// and its balanced "(...)" argument, at a ".", "#" or "[". The whole segment otherwise.
std::size_t pseudo_class_end(std::string_view seg) {
    std::size_t i = 0;
    while (i < seg.size() && seg[i] != '(' && seg[i] != '.' && seg[i] != '#' && seg[i] != '[') ++i;
    if (i < seg.size() && seg[i] == '(') {
        const auto close = find_paren_close(seg, i);
        i = close ? *close + 1 : seg.size();
    }
    if (i < seg.size() && (seg[i] == '.' || seg[i] == '#' || seg[i] == '[')) return i;
    return seg.size();
}

std::optional<CompoundSelector> compound(std::string_view text, Nest& nest) {
    text = trim_white_space(text);
    if (text.empty()) return std::nullopt;

    // A compound holds no combinator and no white space outside its brackets and strings.
    static constexpr ByteSet kCombinatorStarts = ByteSet("\t\n\v\f\r >+~").with_non_ascii_leads();
    ComponentScanner combinators(text, 0, kCombinatorStarts);
    for (TopLevelByte found = combinators.next(); found.kind == TopLevelByte::Kind::Found; found = combinators.next())
        if (text[found.pos] == '>' || text[found.pos] == '+' || text[found.pos] == '~' ||
            leading_unicode_space(text.substr(found.pos)) != 0)
            return std::nullopt;

    // Segments at colons outside brackets and strings.
    static constexpr ByteSet kColon(":");
    std::vector<std::string_view> segments;
    {
        std::size_t start = 0;
        ComponentScanner colons(text, 0, kColon);
        for (TopLevelByte found = colons.next(); found.kind == TopLevelByte::Kind::Found; found = colons.next()) {
            segments.push_back(text.substr(start, found.pos - start));
            start = found.pos + 1;
        }
        segments.push_back(text.substr(start));
    }
    // The type, id, class and attribute selectors: the first segment, and those written after a
    // pseudo-class.
    std::string simple_selectors(segments.front());
    std::vector<std::string_view> pseudo_texts;
    for (std::size_t s = 1; s < segments.size(); ++s) {
        const std::string_view seg = trim_white_space(segments[s]);
        // Only the first colon of "::" stands before an empty segment.
        if (seg.empty() && s + 1 < segments.size()) continue;
        if (seg.empty()) return std::nullopt;
        const std::size_t end = pseudo_class_end(seg);
        pseudo_texts.push_back(seg.substr(0, end));
        simple_selectors.append(seg.substr(end));
    }
    const std::string_view base = simple_selectors;

    // Head (outside brackets) and attribute texts.
    std::string head;
    std::vector<std::string_view> attribute_texts;
    for (std::size_t i = 0; i < base.size();) {
        if (base[i] != '[') {
            head.push_back(base[i]);
            ++i;
            continue;
        }
        static constexpr ByteSet kClose("]");
        const std::size_t j = ComponentScanner(base, i + 1, kClose).next().pos;
        const std::string_view attr = trim_white_space(base.substr(i + 1, j - i - 1));
        if (!attr.empty()) attribute_texts.push_back(attr);
        i = j < base.size() ? j + 1 : j;
    }

    CompoundSelector out;
    {
        enum class Mode { Tag, Id, Class } mode = Mode::Tag;
        std::string buffer;
        auto flush = [&] {
            if (buffer.empty()) return;
            switch (mode) {
            case Mode::Tag:
                out.tag = buffer;
                break;
            case Mode::Id:
                // A second, different id can never hold at once: the compound matches nothing.
                if (out.id && !eq_ignore_ascii_case(*out.id, buffer)) out.pseudo_classes.push_back(simple(PseudoKind::Unsupported));
                out.id = buffer;
                break;
            case Mode::Class:
                out.classes.push_back(buffer);
                break;
            }
            buffer.clear();
        };
        for (char c : head) {
            if (c == '#') {
                flush();
                mode = Mode::Id;
            } else if (c == '.') {
                flush();
                mode = Mode::Class;
            } else {
                buffer.push_back(c);
            }
        }
        flush();
    }
    for (const std::string_view seg : pseudo_texts) {
        auto pseudo = pseudo_segment(seg, nest);
        if (!pseudo || nest.too_deep) return std::nullopt;
        out.pseudo_classes.push_back(std::move(*pseudo));
    }
    for (const auto attr_text : attribute_texts)
        if (auto attr = attribute(attr_text)) out.attributes.push_back(std::move(*attr));
    if (!out.tag && !out.id && out.classes.empty() && out.attributes.empty() && out.pseudo_classes.empty())
        return std::nullopt;
    if (out.tag) *out.tag = ascii_lowercase(*out.tag);
    if (out.id) *out.id = ascii_lowercase(*out.id);
    for (auto& cls : out.classes) cls = ascii_lowercase(cls);
    return out;
}

std::optional<ComplexSelector> complex(std::string_view text) {
    text = trim_white_space(text);
    if (text.empty()) return std::nullopt;
    Nest nest;
    ComplexSelector out;
    std::optional<Combinator> pending;  // the combinator written since the last compound
    std::size_t start = 0;               // of the compound being read
    // The compound text since `start`, if any; false when it does not parse or when a
    // combinator stands without a compound on one side.
    auto flush = [&](std::size_t end) -> bool {
        const std::string_view piece = trim_white_space(text.substr(start, end - start));
        if (piece.empty()) return true;
        auto c = compound(piece, nest);
        if (!c || nest.too_deep) return false;
        if (out.compounds.empty()) {
            if (pending) return false;
        } else {
            out.combinators.push_back(pending.value_or(Combinator::Descendant));
        }
        pending.reset();
        out.compounds.push_back(std::move(*c));
        return true;
    };
    static constexpr ByteSet kCombinatorStarts = ByteSet("\t\n\v\f\r >+~").with_non_ascii_leads();
    ComponentScanner scanner(text, 0, kCombinatorStarts);
    for (TopLevelByte found = scanner.next(); found.kind == TopLevelByte::Kind::Found; found = scanner.next()) {
        const std::size_t i = found.pos;
        const char c = text[i];
        if (c == '>' || c == '+' || c == '~') {
            if (!flush(i)) return std::nullopt;
            if (out.compounds.empty() || (pending && *pending != Combinator::Descendant)) return std::nullopt;
            pending = c == '>' ? Combinator::Child : c == '+' ? Combinator::NextSibling : Combinator::SubsequentSibling;
            start = i + 1;
        } else if (const std::size_t space = leading_unicode_space(text.substr(i)); space != 0) {
            const bool had_text = !trim_white_space(text.substr(start, i - start)).empty();
            if (!flush(i)) return std::nullopt;
            if (had_text) pending = Combinator::Descendant;
            start = i + space;
        }
    }
    if (!flush(text.size())) return std::nullopt;
    if (out.compounds.empty() || pending) return std::nullopt;
    return out;
}

}  // namespace

std::optional<CompoundSelector> parse_compound_selector(std::string_view text) {
    Nest nest;
    auto out = compound(text, nest);
    if (nest.too_deep) return std::nullopt;
    return out;
}

std::optional<RelativeSelector> parse_relative_selector(std::string_view text) {
    Nest nest;
    auto out = relative(text, nest);
    if (nest.too_deep) return std::nullopt;
    return out;
}

std::optional<std::vector<CompoundSelector>> parse_compound_selector_list(std::string_view text,
                                                                          std::string_view name) {
    Nest nest;
    // The list itself is the outermost level here.
    nest.depth = 0;
    auto out = compound_list(text, name, nest);
    if (nest.too_deep) return std::nullopt;
    return out;
}

std::optional<std::string_view> functional_argument(std::string_view text, std::string_view name) {
    const std::size_t open = text.find('(');
    if (open == std::string_view::npos || text.back() != ')' || !eq_ignore_ascii_case(text.substr(0, open), name))
        return std::nullopt;
    if (text.size() < open + 2) return std::nullopt;
    return trim_white_space(text.substr(open + 1, text.size() - open - 2));
}

std::optional<AnB> parse_nth_expression(std::string_view text) {
    if (eq_ignore_ascii_case(text, "odd")) return AnB{2, 1};
    if (eq_ignore_ascii_case(text, "even")) return AnB{2, 0};
    if (const auto b = parse_css_i32_decimal(text)) return AnB{0, *b};
    return parse_anb(text);
}

std::optional<AnB> parse_anb(std::string_view text) {
    // CSS Syntax §6: the An part is one token ("2n", "-n", "+n", "n-"), so no white space may
    // stand inside it; white space may surround the sign before B, and a B that follows its
    // sign directly is one signed integer.
    const std::string lowered = ascii_lowercase(trim_white_space(text));
    std::string_view s = lowered;
    if (s.empty()) return std::nullopt;
    const std::size_t n_pos = s.find('n');
    if (n_pos == std::string_view::npos) {
        const auto b = parse_css_i32_decimal(s);
        if (!b) return std::nullopt;
        return AnB{0, *b};
    }
    const std::string_view coef = s.substr(0, n_pos);
    std::int32_t a = 0;
    if (coef.empty() || coef == "+") {
        a = 1;
    } else if (coef == "-") {
        a = -1;
    } else if (const auto v = parse_css_i32_decimal(coef)) {
        a = *v;
    } else {
        return std::nullopt;
    }
    std::string_view rest = trim_white_space(s.substr(n_pos + 1));
    if (rest.empty()) return AnB{a, 0};
    if (rest.front() != '+' && rest.front() != '-') return std::nullopt;
    const bool negative = rest.front() == '-';
    rest = trim_white_space(rest.substr(1));
    if (rest.empty() || !is_ascii_digit(static_cast<unsigned char>(rest.front()))) return std::nullopt;
    const auto b = parse_css_i32_decimal(std::string(negative ? "-" : "") + std::string(rest));
    if (!b) return std::nullopt;
    return AnB{a, *b};
}

std::optional<std::pair<std::string_view, std::string_view>> split_nth_of(std::string_view text) {
    const std::string lowered = ascii_lowercase(text);
    const std::size_t at = lowered.find(" of ");
    if (at == std::string::npos) return std::nullopt;
    const std::string_view left = trim_white_space(text.substr(0, at));
    const std::string_view right = trim_white_space(text.substr(at + 4));
    if (left.empty() || right.empty()) return std::nullopt;
    return std::make_pair(left, right);
}

std::optional<ComplexSelector> parse_complex_selector(std::string_view text) { return complex(text); }

SelectorList parse_selector_list(std::string_view text) {
    SelectorList out;
    auto pieces = split_css_top_level(text, ',');
    if (pieces.is_err()) return out;
    for (const auto& piece : pieces.value()) {
        auto selector = complex(trim_white_space(piece));
        // One invalid selector invalidates the whole list.
        if (!selector) return {};
        out.push_back(std::move(*selector));
    }
    return out;
}

bool supports_selector(std::string_view text) { return complex(text).has_value(); }

namespace {

template <typename Pred>
bool any_in_list(const std::vector<CompoundSelector>& list, Pred pred) {
    for (const auto& c : list)
        for (const auto& p : c.pseudo_classes)
            if (pred(p)) return true;
    return false;
}

}  // namespace

bool pseudo_class_is_positional(const PseudoClass& pseudo) {
    const auto code = static_cast<std::uint8_t>(pseudo.kind);
    if (code >= 6 && code <= 22) return true;
    if (pseudo.kind == PseudoKind::Not || pseudo.kind == PseudoKind::Is || pseudo.kind == PseudoKind::Where)
        return any_in_list(pseudo.list, pseudo_class_is_positional);
    return false;
}

bool pseudo_class_needs_relatives(const PseudoClass& pseudo) {
    if (pseudo.kind == PseudoKind::Has || pseudo.kind == PseudoKind::NthChildOf) return true;
    if (pseudo.kind == PseudoKind::Not || pseudo.kind == PseudoKind::Is || pseudo.kind == PseudoKind::Where)
        return any_in_list(pseudo.list, pseudo_class_needs_relatives);
    return false;
}

bool selector_is_positional(const ComplexSelector& selector) {
    return any_in_list(selector.compounds, pseudo_class_is_positional);
}

bool selector_needs_relatives(const ComplexSelector& selector) {
    for (const auto comb : selector.combinators)
        if (comb == Combinator::NextSibling || comb == Combinator::SubsequentSibling) return true;
    return any_in_list(selector.compounds, pseudo_class_needs_relatives);
}

namespace {

void add_compound_attribute_names(const CompoundSelector& compound, std::vector<std::string>& names,
                                  std::uint32_t depth) {
    for (const AttributeSelector& attribute : compound.attributes) {
        const auto at = std::lower_bound(names.begin(), names.end(), attribute.name);
        if (at == names.end() || *at != attribute.name) names.insert(at, attribute.name);
    }
    // Parsed selectors nest at most kMaxSelectorNesting deep.
    if (depth > kMaxSelectorNesting) return;
    for (const PseudoClass& pseudo : compound.pseudo_classes) {
        for (const CompoundSelector& inner : pseudo.list) add_compound_attribute_names(inner, names, depth + 1);
        for (const RelativeSelector& relative : pseudo.relatives)
            add_compound_attribute_names(relative.compound, names, depth + 1);
    }
}

}  // namespace

void add_selector_attribute_names(const ComplexSelector& selector, std::vector<std::string>& names) {
    for (const CompoundSelector& compound : selector.compounds) add_compound_attribute_names(compound, names, 0);
}

}  // namespace qm::css
