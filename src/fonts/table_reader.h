#pragma once
// Random-access big-endian reads at offsets of one font table, built on the bounds-checked
// primitives of ByteReader. Every read answers nothing when its bytes do not lie inside the
// view; offset arithmetic that would overflow counts as outside.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/byte_reader.h"

namespace qm::fonts {

class TableReader {
public:
    TableReader() = default;
    explicit TableReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t size() const noexcept { return bytes_.size(); }
    bool empty() const noexcept { return bytes_.empty(); }
    std::span<const std::uint8_t> bytes() const noexcept { return bytes_; }

    bool has(std::size_t offset, std::size_t length) const noexcept {
        return offset <= bytes_.size() && length <= bytes_.size() - offset;
    }
    std::optional<std::uint8_t> u8(std::size_t offset) const noexcept { return ByteReader::u8_at(bytes_, offset); }
    std::optional<std::uint16_t> u16(std::size_t offset) const noexcept {
        return ByteReader::u16be_at(bytes_, offset);
    }
    std::optional<std::int16_t> i16(std::size_t offset) const noexcept {
        auto v = u16(offset);
        if (!v) return std::nullopt;
        return static_cast<std::int16_t>(*v);
    }
    std::optional<std::uint32_t> u32(std::size_t offset) const noexcept {
        return ByteReader::u32be_at(bytes_, offset);
    }
    std::optional<std::int32_t> i32(std::size_t offset) const noexcept {
        auto v = u32(offset);
        if (!v) return std::nullopt;
        return static_cast<std::int32_t>(*v);
    }
    // Unsigned integer of 1..4 bytes (CFF offsets).
    std::optional<std::uint32_t> uint_n(std::size_t offset, std::size_t width) const noexcept {
        if (width < 1 || width > 4 || !has(offset, width)) return std::nullopt;
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < width; ++i) v = (v << 8) | bytes_[offset + i];
        return v;
    }
    // Signed 2.14 fixed-point number.
    std::optional<float> f2dot14(std::size_t offset) const noexcept {
        auto v = i16(offset);
        if (!v) return std::nullopt;
        return static_cast<float>(*v) / 16384.0f;
    }
    std::optional<std::array<std::uint8_t, 4>> tag(std::size_t offset) const noexcept {
        if (!has(offset, 4)) return std::nullopt;
        return std::array<std::uint8_t, 4>{bytes_[offset], bytes_[offset + 1], bytes_[offset + 2], bytes_[offset + 3]};
    }
    std::optional<std::span<const std::uint8_t>> slice(std::size_t offset, std::size_t length) const noexcept {
        if (!has(offset, length)) return std::nullopt;
        return bytes_.subspan(offset, length);
    }
    std::optional<std::span<const std::uint8_t>> tail(std::size_t offset) const noexcept {
        if (offset > bytes_.size()) return std::nullopt;
        return bytes_.subspan(offset);
    }

private:
    std::span<const std::uint8_t> bytes_;
};

}  // namespace qm::fonts
