#pragma once
// Byte offsets of the run record (kind 13, 91 bytes);
// offsets count from the record start, the five-byte header included.

namespace vesk {

namespace RunField {
constexpr int CompetitorId = 5; // 16-bit
constexpr int Stage = 7;        // 16-bit
constexpr int ClassId = 9;      // 16-bit
constexpr int TeamId = 11;      // 16-bit
constexpr int Leg = 13;         // byte
constexpr int Runs = 14;        // boolean
constexpr int CheckTime = 15;   // packed time
constexpr int StartTime = 19;   // packed time
constexpr int StartSeq = 23;    // 32-bit signed
constexpr int StartReq = 27;    // 32-bit signed
constexpr int StartReq2 = 31;   // 32-bit signed
constexpr int FinishTime = 35;  // packed time
constexpr int RunTime = 39;     // packed time or state
constexpr int TotalTime = 43;   // packed time or total state
constexpr int Place = 47;       // 32-bit signed
constexpr int TotalPlace = 51;  // 32-bit signed
constexpr int PunchCount = 55;  // byte
constexpr int RankReq = 56;     // byte
constexpr int WildCard = 57;    // byte
constexpr int StartGroup = 58;  // byte
constexpr int StartNo = 59;     // text 8
constexpr int CardNo = 68;      // 32-bit signed
constexpr int CardLent = 72;    // boolean
constexpr int CardUse = 73;     // byte
constexpr int NotCompeting = 74; // boolean
constexpr int NoInClass = 75;   // 16-bit
constexpr int Line = 77;        // 16-bit
constexpr int Points = 79;      // single float
constexpr int TotalPoints = 83; // single float
constexpr int Mistakes = 87;    // 16-bit signed
constexpr int TotalMistakes = 89; // 16-bit signed
} // namespace RunField

} // namespace vesk
