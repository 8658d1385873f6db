#pragma once
// A class "H21" on a course of three controls with legs of 1, 0.5, 1 and
// 2 km (map scale 1:10 000), and runners with results and split records
// whose places are set as the result pass would set them. With tables the
// people side lives in the event's database, as in a real event.
#include "EventTables.h"
#include "ResultFixture.h"
#include "datastore/CompetitionTables.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/SplitPlaceFields.h"

namespace vesk::test {

// A minutes.seconds time packed.
inline TPackedTime T(double x)
{
    TPackedTime p;
    RealToPackedTime(p, x);
    return p;
}

class TAnalysisFixture : public TResultFixture {
public:
    explicit TAnalysisFixture(bool tables = false)
    {
        if (tables) {
            m_tables = std::make_unique<TEventTables>(folders->workFolder());
            club = event->AddClub(QStringLiteral("OLG"), QStringLiteral("OLG Zürich"));
        }
        SetStageMapScale(1, 10.0);
        event->AddPoint(1, 0, 0);
        event->AddPoint(51, 100, 0);
        event->AddPoint(52, 100, 50);
        event->AddPoint(53, 0, 50);
        event->AddPoint(21, 0, 250);
        analysisCourse = TCourseBuilder(QStringLiteral("B")).Codes({1, 51, 52, 53, 21}).Append();
        event->Edit(rkCourse, analysisCourse, [](quint8 *c) { SetU16(c, CourseField::ControlCount, 3); });
        h21 = Class(QStringLiteral("H21"));
        event->SetClassCourse(h21, 1, analysisCourse);
    }

    // A split record: time from the start, leg time, places (32000 none).
    void Split(qint32 run, int position, double abs, double leg, qint32 placeOnControl, qint32 placeOnLeg)
    {
        StoreSplitTime(1, run, position, abs, leg);
        FindRecord(rkSplit, SplitKey(1, run, position));
        ReadRecordInPlace(rkSplit);
        SetI32(SplitBuf, SplitField::PlaceOnControl, placeOnControl);
        SetI32(SplitBuf, SplitField::PlaceOnLeg, placeOnLeg);
        WriteRecordInPlace(rkSplit);
    }
    // Splits of all four positions: (abs, leg, place on control, place on leg).
    void Splits(qint32 run, std::initializer_list<std::array<double, 4>> rows)
    {
        int p = 0;
        for (const auto &row : rows)
            Split(run, ++p, row[0], row[1], qint32(row[2]), qint32(row[3]));
    }

    // A finished runner of H21 with a card whose punches are (code, time from
    // the start, 0 no time); start at `start`, finish `finish` after it.
    qint32 PunchedRun(const QString &name, qint32 card, const QList<std::pair<int, double>> &punches, double finish,
                      double start = 10.00)
    {
        const qint32 run = Runner(name, h21, finish);
        event->Edit(rkRun, run, [&](quint8 *r) {
            SetI32(r, RunField::CardNo, card);
            r[RunField::PunchCount] = quint8(punches.size());
            WritePackedTime(r, RunField::StartTime, T(start));
            WritePackedTime(r, RunField::FinishTime, T(AddTimes(start, finish)));
        });
        int i = 0;
        for (const auto &[code, t] : punches)
            AddPunchRecord(1, card, 0, ++i, code, t == 0 ? 0 : AddTimes(start, t));
        return run;
    }

    qint32 analysisCourse = 0;
    qint32 h21 = 0;

private:
    std::unique_ptr<TEventTables> m_tables;
};

} // namespace vesk::test
