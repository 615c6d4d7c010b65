#include "assets/asset_loading.h"

#include "assets/asset_filesystem_policy.h"
#include "assets/asset_uri.h"
#include "base/keyword_text.h"
#include "base/quoted_text.h"
#include "fonts/registry.h"

namespace qm::assets {
namespace {

constexpr std::string_view kHttpPrefix = "http://";
constexpr std::string_view kHttpsPrefix = "https://";
constexpr std::string_view kFontFormatMessage = "unsupported font format (expected .ttf or .otf)";
constexpr std::string_view kRemoteDisabledMessage = "remote asset disabled (set remote=True to fetch)";
constexpr std::string_view kInvalidFontMessage = "invalid font data (unable to parse)";
// Until the PDF reader exists, no PDF asset can be checked, so none is accepted.
constexpr std::string_view kFontExtensions[] = {"ttf", "otf", "ttc", "otc"};

struct KindName {
    std::string_view name;
    AssetKind kind;
};
constexpr KindName kKindNames[] = {
    {"css", AssetKind::Css}, {"font", AssetKind::Font}, {"image", AssetKind::Image},
    {"pdf", AssetKind::Pdf}, {"svg", AssetKind::Svg},   {"other", AssetKind::Other},
};

Err<AssetLoadError> refuse(std::string message) { return make_err(AssetLoadError{std::move(message)}); }

// The extension of the last path component; a name that only starts with "." has none.
std::optional<std::string_view> path_extension_of(std::string_view path) {
    const auto component = last_path_component(path);
    if (!component) return std::nullopt;
    const std::size_t dot = component->rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return component->substr(dot + 1);
}

bool has_font_extension(std::string_view path) {
    const auto extension = path_extension_of(path);
    if (!extension) return false;
    const std::string lowered = ascii_lowercase(*extension);
    for (const std::string_view allowed : kFontExtensions) {
        if (lowered == allowed) return true;
    }
    return false;
}

std::string default_name(std::string_view source, bool url) {
    if (url) {
        const std::string shown = strip_url_credentials(source);
        const std::string_view tail = std::string_view(shown).substr(shown.rfind('/') + 1);
        return tail.empty() ? std::string(kRemoteAssetDefaultName) : std::string(tail);
    }
    const auto component = last_path_component(source);
    return std::string(component ? *component : source);
}

}  // namespace

std::optional<AssetKind> parse_asset_kind(std::string_view text) {
    const std::string key = ascii_lowercase(trim_white_space(text));
    for (const KindName& entry : kKindNames) {
        if (key == entry.name) return entry.kind;
    }
    return std::nullopt;
}

std::string_view asset_kind_name(AssetKind kind) {
    for (const KindName& entry : kKindNames) {
        if (entry.kind == kind) return entry.name;
    }
    QM_PANIC("unknown AssetKind");
}

std::string unknown_asset_kind_message(std::string_view kind) {
    return "unknown asset kind: " + quoted_text(kind) + " (expected css|font|image|pdf|svg|other)";
}

bool is_remote_asset_url(std::string_view source) {
    return source.starts_with(kHttpPrefix) || source.starts_with(kHttpsPrefix);
}

Result<Unit, AssetLoadError> check_fetch_url(std::string_view url) {
    const std::string lowered = ascii_lowercase(url.substr(0, kHttpsPrefix.size()));
    const std::string shown = strip_url_credentials(url);
    if (!is_remote_asset_url(lowered)) return refuse("fetch_asset accepts only http and https URLs, not " + quoted_text(shown));
    // The host's URL parser would take "user:secret@host" for the host name and look the whole
    // text up; the secret is neither sent nor shown.
    if (shown != url) return refuse(credentials_refusal(shown));
    return Unit{};
}

std::string credentials_refusal(std::string_view shown_url) {
    return "asset URLs may not carry credentials (user:password@): " + quoted_text(shown_url);
}

Result<AssetLoadPlan, AssetLoadError> plan_asset_load(const AssetLoadRequest& request) {
    const bool url = is_remote_asset_url(request.source);
    AssetLoadPlan plan;
    plan.name = request.name ? *request.name : default_name(request.source, url);
    plan.kind = request.kind;
    plan.trusted = request.trusted;
    if (request.kind == AssetKind::Font && !request.remote && !has_font_extension(request.source)) {
        return refuse(std::string(kFontFormatMessage));
    }
    if (url) {
        if (!request.remote) return refuse(std::string(kRemoteDisabledMessage));
        plan.source = strip_url_credentials(request.source);
        if (plan.source != request.source) return refuse(credentials_refusal(plan.source));
        plan.fetch_url = request.source;
    } else {
        plan.source = request.source;
        plan.path = request.source;
    }
    return plan;
}

Result<std::vector<std::uint8_t>, AssetLoadError> read_planned_asset(const AssetLoadPlan& plan) {
    QM_VERIFY(!plan.fetch_url);
    auto bytes = read_regular_file(plan.path, kMaxAssetBytes);
    if (bytes.is_err()) return refuse(bytes.error().text());
    return std::move(bytes).value();
}

Result<Asset, AssetLoadError> finish_asset_load(AssetLoadPlan plan, std::vector<std::uint8_t> bytes,
                                                PdfAssetCheck check_pdf) {
    switch (plan.kind) {
        case AssetKind::Font:
            if (!fonts::font_asset_face_name(bytes, plan.name)) return refuse(std::string(kInvalidFontMessage));
            break;
        case AssetKind::Pdf:
            QM_VERIFY(check_pdf != nullptr);
            if (auto refusal = check_pdf(bytes)) return refuse(validate_pdf_asset(refusal->problem, refusal->reader_error));
            break;
        default:
            break;
    }
    Asset asset;
    asset.name = std::move(plan.name);
    asset.data = std::move(bytes);
    asset.source = std::move(plan.source);
    asset.trusted = plan.trusted;
    asset.kind = plan.kind;
    return asset;
}

Result<Asset, AssetLoadError> load_local_asset(const AssetLoadRequest& request, PdfAssetCheck check_pdf) {
    AssetLoadPlan plan = TRY(plan_asset_load(request));
    std::vector<std::uint8_t> bytes = TRY(read_planned_asset(plan));
    return finish_asset_load(std::move(plan), std::move(bytes), check_pdf);
}

std::string validate_pdf_asset(PdfAssetProblem problem, std::string_view reader_error) {
    switch (problem) {
        case PdfAssetProblem::Unreadable: return "invalid pdf data: " + std::string(reader_error);
        case PdfAssetProblem::Encrypted: return "encrypted pdf assets are not supported";
        case PdfAssetProblem::NoPages: return "invalid pdf data: pdf has no pages";
    }
    QM_PANIC("unknown PdfAssetProblem");
}

}  // namespace qm::assets
