#include "text/font_resolution.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

namespace qm::text {
namespace {

using fonts::Base14Family;
using fonts::base14_family_of;

fonts::SharedName shared_name(const char* text) { return std::make_shared<const std::string>(text); }

// Regular, bold, slanted, bold slanted.
const fonts::SharedName& base14_variant(Base14Family family, bool bold, bool slanted) {
    static const std::array<std::array<fonts::SharedName, 4>, 3> names{{
        {shared_name("Helvetica"), shared_name("Helvetica-Bold"), shared_name("Helvetica-Oblique"),
         shared_name("Helvetica-BoldOblique")},
        {shared_name("Times-Roman"), shared_name("Times-Bold"), shared_name("Times-Italic"),
         shared_name("Times-BoldItalic")},
        {shared_name("Courier"), shared_name("Courier-Bold"), shared_name("Courier-Oblique"),
         shared_name("Courier-BoldOblique")},
    }};
    return names[static_cast<std::size_t>(family)][(bold ? 1 : 0) + (slanted ? 2 : 0)];
}

fonts::SharedName family_storage(const SharedString& family) {
    if (family.has_value()) return family.storage();
    static const fonts::SharedName empty = shared_name("");
    return empty;
}

fonts::FaceTraits face_request(std::uint16_t weight, css::FontStyle font_style) {
    fonts::FaceTraits request;
    request.weight = weight;
    if (font_style.kind == css::FontStyle::Kind::Italic) request.slant = fonts::FaceSlant::Italic;
    else if (font_style.kind == css::FontStyle::Kind::Oblique) request.slant = fonts::FaceSlant::Oblique;
    return request;
}

// The face name a family list entry resolves to, looked up in the registry.
fonts::SharedName uncached_variant_name(const fonts::FontRegistry* registry, const SharedString& family,
                                        std::uint16_t weight, css::FontStyle font_style) {
    const std::string_view name = family.has_value() ? std::string_view(*family) : std::string_view();
    if (registry != nullptr) {
        const fonts::FaceMatch match = fonts::font_registry_match(*registry, name, face_request(weight, font_style));
        if (match.face != nullptr) {
            // Another face of the family goes by its own name, as long as that name leads back to it.
            const fonts::SharedName& own = match.face->shared_name;
            if (match.named || !own || fonts::font_registry_lookup(*registry, *own) != match.face)
                return family_storage(family);
            return own;
        }
    }
    // A standard-14 name that already names a variant stays; the regular faces Helvetica, Courier
    // and Times-Roman name their families and take the variant of the weight and slant.
    if (fonts::standard14_font_name_match(name)) {
        const std::string key = fonts::compact_font_key(name);
        if (key != "helvetica" && key != "courier" && key != "timesroman") return family_storage(family);
    }
    return base14_variant(base14_family_of(name), weight >= 700, font_style.kind != css::FontStyle::Kind::Normal);
}

}  // namespace

fonts::SharedName resolve_font_variant_name(const fonts::FontRegistry* registry, const SharedString& family,
                                            std::uint16_t weight, css::FontStyle font_style) {
    if (registry == nullptr) return uncached_variant_name(nullptr, family, weight, font_style);
    // Every text run asks again for the few families of a document.
    std::string key = family.has_value() ? std::string(*family) : std::string();
    key.push_back('\0');
    key.push_back(static_cast<char>(weight >> 8));
    key.push_back(static_cast<char>(weight & 0xFF));
    key.push_back(static_cast<char>(font_style.kind));
    if (const auto found = fonts::find_variant_name(*registry, key)) return *found ? *found : family_storage(family);
    fonts::SharedName name = uncached_variant_name(registry, family, weight, font_style);
    fonts::remember_variant_name(*registry, std::move(key), name == family_storage(family) ? nullptr : name);
    return name;
}

ResolvedFonts resolve_text_style_fonts(const fonts::FontRegistry& registry, const ParagraphStyle& style) {
    ResolvedFonts out;
    const fonts::FamilyListQuery query{style.font_name.view(), style.font_fallbacks, style.font_weight,
                                       static_cast<std::uint8_t>(style.font_style.kind)};
    out.families = fonts::find_family_list(registry, query);
    if (out.families == nullptr) {
        fonts::FamilyCandidates families;
        families.reserve(style.font_fallbacks.size() + 1);
        families.push_back(fonts::resolve_family_candidate(registry, primary_font_name(&registry, style)));
        for (const SharedString& family : style.font_fallbacks)
            families.push_back(fonts::resolve_family_candidate(
                registry, resolve_font_variant_name(&registry, family, style.font_weight, style.font_style)));
        out.families = fonts::remember_family_list(registry, query, std::move(families));
    }
    out.primary = out.families->front().name;
    out.fallback_request = face_request(style.font_weight, style.font_style);
    // One range list per family, primary first; none at all when no family is restricted.
    const std::size_t families = std::min(style.resolved_face_ranges.size(), out.families->size());
    const auto first = style.resolved_face_ranges.begin();
    const auto last = first + static_cast<std::ptrdiff_t>(families);
    if (std::any_of(first, last, [](const fonts::SharedRanges& ranges) { return ranges != nullptr; }))
        out.unicode_ranges.assign(first, last);
    return out;
}

fonts::SharedName primary_font_name(const fonts::FontRegistry* registry, const ParagraphStyle& style) {
    return resolve_font_variant_name(registry, style.font_name, style.font_weight, style.font_style);
}

void record_font_fallback_reason(canvas::Canvas& canvas, const fonts::FontRegistry& registry,
                                 std::string_view requested, std::string_view run_font, std::string_view primary) {
    const bool is_primary = run_font == primary;
    if (is_primary && run_font == requested) return;
    const bool available = requested == primary || fonts::font_registry_lookup(registry, requested) != nullptr ||
                           fonts::standard14_font_name_match(requested);
    canvas::canvas_meta(canvas, kRequestedFontMarker, requested);
    const char* reason = available ? (is_primary ? "variant_resolution" : "glyph_fallback")
                                   : (is_primary ? "unregistered_primary_fallback"
                                                 : "unregistered_primary_glyph_fallback");
    canvas::canvas_meta(canvas, kFallbackReasonMarker, reason);
}

}  // namespace qm::text
