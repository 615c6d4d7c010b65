#pragma once
// The bytes of a file, read at once: copied a character at a time through a stream iterator,
// a font of a few megabytes takes seconds in the sanitizer builds. Empty when it cannot be read.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace qm::test {

inline std::vector<std::uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    if (size <= 0) return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return {};
    return bytes;
}

}  // namespace qm::test
