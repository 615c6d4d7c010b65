#include "engine/artifact_files.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "base/keyword_text.h"
#include "base/regular_file.h"

namespace qm::engine {

Result<Unit, IoError> write_whole_file(const std::string& path, std::string_view text) {
    const int fd = TRY(open_regular_file_for_writing(path));
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            const IoError error = IoError::last_os_error();
            ::close(fd);
            return make_err(error);
        }
        written += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) return make_err(IoError::last_os_error());
    return Unit{};
}

Result<Unit, IoError> write_artifact_file(const std::string& path, std::string_view text) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
        if (ec) return make_err(IoError::from_os_code(ec.value()));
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
