#pragma once
// The course setter's text lists of the current stage: code sequences by
// class or by course, classes by course, who runs a leg or a control,
// classes by first control, the load of every control, and for relay
// classes the codes, lengths and climbs of every team and leg. Each goes
// through the report pipeline. Only the relay lists of lengths and climbs
// change data: they store the shortest and longest leg (lowest and highest
// climb) into the class's course.
#include "reportcore/ReportPipeline.h"

#include <QStringList>
#include <functional>
#include <memory>

namespace vesk {

class TKategorie;
class TTrate;

// mode 0 by classes, mode 1 by courses.
void ListCourseCodes(TReportKind kind, int mode);
void ListClassesByCourses(TReportKind kind);
void ListLegUsage(TReportKind kind);
void ListFirstControls(TReportKind kind);
void ListControlLoad(TReportKind kind);
void ListControlUsage(TReportKind kind);
void ListTeamCodes(TReportKind kind);
void ListTeamLengths(TReportKind kind);
void ListTeamClimbing(TReportKind kind);

// How often the control occurs in the single courses of the current stage.
int CountCourseUses(int code);
// How often it occurs in the courses of the classes; competitors receives
// the visits of their competitors.
int CountClassUses(int code, int &competitors);
// Whether the class can be listed as a relay class (a message when not).
bool CheckRelayClass(const TKategorie &cls, const TTrate *course);

} // namespace vesk
