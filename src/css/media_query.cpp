#include "css/media_query.h"

#include "css/condition_grammar.h"
#include "css/scanner.h"

namespace qm::css {

namespace {

bool all_ident_bytes(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!is_condition_ident_byte(static_cast<unsigned char>(c))) return false;
    return true;
}

// A feature name: identifier bytes only, and not starting like a number, so that a value such
// as "700px" on the left of "(700px > width)" is not taken for the name.
bool is_feature_name(std::string_view text) { return all_ident_bytes(text) && starts_css_identifier(text, 0); }

struct MediaCounts {
    std::uint64_t matched = 0;
    std::uint64_t unmatched = 0;
    std::uint64_t unsupported = 0;
};

bool report(CssEventSink* sink, const MediaCounts& counts, bool result) {
    if (sink != nullptr) {
        sink->add_count("css.media.matched", counts.matched);
        sink->add_count("css.media.unmatched", counts.unmatched);
        sink->add_count("css.media.unsupported", counts.unsupported);
    }
    return result;
}

// The query text after a leading "not" or "only", as both the evaluator and the print scan read it.
struct QueryPrefix {
    std::string_view rest;
    bool negated = false;
    bool only = false;
};

QueryPrefix strip_query_prefix(std::string_view query) {
    if (keyword_at(query, 0, "not")) {
        const std::string_view rest = trim_unicode_start(query.substr(3));
        // "not (" belongs to a condition, not to the query.
        if (!rest.empty() && rest.front() == '(') return {query, false, false};
        return {rest, true, false};
    }
    if (keyword_at(query, 0, "only")) return {trim_unicode_start(query.substr(4)), false, true};
    return {query, false, false};
}

// A media condition: a leaf is a feature expression, with or without its parentheses; "or"
// stops at the first piece that is not false.
struct MediaLanguage {
    const MediaEnvironment& env;

    ConditionOutcome invalid() const { return ConditionOutcome::Unsupported; }

    template <class Read>
    ConditionOutcome any_of(std::span<const std::string_view> pieces, const Read& read) const {
        for (const std::string_view piece : pieces) {
            const ConditionOutcome r = read(piece);
            if (r != ConditionOutcome::False) return r;
        }
        return ConditionOutcome::False;
    }

    template <class Read>
    ConditionOutcome all_of(std::span<const std::string_view> pieces, const Read& read) const {
        return all_true(pieces, read);
    }

    ConditionOutcome negated(ConditionOutcome r) const { return negate_outcome(r); }
    std::optional<ConditionOutcome> call_form(std::string_view) const { return std::nullopt; }
    ConditionOutcome unparenthesised(std::string_view term) const {
        return evaluate_media_feature(trim_white_space(term), env);
    }
    bool nested_call_form(std::string_view) const { return false; }
    ConditionOutcome feature(std::string_view inner) const { return evaluate_media_feature(inner, env); }
};

}  // namespace

bool evaluate_media_query_list(std::string_view prelude, const MediaEnvironment& env, CssEventSink* sink) {
    MediaCounts counts;
    // Without a page size there is nothing to test against.
    if (env.width.raw() == 0 && env.height.raw() == 0) return report(sink, counts, true);
    auto split = split_css_top_level(prelude, ',');
    if (split.is_err()) {
        counts.unsupported = 1;
        return report(sink, counts, false);
    }
    const std::vector<std::string>& queries = split.value();
    bool all_empty = true;
    for (const auto& q : queries)
        if (!trim_white_space(q).empty()) all_empty = false;
    if (all_empty) return report(sink, counts, true);

    for (const auto& raw : queries) {
        const std::string_view query = trim_white_space(raw);
        if (query.empty()) {
            ++counts.unsupported;
            continue;
        }
        const QueryPrefix prefix = strip_query_prefix(query);
        std::string_view rest = prefix.rest;
        std::string_view condition;
        bool type_passes = true;
        if ((!rest.empty() && rest.front() == '(') || keyword_at(rest, 0, "not")) {
            if (prefix.only) {
                ++counts.unsupported;
                continue;
            }
            condition = rest;
        } else {
            const auto type = leading_identifier(rest);
            if (!type) {
                ++counts.unsupported;
                continue;
            }
            const std::string_view after = trim_unicode_start(rest.substr(type->size()));
            if (!after.empty()) {
                if (!keyword_at(after, 0, "and")) {
                    ++counts.unsupported;
                    continue;
                }
                condition = trim_unicode_start(after.substr(3));
            }
            if (eq_ignore_ascii_case(*type, "all") || eq_ignore_ascii_case(*type, "print")) {
                type_passes = true;
            } else if (eq_ignore_ascii_case(*type, "screen")) {
                type_passes = !env.print_rules_present;
            } else {
                type_passes = false;
            }
        }
        ConditionOutcome result = ConditionOutcome::False;
        if (type_passes) {
            result = trim_white_space(condition).empty() ? ConditionOutcome::True
                                                     : evaluate_media_condition(condition, env, 0);
            if (result == ConditionOutcome::Unsupported) {
                ++counts.unsupported;
                continue;
            }
        }
        const bool holds = prefix.negated ? result == ConditionOutcome::False : result == ConditionOutcome::True;
        if (holds) {
            counts.matched = 1;
            return report(sink, counts, true);
        }
        ++counts.unmatched;
    }
    return report(sink, counts, false);
}

bool has_print_media_rule(std::span<const CssRule> rules) {
    for (const auto& rule : rules) {
        if (rule.kind != CssRuleKind::AtRule) continue;
        if (rule.at_rule->name == "media") {
            auto split = split_css_top_level(rule.at_rule->prelude, ',');
            if (split.is_ok()) {
                for (const auto& raw : split.value()) {
                    const QueryPrefix prefix = strip_query_prefix(trim_white_space(raw));
                    const auto type = leading_identifier(prefix.rest);
                    if (type && eq_ignore_ascii_case(*type, "print")) return true;
                }
            }
        }
        if (rule.at_rule->block.kind == AtRuleBlockKind::Rules && has_print_media_rule(rule.at_rule->block.rules)) return true;
    }
    return false;
}

ConditionOutcome evaluate_media_condition(std::string_view text, const MediaEnvironment& env, std::uint32_t depth) {
    return read_condition(text, depth, MediaLanguage{env});
}

ConditionOutcome evaluate_media_feature(std::string_view text, const MediaEnvironment& env) {
    using enum ConditionOutcome;
    const TopLevelColon colon = find_top_level_colon(text);
    if (colon.kind == TopLevelColon::Kind::Unbalanced) return Unsupported;
    if (colon.kind == TopLevelColon::Kind::Found) {
        std::string name = ascii_lowercase(trim_white_space(text.substr(0, colon.pos)));
        const std::string_view value = trim_white_space(text.substr(colon.pos + 1));
        ComparisonOp op = ComparisonOp::Equal;
        std::string_view lookup = name;
        if (name.size() > 3 && name.starts_with("min-")) {
            op = ComparisonOp::GreaterEqual;
            lookup.remove_prefix(4);
        } else if (name.size() > 3 && name.starts_with("max-")) {
            op = ComparisonOp::LessEqual;
            lookup.remove_prefix(4);
        }
        return evaluate_media_feature_value(lookup, op, value, env);
    }

    const auto ops = find_range_operators(text);
    if (!ops) return Unsupported;
    if (ops->empty()) return media_feature_boolean_value(ascii_lowercase(trim_white_space(text)));
    if (ops->size() == 1) {
        const RangeOperator& op = ops->front();
        const std::string_view left = trim_white_space(text.substr(0, op.pos));
        const std::string_view right = trim_white_space(text.substr(op.pos + op.length));
        if (is_feature_name(left)) return evaluate_media_feature_value(left, op.op, right, env);
        if (is_feature_name(right)) return evaluate_media_feature_value(right, mirror_comparison(op.op), left, env);
        return Unsupported;
    }
    if (ops->size() == 2) {
        const RangeOperator& first = (*ops)[0];
        const RangeOperator& second = (*ops)[1];
        const std::string_view low = trim_white_space(text.substr(0, first.pos));
        const std::size_t mid_start = first.pos + first.length;
        const std::string_view name = trim_white_space(text.substr(mid_start, second.pos - mid_start));
        const std::string_view high = trim_white_space(text.substr(second.pos + second.length));
        if (!all_ident_bytes(name)) return Unsupported;
        const ConditionOutcome a = evaluate_media_feature_value(name, mirror_comparison(first.op), low, env);
        if (a == Unsupported) return Unsupported;
        const ConditionOutcome b = evaluate_media_feature_value(name, second.op, high, env);
        if (b == Unsupported) return Unsupported;
        return (a == True && b == True) ? True : False;
    }
    return Unsupported;
}

std::optional<std::vector<RangeOperator>> find_range_operators(std::string_view text) {
    static constexpr ByteSet kStops(")]}<>=");
    std::vector<RangeOperator> ops;
    const std::size_t n = text.size();
    std::size_t after_last = 0;  // just past the last operator read
    ComponentScanner scanner(text, 0, kStops);
    TopLevelByte found = scanner.next();
    for (; found.kind == TopLevelByte::Kind::Found; found = scanner.next()) {
        const std::size_t i = found.pos;
        if (i < after_last) continue;
        const char c = text[i];
        const bool eq_next = i + 1 < n && text[i + 1] == '=';
        if (c == '<' || c == '>') {
            const bool less = c == '<';
            const ComparisonOp op = less ? (eq_next ? ComparisonOp::LessEqual : ComparisonOp::Less)
                                         : (eq_next ? ComparisonOp::GreaterEqual : ComparisonOp::Greater);
            ops.push_back(RangeOperator{i, op, static_cast<std::uint8_t>(eq_next ? 2 : 1)});
            after_last = i + (eq_next ? 2 : 1);
        } else if (c == '=') {
            if (eq_next) return std::nullopt;
            ops.push_back(RangeOperator{i, ComparisonOp::Equal, 1});
        } else {
            return std::nullopt;  // a closing bracket with no opener
        }
    }
    if (found.kind != TopLevelByte::Kind::End || !scanner.at_top()) return std::nullopt;
    return ops;
}

}  // namespace qm::css
