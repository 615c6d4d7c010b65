#include "style/counter_styles.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/numeric.h"
#include "base/utf8.h"
#include "css/value_list_style.h"

namespace qm::style {
namespace {

using css::ListStyleKind;

// The symbol tables of CSS Counter Styles 3, section 6 and 7.
constexpr std::array<std::string_view, 10> kArabicIndicDigits = {"٠", "١", "٢", "٣", "٤", "٥", "٦", "٧", "٨", "٩"};
constexpr std::array<std::string_view, 10> kBengaliDigits = {"০", "১", "২", "৩", "৪", "৫", "৬", "৭", "৮", "৯"};
constexpr std::array<std::string_view, 10> kCambodianDigits = {"០", "១", "២", "៣", "៤", "៥", "៦", "៧", "៨", "៩"};
constexpr std::array<std::string_view, 10> kDevanagariDigits = {"०", "१", "२", "३", "४", "५", "६", "७", "८", "९"};
constexpr std::array<std::string_view, 10> kGujaratiDigits = {"૦", "૧", "૨", "૩", "૪", "૫", "૬", "૭", "૮", "૯"};
constexpr std::array<std::string_view, 10> kGurmukhiDigits = {"੦", "੧", "੨", "੩", "੪", "੫", "੬", "੭", "੮", "੯"};
constexpr std::array<std::string_view, 10> kKannadaDigits = {"೦", "೧", "೨", "೩", "೪", "೫", "೬", "೭", "೮", "೯"};
constexpr std::array<std::string_view, 10> kLaoDigits = {"໐", "໑", "໒", "໓", "໔", "໕", "໖", "໗", "໘", "໙"};
constexpr std::array<std::string_view, 10> kMalayalamDigits = {"൦", "൧", "൨", "൩", "൪", "൫", "൬", "൭", "൮", "൯"};
constexpr std::array<std::string_view, 10> kMongolianDigits = {"᠐", "᠑", "᠒", "᠓", "᠔", "᠕", "᠖", "᠗", "᠘", "᠙"};
constexpr std::array<std::string_view, 10> kMyanmarDigits = {"၀", "၁", "၂", "၃", "၄", "၅", "၆", "၇", "၈", "၉"};
constexpr std::array<std::string_view, 10> kOriyaDigits = {"୦", "୧", "୨", "୩", "୪", "୫", "୬", "୭", "୮", "୯"};
constexpr std::array<std::string_view, 10> kPersianDigits = {"۰", "۱", "۲", "۳", "۴", "۵", "۶", "۷", "۸", "۹"};
constexpr std::array<std::string_view, 10> kTamilDigits = {"௦", "௧", "௨", "௩", "௪", "௫", "௬", "௭", "௮", "௯"};
constexpr std::array<std::string_view, 10> kTeluguDigits = {"౦", "౧", "౨", "౩", "౪", "౫", "౬", "౭", "౮", "౯"};
constexpr std::array<std::string_view, 10> kThaiDigits = {"๐", "๑", "๒", "๓", "๔", "๕", "๖", "๗", "๘", "๙"};
constexpr std::array<std::string_view, 10> kTibetanDigits = {"༠", "༡", "༢", "༣", "༤", "༥", "༦", "༧", "༨", "༩"};
constexpr std::array<std::string_view, 10> kCjkDecimalDigits = {"〇", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
constexpr AdditiveSymbol kUpperArmenian[] = {
    {9000, "Ք"},
    {8000, "Փ"},
    {7000, "Ւ"},
    {6000, "Ց"},
    {5000, "Ր"},
    {4000, "Տ"},
    {3000, "Վ"},
    {2000, "Ս"},
    {1000, "Ռ"},
    {900, "Ջ"},
    {800, "Պ"},
    {700, "Չ"},
    {600, "Ո"},
    {500, "Շ"},
    {400, "Ն"},
    {300, "Յ"},
    {200, "Մ"},
    {100, "Ճ"},
    {90, "Ղ"},
    {80, "Ձ"},
    {70, "Հ"},
    {60, "Կ"},
    {50, "Ծ"},
    {40, "Խ"},
    {30, "Լ"},
    {20, "Ի"},
    {10, "Ժ"},
    {9, "Թ"},
    {8, "Ը"},
    {7, "Է"},
    {6, "Զ"},
    {5, "Ե"},
    {4, "Դ"},
    {3, "Գ"},
    {2, "Բ"},
    {1, "Ա"}};
constexpr AdditiveSymbol kLowerArmenian[] = {
    {9000, "ք"},
    {8000, "փ"},
    {7000, "ւ"},
    {6000, "ց"},
    {5000, "ր"},
    {4000, "տ"},
    {3000, "վ"},
    {2000, "ս"},
    {1000, "ռ"},
    {900, "ջ"},
    {800, "պ"},
    {700, "չ"},
    {600, "ո"},
    {500, "շ"},
    {400, "ն"},
    {300, "յ"},
    {200, "մ"},
    {100, "ճ"},
    {90, "ղ"},
    {80, "ձ"},
    {70, "հ"},
    {60, "կ"},
    {50, "ծ"},
    {40, "խ"},
    {30, "լ"},
    {20, "ի"},
    {10, "ժ"},
    {9, "թ"},
    {8, "ը"},
    {7, "է"},
    {6, "զ"},
    {5, "ե"},
    {4, "դ"},
    {3, "գ"},
    {2, "բ"},
    {1, "ա"}};
constexpr AdditiveSymbol kGeorgian[] = {
    {10000, "ჵ"},
    {9000, "ჰ"},
    {8000, "ჯ"},
    {7000, "ჴ"},
    {6000, "ხ"},
    {5000, "ჭ"},
    {4000, "წ"},
    {3000, "ძ"},
    {2000, "ც"},
    {1000, "ჩ"},
    {900, "შ"},
    {800, "ყ"},
    {700, "ღ"},
    {600, "ქ"},
    {500, "ფ"},
    {400, "ჳ"},
    {300, "ტ"},
    {200, "ს"},
    {100, "რ"},
    {90, "ჟ"},
    {80, "პ"},
    {70, "ო"},
    {60, "ჲ"},
    {50, "ნ"},
    {40, "მ"},
    {30, "ლ"},
    {20, "კ"},
    {10, "ი"},
    {9, "თ"},
    {8, "ჱ"},
    {7, "ზ"},
    {6, "ვ"},
    {5, "ე"},
    {4, "დ"},
    {3, "გ"},
    {2, "ბ"},
    {1, "ა"}};
constexpr AdditiveSymbol kHebrew[] = {
    {10000, "י׳"},
    {9000, "ט׳"},
    {8000, "ח׳"},
    {7000, "ז׳"},
    {6000, "ו׳"},
    {5000, "ה׳"},
    {4000, "ד׳"},
    {3000, "ג׳"},
    {2000, "ב׳"},
    {1000, "א׳"},
    {400, "ת"},
    {300, "ש"},
    {200, "ר"},
    {100, "ק"},
    {90, "צ"},
    {80, "פ"},
    {70, "ע"},
    {60, "ס"},
    {50, "נ"},
    {40, "מ"},
    {30, "ל"},
    {20, "כ"},
    {19, "יט"},
    {18, "יח"},
    {17, "יז"},
    {16, "טז"},
    {15, "טו"},
    {10, "י"},
    {9, "ט"},
    {8, "ח"},
    {7, "ז"},
    {6, "ו"},
    {5, "ה"},
    {4, "ד"},
    {3, "ג"},
    {2, "ב"},
    {1, "א"}};
constexpr AdditiveSymbol kJapaneseInformal[] = {
    {9000, "九千"},
    {8000, "八千"},
    {7000, "七千"},
    {6000, "六千"},
    {5000, "五千"},
    {4000, "四千"},
    {3000, "三千"},
    {2000, "二千"},
    {1000, "千"},
    {900, "九百"},
    {800, "八百"},
    {700, "七百"},
    {600, "六百"},
    {500, "五百"},
    {400, "四百"},
    {300, "三百"},
    {200, "二百"},
    {100, "百"},
    {90, "九十"},
    {80, "八十"},
    {70, "七十"},
    {60, "六十"},
    {50, "五十"},
    {40, "四十"},
    {30, "三十"},
    {20, "二十"},
    {10, "十"},
    {9, "九"},
    {8, "八"},
    {7, "七"},
    {6, "六"},
    {5, "五"},
    {4, "四"},
    {3, "三"},
    {2, "二"},
    {1, "一"}};
constexpr AdditiveSymbol kJapaneseFormal[] = {
    {9000, "九阡"},
    {8000, "八阡"},
    {7000, "七阡"},
    {6000, "六阡"},
    {5000, "伍阡"},
    {4000, "四阡"},
    {3000, "参阡"},
    {2000, "弐阡"},
    {1000, "壱阡"},
    {900, "九百"},
    {800, "八百"},
    {700, "七百"},
    {600, "六百"},
    {500, "伍百"},
    {400, "四百"},
    {300, "参百"},
    {200, "弐百"},
    {100, "壱百"},
    {90, "九拾"},
    {80, "八拾"},
    {70, "七拾"},
    {60, "六拾"},
    {50, "伍拾"},
    {40, "四拾"},
    {30, "参拾"},
    {20, "弐拾"},
    {10, "壱拾"},
    {9, "九"},
    {8, "八"},
    {7, "七"},
    {6, "六"},
    {5, "伍"},
    {4, "四"},
    {3, "参"},
    {2, "弐"},
    {1, "壱"}};
constexpr AdditiveSymbol kKoreanHangulFormal[] = {
    {9000, "구천"},
    {8000, "팔천"},
    {7000, "칠천"},
    {6000, "육천"},
    {5000, "오천"},
    {4000, "사천"},
    {3000, "삼천"},
    {2000, "이천"},
    {1000, "일천"},
    {900, "구백"},
    {800, "팔백"},
    {700, "칠백"},
    {600, "육백"},
    {500, "오백"},
    {400, "사백"},
    {300, "삼백"},
    {200, "이백"},
    {100, "일백"},
    {90, "구십"},
    {80, "팔십"},
    {70, "칠십"},
    {60, "육십"},
    {50, "오십"},
    {40, "사십"},
    {30, "삼십"},
    {20, "이십"},
    {10, "일십"},
    {9, "구"},
    {8, "팔"},
    {7, "칠"},
    {6, "육"},
    {5, "오"},
    {4, "사"},
    {3, "삼"},
    {2, "이"},
    {1, "일"}};
constexpr AdditiveSymbol kKoreanHanjaFormal[] = {
    {9000, "九仟"},
    {8000, "八仟"},
    {7000, "七仟"},
    {6000, "六仟"},
    {5000, "五仟"},
    {4000, "四仟"},
    {3000, "參仟"},
    {2000, "貳仟"},
    {1000, "壹仟"},
    {900, "九百"},
    {800, "八百"},
    {700, "七百"},
    {600, "六百"},
    {500, "五百"},
    {400, "四百"},
    {300, "參百"},
    {200, "貳百"},
    {100, "壹百"},
    {90, "九拾"},
    {80, "八拾"},
    {70, "七拾"},
    {60, "六拾"},
    {50, "五拾"},
    {40, "四拾"},
    {30, "參拾"},
    {20, "貳拾"},
    {10, "壹拾"},
    {9, "九"},
    {8, "八"},
    {7, "七"},
    {6, "六"},
    {5, "五"},
    {4, "四"},
    {3, "參"},
    {2, "貳"},
    {1, "壹"}};
constexpr std::string_view kLowerGreek[] = {"α", "β", "γ", "δ", "ε", "ζ", "η", "θ", "ι", "κ", "λ", "μ", "ν", "ξ", "ο", "π", "ρ", "σ", "τ", "υ", "φ", "χ", "ψ", "ω"};
constexpr std::string_view kHiragana[] = {"あ", "い", "う", "え", "お", "か", "き", "く", "け", "こ", "さ", "し", "す", "せ", "そ", "た", "ち", "つ", "て", "と", "な", "に", "ぬ", "ね", "の", "は", "ひ", "ふ", "へ", "ほ", "ま", "み", "む", "め", "も", "や", "ゆ", "よ", "ら", "り", "る", "れ", "ろ", "わ", "ゐ", "ゑ", "を", "ん"};
constexpr std::string_view kHiraganaIroha[] = {"い", "ろ", "は", "に", "ほ", "へ", "と", "ち", "り", "ぬ", "る", "を", "わ", "か", "よ", "た", "れ", "そ", "つ", "ね", "な", "ら", "む", "う", "ゐ", "の", "お", "く", "や", "ま", "け", "ふ", "こ", "え", "て", "あ", "さ", "き", "ゆ", "め", "み", "し", "ゑ", "ひ", "も", "せ", "す"};
constexpr std::string_view kKatakana[] = {"ア", "イ", "ウ", "エ", "オ", "カ", "キ", "ク", "ケ", "コ", "サ", "シ", "ス", "セ", "ソ", "タ", "チ", "ツ", "テ", "ト", "ナ", "ニ", "ヌ", "ネ", "ノ", "ハ", "ヒ", "フ", "ヘ", "ホ", "マ", "ミ", "ム", "メ", "モ", "ヤ", "ユ", "ヨ", "ラ", "リ", "ル", "レ", "ロ", "ワ", "ヰ", "ヱ", "ヲ", "ン"};
constexpr std::string_view kKatakanaIroha[] = {"イ", "ロ", "ハ", "ニ", "ホ", "ヘ", "ト", "チ", "リ", "ヌ", "ル", "ヲ", "ワ", "カ", "ヨ", "タ", "レ", "ソ", "ツ", "ネ", "ナ", "ラ", "ム", "ウ", "ヰ", "ノ", "オ", "ク", "ヤ", "マ", "ケ", "フ", "コ", "エ", "テ", "ア", "サ", "キ", "ユ", "メ", "ミ", "シ", "ヱ", "ヒ", "モ", "セ", "ス"};
constexpr std::string_view kEarthlyBranch[] = {"子", "丑", "寅", "卯", "辰", "巳", "午", "未", "申", "酉", "戌", "亥"};
constexpr std::string_view kHeavenlyStem[] = {"甲", "乙", "丙", "丁", "戊", "己", "庚", "辛", "壬", "癸"};
constexpr std::array<std::string_view, 10> kChineseInformalDigits = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
constexpr std::array<std::string_view, 4> kChineseInformalUnits = {"", "十", "百", "千"};
constexpr std::array<std::string_view, 10> kSimpChineseFormalDigits = {"零", "壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖"};
constexpr std::array<std::string_view, 4> kSimpChineseFormalUnits = {"", "拾", "佰", "仟"};
constexpr std::array<std::string_view, 10> kTradChineseFormalDigits = {"零", "壹", "貳", "參", "肆", "伍", "陸", "柒", "捌", "玖"};
constexpr std::array<std::string_view, 4> kTradChineseFormalUnits = {"", "拾", "佰", "仟"};

constexpr std::string_view kSuffix = ". ";
constexpr std::string_view kCjkSuffix = "、";

std::string decimal(std::int64_t value) { return std::to_string(value); }

// The decimal fallback of the marker forms: 0 is written as 1.
std::string decimal_at_least_one(std::uint32_t value) { return decimal(value == 0 ? 1 : value); }

std::string cjk_decimal(std::uint32_t value) { return digit_table_text(value, kCjkDecimalDigits); }

std::string leading_zero_text(std::uint64_t magnitude) {
    std::string digits = std::to_string(magnitude);
    if (digits.size() < 2) digits.insert(0, "0");
    return digits;
}

// The digit table of a digit style, or nothing for another kind.
const std::array<std::string_view, 10>* digit_table(ListStyleKind kind) {
    switch (kind) {
        case ListStyleKind::ArabicIndic: return &kArabicIndicDigits;
        case ListStyleKind::Bengali: return &kBengaliDigits;
        case ListStyleKind::Cambodian: return &kCambodianDigits;
        case ListStyleKind::CjkDecimal: return &kCjkDecimalDigits;
        case ListStyleKind::Devanagari: return &kDevanagariDigits;
        case ListStyleKind::Gujarati: return &kGujaratiDigits;
        case ListStyleKind::Gurmukhi: return &kGurmukhiDigits;
        case ListStyleKind::Kannada: return &kKannadaDigits;
        case ListStyleKind::Lao: return &kLaoDigits;
        case ListStyleKind::Malayalam: return &kMalayalamDigits;
        case ListStyleKind::Mongolian: return &kMongolianDigits;
        case ListStyleKind::Myanmar: return &kMyanmarDigits;
        case ListStyleKind::Oriya: return &kOriyaDigits;
        case ListStyleKind::Persian: return &kPersianDigits;
        case ListStyleKind::Tamil: return &kTamilDigits;
        case ListStyleKind::Telugu: return &kTeluguDigits;
        case ListStyleKind::Thai: return &kThaiDigits;
        case ListStyleKind::Tibetan: return &kTibetanDigits;
        default: return nullptr;
    }
}

struct AdditiveStyle {
    std::span<const AdditiveSymbol> table;
    std::uint32_t max;
};

std::optional<AdditiveStyle> additive_style(ListStyleKind kind) {
    switch (kind) {
        case ListStyleKind::Armenian: return AdditiveStyle{kUpperArmenian, 9999};
        case ListStyleKind::LowerArmenian: return AdditiveStyle{kLowerArmenian, 9999};
        case ListStyleKind::Georgian: return AdditiveStyle{kGeorgian, 19999};
        case ListStyleKind::Hebrew: return AdditiveStyle{kHebrew, 10999};
        default: return std::nullopt;
    }
}

std::span<const AdditiveSymbol> cjk_additive_table(ListStyleKind kind) {
    switch (kind) {
        case ListStyleKind::JapaneseFormal: return kJapaneseFormal;
        case ListStyleKind::KoreanHangulFormal: return kKoreanHangulFormal;
        case ListStyleKind::KoreanHanjaFormal: return kKoreanHanjaFormal;
        default: return kJapaneseInformal;  // shared with korean-hanja-informal
    }
}

struct ChineseStyle {
    const std::array<std::string_view, 10>& digits;
    const std::array<std::string_view, 4>& units;
    bool informal;
};

std::optional<ChineseStyle> chinese_style(ListStyleKind kind) {
    switch (kind) {
        case ListStyleKind::SimpChineseInformal:
        case ListStyleKind::TradChineseInformal:
            return ChineseStyle{kChineseInformalDigits, kChineseInformalUnits, true};
        case ListStyleKind::SimpChineseFormal:
            return ChineseStyle{kSimpChineseFormalDigits, kSimpChineseFormalUnits, false};
        case ListStyleKind::TradChineseFormal:
            return ChineseStyle{kTradChineseFormalDigits, kTradChineseFormalUnits, false};
        default: return std::nullopt;
    }
}

std::span<const std::string_view> alphabetic_symbols(ListStyleKind kind) {
    switch (kind) {
        case ListStyleKind::LowerGreek: return kLowerGreek;
        case ListStyleKind::Hiragana: return kHiragana;
        case ListStyleKind::HiraganaIroha: return kHiraganaIroha;
        case ListStyleKind::Katakana: return kKatakana;
        case ListStyleKind::KatakanaIroha: return kKatakanaIroha;
        default: return {};
    }
}

std::string_view bullet(ListStyleKind kind) {
    switch (kind) {
        case ListStyleKind::Circle: return "\u25E6";
        case ListStyleKind::Square: return "\u25A0";
        case ListStyleKind::DisclosureOpen: return "\u25BE";
        case ListStyleKind::DisclosureClosed: return "\u25B8";
        default: return "\u2022";
    }
}

bool is_bullet(ListStyleKind kind) {
    return kind == ListStyleKind::Disc || kind == ListStyleKind::Circle || kind == ListStyleKind::Square ||
           kind == ListStyleKind::DisclosureOpen || kind == ListStyleKind::DisclosureClosed;
}

bool is_cjk_additive(ListStyleKind kind) {
    return kind == ListStyleKind::JapaneseInformal || kind == ListStyleKind::JapaneseFormal ||
           kind == ListStyleKind::KoreanHangulFormal || kind == ListStyleKind::KoreanHanjaInformal ||
           kind == ListStyleKind::KoreanHanjaFormal;
}

// The text of a predefined numbering style for a value of at least 1, without a suffix.
std::string predefined_representation(ListStyleKind kind, std::uint32_t value) {
    if (const auto* digits = digit_table(kind)) return digit_table_text(value, *digits);
    if (auto additive = additive_style(kind)) return additive_symbol_text(value, additive->table, additive->max);
    if (auto chinese = chinese_style(kind))
        return value <= 9999 ? chinese_numeral_text(value, chinese->digits, chinese->units, chinese->informal)
                             : cjk_decimal(value);
    if (is_cjk_additive(kind))
        return value <= 9999 ? additive_symbol_text(value, cjk_additive_table(kind), 9999) : cjk_decimal(value);
    switch (kind) {
        case ListStyleKind::CjkEarthlyBranch:
            return value <= 12 ? std::string(kEarthlyBranch[value - 1]) : decimal(value);
        case ListStyleKind::CjkHeavenlyStem:
            return value <= 10 ? std::string(kHeavenlyStem[value - 1]) : decimal(value);
        case ListStyleKind::EthiopicNumeric: return ethiopic_numeral_text(value);
        case ListStyleKind::LowerRoman: return roman_numeral_text(value, false);
        case ListStyleKind::UpperRoman: return roman_numeral_text(value, true);
        case ListStyleKind::LowerAlpha: return latin_alpha_text(value, false);
        case ListStyleKind::UpperAlpha: return latin_alpha_text(value, true);
        default: break;
    }
    std::span<const std::string_view> symbols = alphabetic_symbols(kind);
    if (!symbols.empty()) return alphabetic_symbol_text(value, symbols);
    return decimal(value);
}

std::size_t scalar_count(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); i += decode_utf8_lossy_at(text, i).length) ++count;
    return count;
}

// Base-n digits of a, most significant first.
std::string positional_text(std::uint64_t a, const std::vector<std::string>& symbols) {
    const std::uint64_t n = symbols.size();
    if (a == 0) return symbols[0];
    std::vector<std::size_t> digits;
    while (a > 0) {
        digits.push_back(static_cast<std::size_t>(a % n));
        a /= n;
    }
    std::string out;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) out += symbols[*it];
    return out;
}

std::string bijective_text(std::uint64_t a, std::span<const std::string> symbols) {
    const std::uint64_t n = symbols.size();
    std::vector<std::size_t> digits;
    while (true) {
        const std::uint64_t c = a - 1;
        digits.push_back(static_cast<std::size_t>(c % n));
        if (c < n) break;
        a = c / n;
    }
    std::string out;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) out += symbols[*it];
    return out;
}

// Longer representations of the repeating systems fall back, and padding stops there.
constexpr std::size_t kMaxRepresentationScalars = 60;

bool is_numeric_predefined(ListStyleKind kind) {
    return kind == ListStyleKind::Auto || kind == ListStyleKind::Decimal || kind == ListStyleKind::DecimalLeadingZero ||
           digit_table(kind) != nullptr || is_bullet(kind);
}

// The suffix of a predefined style's marker.
std::string_view predefined_suffix(ListStyleKind kind) {
    if (is_bullet(kind)) return " ";
    switch (kind) {
        case ListStyleKind::KoreanHangulFormal:
        case ListStyleKind::KoreanHanjaInformal:
        case ListStyleKind::KoreanHanjaFormal: return ", ";
        case ListStyleKind::EthiopicNumeric: return "/ ";
        case ListStyleKind::CjkDecimal:
        case ListStyleKind::CjkEarthlyBranch:
        case ListStyleKind::CjkHeavenlyStem:
        case ListStyleKind::JapaneseInformal:
        case ListStyleKind::JapaneseFormal:
        case ListStyleKind::Hiragana:
        case ListStyleKind::Katakana:
        case ListStyleKind::HiraganaIroha:
        case ListStyleKind::KatakanaIroha: return kCjkSuffix;
        default: return chinese_style(kind) ? kCjkSuffix : kSuffix;
    }
}

// A marker's text in a predefined numbering style and the style that wrote it, whose suffix
// follows: out-of-range values fall back to decimal or, in the CJK styles, to cjk-decimal.
struct MarkerRepresentation {
    std::string text;
    ListStyleKind writer;
};

MarkerRepresentation predefined_marker_representation(ListStyleKind kind, std::uint32_t ordinal) {
    const auto fixed_symbol = [&](std::span<const std::string_view> symbols) {
        if (ordinal >= 1 && ordinal <= symbols.size()) return MarkerRepresentation{std::string(symbols[ordinal - 1]), kind};
        return MarkerRepresentation{decimal_at_least_one(ordinal), ListStyleKind::Decimal};
    };
    const auto up_to_9999 = [&](auto&& text) {
        if (ordinal >= 1 && ordinal <= 9999) return MarkerRepresentation{text(), kind};
        return MarkerRepresentation{cjk_decimal(ordinal == 0 ? 1 : ordinal), ListStyleKind::CjkDecimal};
    };
    switch (kind) {
        case ListStyleKind::Decimal: return {decimal(ordinal), kind};
        case ListStyleKind::DecimalLeadingZero: return {leading_zero_text(ordinal), kind};
        case ListStyleKind::CjkDecimal: return {cjk_decimal(ordinal), kind};
        case ListStyleKind::CjkEarthlyBranch: return fixed_symbol(kEarthlyBranch);
        case ListStyleKind::CjkHeavenlyStem: return fixed_symbol(kHeavenlyStem);
        case ListStyleKind::EthiopicNumeric: return {ethiopic_numeral_text(ordinal), kind};
        case ListStyleKind::Hiragana:
        case ListStyleKind::Katakana:
        case ListStyleKind::HiraganaIroha:
        case ListStyleKind::KatakanaIroha: return {alphabetic_symbol_text(ordinal, alphabetic_symbols(kind)), kind};
        default: break;
    }
    if (auto chinese = chinese_style(kind))
        return up_to_9999([&] { return chinese_numeral_text(ordinal, chinese->digits, chinese->units, chinese->informal); });
    if (is_cjk_additive(kind))
        return up_to_9999([&] { return additive_symbol_text(ordinal, cjk_additive_table(kind), 9999); });
    if (auto additive = additive_style(kind)) return {additive_symbol_text(ordinal, additive->table, additive->max), kind};
    if (const auto* digits = digit_table(kind)) return {digit_table_text(ordinal, *digits), kind};
    return {predefined_representation(kind, ordinal == 0 ? 1 : ordinal), kind};
}

bool in_counter_range(const css::CounterStyle& style, std::int64_t value) {
    if (!style.ranges.empty()) {
        return std::any_of(style.ranges.begin(), style.ranges.end(),
                           [value](const css::CounterRange& range) { return range.low <= value && value <= range.high; });
    }
    if (style.system == css::CounterSystem::Additive) return value >= 0;
    if (style.system == css::CounterSystem::Extends) return value >= 1 || is_numeric_predefined(style.extended);
    return true;
}

// `symbol` `times` times, or nothing when that is longer than the representations shown.
std::optional<std::string> repeated(std::string_view symbol, std::uint64_t times) {
    if (times > kMaxRepresentationScalars || times * scalar_count(symbol) > kMaxRepresentationScalars)
        return std::nullopt;
    std::string out;
    for (std::uint64_t k = 0; k < times; ++k) out += symbol;
    return out;
}

std::optional<std::string> additive_text(std::uint64_t a, std::span<const css::CounterAdditiveSymbol> table) {
    if (a == 0) {
        if (table.back().weight == 0) return table.back().symbol;
        return std::nullopt;
    }
    std::string out;
    for (const css::CounterAdditiveSymbol& entry : table) {
        if (entry.weight == 0 || a < entry.weight) continue;
        auto run = repeated(entry.symbol, a / entry.weight);
        if (!run || scalar_count(out) + scalar_count(*run) > kMaxRepresentationScalars) return std::nullopt;
        out += *run;
        a %= entry.weight;
    }
    if (a != 0) return std::nullopt;
    return out;
}

// The representation of the magnitude `a` in the style's system, or nothing when it has none.
std::optional<std::string> system_text(const css::CounterStyle& style, std::uint64_t a) {
    const std::vector<std::string>& symbols = style.symbols;
    const std::uint64_t n = symbols.size();
    switch (style.system) {
        case css::CounterSystem::Extends:
            return counter_representation(css::ListStyleType{style.extended, std::nullopt, std::nullopt},
                                          static_cast<std::int64_t>(a));
        case css::CounterSystem::Additive:
            if (style.additive_symbols.empty()) return std::nullopt;
            return additive_text(a, style.additive_symbols);
        default: break;
    }
    if (n == 0) return std::nullopt;
    switch (style.system) {
        case css::CounterSystem::Cyclic: return symbols[a == 0 ? 0 : (a - 1) % n];
        case css::CounterSystem::Numeric:
            if (n < 2) return std::nullopt;
            return positional_text(a, symbols);
        case css::CounterSystem::Alphabetic:
            if (n < 2 || a == 0) return std::nullopt;
            return bijective_text(a, symbols);
        case css::CounterSystem::Symbolic:
            if (a == 0) return symbols[0];
            return repeated(symbols[(a - 1) % n], (a - 1) / n + 1);
        case css::CounterSystem::Fixed: {
            const std::int64_t offset = static_cast<std::int64_t>(a) - style.fixed_start;
            if (offset < 0 || static_cast<std::uint64_t>(offset) >= n) return std::nullopt;
            return symbols[static_cast<std::size_t>(offset)];
        }
        default: return std::nullopt;
    }
}

// The value in this one style, padded and signed, or nothing when the style cannot show it.
std::optional<std::string> styled_counter_text(const css::CounterStyle& style, std::int32_t value) {
    if (!in_counter_range(style, value)) return std::nullopt;
    const std::uint64_t a = value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(static_cast<std::int64_t>(value))
                                      : static_cast<std::uint64_t>(value);
    auto text = system_text(style, a);
    if (!text) return std::nullopt;
    const std::size_t width = std::min<std::size_t>(style.pad_width, kMaxRepresentationScalars);
    const std::size_t length = scalar_count(*text);
    if (length < width && !style.pad_symbol.empty()) {
        const std::size_t pad = scalar_count(style.pad_symbol);
        std::string padding;
        for (std::size_t k = 0; k < (width - length + pad - 1) / pad; ++k) padding += style.pad_symbol;
        text->insert(0, padding);
    }
    if (value < 0) *text = style.negative_prefix + *text + style.negative_suffix;
    return text;
}

// The predefined style a name stands for, written as a style that extends it.
std::optional<css::CounterStyle> predefined_counter_style(std::string_view name) {
    const auto type = css::parse_list_style_type(name);
    if (!type || !css::predefined_list_style_name(type->kind)) return std::nullopt;
    css::CounterStyle style = css::initial_counter_style();
    style.system = css::CounterSystem::Extends;
    style.extended = type->kind;
    style.suffix = std::string(predefined_suffix(type->kind));
    return style;
}

// A chain this long ends in decimal: no author needs more, and each style holds its own copy.
constexpr std::size_t kMaxFallbackChain = 16;

class CounterStyleResolver {
  public:
    explicit CounterStyleResolver(const css::CounterStyleRuleMap& rules) : rules_(rules) {}

    css::CounterStyle resolved(const std::string& name) {
        const Extended& own = extended(name);
        css::CounterStyle style = own.style;
        std::vector<std::string> chain{name};
        std::optional<std::string> next = own.fallback;
        while (next && style.fallback.size() < kMaxFallbackChain &&
               std::find(chain.begin(), chain.end(), *next) == chain.end()) {
            if (!rules_.contains(*next)) {
                if (auto predefined = predefined_counter_style(*next)) style.fallback.push_back(std::move(*predefined));
                break;
            }
            chain.push_back(*next);
            const Extended& fallback = extended(*next);
            style.fallback.push_back(fallback.style);
            next = fallback.fallback;
        }
        return style;
    }

  private:
    // A rule's style laid over the style it extends, with the fallback name it ends with.
    struct Extended {
        css::CounterStyle style;
        std::optional<std::string> fallback;
    };

    // Walks down the styles `name` extends to one already resolved, a predefined or undefined
    // name, or a cycle (whose styles extend decimal), then lays each rule over the one below.
    const Extended& extended(const std::string& name) {
        std::vector<std::string> walk;  // each extends the next, none resolved yet
        std::unordered_set<std::string> walked;
        for (std::string current = name; !done_.contains(current);) {
            if (walked.contains(current)) {
                const auto loop = std::find(walk.begin(), walk.end(), current);
                for (auto it = loop; it != walk.end(); ++it)
                    done_.insert_or_assign(*it, laid_over(predefined_base("decimal"), rules_.at(*it)));
                walk.erase(loop, walk.end());
                break;
            }
            const css::CounterStyleRule& rule = rules_.at(current);
            if (rule.extends.empty() || !rules_.contains(rule.extends)) {
                done_.insert_or_assign(current, rule.extends.empty() ? Extended{rule.style, rule.fallback}
                                                                     : laid_over(predefined_base(rule.extends), rule));
                break;
            }
            walk.push_back(current);
            walked.insert(current);
            current = rule.extends;
        }
        for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
            const css::CounterStyleRule& rule = rules_.at(*it);
            done_.insert_or_assign(*it, laid_over(done_.at(rule.extends), rule));
        }
        return done_.at(name);
    }

    // A predefined style, or decimal for a name that is none.
    static Extended predefined_base(std::string_view name) {
        auto style = predefined_counter_style(name);
        return Extended{style ? std::move(*style) : *predefined_counter_style("decimal"), std::nullopt};
    }

    static Extended laid_over(Extended base, const css::CounterStyleRule& rule) {
        const css::CounterStyle& own = rule.style;
        css::CounterStyle& style = base.style;
        if (rule.given & css::kCounterPrefixGiven) style.prefix = own.prefix;
        if (rule.given & css::kCounterSuffixGiven) style.suffix = own.suffix;
        if (rule.given & css::kCounterNegativeGiven) {
            style.negative_prefix = own.negative_prefix;
            style.negative_suffix = own.negative_suffix;
        }
        if (rule.given & css::kCounterPadGiven) {
            style.pad_width = own.pad_width;
            style.pad_symbol = own.pad_symbol;
        }
        if (rule.given & css::kCounterRangeGiven) style.ranges = own.ranges;
        if (rule.fallback) base.fallback = rule.fallback;
        return base;
    }

    const css::CounterStyleRuleMap& rules_;
    std::unordered_map<std::string, Extended> done_;
};

}  // namespace

std::string roman_numeral_text(std::uint32_t value, bool upper) {
    static constexpr AdditiveSymbol kRoman[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                                                {5, "v"},    {4, "iv"},   {1, "i"}};
    std::uint32_t rest = value == 0 ? 1 : std::min<std::uint32_t>(value, 3999);
    std::string out;
    for (const AdditiveSymbol& entry : kRoman) {
        while (rest >= entry.weight) {
            out += entry.symbol;
            rest -= entry.weight;
        }
    }
    if (upper)
        for (char& c : out) c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string latin_alpha_text(std::uint32_t value, bool upper) {
    std::uint64_t v = value == 0 ? 1 : value;
    std::string reversed;
    while (true) {
        const std::uint64_t c = v - 1;
        reversed.push_back(static_cast<char>((upper ? 'A' : 'a') + c % 26));
        if (c < 26) break;
        v = c / 26;
    }
    return std::string(reversed.rbegin(), reversed.rend());
}

std::string alphabetic_symbol_text(std::uint32_t value, std::span<const std::string_view> symbols) {
    std::vector<std::string> owned(symbols.begin(), symbols.end());
    return bijective_text(value == 0 ? 1 : value, owned);
}

std::string digit_table_text(std::uint32_t value, std::span<const std::string_view, 10> digits) {
    std::string out;
    for (const char d : std::to_string(value)) out += digits[static_cast<std::size_t>(d - '0')];
    return out;
}

std::string additive_symbol_text(std::uint32_t value, std::span<const AdditiveSymbol> table, std::uint32_t max) {
    if (value < 1 || value > max) return decimal_at_least_one(value);
    std::uint32_t rest = value;
    std::string out;
    for (const AdditiveSymbol& entry : table) {
        while (rest >= entry.weight) {
            out += entry.symbol;
            rest -= entry.weight;
        }
    }
    return out.empty() ? decimal(value) : out;
}

std::string ethiopic_numeral_text(std::uint32_t value) {
    if (value <= 1) return "\u1369";
    std::vector<std::uint32_t> groups;  // least significant first
    for (std::uint32_t rest = value; rest > 0; rest /= 100) groups.push_back(rest % 100);
    std::string out;
    for (std::size_t index = groups.size(); index-- > 0;) {
        const std::uint32_t group = groups[index];
        const bool most_significant = index + 1 == groups.size();
        const bool odd = index % 2 == 1;
        const bool drop_digits = group == 0 || (group == 1 && (most_significant || odd));
        if (!drop_digits) {
            if (group / 10 != 0) append_utf8(out, 0x1372 + group / 10 - 1);
            if (group % 10 != 0) append_utf8(out, 0x1369 + group % 10 - 1);
        }
        if (odd && group != 0) append_utf8(out, 0x137B);
        if (!odd && index > 0) append_utf8(out, 0x137C);
    }
    return out;
}

std::string chinese_numeral_text(std::uint32_t value, std::span<const std::string_view, 10> digits,
                                 std::span<const std::string_view, 4> units, bool informal) {
    const std::uint32_t places[4] = {value / 1000 % 10, value / 100 % 10, value / 10 % 10, value % 10};
    std::string out;
    bool started = false;
    bool zero_pending = false;
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t digit = places[i];
        const int unit = 3 - i;
        if (digit == 0) {
            if (started) zero_pending = true;
            continue;
        }
        if (zero_pending) out += digits[0];
        zero_pending = false;
        started = true;
        if (informal && value < 20 && unit == 1 && digit == 1)
            out += units[1];
        else
            out += std::string(digits[digit]) + std::string(units[unit]);
    }
    return out;
}

std::string custom_counter_style_text(const css::AnonymousListStyleSymbols& definition, std::int32_t value,
                                      bool with_affixes) {
    std::optional<std::string> text = styled_counter_text(definition, value);
    for (auto fallback = definition.fallback.begin(); !text && fallback != definition.fallback.end(); ++fallback)
        text = styled_counter_text(*fallback, value);
    if (!text) text = decimal(value);
    // The marker keeps the style's own affixes whichever style wrote the value.
    return with_affixes ? definition.prefix + *text + definition.suffix : *text;
}

CounterStyleMap resolve_counter_styles(const css::CounterStyleRuleMap& rules) {
    CounterStyleResolver resolver(rules);
    CounterStyleMap styles;
    for (const auto& [name, rule] : rules) styles.emplace(name, resolver.resolved(name));
    return styles;
}

std::optional<std::string> format_counter_text(const ComputedStyle& style, bool ordered, std::uint32_t ordinal) {
    ListStyleKind kind = style.list_style_type;
    if (kind == ListStyleKind::Auto) kind = ordered ? ListStyleKind::Decimal : ListStyleKind::Disc;
    switch (kind) {
        case ListStyleKind::None: return std::nullopt;
        case ListStyleKind::CustomString:
            if (style.list_style_marker) return *style.list_style_marker;
            return std::nullopt;
        case ListStyleKind::CustomCounterStyleName:
        case ListStyleKind::AnonymousSymbols:
            if (style.list_style_symbols)
                return custom_counter_style_text(*style.list_style_symbols,
                                                 static_cast<std::int32_t>(std::min<std::uint32_t>(ordinal, 2147483647u)), true);
            if (kind == ListStyleKind::AnonymousSymbols) return std::nullopt;
            kind = ListStyleKind::Decimal;
            break;
        default: break;
    }
    if (is_bullet(kind)) return std::string(bullet(kind)) + std::string(predefined_suffix(kind));
    MarkerRepresentation marker = predefined_marker_representation(kind, ordinal);
    return marker.text + std::string(predefined_suffix(marker.writer));
}

std::string counter_representation(const css::ListStyleType& type, std::int64_t value) {
    const ListStyleKind kind = type.kind;
    switch (kind) {
        case ListStyleKind::Auto:
        case ListStyleKind::Decimal: return decimal(value);
        case ListStyleKind::None: return {};
        case ListStyleKind::DecimalLeadingZero:
            return (value < 0 ? "-" : "") + leading_zero_text(static_cast<std::uint64_t>(value < 0 ? -value : value));
        case ListStyleKind::CustomString: return type.marker ? *type.marker : decimal(value);
        case ListStyleKind::CustomCounterStyleName:
        case ListStyleKind::AnonymousSymbols:
            return type.symbols ? custom_counter_style_text(*type.symbols, clamp_i128<std::int32_t>(value), false)
                                : decimal(value);
        default: break;
    }
    if (is_bullet(kind)) return std::string(bullet(kind));
    if (value < 1) return decimal(value);
    return predefined_representation(kind, saturating_u32(static_cast<std::uint64_t>(value)));
}

}  // namespace qm::style
