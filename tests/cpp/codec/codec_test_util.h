#pragma once
// Helpers shared by the codec tests: fixture files, checks of refused inputs, a DEFLATE
// bit-string builder and zlib framing around hand-made DEFLATE bodies.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/checksum.h"
#include "../base/file_bytes.h"

namespace qm::codec::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes read_fixture(const std::string& relative) {
    return qm::test::file_bytes(std::string(QM_FIXTURES_DIR) + "/codec/" + relative);
}

inline Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// An input a decoder refuses, with the message and the byte offset it reports.
struct DecodeErrorCase {
    const char* name;
    Bytes file;
    std::string message;
    std::uint32_t offset;
};

// Checks that decode refuses each case with its message and offset.
template <typename Decode>
void expect_decode_errors(Decode decode, const std::vector<DecodeErrorCase>& cases) {
    for (const auto& c : cases) {
        auto result = decode(c.file);
        ASSERT_TRUE(result.is_err()) << c.name;
        EXPECT_EQ(result.error().message, c.message) << c.name;
        EXPECT_EQ(result.error().offset, c.offset) << c.name;
    }
}

// Builds DEFLATE bit strings LSB first, as RFC 1951 packs them.
class Bits {
public:
    // Value sent least significant bit first (header fields, extra bits).
    Bits& put(std::uint32_t value, unsigned count) {
        for (unsigned i = 0; i < count; ++i) push((value >> i) & 1);
        return *this;
    }
    // Huffman code sent most significant bit first.
    Bits& code(std::uint32_t value, unsigned count) {
        for (unsigned i = count; i-- > 0;) push((value >> i) & 1);
        return *this;
    }
    // Fixed-code literal/length symbol and distance symbol.
    Bits& fixed_symbol(unsigned s) {
        if (s < 144) return code(0x30 + s, 8);
        if (s < 256) return code(0x190 + s - 144, 9);
        if (s < 280) return code(s - 256, 7);
        return code(0xC0 + s - 280, 8);
    }
    Bits& fixed_distance(unsigned s) { return code(s, 5); }
    Bits& align() {
        while (bits_ % 8 != 0) push(0);
        return *this;
    }
    Bits& byte(std::uint8_t b) { return align().put(b, 8); }
    Bytes bytes() const { return out_; }

private:
    void push(unsigned bit) {
        if (bits_ % 8 == 0) out_.push_back(0);
        out_.back() |= static_cast<std::uint8_t>(bit << (bits_ % 8));
        ++bits_;
    }
    Bytes out_;
    std::size_t bits_ = 0;
};

// 78 01, the body, then the Adler-32 of expected output.
inline Bytes zlib_wrap(const Bytes& body, const Bytes& decoded = {}) {
    Bytes out{0x78, 0x01};
    out.insert(out.end(), body.begin(), body.end());
    const std::uint32_t a = adler32(decoded);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(a >> shift));
    return out;
}

}  // namespace qm::codec::test

namespace qm::codec::test {

// Canonical Huffman codes (RFC 1951 3.2.2) of a list of code lengths, MSB-first values.
inline std::vector<std::uint32_t> canonical_codes(const std::vector<std::uint8_t>& lengths) {
    std::uint32_t count[16] = {};
    for (auto l : lengths) if (l) ++count[l];
    std::uint32_t next[16] = {};
    std::uint32_t code = 0;
    for (int len = 1; len < 16; ++len) {
        code = (code + count[len - 1]) << 1;
        next[len] = code;
    }
    std::vector<std::uint32_t> codes(lengths.size());
    for (std::size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s]) codes[s] = next[lengths[s]]++;
    return codes;
}

// Dynamic block header whose code-length alphabet gives all 19 symbols 5-bit codes (symbol s
// has code s); the caller then sends code-length symbols with cl().
inline Bits& dynamic_header(Bits& b, bool final_block, unsigned hlit, unsigned hdist) {
    b.put(final_block ? 1 : 0, 1).put(2, 2).put(hlit, 5).put(hdist, 5).put(15, 4);
    for (int i = 0; i < 19; ++i) b.put(5, 3);
    return b;
}
inline Bits& cl(Bits& b, unsigned symbol) { return b.code(symbol, 5); }

// A dynamic block header sending every length with a plain code-length symbol.
inline Bits& dynamic_block(Bits& b, bool final_block, const std::vector<std::uint8_t>& lit,
                           const std::vector<std::uint8_t>& dist) {
    dynamic_header(b, final_block, static_cast<unsigned>(lit.size() - 257),
                   static_cast<unsigned>(dist.size() - 1));
    for (auto l : lit) cl(b, l);
    for (auto l : dist) cl(b, l);
    return b;
}

}  // namespace qm::codec::test
