/*
 * Sends club mail to a local SMTP server and writes the address labels file, then checks the
 * results against a small made-up event. TMailEvent builds the clubs in the event, mail() supplies
 * a message that matches the server's login, and the server drops each accepted message as an .eml
 * file into the sink folder, where the tests read it back. The server and sink last for the whole
 * run, so messages pile up from test to test. sendToClubs counts from an empty sink and must stay
 * ahead of the other sending tests, which compare with a count taken beforehand.
 */
#include "FullDisk.h"
#include "LocalServers.h"
#include "MessageRecorder.h"
#include "ResultFixture.h"
#include "TestMain.h"
#include "datastore/fields/ClubAddressFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/EventFields.h"
#include "foundation/Lang.h"
#include "foundation/VeskConfig.h"
#include "online/ClubMail.h"

#include <QDir>
#include <QTest>

using namespace vesk;
using namespace vesk::test;

namespace {

// Soft line breaks go first, so a character split over two lines is whole again before decoding.
// The bytes are gathered before UTF-8 is applied, because one letter may take several escapes:
// "=C3=A1" gives the bytes C3 A1, then "á". An "=" without two characters after it is kept as it
// stands.
QString decodeQuotedPrintable(const QByteArray &text)
{
    QByteArray out;
    QByteArray in = text;
    in.replace("=\r\n", "");
    for (int i = 0; i < in.size(); ++i) {
        if (in[i] == '=' && i + 2 < in.size()) {
            out += char(in.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else {
            out += in[i];
        }
    }
    return QString::fromUtf8(out);
}

// The clubs: ABC with a runner and an address, DEF with blanks, GHI with a
// header in its field, JKL not chosen, MNO with two addresses.
struct TMailEvent {
    TResultFixture fx;
    TMailEvent()
    {
        // The event name and the stage date come back in the mail body as "Pražský pohár
        // 1.6.2026", so sendToClubs must change along with them.
        SetText(EventBuf, EventField::EventName, 40, QStringLiteral("Pražský pohár"));
        SetStageDate(1, QDate(2026, 6, 1));
        const qint32 cls = fx.Class(QStringLiteral("H21"));
        const std::pair<const char *, const char *> clubs[] = {
            {"ABC", "abc@x.cz"}, {"DEF", "   "}, {"GHI", "a@x.cz\r\nBcc: y@z.cz"}, {"JKL", "jkl@x.cz"},
            {"MNO", "m@x.cz, n@y.cz"}};
        for (const auto &[name, email] : clubs) {
            const qint32 club = fx.event->AddClub(QLatin1String(name), QStringLiteral("Club ") + QLatin1String(name));
            fx.event->Edit(rkClub, club, [email](quint8 *c) {
                SetText(c, ClubField::Email, 35, QString::fromLatin1(email));
                SetText(c, ClubField::AddrStreet, 25, QStringLiteral("Hlavní 1"));
                SetText(c, ClubField::AddrZip, 11, QStringLiteral("110 00"));
            });
            // The runner is tied to the club by writing the club's number into the competitor
            // record; fx.lastCompetitor is the one just made by fx.Runner.
            if (QLatin1String(name) == QLatin1String("ABC")) {
                fx.Runner(QStringLiteral("Novák Jan"), cls, 45.0);
                fx.event->Edit(rkCompetitor, fx.lastCompetitor,
                               [club](quint8 *r) { SetU16(r, CompetitorField::ClubId, quint16(club)); });
            }
        }
    }
};

} // namespace

class TestClubMail : public QObject {
    Q_OBJECT

    TestFolders folders;
    QString cert, key, sink;
    TPythonServer smtp;

    // User and password must equal those given to the server in initTestCase. The subject carries
    // a line break followed by "Bcc:" on purpose, to show that a subject can't start a header of
    // its own.
    TClubMail mail()
    {
        TClubMail m;
        m.Server = smtp.Address();
        m.User = QStringLiteral("org");
        m.Password = QStringLiteral("mail-pw");
        m.From = QStringLiteral("org@x.cz");
        m.Subject = QStringLiteral("Pozvánka\r\nBcc: spy@z.cz");
        m.Notice = QStringLiteral("Zveme vás.\nAhoj");
        return m;
    }
    // Tests that share the sink take this count before sending and compare with it afterwards.
    QStringList messages() { return QDir(sink).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name); }

private slots:
    void initTestCase()
    {
        QVERIFY(MakeTestCertificate(folders.root(), cert, key));
        sink = folders.root() + QStringLiteral("/sink");
        QDir().mkpath(sink);
        // The server gets the same certificate that the tests later hand to SetTransferCaFile, so
        // the client can accept the connection.
        QVERIFY(smtp.Start(QStringLiteral("smtp_server.py"),
                           {QStringLiteral("--folder"), sink, QStringLiteral("--user"), QStringLiteral("org"),
                            QStringLiteral("--password"), QStringLiteral("mail-pw"), QStringLiteral("--cert"), cert,
                            QStringLiteral("--key"), key},
                           folders.root() + QStringLiteral("/smtp.log")));
    }

    void sendToClubs()
    {
        TMailEvent ev;
        TShortTimeouts limits;
        SetTransferCaFile(cert);
        MessageRecorder boxes;
        QDir().mkpath(GetMailFolder());
        const QString old = GetMailFolder() + QStringLiteral("/OLD.TXT");
        // The temporary QFile creates an empty file and closes it at once. It stands for a
        // leftover list that the next sending with start lists has to clear away.
        QFile(old).open(QIODevice::WriteOnly);
        const QString extra = ev.fx.folders->writeFile(QStringLiteral("map.pdf"), "%PDF map");
        TClubMail m = mail();
        m.Attachments << extra;
        TClubMailResult result;
        // The call succeeds although two of the four clubs get no mail; those are reported in the
        // result. "DEF " has a trailing blank and comes back as "DEF".
        QVERIFY(SendClubMail({"ABC", "DEF ", "GHI", "MNO"}, m, result));
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('\n')));
        QCOMPARE(result.Sent, (QStringList{"ABC", "MNO"}));
        QCOMPARE(result.Unknown, (QStringList{"DEF"}));
        // The CR and the LF in the field each show as one blank, hence the two blanks before
        // "Bcc".
        QCOMPARE(result.Malformed, (QStringList{"GHI: a@x.cz  Bcc: y@z.cz (malformed address)"}));
        QVERIFY(!QFile::exists(old));
        QVERIFY(QFile::exists(GetMailFolder() + QStringLiteral("/ABC.TXT")));

        // Two clubs were sent to, so two files are awaited. The checks below rely on their names
        // sorting in the order of sending: got[0] is ABC, got[1] is MNO.
        const QStringList got = WaitForFiles(sink, QStringLiteral("*.eml"), 2);
        QCOMPARE(got.size(), 2);
        const QByteArray first = ReadAll(sink + QLatin1Char('/') + got[0]);
        QVERIFY(first.contains("X-Envelope-To: abc@x.cz\r\n"));
        // The line break is dropped from the subject and the rest is encoded as one piece, so
        // "Bcc:" ends up inside the base64 text.
        QVERIFY(first.contains("Subject: =?UTF-8?B?" + QStringLiteral("PozvánkaBcc: spy@z.cz").toUtf8().toBase64()));
        QVERIFY(!first.contains("\nBcc:"));
        QVERIFY(first.contains("Content-Type: multipart/mixed"));
        QVERIFY(first.contains("Content-Disposition: inline; filename=\"ABC.TXT\"\r\nContent-ID: <ABC.TXT>"));
        // The start list is in the code page, and says so.
        QVERIFY(first.contains("Content-Type: text/plain; charset=windows-1250"));
        QVERIFY(first.contains("Content-Disposition: attachment; filename=\"map.pdf\""));
        QVERIFY(first.contains(QByteArray("%PDF map").toBase64()));
        // The slice starts at the encoding's name in the part header and stops before the next
        // boundary. The few header characters in front do no harm, since the body is tested only
        // by its end and by what it contains.
        const int textAt = first.indexOf("quoted-printable");
        const int textEnd = first.indexOf("\r\n--", textAt);
        const QString body = decodeQuotedPrintable(first.mid(textAt, textEnd - textAt));
        QVERIFY2(body.endsWith(QStringLiteral("Generated by: Vesklan 2026 14.00")), qPrintable(body));
        QVERIFY(body.contains(QStringLiteral("Zveme vás.")));
        QVERIFY(body.contains(QStringLiteral("Pražský pohár 1.6.2026")));
        // Two addresses in one field make one message with both recipients; the blank after the
        // comma is gone.
        QVERIFY(ReadAll(sink + QLatin1Char('/') + got[1]).contains("X-Envelope-To: m@x.cz,n@y.cz\r\n"));

        // Without the start lists the mail folder is left as it is.
        QFile(old).open(QIODevice::WriteOnly);
        // Taken after OLD.TXT is put back, so the comparison below would notice a file removed as
        // well as one added.
        const QStringList mailFolder = QDir(GetMailFolder()).entryList(QDir::Files);
        QVERIFY(mailFolder.contains(QStringLiteral("OLD.TXT")));
        m.StartLists = false;
        m.Attachments.clear();
        QVERIFY(SendClubMail({"ABC"}, m, result));
        QCOMPARE(QDir(GetMailFolder()).entryList(QDir::Files), mailFolder);
        const QStringList after = WaitForFiles(sink, QStringLiteral("*.eml"), 3);
        QCOMPARE(after.size(), 3);
        QVERIFY(!ReadAll(sink + QLatin1Char('/') + after[2]).contains("Content-Disposition"));
    }

    void refusedLogin()
    {
        TMailEvent ev;
        TShortTimeouts limits;
        SetTransferCaFile(cert);
        MessageRecorder boxes;
        TClubMail m = mail();
        m.Password = QStringLiteral("wrong-one");
        m.StartLists = false;
        TClubMailResult result;
        const int before = messages().size();
        QVERIFY(!SendClubMail({"ABC", "MNO"}, m, result));
        QVERIFY(result.Sent.isEmpty());
        // One box for the whole sending, not one for each of the two clubs, and its text must not
        // give away the password.
        QCOMPARE(boxes.shown.size(), size_t(1));
        QVERIFY(!boxes.texts()[0].contains(QStringLiteral("wrong-one")));
        QCOMPARE(messages().size(), before);
    }

    // A field that is no address, or one that fills the field whole and so
    // may have been cut at 35 characters, gets no mail and is named.
    void malformedAddressesNamed()
    {
        TMailEvent ev;
        TShortTimeouts limits;
        SetTransferCaFile(cert);
        MessageRecorder boxes;
        // PQR's address is exactly 35 characters long and so counts as possibly cut, though it is
        // well formed. YZA's has 33 and passes. In VWX one bad address among two holds back the
        // mail for the whole club.
        const std::pair<const char *, const char *> clubs[] = {{"PQR", "verylongname.of.a.club@example.test"},
                                                               {"STU", "no address"},
                                                               {"VWX", "a@x.cz, b.y.cz"},
                                                               {"YZA", "short.enough.club.name@example.cz"}};
        for (const auto &[name, email] : clubs) {
            const qint32 club = ev.fx.event->AddClub(QLatin1String(name), QLatin1String(name));
            ev.fx.event->Edit(rkClub, club, [email](quint8 *c) { SetText(c, ClubField::Email, 35, QString::fromLatin1(email)); });
        }
        TClubMail m = mail();
        m.StartLists = false;
        TClubMailResult result;
        const int before = messages().size();
        QVERIFY(SendClubMail({"PQR", "STU", "VWX", "YZA"}, m, result));
        QCOMPARE(result.Sent, QStringList{"YZA"});
        QVERIFY(result.Unknown.isEmpty());
        QCOMPARE(result.Malformed,
                 (QStringList{"PQR: verylongname.of.a.club@example.test (the address fills the whole field of 35 "
                              "characters and may be cut)",
                              "STU: no address (malformed address)", "VWX: a@x.cz, b.y.cz (malformed address)"}));
        // The exact count shows that only YZA's message reached the server.
        QCOMPARE(WaitForFiles(sink, QStringLiteral("*.eml"), before + 1).size(), before + 1);
    }

    // On a full disk the labels file is no "Finished": false after an error
    // box, and the file of that name keeps what it held.
    void labelsOnFullDisk()
    {
        TMailEvent ev;
        TFullDisk disk(ev.fx.folders->root() + QStringLiteral("/full"));
        const QString file = disk.Folder() + QStringLiteral("/labels.csv");
        // The first write, with room on the disk, gives the contents that must survive the failed
        // one.
        QVERIFY(WriteLabelsFile(file));
        const QByteArray before = ReadAll(file);
        MessageRecorder boxes;
        QVERIFY(disk.Fill());
        const bool written = WriteLabelsFile(file);
        // Space is freed before any check, because a failing QVERIFY leaves the function at once.
        disk.Free();
        QVERIFY(!written);
        QCOMPARE(boxes.shown.size(), size_t(1));
        QCOMPARE(ReadAll(file), before);
    }

    void labels()
    {
        TMailEvent ev;
        const QString file = ev.fx.folders->root() + QStringLiteral("/labels.csv");
        QVERIFY(WriteLabelsFile(file));
        // The file is in the code page, so it is decoded before the comparison with "Hlavní".
        // Skipping empty parts drops the piece after a final line break, which would otherwise
        // count as a line.
        const QStringList lines = FromCodePage(ReadAll(file)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 7); // the header, OLG of the fixture and five clubs
        QCOMPARE(lines[0], QStringLiteral("ClubName;Person;Street;ZIPcode;Town;Country;"));
        // Person, town and country are empty but keep their semicolons, so each value stays under
        // its heading.
        QVERIFY(lines.contains(QStringLiteral("Club ABC;;Hlavní 1;110 00;;;")));
    }
};

VESK_TEST(TestClubMail)
#include "tst_ClubMail.moc"
