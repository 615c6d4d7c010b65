#include "base/replacement_file.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "temp_directory.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::Directory;

void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_fd(int fd, const std::string& text) {
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

TEST(ReplacementFile, CommitReplacesTheTargetWhole) {
    Directory dir;
    const std::string target = dir.file("out.pdf");
    write_text(target, "old content that is longer");
    ::chmod(target.c_str(), 0640);
    {
        auto file = ReplacementFile::create(target);
        ASSERT_TRUE(file.is_ok());
        EXPECT_EQ(read_text(target), "old content that is longer");
        const int fd = file.value().release_fd();
        write_fd(fd, "new");
        ::close(fd);
        ASSERT_TRUE(file.value().commit().is_ok());
    }
    EXPECT_EQ(read_text(target), "new");
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_EQ(dir.entries(), 1u);
}

TEST(ReplacementFile, DroppedWithoutCommitLeavesTheTargetAndNoTemporary) {
    Directory dir;
    const std::string target = dir.file("out.pdf");
    write_text(target, "keep me");
    {
        auto file = ReplacementFile::create(target);
        ASSERT_TRUE(file.is_ok());
        const int fd = file.value().release_fd();
        write_fd(fd, "partial");
        ::close(fd);
        EXPECT_EQ(dir.entries(), 2u);
    }
    EXPECT_EQ(read_text(target), "keep me");
    EXPECT_EQ(dir.entries(), 1u);
}

TEST(ReplacementFile, SymbolicLinkSurvivesAndItsFileIsReplaced) {
    Directory dir;
    const std::string real = dir.file("real.pdf");
    const std::string link = dir.file("link.pdf");
    write_text(real, "old");
    fs::create_symlink(real, link);
    auto file = ReplacementFile::create(link);
    ASSERT_TRUE(file.is_ok());
    const int fd = file.value().release_fd();
    write_fd(fd, "new");
    ::close(fd);
    ASSERT_TRUE(file.value().commit().is_ok());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_text(real), "new");
}

TEST(ReplacementFile, RefusedTargets) {
    Directory dir;
    fs::create_directory(dir.file("sub"));
    struct Case {
        std::string target;
        int error;
    } cases[] = {
        {dir.file("missing/out.pdf"), ENOENT},
        {dir.file("sub"), EISDIR},
        {"", ENOENT},
    };
    for (const auto& c : cases) {
        auto file = ReplacementFile::create(c.target);
        ASSERT_TRUE(file.is_err()) << c.target;
        EXPECT_EQ(file.error(), IoError::from_os_code(c.error).at(c.target)) << c.target;
    }
}

TEST(CheckWritableFilePath, ChecksWithoutCreating) {
    Directory dir;
    fs::create_directory(dir.file("sub"));
    write_text(dir.file("existing"), "x");
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::optional<IoError> error;
    } cases[] = {
        {dir.file("new.sha256"), std::nullopt},
        {dir.file("existing"), std::nullopt},
        {dir.file("missing/h.sha256"), IoError::from_os_code(ENOENT)},
        {dir.file("sub"), IoError::from_os_code(EISDIR)},
        {dir.file("existing/h"), IoError::from_os_code(ENOTDIR)},
        {std::string("a\0b", 3), IoError::from_os_code(ENOENT)},
        // A hash written into a FIFO or a device would wait for a reader or vanish.
        {dir.file("pipe"), IoError::other("not a regular file")},
        {"/dev/null", IoError::other("not a regular file")},
    };
    for (const auto& c : cases) {
        const auto checked = check_writable_file_path(c.path);
        if (c.error) {
            ASSERT_TRUE(checked.is_err()) << c.path;
            EXPECT_EQ(checked.error(), IoError(*c.error).at(c.path)) << c.path;
        } else {
            EXPECT_TRUE(checked.is_ok()) << c.path;
        }
    }
    EXPECT_FALSE(fs::exists(dir.file("new.sha256")));
}

TEST(PathsNameOneFile, ResolvesBeforeComparing) {
    Directory dir;
    fs::create_directory(dir.file("sub"));
    write_text(dir.file("out.pdf"), "pdf");
    fs::create_symlink(dir.file("out.pdf"), dir.file("link.pdf"));
    fs::create_hard_link(dir.file("out.pdf"), dir.file("hard.pdf"));
    fs::create_directory_symlink(dir.file("sub"), dir.file("subdir_link"));
    const struct {
        std::string first, second;
        bool same;
    } cases[] = {
        {dir.file("out.pdf"), dir.file("out.pdf"), true},
        {dir.file("out.pdf"), dir.file("sub/../out.pdf"), true},
        {dir.file("out.pdf"), dir.file("./out.pdf"), true},
        {dir.file("link.pdf"), dir.file("out.pdf"), true},
        {dir.file("hard.pdf"), dir.file("out.pdf"), true},
        {dir.file("new.pdf"), dir.file("sub/../new.pdf"), true},  // neither exists yet
        {dir.file("sub/new.pdf"), dir.file("subdir_link/new.pdf"), true},
        {dir.file("out.pdf"), dir.file("out.pdf.sha256"), false},
        {dir.file("sub/new.pdf"), dir.file("new.pdf"), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(paths_name_one_file(c.first, c.second), c.same) << c.first << " / " << c.second;
        EXPECT_EQ(paths_name_one_file(c.second, c.first), c.same) << c.second << " / " << c.first;
    }
    EXPECT_FALSE(fs::exists(dir.file("new.pdf")));
}

}  // namespace
}  // namespace qm
