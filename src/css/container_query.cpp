#include "css/container_query.h"

#include "css/condition_grammar.h"
#include "css/condition_text.h"
#include "css/declarations.h"
#include "css/media_query.h"
#include "css/scanner.h"
#include "css/value_length.h"

namespace qm::css {

std::optional<ContainerFeatureName> container_feature_from_name(std::string_view text) {
    const std::string name = ascii_lowercase(trim_white_space(text));
    if (name == "width") return ContainerFeatureName::Width;
    if (name == "height") return ContainerFeatureName::Height;
    if (name == "inline-size") return ContainerFeatureName::InlineSize;
    if (name == "block-size") return ContainerFeatureName::BlockSize;
    if (name == "aspect-ratio") return ContainerFeatureName::AspectRatio;
    if (name == "orientation") return ContainerFeatureName::Orientation;
    return std::nullopt;
}

namespace {

// em, rem and the other font-relative units, alone or in calc() sums; percentages have no base
// in a query and other forms are not lengths.
std::optional<ContainerValue> font_relative_query_length(std::string_view text) {
    std::optional<CssLength> length = parse_css_length(trim_white_space(text));
    if (!length || length_has_percentage(*length)) return std::nullopt;
    switch (length->kind()) {
        case CssLength::Kind::Em:
        case CssLength::Kind::Rem:
        case CssLength::Kind::Calc:
        case CssLength::Kind::FontRelative:
        case CssLength::Kind::Math: return ContainerValue{std::move(*length)};
        default: return std::nullopt;
    }
}

}  // namespace

std::optional<ContainerValue> parse_container_value(ContainerFeatureName feature, std::string_view text) {
    switch (feature) {
    case ContainerFeatureName::Width:
    case ContainerFeatureName::Height:
    case ContainerFeatureName::InlineSize:
    case ContainerFeatureName::BlockSize: {
        if (const auto px = parse_css_absolute_length_px(text)) return ContainerValue{css_px_to_pt(*px)};
        return font_relative_query_length(text);
    }
    case ContainerFeatureName::AspectRatio: {
        const auto ratio = parse_ratio(text);
        if (!ratio) return std::nullopt;
        return ContainerValue{*ratio};
    }
    case ContainerFeatureName::Orientation: {
        std::string keyword = ascii_lowercase(trim_white_space(text));
        if (keyword != "portrait" && keyword != "landscape") return std::nullopt;
        return ContainerValue{std::move(keyword)};
    }
    }
    return std::nullopt;
}

std::optional<ContainerFeature> parse_container_feature(std::string_view text) {
    const TopLevelColon colon = find_top_level_colon(text);
    if (colon.kind == TopLevelColon::Kind::Unbalanced) return std::nullopt;
    if (colon.kind == TopLevelColon::Kind::Found) {
        const std::string name = ascii_lowercase(trim_white_space(text.substr(0, colon.pos)));
        std::string_view lookup = name;
        ContainerFeature out;
        out.kind = ContainerFeature::Kind::Plain;
        if (name.size() > 3 && (name.starts_with("min-") || name.starts_with("max-"))) {
            out.kind = ContainerFeature::Kind::Compare;
            out.op = name.starts_with("min-") ? ComparisonOp::GreaterEqual : ComparisonOp::LessEqual;
            lookup.remove_prefix(4);
        }
        const auto feature = container_feature_from_name(lookup);
        if (!feature) return std::nullopt;
        auto value = parse_container_value(*feature, trim_white_space(text.substr(colon.pos + 1)));
        if (!value) return std::nullopt;
        out.feature = *feature;
        out.value = std::move(*value);
        return out;
    }

    const auto ops = find_range_operators(text);
    if (!ops) return std::nullopt;
    ContainerFeature out;
    if (ops->empty()) {
        const auto feature = container_feature_from_name(text);
        if (!feature) return std::nullopt;
        out.kind = ContainerFeature::Kind::Boolean;
        out.feature = *feature;
        return out;
    }
    if (ops->size() == 1) {
        const RangeOperator& op = ops->front();
        const std::string_view left = trim_white_space(text.substr(0, op.pos));
        const std::string_view right = trim_white_space(text.substr(op.pos + op.length));
        out.kind = ContainerFeature::Kind::Compare;
        std::string_view value_text;
        if (const auto feature = container_feature_from_name(left)) {
            out.feature = *feature;
            out.op = op.op;
            value_text = right;
        } else if (const auto feature_right = container_feature_from_name(right)) {
            out.feature = *feature_right;
            out.op = mirror_comparison(op.op);
            value_text = left;
        } else {
            return std::nullopt;
        }
        auto value = parse_container_value(out.feature, value_text);
        if (!value) return std::nullopt;
        out.value = std::move(*value);
        return out;
    }
    if (ops->size() == 2) {
        const RangeOperator& first = (*ops)[0];
        const RangeOperator& second = (*ops)[1];
        const std::size_t mid_start = first.pos + first.length;
        const auto feature = container_feature_from_name(text.substr(mid_start, second.pos - mid_start));
        if (!feature) return std::nullopt;
        auto low = parse_container_value(*feature, trim_white_space(text.substr(0, first.pos)));
        auto high = parse_container_value(*feature, trim_white_space(text.substr(second.pos + second.length)));
        if (!low || !high) return std::nullopt;
        out.kind = ContainerFeature::Kind::Range;
        out.feature = *feature;
        out.low = std::move(*low);
        out.low_op = first.op;
        out.high_op = second.op;
        out.high = std::move(*high);
        return out;
    }
    return std::nullopt;
}

namespace {

// A container condition, parsed into a tree: a leaf is a size feature in parentheses, or a
// style() or scroll-state() query kept unparsed; any malformed piece gives no tree.
struct ContainerLanguage {
    using Result = std::optional<ContainerCondition>;

    Result invalid() const { return std::nullopt; }

    template <class Read>
    static Result combine(std::span<const std::string_view> pieces, ContainerCondition::Kind kind, const Read& read) {
        ContainerCondition out;
        out.kind = kind;
        out.children.reserve(pieces.size());
        for (const std::string_view piece : pieces) {
            Result child = read(piece);
            if (!child) return std::nullopt;
            out.children.push_back(std::move(*child));
        }
        return out;
    }

    template <class Read>
    Result any_of(std::span<const std::string_view> pieces, const Read& read) const {
        return combine(pieces, ContainerCondition::Kind::Or, read);
    }

    template <class Read>
    Result all_of(std::span<const std::string_view> pieces, const Read& read) const {
        return combine(pieces, ContainerCondition::Kind::And, read);
    }

    Result negated(Result child) const {
        if (!child) return std::nullopt;
        ContainerCondition out;
        out.kind = ContainerCondition::Kind::Not;
        out.children.push_back(std::move(*child));
        return out;
    }

    std::optional<Result> call_form(std::string_view term) const {
        if (!function_arguments(term, "style") && !function_arguments(term, "scroll-state")) return std::nullopt;
        ContainerCondition out;
        out.kind = ContainerCondition::Kind::Unparsed;
        return Result{std::move(out)};
    }

    Result unparenthesised(std::string_view) const { return std::nullopt; }
    bool nested_call_form(std::string_view) const { return false; }

    Result feature(std::string_view inner) const {
        auto feature = parse_container_feature(inner);
        if (!feature) return std::nullopt;
        ContainerCondition out;
        out.kind = ContainerCondition::Kind::Feature;
        out.feature = std::move(*feature);
        return out;
    }
};

}  // namespace

std::optional<ContainerCondition> parse_container_condition(std::string_view text, std::uint32_t depth) {
    return read_condition(text, depth, ContainerLanguage{});
}

}  // namespace qm::css
