#pragma once
// Field offsets of the event settings record (kind 1): how a card read at the
// finish is checked and queued.
// The names are defined in EventReadoutFields.cpp from the numbers of
// datastore/offsets/EventReadoutOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace EventField {
extern const int QueueEditRecalc;                           // boolean
extern const int ReadoutQueueAction;                      // finish-queue action of a readout (also ReadECardMode)
extern const int AskMultipleCards;                          // boolean: ask which run a card used twice belongs to
extern const int CheckTimeMinutes;                          // also CheckPunchMinutes
extern const int StartTimeMinutes;                          // also StartPunchMinutes
extern const int CheckCardCheckTime;                        // also CheckCheckPunch
extern const int CheckCardStartTime;                        // also CheckStartPunch
extern const int ReadStartFromCard;
extern const int ReadFinishFromCard;
extern const int SiLogBackupDisk;                           // text 1 (also BackupDisk)
extern const int LoopsAnyVariant;                           // boolean
} // namespace EventField

} // namespace vesk
