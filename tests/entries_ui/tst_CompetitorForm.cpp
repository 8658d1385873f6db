/*
 * Drives the competitor form over a fixture event and checks what its buttons and boxes leave in
 * the records, the change log and its own labels. A test makes a run, opens the form on that run's
 * competitor through open(), acts on the widgets and then reads the stored record back. RunBuf,
 * CompetitorBuf and EventBuf are shared buffers, so a record has to be loaded again before its
 * fields are compared. The event, the class and the change log start fresh for each test, and the
 * form is deleted before the event it shows.
 */
#include "ScopedPort.h"
#include "ReadRuns.h"
#include "MessageRecorder.h"
#include "TestMain.h"
#include "datastore/CompetitionTables.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/PackedTime.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/ClassResultFields.h"
#include "datastore/fields/CompetitorEntryFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/EventReadoutFields.h"
#include "datastore/fields/EventStationFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "entries/ui/PunchesEnter.h"
#include "entries/ui/Zavodnik.h"
#include "epunch/CardLog.h"
#include "results/ClassRankLists.h"
#include "epunch/ReadoutProcessing.h"
#include "epunch/ui/ViewECar.h"
#include "foundation/AppConfig.h"
#include "foundation/Folders.h"
#include "foundation/TimeUtils.h"
#include "platform/IniFile.h"
#include "foundation/FoundationPorts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <optional>

using namespace vesk;
namespace R = RunField;
namespace K = ClassField;
using tablesupport::GetTime;
using test::CompetitorOfRun;
using test::RunState;

namespace {

// Reads the whole change log as one string per entry. A log that cannot be opened gives an empty
// list, so a missing file counts as no entries. Skipping empty parts drops the piece after the
// last line end.
QStringList ChangeLogLines()
{
    QFile f(GetChangeLogFileName(0, true));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

} // namespace

class TestCompetitorForm : public QObject {
    Q_OBJECT
    std::optional<test::TScopedPort<decltype(FoundationPorts.ClockNow)>> m_clockNow;
    // Declared before fx, so it is destroyed after it: the event is built on this folder root.
    test::TestFolders folders;
    std::unique_ptr<test::TReadoutEvent> fx;
    // Record number of class H21 in the current event; init() sets it anew, so it must not be kept
    // from one test to the next.
    qint32 cls = 0;

    // Returns the number of the run that took the card, which the tests pass on to open() and
    // RunState().
    qint32 readRunner(qint32 card, const QList<int> &codes, double finish)
    {
        return test::ReadRunner(*fx, cls, card, codes, finish);
    }

    // The form is looked up by competitor ID as text, so the run number is first turned into its
    // competitor. The caller does not delete the returned form; cleanup() does that.
    TFZavodnik *open(qint32 run)
    {
        TFZavodnik *form = ShowCompetitorForm(QString::number(CompetitorOfRun(run)), false);
        return form;
    }

private slots:
    void initTestCase() { InstallCardWindows(); }
    // Qt Test calls this before each test function. The event base path is set before the old log
    // is removed, because the log's place follows that path.
    void init()
    {
        fx = std::make_unique<test::TReadoutEvent>(folders.root());
        cls = fx->ev->AddClass("H21", fx->Course(test::DefaultControls()));
        QDir().mkpath(folders.dataRoot());
        EventBasePath = folders.dataRoot() + QStringLiteral("/Ev");
        QFile::remove(GetChangeLogFileName(0, true));
        // The clock stands still at 12:00:05, so the time stamp in a log line can be compared
        // exactly.
        m_clockNow.emplace(FoundationPorts.ClockNow, [] { return QDateTime(QDate(2026, 5, 1), QTime(12, 0, 5)); });
        // Drops rank lists left from the test before, as the class numbers of the new event can be
        // the same.
        FreeClassRankLists();
    }
    void cleanup()
    {
        // The form goes first, while the event whose records it shows still exists.
        delete CompetitorForm();
        fx.reset();
        m_clockNow.reset();
    }

    void statusButtonsWriteRunAndChangeLog()
    {
        const qint32 run = readRunner(500, test::DefaultControls(), 30.0);
        // RunState gives the status code if the run has one and otherwise its result: a finish of
        // 30.0 without a status reads as 30.
        QCOMPARE(RunState(run), 30);
        TFZavodnik *form = open(run);
        QCOMPARE(form->RunId(), run);
        QCOMPARE(form->edCil->text(), QStringLiteral("30.00"));

        form->btDisk->click();
        QCOMPARE(RunState(run), int(rsDisqualified));
        QStringList lines = ChangeLogLines();
        QCOMPARE(lines.size(), 1);
        const QStringList fields = lines[0].split(QLatin1Char(';'));
        QCOMPARE(fields.size(), 10);
        // All ten fields are compared in order. The finish of 30.0 appears as the packed time {30,
        // 0, 0}, and the second field is the code of the action, 1 for this button.
        const QStringList expected{JournalStamp(FoundationPorts.ClockNow()),
                                   QStringLiteral("1"),
                                   QString::number(CompetitorOfRun(run)),
                                   QStringLiteral("0"),
                                   QString::number(run),
                                   PackedTimeToText(NoTime),
                                   PackedTimeToText(TPackedTime{0, 0, 0}),
                                   PackedTimeToText(TPackedTime{30, 0, 0}),
                                   QStringLiteral("0"),
                                   QStringLiteral("0")};
        QCOMPARE(fields, expected);
        QCOMPARE(form->lbVysledek->text().trimmed(), ResultStatusText(rsDisqualified));

        // Classified again: no status, no mistakes, the result from the times.
        form->btKlasifikovat->click();
        QCOMPARE(RunState(run), 30);
        LoadRecordInPlace(rkRun, run);
        QCOMPARE(GetI16(RunBuf, R::Mistakes), qint16(0));
        QCOMPARE(ChangeLogLines().size(), 2);
        QVERIFY(ChangeLogLines()[1].split(QLatin1Char(';'))[1] == QStringLiteral("5"));

        form->btVzdal->click();
        QCOMPARE(RunState(run), int(rsDidNotFinish));

        // The start box emptied: stored as no start time, which disqualifies
        // a run whose start is not read from the card.
        form->edStart->clear();
        form->btKlasifikovat->click();
        // The form wrote the change to the stored record, so RunBuf is loaded again before the
        // start time is read.
        LoadRecordInPlace(rkRun, run);
        QVERIFY(IsNoTime(ReadPackedTime(RunBuf, R::StartTime)));
        QCOMPARE(RunState(run), int(rsDisqualified));
    }

    // The change log is the trail of hand changes: its copy goes to the
    // folder mapped for the backup disk, and every failed write is reported.
    void changeLogBackupAndFailedWrites()
    {
        const QString backup = folders.root() + QStringLiteral("/backup");
        QDir().mkpath(backup);
        // The event names only a drive letter, and this user setting maps the letter E to a real
        // folder. Both halves are needed before a copy is written.
        IniFile(UserIniPath()).WriteString("BackupDisks", "E", backup);
        SetText(EventBuf, EventField::SiLogBackupDisk, 1, QStringLiteral("E"));
        const qint32 run = readRunner(502, test::DefaultControls(), 30.0);
        TFZavodnik *form = open(run);
        form->btPrumer->click();
        QCOMPARE(RunState(run), int(rsAverage));
        QFile copy(backup + QLatin1Char('/') + QFileInfo(GetChangeLogFileName(0, true)).fileName());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        // value(0) gives an empty string if the log has no entry, so the comparison fails cleanly
        // where an index would go out of range.
        QCOMPARE(QString::fromLatin1(copy.readAll()).trimmed(), ChangeLogLines().value(0));

        // The base path now points into a folder that does not exist, so the log file cannot be
        // opened for writing.
        EventBasePath = folders.root() + QStringLiteral("/missing/Ev");
        // With the backup letter emptied, only the log itself can fail, which leaves one message
        // for each click.
        SetText(EventBuf, EventField::SiLogBackupDisk, 1, QString());
        test::MessageRecorder messages;
        form->btDisk->click();
        form->btNestartoval->click();
        // The status is stored although its log line could not be written: a failed log does not
        // hold back the change.
        QCOMPARE(RunState(run), int(rsNoTime));
        QCOMPARE(messages.shown.size(), size_t(2));
        for (const test::ShownMessage &m : messages.shown) {
            QVERIFY(m.text.contains(GetChangeLogFileName(0, true)));
            QCOMPARE(m.type, mtError);
        }
    }

    void recalculateTakesTheCheckedStatus()
    {
        // A run missing control 33: the check gives 31950 and the form passes
        // no punch shortfall, so never 31953.
        const qint32 run = readRunner(501, {31, 32, 34, 35}, 30.0);
        TFZavodnik *form = open(run);
        // Classifying by hand overrides the missing control and gives the plain result 30, so the
        // recalculation after it has something to change.
        form->btKlasifikovat->click();
        QCOMPARE(RunState(run), 30);
        form->btRecalculate->click();
        QCOMPARE(RunState(run), int(rsMispunch));
        LoadRecordInPlace(rkRun, run);
        QVERIFY(GetI16(RunBuf, R::Mistakes) > 0);

        // A score class computes its points on recalculation.
        fx->ev->EditClass(cls, [](quint8 *c) { c[K::ResultKind(1)] = 3; });
        for (int code : {31, 32, 34})
            fx->SetControl(code, ControlField::Points, 5);
        form->btRecalculate->click();
        LoadRecordInPlace(rkRun, run);
        // Controls 31, 32 and 34 were punched and carry 5 points each: 3 * 5 = 15. Control 35 is
        // on the card too but was given no points here.
        QCOMPARE(GetFloat(RunBuf, R::Points), 15.0f);
        QCOMPARE(form->edPoints->text(), QStringLiteral("15"));
    }

    void placeShownInClassColours()
    {
        const qint32 fast = readRunner(510, test::DefaultControls(), 20.0);
        const qint32 second = readRunner(511, test::DefaultControls(), 25.0);
        readRunner(512, test::DefaultControls(), 30.0);
        // This runner has no readout, so the places below count three runs and not four.
        const qint32 none = fx->Runner(cls, 513);
        TFZavodnik *form = open(fast);
        QCOMPARE(form->lbPoradi->text(), QStringLiteral("(1/3)"));
        QCOMPARE(form->lbPoradi->palette().color(QPalette::Window), QColor(Qt::red));
        // The same form is moved to another competitor, so the label's text and colour must both
        // be replaced and not kept from the first.
        form->ShowCompetitor(QString::number(CompetitorOfRun(second)), false);
        QCOMPARE(form->lbPoradi->text(), QStringLiteral("(2/3)"));
        QCOMPARE(form->lbPoradi->palette().color(QPalette::Window), QColor(Qt::yellow));
        form->ShowCompetitor(QString::number(CompetitorOfRun(none)), false);
        QCOMPARE(form->lbPoradi->text(), QString());
        // An ID of no run leaves the form as it was.
        QVERIFY(!form->ShowCompetitor(QStringLiteral("999"), false));
        QCOMPARE(form->RunId(), none);
        // A missing punch is listed in the class, faster than all, but has no place.
        QList<int> missing = test::DefaultControls();
        missing.removeAt(2);
        const qint32 mispunch = readRunner(514, missing, 15.0);
        // The readout itself sets this status. It differs from the rsMispunch that the form's
        // recalculation gives for a missing control.
        QCOMPARE(RunState(mispunch), int(rsMissingPunch));
        form->ShowCompetitor(QString::number(CompetitorOfRun(mispunch)), false);
        QCOMPARE(form->lbPoradi->text(), QString());
    }

    void saveChecksEveryBoxFirst()
    {
        fx->ev->AddClass("D21", 0);
        const qint32 club = fx->ev->AddClub("ABC", "Club ABC");
        const qint32 xyz = fx->ev->AddClub("XYZ", "Club XYZ");
        const qint32 run = fx->Runner(cls, 520);
        const qint32 comp = CompetitorOfRun(run);
        fx->ev->Edit(rkCompetitor, comp, [club](quint8 *c) { SetU16(c, CompetitorField::ClubId, quint16(club)); });
        TFZavodnik *form = open(run);
        QCOMPARE(form->edShortClub->text(), QStringLiteral("ABC"));
        QCOMPARE(form->edECard->text(), QStringLiteral("520"));

        struct Case {
            const char *cls, *club, *card;
            QString message;
        };
        // Each case spoils exactly one box and leaves the other two valid, so the message shows
        // which check refused the save.
        const Case refused[] = {{"X99", "ABC", "520", QStringLiteral("Class X99 not found")},
                                {"H21", "QQQ", "520", QStringLiteral("Club QQQ not found")},
                                {"H21", "ABC", "12x", QStringLiteral("Card number \"12x\" is not a whole number")}};
        for (const Case &c : refused) {
            test::MessageRecorder messages;
            // A valid change goes along with the bad box. If Save wrote field by field, the new
            // name would reach the record before the refusal.
            form->edName->setText(QStringLiteral("Changed"));
            form->edClass->setText(QString::fromLatin1(c.cls));
            form->edShortClub->setText(QString::fromLatin1(c.club));
            form->edECard->setText(QString::fromLatin1(c.card));
            form->Save();
            QCOMPARE(messages.texts(), QStringList{c.message});
            LoadRecordInPlace(rkCompetitor, comp);
            QCOMPARE(GetText(CompetitorBuf, CompetitorField::Name, 40), QStringLiteral("Runner"));
            LoadRecordInPlace(rkRun, run);
            QCOMPARE(GetI32(RunBuf, R::CardNo), 520);
        }

        // The name box still holds "Changed" from the loop, and this save, with every box valid,
        // is the first to store it.
        test::MessageRecorder messages;
        form->edClass->setText(QStringLiteral("D21"));
        form->edShortClub->setText(QStringLiteral("XYZ"));
        form->edECard->setText(QStringLiteral("777"));
        form->edLicence->setText(QStringLiteral("A"));
        form->Save();
        QVERIFY(messages.texts().isEmpty());
        LoadRecordInPlace(rkCompetitor, comp);
        QCOMPARE(GetText(CompetitorBuf, CompetitorField::Name, 40), QStringLiteral("Changed"));
        // The licence is typed as a letter and stored as a number: A becomes 2.
        QCOMPARE(GetI32(CompetitorBuf, CompetitorField::Licence), 2);
        QCOMPARE(qint32(GetU16(CompetitorBuf, CompetitorField::ClubId)), xyz);
        LoadRecordInPlace(rkRun, run);
        QCOMPARE(GetI32(RunBuf, R::CardNo), 777);
        QCOMPARE(form->edClass->text(), QStringLiteral("D21"));
    }

    void paperCardPointsLessOvertime()
    {
        EventBuf[EventField::ElPunchType] = 0;
        fx->ev->EditClass(cls, [](quint8 *c) {
            c[K::ResultKind(1)] = 3;
            SetU16(c, K::TimeLimit(1), 90);
            c[K::Loss(1)] = 2;
        });
        for (int code : {31, 32, 33})
            fx->SetControl(code, ControlField::Points, 10);
        const qint32 run = fx->Runner(cls, 0);
        fx->ev->Edit(rkRun, run, [](quint8 *r) { tablesupport::SetTime(r, R::FinishTime, 93.10); });
        // A value the card cannot produce, so that a cancelled card can be told from one that
        // stored its points.
        fx->ev->Edit(rkRun, run, [](quint8 *r) { SetFloat(r, R::Points, 3.0f); });
        TFZavodnik *form = open(run);
        QVERIFY(form->btCard->isVisibleTo(form));

        // Must be called before EnterPaperCard(), which blocks in a modal window. The zero timer
        // fires in that window's own event loop, marks boxes 1 to 3 and closes it with OK or
        // Cancel.
        auto answer = [](bool ok) {
            QTimer::singleShot(0, [ok] {
                auto *card = qobject_cast<TFPunchesEnter *>(QApplication::activeModalWidget());
                QVERIFY(card);
                // Clears the marks first, so the clicks that follow set the boxes and cannot
                // toggle one off.
                card->btNone->click();
                for (int box : {1, 2, 3}) {
                    const QRect r = card->DrawGrid1->CellRect(box, 1);
                    QTest::mouseClick(card->DrawGrid1, Qt::LeftButton, {}, r.center());
                }
                // The window shows the bare sum, 3 * 10 = 30; the loss for overtime is taken off
                // only in the stored points.
                QCOMPARE(card->Label1->text(), QStringLiteral("Points: 30"));
                (ok ? card->btOK : card->btCancel)->click();
            });
        };
        answer(false);
        form->EnterPaperCard();
        LoadRecordInPlace(rkRun, run);
        QCOMPARE(GetFloat(RunBuf, R::Points), 3.0f);
        answer(true);
        form->EnterPaperCard();
        LoadRecordInPlace(rkRun, run);
        // The finish of 93.10 is over the limit of 90 by three full minutes and a part, counted as
        // four. At 2 points each the loss is 8, and 30 - 8 = 22.
        QCOMPARE(GetFloat(RunBuf, R::Points), 22.0f);
    }
};

VESK_TEST(TestCompetitorForm)
#include "tst_CompetitorForm.moc"
