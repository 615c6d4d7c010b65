#include "assets/asset_reference.h"

#include <algorithm>

#include "assets/asset_filesystem_policy.h"
#include "base/keyword_text.h"

namespace qm::assets {
namespace {

constexpr std::string_view kEmptyMessage = "image source is empty";
constexpr std::string_view kBundlePrefix = "bundle://";

std::optional<std::string> owned(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    return std::string(*text);
}

std::optional<std::string_view> asset_mime(const Asset& asset) {
    if (asset.source) {
        if (auto mime = guess_mime_from_name(*asset.source)) return mime;
    }
    return guess_mime_from_name(asset.name);
}

std::vector<std::string> asset_keys(const Asset& asset) {
    std::vector<std::string> keys{normalize_asset_key(asset.name)};
    if (asset.source) {
        for (std::string& key : asset_reference_keys(*asset.source)) keys.push_back(std::move(key));
    }
    return keys;
}

AssetResolution failed(std::string source_uri, AssetResolver resolver, std::optional<std::string> normalized_uri,
                       std::optional<std::string> mime, std::string message) {
    AssetResolution record;
    record.source_uri = std::move(source_uri);
    record.resolver = resolver;
    record.normalized_uri = std::move(normalized_uri);
    record.mime = std::move(mime);
    record.message = std::move(message);
    return record;
}

}  // namespace

std::string_view resolver_name(AssetResolver resolver) {
    switch (resolver) {
        case AssetResolver::DataUri: return "data_uri";
        case AssetResolver::Bundle: return "bundle";
        case AssetResolver::FileUri: return "file_uri";
        case AssetResolver::LocalPath: return "local_path";
        case AssetResolver::Empty: return "empty";
    }
    QM_PANIC("unknown AssetResolver");
}

std::string_view content_kind(const AssetResolution& resolution) {
    if (!resolution.success) return "unresolved";
    switch (resolution.detected_kind) {
        case DetectedAssetKind::Svg: return "vector_svg";
        case DetectedAssetKind::RasterImage: return "raster_image";
        case DetectedAssetKind::Unknown: return "unsupported";
    }
    QM_PANIC("unknown DetectedAssetKind");
}

const Asset* find_bundle_asset(std::span<const Asset> bundle, std::string_view reference) {
    const std::vector<std::string> wanted = asset_reference_keys(reference);
    if (wanted.empty()) return nullptr;
    for (const Asset& asset : bundle) {
        const bool drawable = asset.kind == AssetKind::Image || asset.kind == AssetKind::Svg;
        if (!drawable && !asset_mime(asset)) continue;
        for (const std::string& key : asset_keys(asset)) {
            if (std::binary_search(wanted.begin(), wanted.end(), key)) return &asset;
        }
    }
    return nullptr;
}

const Asset* find_bundle_asset_of_kind(std::span<const Asset> bundle, std::string_view reference,
                                               AssetKind kind) {
    const std::vector<std::string> wanted = asset_reference_keys(reference);
    if (wanted.empty()) return nullptr;
    for (const Asset& asset : bundle) {
        if (asset.kind != kind) continue;
        for (const std::string& key : asset_keys(asset))
            if (std::binary_search(wanted.begin(), wanted.end(), key)) return &asset;
    }
    return nullptr;
}

AssetResolution resolve_asset_reference(std::span<const Asset> bundle, std::string_view reference) {
    return resolve_asset_reference(bundle, reference, [](const std::string& path) { return read_asset_file(path); });
}

AssetResolution resolve_asset_reference(std::span<const Asset> bundle, std::string_view reference,
                                        const AssetFileReader& read_file) {
    const std::string_view trimmed = trim_white_space(reference);
    if (trimmed.empty()) {
        return failed({}, AssetResolver::Empty, std::nullopt, std::nullopt, std::string(kEmptyMessage));
    }

    if (auto data = parse_data_uri(trimmed)) {
        AssetResolution record;
        record.source_uri = redact_data_uri(trimmed, *data);
        record.resolver = AssetResolver::DataUri;
        record.detected_kind = sniff_asset_content(data->media_type, trimmed, data->payload);
        record.normalized_uri = record.source_uri;
        record.mime = std::move(data->media_type);
        record.success = true;
        record.bytes = std::move(data->payload);
        return record;
    }

    // Shown in records and traces; a URL tried as a path must not carry its credentials there.
    std::string shown = strip_url_credentials(trimmed);

    if (const Asset* asset = find_bundle_asset(bundle, trimmed)) {
        AssetResolution record;
        record.source_uri = std::move(shown);
        record.resolver = AssetResolver::Bundle;
        record.mime = owned(asset_mime(*asset));
        record.detected_kind = sniff_asset_content(record.mime, asset->name, asset->data);
        record.normalized_uri = std::string(kBundlePrefix) + asset->name;
        record.asset_name = asset->name;
        record.success = true;
        record.bytes = asset->data;
        return record;
    }

    AssetResolver resolver = AssetResolver::LocalPath;
    std::string path(trimmed);
    if (auto file_uri = parse_file_uri(trimmed)) {
        if (file_uri->is_err()) {
            return failed(std::move(shown), AssetResolver::FileUri, std::nullopt, owned(guess_mime_from_name(trimmed)),
                          std::move(*file_uri).error());
        }
        resolver = AssetResolver::FileUri;
        path = std::move(*file_uri).value();
    }
    std::string shown_path = resolver == AssetResolver::LocalPath ? strip_url_credentials(path) : path;
    auto read = read_file(path);
    if (read.is_err()) {
        // The record shows the path on its own, without credentials; the message gives the reason.
        return failed(std::move(shown), resolver, std::move(shown_path), owned(guess_mime_from_name(trimmed)),
                      read.error().reason());
    }
    AssetResolution record;
    record.source_uri = std::move(shown);
    record.resolver = resolver;
    record.mime = owned(guess_mime_from_name(path));
    record.detected_kind = sniff_asset_content(record.mime, path, read.value());
    record.normalized_uri = std::move(shown_path);
    record.success = true;
    record.bytes = std::move(read).value();
    return record;
}

}  // namespace qm::assets
