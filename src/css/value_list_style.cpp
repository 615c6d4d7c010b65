#include "css/value_list_style.h"

#include <string>

#include "base/keyword_text.h"
#include "css/declarations.h"
#include "css/value_keywords.h"

namespace qm::css {
namespace {

using K = ListStyleKind;

struct ListKeyword {
    std::string_view text;
    K kind;
};

constexpr ListKeyword kKeywords[] = {
    {"none", K::None}, {"disc", K::Disc}, {"circle", K::Circle}, {"square", K::Square}, {"decimal", K::Decimal},
    {"decimal-leading-zero", K::DecimalLeadingZero}, {"arabic-indic", K::ArabicIndic}, {"armenian", K::Armenian},
    {"upper-armenian", K::Armenian}, {"bengali", K::Bengali}, {"cambodian", K::Cambodian}, {"khmer", K::Cambodian},
    {"cjk-decimal", K::CjkDecimal}, {"cjk-earthly-branch", K::CjkEarthlyBranch},
    {"cjk-heavenly-stem", K::CjkHeavenlyStem}, {"devanagari", K::Devanagari},
    {"ethiopic-numeric", K::EthiopicNumeric}, {"georgian", K::Georgian}, {"gujarati", K::Gujarati},
    {"gurmukhi", K::Gurmukhi}, {"hebrew", K::Hebrew}, {"japanese-informal", K::JapaneseInformal},
    {"japanese-formal", K::JapaneseFormal}, {"kannada", K::Kannada},
    {"korean-hangul-formal", K::KoreanHangulFormal}, {"korean-hanja-informal", K::KoreanHanjaInformal},
    {"korean-hanja-formal", K::KoreanHanjaFormal}, {"lao", K::Lao}, {"lower-armenian", K::LowerArmenian},
    {"malayalam", K::Malayalam}, {"mongolian", K::Mongolian}, {"myanmar", K::Myanmar}, {"oriya", K::Oriya},
    {"persian", K::Persian}, {"simp-chinese-informal", K::SimpChineseInformal},
    {"simp-chinese-formal", K::SimpChineseFormal}, {"tamil", K::Tamil}, {"telugu", K::Telugu}, {"thai", K::Thai},
    {"tibetan", K::Tibetan}, {"trad-chinese-informal", K::TradChineseInformal},
    {"cjk-ideographic", K::TradChineseInformal}, {"trad-chinese-formal", K::TradChineseFormal},
    {"lower-roman", K::LowerRoman}, {"upper-roman", K::UpperRoman}, {"lower-alpha", K::LowerAlpha},
    {"lower-latin", K::LowerAlpha}, {"upper-alpha", K::UpperAlpha}, {"upper-latin", K::UpperAlpha},
    {"lower-greek", K::LowerGreek}, {"hiragana", K::Hiragana}, {"hiragana-iroha", K::HiraganaIroha},
    {"katakana", K::Katakana}, {"katakana-iroha", K::KatakanaIroha}, {"disclosure-open", K::DisclosureOpen},
    {"disclosure-closed", K::DisclosureClosed},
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
            for (const auto& k : kKeywords)
                if (lower == k.text) return ListStyleType{k.kind, std::nullopt, std::nullopt};
            if (!is_custom_ident(t.text)) return std::nullopt;
            return ListStyleType{K::CustomCounterStyleName, t.text, std::nullopt};
        }
        case ValueTokenKind::String:
            return ListStyleType{K::CustomString, t.text, std::nullopt};
        case ValueTokenKind::Function: {
            if (ascii_lowercase(t.text) != "symbols") return std::nullopt;
            auto symbols = parse_symbols_function(t.arguments);
            if (!symbols) return std::nullopt;
            return ListStyleType{K::AnonymousSymbols, std::nullopt, std::move(*symbols)};
        }
        default:
            return std::nullopt;
    }
}

std::optional<ListStyleType> parse_counter_style_argument(std::string_view text) {
    std::string_view t = trim_white_space(text);
    if (t.empty()) return std::nullopt;
    return parse_list_style_type(t);
}

}  // namespace qm::css
