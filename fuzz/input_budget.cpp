// The growth check of every libFuzzer binary: each input's CPU time is held to a budget linear in
// its size (a fixed part plus a cost per byte), so work that grows faster than the input — a
// quadratic loop, an exponential layout — is a finding even while it stays under -timeout. The
// target's own entry point is compiled under the name qm_fuzz_one_input (see CMakeLists.txt).
//
// A target whose work also follows the pixels of the images it makes, the pages it lays out or
// the PDF content it writes reports them (input_budget.h), and each adds its own cost.
//
// QM_FUZZ_BUDGET_BASE_MS, QM_FUZZ_BUDGET_US_PER_BYTE, QM_FUZZ_BUDGET_US_PER_PIXEL,
// QM_FUZZ_BUDGET_US_PER_PAGE and QM_FUZZ_BUDGET_US_PER_CONTENT_BYTE override the five parts; a
// per-byte cost of 0 turns the check off.
#include "input_budget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int qm_fuzz_one_input(const std::uint8_t* data, std::size_t size);

namespace {

// Reported by the run under way.
std::uint64_t pixels_made = 0;
std::uint64_t pages_made = 0;
std::uint64_t content_bytes = 0;

// The process's user CPU time, so work handed to worker threads counts and a busy machine does
// not. Kernel time is left out: under memory pressure the kernel charges seconds of reclaim to
// whichever process faults, which made inputs that run in milliseconds look like growth.
double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) * 1e-6;
}

double setting(const char* name, double fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    return end != text && *end == '\0' && value >= 0 ? value : fallback;
}

struct Budget {
    // Sanitizer builds run a few times slower than release ones; the fixed part also absorbs
    // lazily loaded tables (fonts, default stylesheets) that a path reaches for the first time.
    double base_seconds = setting("QM_FUZZ_BUDGET_BASE_MS", 500) * 1e-3;
    double seconds_per_byte = setting("QM_FUZZ_BUDGET_US_PER_BYTE", 100) * 1e-6;
    // A page image's pixel costs a few microseconds in a sanitizer build, most of it in coding.
    double seconds_per_pixel = setting("QM_FUZZ_BUDGET_US_PER_PIXEL", 10) * 1e-6;
    // A page of the pagination targets, fitted and with its margin boxes, costs 0.1 to 0.5 ms of
    // user CPU in a sanitizer build, the more the busier the machine.
    double seconds_per_page = setting("QM_FUZZ_BUDGET_US_PER_PAGE", 1000) * 1e-6;
    // A byte of PDF content costs 0.02 us (a copy replayed) to 0.2 us in a sanitizer build,
    // written and compressed.
    double seconds_per_content_byte = setting("QM_FUZZ_BUDGET_US_PER_CONTENT_BYTE", 0.05) * 1e-6;

    [[nodiscard]] double for_input(std::size_t size) const {
        return base_seconds + seconds_per_byte * static_cast<double>(size) +
               seconds_per_pixel * static_cast<double>(pixels_made) + seconds_per_page * static_cast<double>(pages_made) +
               seconds_per_content_byte * static_cast<double>(content_bytes);
    }
};

// The CPU time of one run of the input.
double cpu_seconds_of(const std::uint8_t* data, std::size_t size, int& result) {
    pixels_made = 0;
    pages_made = 0;
    content_bytes = 0;
    const double start = cpu_seconds();
    result = qm_fuzz_one_input(data, size);
    return cpu_seconds() - start;
}

}  // namespace

void qm::fuzz::budget_pixels(std::uint64_t pixels) { pixels_made += pixels; }
void qm::fuzz::budget_pages(std::uint64_t pages) { pages_made += pages; }
void qm::fuzz::budget_content_bytes(std::uint64_t bytes) { content_bytes += bytes; }

// Runs the empty input once before any other, so the state each target builds on first use
// (engines, font registries, stylesheets) is not charged to the first input's budget.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    const std::uint8_t none = 0;
    (void)qm_fuzz_one_input(&none, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Budget budget;
    int result = 0;
    double spent = cpu_seconds_of(data, size, result);
    if (budget.seconds_per_byte > 0 && spent > budget.for_input(size)) {
        // On a loaded virtual machine the time a stalled processor is kept waiting can count as
        // the process's own: an overrun counts only when a second run overruns too.
        spent = std::min(spent, cpu_seconds_of(data, size, result));
    }
    if (budget.seconds_per_byte > 0 && spent > budget.for_input(size)) {
        std::fprintf(stderr,
                     "==%d== input of %zu bytes making %llu pixels, %llu pages and %llu content bytes took "
                     "%.3f s of user CPU, over its budget of %.3f s (%.0f ms + %.0f us per byte + %.1f us per "
                     "pixel + %.0f us per page + %.2f us per content byte): work grows faster than the input\n",
                     static_cast<int>(::getpid()), size, static_cast<unsigned long long>(pixels_made),
                     static_cast<unsigned long long>(pages_made), static_cast<unsigned long long>(content_bytes),
                     spent, budget.for_input(size), budget.base_seconds * 1e3, budget.seconds_per_byte * 1e6,
                     budget.seconds_per_pixel * 1e6, budget.seconds_per_page * 1e6, budget.seconds_per_content_byte * 1e6);
        std::abort();
    }
    return result;
}
