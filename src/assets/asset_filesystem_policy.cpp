#include "assets/asset_filesystem_policy.h"

#include <utility>

#include "base/regular_file.h"

namespace qm::assets {
namespace {

thread_local std::shared_ptr<const AssetFilesystemPolicy> t_policy;

}  // namespace

void AssetFilesystemPolicy::register_file(std::string path, std::vector<std::uint8_t> bytes) {
    files_.insert_or_assign(std::move(path), std::move(bytes));
}

std::shared_ptr<const AssetFilesystemPolicy> bundle_asset_filesystem_policy(std::span<const Asset> bundle) {
    auto policy = std::make_shared<AssetFilesystemPolicy>();
    for (const Asset& asset : bundle) {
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

Result<std::vector<std::uint8_t>, IoError> read_asset_file(const std::string& path) {
    return read_asset_file(path, t_policy.get());
}

Result<std::vector<std::uint8_t>, IoError> read_asset_file(const std::string& path,
                                                           const AssetFilesystemPolicy* policy) {
    if (policy == nullptr) return read_regular_file(path);
    if (const auto* bytes = policy->registered_bytes(path)) return *bytes;
    policy->count_blocked_read();
    return make_err(IoError::other(std::string(kAssetFilesystemBlockedMessage)));
}

}  // namespace qm::assets
