// Page markers read back from arbitrary marker texts: every input gives a PageInfo, and the
// result keeps its invariants (bleed never negative, marks raise the effective bleed).
// Input: lines; a line starting with 'S' is a size marker value, 'P' a presentation marker
// value, anything else an unrelated Meta.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/page_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qm::canvas;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<CanvasCommand> commands;
    std::size_t start = 0;
    while (start <= input.size()) {
        auto end = input.find('\n', start);
        if (end == std::string_view::npos) end = input.size();
        const std::string_view line = input.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        const std::string value(line.substr(1));
        if (line[0] == 'S')
            commands.push_back(Meta{std::string(kMetaPageSize), value});
        else if (line[0] == 'P')
            commands.push_back(Meta{std::string(kMetaPagePresentation), value});
        else
            commands.push_back(Meta{std::string(line), value});
    }
    const PageInfo info = page_info_from_commands(commands, pt_from_milli(612000), pt_from_milli(792000));
    if (info.bleed.raw() < 0) __builtin_trap();
    if ((info.crop_marks || info.cross_marks) && effective_bleed(info) < pt_from_milli(6000))
        __builtin_trap();
    if (static_cast<int>(info.orientation) > 2) __builtin_trap();
    return 0;
}
