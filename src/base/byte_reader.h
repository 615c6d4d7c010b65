#pragma once
// Bounds-checked reads over untrusted binary data (fonts, images, zlib, PDF). Every read
// answers "nothing" instead of touching memory past the end; the cursor never moves on a
// failed read, so the caller can report the offset where the data ran out.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace qm {

class ByteReader {
public:
    ByteReader() noexcept = default;  // over no bytes
    explicit ByteReader(std::span<const std::uint8_t> data, std::size_t position = 0) noexcept
        : data_(data), position_(position <= data.size() ? position : data.size()) {}

    std::span<const std::uint8_t> data() const noexcept { return data_; }
    std::size_t size() const noexcept { return data_.size(); }
    std::size_t position() const noexcept { return position_; }
    std::size_t remaining() const noexcept { return data_.size() - position_; }
    bool at_end() const noexcept { return position_ >= data_.size(); }
    bool has(std::size_t count) const noexcept { return count <= remaining(); }

    // Moves the cursor; false (and no move) when the offset lies past the end.
    bool seek(std::size_t offset) noexcept {
        if (offset > data_.size()) return false;
        position_ = offset;
        return true;
    }
    bool skip(std::size_t count) noexcept {
        if (!has(count)) return false;
        position_ += count;
        return true;
    }

    std::optional<std::uint8_t> u8() noexcept {
        if (!has(1)) return std::nullopt;
        return data_[position_++];
    }
    std::optional<std::uint16_t> u16be() noexcept {
        auto value = u16be_at(data_, position_);
        if (value) position_ += 2;
        return value;
    }
    std::optional<std::uint32_t> u32be() noexcept {
        auto value = u32be_at(data_, position_);
        if (value) position_ += 4;
        return value;
    }
    std::optional<std::uint16_t> u16le() noexcept {
        if (!has(2)) return std::nullopt;
        const std::uint16_t value =
            static_cast<std::uint16_t>(data_[position_] | (data_[position_ + 1] << 8));
        position_ += 2;
        return value;
    }
    std::optional<std::uint32_t> u24be() noexcept {
        if (!has(3)) return std::nullopt;
        const std::uint32_t value = (std::uint32_t{data_[position_]} << 16) |
                                    (std::uint32_t{data_[position_ + 1]} << 8) |
                                    std::uint32_t{data_[position_ + 2]};
        position_ += 3;
        return value;
    }
    std::optional<std::int16_t> i16be() noexcept {
        auto value = u16be();
        if (!value) return std::nullopt;
        return static_cast<std::int16_t>(*value);
    }
    std::optional<std::int32_t> i32be() noexcept {
        auto value = u32be();
        if (!value) return std::nullopt;
        return static_cast<std::int32_t>(*value);
    }
    // A view of the next count bytes.
    std::optional<std::span<const std::uint8_t>> bytes(std::size_t count) noexcept {
        if (!has(count)) return std::nullopt;
        auto view = data_.subspan(position_, count);
        position_ += count;
        return view;
    }

    // Random access without a cursor.
    static std::optional<std::uint8_t> u8_at(std::span<const std::uint8_t> data,
                                             std::size_t offset) noexcept {
        if (offset >= data.size()) return std::nullopt;
        return data[offset];
    }
    static std::optional<std::uint16_t> u16be_at(std::span<const std::uint8_t> data,
                                                 std::size_t offset) noexcept {
        if (offset > data.size() || data.size() - offset < 2) return std::nullopt;
        return static_cast<std::uint16_t>((data[offset] << 8) | data[offset + 1]);
    }
    static std::optional<std::uint32_t> u32be_at(std::span<const std::uint8_t> data,
                                                 std::size_t offset) noexcept {
        if (offset > data.size() || data.size() - offset < 4) return std::nullopt;
        return (std::uint32_t{data[offset]} << 24) | (std::uint32_t{data[offset + 1]} << 16) |
               (std::uint32_t{data[offset + 2]} << 8) | std::uint32_t{data[offset + 3]};
    }

private:
    std::span<const std::uint8_t> data_{};
    std::size_t position_ = 0;
};

}  // namespace qm
