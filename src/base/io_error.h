#pragma once
// An I/O failure of a file or directory operation: an operating-system error code, or a short
// description of a failure that has no code, and the path it concerns when known.

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace qm {

class IoError {
public:
    [[nodiscard]] static IoError from_os_code(int code) { return IoError(code, {}); }
    // The error of the current errno.
    [[nodiscard]] static IoError last_os_error();
    [[nodiscard]] static IoError other(std::string description) { return IoError(std::nullopt, std::move(description)); }

    // The same error for an operation on `path`; an error that names a path already keeps it.
    [[nodiscard]] IoError at(std::string_view path) &&;

    [[nodiscard]] std::optional<int> os_code() const noexcept { return os_code_; }
    // The system's description followed by " (os error {code})", or the description itself;
    // with a path, its quoted form, ": " and that text.
    [[nodiscard]] std::string text() const;
    // The text without the path, for a record that shows the path on its own.
    [[nodiscard]] std::string reason() const;

    friend bool operator==(const IoError&, const IoError&) = default;

private:
    IoError(std::optional<int> code, std::string description)
        : os_code_(code), description_(std::move(description)) {}
    std::optional<int> os_code_;
    std::string description_;
    std::optional<std::string> path_;
};

// A result whose error names the path the operation was on.
template <typename T>
[[nodiscard]] Result<T, IoError> at_path(std::string_view path, Result<T, IoError> result) {
    if (result.is_err()) return make_err(std::move(result).error().at(path));
    return result;
}

}  // namespace qm
