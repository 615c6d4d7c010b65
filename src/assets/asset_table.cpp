#include "assets/asset_table.h"

#include <cstdio>
#include <string>
#include <utility>

#include "assets/asset_uri.h"
#include "base/hex_text.h"
#include "base/keyword_text.h"
#include "base/quoted_text.h"
#include "base/siphash.h"
#include "base/utf8.h"
#include "codec/jpeg.h"
#include "trace/event_log.h"
#include "trace/json_line.h"

namespace qm::assets {
namespace {

constexpr std::string_view kUnsupportedPayload = "unsupported image payload";
constexpr std::string_view kSvgNotUtf8 = "SVG bytes are not valid UTF-8";
constexpr std::string_view kNoPixels = "image has no pixels";

// Two keys give a 128-bit name, so that no two data URIs of a batch share one by chance.
constexpr std::uint64_t kDataUriNameKeys[2][2] = {{0x646174612d757269, 0x6e616d652d6f6e65},
                                                  {0x646174612d757269, 0x6e616d652d74776f}};

// A data URI is named by a digest of its text: drawings carry the id to every page, the writer
// and the rasteriser look it up on every draw, and the text can be megabytes long.
std::string data_uri_resource_id(std::string_view text) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    std::string id = "data-uri:";
    for (const auto& keys : kDataUriNameKeys) id += hex16(siphash13(bytes, keys[0], keys[1]));
    return id;
}

// The id drawings carry for a successful resolution of `reference`: a bundle asset's
// "bundle://" name, a file URI's path, a data URI's digest name, else the trimmed reference (a
// local path as it was read).
std::string resource_id_of(const AssetResolution& record, std::string_view reference) {
    if (record.resolver == AssetResolver::Bundle || record.resolver == AssetResolver::FileUri)
        return *record.normalized_uri;
    if (record.resolver == AssetResolver::DataUri) return data_uri_resource_id(trim_white_space(reference));
    return std::string(trim_white_space(reference));
}

std::optional<std::string> svg_text_of(const std::vector<std::uint8_t>& bytes) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!is_valid_utf8(text)) return std::nullopt;
    while (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    return std::string(text);
}

// The content of a successful resolution, and why it cannot be drawn when it cannot.
void describe_content(ResolvedAsset& entry, std::vector<std::uint8_t> bytes) {
    canvas::ImageResource image;
    switch (entry.resolution.detected_kind) {
        case DetectedAssetKind::RasterImage: {
            auto pixels = codec::read_image_pixel_size(bytes);
            if (pixels.is_err()) {
                entry.unusable = std::move(pixels).error().message;
            } else if (pixels->first == 0 || pixels->second == 0) {
                entry.unusable = std::string(kNoPixels);
            } else {
                image.pixels = pixels.value();
            }
            break;
        }
        case DetectedAssetKind::Svg:
            entry.svg_text = svg_text_of(bytes);
            if (!entry.svg_text) entry.unusable = std::string(kSvgNotUtf8);
            break;
        case DetectedAssetKind::Unknown: entry.unusable = std::string(kUnsupportedPayload); break;
    }
    image.bytes = std::move(bytes);
    entry.image = std::make_shared<const canvas::ImageResource>(std::move(image));
}

std::string_view problem_code(const ResolvedAsset& entry) {
    if (entry.resolution.success) return "ASSET_UNSUPPORTED";
    if (entry.resolution.message == kAssetFilesystemBlockedMessage) return "ASSET_FILESYSTEM_BLOCKED";
    return "ASSET_UNRESOLVED";
}

}  // namespace

AssetTable::AssetTable(std::span<const Asset> bundle, std::shared_ptr<const AssetFilesystemPolicy> policy)
    : bundle_(bundle), policy_(std::move(policy)) {}

const ResolvedAsset& AssetTable::resolve(std::string_view reference) {
    const std::lock_guard<std::mutex> lock(mutex_);
    return resolve_locked(reference);
}

const ResolvedAsset& AssetTable::resolve_locked(std::string_view reference) {
    if (const auto found = by_reference_.find(reference); found != by_reference_.end()) return *found->second;
    ResolvedAsset& entry = entries_.emplace_back();
    entry.resolution = resolve_asset_reference(bundle_, reference, [this](const std::string& path) {
        // Another spelling of a file already read gets its bytes, not a second read.
        if (const auto read = by_resource_.find(path); read != by_resource_.end())
            return Result<std::vector<std::uint8_t>, IoError>(read->second->image->bytes);
        return read_asset_file(path, policy_.get());
    });
    if (entry.resolution.success) {
        std::vector<std::uint8_t> bytes = std::move(entry.resolution.bytes);
        entry.resolution.bytes.clear();
        const ResolvedAsset* holder = nullptr;
        entry.resource_id = unique_resource_id(resource_id_of(entry.resolution, reference), bytes, holder);
        if (holder != nullptr) {
            // Another spelling of a resource already read: one copy of its bytes serves both.
            entry.image = holder->image;
            entry.svg_text = holder->svg_text;
            entry.unusable = holder->unusable;
        } else {
            describe_content(entry, std::move(bytes));
            by_resource_.emplace(entry.resource_id.view(), &entry);
        }
    } else {
        entry.resource_id = SharedString(std::string(reference));
    }
    const std::string_view kept =
        entry.resource_id.view() == reference ? entry.resource_id.view() : other_references_.emplace_back(reference);
    by_reference_.emplace(kept, &entry);
    return entry;
}

SharedString AssetTable::unique_resource_id(std::string id, const std::vector<std::uint8_t>& bytes,
                                            const ResolvedAsset*& holder) {
    const auto free_or_same = [&](const std::string& candidate) {
        const auto held = by_resource_.find(candidate);
        if (held == by_resource_.end()) return true;
        if (held->second->image->bytes != bytes) return false;
        holder = held->second;
        return true;
    };
    if (free_or_same(id)) return SharedString(std::move(id));
    for (std::size_t suffix = 2;; ++suffix) {
        std::string candidate = id + "#" + std::to_string(suffix);
        if (free_or_same(candidate)) return SharedString(std::move(candidate));
    }
}

std::optional<SharedString> AssetTable::drawing_image(std::string_view href) {
    const std::string_view trimmed = trim_white_space(href);
    const std::lock_guard<std::mutex> lock(mutex_);
    const bool local_file = !parse_data_uri(trimmed) && find_bundle_asset(bundle_, trimmed) == nullptr;
    if (local_file && policy_ == nullptr) return std::nullopt;
    const ResolvedAsset& entry = resolve_locked(trimmed);
    if (entry.resolution.detected_kind != DetectedAssetKind::RasterImage) return std::nullopt;
    return entry.resource_id;
}

std::shared_ptr<const canvas::ImageResource> AssetTable::resource(std::string_view resource_id) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = by_resource_.find(resource_id);
    return found == by_resource_.end() ? nullptr : found->second->image;
}

std::vector<AssetProblem> AssetTable::problems() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::vector<AssetProblem> problems;
    for (const ResolvedAsset& entry : entries_) {
        const AssetResolution& record = entry.resolution;
        if (record.success && !entry.unusable) continue;
        problems.push_back(AssetProblem{problem_code(entry), record.source_uri, resolver_name(record.resolver),
                                        record.success ? *entry.unusable : record.message.value_or("")});
    }
    return problems;
}

void report_asset_problems(std::span<const AssetProblem> problems, trace::EventLog& log,
                           std::optional<std::size_t> doc_id) {
    for (const AssetProblem& problem : problems) {
        log.write_line(trace::JsonLine("jit.known_loss")
                           .number_if_present("doc_id", doc_id)
                           .text("code", problem.code)
                           .text("source_uri", problem.source_uri)
                           .text("resolver", problem.resolver)
                           .text("message", problem.message)
                           .finish());
        log.add_count("jit.known_loss." + ascii_lowercase(problem.code), 1);
    }
}

void warn_asset_problems(std::span<const AssetProblem> problems, std::size_t doc_id) {
    for (const AssetProblem& problem : problems) {
        const std::string line = "[quillmark][assets] doc " + std::to_string(doc_id) + ": " +
                                 quoted_text(problem.source_uri) + " is not drawn: " + problem.message + "\n";
        std::fputs(line.c_str(), stderr);
    }
}

ImageLookup image_lookup(std::vector<std::shared_ptr<const AssetTable>> tables) {
    return [tables = std::move(tables)](std::string_view id) -> std::shared_ptr<const canvas::ImageResource> {
        for (const auto& table : tables) {
            if (auto resource = table->resource(id)) return resource;
        }
        return nullptr;
    };
}

}  // namespace qm::assets
