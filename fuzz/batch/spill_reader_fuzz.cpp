// Arbitrary bytes as a spill file of a private run: a document or an error, never a crash or
// unbounded memory (every count is checked against the bytes left), and no file left behind.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "batch/spill_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    // One parent per process, removed (empty) when the process ends.
    static const struct Parent {
        std::string path = (fs::temp_directory_path() / ("qm_spill_fuzz_" + std::to_string(::getpid()))).string();
        ~Parent() {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    } parent_directory;
    const std::string& parent = parent_directory.path;
    auto run = qm::batch::SpillRun::create(parent);
    if (run.is_err()) std::abort();
    auto written = run.value()->write(qm::canvas::Document{});
    if (written.is_err()) std::abort();
    const fs::path path = fs::path(run.value()->directory()) / written.value().name;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    (void)run.value()->read(qm::batch::SpillFile{written.value().name, size});
    if (fs::exists(path)) std::abort();
    const std::string directory = run.value()->directory();
    run.value().reset();
    if (fs::exists(directory)) std::abort();
    return 0;
}
