#include "engine/output_hash.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qm::engine {
namespace {

// Digests computed once with Python's hashlib.
constexpr const char* kEmpty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
constexpr const char* kAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
constexpr const char* kPattern8192 = "25df2449b2e5a35fea14e02a7158e283801a1069c9f84631b9a9dacb2f809a7f";
constexpr const char* kPattern20000 = "93a6015a3874a774dd59fdd5db19414b301525381eb5ddcc265cdcc68bb9d350";

// i % 251 for i in 0..n: not periodic in the 8192-byte read buffer.
std::vector<std::uint8_t> pattern(std::size_t n) {
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(i % 251);
    return out;
}

std::string write_temp(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(OutputHash, BytesAndFilesMatchKnownDigests) {
    const struct {
        std::vector<std::uint8_t> bytes;
        const char* digest;
    } cases[] = {
        {{}, kEmpty},
        {{'a', 'b', 'c'}, kAbc},
        {pattern(8192), kPattern8192},
        {pattern(20000), kPattern20000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sha256_hex(c.bytes), c.digest);
        const std::string path = write_temp("engine_hash_input.bin", c.bytes);
        auto from_file = hash_output_file(path);
        ASSERT_TRUE(from_file.is_ok()) << from_file.error().message;
        EXPECT_EQ(from_file.value(), c.digest);
        std::remove(path.c_str());
    }
}

TEST(OutputHash, HashFileHoldsOnlyTheDigest) {
    const std::string path = ::testing::TempDir() + "engine_out.sha256";
    ASSERT_TRUE(write_deterministic_hash_file(path, "stale content that is longer than a digest ...................").is_ok());
    ASSERT_TRUE(write_deterministic_hash_file(path, kAbc).is_ok());
    EXPECT_EQ(read_text(path), kAbc);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
    std::remove(path.c_str());
}

// The digest goes into a new file renamed over the path: another name of the old file keeps the
// old digest, and no temporary file stays beside it.
TEST(OutputHash, HashFileIsReplacedWhole) {
    const std::string dir = ::testing::TempDir() + "engine_hash_replace/";
    ::mkdir(dir.c_str(), 0700);
    const std::string path = dir + "out.sha256";
    const std::string other_name = dir + "old.sha256";
    ASSERT_TRUE(write_deterministic_hash_file(path, "old digest").is_ok());
    ASSERT_EQ(::link(path.c_str(), other_name.c_str()), 0);
    ASSERT_TRUE(write_deterministic_hash_file(path, kAbc).is_ok());
    EXPECT_EQ(read_text(path), kAbc);
    EXPECT_EQ(read_text(other_name), "old digest");
    std::remove(path.c_str());
    std::remove(other_name.c_str());
    EXPECT_EQ(::rmdir(dir.c_str()), 0);  // nothing else was left in it
}

TEST(OutputHash, Failures) {
    const std::string missing = ::testing::TempDir() + "engine_no_such_dir/out.pdf";
    const std::string temp = ::testing::TempDir();
    EXPECT_EQ(hash_output_file(missing).error().message,
              "failed to open output file for hashing: \"" + missing + "\": No such file or directory (os error 2)");
    EXPECT_EQ(hash_output_file(temp).error().message,
              "failed to read output file for hashing: \"" + temp + "\": Is a directory (os error 21)");
    EXPECT_EQ(write_deterministic_hash_file(temp, kAbc).error().message,
              "failed to write deterministic hash file: \"" + temp + "\": Is a directory (os error 21)");
    EXPECT_EQ(write_deterministic_hash_file(missing, kAbc).error().message,
              "failed to write deterministic hash file: \"" + missing + "\": No such file or directory (os error 2)");
}

}  // namespace
}  // namespace qm::engine
