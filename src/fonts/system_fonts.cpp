#include "fonts/system_fonts.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/keyword_text.h"
#include "base/regular_file.h"
#include "base/utf8.h"
#include "fonts/cmap.h"
#include "fonts/font_text.h"
#include "fonts/registry.h"

namespace qm::fonts {
namespace {

using Names = std::vector<std::string_view>;

struct CandidateGroup {
    Names regular, bold, italic, bold_italic;
};

const CandidateGroup kTimes{{"times.ttf", "timesnewroman.ttf", "LiberationSerif-Regular.ttf"},
                            {"timesbd.ttf", "timesnewromanbold.ttf", "LiberationSerif-Bold.ttf"},
                            {"timesi.ttf", "timesnewromanitalic.ttf", "LiberationSerif-Italic.ttf"},
                            {"timesbi.ttf", "timesnewromanbolditalic.ttf", "LiberationSerif-BoldItalic.ttf"}};
const CandidateGroup kArial{{"arial.ttf", "LiberationSans-Regular.ttf"},
                            {"arialbd.ttf", "LiberationSans-Bold.ttf", "arial.ttf"},
                            {"ariali.ttf", "LiberationSans-Italic.ttf", "arial.ttf"},
                            {"arialbi.ttf", "LiberationSans-BoldItalic.ttf", "arial.ttf"}};
const CandidateGroup kArialNarrow{{"arialn.ttf", "arial.ttf", "LiberationSans-Regular.ttf"},
                                  {"arialnb.ttf", "arialbd.ttf", "arialn.ttf", "LiberationSans-Bold.ttf"},
                                  {"arialni.ttf", "ariali.ttf", "arialn.ttf", "LiberationSans-Italic.ttf"},
                                  {"arialnbi.ttf", "arialbi.ttf", "arialnb.ttf", "LiberationSans-BoldItalic.ttf"}};
const CandidateGroup kCourier{{"cour.ttf", "consola.ttf", "LiberationMono-Regular.ttf"},
                              {"courbd.ttf", "consolab.ttf", "LiberationMono-Bold.ttf"},
                              {"couri.ttf", "consolai.ttf", "LiberationMono-Italic.ttf"},
                              {"courbi.ttf", "consolaz.ttf", "LiberationMono-BoldItalic.ttf"}};
const CandidateGroup kMonospace{{"consola.ttf", "cour.ttf", "LiberationMono-Regular.ttf"},
                                {"consolab.ttf", "courbd.ttf", "LiberationMono-Bold.ttf"},
                                {"consolai.ttf", "couri.ttf", "LiberationMono-Italic.ttf"},
                                {"consolaz.ttf", "courbi.ttf", "LiberationMono-BoldItalic.ttf"}};
const CandidateGroup kSystemUi{
    {"segoeui.ttf", "arial.ttf", "NotoSans-Regular.ttf", "LiberationSans-Regular.ttf"},
    {"segoeuib.ttf", "arialbd.ttf", "NotoSans-Bold.ttf", "LiberationSans-Bold.ttf"},
    {"segoeuii.ttf", "ariali.ttf", "NotoSans-Italic.ttf", "LiberationSans-Italic.ttf"},
    {"segoeuiz.ttf", "arialbi.ttf", "NotoSans-BoldItalic.ttf", "LiberationSans-BoldItalic.ttf"}};
const CandidateGroup kSegoe{{"segoeui.ttf"}, {"segoeuib.ttf"}, {"segoeuii.ttf"}, {"segoeuiz.ttf"}};
const CandidateGroup kRoboto{{"Roboto-Regular.ttf", "arial.ttf"},
                             {"Roboto-Bold.ttf", "arialbd.ttf", "arial.ttf"},
                             {"Roboto-Italic.ttf", "ariali.ttf", "arial.ttf"},
                             {"Roboto-BoldItalic.ttf", "arialbi.ttf", "arial.ttf"}};
const CandidateGroup kNotoSans{{"NotoSans-Regular.ttf", "arial.ttf"},
                               {"NotoSans-Bold.ttf", "arialbd.ttf", "arial.ttf"},
                               {"NotoSans-Italic.ttf", "ariali.ttf", "arial.ttf"},
                               {"NotoSans-BoldItalic.ttf", "arialbi.ttf", "arial.ttf"}};
const CandidateGroup kLiberationSans{{"LiberationSans-Regular.ttf", "arial.ttf"},
                                     {"LiberationSans-Bold.ttf", "arialbd.ttf", "arial.ttf"},
                                     {"LiberationSans-Italic.ttf", "ariali.ttf", "arial.ttf"},
                                     {"LiberationSans-BoldItalic.ttf", "arialbi.ttf", "arial.ttf"}};
const CandidateGroup kLiberationSerif{{"LiberationSerif-Regular.ttf", "times.ttf"},
                                      {"LiberationSerif-Bold.ttf", "timesbd.ttf", "times.ttf"},
                                      {"LiberationSerif-Italic.ttf", "timesi.ttf", "times.ttf"},
                                      {"LiberationSerif-BoldItalic.ttf", "timesbi.ttf", "times.ttf"}};
const CandidateGroup kLiberationMono{{"LiberationMono-Regular.ttf", "consola.ttf"},
                                     {"LiberationMono-Bold.ttf", "consolab.ttf", "consola.ttf"},
                                     {"LiberationMono-Italic.ttf", "consolai.ttf", "consola.ttf"},
                                     {"LiberationMono-BoldItalic.ttf", "consolaz.ttf", "consola.ttf"}};
const CandidateGroup kSchoolbook{{"SCHLBK.TTF", "times.ttf", "LiberationSerif-Regular.ttf"},
                                 {"SCHLBKB.TTF", "timesbd.ttf", "LiberationSerif-Bold.ttf"},
                                 {"SCHLBKI.TTF", "timesi.ttf", "LiberationSerif-Italic.ttf"},
                                 {"SCHLBKBI.TTF", "timesbi.ttf", "LiberationSerif-BoldItalic.ttf"}};
const CandidateGroup kDejaVuSans{
    {"DejaVuSans.ttf"}, {"DejaVuSans-Bold.ttf"}, {"DejaVuSans-Oblique.ttf"}, {"DejaVuSans-BoldOblique.ttf"}};
const CandidateGroup kDejaVuSerif{
    {"DejaVuSerif.ttf"}, {"DejaVuSerif-Bold.ttf"}, {"DejaVuSerif-Italic.ttf"}, {"DejaVuSerif-BoldItalic.ttf"}};
const CandidateGroup kDejaVuMono{{"DejaVuSansMono.ttf"},
                                 {"DejaVuSansMono-Bold.ttf"},
                                 {"DejaVuSansMono-Oblique.ttf"},
                                 {"DejaVuSansMono-BoldOblique.ttf"}};

// The metric-compatible faces of the standard 14 fonts (the URW base 35 set), tried before any
// other face of their family.
const CandidateGroup kNimbusSans{{"NimbusSans-Regular.otf"}, {"NimbusSans-Bold.otf"}, {"NimbusSans-Italic.otf"},
                                 {"NimbusSans-BoldItalic.otf"}};
const CandidateGroup kNimbusRoman{{"NimbusRoman-Regular.otf"}, {"NimbusRoman-Bold.otf"}, {"NimbusRoman-Italic.otf"},
                                  {"NimbusRoman-BoldItalic.otf"}};
const CandidateGroup kNimbusMono{{"NimbusMonoPS-Regular.otf"}, {"NimbusMonoPS-Bold.otf"}, {"NimbusMonoPS-Italic.otf"},
                                 {"NimbusMonoPS-BoldItalic.otf"}};
const CandidateGroup kStandardSymbols{{"StandardSymbolsPS.otf"}, {}, {}, {}};
const CandidateGroup kDingbats{{"D050000L.otf"}, {}, {}, {}};

struct AliasRow {
    std::string_view family;
    std::array<const CandidateGroup*, 3> groups;  // in search order; null entries are skipped
};

const std::array<AliasRow, 21> kAliases = {{
    {"serif", {&kTimes, &kDejaVuSerif}},
    {"times", {&kNimbusRoman, &kTimes, &kDejaVuSerif}},
    {"arial", {&kArial, &kDejaVuSans}},
    {"helvetica", {&kNimbusSans, &kArial, &kDejaVuSans}},
    {"arial narrow", {&kArialNarrow, &kDejaVuSans}},
    {"roboto", {&kRoboto, &kDejaVuSans}},
    {"courier", {&kNimbusMono, &kCourier, &kDejaVuMono}},
    {"monospace", {&kMonospace, &kDejaVuMono}},
    {"ui-monospace", {&kMonospace, &kDejaVuMono}},
    {"segoe ui", {&kSegoe, &kDejaVuSans}},
    {"system-ui", {&kSystemUi, &kDejaVuSans}},
    {"sans-serif", {&kSystemUi, &kDejaVuSans}},
    {"ui-sans-serif", {&kSystemUi, &kDejaVuSans}},
    {"noto sans", {&kNotoSans, &kDejaVuSans}},
    {"liberation sans", {&kLiberationSans, &kDejaVuSans}},
    {"liberation serif", {&kLiberationSerif, &kDejaVuSerif}},
    {"liberation mono", {&kLiberationMono, &kDejaVuMono}},
    {"century schoolbook", {&kSchoolbook, &kDejaVuSerif}},
    {"new century schoolbook", {&kSchoolbook, &kDejaVuSerif}},
    {"symbol", {&kStandardSymbols}},
    {"zapfdingbats", {&kDingbats}},
}};

std::optional<std::string> env_utf8(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

bool is_word_separator(char32_t c) { return (c >= 9 && c <= 13) || c == ' ' || is_unicode_white_space(c) || c == '-' || c == '_'; }

std::vector<std::string> split_words(std::string_view text) {
    std::vector<std::string> words;
    std::string current;
    for_each_char(text, [&](char32_t c, std::size_t at, std::size_t length) {
        if (is_word_separator(c)) {
            if (!current.empty()) words.push_back(std::move(current));
            current.clear();
        } else {
            current.append(text.substr(at, length));
        }
    });
    if (!current.empty()) words.push_back(std::move(current));
    return words;
}

bool equals_any(std::string_view w, std::initializer_list<std::string_view> set) {
    return std::find(set.begin(), set.end(), w) != set.end();
}

// What one word of a face name says of its style; `style_word` when it says nothing else.
struct WordStyle {
    bool bold = false, italic = false, narrow = false, style_word = false;
};

WordStyle word_style(std::string_view w) {
    const std::size_t n = w.size();
    const bool is_bi = w == "bi";
    WordStyle out;
    out.bold = is_bi || equals_any(w, {"bd", "blk", "bold", "black", "semibold", "demibold"}) ||
               (n > 3 && w.find("blk") != std::string_view::npos) ||
               (n >= 6 && w.find("black") != std::string_view::npos);
    out.italic = is_bi || equals_any(w, {"it", "italic", "oblique"});
    out.narrow = equals_any(w, {"cn", "narrow", "condensed"}) || w.ends_with("cn") ||
                 (n >= 10 && w.find("condensed") != std::string_view::npos);
    out.style_word = out.bold || out.italic || out.narrow ||
                     equals_any(w, {"mt", "book", "psmt", "roman", "normal", "medium", "regular"});
    return out;
}

std::string rewrite_family(const std::string& family) {
    std::string compact;
    for_each_char(family, [&](char32_t c, std::size_t at, std::size_t length) {
        if (!is_unicode_white_space(c) && c != '-' && c != '_') compact.append(family.substr(at, length));
    });
    const std::string_view c = compact;
    if (c.starts_with("helveticaworld") || c.starts_with("helveticaltstd")) return "helvetica";
    if (c.starts_with("helveticaneueltstd")) return "helvetica";
    if (c.starts_with("newcenturyschlbk")) return "century schoolbook";
    if (c.starts_with("mercurytext")) return "times";
    if (c.starts_with("decimal")) return "arial";
    if (c.starts_with("notosanscjk")) return "noto sans";
    static constexpr std::pair<std::string_view, std::string_view> kWhole[] = {
        {"arial", "arial"},
        {"arialmt", "arial"},
        {"times", "times"},
        {"timesroman", "times"},
        {"timesnewroman", "times"},
        {"timesnewromanpsmt", "times"},
        {"courier", "courier"},
        {"couriernew", "courier"},
        {"couriernewpsmt", "courier"},
        {"helvetica", "helvetica"},
        {"helveticaneue", "helvetica"},
        {"segoeui", "segoe ui"},
        {"notosans", "noto sans"},
        {"systemui", "system-ui"},
        {"sansserif", "sans-serif"},
        {"uisansserif", "ui-sans-serif"},
        {"uimonospace", "ui-monospace"},
        {"liberationsans", "liberation sans"},
        {"liberationserif", "liberation serif"},
        {"liberationmono", "liberation mono"},
    };
    // PostScript names of some faces end the family with "PS": "TimesNewRomanPS-BoldMT".
    const std::string_view without_ps = c.ends_with("ps") ? c.substr(0, c.size() - 2) : c;
    for (const auto& [from, to] : kWhole)
        if (c == from || without_ps == from) return std::string(to);
    return family;
}

bool ascii_iequal(std::string_view a, std::string_view b) {
    return ascii_lowercase(a) == ascii_lowercase(b);
}

// Document and PDF font names never become paths of their own.
bool is_path_like(std::string_view name) {
    return name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
           name.find('\0') != std::string_view::npos || name.find("..") != std::string_view::npos;
}

}  // namespace

void walk_font_directory(const std::string& path, std::uint32_t depth, std::vector<std::string>& out) {
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec)) return;
    out.push_back(path);
    if (depth >= kFontDirectoryDepth) return;
    std::vector<std::string> entries;
    std::filesystem::directory_iterator it(path, ec);
    if (ec) return;
    for (std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        entries.push_back(it->path().string());
    }
    std::sort(entries.begin(), entries.end());
    for (const auto& entry : entries) walk_font_directory(entry, depth + 1, out);
}

void append_candidate_files(std::uint8_t style, std::vector<std::string>& out, const Names& regular,
                            const Names& bold, const Names& italic, const Names& bold_italic) {
    const Names* order[4] = {&regular, &bold, &italic, &bold_italic};
    switch (style) {
        case 1: order[0] = &bold, order[1] = &regular, order[2] = &bold_italic, order[3] = &italic; break;
        case 2: order[0] = &italic, order[1] = &regular, order[2] = &bold_italic, order[3] = &bold; break;
        case 3: order[0] = &bold_italic, order[1] = &bold, order[2] = &italic, order[3] = &regular; break;
        default: break;
    }
    for (const Names* list : order)
        for (std::string_view name : *list) {
            if (name.empty()) continue;
            const bool present =
                std::any_of(out.begin(), out.end(), [&](const std::string& have) { return ascii_iequal(have, name); });
            if (!present) out.emplace_back(name);
        }
}

std::vector<std::string> list_system_font_dirs() {
    std::vector<std::string> roots = {"/usr/share/fonts", "/usr/local/share/fonts"};
    if (auto home = env_utf8("HOME")) roots.push_back((std::filesystem::path(*home) / ".fonts").string());
    if (auto extra = env_utf8("QUILLMARK_FONT_DIR")) {
        std::size_t at = 0;
        while (at <= extra->size()) {
            std::size_t colon = extra->find(':', at);
            if (colon == std::string::npos) colon = extra->size();
            if (colon > at) roots.push_back(extra->substr(at, colon - at));
            at = colon + 1;
        }
    }
    std::vector<std::string> dirs;
    for (const auto& root : roots) walk_font_directory(root, 0, dirs);
    return dirs;
}

CanonicalFamily canonical_system_family(std::string_view name) {
    std::string s = normalize_font_family_key(name);
    std::replace(s.begin(), s.end(), '_', ' ');
    if (s.size() > 6 && s.find('+') == 6 &&
        std::all_of(s.begin(), s.begin() + 6, [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }))
        s.erase(0, 7);
    replace_all(s, "boldoblique", "bold oblique");
    replace_all(s, "bolditalic", "bold italic");
    replace_all(s, "semi-bold", "semibold");
    replace_all(s, "demi-bold", "demibold");

    bool bold = false, italic = false, narrow = false;
    std::vector<std::string> kept;
    for (std::string& w : split_words(s)) {
        WordStyle word = word_style(w);
        // PostScript names close their style with "MT": "Arial-BoldMT", "TimesNewRomanPS-ItalicMT".
        if (!word.style_word && w.size() > 2 && w.ends_with("mt")) {
            const WordStyle marked = word_style(std::string_view(w).substr(0, w.size() - 2));
            if (marked.style_word) word = marked;
        }
        bold = bold || word.bold;
        italic = italic || word.italic;
        narrow = narrow || word.narrow;
        if (!word.style_word) kept.push_back(std::move(w));
    }
    std::string family;
    if (kept.empty()) {
        family = s;
    } else {
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (i) family.push_back(' ');
            family.append(kept[i]);
        }
    }
    family = rewrite_family(normalize_font_family_key(family));
    if (narrow && (family == "arial" || family == "helvetica")) family = "arial narrow";
    return {family, static_cast<std::uint8_t>(2 * (italic ? 1 : 0) + (bold ? 1 : 0))};
}

std::vector<std::string> system_font_candidates(std::string_view name) {
    const CanonicalFamily canon = canonical_system_family(name);
    std::vector<std::string> out;
    for (const AliasRow& row : kAliases) {
        if (row.family != canon.family) continue;
        for (const CandidateGroup* g : row.groups) {
            if (g != nullptr) append_candidate_files(canon.style, out, g->regular, g->bold, g->italic, g->bold_italic);
        }
        return out;
    }
    std::string base;
    for (char c : canon.family)
        if (c != ' ') base.push_back(c);
    static constexpr std::string_view kRegular[] = {".ttf"};
    static constexpr std::string_view kBold[] = {"Bold.ttf", "-Bold.ttf", ".ttf"};
    static constexpr std::string_view kItalic[] = {"Italic.ttf", "-Italic.ttf", ".ttf"};
    static constexpr std::string_view kBoldItalic[] = {"BoldItalic.ttf", "-BoldItalic.ttf", "BoldOblique.ttf",
                                                       "-BoldOblique.ttf", ".ttf"};
    std::span<const std::string_view> templates;
    switch (canon.style) {
        case 1: templates = kBold; break;
        case 2: templates = kItalic; break;
        case 3: templates = kBoldItalic; break;
        default: templates = kRegular; break;
    }
    for (std::string_view suffix : templates) out.push_back(base + std::string(suffix));
    return out;
}

std::optional<SystemFontFile> find_system_font_file(std::string_view family) {
    if (is_path_like(family)) return std::nullopt;
    const std::vector<std::string> candidates = system_font_candidates(family);
    const std::vector<std::string> dirs = list_system_font_dirs();
    // Each candidate in every directory before the next candidate: the list is in preference order.
    for (const std::string& candidate : candidates) {
        if (is_path_like(candidate)) continue;
        for (const std::string& dir : dirs) {
            const std::string path = (std::filesystem::path(dir) / candidate).string();
            auto bytes = read_regular_file(path);
            if (bytes.is_err()) continue;
            auto data = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes).value());
            auto tables = parse_sfnt_face_tables(*data, 0);
            if (!tables) continue;
            return SystemFontFile{path, std::move(*tables), std::move(data)};
        }
    }
    return std::nullopt;
}

SystemFontTraceEntry system_font_trace_entry(std::string_view requested, const SystemFontFile& file) {
    std::string file_name;
    const std::size_t slash = file.path.rfind('/');
    const std::string_view last = slash == std::string::npos ? std::string_view(file.path)
                                                              : std::string_view(file.path).substr(slash + 1);
    if (!last.empty() && is_valid_utf8(last)) {
        file_name = std::string(last);
    } else {
        for_each_char(file.path, [&](char32_t c, std::size_t, std::size_t) { append_utf8(file_name, c); });
    }
    return {std::string(requested), file.path, std::move(file_name), file.face_tables};
}

std::vector<PlacedGlyph> place_glyphs_unshaped(Bytes font_data, float size, float x, float y, std::string_view text) {
    std::vector<PlacedGlyph> out;
    auto dir = parse_sfnt_face_tables(font_data, 0);
    if (!dir) return out;
    const TableReader head = sfnt_table_reader(*dir, make_tag("head"));
    float upem = 1000;
    if (head.size() >= 20) upem = static_cast<float>(std::max<std::uint16_t>(*head.u16(18), 1));
    const float scale = size / upem;
    float pen = 0;
    for_each_char(text, [&](char32_t c, std::size_t, std::size_t) {
        auto glyph = cmap_has_glyph(*dir, c);
        if (!glyph) {
            pen += size * 0.5f;
            return;
        }
        out.push_back({x + pen, y, scale, *glyph});
        const float advance = static_cast<float>(hmtx_advance_width(*dir, *glyph).value_or(0)) * size / upem;
        pen += advance > 0 ? advance : size * 0.5f;
    });
    return out;
}

}  // namespace qm::fonts
