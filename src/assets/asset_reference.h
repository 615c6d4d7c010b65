#pragma once
// Resolution of the reference texts by which documents name images and other external content
// (an image source, a CSS url(), a watermark or marker image): a data URI, an asset of the
// registered bundle, a file URI or a local path. Resolution never fails: a failed record
// carries its message.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_bundle.h"
#include "assets/asset_filesystem_policy.h"
#include "assets/asset_uri.h"

namespace qm::assets {

enum class AssetResolver : std::uint8_t { DataUri, Bundle, FileUri, LocalPath, Empty };

// "data_uri", "bundle", "file_uri", "local_path", "empty".
[[nodiscard]] std::string_view resolver_name(AssetResolver resolver);

struct AssetResolution {
    // The trimmed reference as it may be shown: a data URI without its payload, a URL without
    // credentials.
    std::string source_uri;
    AssetResolver resolver = AssetResolver::Empty;
    DetectedAssetKind detected_kind = DetectedAssetKind::Unknown;
    // Data URI: the same as source_uri; bundle: "bundle://" and the asset's name; file URI and
    // local path: the path read or tried; absent for an empty reference.
    std::optional<std::string> normalized_uri;
    std::optional<std::string> mime;
    std::optional<std::string> asset_name;  // bundle assets only
    std::optional<std::string> message;     // why resolution failed
    bool success = false;
    std::vector<std::uint8_t> bytes;  // empty on failure
};

// "vector_svg", "raster_image" or "unsupported" by the detected kind; "unresolved" on failure.
[[nodiscard]] std::string_view content_kind(const AssetResolution& resolution);

// Reads one local file for the resolution.
using AssetFileReader = std::function<Result<std::vector<std::uint8_t>, IoError>(const std::string& path)>;

// `bundle` is the registered bundle's assets in bundle order; empty when there is none. Local
// files are read by `read_file`; the two-argument form reads them under the calling thread's
// file-access policy (read_asset_file).
[[nodiscard]] AssetResolution resolve_asset_reference(std::span<const Asset> bundle, std::string_view reference,
                                                      const AssetFileReader& read_file);
[[nodiscard]] AssetResolution resolve_asset_reference(std::span<const Asset> bundle, std::string_view reference);

// The first asset sharing a key with the reference (its full name, its last path component, or
// through the asset's source path). Assets that are neither images nor SVG take part only when
// their source or name has an image file ending.
[[nodiscard]] const Asset* find_bundle_asset(std::span<const Asset> bundle,
                                                     std::string_view reference);

// The first asset of the given kind sharing a key with the reference (its full name, its last
// path component, or through the asset's source path), whatever its file ending.
[[nodiscard]] const Asset* find_bundle_asset_of_kind(std::span<const Asset> bundle,
                                                             std::string_view reference, AssetKind kind);

}  // namespace qm::assets
