#pragma once
// A file of our own in a shared temporary directory: created new (never an existing file or a
// planted link), readable by the owner only, under a name with a random part, and removed when
// the handle goes, on every path.

#include <string>
#include <string_view>

#include "base/io_error.h"
#include "base/result.h"

namespace qm {

class PrivateTempFile {
public:
    // Creates "{directory}/{prefix}{random}{extension}" with mode 0600 and writes `content`.
    [[nodiscard]] static Result<PrivateTempFile, IoError> create(const std::string& directory, std::string_view prefix,
                                                                 std::string_view extension, std::string_view content);

    PrivateTempFile(PrivateTempFile&& other) noexcept;
    PrivateTempFile& operator=(PrivateTempFile&&) = delete;
    PrivateTempFile(const PrivateTempFile&) = delete;
    PrivateTempFile& operator=(const PrivateTempFile&) = delete;
    ~PrivateTempFile();

    const std::string& path() const noexcept { return path_; }

private:
    explicit PrivateTempFile(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

// TMPDIR when set and not empty, else "/tmp".
[[nodiscard]] std::string temporary_directory();

}  // namespace qm
