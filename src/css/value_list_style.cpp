#include "css/value_list_style.h"

#include <string>

#include "base/keyword_text.h"
#include "css/declarations.h"
#include "css/value_keywords.h"

namespace qm::css {
namespace {

using ListKind = ListStyleKind;

struct ListKeyword {
    std::string_view text;
    ListKind kind;
};

constexpr ListKeyword kKeywords[] = {
    {"none", ListKind::None}, {"disc", ListKind::Disc}, {"circle", ListKind::Circle}, {"square", ListKind::Square},
    {"decimal", ListKind::Decimal}, {"decimal-leading-zero", ListKind::DecimalLeadingZero},
    {"arabic-indic", ListKind::ArabicIndic}, {"armenian", ListKind::Armenian},
    {"upper-armenian", ListKind::Armenian}, {"bengali", ListKind::Bengali}, {"cambodian", ListKind::Cambodian},
    {"khmer", ListKind::Cambodian}, {"cjk-decimal", ListKind::CjkDecimal},
    {"cjk-earthly-branch", ListKind::CjkEarthlyBranch}, {"cjk-heavenly-stem", ListKind::CjkHeavenlyStem},
    {"devanagari", ListKind::Devanagari}, {"ethiopic-numeric", ListKind::EthiopicNumeric},
    {"georgian", ListKind::Georgian}, {"gujarati", ListKind::Gujarati}, {"gurmukhi", ListKind::Gurmukhi},
    {"hebrew", ListKind::Hebrew}, {"japanese-informal", ListKind::JapaneseInformal},
    {"japanese-formal", ListKind::JapaneseFormal}, {"kannada", ListKind::Kannada},
    {"korean-hangul-formal", ListKind::KoreanHangulFormal},
    {"korean-hanja-informal", ListKind::KoreanHanjaInformal}, {"korean-hanja-formal", ListKind::KoreanHanjaFormal},
    {"lao", ListKind::Lao}, {"lower-armenian", ListKind::LowerArmenian}, {"malayalam", ListKind::Malayalam},
    {"mongolian", ListKind::Mongolian}, {"myanmar", ListKind::Myanmar}, {"oriya", ListKind::Oriya},
    {"persian", ListKind::Persian}, {"simp-chinese-informal", ListKind::SimpChineseInformal},
    {"simp-chinese-formal", ListKind::SimpChineseFormal}, {"tamil", ListKind::Tamil}, {"telugu", ListKind::Telugu},
    {"thai", ListKind::Thai}, {"tibetan", ListKind::Tibetan},
    {"trad-chinese-informal", ListKind::TradChineseInformal}, {"cjk-ideographic", ListKind::TradChineseInformal},
    {"trad-chinese-formal", ListKind::TradChineseFormal}, {"lower-roman", ListKind::LowerRoman},
    {"upper-roman", ListKind::UpperRoman}, {"lower-alpha", ListKind::LowerAlpha},
    {"lower-latin", ListKind::LowerAlpha}, {"upper-alpha", ListKind::UpperAlpha},
    {"upper-latin", ListKind::UpperAlpha}, {"lower-greek", ListKind::LowerGreek}, {"hiragana", ListKind::Hiragana},
    {"hiragana-iroha", ListKind::HiraganaIroha}, {"katakana", ListKind::Katakana},
    {"katakana-iroha", ListKind::KatakanaIroha}, {"disclosure-open", ListKind::DisclosureOpen},
    {"disclosure-closed", ListKind::DisclosureClosed},
};

}  // namespace

std::optional<AnonymousListStyleSymbols> parse_symbols_function(std::string_view args) {
    auto tokens = tokenize_css_value(args);
    if (!tokens) return std::nullopt;
    AnonymousListStyleSymbols out;
    out.pad_symbol = "0";
    std::size_t first = 0;
    if (!tokens->empty() && (*tokens)[0].kind == ValueTokenKind::Ident) {
        std::string k = ascii_lowercase((*tokens)[0].text);
        if (k == "cyclic") out.system = CounterSystem::Cyclic;
        else if (k == "numeric") out.system = CounterSystem::Numeric;
        else if (k == "alphabetic") out.system = CounterSystem::Alphabetic;
        else if (k == "symbolic") out.system = CounterSystem::Symbolic;
        else if (k == "fixed") out.system = CounterSystem::Fixed;
        else return std::nullopt;
        first = 1;
    }
    for (std::size_t i = first; i < tokens->size(); ++i) {
        if ((*tokens)[i].kind != ValueTokenKind::String) return std::nullopt;
        out.symbols.push_back((*tokens)[i].text);
    }
    if (out.symbols.empty()) return std::nullopt;
    bool needs_two = out.system == CounterSystem::Numeric || out.system == CounterSystem::Alphabetic;
    if (needs_two && out.symbols.size() < 2) return std::nullopt;
    return out;
}

std::optional<ListStyleType> parse_list_style_type(std::string_view text) {
    auto tokens = tokenize_css_value(text);
    if (!tokens || tokens->size() != 1) return std::nullopt;
    const ValueToken& t = (*tokens)[0];
    switch (t.kind) {
        case ValueTokenKind::Ident: {
            std::string lower = ascii_lowercase(t.text);
            for (const auto& k : kKeywords) {
                if (lower != k.text) continue;
                // A rule may redefine either name of a kind that has two, so the second is kept.
                std::optional<std::string> second_name;
                if (const auto first = predefined_list_style_name(k.kind); first && *first != k.text)
                    second_name = std::string(k.text);
                return ListStyleType{k.kind, std::move(second_name), std::nullopt};
            }
            if (!is_custom_ident(t.text)) return std::nullopt;
            return ListStyleType{ListKind::CustomCounterStyleName, t.text, std::nullopt};
        }
        case ValueTokenKind::String:
            return ListStyleType{ListKind::CustomString, t.text, std::nullopt};
        case ValueTokenKind::Function: {
            if (ascii_lowercase(t.text) != "symbols") return std::nullopt;
            auto symbols = parse_symbols_function(t.arguments);
            if (!symbols) return std::nullopt;
            return ListStyleType{ListKind::AnonymousSymbols, std::nullopt, std::move(*symbols)};
        }
        default:
            return std::nullopt;
    }
}

std::optional<std::string_view> predefined_list_style_name(ListStyleKind kind) {
    if (kind == ListKind::None) return std::nullopt;
    for (const auto& k : kKeywords)
        if (k.kind == kind) return k.text;
    return std::nullopt;
}

std::optional<ListStyleType> parse_counter_style_argument(std::string_view text) {
    std::string_view t = trim_white_space(text);
    if (t.empty()) return std::nullopt;
    return parse_list_style_type(t);
}

}  // namespace qm::css
