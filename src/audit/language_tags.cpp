#include "audit/language_tags.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "base/keyword_text.h"

namespace qm::audit {

namespace {

// The two-letter language subtags of the IANA registry: ISO 639-1, with the deprecated in, iw,
// ji, jw, mo and sh that the registry keeps.
constexpr std::array<std::string_view, 190> kTwoLetterLanguages = {
    "aa", "ab", "ae", "af", "ak", "am", "an", "ar", "as", "av", "ay", "az", "ba", "be", "bg", "bh", "bi", "bm", "bn",
    "bo", "br", "bs", "ca", "ce", "ch", "co", "cr", "cs", "cu", "cv", "cy", "da", "de", "dv", "dz", "ee", "el", "en",
    "eo", "es", "et", "eu", "fa", "ff", "fi", "fj", "fo", "fr", "fy", "ga", "gd", "gl", "gn", "gu", "gv", "ha", "he",
    "hi", "ho", "hr", "ht", "hu", "hy", "hz", "ia", "id", "ie", "ig", "ii", "ik", "in", "io", "is", "it", "iu", "iw",
    "ja", "ji", "jv", "jw", "ka", "kg", "ki", "kj", "kk", "kl", "km", "kn", "ko", "kr", "ks", "ku", "kv", "kw", "ky",
    "la", "lb", "lg", "li", "ln", "lo", "lt", "lu", "lv", "mg", "mh", "mi", "mk", "ml", "mn", "mo", "mr", "ms", "mt",
    "my", "na", "nb", "nd", "ne", "ng", "nl", "nn", "no", "nr", "nv", "ny", "oc", "oj", "om", "or", "os", "pa", "pi",
    "pl", "ps", "pt", "qu", "rm", "rn", "ro", "ru", "rw", "sa", "sc", "sd", "se", "sg", "sh", "si", "sk", "sl", "sm",
    "sn", "so", "sq", "sr", "ss", "st", "su", "sv", "sw", "ta", "te", "tg", "th", "ti", "tk", "tl", "tn", "to", "tr",
    "ts", "tt", "tw", "ty", "ug", "uk", "ur", "uz", "ve", "vi", "vo", "wa", "wo", "xh", "yi", "yo", "za", "zh", "zu",
};

// RFC 5646 §2.2.8: tags that keep their registration though they do not follow the syntax.
constexpr std::array<std::string_view, 26> kGrandfathered = {
    "en-gb-oed", "i-ami",      "i-bnn",       "i-default", "i-enochian", "i-hak",    "i-klingon",
    "i-lux",     "i-mingo",    "i-navajo",    "i-pwn",     "i-tao",      "i-tay",    "i-tsu",
    "sgn-be-fr", "sgn-be-nl",  "sgn-ch-de",   "art-lojban", "cel-gaulish", "no-bok", "no-nyn",
    "zh-guoyu",  "zh-hakka",   "zh-min",      "zh-min-nan", "zh-xiang",
};

bool all_of(std::string_view text, bool (*test)(char)) { return !text.empty() && std::all_of(text.begin(), text.end(), test); }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alphanum(char c) { return is_alpha(c) || is_digit(c); }

std::vector<std::string_view> split_subtags(std::string_view tag) {
    std::vector<std::string_view> subtags;
    std::size_t start = 0;
    for (std::size_t at = 0; at <= tag.size(); ++at) {
        if (at == tag.size() || tag[at] == '-') {
            subtags.push_back(tag.substr(start, at - start));
            start = at + 1;
        }
    }
    return subtags;
}

// "x" followed by one or more subtags of one to eight letters or digits.
bool is_private_use(std::span<const std::string_view> subtags) {
    if (subtags.size() < 2 || subtags.front() != "x") return false;
    return std::all_of(subtags.begin() + 1, subtags.end(),
                       [](std::string_view s) { return s.size() <= 8 && all_of(s, is_alphanum); });
}

bool is_variant(std::string_view s) {
    if (!all_of(s, is_alphanum)) return false;
    return (s.size() >= 5 && s.size() <= 8) || (s.size() == 4 && is_digit(s.front()));
}

// langtag of RFC 5646 §2.1, with the primary subtag held to the registry's two- and three-letter
// forms (4ALPHA is reserved, and no 5*8ALPHA language subtag is registered).
bool is_langtag(std::span<const std::string_view> subtags) {
    std::size_t at = 0;
    const std::string_view language = subtags[at++];
    if (!all_of(language, is_alpha)) return false;
    if (language.size() == 2) {
        if (std::find(kTwoLetterLanguages.begin(), kTwoLetterLanguages.end(), language) == kTwoLetterLanguages.end())
            return false;
    } else if (language.size() != 3) {
        return false;
    }
    const auto next = [&]() -> std::string_view { return at < subtags.size() ? subtags[at] : std::string_view{}; };
    for (int extlangs = 0; extlangs < 3 && next().size() == 3 && all_of(next(), is_alpha); ++extlangs) ++at;
    if (next().size() == 4 && all_of(next(), is_alpha)) ++at;
    if ((next().size() == 2 && all_of(next(), is_alpha)) || (next().size() == 3 && all_of(next(), is_digit))) ++at;
    std::vector<std::string_view> variants;
    while (at < subtags.size() && is_variant(subtags[at])) {
        if (std::find(variants.begin(), variants.end(), subtags[at]) != variants.end()) return false;
        variants.push_back(subtags[at++]);
    }
    std::vector<char> singletons;
    while (at < subtags.size() && subtags[at].size() == 1 && is_alphanum(subtags[at].front()) && subtags[at] != "x") {
        const char singleton = subtags[at++].front();
        if (std::find(singletons.begin(), singletons.end(), singleton) != singletons.end()) return false;
        singletons.push_back(singleton);
        std::size_t parts = 0;
        while (at < subtags.size() && subtags[at].size() >= 2 && subtags[at].size() <= 8 && all_of(subtags[at], is_alphanum)) {
            ++at;
            ++parts;
        }
        if (parts == 0) return false;
    }
    if (at == subtags.size()) return true;
    return is_private_use(subtags.subspan(at));
}

}  // namespace

bool is_valid_language_tag(std::string_view value) {
    const std::string tag = ascii_lowercase(trim_white_space(value));
    if (tag.empty()) return false;
    if (std::find(kGrandfathered.begin(), kGrandfathered.end(), tag) != kGrandfathered.end()) return true;
    const std::vector<std::string_view> subtags = split_subtags(tag);
    if (std::any_of(subtags.begin(), subtags.end(), [](std::string_view s) { return s.empty() || s.size() > 8; }))
        return false;
    if (is_private_use(subtags)) return true;
    return is_langtag(subtags);
}

}  // namespace qm::audit
