/*
 * Runs the sharing of an event over the internet end to end on one machine: a Python FTPS server
 * holds the files, a local SOAP service gives canned answers, and message boxes are recorded. The
 * two servers start once in initTestCase and live through the whole run, while init builds a fresh
 * event, its map and empty logs before every test. A test first sets what the service will answer,
 * then calls the sharing code, and then compares files in the store folder, requests received,
 * progress texts and boxes. Answers set by one test stay for the next, so tests that change a
 * default answer put it back.
 */
#include "ScopedPort.h"
#include "MessageRecorder.h"
#include "ResultFixture.h"
#include "SoapService.h"
#include "TestMain.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/fields/EventMapFields.h"
#include "foundation/Folders.h"
#include "foundation/Identity.h"
#include "foundation/VeskConfig.h"
#include "online/OnlineEventStore.h"
#include "online/OnlinePorts.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>
#include <optional>

using namespace vesk;
using namespace vesk::test;

namespace {

// Builds the body that the service returns for GetEventData. QString::arg fills by the lowest
// number left, not by position in the text, so fileName lands in %5 although that marker stands
// before %3. The last two values go in one arg call, which keeps a percent sign in the uploader
// from being taken for a marker.
QString eventRecord(int id, const QString &code, int version, const QString &by, const QString &fileName = "Pohar")
{
    return QStringLiteral("<id>%1</id><code>%2</code><readOnly>false</readOnly><eventFileName>%5</eventFileName>"
                          "<eventFileVersion>%3</eventFileVersion><eventUploadedBy>%4</eventUploadedBy>"
                          "<mapFileName>mapa.bmp</mapFileName><mapFileVersion>1</mapFileVersion>")
        .arg(id)
        .arg(code)
        .arg(version)
        .arg(by, fileName);
}

} // namespace

class TestOnlineEventStore : public QObject {
    Q_OBJECT
    std::optional<test::TScopedPort<decltype(OnlinePorts.SaveEvent)>> m_saveEvent;
    // Held in an optional so that the replacement begins in initTestCase and ends at a chosen
    // point in cleanupTestCase, not with the life of the test object.
    std::optional<test::TScopedPort<decltype(OnlinePorts.OpenEvent)>> m_openEvent;

    // Declared before the servers: members are destroyed in reverse order, so the folder that
    // holds the certificate, the log and the store outlives them.
    TestFolders folders;
    QString cert, key, store;
    TPythonServer ftps;
    std::unique_ptr<TSoapService> service;
    std::unique_ptr<TShortTimeouts> limits;
    std::unique_ptr<TResultFixture> fx;
    QStringList progress;
    QStringList opened;
    // Counts calls of the replaced SaveEvent port; init sets it back to 0 after its own save.
    int saves = 0;

    // Drops empty texts, so progress.last() is the latest message with words in it.
    TProgressCallback recordProgress()
    {
        return [this](const QString &text, bool) {
            if (!text.isEmpty())
                progress << text;
        };
    }
    // Writes host and user scrambled, the form in which the settings hold them. The password is
    // not among them: it comes from the service as a GetInfo answer.
    void storeAt(const QString &address)
    {
        TMyIniFile ini;
        ini.WriteString(QStringLiteral("OnlineService"), QStringLiteral("StoreHost"), ScrambleText(address));
        ini.WriteString(QStringLiteral("OnlineService"), QStringLiteral("StoreUser"), ScrambleText(QStringLiteral("store")));
    }
    // Valid only between init and cleanup, because it reads the folder of the current fixture.
    QString eventFile() const { return fx->folders->root() + QStringLiteral("/Pohar.VESK"); }

private slots:
    // The order matters: the certificate is needed by both servers, the store folder must exist
    // before the FTPS server takes it as its root, and the server's address is known only after it
    // has started.
    void initTestCase()
    {
        limits = std::make_unique<TShortTimeouts>();
        QVERIFY(MakeTestCertificate(folders.root(), cert, key));
        // The FTPS server presents this same certificate, so transfers are given it as their CA
        // file.
        SetTransferCaFile(cert);
        store = folders.root() + QStringLiteral("/store");
        QDir().mkpath(store);
        QVERIFY(ftps.Start(QStringLiteral("ftps_server.py"),
                           {QStringLiteral("--root"), store, QStringLiteral("--user"), QStringLiteral("store"),
                            QStringLiteral("--password"), QStringLiteral("store-pw"), QStringLiteral("--cert"), cert,
                            QStringLiteral("--key"), key},
                           folders.root() + QStringLiteral("/ftps.log")));
        service = std::make_unique<TSoapService>(folders);
        QVERIFY(service->Start(cert, key));
        // Two answers to the same GetInfo call, told apart by the text in the third argument: one
        // is the required program version, the other the scrambled store password.
        service->Answer(QStringLiteral("GetInfo"), QStringLiteral("14.00.17"), QStringLiteral("wmpt38(b4"));
        service->Answer(QStringLiteral("GetInfo"), ScrambleText(QStringLiteral("store-pw")), QStringLiteral("qwrst8#ov2k"));
        service->Answer(QStringLiteral("SetEventData"), QStringLiteral("ok"));
        storeAt(ftps.Address());
        // Writes the raw event record to disk, so a test can compare the file byte by byte and
        // read a field at its offset. The path is worked out at each call, which lets one lambda
        // serve the new fixture of every test.
        m_saveEvent.emplace(OnlinePorts.SaveEvent, [this] {
            ++saves;
            QFile f(eventFile());
            if (f.open(QIODevice::WriteOnly))
                f.write(reinterpret_cast<const char *>(EventBuf), RecordSizeOf(rkEvent));
        });
        m_openEvent.emplace(OnlinePorts.OpenEvent, [this](const QString &file) { opened << file; });
    }
    // The port lambdas capture this object, so they are released here while it is still whole.
    void cleanupTestCase()
    {
        m_saveEvent.reset();
        m_openEvent.reset();
        service.reset();
        limits.reset();
    }
    // Repeats storeAt for every test, because refusedAndWrongCode points the store elsewhere and a
    // failed check there would return before the address is put back.
    void init()
    {
        fx = std::make_unique<TResultFixture>();
        service->Configure();
        storeAt(ftps.Address());
        EventBasePath = fx->folders->root() + QStringLiteral("/Pohar");
        OnlinePorts.SaveEvent();
        const QString map = fx->folders->writeFile(QStringLiteral("mapa.bmp"), "BM map bytes");
        // Set after the save, so the template path is in EventBuf but not yet in the file on disk.
        SetText(EventBuf, EventField::StageTemplatePath(1), 79, map);
        progress.clear();
        opened.clear();
        saves = 0;
    }
    void cleanup() { fx.reset(); }

    void codesAndNames()
    {
        // Codes differ from call to call, so many rounds are needed to show that no character
        // outside a to y turns up.
        for (int i = 0; i < 10000; ++i) {
            const QString code = MakeEventCode();
            QVERIFY(QRegularExpression(QStringLiteral("^[a-y]{10}$")).match(code).hasMatch());
        }
        // The ID is padded to four digits, then come a hyphen, the code and a suffix: "o" for the
        // event file, "m1" for the map. Four is a minimum: 123456 keeps its six digits.
        TCloudFileManager files(7, QStringLiteral("abcdefghij"), {});
        QCOMPARE(files.EventFileRemoteName(), QStringLiteral("0007-abcdefghijo"));
        QCOMPARE(files.MapFileRemoteName(), QStringLiteral("0007-abcdefghijm1"));
        QCOMPARE(TCloudFileManager(123456, QStringLiteral("x"), {}).EventFileRemoteName(), QStringLiteral("123456-xo"));
        QString every;
        // Characters 33 to 126 are the printable ASCII ones without the blank, which ScrambleText
        // answers with an empty text.
        for (char c = 33; c < 127; ++c)
            every += QLatin1Char(c);
        for (const QString &plain : {every, QStringLiteral("127.0.0.1:2121"), QStringLiteral("us3r_Name"), QStringLiteral("a")}) {
            const QString s = ScrambleText(plain);
            QCOMPARE(s.size(), plain.size() + 1);
            QVERIFY(s != plain);
            QCOMPARE(UnscrambleText(s), plain);
        }
        QVERIFY(ScrambleText(QStringLiteral("with blank")).isEmpty());
        for (const char *name : {"../x", "a/b", "..", ".", "", "c:\\x", "a\nb"})
            QVERIFY2(!IsPlainFileName(QString::fromLatin1(name)), name);
        QVERIFY(IsPlainFileName(QStringLiteral("Pohár 2026.VESK")));
    }

    void versions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        // Compared as text, "9.00" would come after "14.00.17"; the parts have to be compared as
        // numbers, 9 against 14.
        QTest::newRow("major as number") << "9.00" << "14.00.17" << -1;
        QTest::newRow("higher minor") << "14.01.00" << "14.00.17" << 1;
        QTest::newRow("equal") << "14.00.17" << "14.00.17" << 0;
        // A part that is absent counts as 0.
        QTest::newRow("missing part") << "14.00" << "14.00.0" << 0;
    }
    void versions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        QCOMPARE(CompareVersionTexts(a, b), order);
    }

    void versionCheck()
    {
        MessageRecorder boxes;
        // A required version above the program's own stops with a box; a lower one such as 9.00
        // passes.
        service->Answer(QStringLiteral("GetInfo"), QStringLiteral("14.01.00"), QStringLiteral("wmpt38(b4"));
        QVERIFY(!CheckServiceVersion(recordProgress()));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Version 14.01.00 is required. Please update your program")});
        service->Answer(QStringLiteral("GetInfo"), QStringLiteral("9.00"), QStringLiteral("wmpt38(b4"));
        QVERIFY(CheckServiceVersion(recordProgress()));
        service->Answer(QStringLiteral("GetInfo"), QStringLiteral("14.00.17"), QStringLiteral("wmpt38(b4"));
    }

    void mapSize()
    {
        MessageRecorder boxes;
        const QString map = fx->folders->root() + QStringLiteral("/big.bmp");
        QFile f(map);
        // resize gives the file its length without writing the bytes. The limit itself is still
        // allowed, and one byte more, 60000001, is refused.
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(MaxMapFileSize));
        f.close();
        QVERIFY(CheckMapFileSize(map));
        QVERIFY(f.resize(MaxMapFileSize + 1));
        QVERIFY(!CheckMapFileSize(map));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral(
                                    "Map file size is 60000001. Maximal allowed size is 60 MB. Please create a smaller map file.")});
        // A file that does not exist passes, so this check says nothing about whether there is a
        // map.
        QVERIFY(CheckMapFileSize(fx->folders->root() + QStringLiteral("/none.bmp")));
    }

    void create()
    {
        MessageRecorder boxes;
        service->Answer(QStringLiteral("CreateEvent"), QStringLiteral("17"));
        // On failure the boxes and progress texts are printed, since the returned false alone does
        // not tell which step went wrong.
        QVERIFY2(CreateSharedEvent(QStringLiteral("a@x.cz"), QStringLiteral("Pohár"), QStringLiteral("author-pw"),
                                   recordProgress()),
                 qPrintable(boxes.texts().join('\n') + progress.join('\n')));
        QCOMPARE(OnlineEventId(), quint16(17));
        const QString code = OnlineEventCode();
        QCOMPARE(code.size(), 10);
        QCOMPARE(OnlineEventVersion(), 1);
        QCOMPARE(OnlineMapVersion(), 1);
        QVERIFY(saves >= 1);
        // The event file in the store is the one saved with the ID in it.
        const QByteArray stored = ReadAll(store + QStringLiteral("/0017-") + code + QLatin1Char('o'));
        // Equality with the local file shows that the ID was saved before the upload. 17 fits in
        // one byte, so looking at the first byte of the field is enough.
        QCOMPARE(stored, ReadAll(eventFile()));
        QCOMPARE(quint8(stored[OnlineEventField::Id]), quint8(17));
        QCOMPARE(ReadAll(store + QStringLiteral("/0017-") + code + QStringLiteral("m1")), QByteArray("BM map bytes"));
        QVERIFY(progress.contains(QStringLiteral("Event record updated.")));
        QVERIFY(progress.contains(QStringLiteral("Map record updated.")));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("New event ID: 17 Code: %1 has been created. Pass this info to "
                                                           "the people you want to share the event with")
                                                .arg(code)});
        const QString setData = service->Requests().filter(QStringLiteral("SetEventData")).first();
        // The name sent is that of the file, "Pohar", not the event title "Pohár" passed to
        // CreateSharedEvent.
        QVERIFY(setData.contains(QStringLiteral("<asFileName>Pohar</asFileName>")));
        QVERIFY(setData.contains(QStringLiteral("<asCheck>check</asCheck>")));

        boxes.shown.clear();
        // The buffer still carries ID 17 from the first call, and that makes a second creation
        // refuse.
        QVERIFY(!CreateSharedEvent(QStringLiteral("a@x.cz"), QStringLiteral("Pohár"), QStringLiteral("pw"), recordProgress()));
        QVERIFY(boxes.texts().first().startsWith(QStringLiteral("This file already exists in Internet storage.")));
    }

    // An equal version goes up unasked as online + 1; a higher one online
    // asks, naming its uploader, and No leaves everything.
    void upload()
    {
        SetOnlineEvent(17, QStringLiteral("abcdefghij"), 1, 1);
        TSharedEventSession s;
        s.Progress = recordProgress();
        s.Id = 17;
        s.Code = QStringLiteral("abcdefghij");
        s.Email = QStringLiteral("me@x.cz");
        service->Answer(QStringLiteral("GetEventData"), eventRecord(17, s.Code, 1, QStringLiteral("b@y.cz")));
        {
            // The recorder would answer No to a question, so a true result together with no boxes
            // proves that nothing was asked.
            MessageRecorder boxes(mrNo);
            QVERIFY(s.UploadEvent());
            QVERIFY(boxes.texts().isEmpty());
        }
        QCOMPARE(OnlineEventVersion(), 2);
        QVERIFY(QFile::exists(store + QStringLiteral("/0017-abcdefghijo")));
        // After the upload the session reads the record again, so the last request is
        // GetEventData.
        QVERIFY(service->Requests().last().contains(QStringLiteral("GetEventData")));
        QVERIFY(service->Requests().filter(QStringLiteral("<aiVersion>2</aiVersion>")).size() == 1);

        service->Answer(QStringLiteral("GetEventData"), eventRecord(17, s.Code, 5, QStringLiteral("b@y.cz")));
        // Removed first, so that its absence afterwards proves nothing was sent. Online version 5
        // is above the local 2, which brings up the question.
        QFile::remove(store + QStringLiteral("/0017-abcdefghijo"));
        MessageRecorder boxes(mrNo);
        QVERIFY(!s.UploadEvent());
        QCOMPARE(boxes.shown.size(), size_t(1));
        QVERIFY(boxes.texts()[0].contains(QStringLiteral("Upload will overwrite changes made by b@y.cz.")));
        QCOMPARE(OnlineEventVersion(), 2);
        QVERIFY(!QFile::exists(store + QStringLiteral("/0017-abcdefghijo")));

        // The only box is the one about the email, although version 5 is still online: the address
        // is checked before the overwrite question.
        s.Email = QStringLiteral("nobody");
        boxes.shown.clear();
        QVERIFY(!s.UploadEvent());
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Email is not valid")});
    }

    void refusedAndWrongCode()
    {
        MessageRecorder boxes;
        TSharedEventSession s;
        s.Progress = recordProgress();
        s.Id = 17;
        s.Code = QStringLiteral("wrongcode0");
        // An ID of 0 in the record means that no event matched; Loaded then stays false.
        service->Answer(QStringLiteral("GetEventData"), QStringLiteral("<id>0</id><readOnly>false</readOnly>"));
        QVERIFY(!s.RefreshEventData());
        QVERIFY(!s.Loaded);
        QCOMPARE(progress.last(), QStringLiteral("Event not found or incorrect code value."));

        // Nothing is expected to listen on port 1, so the connection itself fails and no transfer
        // begins.
        storeAt(QStringLiteral("127.0.0.1:1"));
        TCloudFileManager files(17, QStringLiteral("abcdefghij"), recordProgress());
        QVERIFY(!files.TransferFile(true, eventFile(), files.EventFileRemoteName()));
        QCOMPARE(boxes.texts().last(), QStringLiteral("Connection error. Check your internet connection."));
        storeAt(ftps.Address());
    }

    // A download keeps the earlier file as ".bak"; a name that would leave
    // the folder is refused.
    void download()
    {
        MessageRecorder boxes;
        QDir().mkpath(GetDataFolder());
        QFile::remove(store + QStringLiteral("/0017-abcdefghijo"));
        // Written straight into the server's root, as if another computer had uploaded it.
        QFile up(store + QStringLiteral("/0017-abcdefghijo"));
        QVERIFY(up.open(QIODevice::WriteOnly));
        up.write("new event");
        up.close();
        const QString local = GetDataFolder() + QStringLiteral("/Pohar") + EventFileExt;
        QFile old(local);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old event");
        old.close();

        TSharedEventSession s;
        s.Progress = recordProgress();
        s.Id = 17;
        s.Code = QStringLiteral("abcdefghij");
        service->Answer(QStringLiteral("GetEventData"), eventRecord(17, s.Code, 3, QStringLiteral("b@y.cz")));
        // DownloadEvent takes the local file name from the loaded record, so the refresh has to
        // come first.
        QVERIFY(s.RefreshEventData());
        QVERIFY(s.DownloadEvent());
        QCOMPARE(ReadAll(local), QByteArray("new event"));
        QCOMPARE(ReadAll(local + QStringLiteral(".bak")), QByteArray("old event"));
        QCOMPARE(opened, QStringList{local});
        QVERIFY(progress.contains(QStringLiteral("File has been downloaded.")));

        // A missing remote file leaves the local one.
        s.Code = QStringLiteral("missingxyz");
        service->Answer(QStringLiteral("GetEventData"), eventRecord(17, s.Code, 3, QStringLiteral("b@y.cz")));
        QVERIFY(s.RefreshEventData());
        QVERIFY(!s.DownloadEvent());
        QCOMPARE(ReadAll(local), QByteArray("new event"));
        QVERIFY(boxes.texts().last().startsWith(QStringLiteral("Error transfering file Pohar.VESK ")));
        // The box names the local file but must not show the event code, which is part of the
        // remote name.
        QVERIFY(!boxes.texts().last().contains(s.Code));

        service->Answer(QStringLiteral("GetEventData"), eventRecord(17, s.Code, 3, QStringLiteral("b@y.cz"), "../x"));
        QVERIFY(s.RefreshEventData());
        QVERIFY(!s.DownloadEvent());
        QCOMPARE(boxes.texts().last(), QStringLiteral("Error transfering file ../x.VESK Invalid file name"));
        QVERIFY(!QFile::exists(GetDataFolder() + QStringLiteral("/../x.VESK")));
        // Still the one entry from the first download: a failed download does not open anything.
        QCOMPARE(opened.size(), 1);
    }

    // The event is shared only when every record took its file: a map
    // record the service refuses leaves the event unshared, with a box that
    // says so, and Create can run again.
    void createdOnlyWhenEveryRecordIsUpdated()
    {
        MessageRecorder boxes;
        service->Answer(QStringLiteral("CreateEvent"), QStringLiteral("18"));
        // The third argument limits the error to requests for the map record, so the event record
        // before it still succeeds.
        service->Answer(QStringLiteral("SetEventData"), QStringLiteral("error"), QStringLiteral("<asType>map</asType>"));
        QVERIFY(!CreateSharedEvent(QStringLiteral("a@x.cz"), QStringLiteral("Pohár"), QStringLiteral("pw"), recordProgress()));
        // Put back before the second attempt below, which needs the map record accepted.
        service->Answer(QStringLiteral("SetEventData"), QStringLiteral("ok"));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("The shared event was not created: Error updating map record.")});
        QVERIFY(progress.contains(QStringLiteral("Event record updated.")));
        QCOMPARE(OnlineEventId(), quint16(0));
        QCOMPARE(OnlineEventVersion(), 0);
        // The event file keeps no mark of it either.
        QCOMPARE(quint8(ReadAll(eventFile())[OnlineEventField::Id]), quint8(0));

        boxes.shown.clear();
        QVERIFY(CreateSharedEvent(QStringLiteral("a@x.cz"), QStringLiteral("Pohár"), QStringLiteral("pw"), recordProgress()));
        QCOMPARE(OnlineEventId(), quint16(18));
        QVERIFY(boxes.texts().last().startsWith(QStringLiteral("New event ID: 18 Code: ")));
    }

    // Only the template the map window shows, or a file in the event's
    // folders, goes to the store: an event file from elsewhere may name any
    // file of this computer as its template.
    void onlyTheEventsMapIsUploaded()
    {
        // Lies in the folder of the whole run, outside both the event's own folder and the maps
        // folder.
        const QString secret = folders.writeFile(QStringLiteral("secret.bmp"), "BM not to be shared");
        SetText(EventBuf, EventField::StageTemplatePath(1), 79, secret);
        MessageRecorder boxes;
        service->Answer(QStringLiteral("CreateEvent"), QStringLiteral("19"));
        // A refused map does not stop the creation: the event is shared without one, and its map
        // version stays 0.
        QVERIFY(CreateSharedEvent(QStringLiteral("a@x.cz"), QStringLiteral("Pohár"), QStringLiteral("pw"), recordProgress()));
        const QString code = OnlineEventCode();
        QVERIFY2(boxes.texts().first().contains(secret) && boxes.texts().first().contains(QStringLiteral("not uploaded")),
                 qPrintable(boxes.texts().first()));
        QVERIFY(!QFile::exists(store + QStringLiteral("/0019-") + code + QStringLiteral("m1")));
        QCOMPARE(OnlineMapVersion(), 0);

        TSharedEventSession s;
        s.Progress = recordProgress();
        s.Id = 19;
        s.Code = code;
        s.Email = QStringLiteral("me@x.cz");
        service->Answer(QStringLiteral("GetEventData"), eventRecord(19, code, 1, QStringLiteral("a@x.cz")));
        QVERIFY(s.RefreshEventData());
        boxes.shown.clear();
        QVERIFY(!s.UploadMap());
        QCOMPARE(boxes.shown.size(), size_t(1));
        QVERIFY(boxes.texts().first().contains(secret));
        QVERIFY(!QFile::exists(store + QStringLiteral("/0019-") + code + QStringLiteral("m1")));

        // One in the event's maps folder goes.
        QDir().mkpath(GetMapsFolder());
        const QString map = GetMapsFolder() + QStringLiteral("/mapa.bmp");
        // QFile::copy fails when the target exists, so the maps folder must not hold a mapa.bmp
        // yet.
        QVERIFY(QFile::copy(fx->folders->root() + QStringLiteral("/mapa.bmp"), map));
        SetText(EventBuf, EventField::StageTemplatePath(1), 79, map);
        QVERIFY(s.UploadMap());
        QCOMPARE(ReadAll(store + QStringLiteral("/0019-") + code + QStringLiteral("m1")), QByteArray("BM map bytes"));
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output is included after it; without
// that the meta-object code would be missing at link time.
VESK_TEST(TestOnlineEventStore)
#include "tst_OnlineEventStore.moc"
