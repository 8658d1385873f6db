#pragma once
// What the relay variants editor and the combined legs editor do with a
// cell, apart from their windows: the variant of each relay team of a class,
// and for a combined relay class the course and the source leg of each of
// its legs in the current stage.
#include <QString>
#include <QtGlobal>

namespace vesk {

// Relay variants (whether a class has any: ClassHasVariants of
// RelayTeams.h). Relay teams of the class (its number of competitors).
int ClassTeamCount(qint32 classId);
// Columns 1 name, 2 team number of the variant record, 3 start number,
// 4 variant; 3 and 4 are empty for a team without a variant record.
QString TeamVariantCell(qint32 classId, int team, int col);
// Stores a typed variant: 1 .. the course's number of variants, refused
// with a message otherwise; nothing for a team without a variant record.
// True when it was written.
bool SetTeamVariant(qint32 classId, int team, const QString &text);

// Combined legs of CurrentStage.
int CombinedLegCount(qint32 classId);
// Columns 1 class name, 2 leg number, 3 course name (empty for none),
// 4 source leg.
QString CombinedLegCell(qint32 classId, int leg, int col);
// The course of a combined leg; the class then runs no single course in
// the stage. A course whose record number does not fit the field's byte is
// refused with a message.
bool SetCombinedCourse(qint32 classId, int leg, qint32 courseId);
// The leg of that course that the combined leg runs: 1 .. its legs.
bool SetCombinedSourceLeg(qint32 classId, int leg, const QString &text);
// Closing the editor: false when the user wants to correct an unused leg;
// answering No drops the class's combined legs of the stage.
bool CombinedLegsMayClose(qint32 classId);

} // namespace vesk
