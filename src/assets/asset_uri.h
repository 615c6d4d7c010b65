#pragma once
// The text and byte rules that asset resolution is built from: data URIs, file URIs,
// percent-decoding, the keys that references and bundle assets are compared by, media types
// guessed from names, content sniffing, and the forms of a reference that are safe to show.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace qm::assets {

// The UTF-8 byte order mark, which text assets may start with.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

inline constexpr std::string_view kMimeApplicationOctetStream = "application/octet-stream";
// The media type of content that says nothing about itself.
[[nodiscard]] constexpr std::string_view mime_application_octet_stream() { return kMimeApplicationOctetStream; }

// The bytes as UTF-8 text; each maximal ill-formed subsequence (Unicode 15, section 3.9)
// becomes one U+FFFD.
[[nodiscard]] std::string utf8_lossy(std::string_view bytes);

struct DataUri {
    std::string media_type;  // as written, up to the first ";"; the default when empty
    std::vector<std::uint8_t> payload;
    friend bool operator==(const DataUri&, const DataUri&) = default;
};

// A text beginning with exactly "data:" and holding a ",". With ";base64" before the comma the
// payload is strict standard Base64 (a bad payload means the text is not a data URI); otherwise
// it is percent-decoded. Callers trim the text first.
[[nodiscard]] std::optional<DataUri> parse_data_uri(std::string_view text);

// A "file://" reference (after trimming): nothing when the text is not one or names no path;
// the error text when it names a host other than empty or "localhost", since only local files
// are read; else the percent-decoded absolute path. Query and fragment are dropped.
[[nodiscard]] std::optional<Result<std::string, std::string>> parse_file_uri(std::string_view text);

// "%" and two hex digits become that byte; everything else, a lone "%" included, is copied.
// The result is read as UTF-8 with ill-formed sequences replaced.
[[nodiscard]] std::string percent_decode_lossy(std::string_view text);

// Trimmed, "\" turned into "/", ASCII letters lowered.
[[nodiscard]] std::string normalize_asset_key(std::string_view text);

// The last "/"-separated component, skipping empty and "." components; nothing when there is
// none or it is "..".
[[nodiscard]] std::optional<std::string_view> last_path_component(std::string_view text);

// The keys a reference is compared by: the normalised reference, plus the normalised path and
// its last component for a local file URI, or else the normalised last component. Sorted by
// bytes, without duplicates; none for a blank text.
[[nodiscard]] std::vector<std::string> asset_reference_keys(std::string_view text);

// The media type of a known image file ending, ignoring any query or fragment.
[[nodiscard]] std::optional<std::string_view> guess_mime_from_name(std::string_view name);

enum class DetectedAssetKind : std::uint8_t { Svg, RasterImage, Unknown };

// "svg", "raster_image", "unknown".
[[nodiscard]] std::string_view detected_kind_name(DetectedAssetKind kind);

// A media type or name that says SVG decides first; then the bytes: SVG markup at the start,
// or a PNG or JPEG signature.
[[nodiscard]] DetectedAssetKind sniff_asset_content(std::optional<std::string_view> media_type, std::string_view name,
                                                    std::span<const std::uint8_t> bytes);

// A data URI with its payload replaced by "<payload>"; any other text unchanged.
[[nodiscard]] std::string redact_data_uri(std::string_view text);
// The same for a text that parse_data_uri() gave `uri` for, without decoding its payload again.
[[nodiscard]] std::string redact_data_uri(std::string_view text, const DataUri& uri);

// A "scheme://" URL without the user information of its authority ("user:secret@"), so that
// a URL kept as a source, used for a name or shown in a trace carries no credentials. Any other
// text is returned unchanged.
[[nodiscard]] std::string strip_url_credentials(std::string_view text);

}  // namespace qm::assets
