#include "css/container_query.h"

#include <gtest/gtest.h>

#include "css_test_print.h"

#include <string>

namespace qm::css {
namespace {

std::string value_text(const ContainerValue& v) {
    if (const auto* pt = std::get_if<canvas::Pt>(&v)) return std::to_string(canvas::pt_to_milli(*pt)) + "mpt";
    if (const auto* ratio = std::get_if<float>(&v)) return "r" + std::to_string(*ratio);
    if (const auto* length = std::get_if<CssLength>(&v)) {
        if (length->is(CssLength::Kind::Em)) return std::to_string(length->factor()) + "em";
        if (length->is(CssLength::Kind::Rem)) return std::to_string(length->factor()) + "rem";
        return "font-relative";
    }
    return "'" + std::get<std::string>(v) + "'";
}

const char* op_text(ComparisonOp op) {
    static const char* kOps[] = {"=", ">", ">=", "<", "<="};
    return kOps[static_cast<int>(op)];
}

const char* feature_text(ContainerFeatureName f) {
    static const char* kNames[] = {"width", "height", "inline-size", "block-size", "aspect-ratio", "orientation"};
    return kNames[static_cast<int>(f)];
}

std::string dump(const ContainerCondition& c) {
    using K = ContainerCondition::Kind;
    switch (c.kind) {
    case K::Unparsed:
        return "unparsed";
    case K::Not:
        return "not(" + dump(c.children[0]) + ")";
    case K::And:
    case K::Or: {
        std::string out = c.kind == K::And ? "and(" : "or(";
        for (std::size_t i = 0; i < c.children.size(); ++i) out += (i ? "," : "") + dump(c.children[i]);
        return out + ")";
    }
    case K::Feature:
        break;
    }
    const ContainerFeature& f = c.feature;
    switch (f.kind) {
    case ContainerFeature::Kind::Boolean:
        return std::string("bool ") + feature_text(f.feature);
    case ContainerFeature::Kind::Plain:
        return std::string(feature_text(f.feature)) + ": " + value_text(f.value);
    case ContainerFeature::Kind::Compare:
        return std::string(feature_text(f.feature)) + " " + op_text(f.op) + " " + value_text(f.value);
    case ContainerFeature::Kind::Range:
        return value_text(f.low) + " " + op_text(f.low_op) + " " + feature_text(f.feature) + " " + op_text(f.high_op) +
               " " + value_text(f.high);
    }
    return "?";
}

std::string condition_text(std::string_view text) {
    const auto c = parse_container_condition(text, 0);
    return c ? dump(*c) : "none";
}

TEST(CssContainerQuery, Conditions) {
    const std::string ratio_16_9 = "r" + std::to_string(16.0f / 9.0f);
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"(min-width: 400px)", "width >= 300000mpt"},
        {"(MAX-HEIGHT: 8in)", "height <= 576000mpt"},
        {"(width > 400px)", "width > 300000mpt"},
        {"(400px < width)", "width > 300000mpt"},
        {"(400px <= width < 800px)", "300000mpt <= width < 600000mpt"},
        {"(inline-size: 0)", "inline-size: 0mpt"},
        {"(orientation: landscape)", "orientation: 'landscape'"},
        {"(orientation: sideways)", "none"},
        {"(orientation > portrait)", "orientation > 'portrait'"},
        {"(aspect-ratio >= 16/9)", "aspect-ratio >= " + ratio_16_9},
        {"(aspect-ratio: 2)", "none"},
        {"(inline-size)", "bool inline-size"},
        {"(color)", "none"},
        {"(hover: none)", "none"},
        // Font-relative lengths wait for the query container's font; percentages have no base.
        {"(width: 10em)", "width: " + std::to_string(10.0f) + "em"},
        {"(14rem > inline-size)", "inline-size < " + std::to_string(14.0f) + "rem"},
        {"(width > calc(2em + 10px))", "width > font-relative"},
        {"(orientation: 10em)", "none"},
        {"(width: 50%)", "none"},
        {"(width > calc(50% + 1em))", "none"},
        {"(width: 5cqw)", "none"},
        {"style(--theme: dark)", "unparsed"},
        {"SCROLL-STATE(stuck: top)", "unparsed"},
        {"not style(--x)", "not(unparsed)"},
        {"(style(--x))", "none"},  // a query is read only where it stands as a term
        {"(width > 10px) and (height > 10px) or (orientation: portrait)",
         "or(and(width > 7500mpt,height > 7500mpt),orientation: 'portrait')"},
        {"((width > 10px) and (height > 10px))", "and(width > 7500mpt,height > 7500mpt)"},
        {"(not (width > 10px))", "not(width > 7500mpt)"},
        {"((block-size))", "bool block-size"},
        {"(width > 10px) and", "none"},
        {"", "none"},
        {"(width == 10px)", "none"},
        {"width > 10px", "none"},  // a term must be parenthesised
        {"(1px < 2px < 3px)", "none"},
        {"(width < 1px < 2px < 3px)", "none"},
        {"(width) (height)", "none"},
        {"(width > 1px) and (color)", "none"},  // one unknown feature refuses the whole condition
    };
    for (const auto& c : cases) EXPECT_EQ(condition_text(c.in), c.out) << c.in;
}

TEST(CssContainerQuery, NestingDepth) {
    auto wrap = [](int pairs) {
        return std::string(static_cast<std::size_t>(pairs), '(') + "width > 1px" + std::string(static_cast<std::size_t>(pairs), ')');
    };
    EXPECT_EQ(condition_text(wrap(65)), "width > 750mpt");
    EXPECT_EQ(condition_text(wrap(66)), "none");
}

TEST(CssContainerQuery, FeatureNamesAndValues) {
    EXPECT_EQ(container_feature_from_name(" Block-Size "), ContainerFeatureName::BlockSize);
    EXPECT_EQ(container_feature_from_name("device-width"), std::nullopt);
    EXPECT_EQ(parse_container_value(ContainerFeatureName::Orientation, " Portrait "),
              std::optional<ContainerValue>(std::string("portrait")));
    EXPECT_EQ(parse_container_value(ContainerFeatureName::Width, "1in"),
              std::optional<ContainerValue>(canvas::pt_from_f32(72.0f)));
    EXPECT_EQ(parse_container_value(ContainerFeatureName::AspectRatio, "1/0"), std::nullopt);
    EXPECT_EQ(parse_container_feature("width: 'x"), std::nullopt);
    EXPECT_EQ(parse_container_feature("width ]"), std::nullopt);
}

}  // namespace
}  // namespace qm::css
