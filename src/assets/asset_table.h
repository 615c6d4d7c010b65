#pragma once
// The assets of one render. Every reference the document names (an image source, a CSS url(), a
// list marker, an <image> inside an SVG drawing, the watermark image) is resolved, read and
// measured once, on its first use; later uses, the painters and the PDF writer find the same
// record by the reference or by the resource id that drawings carry. References that give no
// usable image are kept with their reason for the render's event log.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "assets/asset_bundle.h"
#include "assets/asset_filesystem_policy.h"
#include "assets/asset_reference.h"
#include "base/shared_string.h"
#include "canvas/image_resource.h"

namespace qm::trace {
class EventLog;
}

namespace qm::assets {

// One reference as the render resolved it.
struct ResolvedAsset {
    // The resolution record; its bytes have moved into `image`.
    AssetResolution resolution;
    // What drawings carry for the reference: "data-uri:" and a digest of a data URI's trimmed
    // text, "bundle://" and the asset's name, or the path of the file read; the reference
    // unchanged when it did not resolve.
    SharedString resource_id;
    // The bytes and the pixel size; null when resolution failed.
    std::shared_ptr<const canvas::ImageResource> image;
    // The text of an SVG asset whose bytes are UTF-8, without its leading U+FEFF characters.
    std::optional<std::string> svg_text;
    // Why the resolved bytes are no image that can be drawn; absent when they are one.
    std::optional<std::string> unusable;
};

// A reference that gave no usable image, and why.
struct AssetProblem {
    // "ASSET_FILESYSTEM_BLOCKED" (a local file outside what the caller handed over),
    // "ASSET_UNRESOLVED" (nothing found under the reference), "ASSET_UNSUPPORTED" (bytes that
    // are no PNG, JPEG or SVG image).
    std::string_view code;
    std::string source_uri;  // as resolution shows it: no data URI payload, no URL credentials
    std::string_view resolver;
    std::string message;
};

class AssetTable {
public:
    // `bundle` is the registered bundle's assets in bundle order and must outlive the table.
    // Local files are read under `policy`; a null policy reads them from the file system.
    AssetTable(std::span<const Asset> bundle, std::shared_ptr<const AssetFilesystemPolicy> policy);
    AssetTable(const AssetTable&) = delete;
    AssetTable& operator=(const AssetTable&) = delete;

    // The record of a reference, exactly as written; resolved on its first use. The record lives
    // as long as the table.
    [[nodiscard]] const ResolvedAsset& resolve(std::string_view reference);

    // What an <image href> inside an SVG drawing may draw: the resource id of a raster image from
    // a data URI, the bundle or a local file the policy serves. Without a policy no local file is
    // read (untrusted drawings must not reach the file system), and SVG images, which no consumer
    // draws, are left out.
    [[nodiscard]] std::optional<SharedString> drawing_image(std::string_view href);

    // The content behind a resource id that resolve() gave out; null for any other id.
    [[nodiscard]] std::shared_ptr<const canvas::ImageResource> resource(std::string_view resource_id) const;

    // One problem per reference that gave no usable image, in the order of first use.
    [[nodiscard]] std::vector<AssetProblem> problems() const;

private:
    const ResolvedAsset& resolve_locked(std::string_view reference);
    // The id under which the content is found: the resolution's own, unless an earlier reference
    // holds it for other bytes (two bundle assets of one name), then with "#2", "#3", ... added.
    // `holder` is set to the record that already holds the id for these bytes, if one does.
    SharedString unique_resource_id(std::string id, const std::vector<std::uint8_t>& bytes,
                                    const ResolvedAsset*& holder);

    std::span<const Asset> bundle_;
    std::shared_ptr<const AssetFilesystemPolicy> policy_;
    mutable std::mutex mutex_;
    // In the order of first use; a deque never moves its records.
    std::deque<ResolvedAsset> entries_;
    // The references that are not their record's resource id as it is written (a data URI, a
    // reference with white space around it, a bundle asset's name, a file URI).
    std::deque<std::string> other_references_;
    // Keyed by views of the texts the records and other_references_ hold: a data URI's text is
    // long, and is kept once.
    std::unordered_map<std::string_view, const ResolvedAsset*, SharedStringHash, std::equal_to<>> by_reference_;
    std::unordered_map<std::string_view, const ResolvedAsset*, SharedStringHash, std::equal_to<>> by_resource_;
};

// Each problem on standard error, as "[quillmark][assets] doc {id}: {source quoted} is not drawn:
// {message}": without a JIT log the caller would learn of a dropped reference from nothing.
void warn_asset_problems(std::span<const AssetProblem> problems, std::size_t doc_id);

// Writes each problem to the log as
// {"type":"jit.known_loss","doc_id":N,"code":"...","source_uri":"...","resolver":"...","message":"..."}
// (without "doc_id" when there is none) and adds 1 to the counter "jit.known_loss.<code in lower
// case>", so that the operation's debug summary counts them.
void report_asset_problems(std::span<const AssetProblem> problems, trace::EventLog& log,
                           std::optional<std::size_t> doc_id);

// An image lookup for the PDF writer that draws images from these tables only, the first that
// knows an id answering.
using ImageLookup = std::function<std::shared_ptr<const canvas::ImageResource>(std::string_view resource_id)>;
[[nodiscard]] ImageLookup image_lookup(std::vector<std::shared_ptr<const AssetTable>> tables);

}  // namespace qm::assets
