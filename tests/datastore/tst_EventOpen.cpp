/*
 * Builds events on disk, ages or damages them, opens them with OpenEventData and checks the fault
 * it returns along with the state it leaves behind. In the first two tests the working files are
 * packed into the event file and then deleted, so the open has to start from the packed file.
 * Results are read through shared globals such as EventBuf, ControlBuf, CurrentStage and
 * EventFilesOpen, so what a test puts there before the open matters.
 */
#include "EventFileFixture.h"
#include "MessageRecorder.h"
#include "TestMain.h"
#include "datastore/EventFile.h"
#include "datastore/EventOpen.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassReportFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/EventFields.h"
#include "foundation/Errors.h"
#include "foundation/Identity.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace vesk;
using namespace vesk::test;

// Needed for the fault to travel through a QTest data column and QFETCH, which carry registered
// meta types.
Q_DECLARE_METATYPE(TEventOpenFault)

namespace {

// Stored in the data table as a plain int, because this enum is not declared as a meta type.
enum TDamage { dmEventFile, dmDatabase, dmNoSettings };

} // namespace

class TestEventOpen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InitRecordLayouts(); }

    // What a save or a backup cut short by a crash left beside the event
    // file goes when the event is opened; the event file stays as it was.
    void leftoversOfACrashedSaveGo()
    {
        EventFixture event(false);
        event.Create();
        // The packed event needs a settings record: the "no settings record" row further down
        // shows an open failing without one.
        ClearEventRecord();
        WriteRecord(rkEvent);
        PackEventFiles(event.base);
        DeleteEventFiles(event.base);
        const QString eventFile = EventFileName(event.base);
        QFile file(eventFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        // The same QFile object is opened again after the event is, and QFile refuses to open a
        // device that is still open.
        file.close();
        const QStringList leftovers{EventSaveTempName(event.base), event.base + BackupFileExt + ".saving",
                                    WorkFileName(event.base, 'Z') + ".undo"};
        for (const QString &name : leftovers) {
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("half a save");
        }
        QCOMPARE(OpenEventData(event.base, false), TEventOpenFault::None);
        for (const QString &name : leftovers)
            QVERIFY2(!QFileInfo::exists(name), qPrintable(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Comparing the bytes, not just the existence, shows that the clean-up did not rewrite the
        // event file.
        QCOMPARE(file.readAll(), saved);
    }

    // An event saved by an old version opens without a window: its control
    // and class get their stage sets, the settings its version, and the
    // stage it was saved in is current.
    void oldEventIsMigrated()
    {
        EventFixture event(false);
        event.Create();
        ClearEventRecord();
        SetU16(EventBuf, EventField::CreatedByVersion, 600);
        SetI16(EventBuf, EventField::SavedStage, 2);
        WriteRecord(rkEvent);
        ClearRecord(rkControl);
        SetU16(ControlBuf, ControlField::Stage, 3);
        SetU16(ControlBuf, ControlField::StageSet, 0);
        AppendRecord(rkControl);
        ClearRecord(rkClass);
        SetText(ClassBuf, ClassField::Name, 30, QStringLiteral("H21"));
        SetU16(ClassBuf, ClassField::StageSet, 0);
        AppendRecord(rkClass);
        PackEventFiles(event.base);
        DeleteEventFiles(event.base);
        DataVersion = 0;
        // Differs from the saved stage 2, so the check for 2 after the open passes only if the
        // stage was taken from the record.
        CurrentStage = 1;

        MessageRecorder boxes;
        QCOMPARE(OpenEventData(event.base, false), TEventOpenFault::None);
        QVERIFY(boxes.texts().isEmpty());
        QVERIFY(EventFilesOpen);
        QCOMPARE(EventBasePath, event.base);
        QCOMPARE(CurrentStage, 2);
        QCOMPARE(GetU16(EventBuf, EventField::CreatedByVersion), ProgramVersion);
        QVERIFY(LoadRecord(rkControl, 1));
        // Stage n is bit n - 1 of the set. The control was written with stage 3 and an empty set,
        // so it gets 1 << 2 = 4.
        QCOMPARE(GetU16(ControlBuf, ControlField::StageSet), quint16(1 << 2));
        QVERIFY(LoadRecord(rkClass, 1));
        // The test gives the class no stage, and the expected set is bit 0, stage 1, although the
        // event was saved in stage 2.
        QCOMPARE(GetU16(ClassBuf, ClassField::StageSet), quint16(1));
        QCOMPARE(GetText(ClassBuf, ClassField::ResultsTemplate, 20), QStringLiteral("Results"));
    }

    void damagedEventsLeaveNothingOpen_data()
    {
        QTest::addColumn<int>("damage");
        QTest::addColumn<TEventOpenFault>("fault");
        QTest::newRow("event file") << int(dmEventFile) << TEventOpenFault::Unpack;
        // The working files a crash left are told apart: no box, the cause
        // given back.
        QTest::newRow("database") << int(dmDatabase) << TEventOpenFault::WorkFiles;
        // Nothing is overwritten for this row. The fixture's files simply lack the record that the
        // tests above add with WriteRecord(rkEvent).
        QTest::newRow("no settings record") << int(dmNoSettings) << TEventOpenFault::WorkFiles;
    }
    void damagedEventsLeaveNothingOpen()
    {
        QFETCH(int, damage);
        QFETCH(TEventOpenFault, fault);
        EventFixture event(damage == dmDatabase);
        bool fromWorkFiles = true;
        if (damage == dmEventFile) {
            writeBytes(event.base + QStringLiteral(".VESK"), QByteArray("Just a text file,\nnothing else.\n"));
            fromWorkFiles = false;
        } else {
            // The working files a crash left, without the event file.
            event.Create();
            // Closed before the database is overwritten, so that no open connection works on the
            // file while its bytes change.
            CloseFiles();
            if (damage == dmDatabase) {
                writeBytes(DatabaseFileName(event.base), QByteArray(2048, 'G'));
                // The side files go too, otherwise the engine could still find real data next to
                // the overwritten database.
                for (const QString &file : DatabaseSideFiles(event.base))
                    QFile::remove(file);
            }
        }
        MessageRecorder boxes;
        QString cause;
        QCOMPARE(OpenEventData(event.base, fromWorkFiles, &cause), fault);
        if (damage == dmNoSettings)
            QCOMPARE(cause, QStringLiteral("Event settings record is missing"));
        if (damage == dmDatabase)
            QVERIFY2(cause.contains(DatabaseFileName(event.base)), qPrintable(cause));
        // An event file that cannot be unpacked is reported in one box. Faults in working files
        // show none and come back in the cause text, so the caller can decide what to tell the
        // user.
        QCOMPARE(boxes.texts().size(), damage == dmEventFile ? 1 : 0);
        QVERIFY(!EventFilesOpen);
        // The working files stay as the crash left them.
        if (damage != dmEventFile)
            QVERIFY(QFile::exists(WorkFileName(event.base, 'F')));
    }
};

VESK_TEST(TestEventOpen)
#include "tst_EventOpen.moc"
