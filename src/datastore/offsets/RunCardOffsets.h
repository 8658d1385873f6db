#pragma once
// Byte offsets of the run record (kind 13): the check time and how the card is
// held (lent, which use of a card).

namespace vesk {

namespace RunField {
constexpr int CheckTime = 15;   // packed time
constexpr int CardLent = 72;    // boolean
constexpr int CardUse = 73;     // byte
} // namespace RunField

} // namespace vesk
