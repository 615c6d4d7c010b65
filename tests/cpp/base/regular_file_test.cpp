#include "base/regular_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/quoted_text.h"
#include "bytes_of.h"
#include "temp_directory.h"

namespace qm {
namespace {

using test::bytes_of;
using test::Directory;

struct Refusal {
    std::string path;
    const char* message;
};

// What both directions refuse: a FIFO (a plain open would wait for the other end), a device, a
// link to a device (the target decides) and a directory.
std::vector<Refusal> special_files(const Directory& dir) {
    const std::string fifo = dir.file("pipe");
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = dir.file("zero.png");
    EXPECT_EQ(::symlink("/dev/zero", link.c_str()), 0);
    return {
        {fifo, "not a regular file"},
        {"/dev/null", "not a regular file"},
        {link, "not a regular file"},
        {dir.path().string(), "Is a directory (os error 21)"},
        {dir.file("missing/x.png"), "No such file or directory (os error 2)"},
        {"", "No such file or directory (os error 2)"},
    };
}

template <typename Open>
void expect_refusals(const std::vector<Refusal>& refusals, Open open) {
    for (const Refusal& c : refusals) {
        auto result = open(c.path);
        ASSERT_TRUE(result.is_err()) << c.path;
        // The error names the path it concerns.
        EXPECT_EQ(result.error().text(), quoted_text(c.path) + ": " + c.message) << c.path;
        EXPECT_EQ(result.error().reason(), c.message) << c.path;
    }
}

TEST(ReadRegularFile, ReadsOnlyRegularFiles) {
    Directory dir;
    const std::string file = dir.write("a.bin", bytes_of("abc"));
    auto read = read_regular_file(file);
    ASSERT_TRUE(read.is_ok()) << read.error().text();
    EXPECT_EQ(read.value(), bytes_of("abc"));
    expect_refusals(special_files(dir), [](const std::string& path) { return read_regular_file(path); });
}

TEST(OpenRegularFileForWriting, WritesOnlyRegularFiles) {
    Directory dir;
    const std::string existing = dir.write("old.txt", bytes_of("old content"));
    // A new file is created and an existing one truncated.
    for (const std::string& path : {dir.file("new.txt"), existing}) {
        auto opened = open_regular_file_for_writing(path);
        ASSERT_TRUE(opened.is_ok()) << path << ": " << opened.error().text();
        ASSERT_EQ(::write(opened.value(), "ab", 2), 2);
        ::close(opened.value());
        EXPECT_EQ(read_regular_file(path).value(), bytes_of("ab")) << path;
    }
    expect_refusals(special_files(dir), [](const std::string& path) { return open_regular_file_for_writing(path); });
}

TEST(ReadRegularFile, ReadsAFileLargerThanOneChunk) {
    Directory dir;
    std::vector<std::uint8_t> big(200000);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
    auto read = read_regular_file(dir.write("big.bin", big));
    ASSERT_TRUE(read.is_ok());
    EXPECT_EQ(read.value(), big);
}

TEST(ReadRegularFile, RefusesAFileAboveTheLimitBeforeReadingIt) {
    Directory dir;
    const std::string nine = dir.write("nine.bin", bytes_of("123456789"));
    EXPECT_EQ(read_regular_file(nine, 9).value(), bytes_of("123456789"));
    auto refused = read_regular_file(nine, 8);
    ASSERT_TRUE(refused.is_err());
    EXPECT_EQ(refused.error().text(), quoted_text(nine) + ": file larger than 8 bytes");

    // A sparse file of 4 GiB is refused by its size alone: reading it would take seconds.
    const std::string sparse = dir.file("sparse.bin");
    ASSERT_EQ(::truncate(dir.write("sparse.bin", {}).c_str(), 4294967296LL), 0);
    auto large = read_regular_file(sparse, 4294967295u);
    ASSERT_TRUE(large.is_err());
    EXPECT_EQ(large.error().text(), quoted_text(sparse) + ": file larger than 4294967295 bytes");
}

TEST(RegularFileReader, ReadsRequestedRangesOnly) {
    Directory dir;
    auto reader = RegularFileReader::open(dir.write("ten.bin", bytes_of("0123456789")));
    ASSERT_TRUE(reader.is_ok()) << reader.error().text();
    EXPECT_EQ(reader.value().size(), 10u);
    struct Case {
        std::uint64_t offset;
        std::size_t length;
        const char* expected;  // nullptr: the read fails past the end
    };
    const Case cases[] = {
        {0, 10, "0123456789"}, {3, 4, "3456"}, {9, 1, "9"}, {10, 0, ""},
        {8, 3, nullptr},       {11, 0, nullptr}, {~std::uint64_t{0}, 2, nullptr},
    };
    for (const Case& c : cases) {
        auto range = reader.value().read_range(c.offset, c.length);
        if (c.expected) {
            ASSERT_TRUE(range.is_ok()) << c.offset << "+" << c.length << ": " << range.error().text();
            EXPECT_EQ(range.value(), bytes_of(c.expected)) << c.offset << "+" << c.length;
        } else {
            ASSERT_TRUE(range.is_err()) << c.offset << "+" << c.length;
            EXPECT_EQ(range.error().text(), "read past the end of the file");
        }
    }
    expect_refusals(special_files(dir), [](const std::string& path) { return RegularFileReader::open(path); });
}

TEST(RegularFileReader, FailsWhenTheFileShrinksAfterOpening) {
    Directory dir;
    const std::string path = dir.write("shrinks.bin", bytes_of("abcdefgh"));
    auto reader = RegularFileReader::open(path);
    ASSERT_TRUE(reader.is_ok());
    ASSERT_EQ(::truncate(path.c_str(), 4), 0);
    EXPECT_EQ(reader.value().read_range(0, 4).value(), bytes_of("abcd"));
    auto lost = reader.value().read_range(2, 6);
    ASSERT_TRUE(lost.is_err());
    EXPECT_EQ(lost.error().text(), "read past the end of the file");
}

}  // namespace
}  // namespace qm
