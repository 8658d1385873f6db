/*
 * Checks the transfer layer against real local servers: address parsing, FTP over TLS, mail over
 * STARTTLS and HTTPS requests. One FTPS server runs for the whole class, while the mail, web and
 * scripted plain servers are started inside the cases that use them. They use one certificate made
 * for the test, which SetTransferCaFile must name before a connection can succeed; that setting is
 * shared by all clients. Results are read from the servers' own folders and logs as well as
 * through the client. Refusals must come with an error text, and that text must not give away the
 * password.
 */
#include "FullDisk.h"
#include "LocalServers.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "foundation/AppConfig.h"
#include "online/Transfer.h"

#include <QDir>
#include <QTest>

using namespace vesk;
using namespace vesk::test;

namespace {
const QString FtpUser = QStringLiteral("org");
// Looked for as plain text in what the plain servers received, so it must not be part of ordinary
// protocol lines.
const QString FtpPassword = QStringLiteral("s3cret-Pw");
} // namespace

class TestTransfer : public QObject {
    Q_OBJECT

    TestFolders folders;
    // root is the server's folder on disk, through which the tests see uploaded files without
    // asking the client.
    QString cert, key, root;
    // Its log is kept for the whole class. ftpsRoundTrip expects exactly one "logged in" there, so
    // a case that logs in successfully before it would break that count.
    TPythonServer ftps;

private slots:
    void initTestCase()
    {
        QVERIFY(MakeTestCertificate(folders.root(), cert, key));
        root = folders.root() + QStringLiteral("/ftproot");
        QDir().mkpath(root + QStringLiteral("/web"));
        // The name after --locked is the folder that ftpsRoundTrip expects to be turned away from;
        // "web", made above, is the one it may enter.
        QVERIFY(ftps.Start(QStringLiteral("ftps_server.py"),
                           {QStringLiteral("--root"), root, QStringLiteral("--user"), FtpUser, QStringLiteral("--password"),
                            FtpPassword, QStringLiteral("--cert"), cert, QStringLiteral("--key"), key,
                            QStringLiteral("--locked"), QStringLiteral("locked")},
                           folders.root() + QStringLiteral("/ftps.log")));
    }

    void serverAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("url"); // empty: refused
        QTest::newRow("host") << "ftp.example.org" << "ftp://ftp.example.org";
        QTest::newRow("port") << "10.0.0.1:2121" << "ftp://10.0.0.1:2121";
        // The closing slash is dropped and the scheme kept, so BaseUrl can be joined with a path.
        QTest::newRow("implicit tls") << "ftps://host:990/" << "ftps://host:990";
        QTest::newRow("other scheme") << "http://host" << "";
        // A login is given to Connect as separate arguments; inside the address it makes the whole
        // address invalid.
        QTest::newRow("login in it") << "user:pw@host" << "";
        QTest::newRow("path") << "host/../x" << "";
        // 70000 is beyond 65535, the highest TCP port.
        QTest::newRow("bad port") << "host:70000" << "";
        QTest::newRow("blank") << "  " << "";
        // Control commands end at CR LF, so the text after it would go out as a command of its own
        // if the address were used as it stands.
        QTest::newRow("line break") << "host\r\nPASS x" << "";
    }
    void serverAddresses()
    {
        QFETCH(QString, text);
        QFETCH(QString, url);
        TServerAddress a;
        QString error;
        // An empty url column stands for a refusal, so the return value must be true exactly when
        // a url is expected. The two scheme names are passed in: a bare host gets the first one.
        QCOMPARE(ParseServerAddress(text, QStringLiteral("ftp"), QStringLiteral("ftps"), a, &error), !url.isEmpty());
        if (!url.isEmpty())
            QCOMPARE(a.BaseUrl(), url);
        else
            QVERIFY(!error.isEmpty());
    }

    void mailAddresses_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("addresses"); // empty: refused
        QTest::newRow("one") << " a@x.cz " << QStringList{"a@x.cz"};
        QTest::newRow("two") << "a@x.cz, b@y.cz" << QStringList{"a@x.cz", "b@y.cz"};
        QTest::newRow("blank") << "   " << QStringList();
        // A line break in an address would end its header line and start another one in the
        // message.
        QTest::newRow("header injection") << "a@x.cz\r\nBcc: y@z.cz" << QStringList();
        QTest::newRow("two at") << "a@b@x.cz" << QStringList();
        QTest::newRow("blank inside") << "a b@x.cz" << QStringList();
        // The comma leaves an empty second part. One bad part refuses the whole field; the good
        // address before it is not taken alone.
        QTest::newRow("empty part") << "a@x.cz," << QStringList();
        QTest::newRow("no at") << "club.cz" << QStringList();
    }
    void mailAddresses()
    {
        QFETCH(QString, field);
        QFETCH(QStringList, addresses);
        QStringList got;
        // The returned list is compared just for accepted fields; nothing is asked of it after a
        // refusal.
        QCOMPARE(SplitMailAddresses(field, got), !addresses.isEmpty());
        if (!addresses.isEmpty())
            QCOMPARE(got, addresses);
    }

    // Files go up and come back byte for byte over protected connections;
    // a folder is entered and reported by the server; an upload replaces.
    void ftpsRoundTrip()
    {
        TShortTimeouts limits;
        SetTransferCaFile(cert);
        TFtpClient ftp;
        QString error;
        QVERIFY2(ftp.Connect(ftps.Address(), FtpUser, FtpPassword, &error), qPrintable(error));
        QVERIFY2(ftp.ChangeFolder(QStringLiteral("web"), &error), qPrintable(error));
        QString current;
        QVERIFY2(ftp.CurrentFolder(current, &error), qPrintable(error));
        QCOMPARE(current, QStringLiteral("/web"));

        QByteArray bytes;
        // 7 has no factor in common with 256, so each run of 256 bytes goes through all byte
        // values: 0, 7, 14 and, at i = 37, 259 % 256 = 3. Zero bytes and line ends are therefore
        // among them, which a transfer in text mode would change.
        for (int i = 0; i < 70000; ++i)
            bytes.append(char(i * 7 % 256));
        const QString local = folders.writeFile(QStringLiteral("all bytes.bin"), bytes);
        folders.writeFile(QStringLiteral("old.txt"), "old");
        // a.txt first gets the three bytes of old.txt, so the next upload under that name has
        // something to replace.
        QVERIFY2(ftp.Upload(folders.root() + QStringLiteral("/old.txt"), QStringLiteral("a.txt"), &error), qPrintable(error));
        QVERIFY2(ftp.Upload(local, QStringLiteral("a.txt"), &error), qPrintable(error));
        QVERIFY2(ftp.Upload(local, QStringLiteral("all bytes.bin"), &error), qPrintable(error));
        QCOMPARE(ReadAll(root + QStringLiteral("/web/a.txt")), bytes);
        QCOMPARE(ReadAll(root + QStringLiteral("/web/all bytes.bin")), bytes);

        QStringList lines;
        QVERIFY2(ftp.List(lines, &error), qPrintable(error));
        QVERIFY(lines.join('\n').contains(QStringLiteral("all bytes.bin")));

        const QString back = folders.root() + QStringLiteral("/back.bin");
        QVERIFY2(ftp.Download(QStringLiteral("all bytes.bin"), back, &error), qPrintable(error));
        QCOMPARE(ReadAll(back), bytes);
        // A missing remote file leaves the local one as it was.
        QVERIFY(!ftp.Download(QStringLiteral("missing.bin"), back, &error));
        // The error must be filled by this failed download, even though the calls before it
        // succeeded with the same variable.
        QVERIFY(!error.isEmpty());
        QCOMPARE(ReadAll(back), bytes);
        // So does a full disk, and the error names the file and the cause.
        {
            TFullDisk disk(folders.root() + QStringLiteral("/full"));
            const QString local = disk.Folder() + QStringLiteral("/back.bin");
            // Puts a good copy of 70000 bytes in place while there is still room; this is what
            // must survive the failed download below.
            QVERIFY2(ftp.Download(QStringLiteral("a.txt"), local, &error), qPrintable(error));
            // 20000 bytes of one letter differ from the good copy in length and content, so even a
            // partly written download would show.
            const QString other = folders.writeFile(QStringLiteral("other.bin"), QByteArray(20000, 'o'));
            QVERIFY2(ftp.Upload(other, QStringLiteral("other.bin"), &error), qPrintable(error));
            QVERIFY(disk.Fill());
            const bool downloaded = ftp.Download(QStringLiteral("other.bin"), local, &error);
            // The disk is freed before the result is checked, because a failing QVERIFY leaves the
            // method at once.
            disk.Free();
            QVERIFY(!downloaded);
            QVERIFY2(error.contains(local) && error.contains(disk.Cause()), qPrintable(error));
            QCOMPARE(ReadAll(local), bytes);
            // Hidden files are listed too, so a temporary file left beside the good copy would be
            // noticed.
            QCOMPARE(QDir(disk.Folder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("back.bin")});
        }

        // One session for all of it: the connection is kept between calls.
        QCOMPARE(ReadAll(folders.root() + QStringLiteral("/ftps.log")).count("logged in"), 1);

        // Two different failures: a folder the server does not let the user into, and one that
        // does not exist.
        QVERIFY(!ftp.ChangeFolder(QStringLiteral("locked"), &error));
        QVERIFY(!ftp.ChangeFolder(QStringLiteral("nothere"), &error));
        // A failed change keeps the folder it was in.
        QVERIFY(ftp.CurrentFolder(current, &error));
        QCOMPARE(current, QStringLiteral("/web"));
        ftp.Disconnect();
        QVERIFY(!ftp.Connected());
    }

    // An unknown certificate, a wrong password: refused, with a reason that
    // does not hold the password.
    void ftpsRefused()
    {
        TShortTimeouts limits;
        TFtpClient ftp;
        QString error;
        // No CA file may be in force at this point. Were the one set by ftpsRoundTrip still valid,
        // this Connect would succeed.
        QVERIFY(!ftp.Connect(ftps.Address(), FtpUser, FtpPassword, &error));
        QVERIFY(error.contains(QStringLiteral("certificate"), Qt::CaseInsensitive));
        // How to trust the server: the key and the file it lives in.
        QVERIFY2(error.contains(QStringLiteral("section [OnlineService], key CAFile")), qPrintable(error));
        QVERIFY(error.contains(UserIniPath()));
        SetTransferCaFile(cert);
        // The certificate is now accepted, so what fails here is the login.
        QVERIFY(!ftp.Connect(ftps.Address(), FtpUser, QStringLiteral("wrong-pw-123"), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!error.contains(QStringLiteral("wrong-pw-123")));
        QVERIFY(!ftp.Connected());
    }

    // Servers that offer no TLS never see the login.
    void plainServersGetNoLogin_data()
    {
        QTest::addColumn<bool>("smtp");
        QTest::newRow("ftp") << false;
        QTest::newRow("smtp") << true;
    }
    void plainServersGetNoLogin()
    {
        QFETCH(bool, smtp);
        TShortTimeouts limits;
        // The function answers each line the client sends after the greeting. The mail variant
        // offers AUTH but no STARTTLS, so a client that took what is offered would send the login
        // in the clear.
        TScriptedServer plain(smtp ? "220 plain ESMTP\r\n" : "220 plain FTP\r\n", [smtp](const QByteArray &line) {
            if (smtp)
                return line.startsWith("EHLO") ? QByteArray("250-plain\r\n250 AUTH PLAIN LOGIN\r\n")
                                               : QByteArray("502 no\r\n");
            // AUTH is the FTP client's request for TLS, and this server does not know it. Connect
            // has to stop there instead of going on with USER.
            return line.startsWith("AUTH") ? QByteArray("500 AUTH not understood\r\n") : QByteArray("530 login first\r\n");
        });
        QString error;
        if (smtp) {
            TSmtpClient client;
            // Open succeeds even here; the refusal comes with Send.
            QVERIFY(client.Open(plain.Address(), FtpUser, FtpPassword, &error));
            TMailMessage m;
            m.From = QStringLiteral("me@x.cz");
            m.To = QStringList{QStringLiteral("you@y.cz")};
            QVERIFY(!client.Send(m, &error));
        } else {
            TFtpClient ftp;
            QVERIFY(!ftp.Connect(plain.Address(), FtpUser, FtpPassword, &error));
        }
        QVERIFY(error.contains(QStringLiteral("TLS")));
        // AUTH PLAIN and AUTH LOGIN carry the password in base64, which the search for its plain
        // text would miss, so these commands are looked for by name. The FTP client's AUTH line
        // for TLS is allowed.
        for (const QByteArray &line : plain.Lines) {
            QVERIFY2(!line.startsWith("PASS") && !line.startsWith("USER") && !line.startsWith("AUTH PLAIN") &&
                         !line.startsWith("AUTH LOGIN") && !line.contains(FtpPassword.toLatin1()),
                     line.constData());
        }
    }

    // A message goes out over STARTTLS with the login, as multipart/mixed
    // with its text and an inline part named by its Content-ID.
    void smtpSends()
    {
        TShortTimeouts limits;
        SetTransferCaFile(cert);
        const QString mail = folders.root() + QStringLiteral("/mail");
        QDir().mkpath(mail);
        TPythonServer smtp;
        QVERIFY(smtp.Start(QStringLiteral("smtp_server.py"),
                           {QStringLiteral("--folder"), mail, QStringLiteral("--user"), FtpUser,
                            QStringLiteral("--password"), FtpPassword, QStringLiteral("--cert"), cert,
                            QStringLiteral("--key"), key},
                           folders.root() + QStringLiteral("/smtp.log")));
        const QString part = folders.writeFile(QStringLiteral("ABC.TXT"), "start list\r\n");
        TSmtpClient client;
        QString error;
        QVERIFY(client.Open(smtp.Address(), FtpUser, FtpPassword, &error));
        TMailMessage m;
        m.From = QStringLiteral("org@x.cz");
        m.To = QStringList{QStringLiteral("a@y.cz"), QStringLiteral("b@y.cz")};
        // Put into the header as it stands, this subject would add a Bcc line. The check on
        // "\nBcc:" below shows that it does not.
        m.Subject = QStringLiteral("Pozvánka\r\nBcc: c@z.cz");
        m.Body = QStringLiteral("Hello\nclubs");
        // The true asks for an inline part, and the last field becomes its Content-ID; the file
        // name in the disposition must be ABC.TXT too.
        m.Parts << TMailPart{part, QStringLiteral("text/plain"), true, QStringLiteral("ABC.TXT")};
        QVERIFY2(client.Send(m, &error), qPrintable(error));
        // The second message goes out through the same client without parts, so one client can
        // send more than once.
        m.Parts.clear();
        QVERIFY2(client.Send(m, &error), qPrintable(error));
        const QStringList files = WaitForFiles(mail, QStringLiteral("*.eml"), 2);
        QCOMPARE(files.size(), 2);
        // Takes the file that sorts first as the message with the part; the checks below depend on
        // that order.
        const QByteArray first = ReadAll(mail + QLatin1Char('/') + files.first());
        QVERIFY(first.contains("X-Envelope-To: a@y.cz,b@y.cz"));
        QVERIFY(first.contains("multipart/mixed"));
        QVERIFY(first.contains("Content-Disposition: inline; filename=\"ABC.TXT\""));
        QVERIFY(first.contains("Content-ID: <ABC.TXT>"));
        // The text is 12 bytes long, which gives 16 base64 characters without padding. That fits
        // on one line of the message, so a plain search finds it.
        QVERIFY(first.contains(QByteArray("start list\r\n").toBase64()));
        QVERIFY(!first.contains("\nBcc:"));

        // A wrong login is refused before anything is sent.
        TSmtpClient wrong;
        // Like the plain server case, Open does not yet show the bad login; Send does.
        QVERIFY(wrong.Open(smtp.Address(), FtpUser, QStringLiteral("nope-pw"), &error));
        QVERIFY(!wrong.Send(m, &error));
        QVERIFY(!error.contains(QStringLiteral("nope-pw")));
        // Asks for a third file that must not come, so this wait runs to its limit of 300. The two
        // files are the messages sent before.
        QCOMPARE(WaitForFiles(mail, QStringLiteral("*.eml"), 3, 300).size(), 2);
    }

    void https()
    {
        TShortTimeouts limits;
        SetTransferCaFile(cert);
        // GET answers are found by method and path, the POST by its SOAPAction "do". An entry
        // without a status is answered as a success.
        const QString answers = folders.writeFile(
            QStringLiteral("answers.json"),
            R"({"GET /hello": {"body": "Ahoj světe"}, "GET /empty": {"body": ""}, "do": {"status": 500, "body": "fault"}})");
        const QString requests = folders.root() + QStringLiteral("/requests");
        QDir().mkpath(requests);
        TPythonServer web;
        QVERIFY(web.Start(QStringLiteral("https_server.py"),
                          {QStringLiteral("--answers"), answers, QStringLiteral("--folder"), requests,
                           QStringLiteral("--cert"), cert, QStringLiteral("--key"), key},
                          folders.root() + QStringLiteral("/https.log")));
        const QString base = QStringLiteral("https://127.0.0.1:%1").arg(web.Port());
        QByteArray body;
        QString error;
        QVERIFY2(HttpGet(base + QStringLiteral("/hello"), body, &error), qPrintable(error));
        QCOMPARE(QString::fromUtf8(body), QStringLiteral("Ahoj světe"));
        // An empty body is a valid answer and not a failure.
        QVERIFY(HttpGet(base + QStringLiteral("/empty"), body, &error));
        QVERIFY(body.isEmpty());
        // No answer is prepared for this path, so the server gives 404, and for HttpGet such a
        // status is an error.
        QVERIFY(!HttpGet(base + QStringLiteral("/missing"), body, &error));
        QCOMPARE(error, QStringLiteral("HTTP 404"));

        long status = 0;
        // Here a status of 500 still returns true: the exchange worked, and status and body go to
        // the caller. A SOAP fault arrives this way, with its reason in the body.
        QVERIFY(HttpsPost(base + QStringLiteral("/svc"), "<x/>", {"SOAPAction: \"do\""}, status, body, &error));
        QCOMPARE(status, 500L);
        QCOMPARE(body, QByteArray("fault"));
        // No web call with codes over plain HTTP.
        const int before = QDir(requests).entryList(QDir::Files).size();
        // Host and port are those of the running server and just the scheme differs. The unchanged
        // number of request files shows that nothing was sent.
        QVERIFY(!HttpsPost(QStringLiteral("http://127.0.0.1:%1/svc").arg(web.Port()), "<x/>", {}, status, body, &error));
        QVERIFY(error.contains(QStringLiteral("https://")));
        QCOMPARE(QDir(requests).entryList(QDir::Files).size(), before);

        // Without the CA file the address that worked at the start of this case must fail, so the
        // acceptance came from that file alone.
        SetTransferCaFile(QString());
        QVERIFY(!HttpGet(base + QStringLiteral("/hello"), body, &error));
    }
};

VESK_TEST(TestTransfer)
#include "tst_Transfer.moc"
