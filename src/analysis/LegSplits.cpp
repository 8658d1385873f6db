/*
 * Lists the split times of one leg of a class, computes the map view around a leg, and manages the
 * runners' route lines. For the list, run numbers are collected first and then turned into
 * fixed-width rows, which callers take apart again by column. The functions work through the
 * shared record buffers and CurrentCourse, so a record has to be loaded before a helper reads its
 * buffer, and a second load of the same kind replaces the first. Route lines are chosen through
 * text lines that carry their record number at the end.
 */
#include "analysis/LegSplits.h"

#include "courses/CurrentCourse.h"
#include "courses/Kontroly.h"
#include "datastore/ClassRecord.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/DataV.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/LineFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/SplitFields.h"
#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "maps/LineDrawing.h"
#include "maps/MapLines.h"
#include "maps/MapUnits.h"

#include <algorithm>

namespace vesk {

// The margin of at least 10 mm keeps the box 20 mm wide and high even when both points coincide,
// so the zoom never divides by zero. Points (0, 0) and (200, 50) get margins of 20 and 10, a box
// of 240 x 70 mm. A window of 800 x 600 pixels at 0.25 mm covers 200 x 150 mm, and the smaller
// ratio, 200 / 240 = 0.83, is taken so that the whole box fits.
TLegBox LegBox(double xa, double ya, double xb, double yb, int w, int h, double mmPerPixel)
{
    const double x1 = std::min(xa, xb), x2 = std::max(xa, xb);
    const double y1 = std::min(ya, yb), y2 = std::max(ya, yb);
    const double mx = std::max(10.0, (x2 - x1) * 0.1);
    const double my = std::max(10.0, (y2 - y1) * 0.1);
    TLegBox box;
    box.Left = x1 - mx;
    box.Right = x2 + mx;
    box.Bottom = y1 - my;
    box.Top = y2 + my;
    box.Zoom = std::min(w * mmPerPixel / (box.Right - box.Left), h * mmPerPixel / (box.Top - box.Bottom));
    return box;
}

bool LegBoxOfObjects(int a, int b, int w, int h, double mmPerPixel, TLegBox &box)
{
    TKeepBuffer keep(rkControl);
    if (!LoadControl(CurrentStage, a))
        return false;
    // Both objects are loaded into the same ControlBuf, so the position of a must be copied out
    // before b is loaded.
    const double xa = GetReal(ControlBuf, ControlField::X), ya = GetReal(ControlBuf, ControlField::Y);
    if (!LoadControl(CurrentStage, b))
        return false;
    box = LegBox(xa, ya, GetReal(ControlBuf, ControlField::X), GetReal(ControlBuf, ControlField::Y), w, h,
                 mmPerPixel);
    return true;
}

// LegRowCompetitor and LegRowCountry cut the row at 46 and 51, which are the sums 6 + 40 and 6 +
// 40 + 5 of these widths. Change them together.
QString LegRowText(const QString &time, const QString &name, qint32 competitorId, const QString &country)
{
    return PadRightCut(time, 6) + PadRightCut(name, 40) + PadRightCut(QString::number(competitorId), 5)
        + PadRightCut(country, 3);
}

namespace {

// Works on the competitor that is in CompetitorBuf, so the caller loads it first. Without a club
// record the country is empty.
QString ClubCountryOfCompetitor()
{
    const int club = GetU16(CompetitorBuf, CompetitorField::ClubId);
    TKeepBuffer keep(rkClub);
    if (club <= 0 || !LoadRecordInPlace(rkClub, club))
        return QString();
    return GetText(ClubBuf, ClubField::Country, 3).trimmed();
}

// The class's course of CurrentStage into CurrentCourse; false without one.
bool LoadClassCourse(qint32 classId)
{
    // Only the class buffer is kept here. The course goes into the shared CurrentCourse, and
    // callers hold the course buffer themselves.
    TKeepBuffer keepClass(rkClass);
    if (classId <= 0 || !LoadRecordInPlace(rkClass, classId))
        return false;
    const int course = ClassCourseId(ClassBuf, CurrentStage);
    if (course <= 0)
        return false;
    LoadCourseById(0, true, course, 0, 0, 0, 1, false);
    // A course record without any position counts as no course.
    return CurrentCourse.Len > 0 || CurrentCourse.Codes[1] != 0;
}

// Takes the run that is in RunBuf. Both lists grow together, so the same index means the same run
// in each.
void AddLegRun(qint32 classId, QStringList &runIds, QStringList &countries)
{
    if (GetU16(RunBuf, RunField::ClassId) != classId)
        return;
    runIds << QString::number(GetRecordId(rkRun));
    TKeepBuffer keepCompetitor(rkCompetitor);
    LoadCompetitor(GetU16(RunBuf, RunField::CompetitorId), false);
    countries << ClubCountryOfCompetitor();
}

} // namespace

void CollectLegRuns(qint32 classId, bool routesOnly, QStringList &runIds, QStringList &countries)
{
    // Cleared before the class is checked, so an invalid class gives empty lists and not those of
    // an earlier call.
    runIds.clear();
    countries.clear();
    if (classId <= 0)
        return;
    TKeepBuffer keepRun(rkRun);
    TKeepBuffer keepCompetitor(rkCompetitor);
    TKeepBuffer keepClass(rkClass);
    TKeepBuffer keepCourse(rkCourse);
    if (routesOnly) {
        ProgressStart(QString(), int(RouteLegendList.size()));
        TProgressGuard progress;
        for (const QString &entry : std::as_const(RouteLegendList)) {
            const qint32 competitor = entry.left(5).trimmed().toInt();
            // The loaded run is compared with the legend's competitor and the current stage, so
            // that a run of somebody else or of another stage in RunBuf is not listed.
            if (!LoadCompetitor(competitor, true) || GetU16(RunBuf, RunField::CompetitorId) != competitor
                || GetU16(RunBuf, RunField::Stage) != CurrentStage)
                continue;
            AddLegRun(classId, runIds, countries);
        }
        return;
    }
    const qint32 last = LastRecordNo(rkRun);
    ProgressStart(QString(), last);
    TProgressGuard progress;
    for (qint32 r = 1; r <= last; ++r) {
        if (r % 64 == 0)
            ProgressStep(r);
        // Minutes from 31950 up do not count as a real time, which leaves out runs stored with a
        // no-time value such as 32000.
        if (!LoadRecordInPlace(rkRun, r) || IsRecordDeleted(rkRun) || GetU8(RunBuf, RunField::Runs) == 0
            || GetU16(RunBuf, RunField::Stage) != CurrentStage
            || ReadPackedTime(RunBuf, RunField::RunTime).Minutes >= 31950)
            continue;
        AddLegRun(classId, runIds, countries);
    }
}

// Run numbers without a record are skipped and the rows are sorted at the end, so a row's index
// says nothing about its place in runIds; the competitor is found through the row's own ID column.
QStringList LegRows(const QStringList &runIds, int leg)
{
    QStringList rows;
    TKeepBuffer keepRun(rkRun);
    TKeepBuffer keepCompetitor(rkCompetitor);
    TKeepBuffer keepSplit(rkSplit);
    for (const QString &id : runIds) {
        const qint32 run = id.toInt();
        if (run <= 0 || !LoadRecordInPlace(rkRun, run))
            continue;
        const qint32 competitor = GetU16(RunBuf, RunField::CompetitorId);
        QString name, country;
        if (LoadCompetitor(competitor, false)) {
            name = GetText(CompetitorBuf, CompetitorField::Name, 40);
            country = ClubCountryOfCompetitor();
        }
        // Six blanks keep the columns in place for a run without this split, and they sort before
        // digits.
        const QString time =
            LoadSplit(CurrentStage, run, leg) ? PackedTimeOrBlankText(ReadPackedTime(SplitBuf, SplitField::SplitTime))
                                              : Spaces(6);
        rows << LegRowText(time, name, competitor, country);
    }
    rows.sort();
    return rows;
}

// A course with 3 controls gives 1 to 4, the last being the leg to the finish. A class without a
// course gives an empty list.
QStringList LegNumbers(qint32 classId)
{
    QStringList numbers;
    TKeepBuffer keepCourse(rkCourse);
    if (!LoadClassCourse(classId))
        return numbers;
    // Splits are kept per punching position: map exchanges make no leg.
    for (int n = 1; n <= CurrentCourse.Controls + 1; ++n)
        numbers << QString::number(n);
    return numbers;
}

bool LegEnds(qint32 classId, int leg, int &from, int &to)
{
    TKeepBuffer keepCourse(rkCourse);
    // The order of the tests matters: CurrentCourse.Controls belongs to this class only after
    // LoadClassCourse has succeeded. The last test keeps the index inside ControlSequence.
    if (leg < 1 || !LoadClassCourse(classId) || leg > CurrentCourse.Controls + 1 || leg >= CoursePositionCount)
        return false;
    from = CurrentCourse.ControlSequence[size_t(leg - 1)];
    to = CurrentCourse.ControlSequence[size_t(leg)];
    return true;
}

// For p = 10 the row is 12 - 8 + 20 = 24 high, the columns are 30, 57, 47 and 180 wide, and the
// window is their sum plus 8, 322.
TLegGridGeometry LegGridGeometry(int p)
{
    TLegGridGeometry g;
    g.FontSize = p;
    g.RowHeight = nearestInt(p * 1.2) - 8 + 20;
    g.Widths[0] = nearestInt(p * 1.3) - 8 + 25;
    g.Widths[1] = nearestInt(p * 2.5) - 8 + 40;
    g.Widths[2] = nearestInt(p * 2.5) - 8 + 30;
    g.Widths[3] = (p - 8) * 17 + 146;
    g.WindowWidth = g.Widths[0] + g.Widths[1] + g.Widths[2] + g.Widths[3] + 8;
    return g;
}

// An entry holds the competitor in its first 5 characters and the colour number after them. Text
// that is no number reads as 0, and an entry with 0 is passed over in favour of a later one.
// competitorId must come without blanks, as the entry's part is trimmed before the comparison.
quint32 LegRowColour(const QString &competitorId, const QStringList &routeLegend)
{
    for (const QString &entry : routeLegend) {
        if (entry.left(5).trimmed() != competitorId)
            continue;
        const quint32 colour = entry.mid(5).trimmed().toUInt();
        if (colour != 0)
            return colour;
    }
    return 0xFFFFFF;
}

QStringList RouteSelectionLines(int classNameWidth, QList<qint32> &drawn)
{
    QStringList lines;
    drawn.clear();
    TKeepBuffer keepRun(rkRun);
    TKeepBuffer keepCompetitor(rkCompetitor);
    TKeepBuffer keepClass(rkClass);
    TKeepBuffer keepCourse(rkCourse);
    const qint32 last = LastRecordNo(rkLine);
    ProgressStart(QString(), last);
    TProgressGuard progress;
    for (qint32 r = 1; r <= last; ++r) {
        ProgressStep(r);
        if (!LoadRecordInPlace(rkLine, r) || IsRecordDeleted(rkLine))
            continue;
        const int runner = GetU16(LineBuf, LineField::RunnerId);
        // Lines without a runner are ordinary map lines and are not offered for the choice.
        if (runner == 0 || GetU16(LineBuf, LineField::Stage) != CurrentStage)
            continue;
        const bool shown = GetU16(LineBuf, LineField::DrawLine) == 1;
        if (!LoadCompetitor(runner, true) || GetU16(RunBuf, RunField::CompetitorId) != runner)
            continue;
        const int classId = GetU16(RunBuf, RunField::ClassId);
        QString className;
        if (classId > 0 && LoadRecordInPlace(rkClass, classId))
            className = GetText(ClassBuf, ClassField::Name, 30).trimmed();
        // The record number has to stay last and 5 wide, since RouteSelectionRecord reads it from
        // there. The leading columns make the sort group the lines by class, then by result and
        // name.
        lines << PadRightCut(className, classNameWidth) + QLatin1Char(' ')
                + PackedTimeOrBlankText(ReadPackedTime(RunBuf, RunField::RunTime)) + QLatin1Char(' ')
                + PadRightCut(GetText(CompetitorBuf, CompetitorField::Name, 40), 40) + PadLeft(QString::number(r), 5);
        if (shown)
            drawn << r;
    }
    lines.sort();
    return lines;
}

// Only records named in lines can change; an empty choice hides each listed route that is drawn.
int ApplyRouteSelection(const QStringList &lines, const QList<qint32> &chosen)
{
    int written = 0;
    for (const QString &line : lines) {
        const qint32 r = RouteSelectionRecord(line);
        if (r <= 0 || !LoadRecordInPlace(rkLine, r))
            continue;
        const bool want = chosen.contains(r);
        const quint16 drawn = GetU16(LineBuf, LineField::DrawLine);
        // Records already in the wanted state are not written. A DrawLine value other than 0 and 1
        // is left as it is.
        if ((drawn == 1 && !want) || (drawn == 0 && want)) {
            SetU16(LineBuf, LineField::DrawLine, want ? 1 : 0);
            WriteRecordInPlace(rkLine);
            ++written;
        }
    }
    return written;
}

int PrepareRunnersWay(qint32 course, qint32 &lineRecord, QString &courseName)
{
    // Set first, so that a refused course leaves 0 as the record number.
    lineRecord = 0;
    if (course <= 0 || !LoadRecordInPlace(rkCourse, course) || IsRecordDeleted(rkCourse))
        return 1;
    if (GetU8(CourseBuf, CourseField::Legs) >= 2)
        return 2;
    LoadCourseById(0, true, course, 0, 0, 0, 1, false);
    courseName = CurrentCourse.Name.trimmed();
    std::vector<QPointF> points;
    {
        TKeepBuffer keep(rkControl);
        // Runs from the start at 0 to the finish at Len + 1. A position whose object is missing is
        // left out, and the line then joins its neighbours directly.
        for (int p = 0; p <= std::min(CurrentCourse.Len + 1, CoursePositionCount - 1); ++p)
            if (LoadControl(CurrentStage, CurrentCourse.Codes[p]))
                points.emplace_back(GetReal(ControlBuf, ControlField::X), GetReal(ControlBuf, ControlField::Y));
    }
    TLinie line;
    line.StoreToBuffer();
    // The x values at offsets 0 and 12 and the y values at 6 and 18 all take the first point, so
    // the box starts out as that single point.
    if (!points.empty()) {
        for (int off : {0, 12})
            SetReal(LineBuf, LineField::Box + off, points.front().x());
        for (int off : {6, 18})
            SetReal(LineBuf, LineField::Box + off, points.front().y());
    }
    // The new record is appended and read back into the line before points are inserted, so that
    // they go to the stored line.
    AppendRecord(rkLine);
    line.LoadFromBuffer();
    for (const QPointF &p : points)
        line.InsertPoint(line.PointCount() + 1, true, p.x(), p.y());
    lineRecord = line.RecordNo();
    return 0;
}

} // namespace vesk
