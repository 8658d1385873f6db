#pragma once
// Byte offsets of the course record (kind 3, 3610 bytes);
// offsets count from the record start, the five-byte header included.

namespace vesk {

namespace CourseField {
constexpr int MaxPosition = 71;
constexpr int MaxBranches = 5;

constexpr int Stage = 5;                 // 16-bit
constexpr int Legs = 7;                  // relay legs, 1 = not a relay
constexpr int Branches = 8;              // 1..5
constexpr int Name = 17;                 // text 30
constexpr int Length = 48;               // real6 km
constexpr int LengthMin = 54;
constexpr int LengthMax = 60;
constexpr int Climb = 72;                // 16-bit metres
constexpr int ClimbMin = 74;
constexpr int ClimbMax = 76;
constexpr int ControlCount = 78;         // 16-bit
constexpr int ControlCountMin = 80;      // byte
constexpr int ControlCountMax = 81;      // byte
constexpr int Positions = 82;            // signed 16-bit: positions between start and finish
constexpr int Code(int p, int b) { return 84 + 10 * p + 2 * (b - 1); }          // 16-bit point number
constexpr int StartPlace = Code(0, 1);   // 16-bit: the start 1-10 at which the course begins
constexpr int Sequence(int p, int b) { return 804 + 5 * p + (b - 1); }          // byte
constexpr int LegLine(int p, int b) { return 1164 + 10 * p + 2 * (b - 1); }     // 16-bit, 0 straight
constexpr int PositionFlags = 1884;                                             // one byte per position
constexpr int LabelX(int p, int b) { return 1956 + 10 * p + 2 * (b - 1); }      // signed 16-bit
// Fork section s 1..30 on branch b: bit l set = relay leg l runs branch b.
// The same words as LabelX of position 71 - s.
constexpr int ForkLegMask(int s, int b) { return 1964 + 10 * (70 - s) + 2 * b; }
constexpr int LabelY(int p, int b) { return 2676 + 10 * p + 2 * (b - 1); }      // signed 16-bit
constexpr int PositionByte(int p) { return 3396 + p; }
constexpr int SharedPosition(int p) { return 3468 + p; }  // 1 = all branches use branch 1's point
constexpr int MapCount = 3544;           // 16-bit
constexpr int MarkedRoute = 3548;        // 16-bit line number
constexpr int VariantCount = 3550;       // 32-bit
constexpr int LoopExchange(int i) { return 3554 + 2 * (i - 1); }              // signed 16-bit, i 1..4
constexpr int LoopExchangeAfter(int i, int k) { return 3562 + 5 * (i - 1) + (k - 1); }
constexpr int ExtraMaps = 3582;          // 16-bit
constexpr int MapExchanges = 3584;       // 16-bit
constexpr int LoopPointCount = 3586;     // 16-bit: loop master points or fork sections
constexpr int ShownInList = 3588;        // boolean, ticked in the tool bar's course list
constexpr int ImportMark = 3589;
constexpr int FreeOrder = 3590;          // boolean
constexpr int ToolBarLock = 3591;        // boolean
constexpr int DescriptionRows = 3592;
constexpr int WinnerTimeMin = 3593;      // 16-bit minutes
constexpr int WinnerTimeMax = 3595;
constexpr int WinnerPace = 3597;         // 16-bit, minutes per km x 100
constexpr int VariantVersion = 3609;     // 2 for new courses
} // namespace CourseField

} // namespace vesk
