// Replays every file of corpus directories through one fuzz target, so the checked-in corpus runs
// under the sanitizers in CTest without libFuzzer (g++ has none).
// Usage: qm_fuzz_replays <target> <corpus directory or file>...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "input_budget.h"
#include "replay_targets.h"

// The replays hold no input to a budget.
void qm::fuzz::budget_pixels(std::uint64_t /*pixels*/) {}
void qm::fuzz::budget_pages(std::uint64_t /*pages*/) {}
void qm::fuzz::budget_content_bytes(std::uint64_t /*bytes*/) {}

int main(int argc, char** argv) {
    const auto targets = qm::fuzz::replay_targets();
    const std::string_view name = argc > 1 ? argv[1] : "";
    const auto target = std::find_if(targets.begin(), targets.end(),
                                     [&](const qm::fuzz::ReplayTarget& t) { return t.name == name; });
    if (target == targets.end()) {
        std::fprintf(stderr, "usage: %s <target> <corpus>...; no target \"%.*s\", the targets are:\n",
                     argv[0], static_cast<int>(name.size()), name.data());
        for (const auto& t : targets)
            std::fprintf(stderr, "  %.*s\n", static_cast<int>(t.name.size()), t.name.data());
        return 2;
    }
    std::size_t count = 0;
    for (int i = 2; i < argc; ++i) {
        std::vector<std::filesystem::path> files;
        const std::filesystem::path root(argv[i]);
        if (std::filesystem::is_directory(root)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
                if (entry.is_regular_file()) files.push_back(entry.path());
        } else {
            files.push_back(root);
        }
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            std::ifstream in(file, std::ios::binary);
            std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            target->test_one_input(bytes.data(), bytes.size());
            ++count;
        }
    }
    std::printf("replayed %zu inputs\n", count);
    return count == 0 ? 1 : 0;
}
