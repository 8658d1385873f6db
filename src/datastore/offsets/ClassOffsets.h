#pragma once
// Byte offsets of the class record (kind 4, 1327 bytes);
// offsets count from the record start, the five-byte header included.

namespace vesk {

namespace ClassField {
// Names other parts of the program use for a field are noted beside it.
constexpr int StageSet = 5;                                        // 16-bit, bit s = runs in stage s
constexpr int Name = 10;                                           // text 30
constexpr int CourseId(int s) { return 39 + 2 * s; }               // signed 16-bit, 0 none (also StageCourse)
constexpr int CompetitorCount = 61;                                // 16-bit (teams in a relay stage)
constexpr int TeamVariantCount = 63;                               // 16-bit
constexpr int EmitFlag(int s) { return 69 + 2 * s; }               // 16-bit, 1 = set
constexpr int TextDescriptions(int s) { return 90 + s; }
constexpr int Fee(int t, int n) { return 143 + 40 * t + 4 * n; }   // float, fee type t 1..4, n 1..10
constexpr int VacantCount = 155;                                   // 16-bit
constexpr int DrawGroupCount = 159;                                // 16-bit
constexpr int ResultKind(int s) { return 160 + s; }                // 0 time, 1 penalty, 2 mistakes, 3 score (also EvaluationType)
constexpr int TeamKind(int s) { return 176 + s; }
constexpr int CardRentalFee = 347;                                 // float
constexpr int TimeLimit(int s) { return 349 + 2 * s; }             // 16-bit minutes
constexpr int Loss(int s) { return 370 + s; }                      // also OvertimeLoss
constexpr int CombinedCourse(int s, int i) { return 371 + 10 * s + i; }  // course of combined leg i
constexpr int CombinedSourceLeg(int s, int i) { return 471 + 10 * s + i; }
constexpr int CombinedCount(int s) { return 581 + s; }             // 0 = the stage's course is used
constexpr int TimePrecision(int s) { return 591 + s; }             // 0 seconds, 1 tenths, 2 hundredths
constexpr int EarlyEnd(int s) { return 601 + s; }
constexpr int OmittedLeg(int s, int j) { return 604 + 7 * s + j; } // j 1..7, ended by 0 (also OmittedLegs)
constexpr int FirstStart(int s) { return 681 + 6 * s; }            // real6 minutes.seconds
constexpr int FirstStartNo(int s) { return 745 + 2 * s; }          // 16-bit
constexpr int StartInterval(int s) { return 763 + 6 * s; }         // real6
constexpr int LastStart(int s) { return 823 + 6 * s; }             // real6
constexpr int ChaseEnd = 909;                                      // 16-bit
constexpr int DrawMethod(int s) { return 910 + s; }
constexpr int StartTimesDrawn(int s) { return 920 + s; }           // set by the start draw
constexpr int VariantsDrawn(int s) { return 930 + s; }
constexpr int VacantPlacing = 941;                                 // 16-bit
constexpr int ClassGroup = 953;
constexpr int ValidStage(int s) { return 962 + s; }                // counts in the total
constexpr int GroupOrder = 973;
constexpr int Advancing(int s) { return 982 + s; }                 // also StageCapacity
constexpr int ReadoutCount(int s) { return 1032 + s; }             // also FinishedCount
constexpr int HandedOut(int s) { return 1042 + s; }
constexpr int ResultsClosed(int s) { return 1022 + s; }            // boolean: prize places final
constexpr int ResultsPrinted(int s) { return 1096 + s; }           // boolean
constexpr int PrintGroup = 1117;                                   // 16-bit
constexpr int PrintGroupOrder = 1119;                              // 16-bit (also NoInPrintGroup)
constexpr int StartListTemplate = 1121;                            // text 20
constexpr int StartListTotalTemplate = 1142;
constexpr int ResultsTemplate = 1163;
constexpr int ResultsTotalTemplate = 1184;
constexpr int PressCopies = 1205;                                  // 16-bit (also PressPlaces)
constexpr int AwardCertificates = 1207;                            // 16-bit (also PrizePlaces)
constexpr int RelayStartListTemplate = 1211;                       // text 20
constexpr int DefaultText = 1232;                                  // text 20
constexpr int RelayResultsTemplate = 1253;                         // text 20
constexpr int MapCount(int s) { return 1274 + 2 * s; }             // 16-bit
constexpr int PenaltyMinutes = 1296;                               // minutes per mistake (also MistakePenalty)
} // namespace ClassField

} // namespace vesk
