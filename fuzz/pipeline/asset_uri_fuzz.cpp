// Asset reference texts: data URIs (Base64 and percent-encoded), file URIs, keys, media types,
// redaction and credential stripping, and whole resolution against a small bundle. File reads
// run under an empty asset filesystem policy, so no input reaches the real file system.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/base64.h"
#include "base/utf8.h"
#include "pipeline/asset_filesystem_policy.h"
#include "pipeline/asset_reference.h"
#include "pipeline/asset_uri.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qm;
    using namespace qm::pipeline;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ScopedAssetFilesystemPolicy no_files(std::make_shared<AssetFilesystemPolicy>());

    // Encoding then decoding gives the bytes back.
    const std::span<const std::uint8_t> bytes(data, size);
    auto round_trip = base64_decode(base64_encode(bytes, kBase64Standard, true));
    if (round_trip.is_err() || !std::equal(round_trip->begin(), round_trip->end(), bytes.begin(), bytes.end())) {
        std::abort();
    }
    (void)base64_decode(text);

    if (!is_valid_utf8(percent_decode_lossy(text)) || !is_valid_utf8(utf8_lossy(text))) std::abort();
    if (strip_url_credentials(text).size() > text.size()) std::abort();
    (void)parse_data_uri(text);
    (void)parse_file_uri(text);
    (void)asset_reference_keys(text);
    (void)guess_mime_from_name(text);
    (void)sniff_asset_content(std::nullopt, text, bytes);
    (void)redact_data_uri(text);

    std::vector<engine::Asset> bundle(2);
    bundle[0].name = "logo.png";
    bundle[0].kind = engine::AssetKind::Image;
    bundle[0].data.assign(data, data + size);
    bundle[1].name = std::string(text);
    bundle[1].source = std::string(text);
    bundle[1].kind = engine::AssetKind::Other;
    const AssetResolution record = resolve_asset_reference(bundle, text);
    (void)content_kind(record);
    (void)resolve_asset_source(bundle, text);
    (void)resolve_svg_asset(bundle, text);
    (void)resolve_raster_image_asset(bundle, text);
    return 0;
}
