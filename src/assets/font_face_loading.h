#pragma once
// The loader of @font-face url() sources: a font asset of the render's bundle, a data URI, or a
// file through the asset filesystem policy. A source that cannot be loaded is reported to the
// sink and never ends the render; the rule falls back to its other sources.

#include <span>
#include <string_view>

#include "assets/asset_bundle.h"
#include "css/event_sink.h"
#include "css/font_face_rule.h"

namespace qm::assets {

class AssetFontFaceLoader final : public css::FontFaceSourceLoader {
public:
    // `bundle` and `sink` (which may be null) must outlive the loader.
    AssetFontFaceLoader(std::span<const Asset> bundle, css::CssEventSink* sink)
        : bundle_(bundle), sink_(sink) {}

    [[nodiscard]] css::FontFaceHandle load_font_face(std::string_view url) const override;

private:
    std::span<const Asset> bundle_;
    css::CssEventSink* sink_;
};

}  // namespace qm::assets
