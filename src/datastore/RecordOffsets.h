#pragma once
// Byte offsets of the record layouts, one namespace per record kind, for the
// key formulas of the record layer, the record defaults and every reader and
// writer of a record buffer. Every record begins with the five-byte header.
#include <QtGlobal>

namespace vesk {

// Byte offsets of the point object record (kind 2, 167 bytes).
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

// Byte offsets of the map line record (kind 7, 73 bytes).
namespace LineField {
constexpr int LineNo = 5;        // signed 16-bit; the record number at creation
constexpr int Stage = 7;         // 16-bit
constexpr int DrawLine = 9;      // 16-bit: 1 drawn on every device
constexpr int LineType = 11;     // 16-bit: 0 full, 1 dashed, 2 crossing, 3 none
constexpr int AreaType = 13;     // 16-bit: 1 hatching, 2 cross-hatching, 3 none
constexpr int HatchAngle = 15;   // 16-bit degrees 0..180
constexpr int HatchSpacing = 17; // real6, mm
constexpr int PlotterPen = 23;   // 16-bit, 0 no pen change
constexpr int Length = 25;       // real6, km
constexpr int PointCount = 31;   // signed 16-bit
constexpr int Box = 33;          // 4 x real6: x1 smallest x, y1 largest y, x2 largest x, y2 smallest y
constexpr int DashLength = 57;   // byte, 0.1 mm; 0 reads as 40
constexpr int GapLength = 58;    // byte, 0.1 mm; 0 reads as 20
constexpr int RunnerId = 59;     // 16-bit: competitor ID, or team number with a leg
constexpr int RunnerLeg = 61;    // byte
constexpr int CommentId = 66;    // 16-bit, 0 for map lines
constexpr int RouteChoice = 68;  // byte: 1 a comment's route choice
constexpr int Reserved71 = 71;   // 16-bit, written 255
} // namespace LineField

// Byte offsets of the map line point record (kind 8) the record layer keys on.
namespace LinePointField {
constexpr int Stage = 5;    // 16-bit
constexpr int LineNo = 7;   // 16-bit
constexpr int VertexNo = 9; // 16-bit
constexpr int X = 11;       // real6, map mm
constexpr int Y = 17;       // real6, map mm
} // namespace LinePointField

// Byte offsets of the competitor record (kind 12, 186 bytes).
namespace CompetitorField {
constexpr int Id = 5;          // 16-bit, copy of the record number
constexpr int Name = 7;        // text 40
constexpr int NatCode = 48;    // text 10
constexpr int Licence = 59;    // 32-bit signed
constexpr int Flag63 = 63;     // byte, not transferred, 1 in a new record
constexpr int ClubId = 66;     // 16-bit
constexpr int StartNo = 83;    // text 8
constexpr int TotalTime = 92;  // packed time, not transferred
constexpr int TotalPlace = 100; // 32-bit, not transferred
constexpr int StageValues = 104; // eleven 16-bit values, not transferred
constexpr int Ranking = 130;   // 16-bit
constexpr int RankPoints = 132; // double
constexpr int StartFee = 140;  // double, not transferred
constexpr int FeeType = 148;   // 16-bit
constexpr int Iof = 160;       // text 10
constexpr int User1 = 171;     // text 10
} // namespace CompetitorField

// Byte offsets of the run record (kind 13, 91 bytes).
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

// Byte offsets of the split record (kind 14, 27 bytes).
namespace SplitField {
constexpr int Reserved = 5;     // byte, never set
constexpr int RunId = 6;        // 32-bit signed
constexpr int ControlNo = 10;   // byte
constexpr int AbsTime = 11;     // packed time
constexpr int SplitTime = 15;   // packed time
constexpr int PlaceOnControl = 19; // 32-bit signed
constexpr int PlaceOnLeg = 23;  // 32-bit signed
} // namespace SplitField

// Byte offsets of the punch record (kind 15, 18 bytes).
namespace PunchField {
constexpr int Stage = 5;        // byte
constexpr int CardNo = 6;       // 32-bit signed
constexpr int CardUse = 10;     // byte
constexpr int PunchNo = 11;     // byte
constexpr int Time = 12;        // packed time
constexpr int ControlCode = 16; // 16-bit
} // namespace PunchField

// Byte offsets of the team record (kind 17, 56 bytes).
namespace TeamField {
constexpr int Stage = 5;        // 16-bit
constexpr int ClassId = 7;      // 16-bit
constexpr int ClubId = 9;       // 16-bit
constexpr int NoInClass = 11;   // 16-bit signed
constexpr int Name = 13;        // text 22
constexpr int TeamNo = 36;      // 32-bit signed
constexpr int VariantNo = 40;   // 32-bit signed
constexpr int NotCompeting = 44; // boolean
constexpr int FeeType = 53;     // 16-bit signed
constexpr int FinishedLegs = 55; // byte
} // namespace TeamField

// Byte offsets of the club record (kind 11, 319 bytes).
namespace ClubField {
constexpr int ShortName = 7;   // text 10
constexpr int Name = 18;       // text 40
constexpr int Country = 59;    // text 3
constexpr int Payment = 63;    // double
constexpr int Paid = 71;       // double
constexpr int EntryFee = 79;   // double
constexpr int CardFee = 87;    // double
constexpr int CardCount = 95;  // 16-bit
constexpr int Penalty = 97;    // double
constexpr int EntryCount = 105; // 32-bit
constexpr int AddrName = 119;  // text 22
constexpr int AddrStreet = 142; // text 25
constexpr int AddrTown = 168;  // text 20
constexpr int AddrZip = 189;   // text 11
constexpr int AddrCountry = 201; // text 20
constexpr int FeeCount(int i) { return 222 + 4 * (i - 1); } // 32-bit, i = 1..10
constexpr int Email = 262;     // text 35
} // namespace ClubField

// Byte offsets of the finish-queue record (kind 16, 23 bytes).
namespace FinishQueueField {
constexpr int Stage = 5;       // 16-bit
constexpr int FinishNo = 7;    // byte
constexpr int Status = 8;      // byte
constexpr int Position = 9;    // 16-bit
constexpr int Time = 11;       // packed time
constexpr int RunId = 15;      // 32-bit
} // namespace FinishQueueField

namespace TeamVariantField {
constexpr int ClassId = 5;   // signed 16-bit
constexpr int Stage = 7;     // 16-bit
constexpr int TeamNo = 9;    // signed 16-bit
constexpr int Variant = 11;  // signed 32-bit
} // namespace TeamVariantField

namespace ClimbField {
constexpr int Stage = 5;     // 16-bit
constexpr int FromCode = 7;  // signed 16-bit
constexpr int ToCode = 9;    // signed 16-bit
constexpr int Climb = 11;    // signed 16-bit metres
} // namespace ClimbField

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

namespace EventField {
// Other parts of the program know several of these fields by other names;
// those names are noted beside the field so a search finds it here.

constexpr int EventName = 5;                                    // text 40
constexpr int StageDates(int s) { return 40 + 6 * s; }          // day, month, year: 3 x 16-bit
constexpr int StageRelay(int s) { return 215 + s; }             // boolean (also RelayStage)
constexpr int MapLockControls = 253;                            // map window setting, 1
constexpr int StageLocked(int s) { return 253 + s; }            // boolean: point objects locked on the map
constexpr int ShowAllControls = 274;                            // map: show all controls, 1
constexpr int ShowCodes = 275;                                  // map: show codes, 1
constexpr int StageZoom(int s) { return 273 + 6 * s; }          // real6
constexpr int StageScrollX(int s) { return 335 + 4 * s; }       // 32-bit
constexpr int StageScrollY(int s) { return 375 + 4 * s; }       // 32-bit
constexpr int StageMapCornerX(int s) { return 413 + 6 * s; }    // real6, mm
constexpr int StageMapCornerY(int s) { return 473 + 6 * s; }    // real6, mm
constexpr int StageTemplatePath(int s) { return 459 + 80 * s; } // text 79
constexpr int StageMapScale(int s) { return 1333 + 6 * s; }     // real6, thousands (15 = 1:15000)
constexpr int StartToMapDistance(int i) { return 1393 + 6 * i; } // real6, km, start point i 1..10
constexpr int AutoClimb = 1523;                                 // 16-bit
constexpr int AutoLength = 1525;                                // 16-bit
constexpr int CheckCodeDuplicity = 1527;                        // 16-bit
constexpr int BigCodes = 1575;                                  // boolean
constexpr int DescrBoxWidth = 1577;                             // real6, mm
constexpr int DescrBoxHeight = 1583;                            // real6, mm
constexpr int DescrEventName = 1591;                            // text 35
constexpr int DescrColorMode = 1637;                            // 0 black, 1 course colour
constexpr int DescrNarrowA = 1638;                              // boolean: column A 0.8 boxes wide
constexpr int DescrAllText = 1669;                              // boolean
constexpr int PrintWindowX1 = 1670;                             // real6 x4: x1 left, y1 top, x2 right, y2 bottom
constexpr int PrintWindowY1 = 1676;
constexpr int PrintWindowX2 = 1682;
constexpr int PrintWindowY2 = 1688;
constexpr int PrintZoom = 1694;                                 // real6, 1.0
constexpr int PrintOverlapX = 1700;                             // 16-bit mm
constexpr int PrintOverlapY = 1702;                             // 16-bit mm
constexpr int BmpResolution = 1704;                             // 16-bit dpi, 150
constexpr int DescrColorSymbols = 1706;                         // boolean
constexpr int PrintTemplate = 1707;                             // boolean, 1: print the map template
constexpr int TemplateRectX1 = 1708;                            // real6 x4, as the print window
constexpr int PlotterAdjustPoints = 1792;                       // 16-bit
constexpr int PlotterMoveBeforeX = 1794;                        // real6
constexpr int PlotterMoveBeforeY = 1800;
constexpr int PlotterMoveAfterX = 1806;
constexpr int PlotterMoveAfterY = 1812;
constexpr int ControlCentreDot = 1830;                          // boolean
constexpr int DotAfter689 = 1831;                               // boolean
constexpr int FixedLabels = 1832;                               // 16-bit
constexpr int ControlLineGap = 1834;                            // real6, mm (control-connection distance)
constexpr int ControlFontHeight = 1840;                         // real6, mm
constexpr int CourseFontHeight = 1846;                          // real6, mm
constexpr int CourseCircleDiameter = 1852;                      // real6, mm
constexpr int ControlCircleDiameter = 1870;                     // real6, mm
constexpr int PlotterFontOrientation = 1876;                    // 16-bit: 0 horizontal, 1 vertical
constexpr int CourseLineWidth = 1881;                           // real6, mm
constexpr int DxfSymbols(int k) { return 1977 + 2 * k; }        // 16-bit, k = 0..10
constexpr int CardWidth = 2003;                                 // 16-bit, mm
constexpr int CardHeight = 2005;
constexpr int CardShowFlags = 2007;                             // bit 1 numbers, bit 2 codes
constexpr int CardVertOrientation = 2009;
constexpr int CardHorzOrientation = 2011;
constexpr int CardFieldsPerRow = 2013;                          // 16-bit, 2-20 (also CardRowCount)
constexpr int CardFields = 2015;                                // 16-bit, 6-50 (also CardBoxCount)
constexpr int CardPages = 2017;                                 // 0 both sides, 1 front, 2 back
constexpr int CodeWithNumber = 2021;                            // boolean
constexpr int PlotterAdjustWithPen = 2022;                      // boolean
constexpr int BackgroundStages = 2023;                          // 16-bit, bit s = stage s
constexpr int DimmedMap = 2025;                                 // boolean
constexpr int CourseColor = 2026;                               // red, green, blue, 0
constexpr int LettersForNumbers = 2030;                         // letters instead of numbers
constexpr int FirstControlCode = 2032;                          // 16-bit
constexpr int StagePlaces = 2034;                               // text 99, "|" after each stage
constexpr int StageCourseSetters = 2134;                        // text 99
constexpr int ReportShowDate = 2234;
constexpr int ReportShowDayOfWeek = 2235;
constexpr int ReportShowPlace = 2236;
constexpr int ReportShowStageNo = 2237;
constexpr int ReportShowClub = 2238;
constexpr int DescrShowYear = 2239;
constexpr int DescrShowDay = 2240;
constexpr int DescrDayOfWeek = 2241;
constexpr int DescrShowPlace = 2242;
constexpr int DescrShowStageNo = 2243;
constexpr int ReportStageTitle = 2244;                          // text 10
constexpr int DescrStageTitle = 2255;                           // text 10
constexpr int ScoreControlNumbers = 2266;                       // boolean (numbers in free-order courses)
constexpr int ContourInterval = 2267;                           // metres
constexpr int ColumnPositions(int k) { return 2275 + 2 * k; }   // 16-bit, k = 0..12
// Clock times of stage s (hour, minute, second, hundredths), p = 1..10;
// p = 1 is the stage's zero time (also StageZeroTime).
constexpr int StageClockTime(int s, int p) { return 2356 + 40 * s + 4 * p; }
constexpr int StageZeroHour(int s) { return 2360 + 40 * s; }
constexpr int StageZeroMinute(int s) { return 2361 + 40 * s; }
constexpr int StageZeroSecond(int s) { return 2362 + 40 * s; }
constexpr int SavedStage = 2835;                                // 16-bit
constexpr int StageCount = 2837;                                // 16-bit, 1..10
constexpr int FeeNames(int p) { return 2832 + 21 * p; }         // text 20 (also FeeItemNames)
constexpr int FeeAmounts(int p) { return 3059 + 4 * p; }        // float (also FeeItemPrices)
constexpr int StartNoLength = 3122;                             // 1..8 (also StartNoWidth)
constexpr int StartNoType = 3125;                               // 16-bit (also StartNoPerCompetitor)
constexpr int TicketPrinterType = 3244;                         // also TicketPrinterKind
constexpr int TicketPrinterPort1 = 3245;                        // also TicketPort1
constexpr int TicketsPerPage = 3246;                            // 16-bit, 1-5
constexpr int PrintResultTickets = 3248;                        // 16-bit flag
constexpr int OldTicketVariant = 3250;                          // 16-bit, 0 or 1
constexpr int TicketSplitTimes = 3260;                          // 16-bit flag
constexpr int QueueEditRecalc = 3276;                           // boolean
constexpr int ReadoutQueueAction = 3277;                      // finish-queue action of a readout (also ReadECardMode)
constexpr int AskMultipleCards = 3278;                          // boolean: ask which run a card used twice belongs to
constexpr int ImportColumnsFirst = 3350;                        // 14 bytes: positions 1..14
constexpr int ReadoutPort1 = 3376;                              // also StationPort1
constexpr int ReadoutPort2 = 3377;                              // also StationPort2
constexpr int ReaderFlags = 3378;                               // byte: 1, 2, 4 switch stations 1-3 on
constexpr int ReadoutBaud2 = 3380;                              // also StationBaud2
constexpr int ReadoutBaud1 = 3381;                              // also StationBaud1
constexpr int CourseListShowCodes = 3404;                       // 16-bit
constexpr int ImportColumnsSecond = 3409;                       // 14 bytes: positions 15..28
// ImportColumns position 1..28.
constexpr int ImportColumns(int i) { return i <= 14 ? ImportColumnsFirst + i - 1 : ImportColumnsSecond + i - 15; }
constexpr int TicketPrinterOtherPort2 = 3423;                   // text 10 (also TicketPortName2)
constexpr int ReadoutPort3 = 3434;                              // also StationPort3
constexpr int ReadoutBaud3 = 3435;                              // also StationBaud3
constexpr int CheckTimeMinutes = 3504;                          // also CheckPunchMinutes
constexpr int StartTimeMinutes = 3505;                          // also StartPunchMinutes
constexpr int CheckCardCheckTime = 3506;                        // also CheckCheckPunch
constexpr int CheckCardStartTime = 3507;                        // also CheckStartPunch
constexpr int ReadStartFromCard = 3508;
constexpr int ReadFinishFromCard = 3509;
constexpr int SplitsSideBySide = 3510;                          // also SplitTimesBeside
constexpr int SiLogBackupDisk = 3511;                           // text 1 (also BackupDisk)
constexpr int SplitDisplaySeconds = 3513;                       // signed
constexpr int ElPunchType = 3514;                               // 0 none, 1 SPORTident, 2 EMIT (also PunchingSystem)
constexpr int RankingCoefficient = 3515;                        // hundredths
constexpr int PrintCompetitorName = 3516;                       // boolean
constexpr int OrganizerClub = 3517;                             // text 30
constexpr int EventClassLength = 3569;                          // also ClassNameWidth
constexpr int EventClubShortNameLength = 3570;                  // also ClubNameWidth
constexpr int EventNatCodeLength = 3571;                        // also NatCodeWidth
constexpr int DrawGroups = 3572;                                // also StartGroupCount
constexpr int FeeCount = 3573;                                  // also FeeItemCount
constexpr int CardRentPerClass = 3574;
constexpr int CardRentPerStage = 3575;
constexpr int CardRentFee = 3576;                               // float
constexpr int TimeFeeType = 3580;
constexpr int DefaultFeeType = 3581;                            // 1 early, 2 normal, 3 late, 4 in place
constexpr int EntryFeeEarly = 3582;                             // float
constexpr int EntryFeeNormal = 3586;
constexpr int EntryFeeLate = 3590;
constexpr int EntryFeeInPlace = 3594;
constexpr int MultiStageFeeMode = 3598;
constexpr int VisibleColumns = 3599;                            // 32-bit (also GridColumns)
constexpr int ImportLayoutName = 3604;                          // text 15
constexpr int ExportLayoutName = 3620;                          // text 15
constexpr int EventKind = 3636;                                 // 0 multistage, 1 series (also MultistageKind)
constexpr int FinalResults = 3637;                              // boolean, set by the report dialogs
constexpr int EventNameLength = 3638;                           // also NameWidth
constexpr int CreatedByVersion = 3639;                          // 16-bit
constexpr int TicketPrinterOtherPort1 = 3641;                   // text 10 (also TicketPortName1)
constexpr int TicketPrinterPort2 = 3652;                        // also TicketPort2
constexpr int TicketPrinterCount = 3653;
constexpr int LoopsAnyVariant = 3654;                           // boolean
constexpr int UseReportTemplate = 3655;                         // boolean, set by the report dialogs
constexpr int SaveReserved = 3657;                              // 0 on every save
constexpr int FinishControlCode = 3660;                         // 16-bit (the Emit finish control code)
constexpr int FirstNameFirst = 3662;                            // boolean
} // namespace EventField

} // namespace vesk
