/*
 * Checks two exports in the 3.0 format, relay team results and a start list. team() writes one
 * team and its two legs straight into the records, places and totals included, so the export is
 * tested on given numbers. teams() exports the relay class, and ReadTeams() boils the XML down to
 * one short text per leg. The club from init() and the relay class made in the test must exist
 * before team() is called. The start list is compared piece by piece as text, and schema and
 * stylesheet checks depend on the installed tools.
 */
#include "IofTestSupport.h"
#include "ResultFixture.h"
#include "TestMain.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/EventReportFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/TeamFields.h"
#include "reports/IofXmlExport.h"
#include "datastore/CompetitionTables.h"
#include "datastore/Index.h"

#include <QTest>
#include <QXmlStreamReader>

using namespace vesk;

namespace {

// Per TeamResult its name and, per member, "leg place/overall place/overall status".
struct TTeamRead {
    QString name;
    QStringList members;
};

QList<TTeamRead> ReadTeams(const QByteArray &bytes)
{
    QList<TTeamRead> out;
    QXmlStreamReader r(bytes);
    QStringList path;
    QString legPlace, overallPlace, overallStatus;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            path << r.name().toString();
            if (r.name() == QLatin1String("TeamResult"))
                out << TTeamRead();
            // The three texts are cleared for each member, because a missing element leaves its
            // text untouched. Without this Gama's second leg, which has no positions, would take
            // over the places of the first and read 3/3/Disqualified, not //Disqualified.
            if (r.name() == QLatin1String("TeamMemberResult"))
                legPlace = overallPlace = overallStatus = QString();
        } else if (r.isEndElement()) {
            // The member is complete at its end tag, so the entry is put together here, with an
            // empty part for whatever was not found.
            if (r.name() == QLatin1String("TeamMemberResult"))
                out.last().members << legPlace + QLatin1Char('/') + overallPlace + QLatin1Char('/') + overallStatus;
            path.removeLast();
        } else if (r.isCharacters() && !r.isWhitespace() && !out.isEmpty()) {
            // The endings are long enough to keep similar elements apart: the name of the team's
            // Organisation does not end in TeamResult/Name, and the Position inside OverallResult
            // does not match the leg's Result/Position.
            const QString where = path.join(QLatin1Char('/'));
            if (where.endsWith(QLatin1String("TeamResult/Name")))
                out.last().name = r.text().toString();
            else if (where.endsWith(QLatin1String("TeamMemberResult/Result/Position")))
                legPlace = r.text().toString();
            else if (where.endsWith(QLatin1String("OverallResult/Position")))
                overallPlace = r.text().toString();
            else if (where.endsWith(QLatin1String("OverallResult/Status")))
                overallStatus = r.text().toString();
        }
    }
    return out;
}

} // namespace

class TestIofXmlLists : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TResultFixture> m_fx;
    // Stays 0 until teamResults() creates the relay class. team() reads it, so it cannot be called
    // before that.
    qint32 m_relay = 0;
    qint32 m_abc = 0;

    // A relay team of two legs: run times and totals (minutes.seconds or
    // states), leg places and total places.
    qint32 team(const QString &name, int teamNo, const std::array<double, 2> &times, const std::array<double, 2> &totals,
                const std::array<int, 2> &places, const std::array<int, 2> &totalPlaces)
    {
        // The counter is static and goes on from call to call, so each team gets a number of its
        // own. The same number ties together the team record, its variant and the runs of both
        // legs.
        static int noInClass = 0;
        const qint32 id = m_fx->event->AddTeam(m_relay);
        const int number = ++noInClass;
        m_fx->event->Edit(rkTeam, id, [&](quint8 *t) {
            SetU16(t, TeamField::ClubId, quint16(m_abc));
            SetText(t, TeamField::Name, 22, name);
            SetI32(t, TeamField::TeamNo, teamNo);
            SetI16(t, TeamField::NoInClass, qint16(number));
            // Both legs count as finished for each team, even where a leg holds a state. A team
            // that is missing from the list is therefore missing because of its times.
            t[TeamField::FinishedLegs] = 2;
        });
        m_fx->event->AddTeamVariant(m_relay, number, 1);
        for (int leg = 1; leg <= 2; ++leg) {
            const qint32 c = m_fx->event->AddCompetitor(name + QStringLiteral(" Runner") + QString::number(leg));
            const qint32 run = m_fx->event->AddRun(c, m_relay, id, leg, number);
            m_fx->event->Edit(rkRun, run, [&](quint8 *r) {
                TPackedTime t;
                RealToPackedTime(t, times[size_t(leg - 1)]);
                WritePackedTime(r, RunField::RunTime, t);
                // The total is the time of the team up to and including this leg: Alfa's 30.00 and
                // 31.00 give totals of 30.00 and 61.00. Nothing adds them up here, so the
                // arguments have to agree with each other.
                RealToPackedTime(t, totals[size_t(leg - 1)]);
                WritePackedTime(r, RunField::TotalTime, t);
                SetI32(r, RunField::Place, places[size_t(leg - 1)]);
                SetI32(r, RunField::TotalPlace, totalPlaces[size_t(leg - 1)]);
                r[RunField::Runs] = 1;
            });
        }
        return id;
    }

    QByteArray teams()
    {
        return test::ExportBytes([](TReportKind k) { ExportTeamResultsIof3(k, {QStringLiteral("Relay")}); });
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<test::TResultFixture>();
        SetStageDate(1, QDate(2024, 6, 5));
        EventBuf[EventField::FirstNameFirst] = 0;
        SetEventName(QStringLiteral("X & Y"));
        m_abc = m_fx->event->AddClub(QStringLiteral("ABC"), QStringLiteral("Club ABC"));
    }
    void cleanup() { m_fx.reset(); }

    void teamResults()
    {
        SetStageRelay(1, true);
        // Team records have no key: the typed file is walked in record order.
        CloseIndexFiles(rkTeam);
        const qint32 course = test::TCourseBuilder(QStringLiteral("R"), 2).Codes({1, 31, 32, 100}).Length(4.0).Append();
        m_relay = m_fx->event->AddClass(QStringLiteral("Relay"), course);
        m_fx->event->Edit(rkClass, m_relay, [](quint8 *c) { SetU16(c, ClassField::StageSet, 0xFFFF); });
        const qint32 alfa = team(QStringLiteral("Alfa"), 12, {30.00, 31.00}, {30.00, 61.00}, {1, 2}, {1, 1});
        // Beta has no time on its second leg or in the total and has to drop out of the list. Gama
        // below ends with states instead, which keeps it in the list without a position.
        team(QStringLiteral("Beta"), 13, {29.00, 32000}, {29.00, 32000}, {1, 32000}, {1, 32000});
        team(QStringLiteral("Gama"), 14, {35.00, rsMispunch}, {35.00, rsTotalDisqualified}, {3, 32000}, {3, 32000});
        team(QStringLiteral("Delta"), 15, {36.00, 34.00}, {36.00, 70.00}, {4, 1}, {4, 2});

        const QByteArray bytes = teams();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<ResultList\r\n"
                                 "  xmlns=\"http://www.orienteering.org/datastandard/3.0\"\r\n"));
        const QString text = QString::fromUtf8(bytes);
        // The team's name is the club's short name followed by its own. The Organisation mixes
        // both: id and name come from the team record, the short name from the club, and the bib
        // number is the team number 12.
        QVERIFY(text.contains(QStringLiteral("      <Name>ABC Alfa</Name>\r\n      <Organisation>\r\n        <Id>") +
                              QString::number(alfa) +
                              QStringLiteral("</Id>\r\n        <Name>Alfa</Name>\r\n        <ShortName>ABC</ShortName>\r\n"
                                             "      </Organisation>\r\n      <BibNumber>12</BibNumber>\r\n")));
        const QList<TTeamRead> read = ReadTeams(bytes);
        QCOMPARE(read.size(), 3); // Beta's total is no time
        QCOMPARE(read.at(0).name, QStringLiteral("ABC Alfa"));
        QCOMPARE(read.at(0).members, QStringList({"1/1/OK", "2/1/OK"}));
        // Delta was added after Gama but stands before it, as a total of 70.00 goes ahead of a
        // disqualified one.
        QCOMPARE(read.at(1).name, QStringLiteral("ABC Delta"));
        QCOMPARE(read.at(1).members, QStringList({"4/4/OK", "1/2/OK"}));
        // A status leg has no position anywhere; a status total disqualifies.
        QCOMPARE(read.at(2).members, QStringList({"3/3/OK", "//Disqualified"}));
        // No split was stored for these runs, so controls of the course are listed as missing.
        QVERIFY(text.contains(QStringLiteral("<SplitTime status=\"Missing\">")));
        if (!test::TestFolders::sharedData().isEmpty() && test::HaveTool(QStringLiteral("xmllint")))
            QCOMPARE(test::ValidateIof(3, bytes), QString());

        // Two places: the first two teams in key order.
        ReportOptions.PeopleRange = 3;
        ReportOptions.OtherCount = 2;
        QCOMPARE(ReadTeams(teams()).size(), 2);
    }

    void startList()
    {
        const qint32 h21 = m_fx->Class(QStringLiteral("H21"));
        const qint32 d21 = m_fx->Class(QStringLiteral("D21"));
        const qint32 anna = m_fx->Runner(QStringLiteral("Anna & Co"), h21, 0);
        m_fx->event->Edit(rkRun, anna, [](quint8 *r) { SetI32(r, RunField::CardNo, 123456); });
        const qint32 bert = m_fx->Runner(QStringLiteral("Bert Nostart"), h21, 0);
        // Without a start time Bert stays in the list, but his StartTime element is left out.
        m_fx->event->Edit(rkRun, bert, [](quint8 *r) { WritePackedTime(r, RunField::StartTime, NoTime); });
        const qint32 away = m_fx->Runner(QStringLiteral("Away Today"), h21, 0);
        m_fx->event->Edit(rkRun, away, [](quint8 *r) { r[RunField::Runs] = 0; });
        // Dora is the one runner of D21 and does not run, which leaves the class empty. Away does
        // the same in H21, where others remain.
        const qint32 dora = m_fx->Runner(QStringLiteral("Dora Off"), d21, 0);
        m_fx->event->Edit(rkRun, dora, [](quint8 *r) { r[RunField::Runs] = 0; });

        const QByteArray bytes =
            test::ExportBytes([](TReportKind k) { ExportStartListIof3(k, {QStringLiteral("D21"), QStringLiteral("H21")}); });
        const QString text = QString::fromUtf8(bytes);
        QVERIFY(text.contains(QStringLiteral("<Family>Anna</Family>")));
        QVERIFY(text.contains(QStringLiteral("<Given>&amp; Co</Given>")));
        QVERIFY(!text.contains(QStringLiteral("Away")));
        QVERIFY(!text.contains(QStringLiteral("Dora")));
        // D21 keeps its class and course with nobody in it.
        QVERIFY(text.contains(QStringLiteral("  <ClassStart>\r\n    <Class>\r\n      <Id>") + QString::number(d21) +
                              QStringLiteral("</Id>\r\n      <Name>D21</Name>\r\n    </Class>\r\n    <Course>\r\n")));
        QVERIFY(text.contains(QStringLiteral("    </Course>\r\n  </ClassStart>\r\n  <ClassStart>")));
        // The start of 10.00 is written with date and time of day; 10:10:00 means ten minutes
        // after a zero time of 10:00.
        QVERIFY(text.contains(QStringLiteral("<StartTime>2024-06-05T10:10:00</StartTime>\r\n"
                                             "        <ControlCard>123456</ControlCard>")));
        // The text is cut from Bert's given name to the end of his entry, since Anna's StartTime
        // and ControlCard would be found otherwise.
        const qsizetype b = text.indexOf(QStringLiteral("Nostart"));
        const QString bertPart = text.mid(b, text.indexOf(QStringLiteral("</PersonStart>"), b) - b);
        QVERIFY(!bertPart.contains(QStringLiteral("StartTime")));
        QVERIFY(!bertPart.contains(QStringLiteral("ControlCard")));

        if (!test::TestFolders::sharedData().isEmpty() && test::HaveTool(QStringLiteral("xmllint")))
            QCOMPARE(test::ValidateIof(3, bytes), QString());
        if (test::HaveTool(QStringLiteral("xsltproc"))) {
            QByteArray html;
            QCOMPARE(test::RunTool(QStringLiteral("xsltproc"), {}, bytes, &html), QString());
            // Line breaks are taken out so that the table head can be compared as one piece,
            // wherever the page wraps.
            html.replace('\n', "");
            QVERIFY(html.contains("<th>Name</th><th>Id</th><th>Club short</th><th>Club name</th><th></th>"
                                  "<th>Country</th><th>E-card</th><th>Start time</th>"));
            QVERIFY(html.contains("<b>Anna</b>"));
        }
    }
};

VESK_TEST(TestIofXmlLists)
#include "tst_IofXmlLists.moc"
