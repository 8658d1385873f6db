// Results published on the web while the race runs, driven as an organiser
// drives it: the program started as main() starts it, a new event, results
// imported from an OE2000 file through the import menu, then the online
// results window of the menu uploading to the local FTPS server (trusted
// through [OnlineService] CAFile of the user ini). The local folder lies on
// a small disk that is then filled: the timer's exports fail, the server's
// page stays as it was, the window says why without a box that would stop
// the timer, and once there is room again the next tick publishes the new
// results. A tick whose list cannot read the runs half-way leaves nothing
// that a later tick would publish; and with the timer at 90 s, which the
// server outlasts by closing the idle session, every tick uploads. Each
// step leans on the ones before it.
#include "../online/LocalServers.h"
#include "FullDisk.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "UserDriver.h"

#include "analysis/ui/AnalImports.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/DataV.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/TableBranch.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/RunFields.h"
#include "foundation/AppConfig.h"
#include "foundation/FoundationPorts.h"
#include "foundation/Prompts.h"
#include "foundation/ui/MySpin.h"
#include "online/ui/FTPEvent.h"
#include "platform/IniFile.h"
#include "shell/MainForm.h"
#include "shell/OptApp.h"
#include "shell/OptEvent.h"
#include "shell/SingleInstance.h"
#include "shell/StartUp.h"

#include <QAction>
#include <QButtonGroup>
#include <QDir>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace vesk;
using namespace vesk::test;

namespace {

// An OE2000 results line: card, name, start, finish and time, the club,
// the class W21 on course A of two controls.
QString OeLine(const char *card, const char *name, const char *finish, const char *time)
{
    QStringList f(48);
    const std::pair<int, QString> values[] = {
        {2, QLatin1String(card)}, {4, QLatin1String(name)}, {8, QStringLiteral("1:00")}, {9, QLatin1String(finish)},
        {10, QLatin1String(time)}, {11, QStringLiteral("0")}, {13, QStringLiteral("Lipa")}, {14, QStringLiteral("Praha")},
        {15, QStringLiteral("CZE")}, {17, QStringLiteral("W21")}, {38, QStringLiteral("A")}, {39, QStringLiteral("3.5")},
        {41, QStringLiteral("2")}, {45, QStringLiteral("31")}, {46, QStringLiteral("10:00")}, {47, QStringLiteral("32")},
        {48, QStringLiteral("20:00")}};
    for (const auto &[column, text] : values)
        f[column - 1] = text;
    return f.join(QLatin1Char(';'));
}

} // namespace

class TestPublishResults : public TScenario {
    Q_OBJECT

    std::unique_ptr<TPythonServer> m_ftps;
    std::unique_ptr<TFullDisk> m_disk;
    QPointer<TFFtp> m_window;
    QString m_root;        // the FTP server's folder
    QByteArray m_goodPage; // the class page the server got first
    QString m_failedStep;
    size_t m_mark = 0;

    QString servedPage() const { return m_root + QStringLiteral("/results/W21.htm"); }
    QStringList logLines() const
    {
        QStringList lines;
        for (int i = 0; m_window && i < m_window->ListLog->count(); ++i)
            lines << m_window->ListLog->item(i)->text();
        return lines;
    }

private slots:
    void initTestCase()
    {
        openRun();
        QString cert, key;
        QVERIFY2(MakeTestCertificate(m_folders->root(), cert, key), "openssl made no certificate");
        m_root = m_folders->root() + QStringLiteral("/ftproot");
        QVERIFY(QDir().mkpath(m_root + QStringLiteral("/results")));
        m_ftps = std::make_unique<TPythonServer>();
        QVERIFY2(m_ftps->Start(QStringLiteral("ftps_server.py"),
                               {QStringLiteral("--root"), m_root, QStringLiteral("--user"), QStringLiteral("org"),
                                QStringLiteral("--password"), QStringLiteral("pw1"), QStringLiteral("--cert"), cert,
                                // Idle sessions are closed, as servers do after a minute or two.
                                QStringLiteral("--key"), key, QStringLiteral("--idle-timeout"), QStringLiteral("2")},
                               m_folders->root() + QStringLiteral("/ftps.log")),
                 "the local FTPS server did not start");
        // The organiser trusts the server's certificate as the README says.
        IniFile ini(UserIniPath());
        ini.WriteString(QStringLiteral("OnlineService"), QStringLiteral("CAFile"), cert);
        m_disk = std::make_unique<TFullDisk>(m_folders->root() + QStringLiteral("/web"));
    }
    void init()
    {
        if (!m_failedStep.isEmpty())
            QFAIL(qPrintable(QStringLiteral("step %1 failed before this one").arg(m_failedStep)));
        m_mark = m_prompts->Boxes.size();
    }
    void cleanup()
    {
        if (QTest::currentTestFailed() && m_failedStep.isEmpty())
            m_failedStep = QString::fromLatin1(QTest::currentTestFunction());
    }
    void cleanupTestCase()
    {
        if (m_window)
            m_window->close();
        m_ftps.reset();
        m_disk.reset();
        closeRun();
    }

    // A new event whose results come from an OE2000 file of the import menu.
    void newEventWithImportedResults()
    {
        StartWithNewEvent(*m_prompts, m_instance, m_form, QStringLiteral("Web Cup"));
        if (QTest::currentTestFailed())
            return;

        const QString results = m_folders->writeFile(
            QStringLiteral("results.csv"),
            (QStringList{QStringLiteral("Stno") + QString(49, QLatin1Char(';')), OeLine("501", "Ann", "31:00", "30:00"),
                         OeLine("502", "Bob", "32:00", "31:00"), OeLine("503", "Cid", "33:00", "32:00")}
                 .join(QStringLiteral("\r\n")) +
             QStringLiteral("\r\n"))
                .toLatin1());
        m_prompts->Expect(QStringLiteral("Save data to be able to return data after import?"), mrNo);
        m_prompts->Expect(QStringLiteral("Import has finished"), mrOk);
        m_prompts->FileAnswer(results);
        const bool imported = WithModal([this] { run("ImportSPORTidentformat1"); }, [](QWidget *w) {
            auto *form = qobject_cast<TFAnalImpSI *>(w);
            QVERIFY2(form, qPrintable(w->metaObject()->className()));
            QTest::mouseClick(form->btResults, Qt::LeftButton);
            form->chbOE2003->setChecked(false);
            QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        });
        QVERIFY2(imported, "the SPORTident import opened no dialog");
        QCOMPARE(RecordCount(rkCompetitor), 3);
        const QString unplanned = m_prompts->Unplanned(m_mark);
        m_prompts->ClearExpectations();
        QVERIFY2(unplanned.isEmpty(), qPrintable(unplanned));
    }

    // Online WWW results: the local folder, the server and its login, then
    // "Manually" writes the pages and uploads them.
    void publishThroughTheWindow()
    {
        const auto before = VisibleWindows<TFFtp>();
        run("onlineresults");
        m_window = NewWindow<TFFtp>(before);
        QVERIFY2(m_window, "Online WWW results opened no window");
        {
            const QString folder = m_disk->Folder();
            const FolderChooser old = SetFolderChooser([folder](const QString &, const QString &) { return folder; });
            QTest::mouseClick(m_window->btDir, Qt::LeftButton);
            SetFolderChooser(old);
        }
        QCOMPARE(m_window->edLocalFolder->text(), m_disk->Folder());
        QTest::keyClicks(m_window->edHost, m_ftps->Address());
        QTest::keyClicks(m_window->edUser, QStringLiteral("org"));
        QTest::keyClicks(m_window->edPassword, QStringLiteral("pw1"));
        QTest::keyClicks(m_window->edFTPFolder, QStringLiteral("results"));
        QTest::mouseClick(m_window->btConnect, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->lbInfo->text(), QStringLiteral("FTP Connected"), 30000);
        QTest::mouseClick(m_window->btUpload, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_window->lbInfo->text() == QStringLiteral("All files uploaded"), 30000);
        QVERIFY(QFile::exists(m_root + QStringLiteral("/results/index.htm")));
        m_goodPage = ReadAll(servedPage());
        QVERIFY2(m_goodPage.contains("Bob"), m_goodPage.constData());
        const QString unplanned = m_prompts->Unplanned(m_mark);
        QVERIFY2(unplanned.isEmpty(), qPrintable(unplanned));
    }

    // Bob's card comes in faster; the disk is full. The timer's exports
    // fail: the server's page is the last good one, the window's status and
    // log say why, no box waits for a click and the timer goes on.
    void aFullDiskKeepsTheServersPage()
    {
        QVERIFY(m_window);
        qint32 bob = 0;
        for (qint32 n = 1; n <= MaxRecordNo(rkCompetitor) && !bob; ++n)
            if (LoadRecordInPlace(rkCompetitor, n) && GetText(CompetitorBuf, CompetitorField::Name, 40).trimmed() == QLatin1String("Bob"))
                bob = n;
        QVERIFY(bob > 0 && ReadDataBackCasEtaZav(CurrentStage, bob));
        TPackedTime faster;
        RealToPackedTime(faster, 29.00);
        WritePackedTime(RunBuf, RunField::RunTime, faster);
        WriteRecordInPlace(rkRun);

        QVERIFY(m_disk->Fill());
        m_window->seSeconds->SetValue(1);
        QTest::mouseClick(m_window->chbTimer, Qt::LeftButton);
        QVERIFY(m_window->Online.TimerActive());
        QTRY_VERIFY_WITH_TIMEOUT(logLines().filter(QStringLiteral("Export failed, nothing was uploaded")).size() >= 2, 30000);
        QVERIFY2(m_window->lbInfo->text().startsWith(QStringLiteral("Export failed, nothing was uploaded: ")),
                 qPrintable(m_window->lbInfo->text()));
        QVERIFY(m_window->isVisible());
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(m_prompts->TextsSince(m_mark), QStringList());
        QVERIFY(m_window->Online.TimerActive());
        QCOMPARE(ReadAll(servedPage()), m_goodPage);
    }

    // Room again: the next tick publishes Bob's new time.
    void theNextTickPublishesAgain()
    {
        QVERIFY(m_window);
        m_disk->Free();
        QTRY_VERIFY_WITH_TIMEOUT(ReadAll(servedPage()) != m_goodPage, 30000);
        QTest::mouseClick(m_window->chbTimer, Qt::LeftButton);
        QVERIFY(!m_window->Online.TimerActive());
        // The run that was going on ends; it went well.
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->Online.Busy(), 30000);
        QCOMPARE(m_window->Online.LastError, QString());
        QCOMPARE(m_window->lbInfo->text(), QStringLiteral("All files uploaded"));
        const QByteArray page = ReadAll(servedPage());
        // Bob first now, with his new time.
        QVERIFY2(page.indexOf("Bob") < page.indexOf("Ann"), page.constData());
        QCOMPARE(m_prompts->TextsSince(m_mark), QStringList());
    }

    // The organiser publishes one IOF XML file. At a tick the runs cannot
    // be read half-way through the list: the tick fails in the status,
    // and nothing of its list stays behind. The organiser then turns to the
    // OLG file: its tick uploads that and no half-written list beside it.
    void aFailedReadLeavesNothingToPublish()
    {
        QVERIFY(m_window);
        m_window->ExportKinds->button(wekIofXml)->click();
        QTest::mouseClick(m_window->btUpload, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->Online.Busy(), 30000);
        const QString served = m_root + QStringLiteral("/results/AllResults.xml");
        const QByteArray good = ReadAll(served);
        QVERIFY2(good.contains("Bob"), qPrintable(m_window->lbInfo->text()));

        bool failed = false;
        ProgressDisplay shown;
        shown = SetProgressDisplay([&](TProgressEvent event, const QString &text, int value) {
            if (event == TProgressEvent::Start && !failed) {
                failed = true;
                KindTable(rkRun)->Close();
            }
            if (shown)
                shown(event, text, value);
        });
        QMetaObject::invokeMethod(&m_window->Online.Timer(), "timeout");
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->Online.Busy(), 30000);
        SetProgressDisplay(shown);
        KindTable(rkRun)->Open();
        QVERIFY(failed);
        QVERIFY2(m_window->lbInfo->text().startsWith(QStringLiteral("Export failed, nothing was uploaded: ")),
                 qPrintable(m_window->lbInfo->text()));
        QCOMPARE(ReadAll(served), good);

        m_window->ExportKinds->button(wekOlgCsv)->click();
        QMetaObject::invokeMethod(&m_window->Online.Timer(), "timeout");
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->Online.Busy(), 30000);
        QCOMPARE(m_window->lbInfo->text(), QStringLiteral("All files uploaded"));
        QVERIFY(QFile::exists(m_root + QStringLiteral("/results/results.csv")));
        QCOMPARE(QDir(m_root + QStringLiteral("/results")).entryList({QStringLiteral("AllResults*")}, QDir::Files),
                 QStringList{QStringLiteral("AllResults.xml")});
        QCOMPARE(ReadAll(served), good);
        QCOMPARE(m_prompts->TextsSince(m_mark), QStringList());
    }

    // The timer at 90 s: between two ticks the server closes the idle
    // session (the program's clock moves on by the interval), and every
    // tick uploads all the same.
    void everyTickUploadsAfterAPause()
    {
        QVERIFY(m_window);
        m_window->seSeconds->SetValue(90);
        QTest::mouseClick(m_window->chbTimer, Qt::LeftButton);
        QCOMPARE(m_window->Online.Timer().interval(), 90000);
        QDateTime now = FoundationPorts.ClockNow();
        TScopedPort clock(FoundationPorts.ClockNow, [&now] { return now; });
        const QString log = m_folders->root() + QStringLiteral("/ftps.log");
        const auto drops = [&log] { return ReadAll(log).count("Control connection timed out"); };
        for (int tick = 1; tick <= 3; ++tick) {
            const qsizetype before = drops();
            QTRY_VERIFY_WITH_TIMEOUT(drops() > before, 30000);
            now = now.addSecs(90);
            const qsizetype uploads = logLines().filter(QStringLiteral("All files uploaded")).size();
            QMetaObject::invokeMethod(&m_window->Online.Timer(), "timeout");
            QTRY_VERIFY_WITH_TIMEOUT(!m_window->Online.Busy(), 30000);
            QCOMPARE(m_window->lbInfo->text(), QStringLiteral("All files uploaded"));
            QCOMPARE(logLines().filter(QStringLiteral("All files uploaded")).size(), uploads + 1);
        }
        QTest::mouseClick(m_window->chbTimer, Qt::LeftButton);
        QVERIFY(!m_window->Online.TimerActive());
        QCOMPARE(m_prompts->TextsSince(m_mark), QStringList());
        m_window->close();
        QTRY_VERIFY_WITH_TIMEOUT(!m_window, 30000);
    }
};

VESK_TEST(TestPublishResults)
#include "tst_PublishResults.moc"
