#pragma once
// Relay teams and their course variants: the team variant records of a
// class (kind 5, one per team or competitor number), numbering the relay
// teams by their first-leg start times, and drawing which variant of the
// class's course each number runs, for a whole class or for added teams.
#include <QtGlobal>

#include <functional>

namespace vesk {

class TKategorie;

// A class holds at most this many teams: the key of a variant record is
// class ID x 1000 + number.
constexpr int MaxTeamsInClass = 999;

// False (with the warning when showMessage is set) when a course was made by
// one of the older variant methods, whose variant numbers mean other orders.
bool CheckVariantsVersion(bool showMessage);
// Variant records 1..n for the class, n as its number of teams, the stage's
// drawn flag cleared, the class written back. A count above 999 is refused
// with a message and nothing changes (false).
bool CreateTeams(TKategorie &cls, int n);
// Numbers the relay teams of the class by their first-leg start times; the
// number of first-leg runs counted.
int NumberRelayTeams(qint32 classId);
// How many teams to add (0 = none).
int AskAddCount(qint32 classOrdinal);
bool UseEntryCounts();
bool ClassHasVariants(qint32 classOrdinal);
// Mode 1 draws the whole class, mode 2 the added teams.
void DrawVariants(qint32 classOrdinal, int mode, bool useEntryCounts);
void DrawVariantsForClass(int mode);
void DrawVariantsAllClasses();

} // namespace vesk
