#pragma once
// Millimetres and ratios become pixels by rounding to the nearest whole
// number, halves to the even neighbour.
#include <cmath>

namespace vesk {

inline int Nearest(double v) { return int(std::nearbyint(v)); }

} // namespace vesk
