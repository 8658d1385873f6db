#pragma once
// The keys of the scrambled numbers of the web animation files. The web
// player undoes the scrambling with the same values, so none of them may
// change without the player changing alike.

namespace vesk {

// The key is taken modulo this before it meets the whole part.
constexpr int AnimScrambleModulus = 509;
// The scrambled whole part is multiplied by this power of two.
constexpr int AnimScrambleFactor = 4;

// The fields of the point-object lines ("v ").
constexpr int AnimKeyObjectX = 37;
constexpr int AnimKeyObjectY = 91;
// The fields of the map tile lines ("m ").
constexpr int AnimKeyTileX1 = 113;
constexpr int AnimKeyTileX2 = 151;
constexpr int AnimKeyTileY1 = 197;
constexpr int AnimKeyTileY2 = 233;
// The n-th time of a runner line ("z ") has the key n + this.
constexpr int AnimTimeKeyOffset = 17;

} // namespace vesk
