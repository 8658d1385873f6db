/*
 * Drives the split-display windows and their helpers straight from code: values are set on
 * widgets, handlers or buttons are fired, and the result is read back from the widgets or from
 * global state. SpectatorControlList, EventBuf, DataModified and VeskConfig belong to the whole
 * process, so what one case leaves there is visible to the next. Cases that need event data create
 * the test folders first and then a fixture event on their root.
 */
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/fields/EventTicketFields.h"
#include "foundation/AppConfig.h"
#include "foundation/VeskConfig.h"
#include "online/ui/Commentator.h"
#include "online/ui/ShowSplits.h"

#include <QDir>
#include <QFile>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QSpinBox>
#include <QTest>

using namespace vesk;

class TestShowSplits : public QObject {
    Q_OBJECT
private slots:
    void headings_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("previous");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("heading");
        // Position and previous differ here, so both are named (3 and 2 give "3-2."); the next row
        // has them equal and shows the position once.
        QTest::newRow("leg") << 3 << 2 << 45 << "3-2.control 45";
        QTest::newRow("control") << 3 << 3 << 45 << "3.control 45";
        // Code 21 replaces the whole heading: neither the position 9 nor the code appears.
        QTest::newRow("finish") << 9 << 9 << 21 << "Finish";
        QTest::newRow("start") << 0 << 0 << 1 << "Start 1";
    }
    void headings()
    {
        QFETCH(int, position);
        QFETCH(int, previous);
        QFETCH(int, code);
        QFETCH(QString, heading);
        TLiveResults m;
        m.Position = position;
        m.PrevPosition = previous;
        m.Code = code;
        QCOMPARE(TFShowSplits::Heading(m), heading);
    }

    void spectatorControlHidesAndKeepsListening()
    {
        TFSpectControl w(45);
        w.show();
        // Expects exactly one entry, so no other spectator window may be alive when this case
        // runs.
        QCOMPARE(SpectatorControlList.size(), 1);
        w.close();
        QVERIFY(w.isHidden());
        QCOMPARE(SpectatorControlList.size(), 1);
        w.Model.LastLine = "line";
        // The model is filled by hand, so the notification is fired by hand too; the hidden window
        // must still add the line to its list.
        w.Model.Changed();
        QCOMPARE(w.ListBox1->count(), 1);
        w.chbAllControls->setChecked(true);
        QVERIFY(w.Model.AllControls);
    }

    void picturesStayInTheImagesFolder()
    {
        test::TestFolders folders;
        const QString images = GetImagesFolder();
        QDir().mkpath(images);
        QFile(images + "/ABC123.bmp").open(QIODevice::WriteOnly);
        QCOMPARE(PhotoFile("ABC", "123"), images + "/ABC123.bmp");
        // Neither name has a picture in the folder, so both fall back to EVENT.BMP, and the "../"
        // parts must not lead outside it.
        QCOMPARE(PhotoFile("../../etc/x", ""), images + "/EVENT.BMP");
        QCOMPARE(FlagFile("XYZ", "CZE"), images + "/EVENT.BMP");
    }

    void commentatorFollowsIntoTheRunnersClass();

    void optionsStoreOnOkOnly()
    {
        test::TestFolders folders;
        test::TFixtureEvent ev(folders.root());
        EventBuf[EventField::SplitDisplaySeconds] = 4;
        // Cleared after the fixture has set up its event, so a later true can only come from the
        // dialog.
        DataModified = false;
        {
            TFOptSpectators dlg;
            dlg.seInterZobraz->setValue(9);
            dlg.reject();
        }
        QCOMPARE(int(EventBuf[EventField::SplitDisplaySeconds]), 4);
        QVERIFY(!DataModified);
        TFOptSpectators dlg;
        dlg.seInterZobraz->setValue(9);
        dlg.rgShowFace->SetItemIndex(1);
        dlg.BitBtn1Click();
        QCOMPARE(int(EventBuf[EventField::SplitDisplaySeconds]), 9);
        QVERIFY(DataModified);
        // The group counts from 0 and the setting from 1: item 1 is stored as 2.
        QCOMPARE(VeskConfig.ShowFace, 2);
        VeskConfig.ShowFace = 1;
    }
};

void TestShowSplits::commentatorFollowsIntoTheRunnersClass()
{
    test::TestFolders folders;
    test::TFixtureEvent ev(folders.root());
    const qint32 h21 = ev.AddClass("H21", 1);
    const qint32 d21 = ev.AddClass("D21", 1);
    ev.AddRun(ev.AddCompetitor("Runner H"), h21);
    const qint32 runner = ev.AddCompetitor("Runner D");
    ev.AddRun(runner, d21);
    TFKomentator w;
    // A fixed race time keeps the case independent of the clock.
    w.RaceTime = [] { return 50.0; };
    QCOMPARE(w.cbClass->count(), 2);
    QCOMPARE(w.cbClass->currentData().toInt(), h21);
    QVERIFY(!w.btStart->isEnabled());
    w.rg1->SetItemIndex(1); // by competitor ID
    w.edNumber->setText(QString::number(runner));
    QVERIFY(w.btStart->isEnabled());
    w.btStart->click();
    // Starting the D21 runner must move the selection away from H21, the class shown at opening.
    QCOMPARE(w.cbClass->currentData().toInt(), d21);
    QVERIFY(w.btStop->isEnabled());
    w.btStop->click();
    QVERIFY(!w.Timer1->isActive());
}

VESK_TEST(TestShowSplits)
#include "tst_ShowSplits.moc"
