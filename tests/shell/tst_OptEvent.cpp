/*
 * Drives the event properties dialog through its controls and checks what it shows, stores and
 * refuses. Each test starts an OptSession with a new event, because EventBuf, RunBuf, VeskConfig
 * and DataModified are globals that the dialog and the tests share. The dialog takes its values
 * from them while it is constructed, so a test prepares the buffers first and builds TFOptEvent
 * afterwards. Clicking btOK or btCancel then ends the edit without a modal loop. Tests that call
 * saveAndReopen() go on to read what came back from the event file rather than what was left in
 * memory.
 */
#include "OptFixture.h"
#include "TestMain.h"
#include "datastore/CompetitionTables.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventDescriptionFields.h"
#include "datastore/fields/EventFields.h"
#include "datastore/fields/EventReportFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/RunStartFields.h"
#include "foundation/ui/MySpin.h"
#include "shell/OptEvent.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>

using namespace vesk;
namespace R = RunField;
namespace F = EventField;

namespace {

// A competitor with one run; times, punches and points set so a copy shows
// what it cleared.
int addCompetitorRun(int stage, int teamId, int classId, qint32 card)
{
    // The competitor has to exist first: the id read here right after the append links the run to
    // it.
    AppendNewRecord(rkCompetitor);
    const int id = GetRecordId(rkCompetitor);
    // RunBuf is a shared buffer, so it is cleared before filling; otherwise fields not set below
    // would carry over from the run handled before.
    ClearRecord(rkRun);
    SetU16(RunBuf, R::CompetitorId, quint16(id));
    SetU16(RunBuf, R::Stage, quint16(stage));
    SetU16(RunBuf, R::TeamId, quint16(teamId));
    SetU16(RunBuf, R::ClassId, quint16(classId));
    SetI32(RunBuf, R::CardNo, card);
    // Derived from the id so that start numbers differ between competitors: id 2 gets "102".
    SetText(RunBuf, R::StartNo, 8, QString::number(100 + id));
    SetU8(RunBuf, R::WildCard, 1);
    // The three times agree with each other: 55,30 minus 10,0 gives the run time 45,30.
    WritePackedTime(RunBuf, R::StartTime, TPackedTime{10, 0, 0});
    WritePackedTime(RunBuf, R::FinishTime, TPackedTime{55, 30, 0});
    WritePackedTime(RunBuf, R::RunTime, TPackedTime{45, 30, 0});
    SetU8(RunBuf, R::PunchCount, 12);
    SetU16(RunBuf, R::Line, 4);
    SetFloat(RunBuf, R::Points, 7.5f);
    SetFloat(RunBuf, R::TotalPoints, 9.5f);
    SetI16(RunBuf, R::Mistakes, 3);
    SetI16(RunBuf, R::TotalMistakes, 4);
    AppendRecord(rkRun);
    return id;
}

// Walks the run records from first to last, which makes the last run the current one. The walk
// ends either on -1 or on EndOfRecords(), so an empty table gives 0.
int runCount()
{
    int n = 0;
    for (qint32 r = FirstRecord(rkRun); r != -1 && !EndOfRecords(rkRun); r = NextRecord(rkRun))
        ++n;
    return n;
}

} // namespace

// Qt Test calls the private slots one by one; a slot whose name ends in _data supplies the rows
// for the slot of the same name and is no test itself.
class TestOptEvent : public QObject {
    Q_OBJECT

private slots:
    void opensWithTheRecordAndTheStageRowsFollowTheCount()
    {
        test::OptSession s;
        s.newEvent();
        SetEventName(QStringLiteral("Spring Cup"));
        // Stage texts sit in one field, with a separator after each stage: here stage 1 is Brno,
        // stage 2 is Praha and the others are empty.
        SetText(EventBuf, F::StagePlaces, 99, QStringLiteral("Brno|Praha||"));
        SetText(EventBuf, F::StageCourseSetters, 99, QStringLiteral("Novák|"));
        SetStageZeroTime(1, 9, 30, 0);
        // Nine of the ten possible stages, so that row 9 is the last open row and row 10 the first
        // closed one.
        SetStageCount(9);
        EventBuf[F::EventKind] = 1;
        VeskConfig.WWWResults = QStringLiteral("results.example.org");

        TFOptEvent dlg(s.form.get());
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Event properties"));
        QCOMPARE(dlg.PageControl1->count(), 2);
        QCOMPARE(dlg.PageControl1->currentWidget(), dlg.tbEvent);
        QCOMPARE(dlg.PageControl1->tabText(1), QStringLiteral("Stages"));
        QCOMPARE(dlg.edNazZav->text(), QStringLiteral("Spring Cup"));
        QCOMPARE(dlg.edPlace->text(), QStringLiteral("Brno"));
        QCOMPARE(dlg.edPlaceN[2]->text(), QStringLiteral("Praha"));
        QCOMPARE(dlg.edCS->text(), QStringLiteral("Novák"));
        QCOMPARE(dlg.seHour->text(), QStringLiteral("9"));
        QCOMPARE(dlg.seMin->text(), QStringLiteral("30"));
        QCOMPARE(dlg.edWWWResults->text(), QStringLiteral("results.example.org"));
        QCOMPARE(dlg.edWWWResults->maxLength(), 30);
        QCOMPARE(dlg.lbMaxStages->text(), QStringLiteral("(Max. 10)"));
        QCOMPARE(dlg.rgMultistage->ItemIndex(), 1);
        QCOMPARE(dlg.rgMultistage->Items(), (QStringList{"Mutistage event", "Event series"}));
        QCOMPARE(dlg.rgAddDayOfWeekP->Items(), (QStringList{"None", "Short", "Full"}));
        QVERIFY(!dlg.chbPrintCompetitor->isVisibleTo(&dlg));
        // The expected path is shown even though no picture exists yet; the missing file just
        // leaves the image empty.
        QCOMPARE(dlg.edPicture->text(), GetImagesFolder() + QStringLiteral("/EVENT.BMP"));
        QVERIFY(dlg.imEvent->pixmap().isNull());
        {
            // A logo copied in with other letter case is found too.
            QImage logo(8, 8, QImage::Format_RGB32);
            logo.fill(Qt::red);
            QVERIFY(QDir().mkpath(GetImagesFolder()));
            // The name differs from the default EVENT.BMP in case only. The dialog has to show the
            // name as it is on the disk, not the default one.
            QVERIFY(logo.save(GetImagesFolder() + QStringLiteral("/Event.bmp"), "BMP"));
            // A second dialog is needed because dlg was built before the file existed.
            TFOptEvent withLogo(s.form.get());
            QCOMPARE(withLogo.edPicture->text(), GetImagesFolder() + QStringLiteral("/Event.bmp"));
            QVERIFY(!withLogo.imEvent->pixmap().isNull());
        }

        // Row 1 belongs to the Event page; rows up to the count are open.
        QVERIFY(!dlg.edPlaceN[1]->isEnabled());
        // The count itself is still inside the open range: with 9 stages row 9 can be edited and
        // row 10 cannot.
        QVERIFY(dlg.edPlaceN[9]->isEnabled());
        for (QWidget *w : std::initializer_list<QWidget *>{dlg.dtN[10], dlg.seHourN[10], dlg.seMinN[10],
                                                            dlg.edPlaceN[10], dlg.edcsN[10], dlg.chbStageN[10]})
            QVERIFY(!w->isEnabled());
        // Changing the count text is enough to open or close rows; no OK is needed. Going from 9
        // to 10 opens row 10.
        dlg.seStages->setText(QStringLiteral("10"));
        QVERIFY(dlg.edcsN[10]->isEnabled() && dlg.chbStageN[10]->isEnabled());
        // With a single stage there is no choice between a multistage event and a series, so that
        // group closes together with row 2.
        dlg.seStages->setText(QStringLiteral("1"));
        QVERIFY(!dlg.rgMultistage->isEnabled() && !dlg.edPlaceN[2]->isEnabled());

        // Event page edits go to row 1 at once.
        dlg.edPlace->setText(QStringLiteral("Jihlava"));
        dlg.edCS->setText(QStringLiteral("Dvořák"));
        dlg.seHour->setText(QStringLiteral("11"));
        dlg.chbRelay->setChecked(true);
        dlg.dt->setDate(QDate(2026, 5, 1));
        // Row 1 is disabled for direct input, so these copies from the Event page are how its
        // controls get their values.
        QCOMPARE(dlg.edPlaceN[1]->text(), QStringLiteral("Jihlava"));
        QCOMPARE(dlg.edcsN[1]->text(), QStringLiteral("Dvořák"));
        QCOMPARE(dlg.seHourN[1]->text(), QStringLiteral("11"));
        QVERIFY(dlg.chbStageN[1]->isChecked());
        QCOMPARE(dlg.dtN[1]->date(), QDate(2026, 5, 1));
    }

    void cancelLeavesTheRecordAndTheConfigurationAlone()
    {
        test::OptSession s;
        s.newEvent();
        // A stored 0 means that no coefficient was set and is shown as 1.00. The snapshot below is
        // taken with this 0 in place, so it also proves that the shown default is not written back
        // on Cancel.
        EventBuf[F::RankingCoefficient] = 0;
        // Reset after the preparation, so that a true value further down can come from the dialog
        // alone.
        DataModified = false;
        const auto before = test::OptSession::eventBytes();
        TFOptEvent dlg(s.form.get());
        QCOMPARE(dlg.seRankKoef->text(), QStringLiteral("1.00"));
        dlg.seStages->setText(QStringLiteral("4"));
        dlg.edNazZav->setText(QStringLiteral("Other"));
        dlg.edWWWResults->setText(QStringLiteral("changed"));
        dlg.btCancel->click();
        // A dialog that was never executed also has the result Rejected, so the comparisons after
        // this line carry the real proof.
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(test::OptSession::eventBytes() == before);
        QVERIFY(!DataModified);
        QVERIFY(VeskConfig.WWWResults.isEmpty());
        // The default "none" lets the check pass when the key is absent; it fails only if the
        // typed text reached the ini file.
        QVERIFY(TMyIniFile().ReadString("VESK", "WWWResults", "none") != QStringLiteral("changed"));
    }

    void okStoresEveryFieldAndSavingKeepsThem_data()
    {
        // The same edits run once for each storage form, so a field that one of them loses on
        // saving shows up under its row name.
        QTest::addColumn<bool>("dbTables");
        QTest::newRow("typed files") << false;
        QTest::newRow("database tables") << true;
    }
    void okStoresEveryFieldAndSavingKeepsThem()
    {
        QFETCH(bool, dbTables);
        test::OptSession s(dbTables);
        s.newEvent();
        // The coefficient is kept in hundredths: 50 is shown as 0.50.
        EventBuf[F::RankingCoefficient] = 50;
        // Lowering the count keeps what the dropped stage had.
        SetStageCount(3);
        // Olomouc belongs to stage 3, which the dialog drops below by setting the count to 2.
        SetText(EventBuf, F::StagePlaces, 99, QStringLiteral("||Olomouc|"));
        DataModified = false;
        {
            TFOptEvent dlg(s.form.get());
            // 0.50 is a set coefficient, not an unset one.
            QCOMPARE(dlg.seRankKoef->text(), QStringLiteral("0.50"));
            dlg.edNazZav->setText(QStringLiteral("Spring Cup"));
            dlg.edClub->setText(QStringLiteral("SK Brno"));
            dlg.chbAddDate->setChecked(true);
            dlg.edStageTitle->setText(QStringLiteral(". etapa"));
            dlg.edNazZavPikt->setText(QStringLiteral("Cup"));
            dlg.rgAddDayOfWeekP->SetItemIndex(2);
            dlg.edWWWResults->setText(QStringLiteral("results.example.org"));
            dlg.edPlace->setText(QStringLiteral("Brno"));
            dlg.edCS->setText(QStringLiteral("Novák"));
            // The count is set before the fields of stage 2 are filled, and it closes row 3
            // without erasing its text.
            dlg.seStages->setText(QStringLiteral("2"));
            dlg.rgMultistage->SetItemIndex(1);
            dlg.edPlaceN[2]->setText(QStringLiteral("Praha"));
            dlg.seHourN[2]->setText(QStringLiteral("14"));
            dlg.chbStageN[2]->setChecked(true);
            dlg.dtN[2]->setDate(QDate(2026, 6, 2));
            dlg.btOK->click();
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
        // OK changes the event in memory and marks it as modified; writing the event file is left
        // to the save below.
        QVERIFY(DataModified);
        // The web address is in the ini at once.
        QCOMPARE(TMyIniFile().ReadString("VESK", "WWWResults", QString()), QStringLiteral("results.example.org"));

        // From here on the values come from the file, so a field that was set in the buffer but
        // not saved fails.
        s.saveAndReopen();
        QCOMPARE(EventName(), QStringLiteral("Spring Cup"));
        QCOMPARE(GetText(EventBuf, F::OrganizerClub, 30), QStringLiteral("SK Brno"));
        QCOMPARE(int(EventBuf[F::ReportShowDate]), 1);
        QCOMPARE(GetText(EventBuf, F::ReportStageTitle, 10), QStringLiteral(". etapa"));
        QCOMPARE(GetText(EventBuf, F::DescrEventName, 35), QStringLiteral("Cup"));
        // The radio group's index is stored as it is: 2 is "Full" in the list None, Short, Full.
        QCOMPARE(int(EventBuf[F::DescrDayOfWeek]), 2);
        QCOMPARE(int(EventBuf[F::RankingCoefficient]), 50);
        QCOMPARE(StageCount(), 2);
        QCOMPARE(int(EventBuf[F::EventKind]), 1);
        // Ten stages with a separator after each, whatever the count is. Olomouc is still in third
        // place, so raising the count again would bring it back.
        QCOMPARE(GetText(EventBuf, F::StagePlaces, 99), QStringLiteral("Brno|Praha|Olomouc||||||||"));
        QCOMPARE(GetText(EventBuf, F::StageCourseSetters, 99), QStringLiteral("Novák||||||||||"));
        QCOMPARE(StageZeroHour(2), 14);
        QVERIFY(StageRelay(2) && !StageRelay(1));
        QCOMPARE(StageDate(2), QDate(2026, 6, 2));
        // The coefficient was not edited, yet OK wrote the record; it must come through that and
        // the reload unchanged.
        TFOptEvent again(s.form.get());
        QCOMPARE(again.seRankKoef->text(), QStringLiteral("0.50"));
    }

    void addedStagesGetTheIndividualRunsOfStageOne()
    {
        test::OptSession s(true);
        s.newEvent();
        // Team 0 marks an individual run and team 3 a relay run. The classes and cards differ, so
        // a copy can be traced to the run it came from.
        const int solo = addCompetitorRun(1, 0, 7, 501);
        const int relay = addCompetitorRun(1, 3, 8, 502);
        const int early = addCompetitorRun(1, 0, 9, 503);
        // This competitor already runs stage 2 with a class of his own.
        ClearRecord(rkRun);
        // With the three stage-1 runs this makes four, the base of the counts below.
        SetU16(RunBuf, R::CompetitorId, quint16(early));
        SetU16(RunBuf, R::Stage, 2);
        SetU16(RunBuf, R::ClassId, 5);
        AppendRecord(rkRun);
        QCOMPARE(runCount(), 4);

        // Builds a new dialog for each call, so that it starts from the stage count the previous
        // call stored. It also serves to lower the count.
        auto raiseTo = [&](const char *count) {
            TFOptEvent dlg(s.form.get());
            dlg.seStages->setText(QString::fromLatin1(count));
            dlg.btOK->click();
        };
        raiseTo("3");
        QCOMPARE(StageCount(), 3);
        // Solo gets copies for stages 2 and 3, early gets one for stage 3 because stage 2 is
        // taken, and the relay run gets none: 4 + 2 + 1 = 7.
        QCOMPARE(runCount(), 4 + 2 + 1);
        for (int stage : {2, 3}) {
            // LoadRunByParts() puts the run it finds into RunBuf, so the checks after it read that
            // copy. Class, card, start number and wild card are carried over from stage 1.
            QVERIFY(LoadRunByParts(stage, 0, 0, solo));
            QCOMPARE(GetU16(RunBuf, R::ClassId), quint16(7));
            QCOMPARE(GetI32(RunBuf, R::CardNo), 501);
            QCOMPARE(GetText(RunBuf, R::StartNo, 8), QString::number(100 + solo));
            QCOMPARE(GetU8(RunBuf, R::WildCard), quint8(1));
            // What belongs to the race already run must not be copied. Times become "no time",
            // which is not the same as a time of zero, while the counters and points below become
            // 0.
            for (int off : {R::StartTime, R::FinishTime, R::RunTime})
                QVERIFY(IsNoTime(ReadPackedTime(RunBuf, off)));
            QCOMPARE(GetU8(RunBuf, R::PunchCount), quint8(0));
            QCOMPARE(GetU16(RunBuf, R::Line), quint16(0));
            QCOMPARE(GetFloat(RunBuf, R::Points), 0.0f);
            QCOMPARE(GetFloat(RunBuf, R::TotalPoints), 0.0f);
            QCOMPARE(GetI16(RunBuf, R::Mistakes), qint16(0));
            QCOMPARE(GetI16(RunBuf, R::TotalMistakes), qint16(0));
            // The total of 7 runs checked above also leaves no room for a relay copy stored under
            // another team.
            QVERIFY(!LoadRunByParts(stage, 0, 0, relay));
        }
        // Class 5 shows that the existing run was kept and not overwritten with class 9 from stage
        // 1.
        QVERIFY(LoadRunByParts(2, 0, 0, early));
        QCOMPARE(GetU16(RunBuf, R::ClassId), quint16(5));
        QVERIFY(LoadRunByParts(3, 0, 0, early));
        QCOMPARE(GetU16(RunBuf, R::ClassId), quint16(9));
        // The stage-1 run itself is untouched.
        QVERIFY(LoadRunByParts(1, 0, 0, solo));
        QCOMPARE(GetU8(RunBuf, R::PunchCount), quint8(12));

        // The same count again adds nothing; fewer stages delete nothing.
        raiseTo("3");
        raiseTo("2");
        QCOMPARE(StageCount(), 2);
        // The runs of stage 3 stay in the table although the event now has two stages.
        QCOMPARE(runCount(), 7);

        // The copies are in the event file.
        s.saveAndReopen();
        QCOMPARE(runCount(), 7);
        QVERIFY(LoadRunByParts(3, 0, 0, solo));
        QCOMPARE(GetI32(RunBuf, R::CardNo), 501);
        QVERIFY(IsNoTime(ReadPackedTime(RunBuf, R::FinishTime)));
        QCOMPARE(GetU8(RunBuf, R::PunchCount), quint8(0));
    }

    void optionsMenuOpensTheWindows_data()
    {
        // The window is compared by its Qt class name, which includes the namespace, so a wrong
        // window fails as well as none.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        QTest::newRow("Application") << "OptApplication1" << "vesk::TFOptApp";
        QTest::newRow("Event") << "OptEvent1" << "vesk::TFOptEvent";
    }
    void optionsMenuOpensTheWindows()
    {
        QFETCH(QString, item);
        QFETCH(QString, window);
        test::OptSession s;
        s.newEvent();
        QAction *action = s.form->Item(item);
        QVERIFY(action->isEnabled());
        QString shown;
        // Has to be queued before trigger(), which does not return while the modal window is open.
        // The timer fires inside that window's own event loop, notes the class and closes it. If
        // no dialog is open, shown stays empty and the comparison fails.
        QTimer::singleShot(0, [&shown] {
            if (auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                shown = QString::fromLatin1(dlg->metaObject()->className());
                dlg->reject();
            }
        });
        action->trigger();
        QCOMPARE(shown, window);
    }

    void stageTextsTooLongForTheRecordAreRefusedNotCut()
    {
        test::OptSession s;
        s.newEvent();
        // Taken before the dialog is built, so the comparison after the refused OK covers the
        // whole event record and not just the places.
        const auto before = test::OptSession::eventBytes();
        TFOptEvent dlg(s.form.get());
        // Opens all ten rows first. The left(9) below matters for stage 10 alone: "Place 10xx" has
        // ten letters and becomes "Place 10x".
        dlg.seStages->setText(QStringLiteral("10"));
        // Ten stages of 9 letters and a separator are 100 characters.
        for (int n = 2; n <= 10; ++n)
            dlg.edPlaceN[n]->setText(QStringLiteral("Place %1xx").arg(n).left(9));
        dlg.edPlace->setText(QStringLiteral("Place 1xx"));
        dlg.btOK->click();
        // Rejected is also the result before any click; the message and the unchanged record show
        // that OK was refused.
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(s.messages.size(), 1);
        QVERIFY(s.messages.first().contains(QStringLiteral("shorten them by 1 characters")));
        QVERIFY(test::OptSession::eventBytes() == before);
        // The dialog turns to the page where the texts can be shortened.
        QCOMPARE(dlg.PageControl1->currentWidget(), dlg.tbStages);

        // One character less fits exactly.
        dlg.edPlaceN[10]->setText(QStringLiteral("Place 10"));
        // The refusal left the dialog usable with its texts intact, so the same one can be
        // confirmed now: 9 x 10 + 9 = 99.
        dlg.btOK->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // The first byte of a text field holds its length, so the field is filled to its limit.
        QCOMPARE(int(EventBuf[F::StagePlaces]), 99);
        TStageTexts places;
        SplitStageTexts(places, GetText(EventBuf, F::StagePlaces, 99));
        QCOMPARE(places[10], QStringLiteral("Place 10"));
    }

    void stageTextsThatFitWithoutTheEmptyStagesAreKept()
    {
        test::OptSession s;
        s.newEvent();
        TFOptEvent dlg(s.form.get());
        dlg.seStages->setText(QStringLiteral("5"));
        // The separator would split the text into two stages.
        QTest::keyClicks(dlg.edcsN[2], QStringLiteral("Nov|ak"));
        QCOMPARE(dlg.edcsN[2]->text(), QStringLiteral("Novak"));
        // Five places with their separators need 99 characters; the
        // separators of the five empty stages after them do not fit.
        auto place = [](int n) { return QString(n < 5 ? 19 : 18, QLatin1Char('A' + n - 1)); };
        dlg.edPlace->setText(place(1));
        for (int n = 2; n <= 5; ++n)
            dlg.edPlaceN[n]->setText(place(n));
        dlg.btOK->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // No message may appear: leaving out the separators of empty stages at the end loses
        // nothing.
        QVERIFY(s.messages.isEmpty());
        TStageTexts places, setters;
        SplitStageTexts(places, GetText(EventBuf, F::StagePlaces, 99));
        SplitStageTexts(setters, GetText(EventBuf, F::StageCourseSetters, 99));
        for (int n = 1; n <= 5; ++n)
            QCOMPARE(places[n], place(n));
        // The stored text ends after stage 5; splitting it gives empty texts for the stages it
        // does not reach.
        QVERIFY(places[6].isEmpty());
        QCOMPARE(setters[2], QStringLiteral("Novak"));
        QVERIFY(setters[3].isEmpty());
    }
};
VESK_TEST(TestOptEvent)
#include "tst_OptEvent.moc"
