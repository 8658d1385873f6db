/*
 * Runs the online event calls against a local TSoapService and checks both directions: what the
 * calls make of prepared answers, and what their requests look like on the wire. The service and
 * its certificate are set up once and shared by all cases, so a case registers its answers with
 * Answer before it makes the call that takes them. The calls find the service through the
 * ServiceEndpoint setting, which the last case blanks and writes back. Failures are expected as
 * EServiceError with a telling text, while a refused id comes back as -1 or as an empty record.
 */
#include "SoapService.h"
#include "TestMain.h"
#include "online/StorageService.h"

#include <QTest>
#include <QXmlStreamReader>

using namespace vesk;
using namespace vesk::test;

namespace {

// An empty fileVersion leaves an empty eventFileVersion element, not an absent one. The event name
// is stored escaped, so a reader has to turn &amp; back into a plain ampersand. There is no
// reviewers element, which is why getEventData expects that field empty.
QString eventRecord(int id, const QString &fileVersion)
{
    return QStringLiteral("<id>%1</id><code>abcdefghij</code><readOnly>false</readOnly>"
                          "<eventFileName>Pohar</eventFileName><eventFileVersion>%2</eventFileVersion>"
                          "<eventUploadedBy>a@x.cz</eventUploadedBy><mapFileName>mapa.bmp</mapFileName>"
                          "<mapFileVersion>3</mapFileVersion><eventName>Pohár &amp; cena</eventName>")
        .arg(id)
        .arg(fileVersion);
}

} // namespace

class TestStorageService : public QObject {
    Q_OBJECT

    TestFolders folders;
    QString cert, key;
    // Lives from initTestCase to cleanupTestCase. Answers registered by one case stay with the
    // same server object when the next case starts.
    std::unique_ptr<TSoapService> service;
    std::unique_ptr<TShortTimeouts> limits;

private slots:
    void initTestCase()
    {
        limits = std::make_unique<TShortTimeouts>();
        QVERIFY(MakeTestCertificate(folders.root(), cert, key));
        // The service speaks TLS with the certificate made just above, so transfers must be told
        // to accept it before the first call.
        SetTransferCaFile(cert);
        service = std::make_unique<TSoapService>(folders);
        QVERIFY(service->Start(cert, key));
    }
    void cleanupTestCase()
    {
        // The service goes down before the limits that were in force while it ran.
        service.reset();
        limits.reset();
    }

    // An answer that is not a positive number has to come out as -1: both the texts that do not
    // parse and the numbers 0 and -5. The row with 17 shows that a real id passes through
    // unchanged.
    void createEvent_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("id");
        QTest::newRow("zero") << "0" << -1;
        QTest::newRow("negative") << "-5" << -1;
        QTest::newRow("no number") << "x" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("id") << "17" << 17;
    }
    void createEvent()
    {
        QFETCH(QString, answer);
        QFETCH(int, id);
        service->Answer(QStringLiteral("CreateEvent"), answer);
        QCOMPARE(CreateOnlineEvent(QStringLiteral("abcdefghij"), QStringLiteral("pw"), QStringLiteral("Pohár"),
                                   QStringLiteral("a@x.cz"), QString()),
                 id);
    }

    void setEventData()
    {
        // The answer is compared with its case: "OK" in capitals counts as a failure, the
        // lower-case "ok" below as success. The two calls are otherwise identical, so the answer
        // alone decides.
        service->Answer(QStringLiteral("SetEventData"), QStringLiteral("OK"));
        QVERIFY(!SetOnlineEventData(17, QStringLiteral("event"), QStringLiteral("Pohar"), 2, QStringLiteral("a@x.cz"),
                                    QStringLiteral("date"), QStringLiteral("check")));
        service->Answer(QStringLiteral("SetEventData"), QStringLiteral("ok"));
        QVERIFY(SetOnlineEventData(17, QStringLiteral("event"), QStringLiteral("Pohar"), 2, QStringLiteral("a@x.cz"),
                                   QStringLiteral("date"), QStringLiteral("check")));
    }

    // An empty version reads 0; a wrong code gives no data at all.
    void getEventData()
    {
        service->Answer(QStringLiteral("GetEventData"), eventRecord(17, QString()));
        // The third argument ties this answer to requests that hold that text. The call with
        // abcdefghij therefore still gets record 17, although this answer was registered after it.
        service->Answer(QStringLiteral("GetEventData"), QStringLiteral("<id>0</id><eventName>Pohár</eventName><readOnly>false</readOnly>"),
                        QStringLiteral("<asCode>wrongcode0</asCode>"));
        TStorageEventInfo info = GetOnlineEventData(17, QStringLiteral("abcdefghij"));
        QCOMPARE(info.id, 17);
        QCOMPARE(info.eventFileVersion, 0);
        QCOMPARE(info.mapFileVersion, 3);
        QCOMPARE(info.eventName, QStringLiteral("Pohár & cena"));
        QCOMPARE(info.eventUploadedBy, QStringLiteral("a@x.cz"));
        QVERIFY(info.reviewers.isEmpty());

        info = GetOnlineEventData(17, QStringLiteral("wrongcode0"));
        // The answer to the wrong code does carry the name Pohár, but its id is 0, and then none
        // of its fields may reach the caller.
        QCOMPARE(info.id, 0);
        QVERIFY(info.eventName.isEmpty() && info.eventFileName.isEmpty());
    }

    // Every request is well-formed UTF-8 XML in the service's namespace with
    // its SOAPAction; an empty optional string is left out.
    void requests()
    {
        service->Answer(QStringLiteral("GetInfo"), QStringLiteral("14.00.17"));
        QCOMPARE(GetMinimumVersion(), QStringLiteral("14.00.17"));
        service->Answer(QStringLiteral("CreateEvent"), QStringLiteral("5"));
        // Markup characters in the author code and letters outside ASCII in the event name let the
        // checks at the end tell escaping and encoding apart.
        QCOMPARE(CreateOnlineEvent(QStringLiteral("code"), QStringLiteral("<&>"), QStringLiteral("Žába"),
                                   QStringLiteral("a@x.cz"), QString()),
                 5);
        // At least two and not exactly two: the server is shared, so requests of cases run before
        // may be on record as well. The loop checks those too.
        const QStringList all = service->Requests();
        QVERIFY(all.size() >= 2);
        for (const QString &request : all) {
            // A recorded request is its head lines, an empty line and the body. Taking the body as
            // everything from the first empty line on keeps empty lines inside the XML.
            const QStringList head = request.section(QStringLiteral("\n\n"), 0, 0).split(QLatin1Char('\n'));
            const QString body = request.section(QStringLiteral("\n\n"), 1);
            QCOMPARE(head[0], QStringLiteral("POST /KPService.asmx"));
            QVERIFY(head[1].startsWith(QStringLiteral("SOAPAction: \"") + TestServiceNs));
            QCOMPARE(head[2], QStringLiteral("Content-Type: text/xml; charset=utf-8"));
            // The text SOAPAction, the colon, the blank and the opening quote make 13 characters;
            // after them comes the namespace, and chopped(1) takes off the closing quote. For a
            // GetInfo request just "GetInfo" is left.
            const QString operation = head[1].mid(13 + TestServiceNs.size()).chopped(1);
            QXmlStreamReader r(body);
            // Collects the first three start elements with their namespaces: envelope, body and
            // operation. The reader still runs on to the end, so an error anywhere in the body is
            // seen by hasError.
            QStringList path;
            while (!r.atEnd())
                if (r.readNext() == QXmlStreamReader::StartElement && path.size() < 3)
                    path << r.namespaceUri().toString() + QLatin1Char('|') + r.name().toString();
            QVERIFY2(!r.hasError(), qPrintable(r.errorString()));
            QCOMPARE(path, (QStringList{"http://schemas.xmlsoap.org/soap/envelope/|Envelope",
                                        "http://schemas.xmlsoap.org/soap/envelope/|Body", TestServiceNs + "|" + operation}));
        }
        // The CreateEvent call was made last, so its request is the last on record.
        const QString last = all.last();
        QVERIFY(last.contains(QStringLiteral("<authorCode>&lt;&amp;&gt;</authorCode>")));
        QVERIFY(last.contains(QStringLiteral("<eventName>Žába</eventName>")));
        QVERIFY(!last.contains(QStringLiteral("reviewers")));
    }

    void failures()
    {
        // True when the call throws an EServiceError whose message holds the text. A call that
        // returns normally gives false, and another type of exception passes through and fails the
        // case.
        const auto raises = [](const std::function<void()> &call, const QString &text) {
            try {
                call();
            } catch (const EServiceError &e) {
                return e.message().contains(text);
            }
            return false;
        };
        // The HTTP status is 500, yet the body must still be read: the message wanted is the
        // faultstring in it. GetStoragePassword asks through the GetInfo operation, as
        // GetMinimumVersion does.
        service->Answer(QStringLiteral("GetInfo"), QString(), QString(), 500,
                        QStringLiteral("<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/"
                                       "envelope/\"><soap:Body><soap:Fault><faultcode>soap:Server</faultcode><faultstring>"
                                       "Key not known</faultstring></soap:Fault></soap:Body></soap:Envelope>"));
        QVERIFY(raises([] { GetStoragePassword(); }, QStringLiteral("Key not known")));
        // An answer that declares entities is not read.
        service->Answer(QStringLiteral("GetInfo"), QString(), QString(), 200,
                        QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\">]><soap:Envelope "
                                       "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><GetInfoResponse"
                                       " xmlns=\"%1\"><GetInfoResult>&a;</GetInfoResult></GetInfoResponse></soap:Body>"
                                       "</soap:Envelope>")
                            .arg(TestServiceNs));
        // The message has to name the DTD, so a failure for some other reason does not pass for
        // the refusal of the declaration.
        QVERIFY(raises([] { GetMinimumVersion(); }, QStringLiteral("DTD")));
        QVERIFY(raises([] { GetKPServiceSoap(QStringLiteral("http://127.0.0.1:1/x"))->HelloWorld(); },
                       QStringLiteral("https://")));
        TMyIniFile().WriteString(QStringLiteral("OnlineService"), QStringLiteral("ServiceEndpoint"), QString());
        QVERIFY(raises([] { GetMinimumVersion(); }, QStringLiteral("OnlineService")));
        // Later calls read the same setting, so the address is put back. HelloWorld then shows
        // that the calls work again after all the failures.
        TMyIniFile().WriteString(QStringLiteral("OnlineService"), QStringLiteral("ServiceEndpoint"), service->Endpoint());
        QCOMPARE(GetKPServiceSoap()->HelloWorld(), QStringLiteral("Hello"));
    }
};

VESK_TEST(TestStorageService)
#include "tst_StorageService.moc"
