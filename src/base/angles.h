#pragma once
// Degrees to radians and back in single precision, the factors every CSS and SVG angle goes
// through: one constant each, so that the same angle turns the same way wherever it is read.

namespace qm {

inline constexpr float kDegToRad = 0.017453292f;
inline constexpr float kRadToDeg = 57.29578f;

}  // namespace qm
