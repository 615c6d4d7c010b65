#include "assets/asset_uri.h"

#include <algorithm>
#include <array>

#include "base/base64.h"
#include "base/keyword_text.h"
#include "base/quoted_text.h"
#include "base/utf8.h"

namespace qm::assets {
namespace {

constexpr std::string_view kDataPrefix = "data:";
constexpr std::string_view kFilePrefix = "file://";
constexpr std::string_view kBase64Marker = ";base64";
constexpr std::string_view kBase64MarkerWithComma = ";base64,";
constexpr std::string_view kPayloadPlaceholder = "<payload>";
constexpr std::string_view kLocalHost = "localhost";
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

struct MimeEnding {
    std::string_view ending;
    std::string_view media_type;
};
constexpr MimeEnding kMimeEndings[] = {
    {".png", "image/png"},   {".jpg", "image/jpeg"},      {".jpeg", "image/jpeg"},     {".gif", "image/gif"},
    {".webp", "image/webp"}, {".bmp", "image/bmp"},       {".svg", "image/svg+xml"},   {".svgz", "image/svg+xml"},
};

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// How many bytes at `offset` form the longest prefix of a well-formed sequence (at least one).
std::size_t maximal_subpart(std::string_view bytes, std::size_t offset) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[offset + i]); };
    const unsigned char lead = at(0);
    std::size_t length = 0;
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) second_low = 0xA0;
        if (lead == 0xED) second_high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) second_low = 0x90;
        if (lead == 0xF4) second_high = 0x8F;
    } else {
        return 1;
    }
    std::size_t taken = 1;
    while (taken < length && offset + taken < bytes.size()) {
        const unsigned char byte = at(taken);
        const unsigned char low = taken == 1 ? second_low : 0x80;
        const unsigned char high = taken == 1 ? second_high : 0xBF;
        if (byte < low || byte > high) break;
        ++taken;
    }
    return taken;
}

// Leading Unicode white space removed (trim_white_space trims both ends).
std::string_view trim_leading_white_space(std::string_view text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        const auto decoded = decode_utf8_at(text, offset);
        if (!decoded || !is_unicode_white_space(decoded->code_point)) break;
        offset += decoded->length;
    }
    return text.substr(offset);
}

bool starts_with_svg_markup(std::span<const std::uint8_t> bytes) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!is_valid_utf8(text)) return false;
    while (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    return trim_leading_white_space(text).starts_with("<svg");
}

bool is_scheme_char(char c, bool first) {
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first) return alpha;
    return alpha || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        if (static_cast<unsigned char>(bytes[offset]) < 0x80) {
            out.push_back(bytes[offset++]);
            continue;
        }
        if (const auto decoded = decode_utf8_at(bytes, offset)) {
            out.append(bytes.substr(offset, decoded->length));
            offset += decoded->length;
            continue;
        }
        out += kReplacementCharacter;
        offset += maximal_subpart(bytes, offset);
    }
    return out;
}

std::optional<DataUri> parse_data_uri(std::string_view text) {
    if (text.size() < kDataPrefix.size() || !text.starts_with(kDataPrefix)) return std::nullopt;
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const std::string_view header = text.substr(kDataPrefix.size(), comma - kDataPrefix.size());
    const std::string_view payload_text = text.substr(comma + 1);
    DataUri uri;
    const std::string_view media_type = header.substr(0, header.find(';'));
    uri.media_type = media_type.empty() ? std::string(kMimeApplicationOctetStream) : std::string(media_type);
    if (text.substr(0, comma).find(kBase64Marker) != std::string_view::npos) {
        auto decoded = base64_decode(payload_text);
        if (decoded.is_err()) return std::nullopt;
        uri.payload = std::move(decoded).value();
    } else {
        const std::string decoded = percent_decode_lossy(payload_text);
        uri.payload.assign(decoded.begin(), decoded.end());
    }
    return uri;
}

std::optional<Result<std::string, std::string>> parse_file_uri(std::string_view text) {
    std::string_view rest = trim_white_space(text);
    if (!rest.starts_with(kFilePrefix)) return std::nullopt;
    rest.remove_prefix(kFilePrefix.size());
    rest = rest.substr(0, rest.find('#'));
    rest = rest.substr(0, rest.find('?'));
    if (rest.empty()) return std::nullopt;
    const std::size_t slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && !ascii_equal_ignore_case(host, kLocalHost)) {
        return Result<std::string, std::string>(
            make_err("file URI host " + quoted_text(host) + " is not local (only an empty host or localhost is read)"));
    }
    if (slash == std::string_view::npos) return std::nullopt;
    // The path part begins with "/", and so does its decoded form.
    return Result<std::string, std::string>(percent_decode_lossy(rest.substr(slash)));
}

std::string percent_decode_lossy(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hex_value(text[i + 1]);
            const int low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                bytes.push_back(static_cast<char>((high << 4) | low));
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);
    }
    return utf8_lossy(bytes);
}

std::string normalize_asset_key(std::string_view text) {
    std::string key = ascii_lowercase(trim_white_space(text));
    std::replace(key.begin(), key.end(), '\\', '/');
    return key;
}

std::optional<std::string_view> last_path_component(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        const std::size_t slash = text.rfind('/', end - 1);
        const std::size_t begin = slash == std::string_view::npos ? 0 : slash + 1;
        const std::string_view component = text.substr(begin, end - begin);
        if (!component.empty() && component != ".") {
            if (component == "..") return std::nullopt;
            return component;
        }
        if (slash == std::string_view::npos) break;
        end = slash;
    }
    return std::nullopt;
}

std::vector<std::string> asset_reference_keys(std::string_view text) {
    const std::string_view trimmed = trim_white_space(text);
    std::vector<std::string> keys;
    if (trimmed.empty()) return keys;
    keys.push_back(normalize_asset_key(trimmed));
    const auto file_uri = parse_file_uri(trimmed);
    if (file_uri && file_uri->is_ok()) {
        const std::string& path = file_uri->value();
        keys.push_back(normalize_asset_key(path));
        if (const auto last = last_path_component(path)) keys.push_back(normalize_asset_key(*last));
    } else if (const auto last = last_path_component(trimmed)) {
        keys.push_back(normalize_asset_key(*last));
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

std::optional<std::string_view> guess_mime_from_name(std::string_view name) {
    name = name.substr(0, name.find('#'));
    name = name.substr(0, name.find('?'));
    if (name.empty()) return std::nullopt;
    const std::string lowered = ascii_lowercase(name);
    for (const MimeEnding& entry : kMimeEndings) {
        if (std::string_view(lowered).ends_with(entry.ending)) return entry.media_type;
    }
    return std::nullopt;
}

std::string_view detected_kind_name(DetectedAssetKind kind) {
    switch (kind) {
        case DetectedAssetKind::Svg: return "svg";
        case DetectedAssetKind::RasterImage: return "raster_image";
        case DetectedAssetKind::Unknown: return "unknown";
    }
    QM_PANIC("unknown DetectedAssetKind");
}

DetectedAssetKind sniff_asset_content(std::optional<std::string_view> media_type, std::string_view name,
                                      std::span<const std::uint8_t> bytes) {
    if (media_type && media_type->find("svg") != std::string_view::npos) return DetectedAssetKind::Svg;
    if (std::string_view(ascii_lowercase(name)).ends_with(".svg")) return DetectedAssetKind::Svg;
    if (starts_with_svg_markup(bytes)) return DetectedAssetKind::Svg;
    const bool png = bytes.size() >= kPngSignature.size() && std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin());
    const bool jpeg = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
    if (png || jpeg) return DetectedAssetKind::RasterImage;
    return DetectedAssetKind::Unknown;
}

std::string redact_data_uri(std::string_view text) {
    const auto uri = parse_data_uri(text);
    return uri ? redact_data_uri(text, *uri) : std::string(text);
}

std::string redact_data_uri(std::string_view text, const DataUri& uri) {
    std::string out(kDataPrefix);
    out += uri.media_type;
    out += text.find(kBase64MarkerWithComma) != std::string_view::npos ? ";base64," : ",";
    out += kPayloadPlaceholder;
    return out;
}

std::string strip_url_credentials(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::string(text);
    for (std::size_t i = 0; i < colon; ++i) {
        if (!is_scheme_char(text[i], i == 0)) return std::string(text);
    }
    if (text.substr(colon + 1, 2) != "//") return std::string(text);
    const std::size_t authority_begin = colon + 3;
    const std::size_t authority_end = std::min(text.find_first_of("/?#", authority_begin), text.size());
    const std::string_view authority = text.substr(authority_begin, authority_end - authority_begin);
    const std::size_t at = authority.rfind('@');
    if (at == std::string_view::npos) return std::string(text);
    std::string out(text.substr(0, authority_begin));
    out += text.substr(authority_begin + at + 1);
    return out;
}

}  // namespace qm::assets
