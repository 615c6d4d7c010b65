#include "pipeline/asset_filesystem_policy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <optional>
#include <utility>

namespace qm::pipeline {
namespace {

constexpr std::size_t kReadChunkBytes = 65536;
// The size a stat reports only guides the first allocation; the read itself decides.
constexpr std::size_t kMaxInitialReserve = 64u << 20;
constexpr std::string_view kNotRegularFile = "not a regular file";

thread_local std::shared_ptr<const AssetFilesystemPolicy> t_policy;

// Closes the descriptor on every path out of the read.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::optional<engine::IoError> refuse_unless_regular(const struct stat& info) {
    if (S_ISREG(info.st_mode)) return std::nullopt;
    if (S_ISDIR(info.st_mode)) return engine::IoError::from_os_code(EISDIR);
    return engine::IoError::other(std::string(kNotRegularFile));
}

}  // namespace

void AssetFilesystemPolicy::register_file(std::string path, std::vector<std::uint8_t> bytes) {
    files_.insert_or_assign(std::move(path), std::move(bytes));
}

std::shared_ptr<const AssetFilesystemPolicy> bundle_asset_filesystem_policy(std::span<const engine::Asset> bundle) {
    auto policy = std::make_shared<AssetFilesystemPolicy>();
    for (const engine::Asset& asset : bundle) {
        if (asset.source) policy->register_file(*asset.source, asset.data);
    }
    return policy;
}

const std::vector<std::uint8_t>* AssetFilesystemPolicy::registered_bytes(std::string_view path) const {
    const auto found = files_.find(path);
    return found == files_.end() ? nullptr : &found->second;
}

ScopedAssetFilesystemPolicy::ScopedAssetFilesystemPolicy(std::shared_ptr<const AssetFilesystemPolicy> policy)
    : previous_(std::exchange(t_policy, std::move(policy))) {}

ScopedAssetFilesystemPolicy::~ScopedAssetFilesystemPolicy() { t_policy = std::move(previous_); }

std::shared_ptr<const AssetFilesystemPolicy> current_asset_filesystem_policy() { return t_policy; }

Result<std::vector<std::uint8_t>, engine::IoError> read_regular_file(const std::string& path) {
    // Look before opening, so that no device is opened at all, then check the opened file again
    // in case the path was replaced in between.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return make_err(engine::IoError::last_os_error());
    if (auto refusal = refuse_unless_regular(info)) return make_err(std::move(*refusal));
    int raw = -1;
    do {
        raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (raw < 0 && errno == EINTR);
    if (raw < 0) return make_err(engine::IoError::last_os_error());
    const FileDescriptor fd(raw);
    if (::fstat(fd.get(), &info) != 0) return make_err(engine::IoError::last_os_error());
    if (auto refusal = refuse_unless_regular(info)) return make_err(std::move(*refusal));
    std::vector<std::uint8_t> bytes;
    if (info.st_size > 0) bytes.reserve(std::min(static_cast<std::size_t>(info.st_size), kMaxInitialReserve));
    std::vector<std::uint8_t> chunk(kReadChunkBytes);
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk.data(), chunk.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return make_err(engine::IoError::last_os_error());
        }
        if (got == 0) break;
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    }
    return bytes;
}

Result<std::vector<std::uint8_t>, engine::IoError> read_asset_file(const std::string& path) {
    const AssetFilesystemPolicy* policy = t_policy.get();
    if (policy == nullptr) return read_regular_file(path);
    if (const auto* bytes = policy->registered_bytes(path)) return *bytes;
    policy->count_blocked_read();
    return make_err(engine::IoError::other(std::string(kAssetFilesystemBlockedMessage)));
}

}  // namespace qm::pipeline
