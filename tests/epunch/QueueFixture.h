#pragma once
// Card logs written by a test: readouts of the fixture's course as the
// station driver logs them (clock times of a stage starting at 10:00).
#include "../results/ReadoutFixture.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/FinishTable.h"
#include "datastore/fields/FinishQueueFields.h"
#include "epunch/CardLog.h"
#include "epunch/FinishQueue.h"
#include "epunch/EpunchPorts.h"

#include <QDir>
#include <QFile>

namespace vesk::test {

// The readout event with a class H21 on the default course, its event files
// in an emptied data folder, unknown cards left unassigned.
inline std::unique_ptr<TReadoutEvent> QueueEvent(const TestFolders &folders, qint32 &classId)
{
    auto fx = std::make_unique<TReadoutEvent>(folders.root());
    classId = fx->ev->AddClass("H21", fx->Course(DefaultControls()));
    QDir().mkpath(folders.dataRoot());
    EventBasePath = folders.dataRoot() + "/Ev";
    for (const QString &f : QDir(folders.dataRoot()).entryList(QDir::Files))
        QFile::remove(folders.dataRoot() + "/" + f);
    EpunchPorts.FindCompetitorForCard = {};
    return fx;
}

// A SportIdent readout punched at 10:01, 10:02, ... finishing at 10:finish.
inline TCardReadout LoggedCard(qint32 card, const QList<int> &codes, int finishMinute = 30)
{
    TCardReadout r;
    InitReadoutRecord(r);
    r.CardNo = card;
    r.HourMode = 24;
    r.StartClock = TClockTime{10, 0, 0, 0};
    r.FinishClock = TClockTime{10, quint8(finishMinute), 0, 0};
    r.PunchCount = int(codes.size());
    for (int i = 0; i < codes.size(); ++i) {
        r.Punches[size_t(i + 1)].Code = codes[i];
        r.PunchClocks[size_t(i + 1)] = TClockTime{10, quint8(i + 1), 0, 0};
    }
    return r;
}

inline QByteArray LogLine(qint32 card, const QList<int> &codes = DefaultControls(), int finishMinute = 30)
{
    return CardLogLineBytes(LoggedCard(card, codes, finishMinute), sysSportIdent,
                            QDateTime(QDate(2026, 5, 1), QTime(12, 0, 0)));
}

// The readout as a desk gets it back from the log line.
inline TCardReadout ReadBack(qint32 card, const QList<int> &codes = DefaultControls(), int finishMinute = 30)
{
    TCardReadout r;
    ParseCardLogLine(QString::fromLatin1(LogLine(card, codes, finishMinute)).trimmed(), r, true, CardLogContextNow());
    return r;
}

inline void AppendBytes(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    f.open(QIODevice::Append);
    f.write(bytes);
}

// Rows of lane and status: position, run, time.
struct TRowValue {
    int Position;
    qint32 Run;
    double Time;
    bool operator==(const TRowValue &) const = default;
};
inline QList<TRowValue> RowValues(int lane = 1, int status = 0)
{
    QList<TRowValue> rows;
    for (int p = 1; p <= 200; ++p)
        if (FindFinishQueueEntry(CurrentStage, lane, status, p))
            rows.append({p, GetI32(FinishQueueBuf, FinishQueueField::RunId),
                         tablesupport::GetTime(FinishQueueBuf, FinishQueueField::Time)});
    return rows;
}

inline void AddRow(int position, qint32 run, double time, int status = 0, int lane = 1)
{
    AppendFinishQueueRow(lane, status, position, time, run);
}

inline double RunField(qint32 run, int offset)
{
    LoadRecordInPlace(rkRun, run);
    return tablesupport::GetTime(RunBuf, offset);
}

} // namespace vesk::test
