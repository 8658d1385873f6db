#pragma once
// Byte offsets of the point object record (kind 2, 167 bytes);
// offsets count from the record start, the five-byte header included.

namespace vesk {

namespace ControlField {
constexpr int Stage = 5;                   // 16-bit, 1-10
constexpr int ObjType = 7;                 // TPointObjectType
constexpr int Number = 8;                  // 16-bit; the code of a control
constexpr int X = 10;                      // real6, map mm
constexpr int Y = 16;                      // real6, map mm
constexpr int Text = 22;                   // text 40
constexpr int Group = 63;
constexpr int RouteType = 64;              // 0 no route, 1-9 the route from this point
constexpr int RouteLength = 65;            // signed 16-bit metres
constexpr int DescColumn(int i) { return 68 + 8 * (i - 1); } // text 7, i 1..8
constexpr int LabelPlacement = 132;
constexpr int LabelDX = 133;               // signed 16-bit, 0.1 mm
constexpr int LabelDY = 135;               // signed 16-bit, 0.1 mm
constexpr int UtmX = 137;                  // 32-bit metres
constexpr int UtmY = 141;                  // 32-bit metres
constexpr int PunchPattern = 147;          // text 3
constexpr int CircleGaps = 151;            // 32-bit, bit k-1 = sector k left out
constexpr int CrossingAngle = 155;         // signed 16-bit, 0.01 rad
constexpr int UseText = 157;               // boolean
constexpr int SameECode = 158;             // boolean
constexpr int ECode = 159;                 // 16-bit
constexpr int StageSet = 161;              // 16-bit, bit s-1 = stage s
constexpr int Points = 163;
constexpr int OutOfOrder = 164;            // boolean
constexpr int Radio = 165;                 // boolean
} // namespace ControlField

} // namespace vesk
