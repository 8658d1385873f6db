/*
 * Runs the archive functions against a small event and real files: importing persons and teams,
 * exporting teams, merging clubs both ways and looking up countries, persons and clubs. A test
 * saves a format in the Formats folder, puts its bare name into VeskConfig, writes a data file and
 * calls the function, then reads records or files back. VeskConfig and the record buffers such as
 * ClubBuf and RunBuf are shared, so init resets the archive settings used here and helpers load a
 * record before reading its buffer. Messages and answers of prompts go through the fixture event.
 */
#include "ArchiveTestSupport.h"
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "archives/ClubArchive.h"
#include "archives/ClubRecordConvertor.h"
#include "archives/PersonArchive.h"
#include "archives/PersonRecordConvertor.h"
#include "archives/TeamArchive.h"
#include "archives/TeamRecordConvertor.h"
#include "datastore/ClassRecord.h"
#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClubAddressFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorEntryFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/TeamFields.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"
#include "platform/CodePage.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace vesk;
using namespace vesk::test;

namespace {

// The last line is closed by a line end as well, and the text is stored in the code page, so the
// result can be compared byte for byte with a written file.
QByteArray lines(const QStringList &list)
{
    return ToCodePage(list.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// The closing line end leaves one empty piece after the split, which is dropped; a further blank
// line at the end would still show. A file that cannot be read gives an empty list.
QStringList fileLines(const QString &path)
{
    QString text = FromCodePage(ReadBytes(path));
    QStringList l = text.split(QStringLiteral("\r\n"));
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

// A format of that kind saved in the Formats folder under name.
void saveFormat(const QString &name, int kind, quint8 format, const QStringList &fields)
{
    // The folder has to be there before the format is saved into it.
    QDir().mkpath(GetFormatsFolder());
    // The kind picks the file ending, so formats of different kinds can share a name. The
    // delimiter is the semicolon and there is no header, the defaults of MakeDefinition.
    MakeDefinition(format, fields)->SaveToFile(GetArchiveFormatFileName(name, kind));
}

// Goes through the shared ClubBuf: it is cleared first, or fields of the club before would be
// carried into the new one. The number is asked right after appending, while the new club is the
// current record.
qint32 addClub(const QString &shortName, const QString &name, const QString &country, const QString &email = {})
{
    ClearClubRecord();
    SetText(ClubBuf, ClubField::ShortName, 10, shortName);
    SetText(ClubBuf, ClubField::Name, 40, name);
    SetText(ClubBuf, ClubField::Country, 3, country);
    SetText(ClubBuf, ClubField::Email, 35, email);
    AppendRecord(rkClub);
    return GetRecordId(rkClub);
}

// What the tests compare of one leg; a leg without a run keeps these defaults, card 0 and empty
// texts.
struct TLeg {
    QString name;
    qint32 card = 0;
    QString club;
};

// Goes from the run to its competitor and on to the club. Each step reads the buffer the step
// before has loaded, so the order matters, and RunBuf and CompetitorBuf are overwritten for the
// caller.
TLeg legOf(qint32 teamId, int leg)
{
    TLeg l;
    if (!LoadTeamLegRun(CurrentStage, teamId, leg))
        return l;
    l.card = GetI32(RunBuf, RunField::CardNo);
    LoadRecord(rkCompetitor, GetU16(RunBuf, RunField::CompetitorId));
    l.name = GetText(CompetitorBuf, CompetitorField::Name, 40);
    l.club = ClubShortNameText(GetU16(CompetitorBuf, CompetitorField::ClubId));
    return l;
}

// A class of three legs with its first start number.
qint32 addRelayClass(TFixtureEvent &ev, int firstStartNo)
{
    // The course comes first because the class is created with its number.
    const qint32 course = TCourseBuilder(QStringLiteral("R"), 3).Codes({1, 31, 21}).Append();
    return ev.AddClass(QStringLiteral("R"), course, firstStartNo);
}

} // namespace

class TestArchives : public QObject {
    Q_OBJECT
    std::unique_ptr<TestFolders> m_folders;
    // Puts a path together without creating a file.
    QString path(const QString &name) const { return m_folders->root() + QLatin1Char('/') + name; }

private slots:
    // Qt Test calls this before each test. VeskConfig outlives a single test, so a format name set
    // by one would otherwise be found by the next, and the tests that expect no format would fail.
    void init()
    {
        m_folders = std::make_unique<TestFolders>();
        VeskConfig.DefaultCountry = QStringLiteral("CZE");
        VeskConfig.PersonArchiveFile.clear();
        VeskConfig.PersonArchiveFormat.clear();
        VeskConfig.ClubArchiveFile.clear();
        VeskConfig.ClubArchiveFormat.clear();
        VeskConfig.TeamArchiveFormat.clear();
    }
    // Runs when the test function has returned, so its local event is already gone when the
    // folders go.
    void cleanup() { m_folders.reset(); }

    void teamLineFillsReusedTeamAndMakesClubs()
    {
        TFixtureEvent ev(m_folders->workFolder(), 1);
        const qint32 relay = addRelayClass(ev, 101);
        addClub(QStringLiteral("ABC"), QStringLiteral("Abc club"), QStringLiteral("SVK"));
        // The one nameless team of a new event is filled, not added to.
        const qint32 team = ev.AddTeam(relay);
        // Legs 1 and 2 have nameless competitors to be filled; leg 3 has a name that an empty
        // value must not wipe out.
        ev.AddRun(ev.AddCompetitor(QString()), relay, team, 1, 1);
        ev.AddRun(ev.AddCompetitor(QString()), relay, team, 2, 1);
        ev.AddRun(ev.AddCompetitor(QStringLiteral("Keep Me")), relay, team, 3, 1);
        const int clubsBefore = RecordCount(rkClub);

        // Declared before the convertor, so the provider holding the definition outlives it.
        auto p = CreateDataProviderFor(MakeDefinition(ffDelimited, {"className", "clubShort", "fullName1", "eCard1",
                                                                    "fullName2", "clubShort2", "fullName3", "eCard3",
                                                                    "fullName4", "eCard4"}));
        TeamRecordConvertor conv(p->Definition(), 1);
        // The line leaves out the club's short name and leg 3's name, has blanks in a card number,
        // and names a fourth leg in a class of three.
        conv.SetItems({{"className", "R"}, {"clubShort", ""}, {"fullName1", "Ann One"}, {"eCard1", " 11 1"},
                       {"fullName2", "Bob Two"}, {"clubShort2", "XYZ"}, {"fullName3", ""}, {"eCard3", "333"},
                       {"fullName4", "Leg Four"}, {"eCard4", "444"}});
        conv.ImportRecord();

        // Still one team: the nameless one was filled.
        QCOMPARE(LastRecordNo(rkTeam), 1);
        LoadRecord(rkTeam, team);
        // With neither a team name nor a club short name in the line, a name is made up.
        QCOMPARE(GetText(TeamBuf, TeamField::Name, 22), QStringLiteral("Team 2"));
        // One club stands in for the empty short name, the other is XYZ.
        QCOMPARE(RecordCount(rkClub), clubsBefore + 2);
        // The club made for the empty short name bears its own number as its short name. It was
        // made before XYZ, so its number is one below the highest.
        const QString numbered = QString::number(MaxRecordNo(rkClub) - 1);
        const TLeg one = legOf(team, 1), two = legOf(team, 2), three = legOf(team, 3);
        QCOMPARE(one.name, QStringLiteral("Ann One"));
        QCOMPARE(one.card, 111);
        QCOMPARE(one.club, numbered);
        QCOMPARE(two.name, QStringLiteral("Bob Two"));
        QCOMPARE(two.club, QStringLiteral("XYZ"));
        // The empty name leaves the competitor alone, while the card number of the same leg is
        // taken.
        QCOMPARE(three.name, QStringLiteral("Keep Me"));
        QCOMPARE(three.card, 333);
        // Leg 3 names no club and gets the team's; leg 2 above has its own.
        QCOMPARE(three.club, numbered);
        // The fourth leg made no competitor, and the next check finds no card for it.
        QCOMPARE(RecordCount(rkCompetitor), 3);
        QVERIFY(!legOf(team, 4).card);
    }

    void teamsImportAndExport()
    {
        TFixtureEvent ev(m_folders->workFolder(), 1);
        const qint32 relay = addRelayClass(ev, 101);
        const qint32 club = addClub(QStringLiteral("ABC"), QStringLiteral("Abc club"), QStringLiteral("SVK"));
        // The setting holds the name alone; folder and ending are added when the file is looked
        // up.
        VeskConfig.TeamArchiveFormat = QStringLiteral("teams");
        // The order here is the order of the columns, both in the imported file and in the
        // exported line.
        const QStringList fields{"teamName", "bibNumber", "variant", "className", "clubShort", "fullName1", "eCard1", "clubShort1",
                                 "nationalCode1", "licence1", "fullName2", "fullName3"};
        saveFormat(QStringLiteral("teams"), akTeams, ffDelimited, fields);

        ImportTeams(m_folders->writeFile(QStringLiteral("in.txt"),
                                         lines({"Alpha;;;R;ABC;Ann;5;ABC;ABC0101;B;Bob;Cyd",
                                                "Beta;;;R;ABC;Dan;6;;;;Eve;Fay"})));
        QCOMPARE(LastRecordNo(rkTeam), 2);
        // The event had no team, so the first line of the file becomes record 1.
        const qint32 alpha = 1;
        LoadRecord(rkTeam, alpha);
        QCOMPARE(GetText(TeamBuf, TeamField::Name, 22), QStringLiteral("Alpha"));
        // GetU16 gives an unsigned 16-bit value; the cast brings both sides to the same type.
        QCOMPARE(qint32(GetU16(TeamBuf, TeamField::ClubId)), club);
        QCOMPARE(qint32(GetU16(TeamBuf, TeamField::ClassId)), relay);
        QCOMPARE(legOf(alpha, 3).name, QStringLiteral("Cyd"));

        // Export: team 3 of its class, with its variant.
        const qint32 third = ev.AddTeam(relay);
        ev.Edit(rkTeam, third, [club](quint8 *t) {
            SetText(t, TeamField::Name, 22, QStringLiteral("Gamma"));
            SetU16(t, TeamField::ClubId, quint16(club));
        });
        ev.AddTeamVariant(relay, 3, 7);
        const qint32 c1 = ev.AddCompetitor(QStringLiteral("Ivo First"));
        ev.Edit(rkCompetitor, c1, [club](quint8 *c) {
            SetU16(c, CompetitorField::ClubId, quint16(club));
            SetText(c, CompetitorField::NatCode, 10, QStringLiteral("ABC7001"));
            // Comes out as A in the licence column below.
            SetI32(c, CompetitorField::Licence, 2);
        });
        const qint32 r1 = ev.AddRun(c1, relay, third, 1, 3);
        ev.Edit(rkRun, r1, [](quint8 *r) { SetI32(r, RunField::CardNo, 4242); });
        ev.AddRun(ev.AddCompetitor(QStringLiteral("Jan Second")), relay, third, 2, 3);
        ev.AddRun(ev.AddCompetitor(QStringLiteral("Kim Third")), relay, third, 3, 3);

        const QString out = path(QStringLiteral("out.txt"));
        // No team has the number 9999; it must neither stop the export nor leave a line.
        ExportTeams({third, 9999}, out);
        // The bib number follows from the first start number of the class and the place in it: 101
        // + 3 - 1 = 103. The 7 is the variant added for place 3.
        QCOMPARE(fileLines(out),
                 QStringList({"Gamma;103;7;R;ABC;Ivo First;4242;ABC;ABC7001;A;Jan Second;Kim Third"}));
    }

    // A person archive: a CR inside a line is a blank (no second person),
    // control characters leave the values, names that share the start of
    // their field stay apart, and the end says what was cut and renamed.
    void personImportKeepsLinesAndNamesApart()
    {
        TFixtureEvent ev(m_folders->workFolder(), 1);
        VeskConfig.PersonArchiveFormat = QStringLiteral("persons");
        saveFormat(QStringLiteral("persons"), akPersons, ffDelimited,
                   {"fullName", "clubShort", "clubName", "className", "nationalCode"});
        // The short names have 12 characters for a field of 10, the class names 31 for 30, and the
        // first national code 12 for 10.
        QByteArray file = lines({"Ann One;LONGSHORT-01;Club A;Orienteering Middle Distance 01;123456789012",
                                 "Bob Two;LONGSHORT-02;Club B;Orienteering Middle Distance 02;2"});
        // Appended apart from the two clean lines to hold a lone CR and control characters. A \x
        // escape swallows all hex digits after it, so take care when changing the characters that
        // follow one.
        file += "Cid\rThree;TJS;TJ\x01 Slavia\x02;H21;3\r\n";
        ImportPersons(m_folders->writeFile(QStringLiteral("persons.txt"), file));

        QCOMPARE(RecordCount(rkCompetitor), 3);
        QStringList people;
        // Walks the competitors until no record number is left. Their runs have to be loaded
        // separately, since the class stands in the run.
        for (qint32 n = FirstRecord(rkCompetitor); n > 0; n = NextRecord(rkCompetitor)) {
            ReadRecordInPlace(rkCompetitor);
            const qint32 club = GetU16(CompetitorBuf, CompetitorField::ClubId);
            // Brings the competitor's run of stage 1 into RunBuf; the class number read below
            // would otherwise come from some earlier run.
            ReadDataBackCasEtaZav(1, GetU16(CompetitorBuf, CompetitorField::Id));
            people << GetText(CompetitorBuf, CompetitorField::Name, 40) + QLatin1Char('|') + ClubShortNameText(club)
                    + QLatin1Char('|') + ClubNameText(club) + QLatin1Char('|') + ClassNameText(GetU16(RunBuf, RunField::ClassId));
        }
        // Sorted so that the order of the records plays no part.
        people.sort();
        // The second of two names that would be cut alike gives up its last two places to ~2:
        // eight characters and ~2 make LONGSHOR~2, exactly ten.
        QCOMPARE(people, QStringList({"Ann One|LONGSHORT-|Club A|Orienteering Middle Distance 0",
                                      "Bob Two|LONGSHOR~2|Club B|Orienteering Middle Distance~2",
                                      "Cid Three|TJS|TJ Slavia|H21"}));
        // Cuts and renamings are gathered into one closing message, not reported line by line.
        QCOMPARE(ev.Messages.size(), 1);
        const QString said = ev.Messages.first();
        // Two class names, two short names, one national code.
        QVERIFY2(said.startsWith(QStringLiteral("Import has finished\rTexts cut to the length of their field: 5\r")),
                 qPrintable(said));
        // A renaming is listed as the name in the file, an arrow and the name stored.
        QVERIFY2(said.contains(QStringLiteral("LONGSHORT-02 → LONGSHOR~2")), qPrintable(said));
    }

    void exportWithoutFormatWritesNothing()
    {
        TFixtureEvent ev(m_folders->workFolder(), 1);
        const QString out = path(QStringLiteral("none.txt"));
        // init has cleared the formats. Both exports must report that before opening the file, or
        // an empty one would be left behind.
        ExportCompetitors({1}, out);
        ExportTeams({1}, out);
        QCOMPARE(ev.Messages, QStringList({"Export format is not selected", "Export format is not selected"}));
        QVERIFY(!QFile::exists(out));
    }

    void clubsMergeIntoArchive()
    {
        TFixtureEvent ev(m_folders->workFolder(), 1);
        const int before = RecordCount(rkClub);
        // The archive is compared line by line below, so a club brought along by the event would
        // show up as an extra line.
        QCOMPARE(before, 0);
        addClub(QStringLiteral("ABC"), QStringLiteral("New ABC"), QStringLiteral("SVK"), QStringLiteral("a@b.cz"));
        addClub(QStringLiteral("NEW"), QStringLiteral("Newcomers"), QStringLiteral("AUT"));
        VeskConfig.ClubArchiveFormat = QStringLiteral("clubs");
        saveFormat(QStringLiteral("clubs"), akClubs, ffDelimited, {"clubShort", "clubName", "clubCountry", "clubEmail"});
        // abc and ABC are there together to show that short names are matched with their case.
        const QByteArray old = lines({"abc;Lower case;CZE;", "ABC;Old ABC;CZE;old@b.cz", "ZZZ;Other;GER;z@z"});
        const QString file = m_folders->writeFile(QStringLiteral("clubs.csv"), old);

        UpdateClubArchive(file, 0);
        // A matching line is replaced where it stands, lines of clubs not in the event stay, and
        // new clubs go to the end. NEW has no address, hence the closing semicolon.
        QCOMPARE(fileLines(file), QStringList({"abc;Lower case;CZE;", "ABC;New ABC;SVK;a@b.cz", "ZZZ;Other;GER;z@z",
                                               "NEW;Newcomers;AUT;"}));
        // The backup is the file as it was before the merge, byte for byte.
        QCOMPARE(ReadBytes(file + ".bak"), old);
        // The second merge keeps the first one's result as the backup.
        const QByteArray first = ReadBytes(file);
        UpdateClubArchive(file, 0);
        QCOMPARE(ReadBytes(file + ".bak"), first);
    }

    void clubsCompletedFromArchive()
    {
        TFixtureEvent ev(m_folders->workFolder(), 1);
        // The three clubs differ in what the archive may do: one already has an address, one lacks
        // it, and one is offered an address that is too long.
        const qint32 keep = addClub(QStringLiteral("ABC"), QStringLiteral("Abc"), QStringLiteral("CZE"),
                                    QStringLiteral("keep@abc.cz"));
        const qint32 fill = addClub(QStringLiteral("DEF"), QStringLiteral("Def"), QStringLiteral("CZE"));
        const qint32 longer = addClub(QStringLiteral("JKL"), QStringLiteral("Jkl"), QStringLiteral("CZE"));
        VeskConfig.ClubArchiveFormat = QStringLiteral("clubs");
        saveFormat(QStringLiteral("clubs"), akClubs, ffDelimited, {"clubShort", "clubName", "clubEmail", "clubCity"});
        // ABC offers another name and address, which must not replace those in the event, and a
        // town, which fills an empty field. GHI is not a club of the event.
        UpdateClubsFromArchive(m_folders->writeFile(
            QStringLiteral("clubs.csv"), lines({"ABC;Other name;new@abc.cz;Brno", "DEF;;def@def.cz;Praha", "GHI;Ghi;;",
                                                "JKL;;druhy.clen.oddilu@example-domain.test;Ostrava"})));
        // An address longer than its field of 35 is not cut into another one.
        LoadRecord(rkClub, longer);
        // The address offered has 37 characters. It is left out whole, while the town from the
        // same line is still taken.
        QCOMPARE(GetText(ClubBuf, ClubField::Email, 35), QString());
        QCOMPARE(GetText(ClubBuf, ClubField::AddrTown, 20), QStringLiteral("Ostrava"));
        LoadRecord(rkClub, keep);
        QCOMPARE(GetText(ClubBuf, ClubField::Email, 35), QStringLiteral("keep@abc.cz"));
        QCOMPARE(GetText(ClubBuf, ClubField::Name, 40), QStringLiteral("Abc"));
        QCOMPARE(GetText(ClubBuf, ClubField::AddrTown, 20), QStringLiteral("Brno"));
        LoadRecord(rkClub, fill);
        QCOMPARE(GetText(ClubBuf, ClubField::Email, 35), QStringLiteral("def@def.cz"));
        // GHI was not added: this function completes clubs and creates none.
        QCOMPARE(RecordCount(rkClub), 3);
    }

    void fileFilterAndCountries()
    {
        QCOMPARE(GetArchiveFileFilter(), QStringLiteral("Text files (*.txt)|*.txt|CSV files (*.csv)|*.csv|All files (*.*)|*.*"));
        // With neither file nor format the answer is empty text, not an error.
        QCOMPARE(GetCountryName(QStringLiteral("SVK")), QString());
        QDir().mkpath(GetImportFolder());
        WriteBytes(GetImportFolder() + "/countries.csv", lines({"CZE;Czech Republic", "SVK;Slovakia"}));
        QCOMPARE(GetCountryShort(QStringLiteral("Slovakia")), QString()); // no format yet
        saveFormat(QStringLiteral("countries"), akCountries, ffDelimited, {"countryShort", "countryName"});
        // The same question failed before the format was saved, so a failed look-up must not be
        // remembered.
        QCOMPARE(GetCountryShort(QStringLiteral("Slovakia")), QStringLiteral("SVK"));
        QCOMPARE(GetCountryName(QStringLiteral("CZE")), QStringLiteral("Czech Republic"));
        QCOMPARE(GetCountryName(QStringLiteral("XXX")), QString());
    }

    void findPerson()
    {
        TPersonArchiveRecord rec;
        // Without an archive and format the search reports not found; no event has to be open
        // either.
        QVERIFY(!FindPersonInArchiveByField(QStringLiteral("eCard"), QStringLiteral("5"), rec));
        VeskConfig.PersonArchiveFormat = QStringLiteral("reg");
        saveFormat(QStringLiteral("reg"), akPersons, ffDelimited, {"fullName", "clubShort", "nationalCode", "eCard"});
        VeskConfig.PersonArchiveFile = m_folders->writeFile(
            QStringLiteral("reg.csv"), lines({"Ann;ABC;ABC0001;5", "Bob;DEF;DEF0001;6", "Cyd;DEF;ABC0001;7"}));
        QVERIFY(FindPersonInArchiveByField(QStringLiteral("eCard"), QStringLiteral("6"), rec));
        // Trimmed because a full name read from a single field ends in a blank.
        QCOMPARE(rec.fullName.trimmed(), QStringLiteral("Bob"));
        // An empty second field name switches that condition off, so the value x plays no part.
        // Bob and Cyd both have DEF, and the earlier line wins.
        QVERIFY(FindPersonInArchive(QStringLiteral("clubShort"), QString(), QStringLiteral("DEF"), QStringLiteral("x"), rec));
        QCOMPARE(rec.fullName.trimmed(), QStringLiteral("Bob"));
        // Both conditions must hold in the same line: Bob has just the club, Ann just the code,
        // and Cyd has both.
        QVERIFY(FindPersonInArchive(QStringLiteral("clubShort"), QStringLiteral("nationalCode"), QStringLiteral("DEF"),
                                    QStringLiteral("ABC0001"), rec));
        QCOMPARE(rec.fullName.trimmed(), QStringLiteral("Cyd"));
        // A matching national code does not help when the club differs.
        QVERIFY(!FindPersonInArchive(QStringLiteral("clubShort"), QStringLiteral("nationalCode"), QStringLiteral("XYZ"),
                                     QStringLiteral("ABC0001"), rec));
    }

    void checkClubArchive()
    {
        TFixtureEvent ev(m_folders->workFolder(), 1);
        // Asked quietly, the check fails without a message but still fills both empty settings
        // with their defaults.
        QVERIFY(!CheckClubArchive(false));
        QCOMPARE(VeskConfig.ClubArchiveFile, GetImportFolder() + "/CLUBS.CSV");
        QCOMPARE(VeskConfig.ClubArchiveFormat, QStringLiteral("clubs_csv"));
        QVERIFY(ev.Messages.isEmpty());

        // The answer has to be queued before the call that asks.
        ev.Answers = {mrNo};
        // The settings are filled by now, but the files they name do not exist, so the check fails
        // again and this time asks.
        QVERIFY(!CheckClubArchive(true));
        QCOMPARE(ev.Messages, QStringList({"Club archive and/or its format has not been selected. Do you want to "
                                           "select them now?"}));

        // A chosen archive file stays when only the format is empty.
        VeskConfig.ClubArchiveFile = path(QStringLiteral("mine.csv"));
        VeskConfig.ClubArchiveFormat.clear();
        // The format gets its default back, yet the chosen file is still absent, so the result is
        // false.
        QVERIFY(!CheckClubArchive(false));
        QCOMPARE(VeskConfig.ClubArchiveFile, path(QStringLiteral("mine.csv")));
        m_folders->writeFile(QStringLiteral("mine.csv"), lines({"ABC;Abc"}));
        saveFormat(QStringLiteral("clubs_csv"), akClubs, ffDelimited, {"clubShort", "clubName"});
        // With both the archive and the format file in place the check succeeds; the format saved
        // is the one the default names.
        QVERIFY(CheckClubArchive(false));
        TClubArchiveRecord club;
        QVERIFY(FindClubInArchive(QStringLiteral("clubShort"), QStringLiteral("ABC"), club));
        QCOMPARE(club.clubName, QStringLiteral("Abc"));

        // The club form's look-up fills the club buffer, the short name kept.
        ClearClubRecord();
        SetText(ClubBuf, ClubField::ShortName, 10, QStringLiteral("ABC"));
        QVERIFY(FillClubFromArchive(QStringLiteral("ABC")));
        QCOMPARE(GetText(ClubBuf, ClubField::Name, 40), QStringLiteral("Abc"));
        QCOMPARE(GetText(ClubBuf, ClubField::ShortName, 10), QStringLiteral("ABC"));
        // Cleared first, so that a name left from the look-up before cannot hide whether a failed
        // one writes to the buffer.
        ClearClubRecord();
        QVERIFY(!FillClubFromArchive(QStringLiteral("XYZ")));
        QCOMPARE(GetText(ClubBuf, ClubField::Name, 40), QString());
    }
};

VESK_TEST(TestArchives)
#include "tst_Archives.moc"
