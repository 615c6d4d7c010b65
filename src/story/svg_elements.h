#pragma once
// SVG in the story: inline svg elements drawn from their serialised subtree, and the SVG
// sources of img elements and of generated content compiled at their box size. Every compile
// takes the render's fonts, its event log and an image resolver that reaches images only
// through the render's assets and the thread's filesystem policy.

#include <optional>
#include <string_view>

#include "layout/svg_flowable.h"
#include "story/build_env.h"
#include "story/element_builders.h"
#include "story/story_items.h"
#include "style/computed_style.h"
#include "svg/compiled.h"

namespace qm::text {
struct ParagraphStyle;
}

namespace qm::story {

// What an <image href> of a drawing of this build may draw (the resource id), or nothing.
[[nodiscard]] svg::SvgImageResolver svg_image_resolver(const BuildEnv& env);

// SVG drawings as PNG data: URIs, reading the fonts and images of this build.
[[nodiscard]] svg::SvgRasterizer svg_rasterizer(const BuildEnv& env);

// Compiles SVG text at width x height for this build, timed into the event log as
// "svg.compile" with its byte count; with `raster_fallback`, the drawing carries its raster form.
[[nodiscard]] svg::CompiledSvgRef compile_story_svg(const BuildEnv& env, std::string_view text, canvas::Pt width,
                                                    canvas::Pt height, const text::ParagraphStyle* text_style,
                                                    bool raster_fallback = false);

// The fields every SVG flowable takes from its element's style and the build: object-fit and
// object-position, visibility, interpolation, the font sizes and the fragment switch.
[[nodiscard]] layout::SvgFlowable::Fields svg_fields_of(const style::ComputedStyle& style, const BuildEnv& env);

// SVG text as an image of `size`, with the fields of svg_fields_of: compiled at that size,
// recompiled when drawn at another one, drawn from its raster form when the render asks for one
// and the drawing needs it. A non-empty intrinsic size is what object-fit fits.
[[nodiscard]] layout::SvgFlowable::Fields svg_image_fields(const style::ComputedStyle& style, const BuildEnv& env,
                                                           std::string text, canvas::Size size,
                                                           std::optional<canvas::Size> intrinsic);

// An svg element: its drawing at the size its style attribute, width, height and viewBox
// attributes and computed size give (225 x 112.5 pt without any), in a styled container. A
// percentage size is left to the container, which the drawing then fills.
[[nodiscard]] StoryItems build_inline_svg_element(ElementBuild& element, BuildEnv& env);

// The style-attribute width or height of an inline svg: the last bare number (CSS pixels, as
// points), important declarations last; a relative size clears it; none when unset.
[[nodiscard]] std::optional<canvas::Pt> inline_svg_style_size(std::optional<std::string_view> style_attribute,
                                                              std::string_view property);

// The flowable as the only block child of a container styled like the element, whose auto
// width and height become the drawing's where one is given.
[[nodiscard]] StoryItems wrap_inline_svg_in_container(FlowableBox flowable, const style::ComputedStyle& style,
                                                      std::optional<canvas::Pt> width,
                                                      std::optional<canvas::Pt> height);

}  // namespace qm::story
