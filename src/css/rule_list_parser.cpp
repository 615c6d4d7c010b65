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

// The first top-level ";" or "{" from `from`. A comment left open runs to the end of the text
// (the error is recorded): the result is then OpenComment at its "/*", and no terminator.
CssResult<TopLevelByte> find_prelude_end(std::string_view text, std::size_t from, std::size_t base,
                                         CssParseLimits& limits) {
    // Braces do not nest in a prelude: the first top-level one opens the block.
    const TopLevelByte end = find_top_level_byte(text, from, kSemicolonOrOpenBrace, false);
    if (end.kind == TopLevelByte::Kind::OpenString) return make_err(css_error("unterminated string", base + text.size()));
    if (end.kind == TopLevelByte::Kind::OpenComment)
        limits.record_recovered(css_error("unterminated comment", base + end.pos));
    return end;
}

// The block whose open brace is at `open`. The end of the text closes a block still open, and
// a comment still open is dropped (CSS Syntax §5.4.8); both are recorded as recovered errors.
BlockEnd read_block(std::string_view text, std::size_t open, std::size_t base, CssParseLimits& limits) {
    const TopLevelByte close = find_block_close(text, open);
    if (close.kind == TopLevelByte::Kind::Found)
        return BlockEnd{text.substr(open + 1, close.pos - open - 1), open + 1, close.pos + 1};
    limits.record_recovered(css_error("unterminated block", base + open));
    if (close.kind == TopLevelByte::Kind::OpenComment)
        limits.record_recovered(css_error("unterminated comment", base + close.pos));
    // An open string stays in the content, where the block's own reader refuses it.
    return BlockEnd{text.substr(open + 1, close.pos - open - 1), open + 1, text.size()};
}

CssResult<Statement> read_style_rule(std::string_view text, std::size_t p, std::size_t base,
                                     CssParseLimits& limits) {
    const TopLevelByte prelude_end = TRY(find_prelude_end(text, p, base, limits));
    // Trailing text without a block is ignored.
    if (prelude_end.kind != TopLevelByte::Kind::Found) return Statement{text.size(), std::nullopt};
    if (text[prelude_end.pos] == ';') return Statement{prelude_end.pos + 1, std::nullopt};
    std::string selector = TRY(clean_css_text(text.substr(p, prelude_end.pos - p), base + p));
    const BlockEnd block = read_block(text, prelude_end.pos, base, limits);
    if (selector.empty()) return Statement{block.next, std::nullopt};
    CssRule rule;
    rule.kind = CssRuleKind::Style;
    rule.selector_text = std::move(selector);
    rule.declarations = PackedDeclarations(TRY(parse_declaration_block(block.content, base + block.content_start, limits)));
    return Statement{block.next, std::move(rule)};
}

CssRule at_rule(std::string name) {
    CssRule rule;
    rule.kind = CssRuleKind::AtRule;
    rule.at_rule = std::make_unique<AtRuleParts>();
    rule.at_rule->name = std::move(name);
    return rule;
}

// The nested at-rules of an @page block (@top-left { ... }, @footnote { ... }), each with its
// declarations; nested blocks that are not at-rules are dropped.
CssResult<std::vector<CssRule>> read_page_margin_rules(const std::vector<NestedBlock>& nested, CssParseLimits& limits) {
    std::vector<CssRule> rules;
    for (const NestedBlock& block : nested) {
        const std::string prelude = TRY(clean_css_text(block.prelude, block.prelude_base));
        if (prelude.size() < 2 || prelude.front() != '@') continue;
        std::size_t name_end = 1;
        while (name_end < prelude.size() && is_css_ident_byte(static_cast<unsigned char>(prelude[name_end]))) ++name_end;
        if (name_end == 1) continue;
        CssRule rule = at_rule(ascii_lowercase(std::string_view(prelude).substr(1, name_end - 1)));
        AtRuleParts& parts = *rule.at_rule;
        parts.prelude = std::string(trim_white_space(std::string_view(prelude).substr(name_end)));
        parts.block.kind = AtRuleBlockKind::Declarations;
        parts.block.declarations = TRY(parse_declaration_block(block.content, block.content_base, limits));
        if (limits.rules != UINT32_MAX) ++limits.rules;
        if (limits.rules > kMaxRulesPerParse) return make_err(css_error("rule limit exceeded", block.content_base));
        rules.push_back(std::move(rule));
    }
    return rules;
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
        const TopLevelByte end = TRY(find_prelude_end(text, p + 1, base, limits));
        if (end.kind != TopLevelByte::Kind::Found) return Statement{n, std::nullopt};
        if (text[end.pos] == ';') return Statement{end.pos + 1, std::nullopt};
        return Statement{read_block(text, end.pos, base, limits).next, std::nullopt};
    }
    CssRule rule = at_rule(ascii_lowercase(TRY(clean_css_text(text.substr(p + 1, i - p - 1), base + p + 1))));
    AtRuleParts& parts = *rule.at_rule;
    const TopLevelByte end = TRY(find_prelude_end(text, i, base, limits));
    // Without a terminator the prelude runs to the end of the text, or to a comment left open there.
    parts.prelude = TRY(clean_css_text(text.substr(i, end.pos - i), base + i));
    if (end.kind != TopLevelByte::Kind::Found) return Statement{n, std::move(rule)};
    if (text[end.pos] == ';') return Statement{end.pos + 1, std::move(rule)};
    const BlockEnd block = read_block(text, end.pos, base, limits);
    const std::size_t content_base = base + block.content_start;
    if (is_nested_rules_at_rule(parts.name)) {
        parts.block.kind = AtRuleBlockKind::Rules;
        parts.block.rules = TRY(parse_css_rules(block.content, content_base, depth + 1, limits));
    } else if (parts.name == "page") {
        parts.block.kind = AtRuleBlockKind::Declarations;
        std::vector<NestedBlock> nested;
        parts.block.declarations = TRY(parse_declaration_block(block.content, content_base, limits, nested));
        parts.block.rules = TRY(read_page_margin_rules(nested, limits));
    } else if (is_declaration_at_rule(parts.name)) {
        parts.block.kind = AtRuleBlockKind::Declarations;
        parts.block.declarations = TRY(parse_declaration_block(block.content, content_base, limits));
    } else {
        parts.block.kind = AtRuleBlockKind::RawText;
        parts.block.raw_text = TRY(clean_css_text(block.content, content_base));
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
            } else if (depth == 0 && (text.substr(pos).starts_with("<!--") || text.substr(pos).starts_with("-->"))) {
                // CDO and CDC are skipped at the top level of a stylesheet (CSS Syntax §5.4.1).
                pos += text[pos] == '<' ? 4 : 3;
            } else if (c == '/' && pos + 1 < n && text[pos + 1] == '*') {
                const std::size_t close = find_comment_close(text, pos);
                if (close == std::string_view::npos) {
                    limits.record_recovered(css_error("unterminated comment", base + pos));
                    return rules;
                }
                pos = close + 2;
            } else {
                break;
            }
        }
        if (pos >= n) return rules;
        if (text[pos] == '}') {
            // A "}" that closes nothing is skipped (CSS Syntax §5.4.1).
            limits.record_recovered(css_error("unexpected closing brace", base + pos));
            ++pos;
            continue;
        }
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
    if (text.size() > CSS_MAX_INPUT_BYTES) {
        if (sink != nullptr) sink->stylesheet_rejected(input_too_large_error());
        return {};
    }
    CssParseLimits limits;
    auto parsed = parse_css_rules(text, 0, 0, limits);
    if (sink != nullptr) {
        for (const CssSyntaxError& error : limits.recovered_errors) sink->syntax_error_recovered(error);
        if (parsed.is_err()) sink->stylesheet_rejected(parsed.error());
    }
    if (parsed.is_err()) return {};
    return std::move(parsed).value();
}

}  // namespace qm::css
