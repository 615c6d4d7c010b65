#include "html/foreign_content.h"

#include <algorithm>
#include <utility>

#include "html/tree_builder.h"

namespace qm::html {

namespace {

struct NamePair {
    std::string_view lower;
    std::string_view adjusted;
};

// Sorted by the lower-case name.
constexpr NamePair kSvgTags[] = {
    {"altglyph", "altGlyph"},
    {"altglyphdef", "altGlyphDef"},
    {"altglyphitem", "altGlyphItem"},
    {"animatecolor", "animateColor"},
    {"animatemotion", "animateMotion"},
    {"animatetransform", "animateTransform"},
    {"clippath", "clipPath"},
    {"feblend", "feBlend"},
    {"fecolormatrix", "feColorMatrix"},
    {"fecomponenttransfer", "feComponentTransfer"},
    {"fecomposite", "feComposite"},
    {"feconvolvematrix", "feConvolveMatrix"},
    {"fediffuselighting", "feDiffuseLighting"},
    {"fedisplacementmap", "feDisplacementMap"},
    {"fedistantlight", "feDistantLight"},
    {"fedropshadow", "feDropShadow"},
    {"feflood", "feFlood"},
    {"fefunca", "feFuncA"},
    {"fefuncb", "feFuncB"},
    {"fefuncg", "feFuncG"},
    {"fefuncr", "feFuncR"},
    {"fegaussianblur", "feGaussianBlur"},
    {"feimage", "feImage"},
    {"femerge", "feMerge"},
    {"femergenode", "feMergeNode"},
    {"femorphology", "feMorphology"},
    {"feoffset", "feOffset"},
    {"fepointlight", "fePointLight"},
    {"fespecularlighting", "feSpecularLighting"},
    {"fespotlight", "feSpotLight"},
    {"fetile", "feTile"},
    {"feturbulence", "feTurbulence"},
    {"foreignobject", "foreignObject"},
    {"glyphref", "glyphRef"},
    {"lineargradient", "linearGradient"},
    {"radialgradient", "radialGradient"},
    {"textpath", "textPath"},
};
static_assert(std::size(kSvgTags) == kSvgTagAdjustmentCount);

constexpr NamePair kSvgAttributes[] = {
    {"attributename", "attributeName"},
    {"attributetype", "attributeType"},
    {"basefrequency", "baseFrequency"},
    {"baseprofile", "baseProfile"},
    {"calcmode", "calcMode"},
    {"clippathunits", "clipPathUnits"},
    {"diffuseconstant", "diffuseConstant"},
    {"edgemode", "edgeMode"},
    {"filterunits", "filterUnits"},
    {"glyphref", "glyphRef"},
    {"gradienttransform", "gradientTransform"},
    {"gradientunits", "gradientUnits"},
    {"kernelmatrix", "kernelMatrix"},
    {"kernelunitlength", "kernelUnitLength"},
    {"keypoints", "keyPoints"},
    {"keysplines", "keySplines"},
    {"keytimes", "keyTimes"},
    {"lengthadjust", "lengthAdjust"},
    {"limitingconeangle", "limitingConeAngle"},
    {"markerheight", "markerHeight"},
    {"markerunits", "markerUnits"},
    {"markerwidth", "markerWidth"},
    {"maskcontentunits", "maskContentUnits"},
    {"maskunits", "maskUnits"},
    {"numoctaves", "numOctaves"},
    {"pathlength", "pathLength"},
    {"patterncontentunits", "patternContentUnits"},
    {"patterntransform", "patternTransform"},
    {"patternunits", "patternUnits"},
    {"pointsatx", "pointsAtX"},
    {"pointsaty", "pointsAtY"},
    {"pointsatz", "pointsAtZ"},
    {"preservealpha", "preserveAlpha"},
    {"preserveaspectratio", "preserveAspectRatio"},
    {"primitiveunits", "primitiveUnits"},
    {"refx", "refX"},
    {"refy", "refY"},
    {"repeatcount", "repeatCount"},
    {"repeatdur", "repeatDur"},
    {"requiredextensions", "requiredExtensions"},
    {"requiredfeatures", "requiredFeatures"},
    {"specularconstant", "specularConstant"},
    {"specularexponent", "specularExponent"},
    {"spreadmethod", "spreadMethod"},
    {"startoffset", "startOffset"},
    {"stddeviation", "stdDeviation"},
    {"stitchtiles", "stitchTiles"},
    {"surfacescale", "surfaceScale"},
    {"systemlanguage", "systemLanguage"},
    {"tablevalues", "tableValues"},
    {"targetx", "targetX"},
    {"targety", "targetY"},
    {"textlength", "textLength"},
    {"viewbox", "viewBox"},
    {"viewtarget", "viewTarget"},
    {"xchannelselector", "xChannelSelector"},
    {"ychannelselector", "yChannelSelector"},
    {"zoomandpan", "zoomAndPan"},
};
static_assert(std::size(kSvgAttributes) == kSvgAttributeAdjustmentCount);

template <std::size_t N>
std::string adjust(const NamePair (&table)[N], std::string_view name) {
    std::string lower(name);
    ascii_lower_in_place(lower);
    const NamePair* end = table + N;
    const NamePair* it =
        std::lower_bound(table, end, lower, [](const NamePair& pair, const std::string& key) { return pair.lower < key; });
    if (it != end && it->lower == lower) return std::string(it->adjusted);
    return std::string(name);
}

constexpr TagId kFont = tag_id("font");
constexpr TagId kSvg = tag_id("svg");
constexpr TagId kMath = tag_id("math");
constexpr TagId kMi = tag_id("mi");
constexpr TagId kMo = tag_id("mo");
constexpr TagId kMn = tag_id("mn");
constexpr TagId kMs = tag_id("ms");
constexpr TagId kMtext = tag_id("mtext");
constexpr TagId kMglyph = tag_id("mglyph");
constexpr TagId kMalignmark = tag_id("malignmark");
constexpr TagId kForeignObject = tag_id("foreignobject");
constexpr TagId kDesc = tag_id("desc");
constexpr TagId kTitle = tag_id("title");

bool is_breakout(const StartTagToken& token) {
    if (flags_of(token.tag) & tag_flags::kBreakout) return true;
    if (token.tag == kFont)
        return token.attributes.count("color") != 0 || token.attributes.count("face") != 0 ||
               token.attributes.count("size") != 0;
    return false;
}

NamespaceId namespace_of(const NodeRef& node) {
    return node->is_element() ? node->namespace_id() : NamespaceId::Xhtml;
}

}  // namespace

std::string adjust_svg_tag_name(std::string_view name) { return adjust(kSvgTags, name); }

std::string adjust_svg_attribute_name(std::string_view name) { return adjust(kSvgAttributes, name); }

bool is_mathml_text_integration_point(const NodeRef& current, std::string_view tag_name) {
    if (!current->is_element()) return false;
    const TagId name_tag = lookup_tag(tag_name);
    if (name_tag == kMglyph || name_tag == kMalignmark) return false;
    const TagId tag = current->tag();
    return tag == kMi || tag == kMo || tag == kMn || tag == kMs || tag == kMtext;
}

bool is_html_integration_point(const NodeRef& current) {
    if (!current->is_element() || current->namespace_id() != NamespaceId::Svg) return false;
    const TagId tag = current->tag();
    return tag == kForeignObject || tag == kDesc || tag == kTitle;
}

NamespaceId HtmlTreeBuilder::decide_namespace(const StartTagToken& token) {
    NodeRef current = current_node();
    NamespaceId ns = namespace_of(current);
    const bool html_context = ns == NamespaceId::Xhtml ||
                              (ns == NamespaceId::Mathml && is_mathml_text_integration_point(current, token.name)) ||
                              (ns == NamespaceId::Svg && is_html_integration_point(current));
    if (!html_context && is_breakout(token)) {
        while (open_elements_.size() > 1 && open_elements_.back()->is_element() &&
               open_elements_.back()->namespace_id() != NamespaceId::Xhtml)
            pop_open();
        current = current_node();
        ns = namespace_of(current);
    }
    if (ns == NamespaceId::Xhtml) {
        if (token.tag == kSvg) {
            ns = NamespaceId::Svg;
        } else if (token.tag == kMath) {
            ns = NamespaceId::Mathml;
        }
    }
    if ((ns == NamespaceId::Mathml && is_mathml_text_integration_point(current, token.name)) ||
        (ns == NamespaceId::Svg && is_html_integration_point(current)))
        ns = NamespaceId::Xhtml;
    return ns;
}

void HtmlTreeBuilder::insert_foreign_element(StartTagToken token, NamespaceId namespace_id) {
    std::string name = std::move(token.name);
    AttributeMap attributes;
    if (namespace_id == NamespaceId::Svg) {
        name = adjust_svg_tag_name(name);
        for (auto& [key, value] : token.attributes) attributes.emplace(adjust_svg_attribute_name(key), std::move(value));
    } else {
        attributes = std::move(token.attributes);
    }
    NodeRef element = NodeRef::new_element(namespace_id, std::move(name), std::move(attributes));
    Node::append_child(current_node(), element);
    if (!token.self_closing) push_open(std::move(element));
}

}  // namespace qm::html
