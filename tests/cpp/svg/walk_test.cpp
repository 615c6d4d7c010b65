#include "svg/walk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "canvas/debug_text.h"
#include "svg/compiled.h"
#include "svg/markers.h"
#include "text/paragraph_style.h"
#include "trace/event_log.h"
#include "svg_test_support.h"

namespace qm::svg {
namespace {

using testing::all_of;
using testing::as;
using testing::compile_nodes;

std::string svg(std::string_view body) { return "<svg viewBox=\"0 0 100 100\">" + std::string(body) + "</svg>"; }

std::size_t path_count(std::string_view body) { return all_of<CompiledPath>(compile_nodes(svg(body))).size(); }

TEST(SvgWalk, ReferencesAreFollowedOnce) {
    struct Case {
        const char* body;
        std::size_t paths;
    };
    const Case cases[] = {
        // Drawn where it stands, then once through the use, which stops at the repeated id.
        {"<g id=\"s\"><rect width=\"1\" height=\"1\"/><use href=\"#s\"/></g>", 2},
        {"<g id=\"a\"><rect width=\"1\" height=\"1\"/><use href=\"#b\"/></g><g id=\"b\"><use href=\"#a\"/></g>", 3},
        {"<defs><rect id=\"r\" width=\"1\" height=\"1\"/></defs><use xlink:href=\"#r\" x=\"5\"/>", 1},
        {"<symbol id=\"s\" viewBox=\"0 0 10 10\"><rect width=\"1\" height=\"1\"/></symbol><use href=\"#s\" width=\"0\"/>", 0},
        {"<symbol id=\"s\"><rect width=\"1\" height=\"1\"/></symbol><use href=\"#s\"/>", 0},
        {"<symbol id=\"s\" viewBox=\"0 0 10 10\"><rect width=\"1\" height=\"1\"/></symbol><use href=\"#s\"/>", 1},
        {"<a><rect width=\"1\" height=\"1\"/></a>", 1},
        {"<switch><rect width=\"1\" height=\"1\"/><rect width=\"2\" height=\"2\"/></switch>", 1},
        {"<switch><foreignObject><rect width=\"1\" height=\"1\"/></foreignObject>"
         "<rect requiredExtensions=\"http://example.org/x\" width=\"1\" height=\"1\"/></switch>", 0},
        {"<rect width=\"10\" height=\"0\"/><circle r=\"0\"/><ellipse rx=\"5\"/><polyline points=\"0 0 10\"/>", 0},
        {"<rect width=\"1\" height=\"1\" display=\"none\"/><g style=\"display: none\"><rect width=\"1\" height=\"1\"/></g>", 0},
        {"<g display=\"none\" style=\"display:inline\"><rect width=\"1\" height=\"1\"/></g>", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(path_count(c.body), c.paths) << c.body;

    const auto used = compile_nodes(svg("<defs><rect id=\"r\" width=\"1\" height=\"1\"/></defs><use href=\"#r\" x=\"5\"/>"));
    EXPECT_EQ(as<CompiledPath>(used[0]).segs[0], css::PathSeg::move_to(5, 0));
    // A nested svg moves its content to its x and cuts it to its width: a lone shape takes the
    // cut as its own clip, two are cut as one group.
    const auto nested = compile_nodes(svg("<svg x=\"50\" width=\"10\"><rect width=\"20\" height=\"1\"/></svg>"));
    ASSERT_EQ(nested.size(), 1u);
    const auto& lone = as<CompiledPath>(nested[0]);
    ASSERT_TRUE(lone.clip.has_value());
    EXPECT_EQ(lone.clip->first[1], css::PathSeg::line_to(60, 0));
    EXPECT_EQ(lone.segs[1], css::PathSeg::line_to(70, 0));
    const auto pair = compile_nodes(
        svg("<svg x=\"50\" width=\"10\"><rect width=\"20\" height=\"1\"/><rect width=\"20\" height=\"2\"/></svg>"));
    ASSERT_EQ(pair.size(), 1u);
    const auto& viewport = as<CompiledGroup>(pair[0]);
    ASSERT_TRUE(viewport.mask.has_value());
    EXPECT_EQ(viewport.mask->segs[1], css::PathSeg::line_to(60, 0));
    ASSERT_EQ(viewport.items.size(), 2u);
    EXPECT_FALSE(as<CompiledPath>(viewport.items[0]).clip.has_value());
}

TEST(SvgWalk, ShapesOutlines) {
    const auto line = compile_nodes(svg("<line x2=\"10\" stroke=\"black\"/>"));
    EXPECT_EQ(as<CompiledPath>(line[0]).segs, (std::vector<css::PathSeg>{css::PathSeg::move_to(0, 0), css::PathSeg::line_to(10, 0)}));
    const auto points = compile_nodes(
        svg("<polyline points=\"0 x 0 10 10\" stroke=\"black\"/><polygon points=\"0 0 10 10 5\" stroke=\"black\"/>"));
    EXPECT_EQ(as<CompiledPath>(points[0]).segs.size(), 2u);
    EXPECT_EQ(as<CompiledPath>(points[1]).segs.back(), css::PathSeg::close());
    const auto circle = compile_nodes(svg("<circle cx=\"50\" cy=\"50\" r=\"10\"/>"));
    const auto& segs = as<CompiledPath>(circle[0]).segs;
    ASSERT_EQ(segs.size(), 6u);
    EXPECT_EQ(segs[0], css::PathSeg::move_to(60, 50));
    EXPECT_EQ(segs[1], testing::snapped(css::PathSeg::curve_to(60, 55.522848f, 55.522848f, 60, 50, 60)));
}

TEST(SvgWalk, ImagesKeepOrDropTheirMatrix) {
    const std::string data = "data:image/png;base64,AA";
    const auto rotated = compile_nodes(svg("<g transform=\"rotate(30)\"><image href=\"" + data + "\" width=\"4\" height=\"5\"/></g>"));
    ASSERT_EQ(rotated.size(), 1u);
    EXPECT_TRUE(as<CompiledImage>(rotated[0]).transform.has_value());
    const auto mirrored = compile_nodes(svg("<image transform=\"scale(-1, 1)\" href=\"" + data + "\" x=\"1\" width=\"4\" height=\"5\"/>"));
    const auto& image = as<CompiledImage>(mirrored[0]);
    EXPECT_FALSE(image.transform.has_value());
    EXPECT_EQ(image.x, -5.0f);
    EXPECT_EQ(image.width, 4.0f);
}

// Local files named by untrusted drawings are never handed to the writer.
TEST(SvgWalk, ImageReferencesGoThroughTheResolver) {
    const std::string body = "<image href=\"/etc/hostname.png\" width=\"4\" height=\"5\"/>";
    EXPECT_TRUE(compile_nodes(svg(body)).empty());
    EXPECT_EQ(compile_nodes(svg("<image href=\"DATA:image/png;base64,AA\" width=\"4\" height=\"5\"/>")).size(), 1u);
    SvgCompileOptions options;
    options.resolve_image = [](std::string_view href) -> std::optional<std::string> {
        if (href == "logo.png") return std::string("bundle://logo.png");
        return std::nullopt;
    };
    EXPECT_TRUE(compile_nodes(svg(body), 100, 100, options).empty());
    const auto kept = compile_nodes(svg("<image href=\"logo.png\" width=\"4\" height=\"5\"/>"), 100, 100, options);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(as<CompiledImage>(kept[0]).source.view(), "bundle://logo.png");
}

TEST(SvgWalk, CascadeOrderAndSelectors) {
    struct Case {
        const char* sheet;
        const char* element;
        std::optional<Color> fill;
    };
    const std::optional<Color> red = Color{1, 0, 0}, blue = Color{0, 0, 1}, black = Color{0, 0, 0};
    const Case cases[] = {
        {"rect.a{fill:red}", "<rect class=\"b a\"", red},
        {"RECT{fill:red}", "<rect", red},
        {".A{fill:red}", "<rect class=\"a\"", black},
        {"g rect{fill:red}", "<rect", black},
        {"svg rect{fill:red}", "<rect", red},
        {"svg > rect{fill:red}", "<rect", black},
        {"rect:first-child{fill:red}", "<rect", black},
        {"[fill]{fill:red}", "<rect", black},
        {"rect#x#y{fill:red}", "<rect id=\"x\"", black},
        {"#r{fill:red} .c{fill:blue}", "<rect id=\"r\" class=\"c\"", red},
        {".c{fill:blue} #r{fill:red}", "<rect id=\"r\" class=\"c\"", red},
        {"rect{fill:blue} rect{fill:red}", "<rect", red},
        {"@media print{rect{fill:red}}", "<rect", red},
        {"rect { fill: green !important }", "<rect fill=\"red\" style=\"fill: blue\"", blue},
        {"rect { fill: red }", "<rect fill=\"blue\"", red},
    };
    for (const auto& c : cases) {
        const auto nodes = compile_nodes(svg(std::string("<style>") + c.sheet + "</style>" + c.element + " width=\"1\" height=\"1\"/>"));
        ASSERT_EQ(nodes.size(), 1u) << c.sheet;
        EXPECT_EQ(as<CompiledPath>(nodes[0]).style.fill.color, c.fill) << c.sheet << " " << c.element;
    }
}

// The fill and stroke of the one path the body draws.
std::pair<std::optional<Color>, std::optional<Color>> paints_of(std::string_view body, const SvgCompileOptions& options = {}) {
    const std::vector<SvgNode> nodes = compile_nodes(svg(body), 100, 100, options);
    const auto paths = all_of<CompiledPath>(nodes);
    if (paths.size() != 1) {
        ADD_FAILURE() << paths.size() << " paths: " << body;
        return {};
    }
    return {paths[0]->style.fill.color, paths[0]->style.stroke.color};
}

TEST(SvgWalk, CurrentColorTakesTheColorOfEachElement) {
    const std::optional<Color> red = Color{1, 0, 0}, blue = Color{0, 0, 1}, black = Color{0, 0, 0};
    const struct {
        const char* body;
        std::optional<Color> fill, stroke;
    } cases[] = {
        {"<g color=\"red\"><rect fill=\"currentColor\" width=\"1\" height=\"1\"/></g>", red, std::nullopt},
        // The paint inherits as currentColor: the color of the element that paints counts.
        {"<g fill=\"currentColor\" color=\"red\"><g color=\"blue\"><rect width=\"1\" height=\"1\"/></g></g>", blue,
         std::nullopt},
        {"<g color=\"red\"><rect fill=\"currentColor\" style=\"color: blue\" width=\"1\" height=\"1\"/></g>", blue,
         std::nullopt},
        {"<style>rect { color: red; stroke: currentColor }</style><rect width=\"1\" height=\"1\"/>", black, red},
        // A colour set after currentColor is a colour.
        {"<g fill=\"currentColor\" color=\"red\"><rect fill=\"blue\" color=\"black\" width=\"1\" height=\"1\"/></g>",
         blue, std::nullopt},
        // Without a color anywhere, currentColor is the initial black.
        {"<rect fill=\"currentColor\" width=\"1\" height=\"1\"/>", black, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(paints_of(c.body), std::pair(c.fill, c.stroke)) << c.body;
}

// currentColor carries the color's alpha into the paint's opacity once, however deep the paint
// and the color are inherited.
TEST(SvgWalk, CurrentColorAlphaCountsOnce) {
    const auto nodes = compile_nodes(svg(
        "<g color=\"rgba(0,0,255,0.5)\" fill=\"currentColor\" stroke=\"currentColor\" fill-opacity=\"0.5\"><g><g>"
        "<rect width=\"1\" height=\"1\"/><rect color=\"red\" width=\"1\" height=\"1\"/></g></g></g>"));
    const auto paths = all_of<CompiledPath>(nodes);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0]->style.fill.color, (std::optional<Color>(Color{0, 0, 1})));
    EXPECT_EQ(paths[0]->style.fill_opacity, 0.25f);
    EXPECT_EQ(paths[0]->style.stroke_opacity, 0.5f);
    // An opaque color of its own paints opaque.
    EXPECT_EQ(paths[1]->style.fill_opacity, 0.5f);
    EXPECT_EQ(paths[1]->style.stroke_opacity, 1.0f);
}

TEST(SvgWalk, CurrentColorOfTheHoldingElement) {
    text::ParagraphStyle holder;
    holder.color = Color{0, 0.5f, 0};
    SvgCompileOptions options;
    options.text_style = &holder;
    const std::string body = "<rect fill=\"currentColor\" stroke=\"currentColor\" width=\"1\" height=\"1\"/>";
    EXPECT_EQ(paints_of(body, options), std::pair(std::optional(holder.color), std::optional(holder.color)));
    // The fill itself stays black.
    EXPECT_EQ(paints_of("<rect width=\"1\" height=\"1\"/>", options).first, (std::optional<Color>(Color{0, 0, 0})));
}

TEST(SvgWalk, DocumentDeclarationsRankAboveAttributesAndBelowTheStyleAttribute) {
    const std::optional<Color> red = Color{1, 0, 0}, blue = Color{0, 0, 1};
    const struct {
        const char* body;
        std::optional<Color> fill;
    } cases[] = {
        {"<rect fill=\"blue\" data-qm-document-style=\"fill: red\"", red},
        {"<g data-qm-document-style=\"fill: red\"><rect", red},
        // The drawing's own sheet follows the document's.
        {"<style>rect { fill: blue }</style><rect data-qm-document-style=\"fill: red\"", blue},
        {"<style>rect { fill: blue }</style><rect data-qm-document-style=\"fill: red !important\"", red},
        {"<style>rect { fill: blue !important }</style><rect data-qm-document-style=\"fill: red !important\"", blue},
        {"<rect data-qm-document-style=\"fill: red\" style=\"fill: blue\"", blue},
        {"<rect data-qm-document-style=\"fill: currentColor; color: red\"", red},
    };
    for (const auto& c : cases) {
        const std::string body = std::string(c.body) + " width=\"1\" height=\"1\"/>" +
                                 (std::string_view(c.body).starts_with("<g") ? "</g>" : "");
        EXPECT_EQ(paints_of(body).first, c.fill) << c.body;
    }
    EXPECT_EQ(path_count("<rect data-qm-document-style=\"display: none\" width=\"1\" height=\"1\"/>"), 0u);
}

// What the drawing inherits from the HTML around it stands for its parent's value: the root's
// own attributes, the document's and the drawing's rules and its style attribute all beat it.
TEST(SvgWalk, InheritedDeclarationsRankBelowEverythingTheRootSets) {
    const std::optional<Color> red = Color{1, 0, 0}, blue = Color{0, 0, 1}, white = Color{1, 1, 1};
    const struct {
        const char* root;
        std::optional<Color> fill;
    } cases[] = {
        {"<svg data-qm-inherited-style=\"fill: red\">", red},
        {"<svg data-qm-inherited-style=\"fill: red\" fill=\"blue\">", blue},
        {"<svg data-qm-inherited-style=\"fill: red\" data-qm-document-style=\"fill: blue\">", blue},
        {"<svg data-qm-inherited-style=\"fill: red\" style=\"fill: blue\">", blue},
        {"<svg data-qm-inherited-style=\"fill: red\"><style>rect { fill: blue }</style>", blue},
        // An inherited currentColor takes the color of the element that paints.
        {"<svg data-qm-inherited-style=\"fill: currentColor\" color=\"white\">", white},
        {"<svg data-qm-inherited-style=\"fill: none\">", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string text = std::string(c.root) + "<rect width=\"1\" height=\"1\"/></svg>";
        const auto nodes = compile_nodes(text);
        const auto paths = all_of<CompiledPath>(nodes);
        ASSERT_EQ(paths.size(), c.fill ? 1u : 0u) << c.root;
        if (c.fill) {
            EXPECT_EQ(paths[0]->style.fill.color, c.fill) << c.root;
        }
    }
    // An inherited opacity is the parent's: the root's own multiplies it once.
    const auto opacity_nodes = compile_nodes(
        "<svg data-qm-inherited-style=\"fill-opacity: 0.5; stroke: red\" fill-opacity=\"0.5\">"
        "<rect width=\"1\" height=\"1\"/></svg>");
    const auto paths = all_of<CompiledPath>(opacity_nodes);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0]->style.fill_opacity, 0.25f);
    EXPECT_EQ(paths[0]->style.stroke.color, red);
}

TEST(SvgWalk, SelectorMatchingSpendsTheWorkBudget) {
    // Each rect tries every rule, and each rule walks every ancestor before it fails.
    std::string text = "<svg><style>";
    for (int i = 0; i < 500; ++i) text += "q rect{fill:red}";
    text += "</style>";
    for (int i = 0; i < 200; ++i) text += "<g>";
    for (int i = 0; i < 100; ++i) text += "<rect width=\"1\" height=\"1\"/>";
    for (int i = 0; i < 200; ++i) text += "</g>";
    text += "</svg>";
    SvgCompileOptions options;
    options.limits.max_work = 1'000'000;
    const auto paths = all_of<CompiledPath>(compile_nodes(text, 100, 100, options));
    EXPECT_FALSE(paths.empty());
    EXPECT_LT(paths.size(), 20u);
}

TEST(SvgWalk, PresentationAttributesDifferFromDeclarations) {
    const auto nodes = compile_nodes(svg(
        "<g fill-opacity=\"0.5\" opacity=\"50%\"><rect fill-opacity=\"0.5\" stroke=\"red\" stroke-linecap=\"Round\" "
        "stroke-width=\"-1\" width=\"1\" height=\"1\" marker=\"url(#m)\" marker-mid=\"none\"/></g>"));
    const auto& style = as<CompiledPath>(nodes[0]).style;
    EXPECT_EQ(style.fill_opacity, 0.25f);
    EXPECT_EQ(style.stroke_opacity, 1.0f);
    EXPECT_EQ(style.line_cap, 0);
    EXPECT_EQ(style.stroke_width, 0.0f);
    EXPECT_EQ(style.marker_start, std::optional<std::string>("m"));
    EXPECT_EQ(style.marker_mid, std::nullopt);
}

// Groups as g<opacity>[items] (with #id when they report one), paths as p<fill>/<stroke> opacity.
std::string opacity_tree(const std::vector<SvgNode>& nodes) {
    const auto number = [](float value) {
        std::string text;
        canvas::append_f32(text, value);
        return text;
    };
    std::string out;
    for (const SvgNode& node : nodes) {
        if (!out.empty()) out += ' ';
        if (const auto* path = std::get_if<CompiledPath>(&node.value)) {
            out += "p" + number(path->style.fill_opacity) + "/" + number(path->style.stroke_opacity);
        } else if (const auto* group = std::get_if<CompiledGroup>(&node.value)) {
            out += "g" + number(group->opacity);
            if (group->source_id) out += "#" + *group->source_id;
            out += "[" + opacity_tree(group->items) + "]";
        }
    }
    return out;
}

// An element's opacity does not inherit: a container, or a shape whose stroke or markers overlap
// its fill, composites what it draws as one group at that opacity; any other shape takes it into
// its paint.
TEST(SvgWalk, OpacityMakesTranslucentGroups) {
    const struct Case {
        const char* body;
        const char* tree;
    } cases[] = {
        {"<g opacity=\"0.5\"><rect width=\"9\" height=\"9\"/><rect width=\"5\" height=\"5\"/></g>", "g0.5[p1/1 p1/1]"},
        {"<g style=\"OPACITY: 50%\"><rect width=\"9\" height=\"9\"/></g>", "g0.5[p1/1]"},
        {"<g style=\"opacity: 2\"><rect width=\"9\" height=\"9\"/></g>", "p1/1"},
        {"<style>g { opacity: 0.5 }</style><g><rect width=\"9\" height=\"9\"/></g>", "g0.5[p1/1]"},
        {"<g opacity=\"0.5\" style=\"opacity: 0.5\"><rect width=\"9\" height=\"9\"/></g>", "g0.25[p1/1]"},
        {"<g opacity=\"1\"><rect width=\"9\" height=\"9\"/></g>", "p1/1"},
        {"<g opacity=\"0.5\"></g>", ""},
        {"<g opacity=\"0.5\"><g opacity=\"0.5\"><rect width=\"9\" height=\"9\"/></g></g>", "g0.5[g0.5[p1/1]]"},
        {"<g opacity=\"0.5\" fill-opacity=\"0.5\"><rect width=\"9\" height=\"9\"/></g>", "g0.5[p0.5/1]"},
        {"<g opacity=\"0.5\" data-qm-id=\"x\"><rect width=\"9\" height=\"9\"/></g>", "g0.5#x[p1/1]"},
        {"<svg opacity=\"0.5\"><rect width=\"9\" height=\"9\"/></svg>", "g0.5[p1/1]"},
        {"<defs><rect id=\"r\" width=\"9\" height=\"9\"/></defs><use href=\"#r\" opacity=\"0.5\"/>", "g0.5[p1/1]"},
        {"<symbol id=\"s\" opacity=\"0.5\"><rect width=\"9\" height=\"9\"/></symbol>"
         "<use href=\"#s\" width=\"9\" height=\"9\"/>", "g0.5[p1/1]"},
        {"<rect opacity=\"0.5\" width=\"9\" height=\"9\"/>", "p0.5/0.5"},
        {"<rect opacity=\"0.5\" fill=\"none\" stroke=\"red\" width=\"9\" height=\"9\"/>", "p0.5/0.5"},
        {"<rect opacity=\"0.5\" stroke=\"red\" width=\"9\" height=\"9\"/>", "g0.5[p1/1]"},
        {"<rect opacity=\"0.5\" stroke=\"red\" stroke-width=\"0\" width=\"9\" height=\"9\"/>", "p0.5/0.5"},
    };
    for (const Case& c : cases) EXPECT_EQ(opacity_tree(compile_nodes(svg(c.body))), c.tree) << c.body;

    // Past the nesting limit, translucent groups inside one another give their opacity to the paint.
    std::string deep;
    for (std::uint32_t i = 0; i < kMaxTranslucentNesting + 4; ++i) deep += "<g opacity=\"0.5\">";
    deep += "<rect width=\"9\" height=\"9\"/>";
    for (std::uint32_t i = 0; i < kMaxTranslucentNesting + 4; ++i) deep += "</g>";
    const auto deep_nodes = compile_nodes(svg(deep));
    EXPECT_EQ(all_of<CompiledGroup>(deep_nodes).size(), kMaxTranslucentNesting);
    ASSERT_EQ(all_of<CompiledPath>(deep_nodes).size(), 1u);
    EXPECT_EQ(all_of<CompiledPath>(deep_nodes)[0]->style.fill_opacity, 0.0625f);

    // A filtered group's opacity applies to the filter's result: both are on the one group.
    const auto filtered = compile_nodes(svg(
        "<filter id=\"f\"><feGaussianBlur stdDeviation=\"2\"/></filter>"
        "<g filter=\"url(#f)\" opacity=\"0.5\"><rect width=\"9\" height=\"9\"/></g>"));
    ASSERT_EQ(filtered.size(), 1u);
    EXPECT_TRUE(as<CompiledGroup>(filtered[0]).filter.has_value());
    EXPECT_EQ(opacity_tree(filtered), "g0.5[p1/1]");
}

TEST(SvgWalk, MasksSplitBrightFromDark) {
    const auto nodes = compile_nodes(svg(
        "<mask id=\"m\"><rect width=\"10\" height=\"10\" fill=\"white\"/><circle cx=\"5\" cy=\"5\" r=\"2\" fill=\"black\"/></mask>"
        "<mask id=\"grey\"><rect width=\"10\" height=\"10\" fill=\"#404040\"/></mask>"
        "<mask id=\"faint\"><rect width=\"10\" height=\"10\" fill=\"white\" fill-opacity=\"0.4\"/></mask>"
        "<rect mask=\"url(#m)\" width=\"10\" height=\"10\"/><rect mask=\"url(#grey)\" width=\"10\" height=\"10\"/>"
        "<rect mask=\"url(#faint)\" width=\"10\" height=\"10\"/>"));
    ASSERT_EQ(nodes.size(), 3u);
    const auto& mask = *as<CompiledGroup>(nodes[0]).mask;
    EXPECT_TRUE(mask.paints_anything);
    EXPECT_TRUE(mask.evenodd);
    ASSERT_EQ(mask.segs.size(), 11u);
    EXPECT_EQ(mask.segs[0], css::PathSeg::move_to(0, 0));
    EXPECT_EQ(mask.segs[5], css::PathSeg::move_to(7, 5));
    EXPECT_FALSE(as<CompiledGroup>(nodes[1]).mask->paints_anything);
    EXPECT_FALSE(as<CompiledGroup>(nodes[2]).mask->paints_anything);
}

TEST(SvgWalk, SelfReferencingClipsAndMasksEnd) {
    const auto clipped = compile_nodes(svg(
        "<clipPath id=\"c\"><use href=\"#c\"/><rect width=\"5\" height=\"5\"/></clipPath>"
        "<rect clip-path=\"url(#c)\" width=\"10\" height=\"10\"/>"));
    ASSERT_EQ(clipped.size(), 1u);
    ASSERT_TRUE(as<CompiledPath>(clipped[0]).clip.has_value());
    EXPECT_EQ(as<CompiledPath>(clipped[0]).clip->first.size(), 5u);
    const auto masked = compile_nodes(svg(
        "<mask id=\"m\"><use href=\"#m\"/><use href=\"#m\"/><rect width=\"5\" height=\"5\" fill=\"white\"/></mask>"
        "<rect mask=\"url(#m)\" width=\"10\" height=\"10\"/>"));
    ASSERT_EQ(masked.size(), 1u);
    EXPECT_EQ(as<CompiledGroup>(masked[0]).mask->segs.size(), 5u);
    // The clip rule comes from the clipPath; a "clippath" element is not one.
    const auto rule = compile_nodes(svg(
        "<clipPath id=\"c\" clip-rule=\" EvenOdd\"><rect width=\"5\" height=\"5\"/></clipPath><clippath id=\"d\"><rect width=\"5\" height=\"5\"/></clippath>"
        "<rect clip-path=\"url(#c)\" width=\"10\" height=\"10\"/><rect clip-path=\"url(#d)\" width=\"10\" height=\"10\"/>"));
    EXPECT_TRUE(as<CompiledPath>(rule[0]).clip->second);
    EXPECT_FALSE(as<CompiledPath>(rule[1]).clip.has_value());
}

// Effects stack as filter, clip, mask, then opacity, on shapes as on groups.
TEST(SvgWalk, ClipsCutTheFilteredResult) {
    const std::string defs =
        "<filter id=\"f\"><feGaussianBlur stdDeviation=\"2\"/></filter>"
        "<clipPath id=\"c\"><rect width=\"5\" height=\"5\"/></clipPath>"
        "<mask id=\"m\"><rect width=\"8\" height=\"8\" fill=\"white\"/></mask>";
    for (const char* element : {"<rect filter=\"url(#f)\" clip-path=\"url(#c)\" mask=\"url(#m)\" opacity=\"0.5\""
                                " stroke=\"red\" width=\"10\" height=\"10\"/>",
                                "<g filter=\"url(#f)\" clip-path=\"url(#c)\" mask=\"url(#m)\" opacity=\"0.5\">"
                                "<rect width=\"10\" height=\"10\"/></g>"}) {
        const auto nodes = compile_nodes(svg(defs + element));
        ASSERT_EQ(nodes.size(), 1u) << element;
        const auto& masked = as<CompiledGroup>(nodes[0]);
        EXPECT_EQ(masked.opacity, 0.5f) << element;
        ASSERT_TRUE(masked.mask.has_value()) << element;
        EXPECT_EQ(masked.mask->segs[2], css::PathSeg::line_to(8, 8)) << element;
        EXPECT_FALSE(masked.filter.has_value()) << element;
        ASSERT_EQ(masked.items.size(), 1u) << element;
        const auto& clipped = as<CompiledGroup>(masked.items[0]);
        ASSERT_TRUE(clipped.mask.has_value()) << element;
        EXPECT_EQ(clipped.mask->segs[2], css::PathSeg::line_to(5, 5)) << element;
        ASSERT_EQ(clipped.items.size(), 1u) << element;
        const auto& filtered = as<CompiledGroup>(clipped.items[0]);
        EXPECT_TRUE(filtered.filter.has_value()) << element;
        EXPECT_FALSE(filtered.mask.has_value()) << element;
        EXPECT_FALSE(as<CompiledPath>(filtered.items[0]).clip.has_value()) << element;
    }
}

TEST(SvgWalk, TextChunksAnchorsAndPens) {
    const auto nodes = compile_nodes(svg(
        "<text x=\"10 20 30\" y=\"5\" font-size=\"10\">ab<tspan fill=\"none\">cd</tspan>ef <title>x</title>  </text>"
        "<text x=\"100\" text-anchor=\"middle\" font-size=\"10\">ab<tspan>cd</tspan></text>"));
    const auto texts = all_of<CompiledText>(nodes);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0]->x, 10.0f);
    EXPECT_EQ(texts[0]->text, "ab");
    // Helvetica advances in 1/1000 em: a 556, b 556, c 500, d 556.
    EXPECT_FLOAT_EQ(texts[1]->x, 31.68f);  // after the invisible "cd"
    EXPECT_EQ(texts[1]->text, "ef ");
    EXPECT_FLOAT_EQ(texts[2]->x, 89.16f);  // "abcd" is 21.68 wide, centred on 100
    EXPECT_FLOAT_EQ(texts[3]->x, 100.28f);
    EXPECT_FALSE(texts[0]->synthetic_bold);
    EXPECT_EQ(texts[0]->italic_shear, 0.0f);
}

TEST(SvgWalk, FiltersFoldIntoTheSummary) {
    const auto nodes = compile_nodes(
        "<svg viewBox=\"0 0 100 100\" width=\"200\" height=\"200\">"
        "<filter id=\"b\"><feGaussianBlur stdDeviation=\"4\"/></filter>"
        "<filter id=\"two\"><feGaussianBlur stdDeviation=\"3\"/><g><feGaussianBlur stdDeviation=\"2 5\"/></g></filter>"
        "<filter id=\"shadow\"><feDropShadow/><feDropShadow flood-color=\"rgb(255,0,0)\" flood-opacity=\"0.5\" "
        "stdDeviation=\"1\"/><feColorMatrix type=\"saturate\" values=\"0.5\"/><feColorMatrix type=\"saturate\" "
        "values=\"0.5\"/><feColorMatrix type=\"Saturate\" values=\"0.5\"/><feColorMatrix type=\"HUEROTATE\" "
        "values=\"90\"/><feOffset dx=\"9\"/></filter>"
        "<rect filter=\"url(#b)\" width=\"1\" height=\"1\"/><rect filter=\"url(#two)\" width=\"1\" height=\"1\"/>"
        "<rect filter=\"url(#shadow)\" width=\"1\" height=\"1\"/><rect filter=\"url(#b)\" fill=\"none\" width=\"1\" height=\"1\"/></svg>",
        200, 200);
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(as<CompiledGroup>(nodes[0]).filter->blur_radius, canvas::pt_from_f32(8));
    EXPECT_EQ(as<CompiledGroup>(nodes[1]).filter->blur_radius, canvas::pt_from_f32(10));
    const auto& shadow = *as<CompiledGroup>(nodes[2]).filter;
    ASSERT_EQ(shadow.drop_shadows.size(), 2u);
    EXPECT_EQ(shadow.drop_shadows[0], (canvas::FilterDropShadowSpec{canvas::pt_from_f32(4), canvas::pt_from_f32(4),
                                                                     canvas::Pt{}, Color{0, 0, 0}, 1.0f, false}));
    EXPECT_EQ(shadow.drop_shadows[1].color, (Color{1, 0, 0}));
    EXPECT_EQ(shadow.drop_shadows[1].opacity, 0.5f);
    EXPECT_EQ(shadow.drop_shadows[1].blur_radius, canvas::pt_from_f32(2));
    EXPECT_EQ(shadow.saturate, 0.25f);
    EXPECT_FLOAT_EQ(shadow.hue_rotate, 90 * 0.017453292f);
}

TEST(SvgWalk, PatternsTileTheOutline) {
    struct Case {
        const char* pattern;
        std::size_t tiles;
    };
    const Case cases[] = {
        {"patternUnits=\"userSpaceOnUse\" width=\"10\" height=\"10\"", 66},
        {"width=\"0.1\" height=\"0.2\"", 66},
        {"patternUnits=\"userSpaceOnUse\" x=\"-3\" width=\"10\" height=\"10\"", 72},
        {"patternUnits=\" userSpaceOnUse\" width=\"0.1\" height=\"0.2\"", 66},
        {"width=\"10%\" height=\"20%\"", 66},
        {"patternUnits=\"userSpaceOnUse\" width=\"0.39\" height=\"0.7\"", 0},
    };
    for (const auto& c : cases) {
        const auto nodes = compile_nodes(svg(std::string("<pattern id=\"p\" ") + c.pattern +
                                             "><rect width=\"1\" height=\"1\" marker-end=\"url(#m)\"/></pattern>"
                                             "<rect width=\"100\" height=\"50\" fill=\"url(#p)\" stroke=\"black\"/>"));
        SCOPED_TRACE(c.pattern);
        if (c.tiles == 0) {
            ASSERT_EQ(nodes.size(), 1u);
            EXPECT_FALSE(as<CompiledPath>(nodes[0]).style.fill.color.has_value());
            continue;
        }
        ASSERT_EQ(nodes.size(), 2u);
        EXPECT_EQ(as<CompiledGroup>(nodes[0]).items.size(), c.tiles);
        EXPECT_TRUE(as<CompiledGroup>(nodes[0]).mask->paints_anything);
        EXPECT_EQ(as<CompiledPath>(nodes[1]).style.fill, Paint{});
    }
    const auto recursive = compile_nodes(svg(
        "<pattern id=\"p\" patternUnits=\"userSpaceOnUse\" width=\"50\" height=\"50\"><rect width=\"5\" height=\"5\" "
        "fill=\"url(#p)\" stroke=\"red\"/></pattern><rect width=\"10\" height=\"10\" fill=\"url(#p)\"/>"));
    ASSERT_EQ(recursive.size(), 1u);  // the outer shape has neither fill nor stroke left
    const auto& tiles = as<CompiledGroup>(recursive[0]).items;
    ASSERT_EQ(tiles.size(), 4u);
    EXPECT_EQ(as<CompiledPath>(tiles[0]).style.fill, Paint{});
}

TEST(SvgWalk, MarkersAtVertices) {
    const auto vertices = marker_vertices({css::PathSeg::move_to(0, 0), css::PathSeg::line_to(10, 0), css::PathSeg::line_to(0, 10), css::PathSeg::close()});
    ASSERT_EQ(vertices.size(), 4u);
    EXPECT_FALSE(vertices[0].incoming.has_value());
    EXPECT_FLOAT_EQ(*vertices[3].incoming, std::atan2(-10.0f, 0.0f));

    auto marker_angles = [](std::string_view orient, std::string_view shape) {
        const auto nodes = compile_nodes(svg(
            std::string("<marker id=\"m\" orient=\"") + std::string(orient) +
            "\" markerUnits=\"userSpaceOnUse\"><path d=\"M0 0 L1 0\" stroke=\"black\"/></marker>" + std::string(shape)));
        std::vector<float> angles;
        for (const auto* path : all_of<CompiledPath>(nodes))
            if (path->segs.size() == 2)
                angles.push_back(std::round(std::atan2(path->segs[1].y - path->segs[0].y, path->segs[1].x - path->segs[0].x) * 57.29578f));
        return angles;
    };
    const std::string polyline = "<polyline points=\"0 0 10 0 10 10\" fill=\"none\" marker=\"url(#m)\"/>";
    EXPECT_EQ(marker_angles("auto", polyline), (std::vector<float>{0, 45, 90}));
    EXPECT_EQ(marker_angles("auto-start-reverse", polyline), (std::vector<float>{180, 45, 90}));
    EXPECT_EQ(marker_angles("Auto", polyline), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(marker_angles("45", polyline), (std::vector<float>{45, 45, 45}));
    EXPECT_TRUE(marker_angles("auto", "<path d=\"M5 5\" marker-start=\"url(#m)\"/>").empty());

    const auto scaled = compile_nodes(svg(
        "<marker id=\"m\" markerWidth=\"5%\"><path d=\"M0 0 L1 0 L1 1 Z\" stroke=\"black\" fill=\"context-stroke\"/></marker>"
        "<marker id=\"z\" markerWidth=\"0\"><path d=\"M0 0 L1 0\" stroke=\"black\"/></marker>"
        "<path d=\"M0 0 L10 0\" stroke=\"red\" stroke-width=\"2\" marker-end=\"url(#m)\" marker-start=\"url(#z)\"/>"));
    const auto paths = all_of<CompiledPath>(scaled);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[1]->segs[1], css::PathSeg::line_to(12, 0));
    EXPECT_EQ(paths[1]->style.fill.color, (std::optional<Color>(Color{1, 0, 0})));
}

TEST(SvgWalk, PathNodesScaleStrokesAndResolveGradients) {
    const auto nodes = compile_nodes(
        "<svg viewBox=\"0 0 24 24\" width=\"320\" height=\"320\">"
        "<linearGradient id=\"u\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" x2=\"24\"><stop offset=\"0\" stop-color=\"red\"/></linearGradient>"
        "<linearGradient id=\"o\"><stop offset=\"0\" stop-color=\"red\"/></linearGradient>"
        "<radialGradient id=\"r\"><stop offset=\"0\" stop-color=\"red\"/></radialGradient>"
        "<rect width=\"24\" height=\"24\" fill=\"url(#u)\"/>"
        "<rect x=\"1\" y=\"2\" width=\"10\" height=\"5\" fill=\"url(#o)\"/>"
        "<rect x=\"1\" y=\"2\" width=\"10\" height=\"5\" fill=\"url(#r)\"/>"
        "<line x2=\"10\" fill=\"url(#o)\" stroke=\"red\"/>"
        "<path d=\"M0 0 L1 1\" transform=\"scale(2, 3)\" stroke=\"red\" stroke-dasharray=\"4 2\"/>"
        "<rect width=\"1\" height=\"1\" fill=\"none\" stroke=\"red\" stroke-width=\"0\"/></svg>",
        240, 240);
    ASSERT_EQ(nodes.size(), 5u);
    EXPECT_EQ(std::get<Shading::Axial>(as<CompiledPath>(nodes[0]).style.fill_shading->value).x1, 240.0f);
    const auto& axial = std::get<Shading::Axial>(as<CompiledPath>(nodes[1]).style.fill_shading->value);
    EXPECT_EQ(std::vector<float>({axial.x0, axial.y0, axial.x1, axial.y1}), (std::vector<float>{10, 20, 110, 20}));
    const auto& radial = std::get<Shading::Radial>(as<CompiledPath>(nodes[2]).style.fill_shading->value);
    EXPECT_EQ(std::vector<float>({radial.x0, radial.y0, radial.r0, radial.r1}), (std::vector<float>{60, 45, 0, 25}));
    EXPECT_FALSE(as<CompiledPath>(nodes[3]).style.fill_shading.has_value());
    const auto& scaled = as<CompiledPath>(nodes[4]).style;
    EXPECT_FLOAT_EQ(scaled.stroke_width, 10.0f * std::sqrt(6.0f));
    EXPECT_NEAR(scaled.dash_pattern[0], 97.97959f, 1e-3f);
}

TEST(SvgWalk, OutlinesOnOneStraightLineAreNotFilled) {
    const struct Case {
        const char* shape;
        bool filled;
    } cases[] = {
        {"<line x1=\"10\" y1=\"10\" x2=\"90\" y2=\"60\"", false},
        {"<polyline points=\"0,0 10,10 30,30 20,20\"", false},
        {"<path d=\"M0 50 L90 50 L20 50 Z\"", false},
        {"<path d=\"M0 0 C10 10 20 20 30 30\"", false},
        {"<path d=\"M5 5 L5 5\"", false},
        {"<polyline points=\"0,0 10,10 10,20\"", true},
        {"<path d=\"M0 0 C10 20 20 0 30 30\"", true},
        {"<path d=\"M0 0 L90 0 M0 10 L90 10\"", true},
    };
    for (const Case& c : cases) {
        // Filled and stroked: the stroke always stays.
        EXPECT_EQ(paints_of(std::string(c.shape) + " fill=\"blue\" stroke=\"red\"/>").first.has_value(), c.filled)
            << c.shape;
        EXPECT_EQ(path_count(std::string(c.shape) + "/>"), c.filled ? 1u : 0u) << c.shape;
    }
    const auto gradient = compile_nodes(svg(
        "<linearGradient id=\"u\" gradientUnits=\"userSpaceOnUse\" x2=\"100\"><stop stop-color=\"red\"/></linearGradient>"
        "<line x2=\"90\" y2=\"90\" fill=\"url(#u)\" stroke=\"red\"/>"));
    ASSERT_EQ(all_of<CompiledPath>(gradient).size(), 1u);
    EXPECT_FALSE(all_of<CompiledPath>(gradient)[0]->style.fill_shading.has_value());
}

TEST(SvgWalk, SnappingToMilliPoints) {
    const auto nodes = compile_nodes("<svg viewBox=\"0 0 100 100\"><path d=\"M10.0004 10.0006 L1 1 L1 9\"/></svg>");
    EXPECT_EQ(as<CompiledPath>(nodes[0]).segs[0], css::PathSeg::move_to(10.0f, canvas::pt_to_f32(canvas::pt_from_f32(10.001f))));
}

TEST(SvgWalk, HostileNestingAndFanOutStayBounded) {
    std::string deep = "<svg>";
    for (int i = 0; i < 100000; ++i) deep += "<g>";
    deep += "<rect width=\"1\" height=\"1\"/>";
    for (int i = 0; i < 100000; ++i) deep += "</g>";
    deep += "</svg>";
    EXPECT_TRUE(compile_nodes(deep).empty());

    std::string fan = "<svg><defs><rect id=\"g0\" width=\"1\" height=\"1\"/>";
    for (int level = 1; level <= 12; ++level) {
        fan += "<g id=\"g" + std::to_string(level) + "\">";
        for (int i = 0; i < 10; ++i) fan += "<use href=\"#g" + std::to_string(level - 1) + "\"/>";
        fan += "</g>";
    }
    fan += "</defs><use href=\"#g12\"/></svg>";
    SvgCompileOptions options;
    options.limits.max_work = 100000;
    const auto first = compile_nodes(fan, 100, 100, options);
    const auto second = compile_nodes(fan, 100, 100, options);
    EXPECT_FALSE(all_of<CompiledPath>(first).empty());
    EXPECT_LT(all_of<CompiledPath>(first).size(), 100000u);
    EXPECT_EQ(first, second);
}

// Ten levels, each using the one below three times: 59,049 copies of three small shapes.
std::string three_way_fan_out() {
    std::string text =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"200\"><defs><g id=\"g0\">"
        "<path d=\"M0 0 L4 0 L4 4 L0 4 Z M1 1 L3 1 L3 3 L1 3 Z\" fill=\"red\"/>"
        "<rect width=\"2\" height=\"2\" stroke=\"blue\"/><circle cx=\"2\" cy=\"2\" r=\"1\"/></g>";
    for (int level = 1; level <= 10; ++level) {
        const std::string below = "#g" + std::to_string(level - 1);
        text += "<g id=\"g" + std::to_string(level) + "\"><use href=\"" + below + "\"/><use href=\"" + below +
                "\" x=\"1\"/><use href=\"" + below + "\" y=\"1\"/></g>";
    }
    return text + "</defs><use href=\"#g10\"/></svg>";
}

std::uint64_t exhausted_count(trace::EventLog& log) {
    std::uint64_t count = 0;
    EXPECT_TRUE(log.with_counters([&](trace::EventLog::Counters& counters) {
        count = counters["jit.known_loss.svg_work_budget_exhausted"];
    }));
    return count;
}

TEST(SvgWalk, RevisitedElementsSpendTheBudgetForTheTextTheyRead) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("qm_svg_budget_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed())))
                                 .string();
    auto opened = trace::EventLog::open(path, trace::EventLogKind::Jit);
    ASSERT_TRUE(opened.is_ok());
    const std::shared_ptr<trace::EventLog> log = std::move(opened).value();
    SvgCompileOptions options;
    options.known_loss_log = log.get();
    // Each copy of the three shapes costs a few hundred units: about 3,000 paths fit.
    options.limits.max_work = 400'000;
    const auto fan = all_of<CompiledPath>(compile_nodes(three_way_fan_out(), 200, 200, options));
    EXPECT_EQ(exhausted_count(*log), 1u);
    EXPECT_FALSE(fan.empty());
    EXPECT_LT(fan.size(), 5000u);

    // One visit to each element is free of the budget, however long the attributes are.
    std::string wide = "<svg>";
    for (int i = 0; i < 100; ++i)
        wide += "<path d=\"M0 0" + std::string(200, ' ') + "L1 1\" stroke=\"red\" class=\"" + std::string(100, 'c') +
                "\"/>";
    wide += "</svg>";
    options.limits.max_work = 1000;
    EXPECT_EQ(all_of<CompiledPath>(compile_nodes(wide, 100, 100, options)).size(), 100u);
    EXPECT_EQ(exhausted_count(*log), 1u);
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace qm::svg
