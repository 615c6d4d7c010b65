#include "base/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "base/regular_file.h"
#include "base/stop_request.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Tries this many names before giving up; a clash means another writer picked the same one.
constexpr int kTemporaryNameAttempts = 64;

// Unique per process and call; the process id keeps two processes writing beside the same
// target apart.
std::string temporary_name_for(const fs::path& target, int attempt) {
    static std::atomic<unsigned long long> counter{0};
    const unsigned long long serial = counter.fetch_add(1, std::memory_order_relaxed);
    std::string name = "." + target.filename().string() + ".";
    name += std::to_string(::getpid());
    name += '.';
    name += std::to_string(serial);
    name += '.';
    name += std::to_string(attempt);
    name += ".tmp";
    return (target.parent_path() / name).string();
}

fs::path directory_of(const fs::path& path) {
    const fs::path parent = path.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

// The path that will be replaced: a symbolic link is followed so that the link survives.
Result<fs::path, IoError> resolved_target(const std::string& target) {
    fs::path path(target);
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(path, ec))) {
        fs::path resolved = fs::weakly_canonical(path, ec);
        if (ec) return make_err(IoError::from_os_code(ec.value()));
        return resolved;
    }
    return path;
}

Result<Unit, IoError> check_writable(const std::string& path) {
    if (path.find('\0') != std::string::npos || path.empty()) return make_err(IoError::from_os_code(ENOENT));
    struct stat target_status {};
    if (::stat(path.c_str(), &target_status) == 0) {
        if (S_ISDIR(target_status.st_mode)) return make_err(IoError::from_os_code(EISDIR));
        if (!S_ISREG(target_status.st_mode)) return make_err(IoError::other(std::string(kNotRegularFileText)));
        if (::access(path.c_str(), W_OK) != 0) return make_err(IoError::last_os_error());
        return Unit{};
    }
    const fs::path directory = directory_of(fs::path(path));
    struct stat directory_status {};
    if (::stat(directory.c_str(), &directory_status) != 0) return make_err(IoError::last_os_error());
    if (!S_ISDIR(directory_status.st_mode)) return make_err(IoError::from_os_code(ENOTDIR));
    if (::access(directory.c_str(), W_OK | X_OK) != 0) return make_err(IoError::last_os_error());
    return Unit{};
}

}  // namespace

Result<Unit, IoError> check_writable_file_path(const std::string& path) { return at_path(path, check_writable(path)); }

Result<ReplacementFile, IoError> ReplacementFile::create(const std::string& target) {
    return at_path(target, create_beside(target));
}

Result<ReplacementFile, IoError> ReplacementFile::create_beside(const std::string& target) {
    if (target.empty() || target.find('\0') != std::string::npos) return make_err(IoError::from_os_code(ENOENT));
    const fs::path path = TRY(resolved_target(target));
    struct stat existing {};
    const bool replaces = ::stat(path.c_str(), &existing) == 0;
    if (replaces && S_ISDIR(existing.st_mode)) return make_err(IoError::from_os_code(EISDIR));

    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        std::string temporary = temporary_name_for(path, attempt);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return make_err(IoError::last_os_error());
        }
        if (replaces && S_ISREG(existing.st_mode)) {
            // The replaced file's permissions carry over; failing to copy them is not fatal.
            (void)::fchmod(fd, existing.st_mode & 07777);
        }
        return ReplacementFile(path.string(), std::move(temporary), fd);
    }
    return make_err(IoError::from_os_code(EEXIST));
}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      fd_(std::exchange(other.fd_, -1)),
      committed_(std::exchange(other.committed_, true)) {}

ReplacementFile::~ReplacementFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

Result<Unit, IoError> write_all_to(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return make_err(IoError::last_os_error());
        }
        if (written == 0) return make_err(IoError::other("failed to write whole buffer"));
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return Unit{};
}

Result<Unit, IoError> ReplacementFile::write_all(std::span<const std::uint8_t> bytes) {
    return at_path(target_, write_all_to(fd_, bytes));
}

int ReplacementFile::release_fd() noexcept { return std::exchange(fd_, -1); }

Result<Unit, IoError> ReplacementFile::commit() {
    // Work that was asked to stop may have ended early: what it wrote never replaces the target.
    if (stop_requested()) return make_err(IoError::other("operation cancelled").at(target_));
    if (fd_ >= 0) {
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0) return make_err(IoError::last_os_error().at(target_));
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return make_err(IoError::last_os_error().at(target_));
    committed_ = true;
    return Unit{};
}

bool paths_name_one_file(const std::string& first, const std::string& second) {
    std::error_code ec;
    if (fs::equivalent(first, second, ec) && !ec) return true;
    std::error_code first_ec;
    std::error_code second_ec;
    const fs::path first_resolved = fs::weakly_canonical(fs::absolute(first, first_ec), first_ec);
    const fs::path second_resolved = fs::weakly_canonical(fs::absolute(second, second_ec), second_ec);
    return !first_ec && !second_ec && first_resolved == second_resolved;
}

}  // namespace qm
