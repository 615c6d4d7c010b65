#pragma once
// Resolution of the reference texts by which documents name images and other external content
// (an image source, a CSS url(), a watermark or marker image): a data URI, an asset of the
// registered bundle, a file URI or a local path. Resolution never fails: a failed record
// carries its message.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/asset_bundle.h"
#include "pipeline/asset_uri.h"

namespace qm::pipeline {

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

// `bundle` is the registered bundle's assets in bundle order; empty when there is none.
[[nodiscard]] AssetResolution resolve_asset_reference(std::span<const engine::Asset> bundle,
                                                      std::string_view reference);

// A text usable as an image source: a bundle asset as a Base64 data URI, a data URI as given,
// a file as its path. Nothing when resolution fails.
[[nodiscard]] std::optional<std::string> resolve_asset_source(std::span<const engine::Asset> bundle,
                                                              std::string_view reference);

// The image source text of a resolution made for `reference` (see resolve_asset_source).
[[nodiscard]] std::optional<std::string> asset_source_of(const AssetResolution& record, std::string_view reference);

// What an <image href> inside an SVG drawing may draw, as an image source: a raster image from
// a data URI, the bundle, or a local file registered with the filesystem policy installed on
// the calling thread. Without a policy no local file is read (untrusted SVG must not reach the
// file system), and SVG images, which no consumer draws, are left out.
[[nodiscard]] std::optional<std::string> resolve_svg_image_reference(std::span<const engine::Asset> bundle,
                                                                     std::string_view href);

// The SVG text (leading U+FEFF removed) of a resolved SVG asset whose bytes are UTF-8.
[[nodiscard]] std::optional<std::string> resolve_svg_asset(std::span<const engine::Asset> bundle,
                                                           std::string_view reference);

// The pixel width and height of a resolved PNG or JPEG whose header reads, both non-zero.
[[nodiscard]] std::optional<std::pair<std::uint32_t, std::uint32_t>> resolve_raster_image_asset(
    std::span<const engine::Asset> bundle, std::string_view reference);

// The first asset sharing a key with the reference (its full name, its last path component, or
// through the asset's source path). Assets that are neither images nor SVG take part only when
// their source or name has an image file ending.
[[nodiscard]] const engine::Asset* find_bundle_asset(std::span<const engine::Asset> bundle,
                                                     std::string_view reference);

// The first asset of the given kind sharing a key with the reference (its full name, its last
// path component, or through the asset's source path), whatever its file ending.
[[nodiscard]] const engine::Asset* find_bundle_asset_of_kind(std::span<const engine::Asset> bundle,
                                                             std::string_view reference, engine::AssetKind kind);

}  // namespace qm::pipeline
