#include "assets/font_face_loading.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assets/asset_reference.h"
#include "fonts/registry.h"

namespace qm::assets {

css::FontFaceHandle AssetFontFaceLoader::load_font_face(std::string_view url) const {
    std::vector<std::uint8_t> bytes;
    std::string shown;
    if (const Asset* asset = find_bundle_asset_of_kind(bundle_, url, AssetKind::Font)) {
        bytes = asset->data;
        shown = asset->name;
    } else {
        AssetResolution resolution = resolve_asset_reference(bundle_, url);
        if (!resolution.success) {
            if (sink_ != nullptr) sink_->font_source_failed(resolution.source_uri, resolution.message.value_or(""));
            return nullptr;
        }
        bytes = std::move(resolution.bytes);
        shown = std::move(resolution.source_uri);
    }
    // The face is read into a registry of its own, then held by the rule alone.
    fonts::FontRegistry scratch;
    auto registered = fonts::register_font_data(scratch, std::move(bytes), shown, fonts::FontSourceKind::FontAsset);
    if (registered.is_err() || scratch.faces.empty()) {
        if (sink_ != nullptr)
            sink_->font_source_failed(shown, registered.is_err() ? registered.error() : "no font face in the data");
        return nullptr;
    }
    return std::make_shared<const fonts::FontFaceEntry>(std::move(scratch.faces.front()));
}

}  // namespace qm::assets
