#include "batch/spill_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qm::batch {
namespace {

namespace fs = std::filesystem;
using namespace canvas;

class Parent {
public:
    Parent() {
        std::string pattern = (fs::temp_directory_path() / "qm_spill_test_XXXXXX").string();
        EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
        path_ = pattern;
    }
    ~Parent() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(path_)) names.push_back(entry.path().filename().string());
        return names;
    }

private:
    fs::path path_;
};

mode_t mode_of(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0);
    return status.st_mode & 0777;
}

Document sample(int pages) {
    Document document{{pt_from_milli(100000), pt_from_milli(200000)}, {}};
    for (int i = 0; i < pages; ++i)
        document.pages.push_back(Page{{DrawString{pt_from_milli(1000), pt_from_milli(2000), "page " + std::to_string(i)}}});
    return document;
}

TEST(SpillParent, SwitchAndDirectory) {
    const std::string temp = fs::temp_directory_path().string();
    struct Case {
        std::optional<std::string_view> spill_switch, dir;
        std::optional<std::string> parent;
    } cases[] = {
        {std::nullopt, std::nullopt, std::nullopt}, {"1", std::nullopt, temp},     {"TRUE", std::nullopt, temp},
        {"tRuE", std::nullopt, temp},               {"yes", std::nullopt, std::nullopt}, {"0", std::nullopt, std::nullopt},
        {" 1", std::nullopt, std::nullopt},         {std::nullopt, "/x/y", "/x/y"}, {"0", "/x/y", "/x/y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(spill_parent_from(c.spill_switch, c.dir), c.parent) << c.spill_switch.value_or("unset");
}

TEST(SpillRun, PrivateFilesNumberedAndRemovedOnEveryPath) {
    Parent parent;
    const fs::path missing_parent = parent.path() / "made" / "here";
    auto created = SpillRun::create(missing_parent.string());
    ASSERT_TRUE(created.is_ok());
    auto run = std::move(created).value();
    EXPECT_EQ(mode_of(missing_parent), 0700u);
    const fs::path directory = run->directory();
    EXPECT_EQ(directory.parent_path(), missing_parent);
    EXPECT_EQ(directory.filename().string().rfind("quillmark_spill-", 0), 0u);
    EXPECT_EQ(mode_of(directory), 0700u);

    auto first = run->write(sample(2));
    auto second = run->write(sample(0));
    ASSERT_TRUE(first.is_ok() && second.is_ok());
    EXPECT_EQ(first.value().name, "quillmark_spill_0.bin");
    EXPECT_EQ(second.value().name, "quillmark_spill_1.bin");
    EXPECT_EQ(mode_of(directory / first.value().name), 0600u);
    EXPECT_EQ(run->files_written(), 2u);
    EXPECT_EQ(run->bytes_written(), first.value().size + second.value().size);
    EXPECT_EQ(second.value().size, 20u);

    auto back = run->read(first.value());
    ASSERT_TRUE(back.is_ok());
    EXPECT_EQ(back.value(), sample(2));
    EXPECT_FALSE(fs::exists(directory / first.value().name));

    // Refused before anything is created or numbered.
    DefineForm deep{"f", {}, {}, {}};
    for (int i = 0; i < 300; ++i) deep = DefineForm{"f", {}, {}, {deep}};
    Document too_deep = sample(0);
    too_deep.pages.push_back(Page{{deep}});
    auto refused = run->write(too_deep);
    ASSERT_TRUE(refused.is_err());
    EXPECT_EQ(refused.error().text(), "document exceeds spill format limits");
    EXPECT_EQ(run->write(sample(1)).value().name, "quillmark_spill_2.bin");

    // The run's end removes what is left, the directory included.
    run.reset();
    EXPECT_FALSE(fs::exists(directory));
    EXPECT_TRUE(fs::exists(missing_parent));
}

TEST(SpillRun, ChangedOrDamagedFilesFailAndAreRemoved) {
    Parent parent;
    auto run = SpillRun::create(parent.path().string()).value();
    const fs::path directory = run->directory();

    auto grown = run->write(sample(1)).value();
    std::ofstream(directory / grown.name, std::ios::app | std::ios::binary) << "x";
    auto grown_read = run->read(grown);
    ASSERT_TRUE(grown_read.is_err());
    EXPECT_EQ(grown_read.error().text(), "spill file changed after it was written");
    EXPECT_FALSE(fs::exists(directory / grown.name));

    auto replaced = run->write(sample(1)).value();
    fs::remove(directory / replaced.name);
    fs::create_symlink("/etc/hostname", directory / replaced.name);
    EXPECT_TRUE(run->read(replaced).is_err());
    EXPECT_FALSE(fs::is_symlink(directory / replaced.name));

    auto damaged = run->write(sample(1)).value();
    {
        std::fstream file(directory / damaged.name, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(24);
        file.put(static_cast<char>(0));  // the first command's tag
    }
    auto damaged_read = run->read(damaged);
    ASSERT_TRUE(damaged_read.is_err());
    EXPECT_EQ(damaged_read.error().text(), "unknown spill command tag 0");
    EXPECT_TRUE(fs::is_empty(directory));
}

}  // namespace
}  // namespace qm::batch
