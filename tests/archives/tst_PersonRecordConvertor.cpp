/*
 * Checks how person records travel between archive lines and the event: importing new people,
 * updating known ones, reading a run back, and exporting or merging files. Each test builds a
 * small fixture event, drives a PersonRecordConvertor directly or through a provider, and then
 * reads the stored records. Datastore access goes through shared buffers such as RunBuf and
 * CompetitorBuf, so a record must be loaded right before its fields are read. VeskConfig and
 * CurrentStage are global too and steer the lookup and the stages written.
 */
#include "ArchiveTestSupport.h"
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "archives/DataProvider.h"
#include "archives/DataProviderFixed.h"
#include "archives/PersonRecordConvertor.h"
#include "datastore/ClassRecord.h"
#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/TeamClimb.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorEntryFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "foundation/VeskConfig.h"
#include "platform/CodePage.h"

#include <QTest>

using namespace vesk;
using namespace vesk::test;

namespace {

QString dataFile(const QString &name)
{
    return QStringLiteral(VESK_SOURCE_DIR "/tests/archives/data/") + name;
}

// Values copied out of RunBuf, so that runs of several stages can be held side by side. The
// defaults stand for a run that could not be read.
struct TRun {
    int classId = 0;
    bool runs = false;
    qint32 card = 0;
    bool rented = false;
    double start = 0;
};

TRun runOf(int stage, int competitorId)
{
    TRun r;
    // On failure the defaults are returned and RunBuf is not looked at, as it may still hold
    // another run.
    if (!ReadDataBackCasEtaZav(stage, competitorId))
        return r;
    r.classId = GetU16(RunBuf, RunField::ClassId);
    r.runs = GetU8(RunBuf, RunField::Runs) != 0;
    r.card = GetI32(RunBuf, RunField::CardNo);
    r.rented = GetU8(RunBuf, RunField::CardLent) != 0;
    r.start = PackedTimeToReal(ReadPackedTime(RunBuf, RunField::StartTime));
    return r;
}

// Loads the record into CompetitorBuf as a side effect, replacing the competitor that was there.
QString competitorName(int id)
{
    LoadRecord(rkCompetitor, id);
    return GetText(CompetitorBuf, CompetitorField::Name, 40);
}

// The callback only changes RunBuf, and the write afterwards stores it. It must not load another
// run, or that one's contents would be written instead.
void editRun(qint32 runId, const std::function<void()> &edit)
{
    LoadRecordInPlace(rkRun, runId);
    edit();
    WriteRecordInPlace(rkRun);
}

void editCompetitor(qint32 id, const std::function<void()> &edit)
{
    LoadRecordInPlace(rkCompetitor, id);
    edit();
    WriteRecordInPlace(rkCompetitor);
}

// A line of register.paf.
QString line(const QString &name, const QString &club, const QString &code, const QString &cls, const QString &card,
             const QString &id, const QString &note)
{
    // Widths add up to 20 + 5 + 8 + 6 + 8 + 5 + 4 = 56 characters, with shorter values padded.
    // They have to agree with the column widths in register.paf, or the byte comparisons in
    // exportAndMerge fail.
    return FitToWidth(name, 20) + FitToWidth(club, 5) + FitToWidth(code, 8) + FitToWidth(cls, 6) + FitToWidth(card, 8)
        + FitToWidth(id, 5) + FitToWidth(note, 4);
}

QByteArray lines(const QStringList &list)
{
    // Converted to the code page only after the lines are joined, so widths are counted in
    // characters. The last line gets its CR LF as well.
    return ToCodePage(list.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

qint32 addClub(const QString &shortName, const QString &country = QStringLiteral("CZE"))
{
    ClearClubRecord();
    SetText(ClubBuf, ClubField::ShortName, 10, shortName);
    SetText(ClubBuf, ClubField::Name, 40, shortName + QStringLiteral(" club"));
    SetText(ClubBuf, ClubField::Country, 3, country);
    AppendRecord(rkClub);
    // The id is that of the record just appended, so it must be fetched before anything else
    // touches the club table.
    return GetRecordId(rkClub);
}

} // namespace

class TestPersonRecordConvertor : public QObject {
    Q_OBJECT
    std::unique_ptr<TestFolders> m_folders;
    QString path(const QString &name) const { return m_folders->root() + QLatin1Char('/') + name; }

private slots:
    void init()
    {
        m_folders = std::make_unique<TestFolders>();
        // Search type 0 finds people by club and national code, as updateByClubAndCode expects;
        // updateByCard switches to 1. Both settings are global, so each test starts by setting
        // them.
        VeskConfig.DBSearchType = 0;
        VeskConfig.DefaultCountry = QStringLiteral("CZE");
    }
    void cleanup()
    {
        // Qt Test runs cleanup() even after a failed check, so a test that stopped halfway can't
        // pass its search type on to the next.
        VeskConfig.DBSearchType = 0;
        m_folders.reset();
    }

    void importIntoThreeStages()
    {
        TFixtureEvent ev(m_folders->workFolder(), 3);
        // A competitor without a name is a free place. The import fills it before appending
        // others, which is why three people make three records and the first one gets this id.
        const qint32 empty = ev.AddCompetitor(QString());
        auto p = CreateDataProvider(dataFile("stages3.paf"));
        // With false the convertor writes to every stage of the event, with true only to the
        // current one.
        PersonRecordConvertor conv(p->Definition(), false);
        QVERIFY(conv.HasStageClasses);
        QVERIFY(!p->ProcessAll(dataFile("stages3.csv"), &conv, smImport));

        QCOMPARE(RecordCount(rkCompetitor), 3);
        QCOMPARE(competitorName(empty), QStringLiteral("Jan Novák"));
        QCOMPARE(competitorName(empty + 1), QStringLiteral("Petr Svoboda"));
        QCOMPARE(competitorName(empty + 2), QStringLiteral("Jiří Dvořák"));

        // The first person: classes in stages 1 and 3, stage 2 not started.
        const qint32 h21 = FindClassByName("H21");
        const qint32 h21b = FindClassByName("H21B");
        QVERIFY(h21 > 0 && h21b > 0);
        // Each call overwrites RunBuf, which does no harm because runOf returns a copy.
        const TRun s1 = runOf(1, empty), s2 = runOf(2, empty), s3 = runOf(3, empty);
        QCOMPARE(s1.classId, h21);
        QVERIFY(s1.runs);
        QCOMPARE(s2.classId, 0);
        QVERIFY(!s2.runs);
        QCOMPARE(s3.classId, h21b);
        QVERIFY(s3.runs);
        QCOMPARE(s1.card, 12345);
        QCOMPARE(s3.card, 12345);
        QVERIFY(s1.rented && s3.rented);
        // The start time is the current stage's only.
        QCOMPARE(s1.start, 10.30);
        // 32000 is what a run holds when it has no start time. It also proves that the run exists,
        // since runOf would give 0 if it could not read one.
        QCOMPARE(s3.start, 32000.0);

        // Clubs: the country cut to three characters, else the default; no
        // club for a person without club columns.
        QCOMPARE(RecordCount(rkClub), 2);
        const qint32 abc = FindClubByShortName("ABC");
        LoadRecord(rkClub, abc);
        QCOMPARE(GetText(ClubBuf, ClubField::Name, 40), QStringLiteral("Alpha club"));
        QCOMPARE(GetText(ClubBuf, ClubField::Country, 3), QStringLiteral("SVK"));
        LoadRecord(rkClub, FindClubByShortName("XYZ"));
        QCOMPARE(GetText(ClubBuf, ClubField::Name, 40), QStringLiteral("XYZ"));
        QCOMPARE(GetText(ClubBuf, ClubField::Country, 3), QStringLiteral("CZE"));
        LoadRecord(rkCompetitor, empty + 1);
        // Club id 0 means no club. The import must not make an empty club record for such a
        // person, hence only two clubs above.
        QCOMPARE(int(GetU16(CompetitorBuf, CompetitorField::ClubId)), 0);
        LoadRecord(rkCompetitor, empty);
        QCOMPARE(qint32(GetU16(CompetitorBuf, CompetitorField::ClubId)), abc);
    }

    void oneClassForEveryStage()
    {
        TFixtureEvent ev(m_folders->workFolder(), 3);
        auto p = CreateDataProviderFor(MakeDefinition(ffDelimited, {"fullName", "className", "startTime"}));
        PersonRecordConvertor conv(p->Definition(), false);
        // The definition has one className column and none per stage, so W35 is used for all three
        // stages, and the class is created on the way.
        WriteBytes(path("a.csv"), "Eva Malá;W35;11.00\r\n");
        p->ProcessAll(path("a.csv"), &conv, smImport);
        const qint32 w35 = FindClassByName("W35");
        QVERIFY(w35 > 0);
        for (int s = 1; s <= 3; ++s)
            QCOMPARE(runOf(s, 1).classId, w35);
        QCOMPARE(RecordCount(rkClub), 0);

        // Only the current stage.
        CurrentStage = 2;
        PersonRecordConvertor current(p->Definition(), true);
        WriteBytes(path("b.csv"), "Ota Malý;M40;12.00\r\n");
        p->ProcessAll(path("b.csv"), &current, smImport);
        // Put back before the checks, because a failing QCOMPARE leaves the function at once and
        // stage 2 would then stay current for later tests.
        CurrentStage = 1;
        QCOMPARE(runOf(2, 2).start, 12.00);
        // Competitor 2 does have a run in stage 1, as 32000 is not runOf's default, but the start
        // time went to stage 2 alone.
        QCOMPARE(runOf(1, 2).start, 32000.0);
    }

    void updateByCard()
    {
        TFixtureEvent ev(m_folders->workFolder(), 1);
        const qint32 cls = ev.AddClass("H21", 0);
        const qint32 comp = ev.AddCompetitor("Jan Novák");
        const qint32 run = ev.AddRun(comp, cls);
        editRun(run, [] {
            SetI32(RunBuf, RunField::CardNo, 12345);
            SetU8(RunBuf, RunField::CardLent, 1);
        });
        editCompetitor(comp, [] {
            SetText(CompetitorBuf, CompetitorField::NatCode, 10, "ABC1234");
            SetU16(CompetitorBuf, CompetitorField::Ranking, 5);
        });
        // From here on the card number identifies the person; club and code play no part in the
        // search.
        VeskConfig.DBSearchType = 1;
        auto p = CreateDataProviderFor(MakeDefinition(ffDelimited, {"eCard", "fullName", "nationalCode", "rankingNumber"}));
        PersonRecordConvertor conv(p->Definition(), true);
        // Empty cells and a ranking of 0 count as not given and leave the stored values alone.
        // Card 999 belongs to nobody, and an update skips such a line.
        WriteBytes(path("u.csv"), "12345;;;0\r\n999;Nobody;X;1\r\n");
        p->ProcessAll(path("u.csv"), &conv, smUpdate);
        const TRun r = runOf(1, comp);
        QCOMPARE(r.classId, cls);
        // The definition has no column for the rental, so an update must not clear it.
        QVERIFY(r.rented);
        LoadRecord(rkCompetitor, comp);
        QCOMPARE(GetText(CompetitorBuf, CompetitorField::Name, 40), QStringLiteral("Jan Novák"));
        QCOMPARE(GetText(CompetitorBuf, CompetitorField::NatCode, 10), QStringLiteral("ABC1234"));
        QCOMPARE(int(GetU16(CompetitorBuf, CompetitorField::Ranking)), 5);
        QCOMPARE(RecordCount(rkClass), 1);

        // Values that are given do replace the old ones, and the blank after "Jan Nový " is
        // trimmed before storing.
        conv.SetItems({{"eCard", "12345"}, {"fullName", "Jan Nový "}, {"nationalCode", "X1"}, {"rankingNumber", "7"}});
        QVERIFY(conv.UpdateRecord(false));
        LoadRecord(rkCompetitor, comp);
        QCOMPARE(GetText(CompetitorBuf, CompetitorField::Name, 40), QStringLiteral("Jan Nový"));
        QCOMPARE(int(GetU16(CompetitorBuf, CompetitorField::Ranking)), 7);
        conv.SetItems({{"eCard", "999"}});
        QVERIFY(!conv.UpdateRecord(false));
    }

    void updateByClubAndCode()
    {
        TFixtureEvent ev(m_folders->workFolder(), 1);
        const qint32 cls = ev.AddClass("H21", 0);
        const qint32 club = addClub("ABC");
        const qint32 comp = ev.AddCompetitor("Jan Novák");
        ev.AddRun(comp, cls);
        editCompetitor(comp, [club] {
            SetU16(CompetitorBuf, CompetitorField::ClubId, quint16(club));
            SetText(CompetitorBuf, CompetitorField::NatCode, 10, "ABC1234");
        });
        auto p = CreateDataProviderFor(MakeDefinition(ffDelimited, {"clubShort", "nationalCode", "licence", "className"}));
        PersonRecordConvertor conv(p->Definition(), true);

        // The person is looked up before anything is written. An unknown club therefore ends the
        // update without creating club QQQ or class D21, as the two counts show.
        conv.SetItems({{"clubShort", "QQQ"}, {"nationalCode", "ABC1234"}, {"licence", "c"}, {"className", "D21"}});
        QVERIFY(!conv.UpdateRecord(false));
        QCOMPARE(RecordCount(rkClub), 1);
        QCOMPARE(RecordCount(rkClass), 1);
        // An empty code is no key, even though the club exists; otherwise the line could hit any
        // club member without a code.
        conv.SetItems({{"clubShort", "ABC"}, {"nationalCode", ""}, {"licence", "c"}});
        QVERIFY(!conv.UpdateRecord(false));

        const struct {
            const char *licence;
            int code;
        } cases[] = {{"c", 5}, {"x", 7}, {"E", 1}};
        // Licence letters are stored as numbers and may be in either case: "c" gives 5, "x" 7 and
        // "E" 1. The blank after the code doesn't spoil the match, and the empty className leaves
        // the class alone.
        for (const auto &c : cases) {
            conv.SetItems({{"clubShort", "ABC"}, {"nationalCode", "ABC1234 "}, {"licence", c.licence}, {"className", ""}});
            QVERIFY(conv.UpdateRecord(false));
            LoadRecord(rkCompetitor, comp);
            QCOMPARE(GetI32(CompetitorBuf, CompetitorField::Licence), c.code);
        }
        QCOMPARE(runOf(1, comp).classId, cls);
        // Now that the person is found, the class is changed, and D21 is created because the event
        // had only H21.
        conv.SetItems({{"clubShort", "ABC"}, {"nationalCode", "ABC1234"}, {"className", "D21"}});
        QVERIFY(conv.UpdateRecord(false));
        QCOMPARE(runOf(1, comp).classId, FindClassByName("D21"));
    }

    void readBack()
    {
        TFixtureEvent ev(m_folders->workFolder(), 1);
        const qint32 relay = ev.AddClass("R", 0, 101);
        const qint32 cls = ev.AddClass("H21", 0);
        const qint32 club = addClub("ABC", "SVK");
        // Team 4 of the relay runs variant 3. Together with the class's 101 this explains the
        // values expected below: variant 3 and team number 101 + 4 - 1 = 104.
        ev.AddTeamVariant(relay, 4, 3);
        const qint32 runner = ev.AddRun(ev.AddCompetitor("Leg Two"), relay, 1, 2, 4);
        const qint32 alone = ev.AddCompetitor("Jan Novák");
        const qint32 run = ev.AddRun(alone, cls);
        editRun(run, [] { SetI32(RunBuf, RunField::Place, 3); });
        editRun(runner, [] { SetI32(RunBuf, RunField::Place, 32000); });
        // Ids are consecutive, so the one before "alone" is the relay runner added just earlier.
        // Only that competitor gets a club.
        editCompetitor(alone - 1, [club] { SetU16(CompetitorBuf, CompetitorField::ClubId, quint16(club)); });
        auto p = CreateDataProviderFor(MakeDefinition(ffDelimited, {"EmptyField"}));
        PersonRecordConvertor conv(p->Definition(), true);

        LoadRecord(rkRun, runner);
        // LoadFromEvent starts from the run in RunBuf and finds competitor, club, class and team
        // from there. It fills Current whatever the definition asks for; here that is just
        // EmptyField.
        conv.LoadFromEvent();
        QCOMPARE(conv.Current.variant, qint64(3));
        QCOMPARE(conv.Current.teamBibNumber, QStringLiteral("104"));
        QCOMPARE(conv.Current.legNumber, 2);
        QCOMPARE(conv.Current.clubShort, QStringLiteral("ABC"));
        QCOMPARE(conv.Current.countryShort, QStringLiteral("SVK"));
        QCOMPARE(conv.Current.className, QStringLiteral("R"));
        // A place of 32000 means unplaced and gives three blanks, so the text is as wide as that
        // of a real place, such as "  3" below.
        QCOMPARE(conv.Current.place, QStringLiteral("   "));

        LoadRecord(rkRun, run);
        // Loading a single runner after a relay leg shows that nothing is left over: variant, team
        // number, club and country all go back to empty. The name comes from the run's own
        // competitor, not from the one edited last.
        conv.LoadFromEvent();
        QCOMPARE(conv.Current.variant, qint64(0));
        QCOMPARE(conv.Current.teamBibNumber, QString());
        QCOMPARE(conv.Current.clubShort, QString());
        QCOMPARE(conv.Current.countryShort, QString());
        QCOMPARE(conv.Current.place, QStringLiteral("  3"));
        QCOMPARE(conv.Current.personId, alone);
        QCOMPARE(conv.Current.fullName, QStringLiteral("Jan Novák"));
        QCOMPARE(conv.Current.className, QStringLiteral("H21"));
    }

    void exportAndMerge()
    {
        TFixtureEvent ev(m_folders->workFolder(), 1);
        const qint32 cls = ev.AddClass("H21", 0);
        const qint32 club = addClub("ABC");
        for (const char *who : {"Bára Nová", "Dan Dlouhý"}) {
            const qint32 comp = ev.AddCompetitor(who);
            ev.AddRun(comp, cls);
            editCompetitor(comp, [club, who] {
                SetU16(CompetitorBuf, CompetitorField::ClubId, quint16(club));
                // The first letter makes the codes B100 and D100. Club and code together are what
                // the merge matches by.
                SetText(CompetitorBuf, CompetitorField::NatCode, 10, QString(who).left(1) + "100");
            });
        }
        auto p = CreateDataProvider(dataFile("register.paf"));
        PersonRecordConvertor conv(p->Definition(), true);

        // The last part of the key is the competitor id. The output follows this list, so Dan (2)
        // comes before Bára (1), and 9, who has no run, is left out.
        p->ExportRecords(rkRun, {RunKey(1, 0, 0, 2), RunKey(1, 0, 0, 9), RunKey(1, 0, 0, 1)}, path("e.txt"), &conv);
        const QString dan = line("Dan Dlouhý", "ABC", "D100", "H21", "", "2", "");
        QCOMPARE(ReadBytes(path("e.txt")), lines({dan, line("Bára Nová", "ABC", "B100", "H21", "", "1", "")}));

        // B is the event's first competitor; A and C are no event's and stay
        // as they were, D is new.
        const QString a = line("Adam Starý von X", "ABC", "A100", "H35", "4711", "11", "ab");
        const QString c = line("Cyril Cizí", "ZZZ", "C100", "H21", "", "9913", "ef");
        const QByteArray old = lines({a, line("Bára Stará", "ABC", "B100", "D21", "815", "12", "cd"), c});
        WriteBytes(path("r.txt"), old);
        // The merge goes over competitors while the export above went over runs; the convertor has
        // to find each one's run by itself.
        p->UpdateFromEvent(rkCompetitor, path("r.txt"), 0, &conv);
        // Bára's line matches by club and code although her name differs. Name, class and id are
        // taken from the event, card 815 turns blank because her run has none, and only the note
        // "cd", which the event doesn't know, is carried over. Dan matches no line and is added at
        // the end.
        QCOMPARE(ReadBytes(path("r.txt")), lines({a, line("Bára Nová", "ABC", "B100", "H21", "", "1", "cd"), c, dan}));
        QCOMPARE(ReadBytes(path("r.txt.bak")), old);
    }
};

VESK_TEST(TestPersonRecordConvertor)
#include "tst_PersonRecordConvertor.moc"
