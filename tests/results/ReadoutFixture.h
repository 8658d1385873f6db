#pragma once
// A fixture event for the readout tests: controls of the stage, courses
// built from codes, classes and runs, and readouts made of codes and times.
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "courses/CurrentCourse.h"
#include "courses/Kontroly.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/ControlPunchFields.h"
#include "datastore/fields/EventReadoutFields.h"
#include "datastore/fields/EventStationFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "results/CardReadout.h"
#include "results/PunchCheck.h"
#include "datastore/PackedTime.h"
#include "foundation/Desktop.h"
#include "foundation/Folders.h"
#include "foundation/Lang.h"

#include <QDir>
#include <QFile>

#include <QList>
#include <memory>

namespace vesk::test {

inline QList<int> DefaultControls() { return {31, 32, 33, 34, 35}; }

class TReadoutEvent {
public:
    explicit TReadoutEvent(const QString &folder, int stages = 1)
        : ev(std::make_unique<TFixtureEvent>(folder, stages))
    {
        RegisterControlRecord();
        EventBuf[EventField::ElPunchType] = 1;
        EventBuf[EventField::ReadFinishFromCard] = 0;
        EventBuf[EventField::CheckCardCheckTime] = 0;
        SetStageZeroTime(1, 10, 0, 0);
        for (int s = 1; s <= stages; ++s)
            for (int code = 31; code <= 40; ++code)
                ev->AddPoint(code, 0, 0, s);
        ev->AddPoint(1);
        ev->AddPoint(21);
        // Sounds of a program folder of our own, played into Sounds.
        qputenv("VESK_PROGRAM_FOLDER", (folder + QStringLiteral("/program")).toUtf8());
        const QString sounds = GetLanguageFolder(GetSoundsFolder());
        QDir().mkpath(sounds);
        for (const char *name : {"unknown_card.wav", "no_check.wav"}) {
            QFile f(sounds + QLatin1Char('/') + QLatin1String(name));
            f.open(QIODevice::WriteOnly);
        }
        SetSoundPlayer([this](const QString &file, bool) { Sounds << file; });
    }
    ~TReadoutEvent()
    {
        SetSoundPlayer({});
        qputenv("VESK_PROGRAM_FOLDER", TestFolders::programFolder().toUtf8());
    }

    // A course S, codes..., F of the current stage; its record number.
    qint32 Course(const QList<int> &codes, const std::function<void(TCourseBuilder &)> &edit = {},
                  const QString &name = QStringLiteral("C"))
    {
        TCourseBuilder b(name);
        QList<int> all{1};
        all << codes << 21;
        b.Codes(all).Stage(CurrentStage);
        if (edit)
            edit(b);
        return b.Append();
    }

    // A competitor with a run of the class in the stage; the run's ID.
    qint32 Runner(qint32 classId, qint32 card, double start = 0.0, int cardUse = 0, const QString &name = "Runner")
    {
        const qint32 comp = ev->AddCompetitor(name);
        const qint32 run = ev->AddRun(comp, classId);
        LoadRecordInPlace(rkRun, run);
        SetI32(RunBuf, RunField::CardNo, card);
        RunBuf[RunField::CardUse] = quint8(cardUse);
        tablesupport::SetTime(RunBuf, RunField::StartTime, start);
        for (int off : {RunField::CheckTime, RunField::FinishTime, RunField::RunTime})
            WritePackedTime(RunBuf, off, NoTime);
        WriteRecordInPlace(rkRun);
        return run;
    }

    void SetControl(int code, int offset, int value)
    {
        LoadControl(CurrentStage, code);
        if (offset == ControlField::ECode)
            SetU16(ControlBuf, offset, quint16(value));
        else
            ControlBuf[offset] = quint8(value);
        WriteRecordInPlace(rkControl);
    }

    std::unique_ptr<TFixtureEvent> ev;
    QStringList Sounds;
};

// A readout of the codes punched one minute apart from minute 1.
inline TCardReadout Readout(qint32 card, const QList<int> &codes, double finish = 30.0, double start = 0.0,
                            double check = 32000.0)
{
    TCardReadout r;
    r.CardNo = card;
    r.HourMode = 24;
    r.PunchCount = int(codes.size());
    for (int i = 0; i < codes.size(); ++i)
        r.Punches[size_t(i + 1)] = TCardPunch{codes[i], double(i + 1)};
    r.Finish.Time = finish;
    r.Start.Time = start;
    r.Check.Time = check;
    return r;
}

// The check arrays filled with the codes as card punches.
inline void PutCardCodes(const QList<int> &codes)
{
    ClearCheckArrays();
    for (int i = 0; i < codes.size(); ++i) {
        CheckArrays.CardCode[size_t(i + 1)] = codes[i];
        CheckArrays.CardPunchTime[size_t(i + 1)] = i + 1;
    }
}

} // namespace vesk::test
