#include "html/foreign_content.h"

#include "base/keyword_text.h"

#include <algorithm>
#include <optional>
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

// Longer than every name in the tables.
constexpr std::size_t kLongestAdjustedName = 32;

// The mixed-case form of a name in any case, or nothing when the table has no entry for it.
template <std::size_t N>
std::optional<std::string_view> find_adjusted(const NamePair (&table)[N], std::string_view name) {
    if (name.size() > kLongestAdjustedName) return std::nullopt;
    char buffer[kLongestAdjustedName];
    for (std::size_t i = 0; i < name.size(); ++i) buffer[i] = ascii_lower(name[i]);
    const std::string_view lower(buffer, name.size());
    const NamePair* end = table + N;
    const NamePair* it =
        std::lower_bound(table, end, lower, [](const NamePair& pair, std::string_view key) { return pair.lower < key; });
    if (it != end && it->lower == lower) return it->adjusted;
    return std::nullopt;
}

template <std::size_t N>
std::string adjust(const NamePair (&table)[N], std::string_view name) {
    return std::string(find_adjusted(table, name).value_or(name));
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
    // A pointer into the stack, taken again after the stack changes; no count is touched.
    const NodeRef* current = &current_node();
    NamespaceId ns = namespace_of(*current);
    const bool html_context = ns == NamespaceId::Xhtml ||
                              (ns == NamespaceId::Mathml && is_mathml_text_integration_point(*current, token.name)) ||
                              (ns == NamespaceId::Svg && is_html_integration_point(*current));
    if (!html_context && is_breakout(token)) {
        while (open_elements_.size() > 1 && open_elements_.back()->is_element() &&
               open_elements_.back()->namespace_id() != NamespaceId::Xhtml)
            pop_open();
        current = &current_node();
        ns = namespace_of(*current);
    }
    if (ns == NamespaceId::Xhtml) {
        if (token.tag == kSvg) {
            ns = NamespaceId::Svg;
        } else if (token.tag == kMath) {
            ns = NamespaceId::Mathml;
        }
    }
    if ((ns == NamespaceId::Mathml && is_mathml_text_integration_point(*current, token.name)) ||
        (ns == NamespaceId::Svg && is_html_integration_point(*current)))
        ns = NamespaceId::Xhtml;
    return ns;
}

void HtmlTreeBuilder::insert_foreign_element(StartTagToken&& token, NamespaceId namespace_id) {
    std::string name = std::move(token.name);
    AttributeMap attributes = std::move(token.attributes);
    if (namespace_id == NamespaceId::Svg) {
        if (std::optional<std::string_view> adjusted = find_adjusted(kSvgTags, name)) name.assign(*adjusted);
        // Re-keys the map's own entries, so that no attribute is copied or allocated again. A
        // re-keyed entry met again later in the walk maps to itself. The tokenizer's names are
        // lower case, so no two of them map to the same name.
        for (auto it = attributes.begin(); it != attributes.end();) {
            std::optional<std::string_view> adjusted = find_adjusted(kSvgAttributes, it->first);
            if (!adjusted || *adjusted == it->first) {
                ++it;
                continue;
            }
            auto next = std::next(it);
            auto entry = attributes.extract(it);
            entry.key().assign(*adjusted);
            attributes.insert(std::move(entry));
            it = next;
        }
    }
    const TagId tag = lookup_tag(name);
    NodeRef element = NodeRef::new_element(arena_, namespace_id, tag, std::move(name), std::move(attributes));
    Node::append_child(current_node(), element);
    if (!token.self_closing) push_open(std::move(element));
}

}  // namespace qm::html
