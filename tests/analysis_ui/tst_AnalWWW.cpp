/*
 * Drives the web export window through its boxes and button and checks which files land in the
 * target folder. Each test starts from a new fixture holding one runner with splits, a folder
 * standing in for the program's own and an empty web folder. The export tests press the button and
 * compare the web folder with an exact list of names, so a surplus file fails as surely as a
 * lacking one. Folder choice, message boxes and the desktop opener are replaced, and those
 * replacements and the globals must be put back before the next test.
 */
#include "../analysis/AnalysisFixture.h"
#include "MessageRecorder.h"
#include "ScopedPort.h"
#include "TestMain.h"
#include "analysis/AnalysisPorts.h"
#include "analysis/RunSelection.h"
#include "analysis/ui/AnalWWW.h"
#include "foundation/Desktop.h"
#include "foundation/ScopeGuard.h"
#include "foundation/VeskConfig.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QUrl>

using namespace vesk;

class TestAnalWWW : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TAnalysisFixture> m_fx;
    QString m_out;
    QString m_program;

    // The name may carry a subfolder, as "Templates/RovantaLogo.jpg" does; its path is made first
    // because QFile creates no folders.
    void programFile(const QString &name)
    {
        QDir().mkpath(QFileInfo(m_program + QLatin1Char('/') + name).path());
        QFile f(m_program + QLatin1Char('/') + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // Sorted by character code, capitals before small letters: "RovantaLogo.jpg" comes before
    // "class_H21.dat". Expected lists must be written in that order.
    QStringList written() const { return QDir(m_out).entryList(QDir::Files, QDir::Name); }

private slots:
    void init()
    {
        m_fx = std::make_unique<test::TAnalysisFixture>(true);
        const qint32 anna = m_fx->Runner(QStringLiteral("Anna"), m_fx->h21, 30.00);
        // The first number is the time at the control, the second the leg: 12.00 - 8.00 = 4.00.
        // The last time equals the 30.00 given to Runner.
        m_fx->Splits(anna, {{{8.00, 8.00, 1, 1}}, {{12.00, 4.00, 1, 1}}, {{20.00, 8.00, 1, 1}}, {{30.00, 10.00, 1, 1}}});
        m_program = m_fx->folders->root() + QStringLiteral("/program");
        QDir().mkpath(m_program);
        // The variable belongs to the process and outlives the test; the next init points it at
        // the new fixture's folder.
        qputenv("VESK_PROGRAM_FOLDER", m_program.toUtf8());
        m_out = m_fx->folders->root() + QStringLiteral("/web");
        QDir().mkpath(m_out);
        ReadVeskConfig1();
    }
    void cleanup()
    {
        // The run list and the configuration are globals, so they are emptied here or the next
        // test would start with this one's runners and settings.
        AnalRunList.Clear();
        VeskConfig = TVeskConfig();
        m_fx.reset();
    }

    // The options as made; the player's options follow "Animace".
    void controlsAsMade()
    {
        TFAnalWWW w;
        for (QCheckBox *on : {w.chbApplet, w.chbConnections, w.chbOrienteering, w.chbLossMin})
            QVERIFY2(on->isChecked(), qPrintable(on->objectName()));
        for (QCheckBox *off : {w.chbMovemap, w.chbLegend, w.chbOneRoute, w.chbPercent, w.chbHours, w.chbFlags, w.chbFaces})
            QVERIFY2(!off->isChecked(), qPrintable(off->objectName()));
        // The window is not shown in this test, so isVisible() would be false for each box;
        // isHidden() tells the one hidden on purpose.
        QVERIFY(w.chbHours->isHidden());
        QVERIFY(w.edEventId->text().isEmpty());
        QCOMPARE(w.edEventSecCode->echoMode(), QLineEdit::Password);
        // click() also emits clicked(), which setChecked() does not. Flags stay enabled
        // afterwards, as they are no option of the player.
        w.chbApplet->click();
        for (QCheckBox *player : {w.chbConnections, w.chbMovemap, w.chbLegend, w.chbOrienteering, w.chbOneRoute})
            QVERIFY(!player->isEnabled());
        QVERIFY(w.chbFlags->isEnabled());
        w.chbApplet->click();
        QVERIFY(w.chbOneRoute->isEnabled());
        // NotOrienteering is the box turned round: chbOrienteering is ticked, so the field is
        // false.
        const TWebAnalysisExport e = w.Choices();
        QVERIFY(e.Applet && e.Player.Connections && !e.Player.NotOrienteering && e.LossMin && !e.Percent);
    }

    // Export: the folder is asked for, the player's data, the pages, the
    // photographs and the files found beside the program land in it, and
    // "Show pages?" opens the index when answered Yes.
    void exportWritesTheSite()
    {
        programFile(QStringLiteral("Rovanta.jar"));
        programFile(QStringLiteral("RovantaGuide.htm"));
        programFile(QStringLiteral("Templates/RovantaLogo.jpg"));
        QDir().mkpath(GetImagesFolder());
        QImage photo(30, 40, QImage::Format_Indexed8);
        photo.setColorCount(1);
        photo.setColor(0, qRgb(10, 20, 30));
        // For an indexed image fill() takes an index into the colour table, here the one colour
        // set above.
        photo.fill(0);
        QVERIFY(photo.save(GetImagesFolder() + QStringLiteral("/Anna.bmp"), "BMP"));
        test::TScopedPort none(AnalysisPorts.MapTemplatePicture, [](QImage &, double &) { return false; });
        const FolderChooser oldChooser = SetFolderChooser([this](const QString &, const QString &) { return m_out; });
        // The guard puts the old chooser back even when a failed check returns from the test
        // early; the lambda holds this test object's folder.
        TScopeGuard restoreChooser([oldChooser] { SetFolderChooser(oldChooser); });
        QList<QUrl> opened;
        // Records the address in place of opening it; true reports success to the caller.
        const DesktopOpener oldOpener = SetDesktopOpener([&opened](const QUrl &url) {
            opened << url;
            return true;
        });
        TScopeGuard restoreOpener([oldOpener] { SetDesktopOpener(oldOpener); });

        TFAnalWWW w;
        w.chbFaces->setChecked(true);
        w.edEventId->setText(QStringLiteral("77"));
        {
            // Answers Yes to the question about the pages; without that answer the index would not
            // reach the opener.
            test::MessageRecorder boxes(mrYes);
            w.btExport->click();
            QCOMPARE(boxes.texts(), QStringList{"Show pages?"});
        }
        // Anna.jpg comes from Anna.bmp, and the logo lands beside the pages, without its Templates
        // folder.
        QCOMPARE(written(), (QStringList{"Anna.jpg", "H21.htm", "Rovanta.dat", "Rovanta.jar", "RovantaGuide.htm",
                                         "RovantaLogo.jpg", "class_H21.dat", "index.htm"}));
        QCOMPARE(QImage(m_out + QStringLiteral("/Anna.jpg")).size(), QSize(30, 40));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].toLocalFile(), m_out + QStringLiteral("/index.htm"));
        QFile data(m_out + QStringLiteral("/Rovanta.dat"));
        QVERIFY(data.open(QIODevice::ReadOnly));
        // The 77 typed as event id stands on a line of its own, with a space before the CR LF.
        QVERIFY(data.readAll().contains("\r\ne 77 \r\n"));
    }

    // Without "Animace": only the pages (no player's data, no player); a
    // cancelled folder choice writes nothing.
    void exportWithoutAnimation()
    {
        programFile(QStringLiteral("Rovanta.jar"));
        QString chosen;
        // The string is captured by reference, so the same chooser first answers with nothing and
        // later with the web folder.
        const FolderChooser oldChooser = SetFolderChooser([&chosen](const QString &, const QString &) { return chosen; });
        TScopeGuard restoreChooser([oldChooser] { SetFolderChooser(oldChooser); });
        TFAnalWWW w;
        w.btExport->click();
        QVERIFY(written().isEmpty());

        chosen = m_out;
        w.chbApplet->click();
        test::MessageRecorder boxes(mrNo);
        w.btExport->click();
        // Rovanta.jar lies in the program folder here too, so its absence from the list comes from
        // the unticked box and not from a lacking file.
        QCOMPARE(written(), (QStringList{"H21.htm", "index.htm"}));
        QFile page(m_out + QStringLiteral("/H21.htm"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QByteArray text = page.readAll();
        QVERIFY(!text.contains("<APPLET"));
        QVERIFY(text.contains("<TABLE WIDTH="));
    }
};

VESK_TEST(TestAnalWWW)
#include "tst_AnalWWW.moc"
