#pragma once
// How local asset files are read. Without a policy a path is read from the file system, and only
// when it names a regular file (a FIFO, a device or a directory could block or never end). A
// thread may install an asset filesystem policy for the length of a scope: then only the paths
// registered with it are served, from the registered bytes, and every other read is refused and
// counted.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_bundle.h"
#include "base/io_error.h"
#include "base/result.h"

namespace qm::assets {

inline constexpr std::string_view kAssetFilesystemBlockedMessage =
    "ASSET_FILESYSTEM_BLOCKED: Supply asset bytes in the bundle or a data URI";

class AssetFilesystemPolicy {
public:
    // Registration happens before the policy is installed; afterwards it is shared read-only.
    void register_file(std::string path, std::vector<std::uint8_t> bytes);

    // The registered bytes of exactly this path, or nothing.
    [[nodiscard]] const std::vector<std::uint8_t>* registered_bytes(std::string_view path) const;

    // Refused reads so far, on every thread the policy is installed on.
    [[nodiscard]] std::uint64_t blocked_reads() const noexcept { return blocked_reads_.load(std::memory_order_relaxed); }
    void count_blocked_read() const noexcept { blocked_reads_.fetch_add(1, std::memory_order_relaxed); }

private:
    std::map<std::string, std::vector<std::uint8_t>, std::less<>> files_;
    mutable std::atomic<std::uint64_t> blocked_reads_{0};
};

// Installs a policy on the calling thread and puts back the one it replaced when the scope ends.
class ScopedAssetFilesystemPolicy {
public:
    explicit ScopedAssetFilesystemPolicy(std::shared_ptr<const AssetFilesystemPolicy> policy);
    ~ScopedAssetFilesystemPolicy();
    ScopedAssetFilesystemPolicy(const ScopedAssetFilesystemPolicy&) = delete;
    ScopedAssetFilesystemPolicy& operator=(const ScopedAssetFilesystemPolicy&) = delete;

private:
    std::shared_ptr<const AssetFilesystemPolicy> previous_;
};

// The policy of a render: the assets of the registered bundle are served under the paths they
// were loaded from; no other local file is read, so a document can only reach what the caller
// handed over.
[[nodiscard]] std::shared_ptr<const AssetFilesystemPolicy> bundle_asset_filesystem_policy(
    std::span<const Asset> bundle);

// The policy in force on the calling thread, or null.
[[nodiscard]] std::shared_ptr<const AssetFilesystemPolicy> current_asset_filesystem_policy();

// The asset file read of the resolver: only a path registered with `policy` is served, from its
// registered bytes, and every other read is refused and counted; without a policy (null) the
// whole regular file is read (base/regular_file.h).
[[nodiscard]] Result<std::vector<std::uint8_t>, IoError> read_asset_file(const std::string& path,
                                                                        const AssetFilesystemPolicy* policy);

// The same under the calling thread's policy.
[[nodiscard]] Result<std::vector<std::uint8_t>, IoError> read_asset_file(const std::string& path);

}  // namespace qm::assets
