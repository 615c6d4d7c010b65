#pragma once
// Loading an asset from a local file or a URL for a bundle, with the checks that a font or PDF
// asset really is one. This side opens no network connection: for a remote source the boundary
// fetches the bytes through the host interpreter and hands them to finish_asset_load.
//
//   plan = plan_asset_load(request)             -- name, font format, remote switch
//   bytes = plan.fetch_url ? <host fetch> : read_planned_asset(plan)
//   asset = finish_asset_load(plan, bytes, check_pdf)  -- content checks by kind

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_bundle.h"
#include "base/result.h"

namespace qm::assets {

// Seconds a whole host fetch may take, from the request to the last byte of the body.
inline constexpr double kAssetFetchDeadlineSeconds = 30.0;
// Seconds the server may stay silent before the host fetch gives up.
inline constexpr double kAssetFetchIdleSeconds = 10.0;
// The largest asset read from a file or fetched: past it the load fails rather than holding
// whatever a file or a server that never stops sending would fill memory with.
inline constexpr std::size_t kMaxAssetBytes = std::size_t{256} << 20;
inline constexpr std::string_view kRemoteAssetDefaultName = "remote_asset";

// A refusal that reaches Python as ValueError with this message.
struct AssetLoadError {
    std::string message;
    friend bool operator==(const AssetLoadError&, const AssetLoadError&) = default;
};

// The kind named by the text, trimmed and compared with ASCII letters lowered.
[[nodiscard]] std::optional<AssetKind> parse_asset_kind(std::string_view text);
// "css", "font", "image", "pdf", "svg", "other".
[[nodiscard]] std::string_view asset_kind_name(AssetKind kind);
// "unknown asset kind: {kind quoted} (expected css|font|image|pdf|svg|other)".
[[nodiscard]] std::string unknown_asset_kind_message(std::string_view kind);

// Whether the source is fetched rather than read: it begins with exactly "http://" or "https://".
[[nodiscard]] bool is_remote_asset_url(std::string_view source);

// The URL that fetch_asset may hand to the host: http or https only (scheme in any letter case),
// without credentials in its authority.
[[nodiscard]] Result<Unit, AssetLoadError> check_fetch_url(std::string_view url);
// "asset URLs may not carry credentials (user:password@): {URL without them, quoted}".
[[nodiscard]] std::string credentials_refusal(std::string_view shown_url);

struct AssetLoadRequest {
    std::string source;  // a file path or an http(s) URL
    AssetKind kind = AssetKind::Other;
    std::optional<std::string> name;
    bool trusted = false;
    bool remote = false;
};

struct AssetLoadPlan {
    std::string name;
    std::string source;  // kept on the asset; a URL without its credentials
    AssetKind kind = AssetKind::Other;
    bool trusted = false;
    std::optional<std::string> fetch_url;  // the URL as given, when the bytes are to be fetched
    std::string path;                      // the local path, when they are to be read
};

// The name, the font format check and the remote switch, before any file or network access.
[[nodiscard]] Result<AssetLoadPlan, AssetLoadError> plan_asset_load(const AssetLoadRequest& request);

// The bytes of a plan without fetch_url: the whole regular file of at most kMaxAssetBytes, or
// the system's error text.
[[nodiscard]] Result<std::vector<std::uint8_t>, AssetLoadError> read_planned_asset(const AssetLoadPlan& plan);

// What keeps a PDF asset out of a bundle, in the order they are checked.
enum class PdfAssetProblem : std::uint8_t { Unreadable, Encrypted, NoPages };

struct PdfAssetRefusal {
    PdfAssetProblem problem = PdfAssetProblem::Unreadable;
    std::string reader_error;  // the reader's display text of the opening failure, for Unreadable
    friend bool operator==(const PdfAssetRefusal&, const PdfAssetRefusal&) = default;
};

// The check of a "pdf" asset's bytes (nothing when usable). The PDF reader sits above this area,
// so the caller hands its check in.
using PdfAssetCheck = std::optional<PdfAssetRefusal> (*)(std::span<const std::uint8_t> bytes);

// Checks the bytes by kind and builds the asset.
[[nodiscard]] Result<Asset, AssetLoadError> finish_asset_load(AssetLoadPlan plan, std::vector<std::uint8_t> bytes,
                                                              PdfAssetCheck check_pdf);

// The three steps for a source that needs no fetch; a URL with remote set is a caller's fault.
[[nodiscard]] Result<Asset, AssetLoadError> load_local_asset(const AssetLoadRequest& request,
                                                             PdfAssetCheck check_pdf);

// "invalid pdf data: {reader error}", "encrypted pdf assets are not supported",
// "invalid pdf data: pdf has no pages".
[[nodiscard]] std::string validate_pdf_asset(PdfAssetProblem problem, std::string_view reader_error = {});

}  // namespace qm::assets
