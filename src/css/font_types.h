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
#include "base/shared_string.h"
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

// Family names and running names are shared texts.
using SharedString = qm::SharedString;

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
    // A CssLength is a value with min(), max() or clamp(), resolved as other lengths are, with
    // percentages and em against the parent's size.
    std::variant<Pt, ParentScale, LinearLength, css::FontRelativeLength, css::CssLength, Inherit, Initial> value =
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
    // A CssLength is a value with min(), max() or clamp(), percentages and em against the
    // element's own font size.
    std::variant<Normal, Number, Length, FontScale, LinearLength, css::CssLength, Inherit, Initial> value =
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
