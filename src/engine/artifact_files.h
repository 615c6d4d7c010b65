#pragma once
// Writing HTML and CSS artifacts to disk and linking the HTML to its stylesheet.

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "engine/engine_error.h"

namespace qm::engine {

// Creates the path's parent directory and its missing ancestors (0777 before the umask) when
// the path has a non-empty parent, then writes the file as write_whole_file does.
[[nodiscard]] Result<Unit, IoError> write_artifact_file(const std::string& path, std::string_view text);
// Writes the text as the file's whole content (a new file is 0666 before the umask), replacing
// the file only once every byte is written: on failure nothing is left behind and an existing
// file is unchanged. A FIFO, device or socket is refused ("not a regular file"); no directory is
// created.
[[nodiscard]] Result<Unit, IoError> write_whole_file(const std::string& path, std::string_view text);

// "&" first, then `"`, "<", ">" and "'", so nothing is escaped twice.
[[nodiscard]] std::string escape_html_attribute(std::string_view text);

struct LinkInjection {
    std::string html;
    bool injected = false;
    bool preexisting = false;
};

// Inserts `<link rel="stylesheet" href="..." media="..." />` before the first "</head>" unless
// the href is blank or the HTML already declares a stylesheet link.
[[nodiscard]] LinkInjection inject_stylesheet_link(std::string html, const std::optional<std::string>& href,
                                                   const std::optional<std::string>& media);

// The trimmed text, or nothing when absent or blank.
[[nodiscard]] std::optional<std::string> trimmed_setting(const std::optional<std::string>& value);

}  // namespace qm::engine
