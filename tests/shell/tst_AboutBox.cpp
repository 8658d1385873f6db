/*
 * Drives the about window in both its forms, as a splash that a timer closes and as a modal box
 * closed by key or button, and the marquee on its own. The windows are held in a QPointer, which
 * turns null on deletion, so the waits prove release and not just hiding.
 */
#include "TestFolders.h"
#include "TestMain.h"
#include "foundation/Identity.h"
#include "shell/AboutBox.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace vesk;

class TestAboutBox : public QObject {
    Q_OBJECT

private slots:
    void splashClosesItselfAfterASecond()
    {
        test::TestFolders folders;
        QPointer<TAboutBox> splash = new TAboutBox();
        splash->ShowAsSplash();
        QVERIFY(splash->isVisible());
        QVERIFY(!splash->findChild<QLabel *>("Author")->isVisible());
        QCOMPARE(splash->findChild<QLabel *>("ProductName")->text(), ProductTitle);
        QVERIFY(!splash->Marquee1()->isVisible());
        splash->StartSplashTimer();
        QCOMPARE(splash->Timer1()->interval(), 1000);
        // Open until the timer fires, however slow the machine.
        QVERIFY(splash->Timer1()->isActive());
        QVERIFY(splash->isVisible());
        // Runs the event loop while waiting; the 1000 ms timer has 3000 ms to fire and the window
        // to be deleted.
        QTRY_VERIFY_WITH_TIMEOUT(!splash, 3000); // closed and released
    }

    void anyKeyOrOkClosesTheAboutBox_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("any key") << true;
        QTest::newRow("OK button") << false;
    }
    void anyKeyOrOkClosesTheAboutBox()
    {
        QFETCH(bool, byKey);
        test::TestFolders folders;
        QWidget owner; // the main window owns it and outlives it
        QPointer<TAboutBox> box = new TAboutBox(&owner);
        // Queued before ShowAsAbout, so it runs from an event loop once the window is up. With box
        // as context it is dropped if the window dies first.
        QTimer::singleShot(0, box, [box, byKey] {
            QVERIFY(box->isModal());
            auto *ok = box->findChild<QPushButton *>("OKButton");
            QVERIFY(ok->isVisible());
            QCOMPARE(box->height(), TAboutBox::DesignHeight + TAboutBox::ExtraDialogHeight);
            // The button lies wholly in the extra height below the panel.
            QVERIFY(ok->geometry().top() >= TAboutBox::DesignHeight);
            // QRect's bottom is top + height - 1, so a button ending on the last pixel row still
            // passes.
            QVERIFY(ok->geometry().bottom() < box->height());
            if (byKey)
                QTest::keyClick(box, Qt::Key_A);
            else
                ok->click();
        });
        box->ShowAsAbout();
        QTRY_VERIFY_WITH_TIMEOUT(!box, 2000);
    }

    void marqueeScrollsAndReportsItsEnd()
    {
        TMarquee marquee;
        marquee.resize(100, 75);
        marquee.SetItems({"one", "two"});
        int done = 0;
        connect(&marquee, &TMarquee::OnDone, this, [&done] { ++done; });
        marquee.Start();
        QVERIFY(marquee.Active());
        QTRY_VERIFY_WITH_TIMEOUT(!marquee.Active(), 10000);
        QCOMPARE(done, 1);
    }
};
VESK_TEST(TestAboutBox)
#include "tst_AboutBox.moc"
