#include <vector>

#include "fonts/font_text.h"
#include "fonts/text_width.h"
#include "text/gsub.h"
#include "text/opentype_common_tables.h"
#include "text/shaper.h"
#include "text/unicode_tables.h"

namespace qm::text {
namespace {

// Whether a character may begin a word shaped apart: one that joins the character before it
// (a combining mark, a Thai or Lao vowel, a joiner or selector) keeps the space with it.
// Every feature the shaper applies to a left-to-right run outside the Arabic and Devanagari
// preparations, whatever the run's feature switches.
const fonts::ShapingFeatures& left_to_right_features() {
    static const FeatureTags substitution = feature_tags(
        {"rvrn", "ltra", "ltrm", "ccmp", "locl", "rlig", "rclt", "calt", "liga", "clig", "frac", "numr", "dnom"});
    static const FeatureTags positioning = feature_tags({"abvm", "blwm", "curs", "dist", "kern", "mark", "mkmk"});
    static const fonts::ShapingFeatures features{substitution, positioning};
    return features;
}

bool starts_word(char32_t c) {
    return canonical_combining_class(c) == 0 && !fonts::is_default_ignorable(c) && !(c >= 0x0E00 && c <= 0x0EFF);
}

// The byte offsets at which the words of the text start, each word taking the spaces after it;
// a word without a letter of any script joins the word before it (or the first after it), since
// shaping it alone would choose another script. Nothing when the line must be shaped whole.
std::vector<std::size_t> word_starts(std::string_view text) {
    const RunProperties line = detect_run_script(text);
    if (detect_run_direction(text) == RunDirection::RightToLeft || line.arabic || line.devanagari) return {};
    std::vector<std::size_t> starts{0};
    bool after_space = false;
    fonts::for_each_char(text, [&](char32_t c, std::size_t at, std::size_t) {
        if (c == U' ') {
            after_space = true;
            return;
        }
        if (after_space && starts_word(c)) starts.push_back(at);
        after_space = false;
    });
    if (starts.size() < 2) return starts;
    const fonts::Tag undecided = fonts::make_tag("DFLT");
    std::vector<std::size_t> kept;
    bool group_decided = false;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : text.size();
        const std::string_view word = text.substr(starts[k], end - starts[k]);
        const RunProperties own = detect_run_script(word);
        const bool decided = own.script != undecided;
        if ((decided && own.script != line.script) || detect_run_direction(word) != RunDirection::LeftToRight)
            return {};
        if (kept.empty() || (decided && group_decided)) {
            kept.push_back(starts[k]);
            group_decided = decided;
        } else {
            group_decided = group_decided || decided;
        }
    }
    return kept;
}

}  // namespace

std::optional<std::vector<fonts::ShapedLineWord>> shape_line_words(const ShapingFace& face,
                                                                   std::string_view text_with_markers,
                                                                   const fonts::ShapeWordFn& shape_word) {
    const std::string_view text = fonts::scan_feature_markers(text_with_markers).text;
    const std::vector<std::size_t> starts = word_starts(text);
    // A line of one word (a table cell, a number with its unit) is that word.
    if (starts.size() == 1) return std::vector<fonts::ShapedLineWord>{{0, shape_word(text_with_markers)}};
    if (starts.empty() || !face.space_isolated(detect_run_script(text).script, left_to_right_features()))
        return std::nullopt;
    const std::string_view markers = text_with_markers.substr(0, text_with_markers.size() - text.size());
    std::vector<fonts::ShapedLineWord> words;
    words.reserve(starts.size());
    fonts::ShapingWork work;
    std::string word;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : text.size();
        word.assign(markers);
        word.append(text.substr(starts[k], end - starts[k]));
        fonts::SharedShapedRun shaped = shape_word(word);
        if (!shaped || !*shaped || (*shaped)->work.exhausted) return std::nullopt;
        const fonts::ShapingWork& spent = (*shaped)->work;
        work.input_records += spent.input_records;
        work.peak_records += spent.peak_records;
        work.applications += spent.applications;
        words.push_back({starts[k], std::move(shaped)});
    }
    // The whole line would have run out of substitution work where the words together spent more
    // than its bounds allow; its records never outnumber the words' peaks added up.
    const SubstitutionBudget bounds = substitution_budget(work.input_records);
    if (work.applications > bounds.applications_left || work.peak_records > bounds.max_records) return std::nullopt;
    return words;
}

}  // namespace qm::text
