/*
 * Runs the co-ordinate import dialog and checks the number it answers with and the two offsets it
 * hands back. The dialog blocks while open, so the closing call is queued beforehand each time.
 */
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "courses/CoordinatesImport.h"
#include "courses/Kontroly.h"
#include "courses/ui/Kon_Imp.h"
#include "foundation/ui/MySpin.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using namespace vesk;

class TestCoorImpDlg : public QObject {
    Q_OBJECT
    test::TestFolders folders;

private slots:
    void initTestCase() { RegisterControlRecord(); }

    void answers()
    {
        test::TFixtureEvent ev(folders.root());
        double x = 7, y = 7;
        {
            TCoorImpDlg dialog;
            QVERIFY(dialog.rgFileType[0]->isChecked());
            // No GPS points: UTM co-ordinates cannot be chosen.
            QVERIFY(!dialog.chbUTM->isEnabled());
            QCOMPARE(dialog.chbUTM->text(), QStringLiteral("UTM coordinates"));
            dialog.mseX->setText(QStringLiteral("1.50"));
            dialog.mseY->setText(QStringLiteral("2.50"));
            dialog.rgFileType[2]->setChecked(true);
            // The zero timer fires once the dialog's own event loop runs; an accept called
            // directly here would come before that loop exists.
            QTimer::singleShot(0, &dialog, &QDialog::accept);
            QCOMPARE(RunCoordinatesImportDialog(dialog, x, y), 2);
            QCOMPARE(x, 2.0); // the hundredths rounded away, ties to even
            QCOMPARE(y, 2.0);
        }
        ev.AddPoint(GpsPoint1, 0, 0);
        ev.AddPoint(GpsPoint2, 100, 100);
        // A new dialog is built after both GPS points exist, and UTM can now be chosen.
        TCoorImpDlg dialog;
        QVERIFY(dialog.chbUTM->isEnabled());
        dialog.chbUTM->setChecked(true);
        QTimer::singleShot(0, &dialog, &QDialog::accept);
        // Ticking UTM is told apart in the answer itself: 10 here, against 2 for the third file
        // type without UTM.
        QCOMPARE(RunCoordinatesImportDialog(dialog, x, y), 10);
        QTimer::singleShot(0, &dialog, &QDialog::reject);
        // A value the dialog has not produced, so that a write after cancelling would show.
        x = 5;
        QCOMPARE(RunCoordinatesImportDialog(dialog, x, y), -1);
        QCOMPARE(x, 5.0);
    }
};

VESK_TEST(TestCoorImpDlg)
#include "tst_CoorImpDlg.moc"
