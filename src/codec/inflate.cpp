#include "codec/inflate.h"

#include <algorithm>
#include <cstring>

#include "base/byte_reader.h"
#include "codec/checksum.h"
#include "codec/deflate_tables.h"

namespace qm::codec {

std::string InflateError::display() const {
    return "invalid DEFLATE stream at byte " + std::to_string(position) + ": " + message;
}

namespace {

Err<InflateError> fail(const char* message, std::size_t position) {
    return make_err(InflateError{message, static_cast<std::uint32_t>(position)});
}

// LSB-first bit reader over the DEFLATE bytes. It may hold more bytes than the decoder has
// asked for; position() reports what a reader that fetches one byte at a time, only when
// needed, would have fetched: the bytes covering the bits consumed so far.
class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> data) : data_(data.data()), size_(data.size()) {}

    std::size_t size() const { return size_; }
    std::size_t position() const { return pos_ - nbits_ / 8; }

    void refill() {
        if (nbits_ > 56) return;
        if (size_ - pos_ >= 8) {
            std::uint64_t word;
            std::memcpy(&word, data_ + pos_, 8);  // little-endian hosts only (x86-64, aarch64)
            buf_ |= word << nbits_;
            const unsigned take = (63 - nbits_) >> 3;
            pos_ += take;
            nbits_ += take * 8;
            // Bits above nbits_ now hold the bytes at pos_ onwards; a later refill ORs the same
            // values in again.
            return;
        }
        while (nbits_ <= 56 && pos_ < size_) {
            buf_ |= std::uint64_t{data_[pos_++]} << nbits_;
            nbits_ += 8;
        }
    }
    bool need(unsigned n) {
        if (nbits_ < n) refill();
        return nbits_ >= n;
    }
    unsigned available() const { return nbits_; }
    std::uint32_t peek(unsigned n) const {
        return static_cast<std::uint32_t>(buf_ & ((std::uint64_t{1} << n) - 1));
    }
    void consume(unsigned n) {
        buf_ >>= n;
        nbits_ -= n;
    }
    std::uint32_t take(unsigned n) {
        const std::uint32_t value = peek(n);
        consume(n);
        return value;
    }
    // Drops the rest of the current byte and hands back the whole bytes held, so that the
    // stored-block reader continues at the byte position.
    std::size_t align_to_byte() {
        consume(nbits_ % 8);
        pos_ -= nbits_ / 8;
        buf_ = 0;
        nbits_ = 0;
        return pos_;
    }
    void set_position(std::size_t pos) {
        pos_ = pos;
        buf_ = 0;
        nbits_ = 0;
    }
    const std::uint8_t* data() const { return data_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::uint64_t buf_ = 0;
    unsigned nbits_ = 0;
};

// Output with manual growth: size_ bytes are valid; the vector keeps at least kSlack spare
// bytes beyond them so that match copies may write whole 8-byte words past their end.
class Output {
public:
    static constexpr std::size_t kSlack = 16;

    Output(std::uint32_t limit, std::size_t hint) : limit_(limit) {
        buf_.resize(std::min<std::size_t>(limit, std::max<std::size_t>(hint, 256)) + kSlack);
    }
    std::size_t size() const { return size_; }
    std::uint32_t limit() const { return limit_; }
    // Room for count more bytes (count within the limit, checked by the caller).
    std::uint8_t* grow(std::size_t count) {
        if (buf_.size() - size_ < count + kSlack) {
            const std::size_t cap = std::max(buf_.size() * 2, size_ + count + kSlack);
            buf_.resize(std::min<std::size_t>(cap, std::max<std::size_t>(limit_, size_ + count) + kSlack));
        }
        std::uint8_t* p = buf_.data() + size_;
        size_ += count;
        return p;
    }
    std::vector<std::uint8_t> finish() {
        buf_.resize(size_);
        // Give back a large unused tail; a small one is not worth a copy.
        if (buf_.capacity() - size_ > size_ / 4 + 4096) buf_.shrink_to_fit();
        return std::move(buf_);
    }

private:
    std::vector<std::uint8_t> buf_;
    std::size_t size_ = 0;
    std::uint32_t limit_;
};

// Copies a match of length bytes from distance bytes back; overlapping copies repeat the
// bytes just written, as RFC 1951 requires. May write up to 8 bytes past the end (slack).
inline void copy_match(std::uint8_t* dst, std::size_t distance, std::size_t length) {
    const std::uint8_t* src = dst - distance;
    if (distance >= 8) {
        for (std::size_t i = 0; i < length; i += 8) std::memcpy(dst + i, src + i, 8);
    } else if (distance == 1) {
        std::memset(dst, *src, length);
    } else {
        for (std::size_t i = 0; i < length; ++i) dst[i] = src[i];
    }
}

// One symbol by the canonical code, one bit at a time (RFC 1951, 3.2.2). Used near the end of
// the data and for codes longer than the fast table; gives the exact failure and position.
Result<std::uint16_t, InflateError> decode_symbol_slow(BitReader& br, const HuffmanDecodeTable& t) {
    int code = 0;
    int first = 0;
    int index = 0;
    for (unsigned len = 1; len <= t.max_length; ++len) {
        if (!br.need(1)) return fail("unexpected end of compressed data", br.size());
        code |= static_cast<int>(br.take(1));
        const int count = t.counts[len];
        if (code - first < count) return t.sorted_symbols[static_cast<std::size_t>(index + code - first)];
        index += count;
        first += count;
        first <<= 1;
        code <<= 1;
    }
    return fail("compressed data uses an undefined Huffman code", br.position());
}

inline Result<std::uint16_t, InflateError> decode_symbol(BitReader& br, const HuffmanDecodeTable& t) {
    if (br.need(kMaxCodeLength)) {
        const std::uint32_t entry = t.fast[br.peek(kHuffmanFastBits)];
        if (entry != 0) {
            br.consume(entry & 15);
            return static_cast<std::uint16_t>(entry >> 4);
        }
    }
    return decode_symbol_slow(br, t);
}

Result<std::uint32_t, InflateError> read_bits(BitReader& br, unsigned n) {
    if (!br.need(n)) return fail("unexpected end of compressed data", br.size());
    return br.take(n);
}

// Decodes the symbols of one block until end-of-block.
Result<Unit, InflateError> inflate_huffman_block(BitReader& br, const HuffmanDecodeTable& lit,
                                                 const HuffmanDecodeTable& dist, Output& out) {
    for (;;) {
        // Fast path: with 48 bits at hand a whole token (a literal/length code, its extra
        // bits, a distance code and its extra bits) needs no refill. Codes found in the fast
        // tables are decoded here; anything else goes the general way below, which gives the
        // exact failure and position.
        br.refill();
        if (br.available() >= 48) {
            const std::uint32_t entry = lit.fast[br.peek(kHuffmanFastBits)];
            const std::uint32_t sym = entry >> 4;
            if (entry != 0 && sym < 256) {
                br.consume(entry & 15);
                if (out.size() >= out.limit())
                    return fail("decoded output exceeds configured limit", br.position());
                *out.grow(1) = static_cast<std::uint8_t>(sym);
                continue;
            }
            if (entry != 0 && sym > 256 && sym <= 285) {
                const unsigned li = sym - 257;
                const unsigned code_bits = entry & 15;
                const unsigned extra = kLengthExtra[li];
                const std::uint32_t ahead = static_cast<std::uint32_t>(br.peek(code_bits + extra + kHuffmanFastBits));
                const std::uint32_t dentry = dist.fast[ahead >> (code_bits + extra)];
                const std::uint32_t dsym = dentry >> 4;
                if (dentry != 0 && dsym <= 29) {
                    const std::size_t length = kLengthBase[li] + ((ahead >> code_bits) & ((1u << extra) - 1));
                    br.consume(code_bits + extra + (dentry & 15));
                    const std::size_t distance = kDistanceBase[dsym] + br.take(kDistanceExtra[dsym]);
                    if (distance > out.size())
                        return fail("back-reference exceeds decoded history", br.position());
                    if (out.size() + length > out.limit())
                        return fail("decoded output exceeds configured limit", br.position());
                    copy_match(out.grow(length), distance, length);
                    continue;
                }
            }
        }
        const std::uint16_t sym = TRY(decode_symbol(br, lit));
        if (sym < 256) {
            if (out.size() >= out.limit())
                return fail("decoded output exceeds configured limit", br.position());
            *out.grow(1) = static_cast<std::uint8_t>(sym);
            continue;
        }
        if (sym == 256) return Unit{};
        if (sym > 285) return fail("reserved literal/length symbol", br.position());
        const unsigned li = sym - 257u;
        std::size_t length = kLengthBase[li];
        if (kLengthExtra[li] != 0) length += TRY(read_bits(br, kLengthExtra[li]));
        const std::uint16_t dsym = TRY(decode_symbol(br, dist));
        if (dsym > 29) return fail("reserved distance symbol", br.position());
        std::size_t distance = kDistanceBase[dsym];
        if (kDistanceExtra[dsym] != 0) distance += TRY(read_bits(br, kDistanceExtra[dsym]));
        if (distance > out.size()) return fail("back-reference exceeds decoded history", br.position());
        if (out.size() + length > out.limit())
            return fail("decoded output exceeds configured limit", br.position());
        copy_match(out.grow(length), distance, length);
    }
}

Result<Unit, InflateError> inflate_dynamic_block(BitReader& br, Output& out) {
    const std::uint32_t hlit = TRY(read_bits(br, 5));
    const std::uint32_t hdist = TRY(read_bits(br, 5));
    const std::uint32_t hclen = TRY(read_bits(br, 4));
    if (hlit > 29) return fail("dynamic Huffman alphabet size is invalid", br.position());

    std::uint8_t cl_lengths[19] = {};
    for (std::uint32_t i = 0; i < hclen + 4; ++i)
        cl_lengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(TRY(read_bits(br, 3)));
    auto cl_table = build_huffman_decode_table(cl_lengths);
    if (cl_table.is_err()) return fail("invalid code-length Huffman alphabet", br.position());

    const std::size_t nlit = hlit + 257;
    const std::size_t total = nlit + hdist + 1;
    std::uint8_t lengths[286 + 32] = {};
    std::size_t count = 0;
    while (count < total) {
        const std::uint16_t sym = TRY(decode_symbol(br, cl_table.value()));
        if (sym < 16) {
            lengths[count++] = static_cast<std::uint8_t>(sym);
        } else if (sym == 16) {
            if (count == 0) return fail("repeat code has no previous length", br.position());
            const std::size_t repeat = 3 + TRY(read_bits(br, 2));
            if (count + repeat > total) return fail("repeat code exceeds Huffman alphabet", br.position());
            const std::uint8_t previous = lengths[count - 1];
            for (std::size_t i = 0; i < repeat; ++i) lengths[count++] = previous;
        } else if (sym == 17) {
            const std::size_t repeat = 3 + TRY(read_bits(br, 3));
            if (count + repeat > total) return fail("zero repeat exceeds Huffman alphabet", br.position());
            count += repeat;  // already zero
        } else if (sym == 18) {
            const std::size_t repeat = 11 + TRY(read_bits(br, 7));
            if (count + repeat > total)
                return fail("long zero repeat exceeds Huffman alphabet", br.position());
            count += repeat;
        } else {
            return fail("invalid code-length symbol", br.position());
        }
    }
    if (lengths[256] == 0) return fail("literal alphabet omits end-of-block symbol", br.position());
    auto lit = build_huffman_decode_table(std::span<const std::uint8_t>(lengths, nlit));
    if (lit.is_err()) return fail("invalid literal/length Huffman alphabet", br.position());
    auto dist = build_huffman_decode_table(std::span<const std::uint8_t>(lengths + nlit, hdist + 1));
    if (dist.is_err()) return fail("invalid distance Huffman alphabet", br.position());
    return inflate_huffman_block(br, lit.value(), dist.value(), out);
}

Result<Unit, InflateError> inflate_stored_block(BitReader& br, Output& out) {
    const std::size_t p = br.align_to_byte();
    const std::size_t left = br.size() - p;
    if (left < 2) return fail("unexpected end of stored block header", p);
    if (left < 4) return fail("unexpected end of stored block header", p + 2);
    const std::uint8_t* d = br.data() + p;
    const std::uint32_t len = d[0] | (d[1] << 8);
    const std::uint32_t nlen = d[2] | (d[3] << 8);
    const std::size_t after = p + 4;
    if ((len ^ nlen) != 0xFFFF) return fail("stored block length complement is invalid", after);
    if (out.size() + len > out.limit()) return fail("decoded output exceeds configured limit", after);
    if (br.size() - after < len) return fail("stored block exceeds compressed input", after);
    if (len != 0) std::memcpy(out.grow(len), br.data() + after, len);
    br.set_position(after + len);
    return Unit{};
}

}  // namespace

Result<HuffmanDecodeTable, std::string> build_huffman_decode_table(std::span<const std::uint8_t> lengths) {
    HuffmanDecodeTable table;
    for (const std::uint8_t len : lengths) {
        if (len > kMaxCodeLength) return make_err(std::string("Huffman code length exceeds 15 bits"));
        if (len != 0) ++table.counts[len];
    }
    if (table.counts[1] > 2) return make_err(std::string("oversubscribed Huffman alphabet"));
    unsigned total = 0;
    unsigned longest = 0;
    for (unsigned len = 1; len <= kMaxCodeLength; ++len) {
        total += table.counts[len];
        if (table.counts[len] != 0) longest = len;
    }
    if (total == 0) return make_err(std::string("Huffman alphabet has no symbols"));
    int remainder = 2 - table.counts[1];
    for (unsigned len = 2; len <= kMaxCodeLength; ++len) {
        remainder = remainder * 2 - table.counts[len];
        if (remainder < 0) return make_err(std::string("oversubscribed Huffman alphabet"));
    }

    // Canonical codes, RFC 1951 3.2.2.
    std::array<std::uint32_t, kMaxCodeLength + 2> next_code{};
    std::uint32_t code = 0;
    for (unsigned len = 1; len <= kMaxCodeLength; ++len) {
        code = (code + table.counts[len - 1]) << 1;
        if (len == 1) code = 0;
        next_code[len] = code;
    }
    table.max_length = static_cast<std::uint8_t>(longest);
    table.code_lists.resize(longest + 1);
    table.fast.assign(std::size_t{1} << kHuffmanFastBits, 0);
    std::array<std::uint16_t, kMaxCodeLength + 2> offsets{};
    for (unsigned len = 1; len <= kMaxCodeLength; ++len)
        offsets[len + 1] = static_cast<std::uint16_t>(offsets[len] + table.counts[len]);
    table.sorted_symbols.resize(total);
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
        const unsigned len = lengths[symbol];
        if (len == 0) continue;
        const auto reversed = static_cast<std::uint16_t>(reverse_bits(next_code[len]++, len));
        table.code_lists[len].push_back({reversed, static_cast<std::uint16_t>(symbol)});
        table.sorted_symbols[offsets[len]++] = static_cast<std::uint16_t>(symbol);
        if (len <= kHuffmanFastBits) {
            const std::uint32_t entry = (static_cast<std::uint32_t>(symbol) << 4) | len;
            for (std::uint32_t fill = reversed; fill < table.fast.size(); fill += 1u << len)
                table.fast[fill] = entry;
        }
    }
    return table;
}

const std::pair<HuffmanDecodeTable, HuffmanDecodeTable>& fixed_huffman_tables() {
    static const std::pair<HuffmanDecodeTable, HuffmanDecodeTable> tables = [] {
        std::array<std::uint8_t, 32> dist{};
        dist.fill(kFixedDistanceCodeLength);
        auto l = build_huffman_decode_table(kFixedLiteralLengthCodeLengths);
        auto d = build_huffman_decode_table(dist);
        QM_VERIFY(l.is_ok() && d.is_ok());
        return std::make_pair(std::move(l).value(), std::move(d).value());
    }();
    return tables;
}

Result<std::vector<std::uint8_t>, InflateError> inflate_zlib(std::span<const std::uint8_t> stream,
                                                            std::uint32_t max_output) {
    if (stream.size() < 6) return fail("zlib stream is too short", 0);
    const std::uint8_t cmf = stream[0];
    const std::uint8_t flg = stream[1];
    if ((cmf & 0x0F) != 8) return fail("zlib stream does not use DEFLATE", 0);
    if (cmf & 0x80) return fail("zlib window size exceeds 32 KiB", 0);
    if ((cmf * 256u + flg) % 31 != 0) return fail("zlib header check bits are invalid", 1);
    if (flg & 0x20) return fail("preset dictionaries are not supported", 1);

    const auto body = stream.subspan(2, stream.size() - 6);
    BitReader br(body);
    // A first guess at the output size; it grows by doubling, never past max_output.
    Output out(max_output, std::min<std::size_t>(body.size() * 4, std::size_t{1} << 26));
    for (;;) {
        const std::uint32_t header = TRY(read_bits(br, 3));
        const bool final_block = header & 1;
        switch (header >> 1) {
            case 0: TRY(inflate_stored_block(br, out)); break;
            case 1: {
                const auto& fixed = fixed_huffman_tables();
                TRY(inflate_huffman_block(br, fixed.first, fixed.second, out));
                break;
            }
            case 2: TRY(inflate_dynamic_block(br, out)); break;
            default: return fail("reserved DEFLATE block type", br.position());
        }
        if (final_block) break;
    }
    if (br.position() != body.size()) return fail("trailing bytes after final DEFLATE block", br.position());
    std::vector<std::uint8_t> bytes = out.finish();
    const std::size_t t = stream.size() - 4;
    if (adler32(bytes) != *ByteReader::u32be_at(stream, t)) return fail("Adler-32 checksum mismatch", t);
    return bytes;
}

}  // namespace qm::codec
