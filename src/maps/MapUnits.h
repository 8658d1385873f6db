#pragma once
// Rounding shared by the map's coordinate transforms.
#include <cmath>

namespace vesk {

// Nearest whole number; a half goes to the even neighbour (2.5 -> 2, 3.5 -> 4),
// so a run of halves does not drift one way.
inline long long nearest(double value)
{
    return static_cast<long long>(std::nearbyint(value));
}

} // namespace vesk
