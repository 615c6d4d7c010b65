#include "style/setters_flex_grid.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/decimal_text.h"
#include "css/value_box.h"
#include "css/value_calc.h"
#include "css/value_grid.h"
#include "css/value_grid_template.h"
#include "css/value_keywords.h"
#include "css/value_length.h"
#include "css/value_split.h"
#include "style/value_stores.h"

namespace qm::style {
namespace {

using K = CssLength::Kind;
using S = SpecifiedStyle;
using css::LengthOrRaw;

// --- Flex -----------------------------------------------------------------------------------

constexpr KeywordCode kFlexDirection[] = {{"row", 0}, {"row-reverse", 1}, {"column", 2}, {"column-reverse", 3}};
constexpr KeywordCode kFlexWrap[] = {{"nowrap", 0}, {"wrap", 1}, {"wrap-reverse", 2}};
constexpr KeywordProperty kFlexDirectionProperty{&S::flex_direction, kFlexDirection, std::nullopt};
constexpr KeywordProperty kFlexWrapProperty{&S::flex_wrap, kFlexWrap, std::nullopt};

// A finite, non-negative factor (negative zero reads as zero).
std::optional<float> flex_factor(std::string_view text) {
    auto n = css::parse_plain_f32(trim_white_space(text));
    if (!n || !std::isfinite(*n) || *n < 0) return std::nullopt;
    return *n + 0.0f;
}

const LengthOrRaw kZeroPercentBasis{CssLength::percent(0.0f)};

struct FlexValues {
    float grow;
    float shrink;
    LengthOrRaw basis;
};

std::optional<FlexValues> parse_flex_pieces(const std::vector<std::string>& pieces) {
    auto number = [&](std::size_t i) { return flex_factor(pieces[i]); };
    auto size = [&](std::size_t i) { return css::parse_size_value(pieces[i]); };
    switch (pieces.size()) {
        case 1:
            if (auto n = number(0)) return FlexValues{*n, 1.0f, kZeroPercentBasis};
            if (auto z = size(0)) return FlexValues{1.0f, 1.0f, std::move(*z)};
            return std::nullopt;
        case 2: {
            auto a = number(0);
            auto b = number(1);
            if (a && b) return FlexValues{*a, *b, kZeroPercentBasis};
            if (a) {
                if (auto z = size(1)) return FlexValues{*a, 1.0f, std::move(*z)};
            } else if (b) {
                if (auto z = size(0)) return FlexValues{*b, 1.0f, std::move(*z)};
            }
            return std::nullopt;
        }
        case 3: {
            // The basis is looked for last, first, then in the middle; the other two give the factors.
            static constexpr std::size_t kCandidates[3][3] = {{2, 0, 1}, {0, 1, 2}, {1, 0, 2}};
            for (const auto& c : kCandidates) {
                auto z = size(c[0]);
                auto grow = number(c[1]);
                auto shrink = number(c[2]);
                if (z && grow && shrink) return FlexValues{*grow, *shrink, std::move(*z)};
            }
            return std::nullopt;
        }
        default: return std::nullopt;
    }
}

// --- Alignment ------------------------------------------------------------------------------

constexpr KeywordCode kAlignContent[] = {{"normal", 3},        {"start", 0},        {"flex-start", 0},
                                         {"end", 1},           {"flex-end", 1},     {"center", 2},
                                         {"stretch", 3},       {"space-between", 4}, {"space-around", 5},
                                         {"space-evenly", 6}};

std::uint8_t parse_align_content(std::string_view folded) { return match_keyword(DeclaredValue(folded), kAlignContent); }

// The last word that is not "safe" or "unsafe".
std::optional<std::string> last_alignment_word(std::string_view text) {
    const auto words = css::split_top_level_ascii_whitespace(text);
    for (auto it = words.rbegin(); it != words.rend(); ++it) {
        const std::string word = ascii_lowercase(*it);
        if (word != "safe" && word != "unsafe") return word;
    }
    return std::nullopt;
}

struct AlignmentProperty {
    std::string_view name;
    std::uint8_t S::*slot;
    std::uint8_t (*matcher)(std::string_view);
    // Whole two-word values that the last word alone would not tell.
    std::span<const KeywordCode> pairs;
};

constexpr KeywordCode kItemsBaselines[] = {{"first baseline", 4}, {"last baseline", 5}};
constexpr KeywordCode kSelfBaselines[] = {{"first baseline", 5}, {"last baseline", 6}};
constexpr KeywordCode kSafeCenter[] = {{"unsafe center", 2}, {"safe center", 3}};

const AlignmentProperty kAlignments[] = {
    {"align-items", &S::align_items, css::parse_align_items, kItemsBaselines},
    {"justify-items", &S::justify_items, css::parse_align_items, kItemsBaselines},
    {"align-self", &S::align_self, css::parse_align_self, kSelfBaselines},
    {"justify-self", &S::justify_self, css::parse_align_self, kSelfBaselines},
    {"justify-content", &S::justify_content, css::parse_justify_content, kSafeCenter},
    {"align-content", &S::align_content, parse_align_content, {}},
};

std::optional<std::uint8_t> code_of(std::uint8_t code) {
    if (code == kNoCode) return std::nullopt;
    return code;
}

// --- Gaps -----------------------------------------------------------------------------------

void write_gap(std::optional<CssLength>& slot, Cow<std::string>& raw, const LengthOrRaw& value) {
    if (const auto* length = std::get_if<CssLength>(&value)) {
        store_parsed(slot, raw, *length);
    } else {
        store_raw(slot, raw, std::get<std::string>(value));
    }
}

// --- Grid templates -------------------------------------------------------------------------

// subgrid followed by bracketed line-name groups.
std::optional<LineNameLists> parse_subgrid(std::string_view text) {
    const auto pieces = css::split_top_level_spaces(ascii_lowercase(text));
    if (pieces.empty() || pieces[0] != "subgrid") return std::nullopt;
    LineNameLists names;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        const std::string& piece = pieces[i];
        if (piece.size() < 2 || piece.front() != '[' || piece.back() != ']') return std::nullopt;
        names.push_back(css::split_top_level_ascii_whitespace(std::string_view(piece).substr(1, piece.size() - 2)));
    }
    return names;
}

struct TrackGroup {
    std::optional<std::int32_t> S::*count;
    Cow<TrackList> S::*tracks;
    std::uint8_t S::*subgrid;
    Cow<LineNameLists> S::*names;
    Cow<GridAutoRepeatSlot> S::*auto_repeat;
    Cow<GridTemplateRaw> S::*raw;
};

constexpr TrackGroup kColumnTracks{&S::grid_columns, &S::grid_template_columns, &S::grid_template_columns_subgrid,
                              &S::grid_column_line_names, &S::grid_template_columns_auto_repeat,
                              &S::grid_template_columns_raw};
constexpr TrackGroup kRowTracks{&S::grid_rows, &S::grid_template_rows, &S::grid_template_rows_subgrid,
                           &S::grid_row_line_names, &S::grid_template_rows_auto_repeat, &S::grid_template_rows_raw};

void write_track_group(SpecifiedStyle& s, const TrackGroup& g, TrackList tracks, std::uint8_t subgrid,
                       LineNameLists names, GridAutoRepeatSlot auto_repeat, GridTemplateRaw raw) {
    // Track lists hold at most kMaxGridTracks entries, far inside the count's range.
    s.*g.count = static_cast<std::int32_t>(tracks.size());
    (s.*g.tracks).set(std::move(tracks));
    s.*g.subgrid = subgrid;
    (s.*g.names).set(std::move(names));
    (s.*g.auto_repeat).set(std::move(auto_repeat));
    (s.*g.raw).set(std::move(raw));
}

// --- Grid placement -------------------------------------------------------------------------

std::optional<std::int32_t> line_number(std::string_view text) {
    auto n = parse_decimal_integer(text, INT32_MIN, INT32_MAX);
    if (!n || *n == 0) return std::nullopt;
    return static_cast<std::int32_t>(*n);
}

GridLine span_line(const std::vector<std::string>& pieces) {
    std::uint32_t count = 1;
    std::optional<std::string> name;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        if (auto n = parse_decimal_integer(pieces[i], 0, UINT32_MAX)) {
            if (*n == 0) return GridLine{};
            count = static_cast<std::uint32_t>(*n);
        } else if (name) {
            return GridLine{};
        } else {
            name = pieces[i];
        }
    }
    // A span count of up to 2^32 - 1 is kept whole in the line's number.
    const auto number = static_cast<std::int32_t>(std::min<std::uint32_t>(count, INT32_MAX));
    if (name) return GridLine{GridLine::Kind::NamedSpan, number, std::move(*name)};
    return GridLine{GridLine::Kind::Span, number, {}};
}

void write_start(GridLine line, Cow<GridLine>& placement, std::optional<std::int32_t>& number) {
    number = line.kind == GridLine::Kind::Line && line.number >= 1 ? line.number : 0;
    placement.set(std::move(line));
}

}  // namespace

std::optional<GridAutoRepeat> parse_grid_auto_repeat(std::string_view text) {
    GridAutoRepeat out;
    bool repeated = false;
    for (const std::string& piece : css::split_top_level_spaces(ascii_lowercase(text))) {
        std::optional<css::StringPair> arguments;
        if (piece.size() >= 7 && piece.starts_with("repeat(") && piece.ends_with(")"))
            arguments = css::split_top_level_comma_pair(std::string_view(piece).substr(7, piece.size() - 8));
        if (arguments && (arguments->first == "auto-fit" || arguments->first == "auto-fill")) {
            // A track list holds one automatic repetition at most.
            if (repeated) return std::nullopt;
            repeated = true;
            out.auto_fit = arguments->first == "auto-fit";
            if (!css::parse_grid_track_list(arguments->second, 1, out.tracks) || out.tracks.empty()) return std::nullopt;
        } else if (!css::parse_grid_track_list(piece, 1, repeated ? out.trailing : out.leading)) {
            return std::nullopt;
        }
    }
    if (!repeated) return std::nullopt;
    return out;
}

GridLine parse_grid_line(std::string_view text) {
    const std::string t = ascii_lowercase(trim_white_space(text));
    if (t.empty() || t == "auto") return GridLine{};
    const auto pieces = css::split_top_level_spaces(t);
    if (!pieces.empty() && pieces[0] == "span") return span_line(pieces);
    if (pieces.size() == 2) {
        if (auto n = line_number(pieces[0])) return GridLine{GridLine::Kind::NamedLine, *n, pieces[1]};
        if (auto n = line_number(pieces[1])) return GridLine{GridLine::Kind::NamedLine, *n, pieces[0]};
    }
    if (auto n = parse_decimal_integer(t, INT32_MIN, INT32_MAX)) {
        if (*n == 0) return GridLine{};
        return GridLine{GridLine::Kind::Line, static_cast<std::int32_t>(*n), {}};
    }
    return GridLine{GridLine::Kind::Named, 0, t};
}

bool set_flex_direction(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kFlexDirectionProperty>(name, value, s);
}
bool set_flex_wrap(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kFlexWrapProperty>(name, value, s);
}

bool set_flex_flow(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const auto pieces = css::split_top_level_ascii_whitespace(declared);
    if (pieces.empty()) return false;
    std::uint8_t direction = 0;
    std::uint8_t wrap = 0;
    for (const auto& piece : pieces) {
        const DeclaredValue word(piece);
        if (const std::uint8_t d = match_keyword(word, kFlexDirection); d != kNoCode) direction = d;
        else if (const std::uint8_t w = match_keyword(word, kFlexWrap); w != kNoCode) wrap = w;
        else return false;
    }
    s.flex_direction = direction;
    s.flex_wrap = wrap;
    return true;
}

bool set_flex_factor(std::string_view name, std::string_view declared, SpecifiedStyle& s) {
    auto factor = flex_factor(declared);
    if (!factor) return false;
    (name == "flex-grow" ? s.flex_grow : s.flex_shrink) = *factor;
    return true;
}

bool set_flex_basis(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    std::optional<CssLength> basis;
    if (value.is("auto")) basis = CssLength::keyword(K::Auto);
    else if (value.is("content")) basis = CssLength::keyword(K::Content);
    else if (value.is("min-content")) basis = CssLength::keyword(K::MinContent);
    else if (value.is("max-content")) basis = CssLength::keyword(K::MaxContent);
    else if (value.is("fit-content")) basis = CssLength::keyword(K::FitContent);
    else if (value.is("inherit")) basis = CssLength::keyword(K::Inherit);
    else if (value.is_any_of({"initial", "unset", "revert"})) basis = CssLength::keyword(K::Initial);
    else basis = css::parse_css_length(value.lowered());
    if (basis) {
        store_parsed(s.flex_basis, s.flex_basis_raw, *basis);
    } else if (value.holds_var()) {
        store_raw(s.flex_basis, s.flex_basis_raw, value.lowered());
    } else {
        return false;
    }
    return true;
}

bool set_flex(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    const LengthOrRaw auto_basis{CssLength::keyword(K::Auto)};
    std::optional<FlexValues> flex;
    if (value.is("none")) flex = FlexValues{0.0f, 0.0f, auto_basis};
    else if (value.is("auto")) flex = FlexValues{1.0f, 1.0f, auto_basis};
    else if (value.is_any_of({"initial", "unset", "revert"})) flex = FlexValues{0.0f, 1.0f, auto_basis};
    else flex = parse_flex_pieces(css::split_top_level_ascii_whitespace(value.text()));
    if (!flex) return false;
    store_flex_values(s, flex->grow, flex->shrink, flex->basis);
    return true;
}

bool set_alignment(std::string_view name, std::string_view declared, SpecifiedStyle& s) {
    for (const auto& property : kAlignments) {
        if (property.name != name) continue;
        const DeclaredValue value(declared);
        std::uint8_t code = match_keyword(value, property.pairs);
        if (code == kNoCode) {
            auto word = last_alignment_word(value.text());
            if (!word) return false;
            code = property.matcher(*word);
        }
        if (code == kNoCode) return false;
        s.*property.slot = code;
        return true;
    }
    QM_PANIC("not an alignment property");
}

bool set_place_alignment(std::string_view name, std::string_view declared, SpecifiedStyle& s) {
    const auto pieces = css::split_top_level_ascii_whitespace(ascii_lowercase(declared));
    if (pieces.empty() || pieces.size() > 2) return false;
    std::optional<std::uint8_t> first;
    std::optional<std::uint8_t> second;
    if (name == "place-content") {
        first = code_of(parse_align_content(pieces[0]));
        second = pieces.size() == 2 ? code_of(css::parse_justify_content(pieces[1]))
                                    : code_of(css::parse_justify_content(pieces[0])).value_or(0);
    } else {
        auto matcher = name == "place-items" ? css::parse_align_items : css::parse_align_self;
        first = code_of(matcher(pieces[0]));
        second = pieces.size() == 2 ? code_of(matcher(pieces[1])) : first;
    }
    if (!first || !second) return false;
    if (name == "place-content") {
        s.align_content = *first;
        s.justify_content = *second;
    } else if (name == "place-items") {
        s.align_items = *first;
        s.justify_items = *second;
    } else {
        s.align_self = *first;
        s.justify_self = *second;
    }
    return true;
}

bool set_gap(std::string_view name, std::string_view declared, SpecifiedStyle& s) {
    const bool rows = name == "row-gap" || name == "grid-row-gap";
    const bool columns = name == "column-gap" || name == "grid-column-gap";
    const auto pieces = css::split_top_level_ascii_whitespace(declared);
    if (pieces.empty() || pieces.size() > ((rows || columns) ? 1u : 2u)) return false;
    const std::string& column_piece = pieces.back();
    auto first = css::parse_spacing_length(pieces[0]);
    auto column = css::parse_spacing_length(column_piece);
    if (!first || !column) return false;
    if (!columns) write_gap(s.row_gap, s.row_gap_raw, *first);
    if (!rows) {
        write_gap(s.column_gap, s.column_gap_raw, *column);
        s.column_gap_normal = css::gap_is_normal(column_piece) ? 1 : 0;
    }
    return true;
}

bool set_grid_template_tracks(std::string_view name, std::string_view declared, SpecifiedStyle& s) {
    const TrackGroup& group = name == "grid-template-columns" ? kColumnTracks : kRowTracks;
    if (auto names = parse_subgrid(declared)) {
        write_track_group(s, group, {}, 1, std::move(*names), NoneKeyword{}, NoneKeyword{});
        return true;
    }
    if (auto tracks = css::parse_grid_track_list_or_none(declared)) {
        GridAutoRepeatSlot auto_repeat = NoneKeyword{};
        if (auto r = parse_grid_auto_repeat(declared)) auto_repeat = std::move(*r);
        write_track_group(s, group, std::move(*tracks), 0, css::parse_grid_line_names(ascii_lowercase(trim_white_space(declared))),
                          std::move(auto_repeat), NoneKeyword{});
        return true;
    }
    if (!DeclaredValue(declared).holds_var()) return false;
    write_track_group(s, group, {}, 0, {}, NoneKeyword{}, std::string(declared));
    return true;
}

bool set_grid_template_areas(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    // Area names are matched case-insensitively: they are kept lower-cased.
    auto rows = css::parse_grid_area_strings(ascii_lowercase(declared));
    if (!rows) return false;
    s.grid_template_areas.set(std::move(*rows));
    return true;
}

bool set_grid_template(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    auto t = css::parse_grid_template_shorthand(ascii_lowercase(declared));
    if (!t) return false;
    apply_grid_template(s, std::move(*t));
    return true;
}

bool set_grid_placement(std::string_view name, std::string_view declared, SpecifiedStyle& s) {
    const bool row = name.starts_with("grid-row");
    Cow<GridLine>& start = row ? s.grid_row_start : s.grid_column_start;
    Cow<GridLine>& end = row ? s.grid_row_end : s.grid_column_end;
    std::optional<std::int32_t>& number = row ? s.grid_row_start_number : s.grid_column_start_number;
    if (name.ends_with("-start")) {
        write_start(parse_grid_line(declared), start, number);
    } else if (name.ends_with("-end")) {
        end.set(parse_grid_line(declared));
    } else {
        const auto slash = declared.find('/');
        write_start(parse_grid_line(declared.substr(0, slash)), start, number);
        end.set(slash == std::string_view::npos ? GridLine{} : parse_grid_line(declared.substr(slash + 1)));
    }
    return true;
}

bool set_grid_area(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    if (declared.find('/') == std::string_view::npos) {
        const DeclaredValue value(declared);
        if (value.empty() || value.is("auto")) s.grid_area.set(GridAreaValue{NoneKeyword{}});
        else s.grid_area.set(GridAreaValue{std::string(value.text())});
        return true;
    }
    const auto pieces = css::split_top_level_on(declared, U'/');
    auto line = [&](std::size_t i) { return i < pieces.size() ? parse_grid_line(pieces[i]) : GridLine{}; };
    write_start(line(0), s.grid_row_start, s.grid_row_start_number);
    write_start(line(1), s.grid_column_start, s.grid_column_start_number);
    s.grid_row_end.set(line(2));
    s.grid_column_end.set(line(3));
    s.grid_area.set(GridAreaValue{NoneKeyword{}});
    return true;
}

bool set_grid_auto_tracks(std::string_view name, std::string_view declared, SpecifiedStyle& s) {
    auto tracks = css::parse_grid_track_list_or_none(declared);
    if (!tracks) return false;
    (name == "grid-auto-columns" ? s.grid_auto_columns : s.grid_auto_rows).set(std::move(*tracks));
    return true;
}

bool set_grid_auto_flow(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    bool direction_seen = false;
    bool dense = false;
    std::uint8_t code = 0;
    for (const auto& piece : css::split_top_level_ascii_whitespace(declared)) {
        const DeclaredValue word(piece);
        if (word.is_any_of({"row", "column"}) && !direction_seen) {
            direction_seen = true;
            code |= word.is("column") ? 1 : 0;
        } else if (word.is("dense") && !dense) {
            dense = true;
            code |= 2;
        } else {
            return false;
        }
    }
    s.grid_auto_flow = code;
    return true;
}

bool set_grid(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    auto sides = css::split_top_level_slash_pair(declared);
    if (!sides) return false;
    auto rows_flow = css::parse_grid_auto_flow_side(sides->first);
    auto columns_flow = css::parse_grid_auto_flow_side(sides->second);
    if (rows_flow && columns_flow) return false;
    if (!rows_flow && !columns_flow) {
        auto t = css::parse_grid_template_shorthand(ascii_lowercase(declared));
        if (!t) return false;
        apply_grid_template(s, std::move(*t));
        s.grid_auto_flow = 0;
        s.grid_auto_columns.set(TrackList{});
        s.grid_auto_rows.set(TrackList{});
        return true;
    }
    // One side flows automatically; the other is the explicit track list.
    const bool columns_explicit = rows_flow.has_value();
    const std::string_view explicit_side = columns_explicit ? sides->second : sides->first;
    auto tracks = css::parse_grid_track_list_or_none(explicit_side);
    if (!tracks) return false;
    const css::GridAutoFlowSide& flow = columns_explicit ? *rows_flow : *columns_flow;
    const TrackGroup& tracked = columns_explicit ? kColumnTracks : kRowTracks;
    const TrackGroup& implicit = columns_explicit ? kRowTracks : kColumnTracks;
    write_track_group(s, tracked, std::move(*tracks), 0,
                      css::parse_grid_line_names(ascii_lowercase(trim_white_space(explicit_side))), NoneKeyword{},
                      NoneKeyword{});
    write_track_group(s, implicit, {}, 0, {}, NoneKeyword{}, NoneKeyword{});
    s.grid_template_areas.set(GridAreaRows{});
    s.grid_auto_flow = static_cast<std::uint8_t>((columns_explicit ? 0 : 1) | flow.dense);
    (columns_explicit ? s.grid_auto_rows : s.grid_auto_columns).set(flow.tracks);
    (columns_explicit ? s.grid_auto_columns : s.grid_auto_rows).set(TrackList{});
    return true;
}

}  // namespace qm::style
