#pragma once
// Byte offsets of the event settings record (kind 1): how a card read at the
// finish is checked and queued.
// The numbers only: most code includes datastore/fields/EventReadoutFields.h, whose
// names hold these values; include this header only where a constant
// expression is needed.

namespace vesk {

namespace EventOffset {
constexpr int QueueEditRecalc = 3276;                           // boolean
constexpr int ReadoutQueueAction = 3277;                      // finish-queue action of a readout (also ReadECardMode)
constexpr int AskMultipleCards = 3278;                          // boolean: ask which run a card used twice belongs to
constexpr int CheckTimeMinutes = 3504;                          // also CheckPunchMinutes
constexpr int StartTimeMinutes = 3505;                          // also StartPunchMinutes
constexpr int CheckCardCheckTime = 3506;                        // also CheckCheckPunch
constexpr int CheckCardStartTime = 3507;                        // also CheckStartPunch
constexpr int ReadStartFromCard = 3508;
constexpr int ReadFinishFromCard = 3509;
constexpr int SiLogBackupDisk = 3511;                           // text 1 (also BackupDisk)
constexpr int LoopsAnyVariant = 3654;                           // boolean
} // namespace EventOffset

} // namespace vesk
