#pragma once
// Rounding shared by the map's coordinate transforms.
#include <cmath>

namespace vesk {

// Nearest whole number; a half goes to the even neighbour (2.5 -> 2, 3.5 -> 4),
// so a run of halves does not drift one way. Values beyond what a 64-bit
// integer holds stop at its ends, and a value that is no number gives 0.
inline long long nearest(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double limit = 9.0e18;
    if (value >= limit)
        return static_cast<long long>(limit);
    if (value <= -limit)
        return -static_cast<long long>(limit);
    return static_cast<long long>(std::nearbyint(value));
}

// The same, kept within an int (pixels, dots, plotter steps).
inline int nearestInt(double value)
{
    const long long v = nearest(value);
    return v > 2147483647LL ? 2147483647 : v < -2147483647LL ? -2147483647 : static_cast<int>(v);
}

} // namespace vesk
