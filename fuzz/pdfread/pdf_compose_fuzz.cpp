// Arbitrary bytes as the template and the overlay of a stamp and of a composition: the input is
// inspected, opened, imported into another document, its pages turned into forms with their
// annotations carried, and the result written. A written file or a refusal with its reason,
// never a crash, a hang or unbounded memory.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pdfread/compose.h"
#include "pdfread/stamp.h"

namespace {

namespace fs = std::filesystem;

// One directory per process for the input and the outputs, removed when the process ends.
struct Scratch {
    fs::path directory = fs::temp_directory_path() / ("qm_compose_fuzz_" + std::to_string(::getpid()));
    Scratch() { fs::create_directories(directory); }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(directory, ignored);
    }
};

// A refusal must say why; a success must leave its output behind.
template <typename Result>
void check(const Result& result, const std::string& output) {
    if (result.is_ok() ? !fs::exists(output) : result.error().text.empty()) std::abort();
    std::error_code ignored;
    fs::remove(output, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qm::pdfread;
    static const Scratch scratch;
    const std::string input = (scratch.directory / "in.pdf").string();
    const std::string output = (scratch.directory / "out.pdf").string();
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    const std::vector<PageMapItem> first_on_first{{0, 0}, {0, 0}};
    check(stamp_pdf_overlay(input, input, output, first_on_first, 1.5f, -2.0f), output);

    const ComposeCatalog catalog{{"t", {input, std::nullopt}}};
    const ComposePlanItem plan[] = {{"t", 0, 0, 0.0f, 0.0f}, {"t", 0, 0, 3.0f, 4.0f}};
    check(compose_template_pages(catalog, input, output, plan, AnnotationMode::CarryWidgets), output);
    return 0;
}
