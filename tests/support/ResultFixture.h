#pragma once
// A one-stage event with runs whose results are set, for the list tests:
// stage zero at 10:00 and the clock at 12:00, so the race time is 120.00.
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "datastore/ClassRecord.h"
#include "datastore/EventRecord.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/offsets/ClassOffsets.h"
#include "datastore/offsets/CompetitorOffsets.h"
#include "datastore/offsets/CourseOffsets.h"
#include "datastore/offsets/EventOffsets.h"
#include "datastore/offsets/RunOffsets.h"
#include "foundation/TimeUtils.h"
#include "platform/CodePage.h"
#include "reportcore/ReportCore.h"
#include "foundation/FoundationPorts.h"

#include <QLocale>
#include <QTimeZone>
#include <memory>

namespace vesk::test {

class TResultFixture {
public:
    explicit TResultFixture(int stages = 1)
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        SetCodePageName(QStringLiteral("windows-1250"));
        folders = std::make_unique<TestFolders>();
        event = std::make_unique<TFixtureEvent>(folders->root(), stages);
        SetStageZeroTime(1, 10, 0, 0);
        m_clock = FoundationPorts.ClockNow;
        FoundationPorts.ClockNow = [] { return QDateTime(QDate(2026, 6, 1), QTime(12, 0), QTimeZone::utc()); };
        ReportOptions = TReportOptions();
        EventBuf[EventField::EventNameLength] = 25;
        EventBuf[EventField::EventClubShortNameLength] = 6;
        EventBuf[EventField::EventNatCodeLength] = 7;
        club = event->AddClub(QStringLiteral("OLG"), QStringLiteral("OLG Zürich"));
        for (int i = 0; i < 14; ++i)
            event->AddPoint(i == 0 ? 1 : i == 13 ? 100 : 30 + i);
        course = TCourseBuilder(QStringLiteral("A"))
                     .Codes({1, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 100})
                     .Length(5.2)
                     .Climb(150)
                     .Append();
        event->Edit(rkCourse, course, [](quint8 *c) { SetU16(c, CourseField::ControlCount, 12); });
    }
    ~TResultFixture()
    {
        FoundationPorts.ClockNow = m_clock;
        ReportOptions = TReportOptions();
        ReportLayout = TReportLayout();
        event.reset();
        folders.reset();
    }

    qint32 Class(const QString &name, double lastStart = 60.0)
    {
        const qint32 id = event->AddClass(name, course);
        event->Edit(rkClass, id, [&](quint8 *c) {
            SetReal(c, ClassField::LastStart(1), lastStart);
            SetU16(c, ClassField::StageSet, 0xFFFF);
        });
        return id;
    }
    // A competitor of the club with a run of the stage and its result
    // (minutes.seconds or a state); the run's number.
    qint32 Runner(const QString &name, qint32 classId, double runTime, int stage = 1)
    {
        const qint32 c = event->AddCompetitor(name);
        event->Edit(rkCompetitor, c, [&](quint8 *r) { SetU16(r, CompetitorField::ClubId, quint16(club)); });
        lastCompetitor = c;
        return Run(c, classId, runTime, stage);
    }
    qint32 Run(qint32 competitor, qint32 classId, double runTime, int stage = 1)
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
            RealToPackedTime(t, 10.0);
            WritePackedTime(r, RunField::StartTime, t);
        });
        return run;
    }

    std::unique_ptr<TestFolders> folders;
    std::unique_ptr<TFixtureEvent> event;
    qint32 club = 0;
    qint32 course = 0;
    qint32 lastCompetitor = 0;

private:
    std::function<QDateTime()> m_clock;
};

} // namespace vesk::test
