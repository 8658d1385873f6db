/*
 * Exports results of small and generated events as web pages and single files, uploads them and
 * checks what ends up on the local disk and on the server. TWebEvent supplies the data,
 * WriteControlPages the pages, and TOnlineResults runs the whole chain of export, FTP upload and
 * call of a web address. CreateExportFiles can return true although the export failed, so the
 * cases read LastError, the status and the log. The FTPS and HTTPS servers are shared by the
 * class, as are the code page, locale, configuration and clock, so whatever a case changes there
 * has to be put back.
 */
#include "EventGenerator.h"
#include "FullDisk.h"
#include "LocalServers.h"
#include "MessageRecorder.h"
#include "ResultFixture.h"
#include "TestMain.h"
#include "archives/ArchiveDefinition.h"
#include "ScopedPort.h"
#include "courses/CurrentCourse.h"
#include "courses/Kontroly.h"
#include "datastore/CompetitionTables.h"
#include "datastore/DataV.h"
#include "datastore/EventFile.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/ControlPunchFields.h"
#include "datastore/fields/RunFields.h"
#include "foundation/FoundationPorts.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"
#include "online/WebResults.h"
#include "reports/WebExport.h"
#include "platform/CodePage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTest>

using namespace vesk;
using namespace vesk::test;

namespace {

// Decodes with the code page in force at the moment. pagesInUtf8 decodes strictly by itself
// instead, as it must notice broken characters.
QString readPage(const QString &path) { return FromCodePage(ReadAll(path)); }

// Depends on the pages ending lines with CR LF and starting each row on a line of its own;
// coloured rows with attributes match too.
QStringList rows(const QString &page)
{
    QStringList out;
    for (const QString &line : page.split(QStringLiteral("\r\n")))
        if (line.startsWith(QStringLiteral("<TR")))
            out << line;
    return out;
}

// A class with a radio control at position 2 and one without radio
// controls; places 1, 1, 3, a DNF and a runner without a result.
struct TWebEvent {
    TResultFixture fx;
    qint32 radio = 0;
    QStringList runners;
    QList<qint32> runs; // in the order of the entries below

    TWebEvent()
    {
        // The country gives the runners of this club the SUI.jpg flag in the pages, and flags() a
        // picture to export.
        fx.event->Edit(rkClub, fx.club, [](quint8 *c) { SetText(c, ClubField::Country, 3, QStringLiteral("SUI")); });
        // Loads control 32 so that GetRecordId on the next line gives its record; without this the
        // radio mark would go to whichever control was loaded before.
        LoadControl(1, 32);
        fx.event->Edit(rkControl, GetRecordId(rkControl), [](quint8 *c) { c[ControlField::Radio] = 1; });
        const qint32 slash = fx.Class(QStringLiteral("H21/A"));
        // The names of both classes are awkward on purpose of the checks: a slash cannot stand in
        // a file name, and the ampersand and angle brackets need escaping in HTML and in links.
        const qint32 amp = fx.Class(QStringLiteral("A&B <x>"));
        // This course leaves out control 32, so the class has no radio control and gets a finish
        // page alone.
        fx.event->SetClassCourse(amp, 1, TCourseBuilder(QStringLiteral("B")).Codes({1, 33, 34, 100}).Append());
        // Name, result and split time in minutes. The two equal results of 45.00 share place 1 and
        // the next runner is 3rd. Malý did not finish but has a split of 12.00, so he is placed at
        // the radio control.
        const std::tuple<const char *, double, double> entries[] = {
            {"Novák Jan", 45.00, 10.30}, {"Dvořák <Petr>", 45.00, 11.00}, {"Svoboda Ota", 50.00, 0},
            {"Malý Jiří", double(rsDidNotFinish), 12.00}, {"Nový Karel", double(NoTimeMinutes), 0}};
        for (const auto &[name, result, split] : entries) {
            const qint32 run = fx.Runner(QString::fromUtf8(name), slash, result);
            runs << run;
            // 0 stands for no split time: Svoboda has a result but does not appear on the page of
            // the control.
            if (split > 0)
                StoreSplitTime(1, run, 2, split, split);
        }
        fx.Runner(QStringLiteral("Zelený Petr"), amp, 60.00);
    }
};

// Every page of the folder, name and bytes, in one digest.
QByteArray folderDigest(const QString &folder)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
        // The zero bytes close the name and the contents, so bytes moved from one to the other do
        // not give the same digest. Sorting by name keeps the order of files fixed.
        hash.addData(f.fileName().toUtf8() + '\0');
        hash.addData(ReadAll(f.filePath()) + '\0');
    }
    return hash.result().toHex();
}

// The controls at positions 5 and 15 of every class's course report by radio.
void markRadioControls()
{
    // A set, since several classes may run through the same control; each is then marked once.
    QSet<int> codes;
    for (const QString &cls : GetClassList(1, 0, 0)) {
        // Fills CurrentCourse, which the position check and the codes below are read from, so it
        // has to be loaded anew for each class.
        LoadCourseByName(0, false, cls, 0, 0, 0, 0, false);
        for (int p : {5, 15})
            if (p <= CurrentCourse.Len)
                codes.insert(CurrentCourse.Codes[p]);
    }
    for (const int code : codes)
        if (LoadControl(1, code)) {
            // LoadControl has just filled ControlBuf with this record, so the change is written
            // back over the same record.
            ControlBuf[ControlField::Radio] = 1;
            WriteRecordInPlace(rkControl);
        }
}

} // namespace

class TestWebResults : public QObject {
    Q_OBJECT

    TestFolders folders;
    QString cert, key, root;
    // Runs for all cases with one login. Cases keep their uploads apart by using different remote
    // folders.
    TPythonServer ftps;
    TPythonServer web;

    // The local folder with the pages and two flags, ready for an upload.
    QString localFolder()
    {
        const QString local = folders.root() + QStringLiteral("/local");
        QDir().mkpath(local);
        // Each file holds its own name as contents. CZE.jpg and SUI.jpg count as flags; notes.JPG
        // does not, as upload() shows.
        for (const char *name : {"index.htm", "H21.htm", "CZE.jpg", "SUI.jpg", "notes.JPG"})
            folders.writeFile(QStringLiteral("local/") + QLatin1String(name), name);
        return local;
    }
    // The person archive format "web": the full name, delimited.
    static void useWebPersonFormat()
    {
        // The configuration is global, so a case that calls this clears PersonArchiveFormat again
        // afterwards.
        VeskConfig.PersonArchiveFormat = QStringLiteral("web");
        QDir().mkpath(GetFormatsFolder());
        ArchiveDefinition def;
        def.FileFormat = ffDelimited;
        def.Delimiter = QLatin1Char(';');
        def.FieldList.push_back({QStringLiteral("fullName"), 0, 0});
        def.RecalcStarts();
        // Saved under the same name the configuration was given above; the text export finds its
        // format through that name.
        def.SaveToFile(GetArchiveFormatFileName(QStringLiteral("web"), akPersons));
    }
    // Reads the server's folder on disk, so the result does not depend on the client under test.
    QStringList uploaded(const QString &folder) { return QDir(root + QLatin1Char('/') + folder).entryList(QDir::Files); }
    // The web server keeps the requests it receives in this folder. Cases compare the number
    // before and after to show that no call was made.
    int webCalls() { return QDir(folders.root() + QStringLiteral("/requests")).entryList(QDir::Files).size(); }

private slots:
    void initTestCase()
    {
        QVERIFY(MakeTestCertificate(folders.root(), cert, key));
        root = folders.root() + QStringLiteral("/ftproot");
        QDir().mkpath(root + QStringLiteral("/results"));
        // The folder locked here is the one lockedFolder() uploads to; "results" above is open to
        // upload() and timer().
        QVERIFY(ftps.Start(QStringLiteral("ftps_server.py"),
                           {QStringLiteral("--root"), root, QStringLiteral("--user"), QStringLiteral("org"),
                            QStringLiteral("--password"), QStringLiteral("pw1"), QStringLiteral("--cert"), cert,
                            QStringLiteral("--key"), key, QStringLiteral("--locked"), QStringLiteral("web")},
                           folders.root() + QStringLiteral("/ftps.log")));
        // /empty answers with an empty body and /ok with a text, both as successes.
        const QString answers =
            folders.writeFile(QStringLiteral("answers.json"), R"({"GET /empty": {"body": ""}, "GET /ok": {"body": "done"}})");
        QDir().mkpath(folders.root() + QStringLiteral("/requests"));
        QVERIFY(web.Start(QStringLiteral("https_server.py"),
                          {QStringLiteral("--answers"), answers, QStringLiteral("--folder"),
                           folders.root() + QStringLiteral("/requests"), QStringLiteral("--cert"), cert,
                           QStringLiteral("--key"), key},
                          folders.root() + QStringLiteral("/https.log")));
    }

    void escapingAndNames()
    {
        QCOMPARE(HtmlEscape(QStringLiteral("A&B <x> \"q\"")), QStringLiteral("A&amp;B &lt;x&gt; &quot;q&quot;"));
        QCOMPARE(WebPageBaseName(QStringLiteral("H21/A\\B")), QStringLiteral("H21_A_B"));
        // The first dot is replaced, so the name can no longer mean the parent folder.
        QCOMPARE(WebPageBaseName(QStringLiteral("..")), QStringLiteral("_."));
        // Links are percent-encoded from UTF-8, whatever the code page of the page: Ž becomes the
        // two bytes C5 BD and a blank becomes %20.
        QCOMPARE(WebPageLink(QStringLiteral("D 21 Ž")), QStringLiteral("D%2021%20%C5%BD"));
    }

    void pages()
    {
        TWebEvent ev;
        const QString out = ev.fx.folders->root() + QStringLiteral("/www");
        MessageRecorder boxes;
        // The first switch asks for table rows and the second for flag images. With both off, as
        // at the end of this case, the page is preformatted text without pictures.
        QVERIFY(WriteControlPages(out, true, true));
        QVERIFY(boxes.texts().isEmpty());
        // The class names stay inside the folder.
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
                 (QStringList{"A&B <x>.htm", "H21_A.htm", "H21_A2.htm", "index.htm"}));

        const QString index = readPage(out + QStringLiteral("/index.htm"));
        // The page of control 2 is listed before the finish. The link uses the cleaned file name
        // H21_A, the text the real class name.
        QVERIFY(index.contains(QStringLiteral("<A href=H21_A2.htm>H21/A 2.control</A> <BR>\r\n"
                                              "<A href=H21_A.htm>H21/A Finish</A> <BR>")));
        // Without radio controls only the finish.
        QVERIFY(index.contains(QStringLiteral("<A href=A%26B%20%3Cx%3E.htm>A&amp;B &lt;x&gt; Finish</A> <BR>")));
        QVERIFY(!index.contains(QStringLiteral("A&amp;B &lt;x&gt; 2.")));
        QVERIFY(index.contains(QStringLiteral("charset=windows-1250")));

        const QString finish = readPage(out + QStringLiteral("/H21_A.htm"));
        const QStringList f = rows(finish);
        // Five runners but four rows: Nový has no time at all and is left out, while Malý stays in
        // as DNF.
        QCOMPARE(f.size(), 4);
        // Every other row is coloured, starting with the first, so the second row begins with a
        // bare TR although it has the same place.
        QVERIFY(f[0].startsWith(QStringLiteral("<TR BGCOLOR=\"#e1ffe1\"><TD>  1 </TD><TD><IMG src=\"SUI.jpg\" height=16 width=24></TD>")));
        QVERIFY(f[1].startsWith(QStringLiteral("<TR><TD>  1 </TD>")));
        QVERIFY(f[2].contains(QStringLiteral("<TD>  3 </TD>")) && f[2].contains(QStringLiteral("Svoboda Ota")));
        // A runner who did not finish is listed last, with blanks in place of a number.
        QVERIFY(f[3].contains(QStringLiteral("<TD>    </TD>")) && f[3].contains(QStringLiteral("DNF")));
        QVERIFY(f[3].contains(QStringLiteral("Malý Jiří")));
        QVERIFY(finish.contains(QStringLiteral("Dvořák &lt;Petr&gt;")));
        QVERIFY(finish.contains(QStringLiteral("<TD>OLG</TD>")));
        QVERIFY(!finish.contains(QStringLiteral("Nový Karel")));
        QVERIFY(finish.contains(QStringLiteral("</TABLE></BR>")));

        const QStringList c = rows(readPage(out + QStringLiteral("/H21_A2.htm")));
        // Three runners have a split: 10.30, 11.00 and 12.00 give places 1, 2 and 3. Malý is third
        // here in spite of his DNF at the finish.
        QCOMPARE(c.size(), 3);
        QVERIFY(c[0].contains(QStringLiteral("Novák Jan")) && c[0].contains(QStringLiteral("<TD>  1 </TD>")));
        QVERIFY(c[2].contains(QStringLiteral("Malý Jiří")) && c[2].contains(QStringLiteral("<TD>  3 </TD>")));

        // Writes into the same folder again, so the pages of the first export are replaced by the
        // text form.
        QVERIFY(WriteControlPages(out, false, false));
        const QString plain = readPage(out + QStringLiteral("/H21_A.htm"));
        QVERIFY(plain.contains(QStringLiteral("<PRE>")) && plain.contains(QStringLiteral("</PRE>")));
        QVERIFY(!plain.contains(QStringLiteral("<IMG")));
    }

    // In a code page of several bytes a character the rows, made of parts
    // each in the code page, still read as one text.
    void pagesInUtf8()
    {
        TWebEvent ev;
        // Records hold their texts in the code page: the class of this case
        // is made in it.
        QVERIFY(SetCodePageName(QStringLiteral("UTF-8")));
        // The code page holds for the whole process, so it is put back even when a check below
        // leaves the method early.
        const auto back = qScopeGuard([] { SetCodePageName(QStringLiteral("windows-1250")); });
        const qint32 cls = ev.fx.Class(QStringLiteral("Žáci"));
        ev.fx.Runner(QStringLiteral("Šťastná Eva"), cls, 41.00);
        // Entered second but faster, 40.00 against 41.00, so a page in the order of entry would
        // not match the rows below.
        ev.fx.Runner(QStringLiteral("Žák Řehoř"), cls, 40.00);
        const QString out = ev.fx.folders->root() + QStringLiteral("/www");
        QVERIFY(WriteControlPages(out, true, false));
        // hasError tells after decoding whether the bytes were valid UTF-8; a character cut in two
        // by joining the parts would be caught there.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString page = utf8.decode(ReadAll(out + QStringLiteral("/Žáci.htm")));
        QVERIFY(!utf8.hasError());
        QVERIFY(page.startsWith(QStringLiteral("<HTML>\r\n<HEAD>\r\n<meta http-equiv=\"Content-Type\" "
                                               "content=\"text/html; charset=UTF-8\">\r\n")));
        QVERIFY(page.contains(QStringLiteral("\r\n<H2>Žáci</H2>\r\n")));
        // The names are filled up by characters and not by bytes: both cells have the same width,
        // although the accented letters take two bytes each in UTF-8.
        QCOMPARE(rows(page),
                 (QStringList{QStringLiteral("<TR BGCOLOR=\"#e1ffe1\"><TD>  1 </TD><TD>Žák Řehoř                </TD>"
                                             "<TD>OLG</TD><TD>     40.00</TD></TR>"),
                              QStringLiteral("<TR><TD>  2 </TD><TD>Šťastná Eva              </TD>"
                                             "<TD>OLG</TD><TD>     41.00</TD></TR>")}));
        QVERIFY(page.endsWith(QStringLiteral("</BODY>\r\n</HTML>\r\n")));
    }

    // The pages of a generated event, table and text mode, are byte for byte
    // those of the first version of the export, on either kind of storage.
    void pagesOfGeneratedEvent_data()
    {
        QTest::addColumn<bool>("dbTables");
        QTest::newRow("database tables") << true;
        QTest::newRow("typed files") << false;
    }
    void pagesOfGeneratedEvent()
    {
        QFETCH(bool, dbTables);
        // Each kind of storage gets a base name of its own, EvT or EvF, so the two rows do not
        // meet each other's event files.
        const QString base = folders.root() + QStringLiteral("/gen/Ev") + (dbTables ? QStringLiteral("T") : QStringLiteral("F"));
        QDir().mkpath(folders.root() + QStringLiteral("/gen"));
        TEventGenOptions options;
        options.Competitors = 1500;
        options.Classes = 60;
        options.NumberedClasses = true;
        // With at least 20 controls in a course, both positions used by markRadioControls, 5 and
        // 15, exist in each class.
        options.MinControls = 20;
        options.MaxControls = 25;
        options.DbTables = dbTables;
        options.EventName = QStringLiteral("Web pages");
        // The generator sets the storage of the kinds for its event.
        const bool tables = UseDbTables;
        const auto kinds = KindInTable;
        GenerateEvent(base, options);
        // Runs on each way out, also after a failed check. The files are closed before they are
        // deleted, and the storage settings and the locale go back for the cases that follow.
        const auto back = qScopeGuard([&] {
            CloseFiles();
            DeleteEventFiles(base);
            UseDbTables = tables;
            KindInTable = kinds;
            QLocale::setDefault(QLocale::system());
        });
        // The base path has to be set before AssignEventFiles, which takes the file names from it;
        // the files are then unpacked, opened and indexed before a record is read.
        EventBasePath = base;
        AssignEventFiles();
        QVERIFY(UnpackFiles(base, false));
        QVERIFY(OpenEventData());
        IndexAll();
        CurrentStage = 1;
        markRadioControls();
        // The digests below hold for this locale and for the fixed time on the next line; anything
        // in the pages that follows either would change them.
        QLocale::setDefault(QLocale::c());
        TScopedPort clock(FoundationPorts.ClockNow, [] { return QDateTime(QDate(2026, 5, 17), QTime(11, 22, 33)); });
        MessageRecorder boxes;
        const QString tablePages = folders.root() + QStringLiteral("/gen/table");
        const QString textPages = folders.root() + QStringLiteral("/gen/text");
        QVERIFY(WriteControlPages(tablePages, true, true));
        QVERIFY(WriteControlPages(textPages, false, false));
        QVERIFY(boxes.texts().isEmpty());
        // The count is checked before the digests, because a digest tells that something differs
        // but not what.
        QCOMPARE(QDir(tablePages).entryList(QDir::Files).size(), 1066);
        QCOMPARE(folderDigest(tablePages), QByteArray("53eb4897f421a16b483c5d798ccab40c1b4c9842d3a9c7f13d91d4626b068076"));
        QCOMPARE(folderDigest(textPages), QByteArray("3a19f44356334fe3d68d62b79a43cb891d4d8f2fbd34acaef45172438e1a4d2f"));
        // Both data rows write to the same two folders, so a page left here would enter the next
        // row's digest.
        QDir(tablePages).removeRecursively();
        QDir(textPages).removeRecursively();
    }

    // Flags come from the images folder as JPEG pictures; a country code
    // that would leave the folder is passed over.
    void flags()
    {
        TWebEvent ev;
        QDir().mkpath(GetImagesFolder());
        QImage flag(24, 16, QImage::Format_Indexed8);
        flag.setColorCount(2);
        flag.setColor(0, qRgb(255, 0, 0));
        flag.setColor(1, qRgb(255, 255, 255));
        // Fills the picture with colour number 1, white; the source is a palette image, which the
        // export has to turn into a JPEG.
        flag.fill(1);
        QVERIFY(flag.save(GetImagesFolder() + QStringLiteral("/SUI.bmp"), "BMP"));
        // The country ".." plus ".bmp" gives exactly this name. The picture thus exists, and a
        // count of 1 below can come just from the code being passed over.
        QVERIFY(flag.save(GetImagesFolder() + QStringLiteral("/...bmp"), "BMP"));
        const qint32 dots = ev.fx.event->AddClub(QStringLiteral("DOT"), QStringLiteral("Dots"));
        ev.fx.event->Edit(rkClub, dots, [](quint8 *c) { SetText(c, ClubField::Country, 3, QStringLiteral("..")); });
        const QString out = ev.fx.folders->root() + QStringLiteral("/flags");
        QDir().mkpath(out);
        QString error;
        QCOMPARE(ExportClubFlagsToJpeg(out, &error), 1);
        QVERIFY(error.isEmpty());
        QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{QStringLiteral("SUI.jpg")});
        const QImage jpeg(out + QStringLiteral("/SUI.jpg"), "JPG");
        QCOMPARE(jpeg.size(), QSize(24, 16));
        // Accents go, the hyphen becomes a dot, the comma and blank together leave one dot, and
        // quotes, slash, plus, apostrophe and underscore vanish: "Žáci-mladší, " turns into
        // "Zaci.mladsi." and the rest into "ABCDE".
        QCOMPARE(MakeWebFileName(QStringLiteral("Žáci-mladší, \"A\"/B+C'D_E")), QStringLiteral("Zaci.mladsi.ABCDE"));
    }

    void singleFiles()
    {
        TWebEvent ev;
        MessageRecorder boxes;
        TOnlineResults r;
        QString info;
        // Keeps the last message alone, so each check of info belongs to the export just before
        // it.
        r.ShowExportInfo = [&info](const QString &t) { info = t; };
        r.LocalFolder = ev.fx.folders->root() + QStringLiteral("/single");

        r.ExportKind = wekText;
        VeskConfig.PersonArchiveFormat.clear();
        // Without a person format the text file cannot be made, yet the call returns true; the
        // failure is told through ShowExportInfo.
        QVERIFY(r.CreateExportFiles());
        QCOMPARE(info, QStringLiteral("File creation failed"));
        useWebPersonFormat();
        QVERIFY(r.CreateExportFiles());
        QVERIFY2(info.startsWith(QStringLiteral("AllResults.txt File created:")), qPrintable(info));
        // Something has to follow the colon, but what it is depends on the run and is not
        // compared.
        QVERIFY(info.size() > QStringLiteral("AllResults.txt File created:").size());
        const QString text = FromCodePage(ReadAll(r.LocalFolder + QStringLiteral("/AllResults.txt")));
        // Novák with 45.00 must stand before Svoboda with 50.00, and Nový without a time must be
        // absent.
        QVERIFY(text.indexOf(QStringLiteral("Novák Jan")) < text.indexOf(QStringLiteral("Svoboda Ota")));
        QVERIFY(!text.contains(QStringLiteral("Nový Karel")));
        // Clears the global setting made by useWebPersonFormat, so later cases start without a
        // format.
        VeskConfig.PersonArchiveFormat.clear();

        r.ExportKind = wekIofXml;
        QVERIFY(r.CreateExportFiles());
        QVERIFY(info.startsWith(QStringLiteral("AllResults.xml File created:")));
        const QByteArray xml = ReadAll(r.LocalFolder + QStringLiteral("/AllResults.xml"));
        // The file begins with the UTF-8 byte order mark, directly followed by the XML
        // declaration.
        QVERIFY(xml.startsWith("\xEF\xBB\xBF<?xml"));
        QVERIFY(xml.contains(QStringLiteral("Novák").toUtf8()));
        // The temporary file must be gone once the export has finished.
        QVERIFY(!QFile::exists(r.LocalFolder + QStringLiteral("/AllResults.tmp")));

        r.ExportKind = wekOlgCsv;
        QVERIFY(r.CreateExportFiles());
        QVERIFY(ReadAll(r.LocalFolder + QStringLiteral("/results.csv")).startsWith("//"));

        r.LocalFolder.clear();
        boxes.shown.clear();
        // Without a folder the export does not start at all, so here the call returns false and
        // shows a box.
        QVERIFY(!r.CreateExportFiles());
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Folder is not selected")});
    }

    // Flags stay home when "Upload" is unticked; the web address is called
    // after the files and its empty answer is named.
    void upload()
    {
        TShortTimeouts limits;
        SetTransferCaFile(cert);
        MessageRecorder boxes;
        TOnlineResults r;
        QString answer, status;
        r.ShowWebAnswer = [&answer](const QString &t) { answer = t; };
        r.ShowStatus = [&status](const QString &t) { status = t; };
        r.LocalFolder = localFolder();
        r.RemoteFolder = QStringLiteral("results");
        QVERIFY(r.Connect(ftps.Address(), QStringLiteral("org"), QStringLiteral("pw1")));
        QCOMPARE(status, QStringLiteral("FTP Connected"));

        // Holds back the two flags alone; notes.JPG is uploaded, so the capital extension does not
        // count as a flag.
        r.UploadFlags = false;
        r.WebUrl = QStringLiteral("https://127.0.0.1:%1/empty").arg(web.Port());
        QVERIFY(r.UploadFiles());
        QCOMPARE(uploaded(QStringLiteral("results")), (QStringList{"H21.htm", "index.htm", "notes.JPG"}));
        QCOMPARE(status, QStringLiteral("All files uploaded"));
        QCOMPARE(answer, QStringLiteral("Empty response"));

        r.UploadFlags = true;
        r.WebUrl = QStringLiteral("x.cz");
        const int calls = webCalls();
        // The first upload left "Empty response" here; cleared, the variable shows whether a
        // second answer was reported.
        answer.clear();
        QVERIFY(r.UploadFiles());
        // The three files of the first upload plus the two flags.
        QCOMPARE(uploaded(QStringLiteral("results")).size(), 5);
        QCOMPARE(webCalls(), calls);
        QVERIFY(answer.isEmpty());
        QVERIFY(boxes.texts().isEmpty());
    }

    void lockedFolder()
    {
        TShortTimeouts limits;
        SetTransferCaFile(cert);
        MessageRecorder boxes;
        TOnlineResults r;
        r.LocalFolder = localFolder();
        r.RemoteFolder = QStringLiteral("web");
        r.WebUrl = QStringLiteral("https://127.0.0.1:%1/ok").arg(web.Port());
        const int calls = webCalls();
        QVERIFY(r.Connect(ftps.Address(), QStringLiteral("org"), QStringLiteral("pw1")));
        // The failed change of folder ends the whole run: no file goes up, and the web address,
        // which would have answered, is not called either.
        QVERIFY(!r.UploadFiles());
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Error changing remote directory web")});
        QVERIFY(uploaded(QStringLiteral("web")).isEmpty());
        QCOMPARE(webCalls(), calls);
    }

    // A failed export never reaches the web. With the local folder on a
    // full disk the export fails whole: nothing is uploaded and the server
    // keeps the last good files; a run of the timer tells it in the status
    // and the log, without a box, and the next run that can write publishes
    // again. Run by hand, the failure is a box too.
    void fullDiskKeepsTheLastGoodFiles_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("file"); // on the server
        // The finish page is the file watched for HTML, since a changed result must show in it.
        QTest::newRow("html") << int(wekHtml) << QStringLiteral("H21_A.htm");
        QTest::newRow("text") << int(wekText) << QStringLiteral("AllResults.txt");
        QTest::newRow("iof xml") << int(wekIofXml) << QStringLiteral("AllResults.xml");
        QTest::newRow("olg csv") << int(wekOlgCsv) << QStringLiteral("results.csv");
    }
    void fullDiskKeepsTheLastGoodFiles()
    {
        QFETCH(int, kind);
        QFETCH(QString, file);
        TWebEvent ev;
        TShortTimeouts limits;
        SetTransferCaFile(cert);
        if (kind == wekText)
            useWebPersonFormat();
        const auto noFormat = qScopeGuard([] { VeskConfig.PersonArchiveFormat.clear(); });
        // A remote folder for each kind keeps the rows from seeing each other's files. It is made
        // on the server's disk beforehand, as the upload just enters it.
        const QString remote = QStringLiteral("full%1").arg(kind);
        QVERIFY(QDir().mkpath(root + QLatin1Char('/') + remote));
        const QString served = root + QLatin1Char('/') + remote + QLatin1Char('/') + file;
        TFullDisk disk(ev.fx.folders->root() + QStringLiteral("/full"));
        MessageRecorder boxes;
        TOnlineResults r;
        QStringList log, status;
        r.ShowLog = [&log](const QString &t) { log << t; };
        r.ShowStatus = [&status](const QString &t) { status << t; };
        r.ExportKind = kind;
        r.Flags = false;
        r.LocalFolder = disk.Folder();
        r.RemoteFolder = remote;
        QVERIFY(r.Connect(ftps.Address(), QStringLiteral("org"), QStringLiteral("pw1")));
        // The true marks a run of the timer. The return value tells that the run took place;
        // whether it worked is read from LastError.
        QVERIFY(r.CreateExportFiles(true));
        QVERIFY2(r.LastError.isEmpty(), qPrintable(r.LastError));
        // The file as the server holds it after a good run; the checks below compare with these
        // bytes.
        const QByteArray good = ReadAll(served);
        QVERIFY(!good.isEmpty());

        // Svoboda runs faster: the next export differs.
        ev.fx.event->Edit(rkRun, ev.runs[2], [](quint8 *run) {
            TPackedTime t;
            // From 50.00 down to 44.00 he passes the two runners at 45.00 and takes first place.
            // Without a change an upload by mistake would look the same as no upload.
            RealToPackedTime(t, 44.00);
            WritePackedTime(run, RunField::RunTime, t);
        });
        QVERIFY(disk.Fill());
        // Drops the lines of the good run, so the single line expected below belongs to the failed
        // one.
        log.clear();
        QVERIFY(r.CreateExportFiles(true));
        // Room is made again before the checks, since any of them may end the method.
        disk.Free();
        QVERIFY(!r.LastError.isEmpty());
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
        QCOMPARE(log.size(), 1);
        QVERIFY2(log[0].contains(QStringLiteral("Export failed, nothing was uploaded: ")), qPrintable(log[0]));
        QVERIFY(status.last().startsWith(QStringLiteral("Export failed")));
        QCOMPARE(ReadAll(served), good);
        // Nothing half written is left for a later upload.
        QCOMPARE(QDir(disk.Folder()).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression("^\\.(?!filler$)|\\.tmp$")),
                 QStringList());

        // Nothing is reset by hand in between: the same object and session publish again as soon
        // as the disk has room.
        QVERIFY(r.CreateExportFiles(true));
        QVERIFY2(r.LastError.isEmpty(), qPrintable(r.LastError));
        // The new result has now arrived, which also shows that the earlier equality was not for
        // lack of a difference.
        QVERIFY(ReadAll(served) != good);
        QVERIFY(log.last().contains(QStringLiteral("All files uploaded")));

        // By hand the failure is told in a box as well.
        QVERIFY(disk.Fill());
        // The same failure without the timer mark: the call again returns true, but one box
        // appears.
        QVERIFY(r.CreateExportFiles());
        disk.Free();
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY(boxes.texts()[0].startsWith(QStringLiteral("Export failed, nothing was uploaded")));
    }

    // The run file cannot be read half-way through a tick's IOF XML export:
    // that tick fails and leaves nothing of its list behind, so the server
    // keeps the last good file and a later tick (here of the OLG file, to
    // which the organiser turns) uploads no half-written list with its own.
    void failedReadBetweenTicks()
    {
        TWebEvent ev;
        TShortTimeouts limits;
        SetTransferCaFile(cert);
        MessageRecorder boxes;
        TOnlineResults r;
        r.ExportKind = wekIofXml;
        r.LocalFolder = ev.fx.folders->root() + QStringLiteral("/ticks");
        r.RemoteFolder = QStringLiteral("ticks");
        QVERIFY(QDir().mkpath(root + QStringLiteral("/ticks")));
        const QString served = root + QStringLiteral("/ticks/AllResults.xml");
        QVERIFY(r.Connect(ftps.Address(), QStringLiteral("org"), QStringLiteral("pw1")));
        QVERIFY(r.CreateExportFiles(true));
        QVERIFY2(r.LastError.isEmpty(), qPrintable(r.LastError));
        const QByteArray good = ReadAll(served);
        QVERIFY(good.contains("Novák"));

        // Once the list has begun, the run file is gone.
        bool failed = false;
        // The display is told when the list starts, and this is used to close the run file at that
        // moment, so the reads that follow fail in the middle of the export. The flag limits this
        // to the first start.
        const ProgressDisplay old = SetProgressDisplay([&failed](TProgressEvent event, const QString &, int) {
            if (event == TProgressEvent::Start && !failed) {
                failed = true;
                RecordFile(rkRun).Close();
            }
        });
        QVERIFY(r.CreateExportFiles(true));
        // The old display and the run file are put back before the checks, so that an early return
        // does not leave the event unreadable.
        SetProgressDisplay(old);
        RecordFile(rkRun).Reset();
        // Makes sure the file was really closed during the export; otherwise the checks below
        // would show nothing.
        QVERIFY(failed);
        QVERIFY2(r.LastError.startsWith(QStringLiteral("Export failed, nothing was uploaded: ")), qPrintable(r.LastError));
        QCOMPARE(ReadAll(served), good);

        r.ExportKind = wekOlgCsv;
        QVERIFY(r.CreateExportFiles(true));
        QVERIFY2(r.LastError.isEmpty(), qPrintable(r.LastError));
        const QStringList files{QStringLiteral("AllResults.xml"), QStringLiteral("results.csv")};
        // An upload takes the files found in the local folder, so whatever a failed tick left
        // there would go up with the next one. The XML file listed here is the whole one of the
        // first tick.
        QCOMPARE(QDir(r.LocalFolder).entryList(QDir::Files | QDir::Hidden), files);
        QCOMPARE(uploaded(QStringLiteral("ticks")), files);
        QCOMPARE(ReadAll(served), good);
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
    }

    // The timer's ticks upload on a session that the server closes between
    // them, as servers do with a control connection idle for a minute or
    // two: every tick uploads. Every 90 s (the program's clock moves on by
    // that, the server drops the connection after 2 s idle here) the
    // session is made anew before the tick's first command; every 10 s, by
    // a server that closes the connection as a tick's first command comes,
    // that command goes once more on a new connection.
    void uploadsAfterAPause_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("closedAtCommand");
        QTest::newRow("every 90 s") << 90 << false;
        QTest::newRow("every 10 s, closed at the command") << 10 << true;
    }
    void uploadsAfterAPause()
    {
        QFETCH(int, seconds);
        QFETCH(bool, closedAtCommand);
        TWebEvent ev;
        TShortTimeouts limits;
        SetTransferCaFile(cert);
        // A server of its own, as this one has to drop connections; its log is counted from the
        // start of the case.
        const QString serverRoot = ev.fx.folders->root() + QStringLiteral("/pauseroot");
        QVERIFY(QDir().mkpath(serverRoot + QStringLiteral("/pause")));
        const QString serverLog = ev.fx.folders->root() + QStringLiteral("/dropping.log");
        const QString trigger = ev.fx.folders->root() + QStringLiteral("/drop-now");
        TPythonServer dropping;
        // In the second row the idle limit is 600 s, too long to matter, so the trigger file is
        // what closes the connection. In the first row that file is not written and the limit of 2
        // s does it.
        QVERIFY(dropping.Start(QStringLiteral("ftps_server.py"),
                               {QStringLiteral("--root"), serverRoot, QStringLiteral("--user"), QStringLiteral("org"),
                                QStringLiteral("--password"), QStringLiteral("pw1"), QStringLiteral("--cert"), cert,
                                QStringLiteral("--key"), key, QStringLiteral("--idle-timeout"),
                                closedAtCommand ? QStringLiteral("600") : QStringLiteral("2"), QStringLiteral("--drop-when"),
                                trigger},
                               serverLog));
        // Counts both kinds of log line, the idle limit and the trigger, so the same checks serve
        // both rows.
        const auto drops = [&serverLog] {
            const QByteArray log = ReadAll(serverLog);
            return log.count("Control connection timed out") + log.count("Dropped the connection at");
        };
        QDateTime now = FoundationPorts.ClockNow();
        // The port reads the variable by reference, so moving "now" on moves the program's clock
        // without waiting.
        test::TScopedPort clock(FoundationPorts.ClockNow, [&now] { return now; });
        MessageRecorder boxes;
        TOnlineResults r;
        r.LocalFolder = ev.fx.folders->root() + QStringLiteral("/pause");
        r.RemoteFolder = QStringLiteral("pause");
        r.Flags = false;
        QVERIFY(r.Connect(dropping.Address(), QStringLiteral("org"), QStringLiteral("pw1")));
        for (int tick = 1; tick <= 3; ++tick) {
            const qsizetype before = drops();
            // The trigger file is written before the tick, for the server to act on at the tick's
            // first command. Without it, the case waits up to 30 s until the log shows that the
            // idle session was closed.
            if (closedAtCommand)
                ev.fx.folders->writeFile(QStringLiteral("drop-now"), "x");
            else
                QTRY_VERIFY_WITH_TIMEOUT(drops() > before, 30000);
            // After 90 s the client takes the session for too old and makes a new one first; after
            // 10 s it still uses the old one and learns of the closed connection from the command.
            now = now.addSecs(seconds);
            QVERIFY(r.CreateExportFiles(true));
            QVERIFY2(r.LastError.isEmpty(), qPrintable(QStringLiteral("tick %1: %2").arg(tick).arg(r.LastError)));
            // Exactly one more drop: the connection made anew must last through the whole upload
            // of this tick.
            QCOMPARE(drops(), before + 1);
        }
        QVERIFY(QFile::exists(serverRoot + QStringLiteral("/pause/H21_A2.htm")));
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
    }

    // 0 seconds never fires; a tick while an upload runs is skipped.
    void timer()
    {
        TWebEvent ev;
        TShortTimeouts limits;
        SetTransferCaFile(cert);
        MessageRecorder boxes;
        TOnlineResults r;
        // An interval of 0 leaves the timer off even though it is asked to run.
        r.SetTimer(true, 0);
        QVERIFY(!r.TimerActive());
        r.SetTimer(true, 60);
        QVERIFY(r.TimerActive());
        r.SetTimer(false, 60);
        QVERIFY(!r.TimerActive());

        r.LocalFolder = ev.fx.folders->root() + QStringLiteral("/timer");
        r.RemoteFolder = QStringLiteral("results");
        r.Flags = false;
        int ticks = 0;
        // Called during the upload, as a timer tick could be. The second export must return false
        // there. A QVERIFY in this function leaves just the function, but its failure still counts
        // for the case.
        r.BetweenFiles = [&] {
            ++ticks;
            QVERIFY(r.Busy());
            QVERIFY(!r.CreateExportFiles());
        };
        QVERIFY(r.Connect(ftps.Address(), QStringLiteral("org"), QStringLiteral("pw1")));
        QVERIFY(r.CreateExportFiles());
        // The event gives four pages, as pages() lists them, and so three gaps between files.
        QVERIFY(ticks >= 3);
        // The exports turned away while busy are not counted; just the outer one is.
        QCOMPARE(r.ExportsRun, 1);
        QVERIFY(!r.Busy());
        QVERIFY(QFile::exists(root + QStringLiteral("/results/H21_A2.htm")));
    }
};

VESK_TEST(TestWebResults)
#include "tst_WebResults.moc"
