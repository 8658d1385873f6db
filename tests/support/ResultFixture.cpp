/*
 * Stocks the test event and writes results straight into its records, so nothing has to be timed
 * or ranked first. SetUpEvent stores the club and course numbers that the other methods use, so it
 * has to run before them. Runner adds a competitor and hands over to Run, which can also give an
 * existing competitor a further run.
 */
#include "ResultFixture.h"

#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/EventColumnFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"

namespace vesk::test {

void TResultFixture::SetUpEvent()
{
    EventBuf[EventField::EventNameLength] = 25;
    EventBuf[EventField::EventClubShortNameLength] = 6;
    EventBuf[EventField::EventNatCodeLength] = 7;
    club = event->AddClub(QStringLiteral("OLG"), QStringLiteral("OLG Zürich"));
    // Gives point 1, then 31 to 42, then 100: the same codes, in the same order, as the course
    // below.
    for (int i = 0; i < 14; ++i)
        event->AddPoint(i == 0 ? 1 : i == 13 ? 100 : 30 + i);
    course = TCourseBuilder(QStringLiteral("A"))
                 .Codes({1, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 100})
                 .Length(5.2)
                 .Climb(150)
                 .Append();
    // The 14 codes less start and finish leave 12 controls.
    event->Edit(rkCourse, course, [](quint8 *c) { SetU16(c, CourseField::ControlCount, 12); });
}

qint32 TResultFixture::Class(const QString &name, double lastStart)
{
    const qint32 id = event->AddClass(name, course);
    event->Edit(rkClass, id, [&](quint8 *c) {
        SetReal(c, ClassField::LastStart(1), lastStart);
        SetU16(c, ClassField::StageSet, 0xFFFF);
    });
    return id;
}

qint32 TResultFixture::Runner(const QString &name, qint32 classId, double runTime, int stage)
{
    const qint32 c = event->AddCompetitor(name);
    event->Edit(rkCompetitor, c, [&](quint8 *r) { SetU16(r, CompetitorField::ClubId, quint16(club)); });
    lastCompetitor = c;
    return Run(c, classId, runTime, stage);
}

qint32 TResultFixture::Run(qint32 competitor, qint32 classId, double runTime, int stage)
{
    const qint32 run = event->AddRun(competitor, classId, 0, 0, 0, stage);
    event->Edit(rkRun, run, [&](quint8 *r) {
        TPackedTime t;
        RealToPackedTime(t, runTime);
        WritePackedTime(r, RunField::RunTime, t);
        r[RunField::Runs] = 1;
        WritePackedTime(r, RunField::TotalTime, NoTime);
        SetI32(r, RunField::Place, 32000);
        SetI32(r, RunField::TotalPlace, 32000);
        // The run time is already written, so t is free for the start, which lies well before the
        // fixture's clock at 120.00.
        RealToPackedTime(t, 10.0);
        WritePackedTime(r, RunField::StartTime, t);
    });
    return run;
}

} // namespace vesk::test
