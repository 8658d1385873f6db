/*
 * Exports a small event as IOF 2.0.3 and 3.0 result lists and checks the output as raw bytes, as
 * parsed XML, against the schema and through the stylesheet. Before each test init() fills one
 * class with five runs: a tie, two runs with a state and one not competing. The tests then edit
 * single records, export through results() or to the viewer, and compare. Event, configuration and
 * report options are global, so edits must come before the export call. The viewer form asks a
 * question, so its answer is queued first.
 */
#include "IofTestSupport.h"
#include "ResultFixture.h"
#include "TestMain.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassResultFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/CourseListFields.h"
#include "datastore/fields/EventReportFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/SplitPlaceFields.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"
#include "reports/IofXmlExport.h"

#include <QTest>
#include <QXmlStreamReader>

using namespace vesk;

namespace {

// One person as plain texts, just as the document writes them. A field stays empty when its
// element is missing or has no text, which is how the tests tell that a position, finish or time
// was left out.
struct TPersonRead {
    QString family, given, club, clubShort, position, status, time, finish;
};

// The PersonResults of a 3.0 document, in order.
QList<TPersonRead> ReadPersons(const QByteArray &bytes)
{
    QList<TPersonRead> out;
    QXmlStreamReader r(bytes);
    QStringList path;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            path << r.name().toString();
            if (r.name() == QLatin1String("PersonResult"))
                out << TPersonRead();
            continue;
        }
        if (r.isEndElement()) {
            path.removeLast();
            continue;
        }
        // Text outside a PersonResult, such as the event or class name, is skipped, and so is the
        // indentation between elements. It also ensures that out.last() and the lastIndexOf()
        // below find something.
        if (!r.isCharacters() || r.isWhitespace() || out.isEmpty() || !path.contains(QStringLiteral("PersonResult")))
            continue;
        // The path is cut behind PersonResult, so ResultList/ClassResult/PersonResult/Result/Time
        // becomes Result/Time. Comparing the whole rest keeps a split's Result/SplitTime/Time from
        // overwriting the run time.
        const QString where = path.mid(path.lastIndexOf(QStringLiteral("PersonResult")) + 1).join(QLatin1Char('/'));
        TPersonRead &p = out.last();
        const QString text = r.text().toString();
        if (where == QLatin1String("Person/Name/Family")) p.family = text;
        else if (where == QLatin1String("Person/Name/Given")) p.given = text;
        else if (where == QLatin1String("Organisation/Name")) p.club = text;
        else if (where == QLatin1String("Organisation/ShortName")) p.clubShort = text;
        else if (where == QLatin1String("Result/Position")) p.position = text;
        else if (where == QLatin1String("Result/Status")) p.status = text;
        else if (where == QLatin1String("Result/Time")) p.time = text;
        else if (where == QLatin1String("Result/FinishTime")) p.finish = text;
    }
    return out;
}

} // namespace

class TestIofXmlExport : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TResultFixture> m_fx;
    qint32 m_h21 = 0;
    qint32 m_abc = 0;
    qint32 m_novak = 0;
    qint32 m_tom = 0;
    qint32 m_bert = 0;

    // A timed run: start 10.00, finish and time, and splits at the first
    // controls (abs, lap and places).
    qint32 timed(const QString &name, qint32 club, double runTime, int splits = 0)
    {
        // Runner() puts the run into m_h21 and leaves the new competitor in lastCompetitor, so the
        // club has to be set before another runner is added. Times are written as minutes.seconds:
        // 55.23 means 55 minutes 23 seconds, and with the start of 10.00 the finish is 65.23.
        const qint32 run = m_fx->Runner(name, m_h21, runTime);
        m_fx->event->Edit(rkCompetitor, m_fx->lastCompetitor,
                          [&](quint8 *c) { SetU16(c, CompetitorField::ClubId, quint16(club)); });
        m_fx->event->Edit(rkRun, run, [&](quint8 *r) {
            TPackedTime t;
            RealToPackedTime(t, AddTimes(10.0, runTime));
            // From FirstResultState upwards the number is a state and no time, so no finish can be
            // reckoned from it. Such a run keeps the finish that Runner() gave it.
            if (runTime < FirstResultState)
                WritePackedTime(r, RunField::FinishTime, t);
            // Place 1 goes to runs with a state as well, so an export that copied the place
            // without looking at the state would be caught.
            SetI32(r, RunField::Place, 1);
        });
        // Control p is reached after p minutes with a lap of 1.00, and its place is p too. The
        // 32000 in the lap place counts as not computed yet and makes the export work it out.
        for (int p = 1; p <= splits; ++p) {
            StoreSplitTime(1, run, p, double(p), 1.0);
            // StoreSplitTime() takes no places, so the stored record is loaded into SplitBuf,
            // changed there and written back. LoadSplit() must come before WriteRecordInPlace(),
            // which writes the current record.
            LoadSplit(1, run, p);
            SetI32(SplitBuf, SplitField::PlaceOnControl, p);
            SetI32(SplitBuf, SplitField::PlaceOnLeg, 32000);
            WriteRecordInPlace(rkSplit);
        }
        return run;
    }

    QByteArray results(int format, bool ns = false)
    {
        return test::ExportBytes([&](TReportKind k) { ExportResultsIof(format, k, {QStringLiteral("H21")}, ns); });
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<test::TResultFixture>();
        SetStageDate(1, QDate(2024, 6, 5));
        SetEventName(QStringLiteral("X & Y"));
        EventBuf[EventField::FirstNameFirst] = 0;
        SetText(EventBuf, EventField::OrganizerClub, 30, QStringLiteral("Org <1>"));
        VeskConfig.IofXmlIdPersonIdType = 2;
        VeskConfig.DefaultCountry = QStringLiteral("CZE");
        m_h21 = m_fx->Class(QStringLiteral("H21"));
        m_abc = m_fx->event->AddClub(QStringLiteral("abc"), QStringLiteral("A & B"));
        m_fx->event->Edit(rkClub, m_abc, [](quint8 *c) { SetText(c, ClubField::Country, 3, QStringLiteral("CZE")); });
        m_novak = timed(QString::fromUtf8("Novák Jan"), m_abc, 55.23, 12);
        m_tom = timed(QStringLiteral("Tom \"T\" <Jr>"), m_abc, 55.23, 3);
        m_bert = timed(QStringLiteral("Bert Mis"), m_fx->club, rsMispunch);
        const qint32 cora = timed(QStringLiteral("Cora Dnf"), m_fx->club, rsDidNotFinish);
        m_fx->event->Edit(rkRun, cora, [](quint8 *r) { WritePackedTime(r, RunField::FinishTime, NoTime); });
        const qint32 dino = timed(QStringLiteral("Dino Nc"), m_fx->club, 60.00);
        m_fx->event->Edit(rkRun, dino, [](quint8 *r) { r[RunField::NotCompeting] = 1; });
        ReportOptions.IofSplitTimes = true;
    }
    void cleanup()
    {
        VeskConfig = TVeskConfig();
        m_fx.reset();
    }

    void timeTexts()
    {
        // The second argument asks for decimals: 111.593 with 1 gives 111:59.3. The minutes form
        // does not roll over into hours at 111 minutes, while IofHoursText() turns them into
        // 01:51.
        QCOMPARE(IofMinutesText(111.59, 0), QStringLiteral("111:59"));
        QCOMPARE(IofMinutesText(5.03, 0), QStringLiteral("5:03"));
        QCOMPARE(IofMinutesText(111.593, 1), QStringLiteral("111:59.3"));
        QCOMPARE(IofHoursText(111.59, 0), QStringLiteral("01:51:59"));
        // A packed time holds minutes, seconds and hundredths: 59 * 60 + 59 = 3599 with .50 behind
        // it, and 62 * 60 + 5 = 3725. A zero fraction is left out together with its point.
        QCOMPARE(IofSecondsText(TPackedTime{59, 59, 50}), QStringLiteral("3599.50"));
        QCOMPARE(IofSecondsText(TPackedTime{62, 5, 0}), QStringLiteral("3725"));
        // Packed times count from the stage's zero time, here 22:00. 110 minutes later is 23:50 on
        // the same day; 130 minutes later is 00:10, and the date has to move on with it.
        SetStageZeroTime(1, 22, 0, 0);
        QCOMPARE(PackedTimeToIsoDateTime(TPackedTime{110, 0, 0}), QStringLiteral("2024-06-05T23:50:00"));
        QCOMPARE(PackedTimeToIsoDateTime(TPackedTime{130, 0, 0}), QStringLiteral("2024-06-06T00:10:00"));
    }

    // States share the minutes field with real times, so each row gives a minutes value and its
    // word in either version. Two states such as 31950 and 31953 can share a word, and 31970 comes
    // out as OK just as a time of 55 does.
    void statusWords_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("v2");
        QTest::addColumn<QString>("v3");
        QTest::newRow("31950") << 31950 << "MisPunch" << "MissingPunch";
        QTest::newRow("31953") << 31953 << "MisPunch" << "MissingPunch";
        QTest::newRow("31958") << 31958 << "OverTime" << "OverTime";
        QTest::newRow("31960") << 31960 << "DidNotFinish" << "DidNotFinish";
        QTest::newRow("31965") << 31965 << "SportWithdr" << "SportingWithdrawal";
        QTest::newRow("31973") << 31973 << "Disqualified" << "Disqualified";
        QTest::newRow("31977") << 31977 << "Finished" << "Finished";
        QTest::newRow("31980") << 31980 << "NotCompeting" << "NotCompeting";
        QTest::newRow("31970") << 31970 << "OK" << "OK";
        QTest::newRow("time") << 55 << "OK" << "OK";
    }
    void statusWords()
    {
        QFETCH(int, minutes);
        QFETCH(QString, v2);
        QFETCH(QString, v3);
        QCOMPARE(IofStatusWord(minutes, 2, false), v2);
        QCOMPARE(IofStatusWord(minutes, 3, false), v3);
        // The third argument wins over whatever the minutes say: even the rows for a mispunch or a
        // disqualification expect NotCompeting once it is true.
        QCOMPARE(IofStatusWord(minutes, 3, true), QStringLiteral("NotCompeting"));
    }

    void namesAndIds()
    {
        QString given, family;
        EventBuf[EventField::FirstNameFirst] = 0;
        SplitPersonName(QString::fromUtf8("Novák Jan"), given, family);
        QCOMPARE(family, QString::fromUtf8("Novák"));
        QCOMPARE(given, QStringLiteral("Jan"));
        // A single word goes into the given name and leaves the family name empty, whereas with
        // more words and the flag at 0 the first one is the family name.
        SplitPersonName(QStringLiteral("Solo"), given, family);
        QCOMPARE(given, QStringLiteral("Solo"));
        QVERIFY(family.isEmpty());
        EventBuf[EventField::FirstNameFirst] = 1;
        SplitPersonName(QStringLiteral("Jan Van Der Berg"), given, family);
        QCOMPARE(given, QStringLiteral("Jan Van Der"));
        QCOMPARE(family, QStringLiteral("Berg"));
        EventBuf[EventField::FirstNameFirst] = 0;

        // IofPersonIdText() works on the loaded buffers. The national number and the club's short
        // name are therefore set in them after the load, and nothing is written back to the
        // records.
        LoadCompetitor(m_fx->lastCompetitor, false);
        SetText(CompetitorBuf, CompetitorField::NatCode, 10, QStringLiteral(" 1234 "));
        SetText(ClubBuf, ClubField::ShortName, 10, QStringLiteral("OK"));
        // Type 0 gives the competitor's record number. Type 2 gives the national number with its
        // blanks trimmed; with SWE as the default country the club's short name goes in front,
        // OK1234, and with cze the number stands alone.
        VeskConfig.IofXmlIdPersonIdType = 0;
        QCOMPARE(IofPersonIdText(), QString::number(m_fx->lastCompetitor));
        VeskConfig.IofXmlIdPersonIdType = 2;
        VeskConfig.DefaultCountry = QStringLiteral("SWE");
        QCOMPARE(IofPersonIdText(), QStringLiteral("OK1234"));
        VeskConfig.DefaultCountry = QStringLiteral("cze");
        QCOMPARE(IofPersonIdText(), QStringLiteral("1234"));
    }

    void documentsValidate_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("2.0.3") << 2;
        QTest::newRow("3.0") << 3;
    }
    // The 3.0 documents validate as they are written, browser stylesheet
    // and all; the 2.0.3 document type admits no stylesheet.
    void documentsValidate()
    {
        QFETCH(int, format);
        // The viewer form with places and laps is the fullest one.
        m_fx->event->Answers = {mrYes};
        ExportResultsIof(format, rkViewer, {QStringLiteral("H21")}, false);
        QCOMPARE(m_fx->event->Messages.last(), QStringLiteral("Export places at controls and lap times?"));
        const QByteArray viewer = LastReportShown().Lines.join(QLatin1Char('\n')).toUtf8();
        QVERIFY(viewer.contains("<?xml-stylesheet"));
        // The vx elements are looked for in version 3.0 alone. Both timed runs have laps of 1.00,
        // so they tie and the lap places that were stored as 32000 come out as 1.
        if (format == 3) {
            QVERIFY(viewer.contains("<vx:LapTime>"));
            // Places not computed yet (the laps' here) are filled, none empty.
            QVERIFY(viewer.contains("<vx:Position>1</vx:Position>"));
            QVERIFY(viewer.contains("<vx:LapPosition>1</vx:LapPosition>"));
            QVERIFY(!viewer.contains("<vx:LapPosition></vx:LapPosition>"));
        }
        const QByteArray file = results(format);
        QVERIFY(!file.contains("<vx:LapTime>"));
        // The skip stands behind the content checks, so those have run even where the schema or
        // xmllint is missing.
        if (test::TestFolders::sharedData().isEmpty() || !test::HaveTool(QStringLiteral("xmllint")))
            QSKIP("no shared data or no xmllint");
        for (const QByteArray &doc : {viewer, file})
            QCOMPARE(test::ValidateIof(format, format == 3 ? doc : test::ValidationCopy(doc, false)), QString());
    }

    // A list exported before the places were computed gets them from the
    // same ranking (ties share a place, a run with a state takes none), and
    // the event keeps its splits as they were.
    void splitPlacesFilledWhenNotComputed()
    {
        // Tom: later at every control, the fastest on the second leg, as
        // fast as Jan on the third; Bert's mispunch ranks nowhere.
        const qint32 bert = m_bert;
        // By his times Bert would be first at each of these controls, with 0.50 against Jan's 1.00
        // at the first. His run is a mispunch, so he must stay without a place.
        for (int p = 1; p <= 3; ++p)
            StoreSplitTime(1, bert, p, p - 0.5, 0.5);
        const qint32 tom = m_tom;
        const double tomLaps[] = {1.30, 0.50, 1.00};
        double tomAbs = 0;
        // AddTimes() carries seconds into minutes, so the laps add up to 1.30, 2.20 and 3.20, not
        // 1.80 at the second control.
        for (int p = 1; p <= 3; ++p)
            StoreSplitTime(1, tom, p, tomAbs = AddTimes(tomAbs, tomLaps[p - 1]), tomLaps[p - 1]);
        // Each split record loses its places. The lap place alternates between 0 and 32000 by
        // record number, because either value has to count as not computed.
        for (qint32 n = FirstRecord(rkSplit); n > 0; n = NextRecord(rkSplit)) {
            ReadRecordInPlace(rkSplit);
            SetI32(SplitBuf, SplitField::PlaceOnControl, 32000);
            SetI32(SplitBuf, SplitField::PlaceOnLeg, n % 2 ? 0 : 32000);
            WriteRecordInPlace(rkSplit);
        }
        m_fx->event->Answers = {mrYes};
        ExportResultsIof(3, rkViewer, {QStringLiteral("H21")}, false);
        const QByteArray viewer = LastReportShown().Lines.join(QLatin1Char('\n')).toUtf8();

        // "place/lap place" per split of each person, in order.
        QHash<QString, QStringList> places;
        // The places are collected by family name. This needs Family to come before the person's
        // splits; each SplitTime then opens an empty entry, so last() has something to add to when
        // a place follows.
        QXmlStreamReader r(viewer);
        QString family;
        while (!r.atEnd()) {
            r.readNext();
            if (!r.isStartElement())
                continue;
            if (r.qualifiedName() == QLatin1String("Family"))
                family = r.readElementText();
            else if (r.qualifiedName() == QLatin1String("SplitTime"))
                places[family] << QString();
            else if (r.qualifiedName() == QLatin1String("vx:Position"))
                places[family].last() += r.readElementText();
            else if (r.qualifiedName() == QLatin1String("vx:LapPosition"))
                places[family].last() += QLatin1Char('/') + r.readElementText();
        }
        // A parse error would end the loop early and look like missing places, so it is reported
        // first.
        QVERIFY2(!r.hasError(), qPrintable(r.errorString()));
        // On the first leg Tom's 1:30 is behind 1:00, so he gets 2/2. His 0:50 wins the second
        // leg, giving 2/1 and 1/2, and equal laps on the third give both a lap place of 1. At the
        // fourth control Tom has no split and Novák gets 1/1.
        QCOMPARE(places.value(QStringLiteral("Tom")).mid(0, 3), (QStringList{"2/2", "2/1", "2/1"}));
        QCOMPARE(places.value(QString::fromUtf8("Novák")).mid(0, 4), (QStringList{"1/1", "1/2", "1/1", "1/1"}));
        QVERIFY2(!places.value(QStringLiteral("Bert")).join(QString()).contains(QLatin1Char('1')),
                 qPrintable(places.value(QStringLiteral("Bert")).join(QLatin1Char(' '))));

        // Nothing was written into the event.
        for (qint32 n = FirstRecord(rkSplit); n > 0; n = NextRecord(rkSplit)) {
            ReadRecordInPlace(rkSplit);
            QCOMPARE(GetI32(SplitBuf, SplitField::PlaceOnControl), 32000);
            QCOMPARE(GetI32(SplitBuf, SplitField::PlaceOnLeg), n % 2 ? 0 : 32000);
        }
        if (!test::TestFolders::sharedData().isEmpty() && test::HaveTool(QStringLiteral("xmllint")))
            QCOMPARE(test::ValidateIof(3, viewer), QString());
    }

    // What the event does not have is left out: a class without a course
    // gets no Course (not the course of the class before), a competitor
    // without a club no Organisation, one without a national number no Id.
    void missingPartsLeftOut()
    {
        const qint32 d21 = m_fx->Class(QStringLiteral("D21"));
        m_fx->event->Edit(rkClass, d21, [](quint8 *c) { SetI16(c, ClassField::CourseId(1), 0); });
        m_fx->Runner(QStringLiteral("Lone Runner"), d21, 40.00);
        m_fx->event->Edit(rkCompetitor, m_fx->lastCompetitor, [](quint8 *c) { SetU16(c, CompetitorField::ClubId, 0); });
        const QByteArray bytes = test::ExportBytes(
            [](TReportKind k) { ExportResultsIof(3, k, {QStringLiteral("H21"), QStringLiteral("D21")}, false); });
        const QString text = QString::fromUtf8(bytes);
        // The checks look at the text from D21's name to the end of its ClassResult. H21 stands in
        // front of it and does have clubs, so a search of the whole document would prove nothing.
        const qsizetype d = text.indexOf(QStringLiteral("<Name>D21</Name>"));
        QVERIFY2(d > 0, qPrintable(text));
        const QString d21Part = text.mid(d, text.indexOf(QStringLiteral("</ClassResult>"), d) - d);
        QVERIFY2(d21Part.contains(QStringLiteral("<Family>Lone</Family>")), qPrintable(d21Part));
        QVERIFY2(!d21Part.contains(QStringLiteral("<Course>")), qPrintable(d21Part));
        QVERIFY2(!d21Part.contains(QStringLiteral("<Organisation>")), qPrintable(d21Part));
        QVERIFY(text.contains(QStringLiteral("<Organisation>")));
        QVERIFY(!text.contains(QStringLiteral("<Id></Id>")));
        if (!test::TestFolders::sharedData().isEmpty() && test::HaveTool(QStringLiteral("xmllint")))
            QCOMPARE(test::ValidateIof(3, bytes), QString());
    }

    void bytesEscapesAndReadBack()
    {
        const QByteArray bytes = results(3);
        // The file starts with the UTF-8 byte order mark and uses CR LF line ends. Both are
        // checked on the raw bytes, as an XML reader would hide them.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"));
        QVERIFY(bytes.contains("\x4E\x6F\x76\xC3\xA1\x6B"));
        QVERIFY(bytes.contains("<Name>X &amp; Y</Name>"));
        QVERIFY(bytes.contains("<Name>A &amp; B</Name>"));
        // Quotes inside element text may be escaped or not; either form reads back as the same
        // name, so both are accepted.
        QVERIFY(bytes.contains("<Given>&quot;T&quot; &lt;Jr&gt;</Given>") ||
                bytes.contains("<Given>\"T\" &lt;Jr&gt;</Given>"));
        QVERIFY(bytes.contains("\r\n<ResultList\r\n  xmlns=\"http://www.orienteering.org/datastandard/3.0\"\r\n"
                               "  xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\r\n"
                               "  iofVersion=\"3.0\"\r\n  createTime=\"2026-06-01T12:00:00\"\r\n"));
        QVERIFY(bytes.contains("  status=\"Snapshot\"\r\n  >\r\n"));

        const QList<TPersonRead> people = ReadPersons(bytes);
        QCOMPARE(people.size(), 5);
        // Novák and Tom share the first place; statuses and the not
        // competing run have no position.
        QCOMPARE(people.at(0).family, QString::fromUtf8("Novák"));
        QCOMPARE(people.at(0).club, QStringLiteral("A & B"));
        // 55 minutes 23 seconds are 55 * 60 + 23 = 3323 seconds.
        QCOMPARE(people.at(0).time, QStringLiteral("3323"));
        QCOMPARE(people.at(1).family, QStringLiteral("Tom"));
        QCOMPARE(people.at(1).given, QStringLiteral("\"T\" <Jr>"));
        QCOMPARE(QStringList({people.at(0).position, people.at(1).position}), QStringList({"1", "1"}));
        QStringList statuses, positions;
        for (const TPersonRead &p : people) {
            statuses << p.status;
            positions << p.position;
        }
        QCOMPARE(statuses, QStringList({"OK", "OK", "MissingPunch", "DidNotFinish", "NotCompeting"}));
        QCOMPARE(positions.mid(2), QStringList({"", "", ""}));
        // A status run without a finish has neither a finish nor a time.
        QVERIFY(people.at(3).finish.isEmpty());
        QVERIFY(people.at(3).time.isEmpty());
        QVERIFY(!people.at(2).finish.isEmpty());
    }

    void form203()
    {
        EventBuf[EventField::FinalResults] = 1;
        const QString text = QString::fromUtf8(results(2));
        QVERIFY(text.contains(QStringLiteral("<ResultList status=\"complete\">\r\n")));
        QVERIFY(text.contains(QStringLiteral("  <IOFVersion version=\"2.0.3\" />\r\n")));
        // All words but the last are given names in this version.
        QVERIFY(text.contains(QString::fromUtf8("          <Family>Jan</Family>\r\n          <Given>Novák</Given>\r\n")));
        // This version gives the start as time since zero, so 10.00 becomes 00:10:00 without a
        // date or a time of day.
        QVERIFY(text.contains(QStringLiteral("<StartTime><Clock clockFormat=\"HH:MM:SS\">00:10:00</Clock></StartTime>")));
        QVERIFY(text.contains(QStringLiteral("<Time timeFormat=\"MM:SS\">55:23</Time>")));
        QVERIFY(text.contains(QStringLiteral("        <ResultPosition>1</ResultPosition>")));
        QVERIFY(text.contains(QStringLiteral("<CompetitorStatus value=\"MisPunch\" />")));
        QVERIFY(text.contains(QStringLiteral("<CountryId value=\"CZE\" />")));
        QVERIFY(text.contains(QStringLiteral("<SplitTime sequence=\"12\">")));
    }

    void finishControlAndFreeOrder()
    {
        ReportOptions.IofSplitTimes = true;
        // EarlyEnd makes control 5 the finish for this class. Novák was timed at twelve controls,
        // but the four before it remain as splits, and his run time becomes the 5.00 stored at
        // control 5, which is 300 seconds.
        m_fx->event->Edit(rkClass, m_h21, [](quint8 *c) { c[ClassField::EarlyEnd(1)] = 5; });
        QString text = QString::fromUtf8(results(3));
        const qsizetype novak = text.indexOf(QString::fromUtf8("Novák"));
        const QString one = text.mid(novak, text.indexOf(QStringLiteral("</PersonResult>"), novak) - novak);
        QCOMPARE(one.count(QStringLiteral("<SplitTime ")), 4);
        // The time at control 5 is the run time.
        QVERIFY(one.contains(QStringLiteral("<Time>300</Time>")));

        m_fx->event->Edit(rkClass, m_h21, [](quint8 *c) { c[ClassField::EarlyEnd(1)] = 0; });
        m_fx->event->Edit(rkCourse, m_fx->course, [](quint8 *c) { c[CourseField::FreeOrder] = 1; });
        // The punch belongs to Novák through the card number 4711, which run and punch share. In
        // free order its code 77 has to show up in the list.
        m_fx->event->Edit(rkRun, m_novak, [](quint8 *r) { SetI32(r, RunField::CardNo, 4711); });
        AddPunchRecord(1, 4711, 0, 2, 77, 8.2);
        text = QString::fromUtf8(results(3));
        QVERIFY(text.contains(QStringLiteral("<ControlCode>77</ControlCode>")));
    }

    void questionAndCancel()
    {
        m_fx->event->Answers = {mrCancel};
        // QFAIL inside the lambda marks the test as failed but returns from the lambda alone. The
        // viewer is global, so it is taken out again right after the export.
        SetReportViewer([](const TReportShow &) { QFAIL("no report expected"); });
        ExportResultsIof(3, rkViewer, {QStringLiteral("H21")}, false);
        SetReportViewer({});
        QCOMPARE(m_fx->event->Messages.size(), 1);
        m_fx->event->Messages.clear();
        results(3);
        QVERIFY(m_fx->event->Messages.isEmpty());
    }

    void stylesheetShowsResults()
    {
        if (!test::HaveTool(QStringLiteral("xsltproc")))
            QSKIP("xsltproc is not installed (scripts/install-deps.sh)");
        // A finish of 72.05 less the start of 10.00 gives the 62.05 looked for in the page. It
        // differs from the stored run time of 55.23, so the check shows which times are used.
        m_fx->event->Edit(rkRun, m_novak, [](quint8 *r) { WritePackedTime(r, RunField::FinishTime, TPackedTime{72, 5, 0}); });
        QByteArray html;
        // No argument names a stylesheet, so the one applied has to come from the document itself.
        QCOMPARE(test::RunTool(QStringLiteral("xsltproc"), {}, results(3), &html), QString());
        // The page shows the competitors of the namespaced document, as HTML.
        QVERIFY(html.contains("62.05"));
        QVERIFY(html.contains("<h1>X &amp; Y</h1>"));
        // The text looked for stops before the accented letter, so the check does not depend on
        // how the page encodes it.
        QVERIFY2(html.contains("<b>Jan</b>, Nov"), html.constData());
        QVERIFY(html.contains("A &amp; B"));
        QVERIFY(!html.contains("xsl:"));
        QVERIFY(!html.contains("xmlns"));
        QCOMPARE(test::RunTool(QStringLiteral("xsltproc"), {}, results(2), &html), QString());
        QVERIFY(html.contains("abc"));
    }
};

VESK_TEST(TestIofXmlExport)
#include "tst_IofXmlExport.moc"
