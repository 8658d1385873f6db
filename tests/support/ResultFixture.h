#pragma once
// A one-stage event with runs whose results are set, for the list tests:
// stage zero at 10:00 and the clock at 12:00, so the race time is 120.00.
#include "FixtureEvent.h"
#include "ScopedPort.h"
#include "TestFolders.h"
#include "datastore/ClassRecord.h"
#include "datastore/EventRecord.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "foundation/TimeUtils.h"
#include "platform/CodePage.h"
#include "reportcore/ReportCore.h"
#include "foundation/FoundationPorts.h"

#include <QLocale>
#include <QTimeZone>
#include <memory>
#include <optional>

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
        m_clock.emplace(FoundationPorts.ClockNow,
                        [] { return QDateTime(QDate(2026, 6, 1), QTime(12, 0), QTimeZone::utc()); });
        ReportOptions = TReportOptions();
        SetUpEvent();
    }
    ~TResultFixture()
    {
        m_clock.reset();
        ReportOptions = TReportOptions();
        ReportLayout = TReportLayout();
        event.reset();
        folders.reset();
    }

    qint32 Class(const QString &name, double lastStart = 60.0);
    // A competitor of the club with a run of the stage and its result
    // (minutes.seconds or a state); the run's number.
    qint32 Runner(const QString &name, qint32 classId, double runTime, int stage = 1);
    qint32 Run(qint32 competitor, qint32 classId, double runTime, int stage = 1);

    std::unique_ptr<TestFolders> folders;
    std::unique_ptr<TFixtureEvent> event;
    qint32 club = 0;
    qint32 course = 0;
    qint32 lastCompetitor = 0;

private:
    // The club, the controls and course A, and the list widths.
    void SetUpEvent();

    std::optional<TScopedPort<decltype(FoundationPorts.ClockNow)>> m_clock;
};

} // namespace vesk::test
