/*
 * Builds a complete small event in a temporary data folder and swaps the global ticket hooks for
 * ones that answer from the fixture's own values; the destructor puts the old hooks back and
 * empties the ticket buffers. The constructor's order matters: controls come before the course,
 * the course before the class, the club before the competitors that refer to it, and the class
 * rank lists last, once run times are stored. The recording drawer stands in for a printer and
 * keeps its calls in order for comparison.
 */
#pragma once
// A small event for ticket tests: one class on the course 31-35, a club, two
// competitors with runs, punches and splits of the first, and hooks that give
// best leg times and the class leaders.
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "datastore/CompetitionTables.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "epunch/CardLog.h"
#include "epunch/Tickets.h"
#include "results/ClassRankLists.h"

#include <QMap>
#include <functional>
#include <memory>

namespace vesk::test {

// t is written as minutes.seconds, not as a decimal fraction: 12.24 is 12 min 24 s. Only the
// buffer changes; the caller still has to write the record.
inline void SetRunTime(quint8 *run, int off, double t)
{
    TPackedTime p;
    RealToPackedTime(p, t);
    WritePackedTime(run, off, p);
}

struct TTicketEvent {
    // Declared before Ev, so the folder exists when the event is created in it and is removed only
    // after the event is destroyed.
    std::unique_ptr<TestFolders> Folders = std::make_unique<TestFolders>();
    std::unique_ptr<TFixtureEvent> Ev;
    qint32 Course = 0, Class = 0, Club = 0, Comp = 0, Run = 0, Comp2 = 0, Run2 = 0;
    QMap<int, double> Best; // by course position
    TTicketHooks OldHooks;

    TTicketEvent()
    {
        Ev = std::make_unique<TFixtureEvent>(Folders->dataRoot());
        SetEventName(QStringLiteral("Test Cup"));
        SetStageDate(1, QDate(2024, 5, 10));
        SetStageZeroTime(1, 10, 0, 0);
        SetTicketPrinterKind(0);
        SetTicketSplitTimes(true);
        SetTicketsPerPage(1);
        SetPrintResultTickets(true);
        SetTicketPrinterCount(2);
        for (int code : {1, 31, 32, 33, 34, 35, 21})
            Ev->AddPoint(code);
        TCourseBuilder b(QStringLiteral("A"));
        b.Codes({1, 31, 32, 33, 34, 35, 21});
        Course = b.Append();
        Class = Ev->AddClass(QStringLiteral("H21"), Course);
        ClearRecord(rkClub);
        SetText(ClubBuf, ClubField::ShortName, 10, QStringLiteral("ABC"));
        SetText(ClubBuf, ClubField::Name, 40, QStringLiteral("Klub ABC"));
        AppendRecord(rkClub);
        // Read before AddCompetitor() is called, because that method stores Club in each
        // competitor's record.
        Club = GetRecordId(rkClub);
        Comp = AddCompetitor(QStringLiteral("Žluťoučký Kůň"));
        Comp2 = AddCompetitor(QStringLiteral("Second Runner"));
        Run = Ev->AddRun(Comp, Class);
        Run2 = Ev->AddRun(Comp2, Class);
        // Start 5:00; 31 at 8:00, 32 at 12:24, 33 at 14:00, 34 at 20:00; 35 missed; finish 22:00.
        SetupRun(Run, 12345, 5.00, 22.00, 17.00);
        SetupRun(Run2, 777, 5.00, 20.00, 15.00);
        const double punch[] = {8.00, 12.24, 14.00, 20.00};
        // Each leg is the punch minus the one before in minutes and seconds: 14.00 - 12.24 = 1.36.
        // Against Best, 3.00 to 2.30 is 180 s to 150 s, hence 20 % over.
        const double leg[] = {3.00, 4.24, 1.36, 6.00};
        for (int i = 0; i < 4; ++i) {
            AddPunchRecord(1, 12345, 0, i + 1, 31 + i, punch[i]);
            // The split counts from the start, so the second one is 12.24 - 5.00 = 7.24.
            StoreSplitTime(1, Run, i + 1, SubtractTimes(punch[i], 5.00), leg[i]);
        }
        // 20 %, 120 %, 60 % and a leg faster than the best.
        Best = {{1, 2.30}, {2, 2.00}, {3, 1.00}, {4, 7.00}};
        TTicketHooks h;
        // The hooks capture this, so they must not stay installed after the fixture is gone. A
        // position without an entry in Best, such as the missed control 35, gives 0.0.
        h.ClassBestSplit = [this](const quint8 *, int position) { return Best.value(position, 0.0); };
        h.ClassLeaders = [this](const quint8 *, int count) {
            // Run2 leads with 15.00 against 17.00. mid() cuts the list to count, and a count above
            // two simply gives both.
            QList<qint32> runs{Run2, Run};
            return runs.mid(0, count);
        };
        OldHooks = SetTicketHooks(h);
        // Places in the class: the second runner first.
        BuildClassRankLists();
    }
    ~TTicketEvent()
    {
        SetTicketHooks(OldHooks);
        FreeClassRankLists();
        // The buffers are global, one for each of the two printers set in the constructor; tickets
        // left in them would reach the next test.
        for (int c : {1, 2}) {
            DeleteTicketBuffer(c);
            TicketBufferCount[c] = 0;
        }
    }
    qint32 AddCompetitor(const QString &name)
    {
        const qint32 id = Ev->AddCompetitor(name);
        LoadRecordInPlace(rkCompetitor, id);
        SetU16(CompetitorBuf, CompetitorField::ClubId, quint16(Club));
        SetText(CompetitorBuf, CompetitorField::NatCode, 10, QStringLiteral("ABC8001"));
        WriteRecordInPlace(rkCompetitor);
        return id;
    }
    // Works through the shared RunBuf: load, change, write back. Whatever run was loaded there
    // before is replaced.
    void SetupRun(qint32 run, qint32 card, double start, double finish, double time)
    {
        LoadRecordInPlace(rkRun, run);
        SetI32(RunBuf, RunField::CardNo, card);
        SetRunTime(RunBuf, RunField::StartTime, start);
        SetRunTime(RunBuf, RunField::FinishTime, finish);
        SetRunTime(RunBuf, RunField::RunTime, time);
        SetRunTime(RunBuf, RunField::CheckTime, 3.00);
        WriteRecordInPlace(rkRun);
    }
};

// Records what reaches the printer instead of printing it.
class TRecordingDrawer : public TTicketDrawer {
public:
    QStringList Calls;
    QList<TTicketSheet> Sheets;
    std::function<void()> DuringDraw;
    void BeginJob() override { Calls << "begin"; }
    void DrawSheet(const TTicketSheet &sheet) override
    {
        // A set Error returns before anything is noted, so a failing job shows begin, page and end
        // in Calls but no draw.
        if (!Error.isEmpty())
            return;
        Calls << "draw";
        Sheets << sheet;
        // Called after the sheet is stored, so the callback already finds it in Sheets.
        if (DuringDraw)
            DuringDraw();
    }
    void NewPage() override { Calls << "page"; }
    void EndJob() override { Calls << "end"; }
    // A printer that does not print: draws nothing while Error is set.
    QString Error;
    QString JobError() const override { return Error; }
    QString PrinterName() const override { return QStringLiteral("Roll"); }
};

} // namespace vesk::test
