#pragma once
// Colour values of the value grammar: a resolved colour and a declared colour that the cascade
// may still have to finish.

#include <string>
#include <variant>

#include "canvas/paint_values.h"

namespace qm::css {

using canvas::Color;

// A resolved colour: gamma-encoded sRGB and alpha, each 0..1. currentcolor is not a CssColor.
struct CssColor {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;
    friend bool operator==(const CssColor&, const CssColor&) = default;
};

// A declared colour of the border, outline and column-rule properties. The `Raw` case is the
// text of a value that holds var(); the records keep it in the field's raw slot instead.
struct CssColorValue {
    struct Opaque {
        Color rgb;
        friend bool operator==(const Opaque&, const Opaque&) = default;
    };
    struct Translucent {
        Color rgb;
        float alpha = 1.0f;
        friend bool operator==(const Translucent&, const Translucent&) = default;
    };
    struct Inherit {
        friend bool operator==(const Inherit&, const Inherit&) = default;
    };
    struct Initial {
        friend bool operator==(const Initial&, const Initial&) = default;
    };
    struct CurrentColor {
        friend bool operator==(const CurrentColor&, const CurrentColor&) = default;
    };
    struct Raw {
        std::string text;
        friend bool operator==(const Raw&, const Raw&) = default;
    };
    std::variant<Opaque, Translucent, Inherit, Initial, CurrentColor, Raw> value = Opaque{};
    friend bool operator==(const CssColorValue&, const CssColorValue&) = default;
};

}  // namespace qm::css
