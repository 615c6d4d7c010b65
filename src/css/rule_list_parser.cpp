#include "css/rule_list_parser.h"

#include <optional>
#include <utility>

namespace qm::css {

bool is_nested_rules_at_rule(std::string_view name) {
    return name == "media" || name == "layer" || name == "scope" || name == "supports" || name == "container" ||
           name == "starting-style";
}

bool is_declaration_at_rule(std::string_view name) {
    return name == "page" || name == "property" || name == "counter-style" || name == "view-transition" ||
           name == "font-face";
}

namespace {

struct Statement {
    std::size_t end = 0;
    std::optional<CssRule> rule;
};

CssResult<Statement> read_style_rule(std::string_view text, std::size_t p, std::size_t base,
                                     CssParseLimits& limits) {
    const auto prelude_end = TRY(find_css_prelude_end(text, p, base));
    if (!prelude_end) return Statement{text.size(), std::nullopt};  // trailing text without a block
    if (prelude_end->terminator == ';') return Statement{prelude_end->pos + 1, std::nullopt};
    std::string selector = TRY(clean_css_text(text.substr(p, prelude_end->pos - p), base + p));
    const BlockEnd block = TRY(find_css_block_end(text, prelude_end->pos, base));
    if (selector.empty()) return Statement{block.next, std::nullopt};
    CssRule rule;
    rule.kind = CssRuleKind::Style;
    rule.selector_text = std::move(selector);
    rule.declarations = TRY(parse_declaration_block(block.content, base + block.content_start, limits));
    return Statement{block.next, std::move(rule)};
}

CssResult<Statement> read_at_rule(std::string_view text, std::size_t p, std::size_t base, std::uint32_t depth,
                                  CssParseLimits& limits) {
    const std::size_t n = text.size();
    std::size_t i = p + 1;
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\\') {
            i = skip_css_escape(text, i);
        } else if (is_css_ident_byte(c)) {
            ++i;
        } else {
            break;
        }
    }
    if (i == p + 1) {
        // "@" without a name: skip the statement.
        const auto end = TRY(find_css_prelude_end(text, p + 1, base));
        if (!end) return Statement{n, std::nullopt};
        if (end->terminator == ';') return Statement{end->pos + 1, std::nullopt};
        const BlockEnd block = TRY(find_css_block_end(text, end->pos, base));
        return Statement{block.next, std::nullopt};
    }
    CssRule rule;
    rule.kind = CssRuleKind::AtRule;
    rule.name = ascii_lowercase(TRY(clean_css_text(text.substr(p + 1, i - p - 1), base + p + 1)));
    const auto end = TRY(find_css_prelude_end(text, i, base));
    if (!end) {
        rule.prelude = TRY(clean_css_text(text.substr(i), base + i));
        return Statement{n, std::move(rule)};
    }
    rule.prelude = TRY(clean_css_text(text.substr(i, end->pos - i), base + i));
    if (end->terminator == ';') return Statement{end->pos + 1, std::move(rule)};
    const BlockEnd block = TRY(find_css_block_end(text, end->pos, base));
    const std::size_t content_base = base + block.content_start;
    if (is_nested_rules_at_rule(rule.name)) {
        rule.block.kind = AtRuleBlockKind::Rules;
        rule.block.rules = TRY(parse_css_rules(block.content, content_base, depth + 1, limits));
    } else if (is_declaration_at_rule(rule.name)) {
        rule.block.kind = AtRuleBlockKind::Declarations;
        rule.block.declarations = TRY(parse_declaration_block(block.content, content_base, limits));
    } else {
        rule.block.kind = AtRuleBlockKind::RawText;
        rule.block.raw_text = TRY(clean_css_text(block.content, content_base));
    }
    return Statement{block.next, std::move(rule)};
}

}  // namespace

CssResult<std::vector<CssRule>> parse_css_rules(std::string_view text) {
    if (text.size() > CSS_MAX_INPUT_BYTES) return make_err(input_too_large_error());
    CssParseLimits limits;
    return parse_css_rules(text, 0, 0, limits);
}

CssResult<std::vector<CssRule>> parse_css_rules(std::string_view text, std::size_t base, std::uint32_t depth,
                                                CssParseLimits& limits) {
    if (depth > kMaxAtRuleNesting) return make_err(css_error("at-rule nesting limit exceeded", base));
    std::vector<CssRule> rules;
    const std::size_t n = text.size();
    std::size_t pos = 0;
    for (;;) {
        // Whitespace and comments between statements.
        while (pos < n) {
            const auto c = static_cast<unsigned char>(text[pos]);
            if (is_css_whitespace(c)) {
                ++pos;
            } else if (c == '/' && pos + 1 < n && text[pos + 1] == '*') {
                const std::size_t close = find_comment_close(text, pos);
                if (close == std::string_view::npos)
                    return make_err(css_error("unterminated comment", base + pos));
                pos = close + 2;
            } else {
                break;
            }
        }
        if (pos >= n) return rules;
        if (text[pos] == '}') return make_err(css_error("unexpected closing brace", base + pos));
        Statement statement = text[pos] == '@' ? TRY(read_at_rule(text, pos, base, depth, limits))
                                                     : TRY(read_style_rule(text, pos, base, limits));
        if (statement.end <= pos) return make_err(css_error("parser made no forward progress", base + pos));
        if (statement.rule) {
            if (limits.rules != UINT32_MAX) ++limits.rules;
            if (limits.rules > kMaxRulesPerParse)
                return make_err(css_error("rule limit exceeded", base + statement.end));
            rules.push_back(std::move(*statement.rule));
        }
        pos = statement.end;
    }
}

std::vector<CssRule> parse_css_rules_reporting(std::string_view text, CssEventSink* sink) {
    auto parsed = parse_css_rules(text);
    if (parsed.is_ok()) return std::move(parsed).value();
    if (sink != nullptr) sink->stylesheet_rejected(parsed.error());
    return {};
}

}  // namespace qm::css
