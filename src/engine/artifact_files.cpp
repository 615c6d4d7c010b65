#include "engine/artifact_files.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <system_error>

#include "base/keyword_text.h"
#include "base/replacement_file.h"

namespace qm::engine {

// The text goes to a temporary file beside the target, renamed over it once complete: a failed
// write (a full disk) leaves no truncated file and an existing one as it was.
Result<Unit, IoError> write_whole_file(const std::string& path, std::string_view text) {
    TRY(check_writable_file_path(path));
    ReplacementFile file = TRY(ReplacementFile::create(path));
    TRY(file.write_all(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
    return file.commit();
}

Result<Unit, IoError> write_artifact_file(const std::string& path, std::string_view text) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
        if (ec) return make_err(IoError::from_os_code(ec.value()).at(parent.string()));
    }
    return write_whole_file(path, text);
}

std::string escape_html_attribute(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out.append("&amp;"); break;
            case '"': out.append("&quot;"); break;
            case '<': out.append("&lt;"); break;
            case '>': out.append("&gt;"); break;
            case '\'': out.append("&#x27;"); break;
            default: out.push_back(c);
        }
    }
    return out;
}

std::optional<std::string> trimmed_setting(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    const std::string_view trimmed = trim_white_space(*value);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

LinkInjection inject_stylesheet_link(std::string html, const std::optional<std::string>& href,
                                     const std::optional<std::string>& media) {
    const std::optional<std::string> link_href = trimmed_setting(href);
    if (!link_href) return {std::move(html), false, false};
    if (html.find("rel=\"stylesheet\"") != std::string::npos || html.find("rel='stylesheet'") != std::string::npos) {
        return {std::move(html), false, true};
    }
    const std::size_t head_end = html.find("</head>");
    if (head_end == std::string::npos) return {std::move(html), false, false};
    std::string element = "<link rel=\"stylesheet\" href=\"" + escape_html_attribute(*link_href) + "\"";
    if (const auto link_media = trimmed_setting(media)) {
        element += " media=\"" + escape_html_attribute(*link_media) + "\"";
    }
    element += " />";
    html.insert(head_end, element);
    return {std::move(html), true, false};
}

}  // namespace qm::engine
