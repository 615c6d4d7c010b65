#include "base/private_temp_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "temp_directory.h"

namespace qm {
namespace {

TEST(PrivateTempFileTest, OwnerOnlyFileRemovedWithTheHandle) {
    const test::Directory dir;
    const std::string directory = dir.path().string();
    const mode_t old_mask = ::umask(0);
    std::string path;
    {
        auto file = PrivateTempFile::create(directory, "verify_", ".html", "<p>x</p>");
        ::umask(old_mask);
        ASSERT_TRUE(file.is_ok());
        path = file->path();
        EXPECT_TRUE(path.starts_with(dir.file("verify_")));
        EXPECT_TRUE(path.ends_with(".html"));
        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str(), "<p>x</p>");
        auto second = PrivateTempFile::create(directory, "verify_", ".html", "");
        ASSERT_TRUE(second.is_ok());
        EXPECT_NE(second->path(), path);
        EXPECT_EQ(dir.entries(), 2u);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(dir.entries(), 0u);
}

TEST(PrivateTempFileTest, MissingDirectoryFails) {
    const test::Directory dir;
    auto file = PrivateTempFile::create(dir.file("absent"), "x_", ".css", "a");
    ASSERT_FALSE(file.is_ok());
    EXPECT_EQ(file.error().os_code(), ENOENT);
}

}  // namespace
}  // namespace qm
