#pragma once
// Byte offsets of the event settings record (kind 1, 4064 bytes);
// offsets count from the record start, the five-byte header included.

namespace vesk {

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
// The map output kind has no given place; it takes the 16-bit setting before
// the DXF table, whose default is 0 as the kind's is.
constexpr int MapOutputKind = 1967;                             // 16-bit: 1 plotter, 2 DXF, 3 printer, 4 BMP; 0 after an output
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
