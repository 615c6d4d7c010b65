#pragma once
// Font values of the value grammar: font-size, line-height, font-style, font-weight and
// font-family, and the shared string type of family names.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/panic.h"
#include "canvas/calc_length.h"
#include "canvas/pt.h"
#include "css/value_types.h"

namespace qm::fonts {
struct FontFaceEntry;
}

namespace qm::css {

// A face of a font registry, or one loaded for an @font-face rule. A registry's holder builds
// it as an aliasing pointer into the registry it shares, so a style kept past a render never
// points at a freed face.
using FontFaceHandle = std::shared_ptr<const fonts::FontFaceEntry>;

// Code points first to last, both at most U+10FFFF, first not above last.
using UnicodeRange = std::pair<std::uint32_t, std::uint32_t>;
// The unicode-range of an @font-face rule: the code points its face may show. Null: all.
using SharedUnicodeRanges = std::shared_ptr<const std::vector<UnicodeRange>>;

// A shared, immutable text (family names, running names): copies share one string. Two
// shared strings are equal when both are absent or their texts are equal.
class SharedString {
public:
    SharedString() = default;
    SharedString(std::nullptr_t) {}  // NOLINT: absent
    explicit SharedString(std::string text)
        : ptr_(std::make_shared<const std::string>(std::move(text))) {}

    bool has_value() const noexcept { return ptr_ != nullptr; }
    explicit operator bool() const noexcept { return has_value(); }
    // Reading an absent string is a fault of the caller.
    const std::string& operator*() const {
        QM_VERIFY(ptr_ != nullptr);
        return *ptr_;
    }
    const std::string* operator->() const { return &**this; }
    bool shares_storage_with(const SharedString& other) const noexcept {
        return ptr_ != nullptr && ptr_ == other.ptr_;
    }
    // The shared storage itself (null when absent), for callers that keep the handle.
    const std::shared_ptr<const std::string>& storage() const noexcept { return ptr_; }

    friend bool operator==(const SharedString& a, const SharedString& b) {
        if (a.ptr_ == b.ptr_) return true;
        return a.ptr_ && b.ptr_ && *a.ptr_ == *b.ptr_;
    }

private:
    std::shared_ptr<const std::string> ptr_;
};

struct FontSizeValue {
    struct ParentScale {
        I32F32 factor;
        friend bool operator==(const ParentScale&, const ParentScale&) = default;
    };
    struct Inherit {
        friend bool operator==(const Inherit&, const Inherit&) = default;
    };
    struct Initial {
        friend bool operator==(const Initial&, const Initial&) = default;
    };
    std::variant<Pt, ParentScale, LinearLength, css::FontRelativeLength, Inherit, Initial> value =
        Pt{};
    friend bool operator==(const FontSizeValue&, const FontSizeValue&) = default;
};

struct LineHeightValue {
    struct Normal {
        friend bool operator==(const Normal&, const Normal&) = default;
    };
    struct Number {
        float factor = 1.0f;
        friend bool operator==(const Number&, const Number&) = default;
    };
    struct Length {
        Pt length;
        friend bool operator==(const Length&, const Length&) = default;
    };
    struct FontScale {
        I32F32 factor;
        friend bool operator==(const FontScale&, const FontScale&) = default;
    };
    struct Inherit {
        friend bool operator==(const Inherit&, const Inherit&) = default;
    };
    struct Initial {
        friend bool operator==(const Initial&, const Initial&) = default;
    };
    std::variant<Normal, Number, Length, FontScale, LinearLength, Inherit, Initial> value =
        Normal{};
    friend bool operator==(const LineHeightValue&, const LineHeightValue&) = default;
};

struct FontStyle {
    enum class Kind : std::uint8_t { Normal = 0, Italic = 1, Oblique = 2 };
    Kind kind = Kind::Normal;
    std::int16_t oblique_angle = 1400;  // hundredths of a degree
    friend bool operator==(const FontStyle&, const FontStyle&) = default;
};

// Tag 0xFFFF unset, 0 absolute weight 1..1000, 1 inherit, 2 initial, 3 bolder, 4 lighter.
struct FontWeightValue {
    std::uint16_t tag = 0xFFFF;
    std::uint16_t weight = 400;
    bool is_unset() const { return tag == 0xFFFF; }
    friend bool operator==(const FontWeightValue&, const FontWeightValue&) = default;
};

struct FontFamilyValue {
    struct Inherit {
        friend bool operator==(const Inherit&, const Inherit&) = default;
    };
    struct Initial {
        friend bool operator==(const Initial&, const Initial&) = default;
    };
    std::variant<std::vector<SharedString>, Inherit, Initial> value;
    friend bool operator==(const FontFamilyValue&, const FontFamilyValue&) = default;
};

}  // namespace qm::css
