#pragma once
// An output file that replaces its target only when it is complete: the bytes go to a new
// temporary file beside the target, which is renamed over the target on commit. A render that
// fails leaves an existing target exactly as it was and no temporary file behind.

#include <cstdint>
#include <span>
#include <string>

#include "base/result.h"
#include "base/io_error.h"

namespace qm {

class ReplacementFile {
public:
    // Creates the temporary file in the target's directory (mode 0666 before the umask, or the
    // mode of the file it will replace). A symbolic link as the target is kept: the file it
    // points to is the one replaced. Fails when the directory does not exist or is not writable,
    // or when the target is a directory.
    [[nodiscard]] static Result<ReplacementFile, IoError> create(const std::string& target);

    ReplacementFile(ReplacementFile&& other) noexcept;
    ReplacementFile& operator=(ReplacementFile&&) = delete;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    // Without a commit, removes the temporary file.
    ~ReplacementFile();

    // Writes the whole buffer to the temporary file.
    [[nodiscard]] Result<Unit, IoError> write_all(std::span<const std::uint8_t> bytes);
    // Hands the descriptor to a writer that closes it; the file stays open until then.
    [[nodiscard]] int release_fd() noexcept;
    // Renames the finished temporary file over the target. The descriptor must be closed.
    [[nodiscard]] Result<Unit, IoError> commit();

    const std::string& temporary_path() const noexcept { return temporary_; }
    const std::string& target_path() const noexcept { return target_; }

private:
    static Result<ReplacementFile, IoError> create_beside(const std::string& target);
    ReplacementFile(std::string target, std::string temporary, int fd)
        : target_(std::move(target)), temporary_(std::move(temporary)), fd_(fd) {}

    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    bool committed_ = false;
};

// Writes every byte to the descriptor, continuing short and interrupted writes; a write that takes
// no byte fails with "failed to write whole buffer".
[[nodiscard]] Result<Unit, IoError> write_all_to(int fd, std::span<const std::uint8_t> bytes);

// Checks, before any work, that a file can be written at the path: its directory exists and is
// writable and the path names no directory (the system's error) and no FIFO, device or socket
// ("not a regular file"). Nothing is created.
[[nodiscard]] Result<Unit, IoError> check_writable_file_path(const std::string& path);

// Whether two paths lead to one file: the same path once both are made absolute, with "." and
// ".." and the symbolic links of their existing parts resolved, or two names of one existing file.
[[nodiscard]] bool paths_name_one_file(const std::string& first, const std::string& second);

}  // namespace qm
