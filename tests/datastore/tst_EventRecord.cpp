/*
 * Checks the event settings record, which lives as raw bytes in the global EventBuf: its defaults,
 * how it is saved alone and on a network, and the stage, title, map and clock functions that read
 * it. Several tests compare fixed offsets and byte patterns, so they pin the stored layout as well
 * as the values. CurrentStage and MapCalibration are reset before each test but EventBuf is not,
 * so a test that relies on its content has to clear or fill it first.
 */
#include "TestFolders.h"
#include "TestMain.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventCourseDrawingFields.h"
#include "datastore/fields/EventEntryFields.h"
#include "datastore/fields/EventFeeFields.h"
#include "datastore/fields/EventMapViewFields.h"
#include "datastore/fields/EventFields.h"
#include "datastore/fields/EventStationFields.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/TypedFile.h"
#include "datastore/fields/EventPrintFields.h"
#include "datastore/fields/EventReportFields.h"
#include "datastore/fields/EventTicketFields.h"
#include "foundation/Identity.h"
#include "foundation/TimeUtils.h"
#include "foundation/FoundationPorts.h"

#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <cmath>
#include <cstring>

using namespace vesk;
namespace F = EventField;

namespace {

// Copies the bytes, so a later change of EventBuf does not alter the result. There is no range
// check: off + len must stay within EventBufSize.
QByteArray At(int off, int len) { return QByteArray(reinterpret_cast<const char *>(EventBuf + off), len); }

} // namespace

// The folders object is created once with the test object and shared by the tests, which is why
// the two that save use different file names.
class TestEventRecord : public QObject {
    Q_OBJECT
    test::TestFolders folders;

private slots:
    // QTest calls this before each test function and each data row, so a stage or calibration set
    // by one test does not reach the next.
    void init()
    {
        CurrentStage = 1;
        MapCalibration = TMapCalibration();
    }

    void newEventDefaults()
    {
        // With a non-zero pattern underneath, any byte that ClearEventRecord fails to set shows up
        // in the checks for zero below.
        std::memset(EventBuf, 0xAB, EventBufSize); // what a previous event left
        ClearEventRecord();
        // A six-byte real with the exponent first: 0x84 is 132, less the bias 129 gives 2^3, and
        // the last byte 0x70 adds 0x70 / 0x80 = 0.875 to the implied 1, so 1.875 * 8 = 15.
        QCOMPARE(At(1333 + 6, 6), QByteArray::fromHex("840000000070")); // map scale 15.0
        // A text is stored as a length byte followed by its characters. The literal is split
        // because F is a hex digit and would otherwise be read as part of the \x escape.
        QCOMPARE(At(2853, 6), QByteArray("\x05" "Fee 1", 6));
        QCOMPARE(GetText(EventBuf, F::FeeNames(10), 20), QStringLiteral("Fee 10"));
        QCOMPARE(GetFloat(EventBuf, F::EntryFeeEarly), 80.0f);
        QCOMPARE(GetFloat(EventBuf, F::EntryFeeNormal), 100.0f);
        QCOMPARE(GetFloat(EventBuf, F::EntryFeeLate), 150.0f);
        QCOMPARE(GetFloat(EventBuf, F::EntryFeeInPlace), 200.0f);
        // Read as little-endian this is 0x42A00000, the float 1.25 * 2^6 = 80, which fixes the
        // byte order as well as the amount.
        QCOMPARE(At(3582, 4), QByteArray::fromHex("0000a042"));
        QCOMPARE(GetU16(EventBuf, 2837), quint16(1));
        QCOMPARE(StageCount(), 1);
        // Taken from the same clock port the program uses, so the expected date follows a replaced
        // clock too.
        const QDate today = FoundationPorts.ClockNow().date();
        for (int s = 1; s <= 10; ++s) {
            QCOMPARE(StageDate(s), today);
            QCOMPARE(StageMapScale(s), 15.0);
            QCOMPARE(GetReal(EventBuf, F::StageZoom(s)), 1.0);
            QCOMPARE(StageZeroHour(s) + StageZeroMinute(s), 0);
            QVERIFY(!StageRelay(s));
        }
        // untouched bytes are zero, not left from before
        QCOMPARE(At(3664, 400), QByteArray(400, '\0'));
        QCOMPARE(EventBuf[3548], quint8(0));
        QCOMPARE(GetText(EventBuf, F::TicketPrinterOtherPort1, 10), QStringLiteral("\\\\.\\COM18"));
        QCOMPARE(GetText(EventBuf, F::ReportStageTitle, 10), QStringLiteral("stage."));
        // The low 31 bits are set and the top bit is clear.
        QCOMPARE(GetU32(EventBuf, F::VisibleColumns), 0x7FFFFFFFu);
        QCOMPARE(GetU16(EventBuf, F::CreatedByVersion), ProgramVersion);
        QCOMPARE(GetI16(EventBuf, 1969), qint16(-1000));
        QCOMPARE(GetU16(EventBuf, F::DxfSymbols(10)), quint16(6110));
        QCOMPARE(At(F::CourseColor, 4), QByteArray::fromHex("ff00ff00"));
        QCOMPARE(EventBuf[F::LettersForNumbers], quint8(0));
        QCOMPARE(EventBuf[F::LettersForNumbers + 1], quint8(1));
        QCOMPARE(GetU16(EventBuf, F::CourseListShowCodes), quint16(1));
        QCOMPARE(EventBuf[F::ImportColumns(15)], quint8(46));
        QCOMPARE(EventBuf[F::SplitsSideBySide], quint8(16));
    }

    void saveWritesOneRecord()
    {
        ClearEventRecord();
        const QString path = folders.root() + "/ev.$VF";
        TTypedFile &file = RecordFile(rkEvent);
        file.Assign(path);
        file.Rewrite();
        // The save has to copy the current stage into the record by itself; the test does not
        // touch SavedStage and expects 3 there.
        CurrentStage = 3;
        // A non-zero value that must reach the file as 0, which shows that the save clears this
        // byte.
        EventBuf[F::SaveReserved] = 9;
        SaveEventRecord();
        SaveEventRecord(); // always record 1
        file.Close();
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Two saves still give the length of one record, so the second replaced the first and was
        // not appended.
        QCOMPARE(bytes.size(), EventBufSize);
        QCOMPARE(quint8(bytes[F::SavedStage]), quint8(3));
        QCOMPARE(quint8(bytes[F::SaveReserved]), quint8(0));
    }

    // Two computers on one event, each with the record it read: whichever
    // closes (writes) first, what each of them changed is in the file.
    void networkWritesKeepTheOtherComputersChanges_data()
    {
        QTest::addColumn<bool>("zeroTimeFirst");
        QTest::newRow("zero time written first") << true;
        QTest::newRow("station written first") << false;
    }
    void networkWritesKeepTheOtherComputersChanges()
    {
        QFETCH(bool, zeroTimeFirst);
        ClearEventRecord();
        const QString path = folders.root() + "/lan.$VF";
        TTypedFile &file = RecordFile(rkEvent);
        file.Assign(path);
        file.Rewrite();
        LanMode = true;
        // A failed QCOMPARE returns from the function at once, so the guard is what switches
        // network mode off again on that path.
        const auto lanOff = qScopeGuard([] { LanMode = false; });
        EventBuf[F::ElPunchType] = 0;
        SetU8(EventBuf, F::ReadoutPort1, 1);
        SaveEventRecord();
        // A deep copy, so both turns can start from the same bytes even though they share the one
        // EventBuf.
        QByteArray read(reinterpret_cast<const char *>(EventBuf), EventBufSize); // both computers read this
        const int hourAt = F::StageZeroHour(1);
        const auto zeroTime = [&] { EventBuf[hourAt] = 10; }; // computer A
        const auto station = [&] { // computer B
            EventBuf[F::ElPunchType] = 1;
            SetU8(EventBuf, F::ReadoutPort1, 3);
        };
        // Each turn plays one computer: it restores the record as first read, reports it with
        // EventRecordRead, changes its own fields and saves. EventRecordRead has to come before
        // the change, so that the bytes as read are known. When the zero time is written second,
        // its buffer still holds punch type 0 and port 1, and a plain overwrite would undo the
        // station's 1 and 3.
        for (int turn = 0; turn < 2; ++turn) {
            std::memcpy(EventBuf, read.constData(), EventBufSize);
            EventRecordRead();
            (turn == 0) == zeroTimeFirst ? zeroTime() : station();
            SaveEventRecord();
        }
        // Reloaded from the file, because EventBuf might still show just what the second computer
        // had in memory.
        QVERIFY(LoadRecord(rkEvent, 1));
        file.Close();
        QCOMPARE(int(EventBuf[hourAt]), 10);
        QCOMPARE(int(EventBuf[F::ElPunchType]), 1);
        QCOMPARE(int(EventBuf[F::ReadoutPort1]), 3);
    }

    void flagObject()
    {
        // A name is put in first so that the reset done by creating the flag can be seen.
        SetEventName(QStringLiteral("Old"));
        TFLAG flag;
        QCOMPARE(flag.Kind, qint32(rkEvent));
        QCOMPARE(EventName(), QString()); // creating resets the buffer
        SetEventName(QStringLiteral("Other"));
        // The flag still holds the empty record from its creation, so storing it replaces "Other"
        // with an empty name.
        flag.StoreToBuffer();
        QCOMPARE(EventName(), QString());
        // The length byte comes first, then the characters: 2, O, K.
        flag.Data[F::EventName] = 2;
        flag.Data[F::EventName + 1] = 'O';
        flag.Data[F::EventName + 2] = 'K';
        flag.StoreToBuffer();
        QCOMPARE(EventName(), QStringLiteral("OK"));
    }

    void mapAndWorld()
    {
        ClearEventRecord();
        double x = 0, y = 0;
        // With the default map scale of 15.0, 10 map units become 150 in the world.
        MapToWorld(x, y, 10, 0);
        QCOMPARE(x, 150.0);
        QCOMPARE(y, 0.0);
        // A point left of the origin must keep its sign; an angle worked out from y / x alone
        // would be the same as for x = 10.
        MapToWorld(x, y, -10, 0);
        QCOMPARE(x, -150.0);
        MapToWorld(x, y, 0, -10); // vertical: no division by zero
        QVERIFY(std::abs(x) < 1e-9);
        QVERIFY(std::abs(y + 150) < 1e-9);

        // None of the five values is zero, so a term that one direction applies and the other
        // forgets spoils the round trip. No expected world point is needed: (-7, 12) just has to
        // come back within 1e-9.
        MapCalibration = {5, 5, 1000, 2000, 0.3};
        MapToWorld(x, y, -7, 12);
        double mx = 0, my = 0;
        WorldToMap(mx, my, x, y);
        QVERIFY(std::abs(mx + 7) < 1e-9);
        QVERIFY(std::abs(my - 12) < 1e-9);
    }

    void lineAngles()
    {
        // The first four numbers are the ends of one line, the last four those of the other. The
        // lines need not meet, and the direction counts: in the third case the first line points
        // down, at -90 degrees, and the second along x, at 0, giving 90.
        QVERIFY(std::abs(LineAngleDifference(0, 0, 1, 0, 0, 0, 1, 1) - M_PI / 4) < 1e-12);
        QVERIFY(std::abs(LineAngleDifference(0, 0, 1, 0, 2, 2, 2, 5) - M_PI / 2) < 1e-12);
        QVERIFY(std::abs(LineAngleDifference(3, 3, 3, 1, 0, 0, 1, 0) - M_PI / 2) < 1e-12);
    }

    void stageTexts()
    {
        TStageTexts t;
        SplitStageTexts(t, QStringLiteral("Brno|Praha|"));
        QCOMPARE(t[1], QStringLiteral("Brno"));
        QCOMPARE(t[2], QStringLiteral("Praha"));
        for (int n = 3; n <= 10; ++n)
            QVERIFY(t[n].isEmpty());
        // A text counts only when a bar closes it. The array is reused on purpose: Brno and Praha
        // from the split before must be gone.
        SplitStageTexts(t, QStringLiteral("no bars"));
        for (int n = 1; n <= 10; ++n)
            QVERIFY(t[n].isEmpty());
        // 50 characters are cut to the limit of 40 for one stage.
        SplitStageTexts(t, QString(50, 'x') + "|");
        QCOMPARE(t[1].size(), 40);
        QString joined;
        JoinStageTexts(TStageTexts(), joined);
        // Each of the ten texts is followed by a bar, the last one too, so ten empty texts give
        // ten bars.
        QCOMPARE(joined, QString(10, '|'));
    }

    void stageAndTitleTexts()
    {
        ClearEventRecord();
        // The date and time functions called without a stage number take this one.
        CurrentStage = 2;
        SetStageDate(2, QDate(2025, 3, 5));
        SetStageZeroTime(2, 9, 5, 0);
        QCOMPARE(StageDateIsoText(), QStringLiteral("2025-03-05"));
        QCOMPARE(StageStartTimeText(), QStringLiteral("09:05"));
        QCOMPARE(StageDateText(2), QStringLiteral("Wednesday 5.3.2025"));
        SetEventName(QStringLiteral("Cup"));
        SetText(EventBuf, F::StagePlaces, 99, QStringLiteral("Brno|Praha|"));
        SetText(EventBuf, F::OrganizerClub, 30, QStringLiteral("SKOB"));
        EventBuf[F::ReportShowStageNo] = 1;
        // The stage number runs straight into the default stage title "stage.", and Praha is
        // picked as the second of the stage places. Date, place and club appear without being
        // switched on here, so their flags are set by the defaults.
        QCOMPARE(EventReportTitle(), QStringLiteral("Cup 2stage.|Wednesday 5.3.2025 Praha SKOB"));
        EventBuf[F::ReportShowStageNo] = 0;
        // The show flags are single bytes in a row, so the loop depends on the date flag coming
        // first and the club flag last in the layout.
        for (int off = F::ReportShowDate; off <= F::ReportShowClub; ++off)
            EventBuf[off] = 0;
        QCOMPARE(EventReportTitle(), QStringLiteral("Cup"));
        QCOMPARE(PunchingSystemName(2), QStringLiteral("EMIT"));
        QCOMPARE(PunchingSystemName(1), QStringLiteral("SPORTident"));
    }

    void raceClockUsesStageZero()
    {
        InitRecordLayouts();
        ClearEventRecord();
        SetStageZeroTime(1, 10, 30, 0);
        int h = 0, m = 0;
        // The port fills both numbers by reference. Stage 1 is current after init, so the time
        // just stored for it has to come back.
        FoundationPorts.RaceZeroTime(h, m);
        QCOMPARE(h, 10);
        QCOMPARE(m, 30);
    }
};
VESK_TEST(TestEventRecord)
#include "tst_EventRecord.moc"
