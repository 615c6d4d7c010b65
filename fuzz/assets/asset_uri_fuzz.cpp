// Asset reference texts: data URIs (Base64 and percent-encoded), file URIs, keys, media types,
// redaction and credential stripping, and whole resolution against a small bundle, alone and in a
// render's asset table. File reads run under an empty asset filesystem policy, so no input
// reaches the real file system.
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

#include "assets/asset_filesystem_policy.h"
#include "assets/asset_reference.h"
#include "assets/asset_table.h"
#include "assets/asset_uri.h"
#include "base/base64.h"
#include "base/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qm;
    using namespace qm::assets;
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

    std::vector<Asset> bundle(2);
    bundle[0].name = "logo.png";
    bundle[0].kind = AssetKind::Image;
    bundle[0].data.assign(data, data + size);
    bundle[1].name = std::string(text);
    bundle[1].source = std::string(text);
    bundle[1].kind = AssetKind::Other;
    const AssetResolution record = resolve_asset_reference(bundle, text);
    (void)content_kind(record);
    AssetTable table(bundle, std::make_shared<AssetFilesystemPolicy>());
    const ResolvedAsset& entry = table.resolve(text);
    if (table.resource(entry.resource_id.view()) != entry.image) std::abort();
    (void)table.drawing_image(text);
    (void)table.problems();
    return 0;
}
