#pragma once
// An I/O failure of a file or directory operation: an operating-system error code, or a short
// description of a failure that has no code.

#include <optional>
#include <string>

namespace qm {

class IoError {
public:
    [[nodiscard]] static IoError from_os_code(int code) { return IoError(code, {}); }
    // The error of the current errno.
    [[nodiscard]] static IoError last_os_error();
    [[nodiscard]] static IoError other(std::string description) { return IoError(std::nullopt, std::move(description)); }

    [[nodiscard]] std::optional<int> os_code() const noexcept { return os_code_; }
    // The system's description followed by " (os error {code})", or the description itself.
    [[nodiscard]] std::string text() const;

    friend bool operator==(const IoError&, const IoError&) = default;

private:
    IoError(std::optional<int> code, std::string description)
        : os_code_(code), description_(std::move(description)) {}
    std::optional<int> os_code_;
    std::string description_;
};

}  // namespace qm
