#include "assets/asset_filesystem_policy.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "asset_test_util.h"

namespace qm::assets {
namespace {

using test::bytes_of;
using test::Directory;

TEST(AssetFilesystemPolicy, ServesRegisteredPathsAndCountsBlockedReads) {
    Directory dir;
    const std::string on_disk = dir.write("disk.png", bytes_of("disk"));
    auto policy = std::make_shared<AssetFilesystemPolicy>();
    policy->register_file("/assets/logo.png", bytes_of("registered"));
    // A registered path is served from its bytes even when no such file exists.
    {
        const ScopedAssetFilesystemPolicy scope(policy);
        auto served = read_asset_file("/assets/logo.png");
        ASSERT_TRUE(served.is_ok());
        EXPECT_EQ(served.value(), bytes_of("registered"));

        // Everything else is refused, existing files included, and exact bytes decide.
        for (const std::string& path : {on_disk, std::string("/assets/LOGO.png"), std::string("assets/logo.png")}) {
            auto blocked = read_asset_file(path);
            ASSERT_TRUE(blocked.is_err()) << path;
            EXPECT_EQ(blocked.error().text(), "ASSET_FILESYSTEM_BLOCKED: Supply asset bytes in the bundle or a data URI");
        }
        EXPECT_EQ(policy->blocked_reads(), 3u);
    }
    // Outside the scope the file system is read again and nothing more is counted.
    EXPECT_EQ(current_asset_filesystem_policy(), nullptr);
    auto read = read_asset_file(on_disk);
    ASSERT_TRUE(read.is_ok());
    EXPECT_EQ(read.value(), bytes_of("disk"));
    EXPECT_EQ(policy->blocked_reads(), 3u);
}

TEST(BundleAssetFilesystemPolicy, ServesBundleFilesByTheirSourcesOnly) {
    Directory dir;
    const std::string logo = dir.write("logo.png", bytes_of("on disk now"));
    const std::string secret = dir.write("secret.txt", bytes_of("private"));
    std::vector<Asset> bundle(2);
    bundle[0].name = "logo";
    bundle[0].source = logo;
    bundle[0].data = bytes_of("as loaded");
    bundle[1].name = "inline";
    bundle[1].data = bytes_of("no source");

    const ScopedAssetFilesystemPolicy scope(bundle_asset_filesystem_policy(bundle));
    // The bytes the bundle holds, not the file as it is now.
    auto served = read_asset_file(logo);
    ASSERT_TRUE(served.is_ok());
    EXPECT_EQ(served.value(), bytes_of("as loaded"));
    for (const std::string& path : {secret, std::string("logo"), std::string("inline")}) {
        EXPECT_TRUE(read_asset_file(path).is_err()) << path;
    }
    EXPECT_EQ(current_asset_filesystem_policy()->blocked_reads(), 3u);
}

TEST(AssetFilesystemPolicy, IsPerThreadAndNests) {
    auto outer = std::make_shared<AssetFilesystemPolicy>();
    auto inner = std::make_shared<AssetFilesystemPolicy>();
    const ScopedAssetFilesystemPolicy outer_scope(outer);
    {
        const ScopedAssetFilesystemPolicy inner_scope(inner);
        EXPECT_EQ(current_asset_filesystem_policy(), inner);
        EXPECT_TRUE(read_asset_file("/etc/hostname").is_err());
    }
    EXPECT_EQ(current_asset_filesystem_policy(), outer);
    std::shared_ptr<const AssetFilesystemPolicy> seen_elsewhere = outer;
    std::thread([&] { seen_elsewhere = current_asset_filesystem_policy(); }).join();
    EXPECT_EQ(seen_elsewhere, nullptr);
    EXPECT_EQ(inner->blocked_reads(), 1u);
    EXPECT_EQ(outer->blocked_reads(), 0u);
}

TEST(AssetFilesystemPolicy, CountsBlockedReadsFromSeveralThreads) {
    auto policy = std::make_shared<AssetFilesystemPolicy>();
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([policy] {
            const ScopedAssetFilesystemPolicy scope(policy);
            for (int i = 0; i < 50; ++i) (void)read_asset_file("/nope");
        });
    }
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(policy->blocked_reads(), 200u);
}

}  // namespace
}  // namespace qm::assets
