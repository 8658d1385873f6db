/*
 * Checks how a plotter job starts and ends: the move to the registration cross, the dialog that
 * confirms it, the return or shift after plotting, and the dialog's own arrow, cross and
 * coordinate functions. init creates a new event and resets its plotter settings; a test then adds
 * its points and replaces the dialog hook before calling BeginDeviceJob. The fixture collects the
 * plotter commands, and taking them between start and end separates the two halves of a job.
 * Points 620 and 621 are the registration points that nearly all of these tests rely on.
 */
#include "ScopedPort.h"
#include "DeviceFixture.h"
#include "FixtureEvent.h"
#include "MessageRecorder.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "courses/Kontroly.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/EventPrintFields.h"
#include "maps/DeviceStart.h"
#include "maps/DevicePorts.h"

#include "foundation/VeskConfig.h"
#include "maps/MapsPorts.h"

#include <QDir>
#include <QTest>
#include <optional>

using namespace vesk;
using test::TDeviceFixture;

class TestDeviceStart : public QObject {
    Q_OBJECT
    std::optional<test::TScopedPort<decltype(MapsPorts.ShowPlotterMoveDialog)>> m_showPlotterMoveDialog;

    test::TestFolders folders;
    std::unique_ptr<test::TFixtureEvent> ev;
    QByteArray atDialog;
    int dialogs = 0;
    bool dialogAnswer = true;

private slots:
    void init()
    {
        // The test lambdas capture locals by reference, so the hook they are put in must not
        // outlive the test. The scoped port is made anew here and dropped in cleanup.
        m_showPlotterMoveDialog.emplace(MapsPorts.ShowPlotterMoveDialog);
        ev = std::make_unique<test::TFixtureEvent>(folders.root());
        EventBuf[EventField::PlotterAdjustWithPen] = 0;
        SetU16(EventBuf, EventField::PlotterAdjustPoints, 1);
        SetReal(EventBuf, EventField::PlotterMoveAfterX, 0);
        SetReal(EventBuf, EventField::PlotterMoveAfterY, 0);
        // With this flag set the job starts from a plotter that counts as initialised already.
        PlotterInitialised = true;
        dialogs = 0;
        dialogAnswer = true;
    }
    void cleanup()
    {
        m_showPlotterMoveDialog.reset();
        ev.reset();
    }

    void registrationByThePen()
    {
        ev->AddPoint(620, 10, 10);
        ev->AddPoint(621, 110, 60);
        EventBuf[EventField::PlotterAdjustWithPen] = 1;
        TDeviceFixture f(odPlotter);
        MapsPorts.ShowPlotterMoveDialog = [&](bool, bool) {
            // The output is copied while the dialog is up, because the pen must have reached the
            // cross before the user is asked to confirm it.
            atDialog = f.written;
            ++dialogs;
            return TPlotterMoveResult{true, 0, 0};
        };
        QVERIFY(BeginDeviceJob(0));
        QCOMPARE(dialogs, 1);
        // From (10, 10) to (110, 60) is 100 by 50 mm. At about 40.16 steps per mm that gives 4016
        // and 2008.
        QVERIFY(atDialog.endsWith("PR4016,2008;"));
        // Drops the output of the start, so that the checks below see the end of the job alone.
        f.take();
        EndDeviceJob();
        const QByteArray end = f.take();
        QVERIFY2(end.contains("PR-4016,-2008;"), end.constData());
        QCOMPARE(end.lastIndexOf("PR"), end.indexOf("PR-4016,-2008;")); // the last move
        QVERIFY(end.endsWith("PU;"));
    }

    void afterPlottingMove()
    {
        ev->AddPoint(620, 10, 10);
        ev->AddPoint(621, 110, 60);
        // The pen adjustment stays off here, as init left it, so the shift after plotting is
        // tested by itself.
        SetReal(EventBuf, EventField::PlotterMoveAfterY, 20);
        TDeviceFixture f(odPlotter);
        MapsPorts.ShowPlotterMoveDialog = [&](bool, bool) { return TPlotterMoveResult{true, 0, 0}; };
        QVERIFY(BeginDeviceJob(0));
        f.take();
        EndDeviceJob();
        const QByteArray end = f.take();
        // 20 mm at about 40.16 steps per mm is 803.2, rounded to 803.
        QVERIFY2(end.startsWith("PR0,803;"), end.constData());
        QCOMPARE(end.count("PR"), 1); // no return to the reference
    }

    void startFailures_data()
    {
        QTest::addColumn<int>("adjustPoints");
        QTest::addColumn<double>("penX");
        QTest::addColumn<QString>("message");
        // With 0 adjustment points the range searched runs from 1 to 0 and is empty, so the cross
        // cannot be found.
        QTest::newRow("no cross among 0") << 0 << 10.0 << "No registration cross was not found - from No. 1 to No. 0";
        QTest::newRow("pen on the window's edge") << 1 << -100.0 << "Pen position is out of print window.";
    }
    void startFailures()
    {
        QFETCH(int, adjustPoints);
        QFETCH(double, penX);
        QFETCH(QString, message);
        ev->AddPoint(620, penX, 10);
        ev->AddPoint(621, 110, 60);
        SetU16(EventBuf, EventField::PlotterAdjustPoints, quint16(adjustPoints));
        TDeviceFixture f(odPlotter);
        // The File connection lets the last check catch an output file that a failed start has
        // left open. The export folder must exist for such a file to be created.
        CurrentPlotterDriver.Connection = pcFile;
        CurrentPlotterDriver.ExternalName = QStringLiteral("PLOT");
        QDir().mkpath(GetExportFolder());
        MapsPorts.ShowPlotterMoveDialog = [&](bool, bool) {
            ++dialogs;
            return TPlotterMoveResult{true, 0, 0};
        };
        test::MessageRecorder messages;
        QVERIFY(!BeginDeviceJob(0));
        QCOMPARE(messages.texts(), QStringList{message});
        // Both failures are found before the dialog would have been shown.
        QCOMPARE(dialogs, 0);
        QVERIFY(!DeviceOutputFileOpen());
    }

    void cancelledDialogFailsTheStart()
    {
        ev->AddPoint(620, 10, 10);
        ev->AddPoint(621, 110, 60);
        TDeviceFixture f(odPlotter);
        // A false first member means Cancel, and the start passes it on as its own failure.
        MapsPorts.ShowPlotterMoveDialog = [&](bool, bool) { return TPlotterMoveResult{false, 0, 0}; };
        QVERIFY(!BeginDeviceJob(0));
    }

    void registrationCrossesGrow()
    {
        ev->AddPoint(620, 10, 10);
        ev->AddPoint(621, 110, 60);
        TDeviceFixture f(odPlotter);
        TPlotterMoveCore dialog(false, false);
        QList<double> sizes;
        for (int i = 0; i < 3; ++i) {
            // Earlier output is thrown away on each pass, so the last segment belongs to the cross
            // just printed.
            f.take();
            dialog.PrintCrosses();
            const QList<test::TSegment> s = test::PlottedSegments(f.take());
            QVERIFY(s.size() >= 2);
            // The length of the last stroke is rounded to 0.1 mm, which hides the rounding to
            // plotter steps. Each further cross is 2 mm larger: 4, 6, 8.
            sizes << std::round(std::hypot(s.last().b.x - s.last().a.x, s.last().b.y - s.last().a.y) * 10) / 10;
        }
        QCOMPARE(sizes, (QList<double>{4, 6, 8}));
    }

    void takingCoordinates()
    {
        ev->AddPoint(620, 10, 10);
        ev->AddPoint(621, 110, 60);
        ev->AddPoint(45, 5, 5);
        TDeviceFixture f(odPlotter);
        // True as the second argument selects the taking of coordinates: code entry is offered and
        // printing crosses is not.
        TPlotterMoveCore dialog(false, true);
        QVERIFY(dialog.ShowsCodeEntry() && !dialog.ShowsPrintCrosses());
        QCOMPARE(dialog.Caption(), QStringLiteral("Take control coordinates"));
        for (int i = 0; i < 3; ++i)
            dialog.Arrow(TPlotterMoveCore::Right, PlotterSteps[1]);
        // The pen starts at point 621, (110, 60), and three arrow steps of 1 mm to the right bring
        // it to 113.
        QCOMPARE(dialog.CoordinatesText(), QStringLiteral("[113.00,60.00]"));
        QVERIFY(f.take().contains("PR40,0;"));

        {
            test::MessageRecorder no(mrNo);
            SetConfirmationAnswerer([&](const QString &, const QString &msg, TMsgDlgType, TMsgDlgButtons, int) {
                no.shown.push_back({msg});
                return mrNo;
            });
            dialog.SetControl(QStringLiteral("045"));
            // The answerer refers to the recorder of this block, so it must be removed before the
            // block ends.
            SetConfirmationAnswerer(nullptr);
            QCOMPARE(no.texts(), QStringList{QStringLiteral("Code 045 already exist. Overwrite it?")});
            // After the answer No the existing control keeps its old x of 5 and does not take the
            // pen's 113.
            QCOMPARE(TKontrola::FindByNumber(45)->X(), 5.0);
        }
        // Code 21 does not exist yet, so it is created at the pen position without a question, and
        // its type is set to finish.
        dialog.SetControl(QStringLiteral("21"));
        const auto finish = TKontrola::FindByNumber(21);
        QVERIFY(finish);
        QCOMPARE(int(finish->Data[ControlField::ObjType]), int(potFinish));
        QCOMPARE(finish->X(), 113.0);
    }
};

VESK_TEST(TestDeviceStart)
#include "tst_DeviceStart.moc"
