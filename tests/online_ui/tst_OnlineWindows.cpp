/*
 * Drives the FTP, post office and web event windows through their real widgets and checks what
 * they leave behind in VeskConfig, in the user's ini and in the password store. The tests share
 * one folder tree and one in-memory keyring, while VeskConfig is global to the program. Before
 * each test the keyring is emptied, a store on top of it is installed and the settings are read
 * anew. Typical steps are to fill the fields, close the window, look at what was kept, then open
 * it again or reread the settings as a new session would.
 */
#include "../online/LocalServers.h"
#include "FixtureEvent.h"
#include "MessageRecorder.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "foundation/Passwords.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"
#include "online/ui/FTPEvent.h"
#include "online/ui/PostOffi.h"
#include "online/ui/WebEventForms.h"

#include "foundation/ui/MySpin.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace vesk;
using namespace vesk::test;

namespace {

// The keyring of the tests.
class MemoryKeyring : public TPasswordStore {
public:
    // Keeps a reference, not a copy, so the test sees in its own hash what the windows stored. The
    // hash has to outlive the store.
    explicit MemoryKeyring(QHash<QString, QString> &secrets) : m_secrets(secrets) {}
    // A key that was never written gives an empty string, the same as an empty password.
    QString Read(const QString &key) override { return m_secrets.value(key); }
    // Writing cannot fail here, so the error text in the third parameter is left alone.
    bool Write(const QString &key, const QString &secret, QString *) override
    {
        m_secrets.insert(key, secret);
        return true;
    }
    void Remove(const QString &key) override { m_secrets.remove(key); }

private:
    QHash<QString, QString> &m_secrets;
};

} // namespace

class TestOnlineWindows : public QObject {
    Q_OBJECT

    TestFolders folders;
    // Belongs to the test object and not to the store, so its contents can be checked directly
    // after a window has closed.
    QHash<QString, QString> keyring;

    // Reads the file from disk on each call, so a check sees what was really written and not what
    // VeskConfig holds in memory.
    QByteArray userIni() { return ReadAll(folders.userFolder() + QStringLiteral("/vesk.ini")); }

private slots:
    // Qt Test runs this before each test function. The store has to be in place before
    // ReadVeskConfig1, because the reading also fetches the passwords from it; with the keyring
    // just emptied they come back empty.
    void init()
    {
        keyring.clear();
        SetPasswordStore(std::make_unique<MemoryKeyring>(keyring));
        VeskConfig = TVeskConfig();
        ReadVeskConfig1();
    }
    // Runs after each test, also after a failed one, so no store is left that refers to the
    // keyring of this object.
    void cleanup() { SetPasswordStore(nullptr); }

    // "Remember password" unticked forgets it; ticked, it goes to the
    // keyring and never into the ini.
    void ftpPassword()
    {
        auto *w = ShowOnlineResultsForm();
        w->edHost->setText(QStringLiteral("ftp.example.org"));
        w->edPassword->setText(QStringLiteral("Heslo-123"));
        QVERIFY(!w->chbStorePassword->isChecked());
        QVERIFY(w->btConnect->isEnabled());
        QVERIFY(!w->btShowFiles->isEnabled());
        w->close();
        // The password was typed but the box stayed unticked, so closing keeps the host and drops
        // the password.
        QVERIFY(VeskConfig.FTPPasX.isEmpty());
        QCOMPARE(VeskConfig.FTPServer, QStringLiteral("ftp.example.org"));
        QVERIFY(keyring.value(QStringLiteral("FTPPasX")).isEmpty());

        w = ShowOnlineResultsForm();
        QCOMPARE(w->edHost->text(), QStringLiteral("ftp.example.org"));
        QVERIFY(w->edPassword->text().isEmpty());
        w->edPassword->setText(QStringLiteral("Heslo-123"));
        w->chbStorePassword->setChecked(true);
        w->close();
        QCOMPARE(keyring.value(QStringLiteral("FTPPasX")), QStringLiteral("Heslo-123"));
        QVERIFY(!userIni().contains("Heslo-123"));
        QVERIFY(userIni().contains("ftp.example.org"));

        // Plays a restart of the program: memory is wiped and the settings reread. As the ini was
        // just shown not to hold the password, it can come back only from the keyring, and its
        // presence ticks the box.
        VeskConfig = TVeskConfig();
        ReadVeskConfig1();
        w = ShowOnlineResultsForm();
        QCOMPARE(w->edPassword->text(), QStringLiteral("Heslo-123"));
        QVERIFY(w->chbStorePassword->isChecked());
        w->close();
    }

    // The post office keeps its mail password as the FTP window does; Delete
    // takes a file off the attachments; the stage choice needs start lists.
    void postOffice()
    {
        // This window is deleted by hand after reject or accept, unlike the FTP window, which
        // deletes itself some time after close.
        auto *w = new TFPostOffice;
        w->edSMTPServer->setText(QStringLiteral("smtp.example.org:587"));
        w->edPassword->setText(QStringLiteral("Mail-456"));
        w->libAttach->addItems({QStringLiteral("/tmp/a.pdf"), QStringLiteral("/tmp/b.pdf")});
        // Delete acts on the current row: row 0 is a.pdf, so b.pdf is the one that stays.
        w->libAttach->setCurrentRow(0);
        QTest::keyClick(w->libAttach, Qt::Key_Delete);
        QCOMPARE(w->libAttach->count(), 1);
        QCOMPARE(w->libAttach->item(0)->text(), QStringLiteral("/tmp/b.pdf"));
        QVERIFY(w->rgStage->isEnabled());
        w->chbStartLists->click();
        QVERIFY(!w->rgStage->isEnabled());
        // Cancelling stores the settings too: the server typed above is expected in VeskConfig
        // afterwards.
        w->reject();
        delete w;
        QVERIFY(VeskConfig.SMTPPasX.isEmpty());
        QCOMPARE(VeskConfig.SMTPServer, QStringLiteral("smtp.example.org:587"));

        w = new TFPostOffice;
        QVERIFY(!w->chbStorePassword->isChecked());
        w->edPassword->setText(QStringLiteral("Mail-456"));
        w->chbStorePassword->setChecked(true);
        w->accept();
        delete w;
        QCOMPARE(keyring.value(QStringLiteral("SMTPPasX")), QStringLiteral("Mail-456"));
        QVERIFY(!userIni().contains("Mail-456"));
    }

    // Passwords are kept whole, however long; a text longer than its
    // setting is not taken as it is typed, and a chosen folder longer than
    // the setting is refused with a box, the field keeping the one before.
    void settingsHoldWhatWasTyped()
    {
        // 1 + 69 = 70 characters.
        const QString longPassword = QStringLiteral("p") + QString(69, QLatin1Char('x'));
        auto *ftp = ShowOnlineResultsForm();
        ftp->edPassword->setText(longPassword);
        ftp->chbStorePassword->setChecked(true);
        // Typed key by key: 20 characters of address and 120 of filling make 140, of which the
        // field takes the first 128.
        QTest::keyClicks(ftp->edWebUrl, QStringLiteral("https://example.org/") + QString(120, QLatin1Char('u')));
        QCOMPARE(ftp->edWebUrl->text().size(), 128);
        const QString folder = folders.root() + QStringLiteral("/chosen");
        QDir().mkpath(folder);
        // The last part alone has 130 characters, so the path is over the limit of 128 wherever
        // the test root lies.
        const QString deep = folder + QLatin1Char('/') + QString(130, QLatin1Char('d'));
        {
            MessageRecorder boxes;
            QString answer = folder;
            // The lambda holds answer by reference, so assigning deep below changes what the next
            // click gets. The former chooser is put back before answer goes out of scope.
            const FolderChooser old = SetFolderChooser([&answer](const QString &, const QString &) { return answer; });
            ftp->btDir->click();
            QCOMPARE(ftp->edLocalFolder->text(), folder);
            answer = deep;
            ftp->btDir->click();
            SetFolderChooser(old);
            QCOMPARE(ftp->edLocalFolder->text(), folder);
            // Exactly one box for two clicks: the folder that fits is taken silently.
            QCOMPARE(boxes.texts(), QStringList{QStringLiteral("The folder path is longer than 128 characters, choose another folder.")});
        }
        ftp->close();
        QCOMPARE(keyring.value(QStringLiteral("FTPPasX")), longPassword);
        QCOMPARE(VeskConfig.FTPLocalFolder, folder);

        auto *post = new TFPostOffice;
        // The suffix makes the two secrets differ, so a mix-up of the two keys would show.
        post->edPassword->setText(longPassword + QStringLiteral("-smtp"));
        post->chbStorePassword->setChecked(true);
        post->accept();
        delete post;
        QCOMPARE(keyring.value(QStringLiteral("SMTPPasX")), longPassword + QStringLiteral("-smtp"));

        // The next session logs in with them whole.
        VeskConfig = TVeskConfig();
        ReadVeskConfig1();
        QCOMPARE(VeskConfig.FTPPasX, longPassword);
        QCOMPARE(VeskConfig.SMTPPasX, longPassword + QStringLiteral("-smtp"));
    }

    // The create button waits for a valid e-mail, a password and a name;
    // the empty ones are marked. The update window starts with its file
    // groups off and asks for an ID and a code before reading.
    void storeWindows()
    {
        TFixtureEvent ev(folders.workFolder());
        TCreateEventForm create;
        create.edEventName->setText(QStringLiteral("Pohár"));
        QVERIFY(!create.btCreateEvent->isEnabled());
        // The yellow background marks a field that is still empty; it goes once the field is
        // filled.
        QVERIFY(create.edPassword->styleSheet().contains(QStringLiteral("255, 255, 128")));
        create.edEmail->setText(QStringLiteral("a@x.cz"));
        create.edPassword->setText(QStringLiteral("pw"));
        QVERIFY(create.btCreateEvent->isEnabled());
        QVERIFY(create.edPassword->styleSheet().isEmpty());
        // Only the @ is missing now; the password and name are still there, so the e-mail alone
        // disables the button.
        create.edEmail->setText(QStringLiteral("ax.cz"));
        QVERIFY(!create.btCreateEvent->isEnabled());
        QCOMPARE(create.edId->text(), QStringLiteral("0"));
        create.reject();

        TUploadEventForm update;
        QVERIFY(!update.gbEventFile->isEnabled() && !update.gbMapFile->isEnabled());
        QVERIFY(!update.btRefreshEventInfo->isEnabled());
        QVERIFY(!update.edId->isReadOnly());
        // The window is never shown, so isVisible would be false for any label. isVisibleTo tells
        // whether it would appear together with the window.
        QVERIFY(!update.lbOtherEvent->isVisibleTo(&update));
        update.edId->setText(QStringLiteral("17"));
        update.edCode->setText(QStringLiteral("abcdefghij"));
        QVERIFY(update.btRefreshEventInfo->isEnabled());
        // An invalid address is marked, yet it is still stored when the window is rejected, as the
        // last check shows.
        update.edEmail->setText(QStringLiteral("x"));
        QVERIFY(!update.edEmail->styleSheet().isEmpty());
        update.reject();
        QCOMPARE(VeskConfig.EmailAddress, QStringLiteral("x"));
    }

    // Controls follow the kind, the flags and the timer.
    void controls()
    {
        // QPointer turns null when the window is deleted, which is how the end of the test notices
        // it.
        QPointer<TFFtp> w = ShowOnlineResultsForm();
        // The host may have been filled from settings saved earlier, so it is emptied first.
        w->edHost->clear();
        QVERIFY(!w->btConnect->isEnabled());
        w->chbFlags->click();
        QVERIFY(!w->chbUploadFlags->isEnabled());
        w->chbFlags->click();
        QVERIFY(w->chbUploadFlags->isEnabled());
        w->ExportKinds->button(wekIofXml)->click();
        QVERIFY(!w->chbHTML->isEnabled() && !w->chbFlags->isEnabled() && !w->chbUploadFlags->isEnabled());
        w->chbTimer->click();
        QVERIFY(w->Online.TimerActive());
        QVERIFY(!w->seSeconds->isEnabled());
        w->chbTimer->click();
        QVERIFY(w->seSeconds->isEnabled());
        // Third click: on, off and now on again, so that the window is closed with the timer
        // running.
        w->chbTimer->click();
        // Closing stops the timer with the window.
        w->close();
        // The deletion comes after close has returned, so the event loop has to run until the
        // pointer is null.
        QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 5000);
    }

    // After a refused connection Connect can be clicked again at once; an
    // export that went well says so, also after one that failed.
    void againAfterAFailure()
    {
        TShortTimeouts limits;
        TFixtureEvent ev(folders.workFolder());
        MessageRecorder boxes;
        QPointer<TFFtp> w = ShowOnlineResultsForm();
        w->edHost->setText(QStringLiteral("127.0.0.1:1"));
        w->btConnect->click();
        // The click returns only after the attempt has failed, so the box is already recorded here
        // without waiting.
        QCOMPARE(boxes.shown.size(), size_t(1));
        QVERIFY(!w->Online.Connected());
        QVERIFY(w->btConnect->isEnabled());

        // With this format empty the text export below fails, which gives the failure that the
        // HTML export then has to replace in the label.
        VeskConfig.PersonArchiveFormat.clear();
        w->edLocalFolder->setText(folders.root() + QStringLiteral("/again"));
        w->ExportKinds->button(wekText)->click();
        w->btUpload->click();
        QCOMPARE(w->lbExportInfo->text(), QStringLiteral("File creation failed"));
        // Counted after the failure, so the check below proves that the successful export adds no
        // box.
        const size_t boxesBefore = boxes.shown.size();
        w->ExportKinds->button(wekHtml)->click();
        w->chbFlags->setChecked(false);
        w->btUpload->click();
        QVERIFY2(w->lbExportInfo->text().startsWith(QStringLiteral("index.htm File created:")),
                 qPrintable(w->lbExportInfo->text()));
        QCOMPARE(boxes.shown.size(), boxesBefore);
        w->close();
        QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 5000);
    }

    // A close during an upload ends the transfer first; the window goes
    // once the upload has returned, and no box tells of the abort.
    void closeWhileUploading()
    {
        TShortTimeouts limits;
        QString cert, key;
        QVERIFY(MakeTestCertificate(folders.root(), cert, key));
        // The certificate the server will present is also set as the CA file for the transfers,
        // and this is done before connecting.
        SetTransferCaFile(cert);
        const QString root = folders.root() + QStringLiteral("/ftproot");
        QDir().mkpath(root);
        TPythonServer ftps;
        QVERIFY(ftps.Start(QStringLiteral("ftps_server.py"),
                           {QStringLiteral("--root"), root, QStringLiteral("--user"), QStringLiteral("u"),
                            QStringLiteral("--password"), QStringLiteral("p"), QStringLiteral("--cert"), cert,
                            QStringLiteral("--key"), key},
                           folders.root() + QStringLiteral("/ftps.log")));
        QDir().mkpath(folders.root() + QStringLiteral("/local"));
        for (int i = 0; i < 5; ++i)
            folders.writeFile(QStringLiteral("local/f%1.htm").arg(i), "x");
        TFixtureEvent ev(folders.workFolder());
        MessageRecorder boxes;
        QPointer<TFFtp> w = ShowOnlineResultsForm();
        w->edHost->setText(ftps.Address());
        w->edUser->setText(QStringLiteral("u"));
        w->edPassword->setText(QStringLiteral("p"));
        w->edLocalFolder->setText(folders.root() + QStringLiteral("/local"));
        w->chbFlags->setChecked(false);
        w->btConnect->click();
        QVERIFY(w->Online.Connected());
        QVERIFY(w->btShowFiles->isEnabled());
        int files = 0;
        // Runs on the stack of the upload itself, so close is called while the click on btUpload
        // is still being handled. The window must not be deleted before that click has returned.
        w->Online.BetweenFiles = [&] {
            if (++files == 2)
                w->close();
        };
        w->btUpload->click();
        // At least 2, not exactly 2, as the hook may be called again after the close. If it was
        // never reached, the recorded boxes tell why.
        QVERIFY2(files >= 2, qPrintable(boxes.texts().join(" / ")));
        QVERIFY(boxes.texts().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 5000);
        // The close came at the second call of the hook, when two files had arrived; the rest of
        // the five in the folder were not sent.
        QCOMPARE(QDir(root).entryList(QDir::Files).size(), 2);
    }
};

VESK_TEST(TestOnlineWindows)
#include "tst_OnlineWindows.moc"
