#include "OptFixture.h"
#include "TestMain.h"
#include "shell/OptEvAdmin.h"

#include <QScrollArea>
#include <QTabWidget>

using namespace vesk;

class TestWindowFit : public QObject {
    Q_OBJECT

private slots:
    // The event administration options do not fit a 1366 x 768 screen: they
    // scroll there, and the tabs and the buttons stay reachable.
    void eventAdminOptionsOnASmallScreen()
    {
        test::OptSession s;
        s.newEvent();
        TFOptEvAdmin d(s.form.get());
        d.RefreshControls();
        // A 1366 x 768 screen with a task bar of 40 pixels.
        const QRect screen(0, 0, 1366, 728);
        QVERIFY(d.FitIntoArea(screen));
        QScrollArea *area = d.FormScrollArea();
        QVERIFY(area);
        QVERIFY(d.width() <= screen.width() && d.height() < screen.height());
        QVERIFY(area->isAncestorOf(d.PageControl1) && area->isAncestorOf(d.BitBtn1));
        d.show();
        area->ensureWidgetVisible(d.BitBtn1);
        QVERIFY(!d.BitBtn1->visibleRegion().isEmpty());
        // A second fitting changes nothing.
        QVERIFY(!d.FitIntoArea(screen));
    }
};

VESK_TEST(TestWindowFit)
#include "tst_WindowFit.moc"
