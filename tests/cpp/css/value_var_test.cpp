#include "css/value_var.h"

#include <gtest/gtest.h>

#include <string>

#include "css/value_length.h"
#include "css_test_lengths.h"

namespace qm::css {
namespace {

using namespace value_test;


// Custom properties filed the way the style records hold them.
struct Props {
    CustomPropertyMap<CssLength> lengths;
    CustomPropertyMap<canvas::Color> colors;
    CustomPropertyMap<float> alphas;
    CustomPropertyMap<std::string> unparsed;
    CustomPropertyMap<std::string> declared;
    canvas::Color current{1, 0, 0};

    Props& set(const std::string& name, const std::string& value) {
        declared[name] = value;
        if (auto c = parse_css_color(value)) {
            colors[name] = canvas::Color{c->r, c->g, c->b};
            alphas[name] = c->a;
        } else if (value.find("var(") != std::string::npos) {
            unparsed[name] = value;
        } else if (auto l = parse_css_length(value)) {
            lengths[name] = *l;
        } else {
            unparsed[name] = value;
        }
        return *this;
    }
    // A raw text only, as the cascade keeps bare-name aliases.
    Props& raw(const std::string& name, const std::string& value) {
        unparsed[name] = value;
        return *this;
    }
    CustomPropertyView view() const { return {&lengths, &colors, &alphas, &unparsed, &declared, current}; }
};

TEST(VarReference, Parse) {
    struct Case {
        const char* text;
        std::optional<VarReference> want;
    } cases[] = {
        {"var( --Accent )", VarReference{"--accent", std::nullopt}},
        {"VAR(--x)", VarReference{"--x", std::nullopt}},
        {"var(-x)", std::nullopt},
        {"var(x)", std::nullopt},
        {"var(--x,)", VarReference{"--x", std::nullopt}},
        {"var(--x, a, b)", VarReference{"--x", "a,b"}},
        {"var(--x, , b)", VarReference{"--x", "b"}},
        {"var(--a) var(--b)", VarReference{"--a) var(--b", std::nullopt}},
        {"var(--a, 1px) var(--b)", VarReference{"--a", "1px) var(--b"}},
        {"var(--x", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_var_reference(c.text), c.want) << c.text;
}

TEST(VarReference, NameOfFirstReference) {
    struct Case {
        const char* text;
        std::optional<std::string> want;
    } cases[] = {
        {"var(--X)", "--x"},          {"VAR(--x)", "--x"},       {"var( --x , red)", "--x"},
        {"var(x, --y)", "--y"},       {"var(--x", std::nullopt}, {"var(-)", std::nullopt},
        {"red", std::nullopt},        {"calc(var(--a) + 1px)", "--a"}, {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(var_reference_name(c.text), c.want) << c.text;
}

TEST(SubstituteVarText, Table) {
    Props p;
    p.set("--brand", "#ff0000").set("--a", "0.4").set("--n", " 3 ");
    p.colors["--only-color"] = canvas::Color{1.2f, 0.5f, 0};
    p.alphas["--only-color"] = 1.5f;
    p.raw("--loop-a", "var(--loop-b)").raw("--loop-b", "var(--loop-a)");
    struct Case {
        const char* text;
        std::optional<std::string> want;
    } cases[] = {
        {"1px solid var(--brand)", "1px solid #ff0000"},
        {"rgb(0 0 0 / var(--a))", "rgb(0 0 0 / 0.4)"},
        {"red", std::nullopt},
        {"var(--missing, blue)", "blue"},
        {"var(--missing)", std::nullopt},
        {"var(--x", std::nullopt},
        {"repeat(var(--n),1fr)", "repeat(3,1fr)"},
        {"var(--only-color)", "rgb(255 128 0 / 1)"},
        {"var(--loop-a)", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(substitute_var_text(p.view(), c.text, 0), c.want) << c.text;
}

TEST(ResolveNumberVar, Table) {
    Props p;
    p.set("--w", "10px").set("--pt", "12pt").set("--em", "2em").set("--pc", "50%");
    p.raw("--loop-a", "var(--loop-b)").raw("--loop-b", "var(--loop-a)");
    struct Case {
        const char* text;
        std::optional<float> want;
    } cases[] = {
        {"var(--w)", 10}, {"--w", 10},     {"var(--pt)", 16},  {"var(--em)", 2},
        {"var(--pc)", 0.5f}, {"200%", 1},  {"-5%", 0},         {"50%%", 0.5f},
        {"1.5", 1.5f},    {" 3 ", 3},      {"3px", std::nullopt}, {"var(--missing, 0.25)", 0.25f},
        {"var(--missing)", std::nullopt}, {"var(--loop-a)", std::nullopt}, {"var(--loop-a, 7)", 7},
    };
    for (const auto& c : cases) EXPECT_EQ(resolve_number_var(p.view(), c.text, 0), c.want) << c.text;
    EXPECT_EQ(resolve_number_var(p.view(), "4", 12), 4.0f);
    EXPECT_FALSE(resolve_number_var(p.view(), "4", 13).has_value());
}

TEST(ResolveTextJustifyVar, Table) {
    Props p;
    EXPECT_EQ(resolve_text_justify_var(p.view(), "var(--tj, inter-word)", 0), 2);
    p.set("--tj", "distribute");
    EXPECT_EQ(resolve_text_justify_var(p.view(), "var(--tj, inter-word)", 0), 3);
    EXPECT_EQ(resolve_text_justify_var(p.view(), "--tj", 0), 3);
    EXPECT_EQ(resolve_text_justify_var(p.view(), "var(--missing)", 0), 255);
    EXPECT_EQ(resolve_text_justify_var(p.view(), "none", 13), 255);
}

TEST(ResolveLengthVar, Table) {
    Props p;
    p.set("--gap", "12px").set("--a", "2em").set("--w", "20px").set("--n", "3px");
    p.set("--clamped", "clamp(1rem, 5%, 3rem)").set("--upper", "min(50%, 10px)");
    p.raw("--loop-a", "var(--loop-b)").raw("--loop-b", "var(--loop-a)");
    struct Case {
        const char* text;
        std::optional<CssLength> want;
    } cases[] = {
        {"var(--gap)", CssLength::absolute(pt(9))},
        {"--gap", CssLength::absolute(pt(9))},
        {"calc(var(--a) + 10px)", CssLength::calc(CalcLength{pt(7.5f), 0, 2, 0})},
        {"calc(10px + 20px)", CssLength::absolute(pt(22.5f))},
        {"10px + 20px", CssLength::absolute(pt(22.5f))},
        {"calc(100% - var(--w))", CssLength::calc(CalcLength{pt(-15), 1, 0, 0})},
        {"-5px", CssLength::absolute(pt(-3.75f))},
        {"calc(10px + -5px)", CssLength::absolute(pt(3.75f))},
        {"calc(var(--n) * 2)", CssLength::absolute(pt(4.5f))},
        {"calc(2 * var(--n))", CssLength::absolute(pt(4.5f))},
        {"calc(var(--n) / 2)", CssLength::absolute(pt(1.125f))},
        {"calc(var(--n) / 0)", std::nullopt},
        {"calc(50% * 3)", CssLength::percent(1.5f)},
        {"calc(3 * 50%)", CssLength::percent(1.5f)},
        {"calc(50% * 50%)", CssLength::percent(0.25f)},
        {"var(--loop-a)", std::nullopt},
        {"var(--loop-a, 4px)", CssLength::absolute(pt(3))},
        {"10px + 5px +", CssLength::absolute(pt(11.25f))},
        {"calc(10px + 5px +)", CssLength::absolute(pt(11.25f))},
        {"var(--x) var(--y)", std::nullopt},
        {"calc(var(--a))", CssLength::em(2)},
        // Terms the sum walk cannot combine are read by the value grammar with the references
        // written out, precedence kept.
        {"calc(100% - 2 * var(--clamped))", *parse_css_length("calc(100% - 2 * clamp(1rem, 5%, 3rem))")},
        {"calc(2 * var(--clamped) - 10%)", *parse_css_length("calc(2 * clamp(1rem, 5%, 3rem) - 10%)")},
        {"calc(var(--gap) + min(10%, var(--a)))", *parse_css_length("calc(12px + min(10%, 2em))")},
        {"calc(var(--gap) + min(10%, var(--missing)))", std::nullopt},
    };
    for (const auto& c : cases) {
        VarResolution names;
        EXPECT_EQ(resolve_length_var(p.view(), c.text, 0, names), c.want) << c.text;
        EXPECT_TRUE(names.in_progress.empty()) << c.text;
    }
    // A multiple of min(50%, 7.5pt) is that multiple of the length it picks.
    const struct Scaled {
        const char* text;
        Pt at_ten, at_hundred;  // against percentage bases of 10 and 100 pt
    } scaled[] = {
        {"calc(3 * var(--upper))", pt(15), pt(22.5f)},
        {"calc(-1 * var(--upper))", pt(-5), pt(-7.5f)},
    };
    for (const Scaled& c : scaled) {
        VarResolution names;
        const auto length = resolve_length_var(p.view(), c.text, 0, names);
        ASSERT_TRUE(length.has_value()) << c.text;
        EXPECT_EQ(resolve_length_to_pt(*length, pt(10), pt(12), pt(12)), c.at_ten) << c.text;
        EXPECT_EQ(resolve_length_to_pt(*length, pt(100), pt(12), pt(12)), c.at_hundred) << c.text;
    }
    VarResolution names;
    // Past the depth the walk follows, the references are written out and the text parsed.
    EXPECT_EQ(resolve_length_var(p.view(), "10px + 2px", 16, names), CssLength::absolute(pt(9)));
    EXPECT_EQ(resolve_length_var(p.view(), "var(--gap) + 2px", 16, names), CssLength::absolute(pt(10.5f)));
    EXPECT_EQ(resolve_length_var(p.view(), "var(--gap)", 16, names), CssLength::absolute(pt(9)));
}

TEST(ResolveLengthVar, DeepChainsResolve) {
    // Level k adds `term` to level k - 1; the written-out text is built alongside as the expectation.
    const int kLevels = 12;
    auto chain = [&](Props& p, const std::string& term, const std::string& fallback = "") {
        p.set("--v0", "1px");
        std::string written = "1px";
        for (int level = 1; level <= kLevels; ++level) {
            p.set("--v" + std::to_string(level),
                  "calc(var(--v" + std::to_string(level - 1) + fallback + ") + " + term + ")");
            written = "calc(" + written + " + " + term + ")";
        }
        return written;
    };
    const std::string top = "var(--v12)";
    struct Case {
        const char* label;
        std::string term;
        std::string fallback;
    } cases[] = {
        {"plain sums", "2px", ""},
        {"a clamp at every level", "clamp(1px, 2%, 3px)", ""},
        {"a comparison at every level", "min(1em, 10%)", ""},
        // A value that resolves never gives way to its fallback, however deep it lies.
        {"unused fallbacks", "min(1em, 10%)", ", 0px"},
    };
    for (const Case& c : cases) {
        Props p;
        const std::string written = chain(p, c.term, c.fallback);
        const auto want = parse_css_length(written);
        ASSERT_TRUE(want.has_value()) << c.label;
        VarResolution names;
        EXPECT_EQ(resolve_length_var(p.view(), top, 0, names), want) << c.label;
        EXPECT_TRUE(names.in_progress.empty()) << c.label;
    }
    // A missing name deep in the chain leaves the whole value invalid, so an outer fallback serves.
    Props p;
    chain(p, "min(1px, var(--missing))");
    VarResolution names;
    EXPECT_EQ(resolve_length_var(p.view(), top, 0, names), std::nullopt);
    EXPECT_EQ(resolve_length_var(p.view(), "var(--v12, 4px)", 0, names), CssLength::absolute(pt(3)));
    EXPECT_EQ(resolve_length_var(p.view(), "calc(1px + var(--v3, 4px))", 0, names), CssLength::absolute(pt(3.75f)));
}

TEST(VarWorkBounds, SharedReferencesDoNotMultiplyWithoutEnd) {
    // Each level refers to the next one many times over: the substituted text would grow as
    // 50^depth, and the length sum would make as many lookups.
    Props p;
    const int kLevels = 6;
    for (int level = 0; level < kLevels; ++level) {
        std::string next = level + 1 < kLevels ? "var(--l" + std::to_string(level + 1) + ")" : "1px";
        std::string sum, words;
        for (int i = 0; i < 50; ++i) {
            sum += (i ? " + " : "") + next;
            words += (i ? " " : "") + next;
        }
        p.raw("--l" + std::to_string(level), sum);
        p.declared["--w" + std::to_string(level)] = words;
    }
    VarResolution state;
    EXPECT_FALSE(resolve_length_var(p.view(), "var(--l0)", 0, state).has_value());
    EXPECT_LE(state.lookups, kMaxVarLookups + 1);
    Props q;
    for (int level = 0; level < kLevels; ++level) {
        std::string next = level + 1 < kLevels ? "var(--w" + std::to_string(level + 1) + ")" : "x";
        std::string words;
        for (int i = 0; i < 50; ++i) words += (i ? " " : "") + next;
        q.declared["--w" + std::to_string(level)] = words;
    }
    EXPECT_FALSE(substitute_var_text(q.view(), "var(--w0)", 0).has_value());
    // A modest fan-out still substitutes.
    EXPECT_EQ(substitute_var_text(q.view(), "var(--w5)", 0)->size(), 50u * 2 - 1);
    // Empty values never grow the text, so only a count of references ends the walk.
    Props e;
    const int kDeepLevels = 12;
    for (int level = 0; level < kDeepLevels; ++level) {
        std::string next = level + 1 < kDeepLevels ? "var(--e" + std::to_string(level + 1) + ")" : "";
        std::string words;
        for (int i = 0; i < 50; ++i) words += next;
        e.declared["--e" + std::to_string(level)] = words;
    }
    EXPECT_FALSE(substitute_var_text(e.view(), "a var(--e0) b", 0).has_value());
    EXPECT_EQ(substitute_var_text(e.view(), "a var(--e10) b", 0), "a  b");
}

TEST(VarWorkBounds, ColorFallbacksThroughACycleLookEachNameUpOnce) {
    // Each value refers back to a name under resolution at every level of its fallbacks; read
    // again at each level, the fallbacks doubled the lookups per level down to the depth limit.
    const int kNesting = 40;
    auto nested = [&](const std::string& name, const std::string& innermost) {
        std::string text;
        for (int i = 0; i < kNesting; ++i) text += "var(" + name + ",";
        return text + innermost + std::string(kNesting, ')');
    };
    struct Case {
        const char* label;
        Props props;
        std::string text;
        std::optional<CssColor> want;
    };
    Case cases[] = {
        {"self, through a reference", Props().raw("--s", nested("--s", "[")), "var(--s)", std::nullopt},
        {"self, its own text", Props().raw("--s", nested("--s", "[")), nested("--s", "["), std::nullopt},
        {"mutual", Props().raw("--a", nested("--b", "[")).raw("--b", nested("--a", "[")), "var(--a)", std::nullopt},
        {"self, a colour within reach", Props().raw("--s", "var(--s, var(--s, var(--s, red)))"), "var(--s)",
         CssColor{1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        VarResolution state;
        EXPECT_EQ(resolve_color_value(c.props.view(), c.text, 0, state), c.want) << c.label;
        EXPECT_LE(state.lookups, static_cast<std::size_t>(kNesting)) << c.label;
        EXPECT_TRUE(state.in_progress.empty()) << c.label;
    }
}

TEST(CustomColors, LookupAndAlpha) {
    Props p;
    p.set("--brand", "rgba(255, 0, 0, 0.5)");
    p.raw("--a", "--b").raw("--b", "--c").raw("--c", "red");
    std::string chain_start = "--k0";
    for (int i = 0; i < 10; ++i) p.raw("--k" + std::to_string(i), "--k" + std::to_string(i + 1));
    p.raw("--k10", "red");
    // Translucent custom colours keep their channels and alpha; they are flattened once where
    // a field is resolved.
    auto brand = lookup_custom_color(p.view(), "--Brand");
    ASSERT_TRUE(brand);
    EXPECT_EQ(*brand, (CssColor{1, 0, 0, 0.5f}));
    EXPECT_EQ(lookup_custom_color(p.view(), "--a"), (CssColor{1, 0, 0, 1}));
    EXPECT_FALSE(lookup_custom_color(p.view(), chain_start).has_value());
    EXPECT_FALSE(lookup_custom_color(p.view(), "--nothing").has_value());

    Props q;
    q.set("--a", "40%");
    EXPECT_EQ(resolve_color_arg(q.view(), "50%", 0), 0.5f);
    EXPECT_EQ(resolve_color_arg(q.view(), "none", 0), 1.0f);
    EXPECT_EQ(resolve_color_arg(q.view(), "2", 0), 1.0f);
    EXPECT_EQ(resolve_color_arg(q.view(), "var(--a)", 0), 0.4f);
    EXPECT_FALSE(resolve_color_arg(q.view(), "50%", 12).has_value());
}

TEST(ResolveColorValue, Table) {
    Props base;
    base.current = canvas::Color{1, 0, 0};
    base.set("--c", "blue").set("--hsl", "120 100% 50%").set("--one", "1").set("--half", "128").set("--big", "300");
    const float half = 128 / 255.0f;
    struct Case {
        const char* text;
        std::optional<CssColor> want;
    } cases[] = {
        {"currentcolor", CssColor{1, 0, 0, 1}},
        {"rgb(var(--one), 0, 0)", CssColor{1, 0, 0, 1}},
        {"rgb(var(--half), 0, 0)", CssColor{half, 0, 0, 1}},
        {"rgb(var(--big), 0, 0)", CssColor{1, 0, 0, 1}},
        {"rgb(var(--c) / 50%)", CssColor{0, 0, 1, 0.5f}},
        {"rgb(var(--c), 0.5)", CssColor{0, 0, 1, 0.5f}},
        {"rgb(255, 0, 0, var(--undefined))", CssColor{1, 0, 0, 1}},
        {"rgb(1, 2, 3, 0.5, 9)", CssColor{1 / 255.0f, 2 / 255.0f, 3 / 255.0f, 0.5f}},
        {"hsl(var(--hsl))", CssColor{0, 1, 0, 1}},
        {"hwb(120, 0%, 0%)", std::nullopt},
        {"color-mix(in srgb, currentcolor, var(--c))", CssColor{0.5f, 0, 0.5f, 1}},
        {"var(--a)", std::nullopt},
        {"var(--a, red)", CssColor{1, 0, 0, 1}},
        {"255, 128, 0", CssColor{1, half, 0, 1}},
        {"--c", CssColor{0, 0, 1, 1}},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = resolve_color_value(base.view(), c.text, 0);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.text;
        if (!c.want) continue;
        EXPECT_NEAR(got->r, c.want->r, 1e-6f) << c.text;
        EXPECT_NEAR(got->g, c.want->g, 1e-6f) << c.text;
        EXPECT_NEAR(got->b, c.want->b, 1e-6f) << c.text;
        EXPECT_NEAR(got->a, c.want->a, 1e-6f) << c.text;
    }
    // In the space syntax an alpha that does not resolve fails the rgb() form, and the text is
    // then no colour at all.
    EXPECT_FALSE(resolve_color_value(base.view(), "rgb(255 0 0 / var(--undefined))", 0).has_value());
    EXPECT_FALSE(resolve_color_value(base.view(), "red", 13).has_value());
    // A cycle of raw texts ends with no value.
    Props loop;
    loop.raw("--x", "var(--y)").raw("--y", "var(--x)");
    EXPECT_FALSE(resolve_color_value(loop.view(), "var(--x)", 0).has_value());
    loop.raw("--p", "rgb(var(--q))").raw("--q", "rgb(var(--p))");
    EXPECT_FALSE(resolve_color_value(loop.view(), "var(--p)", 0).has_value());
    EXPECT_FALSE(lookup_custom_color(loop.view(), "--p").has_value());
    // A colour that mixes itself ends at the depth limit.
    loop.raw("--m", "color-mix(in srgb, var(--m), var(--m))");
    EXPECT_FALSE(resolve_color_value(loop.view(), "var(--m)", 0).has_value());
}

}  // namespace
}  // namespace qm::css
