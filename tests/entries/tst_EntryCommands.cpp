/*
 * Runs the entry commands (import, export, reading start sequences, taking over an archive row)
 * without any real dialog or report. The ports and the file dialog are replaced by lambdas that
 * write a word into m_calls, so a test can check which actions ran and in what order. Questions
 * are answered from the Answers list of the event fixture, and the texts shown are collected in
 * its Messages. The settings, the ports and the dialog runner are global, so init sets them up
 * before each test and cleanup puts them back.
 */
#include "ScopedPort.h"
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "datastore/ClassRecord.h"
#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/CompetitorEntryFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunStartFields.h"
#include "entries/EntryCommands.h"
#include "entries/ZavGridRules.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"
#include "entries/EntriesPorts.h"

#include <QTest>
#include <optional>

using namespace vesk;

class TestEntryCommands : public QObject {
    Q_OBJECT
    std::optional<test::TScopedPort<decltype(EntriesPorts.FindPersonInArchive)>> m_findPersonInArchive;
    // Declared before m_fx, so it is destroyed after it: the event lives in this folder.
    std::unique_ptr<test::TestFolders> m_folders;
    std::unique_ptr<test::TFixtureEvent> m_fx;
    // Log of port and dialog calls in the order they happened; reports, saves and imports all
    // share it, which lets one comparison check their sequence.
    QStringList m_calls;
    // File that the dialog hands back; an empty name plays the user's cancel.
    QString m_chosenFile;

private slots:
    void init()
    {
        m_findPersonInArchive.emplace(EntriesPorts.FindPersonInArchive);
        m_folders = std::make_unique<test::TestFolders>();
        m_fx = std::make_unique<test::TFixtureEvent>(m_folders->root(), 1);
        // Default settings have no archive format selected, which missingLayoutsStopEverything
        // relies on.
        VeskConfig = TVeskConfig();
        m_calls.clear();
        m_chosenFile.clear();
        EntriesPorts = TEntriesPorts{};
        EntriesPorts.ShowEventAdminOptions = [this](int page) { m_calls << QStringLiteral("options %1").arg(page); };
        EntriesPorts.ImportPersons = [this](const QString &) { m_calls << QStringLiteral("persons"); };
        EntriesPorts.ImportTeams = [this](const QString &) { m_calls << QStringLiteral("teams"); };
        EntriesPorts.ExportCompetitors = [this](const QList<qint64> &keys) { m_calls << QStringLiteral("export %1").arg(keys.size()); };
        EntriesPorts.ExportTeams = [this](const QList<qint64> &ids) { m_calls << QStringLiteral("teams %1").arg(ids.size()); };
        EntriesPorts.DuplicatesReport = [this] { m_calls << QStringLiteral("duplicates"); };
        EntriesPorts.AllClubsStartListReport = [this] { m_calls << QStringLiteral("club lists"); };
        EntriesPorts.SaveEvent = [this] { m_calls << QStringLiteral("save"); };
        // The title is logged before the result is decided, so a cancelled dialog is still visible
        // in m_calls.
        SetFileDialogRunner([this](const TFileDialogRequest &request, QString &file) {
            m_calls << QStringLiteral("dialog ") + request.title;
            file = m_chosenFile;
            return !file.isEmpty();
        });
    }
    void cleanup()
    {
        // The runner and the ports hold lambdas that capture this object, so they are dropped here
        // and do not outlive the test's data.
        SetFileDialogRunner({});
        EntriesPorts = TEntriesPorts{};
        m_findPersonInArchive.reset();
        VeskConfig = TVeskConfig();
        // The event goes before the folder that holds its files.
        m_fx.reset();
        m_folders.reset();
    }

    void missingLayoutsStopEverything()
    {
        // Declining IOF XML leads to the import by a configured format, and none is configured.
        m_fx->Answers = {mrNo}; // not IOF XML
        QVERIFY(!ImportEntries(epSingle));
        QCOMPARE(m_fx->Messages, QStringList({"Import IOF XML (UTF-8)?", "Import format has not been selected"}));
        // No dialog entry in the log: the missing format is noticed before a file is asked for,
        // and the options page opens instead.
        QCOMPARE(m_calls, QStringList({"options 1"}));

        m_fx->Messages.clear();
        m_calls.clear();
        // With stage 1 a relay, the team import goes straight to its format check; the IOF
        // question does not appear among the messages.
        SetStageRelay(1, true);
        QVERIFY(!ImportEntries(epTeams));
        QCOMPARE(m_fx->Messages, QStringList({"Team import format has not been selected"}));

        m_fx->Messages.clear();
        m_calls.clear();
        ExportEntries(epSingle, {11}, {}, {});
        QCOMPARE(m_fx->Messages, QStringList({"Competitors Import format has not been selected"}));
        QCOMPARE(m_calls, QStringList({"options 1"}));

        // Teams chosen in the export type list without a team layout.
        m_fx->Messages.clear();
        // The last item of the offered list stands for teams, the first one for competitors, as
        // the two exports below show.
        EntriesPorts.SelectTextFromList = [](const QString &, const QStringList &items) { return items.last(); };
        ExportEntries(epTeams, {}, {}, {1, 2});
        QCOMPARE(m_fx->Messages, QStringList({"Team import format has not been selected"}));
        VeskConfig.TeamArchiveFormat = QStringLiteral("relay");
        VeskConfig.PersonArchiveFormat = QStringLiteral("persons");
        // Cleared once for both exports that follow, so the log compared at the end holds one
        // entry from each.
        m_calls.clear();
        ExportEntries(epTeams, {}, {}, {1, 2});
        // Although the command is called with epTeams, the first item exports competitors: three
        // keys from the third argument, not the two team ids of the fourth.
        EntriesPorts.SelectTextFromList = [](const QString &, const QStringList &items) { return items.first(); };
        ExportEntries(epTeams, {}, {21, 22, 23}, {1, 2});
        QCOMPARE(m_calls, QStringList({"teams 2", "export 3"}));
    }

    void iofImportWithFeesMakesClubListsLast()
    {
        m_chosenFile = m_folders->writeFile(
            QStringLiteral("e.xml"),
            "<EntryList><PersonEntry><Person><Id>1</Id><Name><Family>Wood</Family><Given>George</Given></Name>"
            "</Person><Class><Name>H21</Name></Class></PersonEntry></EntryList>");
        m_fx->Answers = {mrYes, mrYes, mrYes}; // IOF XML, save first, fees
        QVERIFY(ImportEntries(epSingle));
        // The event is saved before the file is even chosen, and the club lists come after the
        // import and the duplicates report, since they need the imported entries.
        QCOMPARE(m_calls, QStringList({"save", "dialog Import competitors", "duplicates", "club lists"}));
        QVERIFY(FindCompetitorByName(QStringLiteral("George Wood")));

        // A cancelled dialog imports nothing and makes no lists.
        m_calls.clear();
        m_chosenFile.clear();
        // The second answer declines saving, which is why "save" is missing from this log.
        m_fx->Answers = {mrYes, mrNo, mrYes};
        QVERIFY(!ImportEntries(epSingle));
        QCOMPARE(m_calls, QStringList({"dialog Import competitors"}));
    }

    void readStartSequenceAsAsked()
    {
        const qint32 club = m_fx->AddClub(QStringLiteral("ABC"), QStringLiteral("Club"));
        const qint32 cls = m_fx->AddClass(QStringLiteral("H21"), 0);
        QList<qint32> runs;
        QList<qint64> runKeys;
        // Two runners alike except for the national code: the archive below knows 1234 and not
        // 9999, so the second shows what an unsuccessful lookup does.
        for (const QString &code : {QStringLiteral("1234"), QStringLiteral("9999")}) {
            const qint32 c = m_fx->AddCompetitor(QStringLiteral("R ") + code);
            m_fx->Edit(rkCompetitor, c, [&](quint8 *r) {
                SetU16(r, CompetitorField::ClubId, quint16(club));
                SetText(r, CompetitorField::NatCode, 10, code);
                SetU16(r, CompetitorField::Ranking, 5);
            });
            runs << m_fx->AddRun(c, cls);
            // The key is built from the stage, two zero parts and the competitor;
            // ReadStartSequence is given these keys, not record numbers.
            runKeys << RunKey(1, 0, 0, c);
            m_fx->Edit(rkRun, runs.last(), [](quint8 *r) { SetText(r, RunField::StartNo, 8, QStringLiteral("7")); });
        }
        // Matches one exact question: club short name ABC together with national code 1234.
        // Swapped fields or values would return false and the checks on the first runner would
        // fail.
        EntriesPorts.FindPersonInArchive = [](const QString &field, const QString &field2, const QString &value,
                                     TPersonArchiveRecord &person, const QString &value2) {
            if (field != QLatin1String("clubShort") || field2 != QLatin1String("nationalCode") || value != QLatin1String("ABC") ||
                value2 != QLatin1String("1234"))
                return false;
            person.startSequence = 42;
            person.bibNumber = QStringLiteral("99");
            person.rankingNumber = 3;
            person.rankingKoef = 1234.5;
            return true;
        };
        // One answer for each question in the order of the messages below. Sequence and points are
        // accepted; start number 99 and ranking 3 are offered by the archive but declined.
        m_fx->Answers = {mrYes, mrNo, mrNo, mrYes};
        QVERIFY(ReadStartSequence(QStringLiteral("H21"), runKeys));
        QCOMPARE(m_fx->Messages, QStringList({"Read start sequence?", "Read start numbers?", "Read ranking place?",
                                              "Read ranking points?"}));
        LoadRecord(rkRun, runs.at(0));
        QCOMPARE(GetI32(RunBuf, RunField::StartSeq), 42);
        QCOMPARE(GetText(RunBuf, RunField::StartNo, 8), QStringLiteral("7"));
        // The competitor is found through the run just loaded, so RunBuf has to hold that run at
        // this point.
        LoadCompetitor(GetU16(RunBuf, RunField::CompetitorId), false);
        QCOMPARE(tablesupport::GetDouble(CompetitorBuf, CompetitorField::RankPoints), 1234.5);
        // The declined values leave the old ones in place: ranking 5 here, start number 7 above.
        QCOMPARE(GetU16(CompetitorBuf, CompetitorField::Ranking), quint16(5));
        LoadRecord(rkRun, runs.at(1));
        // A person the archive does not know gets no sequence, and the command as a whole still
        // succeeds.
        QCOMPARE(GetI32(RunBuf, RunField::StartSeq), 0);

        m_fx->Answers = {mrYes, mrYes, mrYes, mrYes};
        // Agreeing to everything does not help for a class name that this event lacks: the command
        // returns false.
        QVERIFY(!ReadStartSequence(QStringLiteral("D99"), runKeys));
    }

    void archiveRowFillsOnlyEmptyFields()
    {
        const qint32 mine = m_fx->AddClub(QStringLiteral("MINE"), QStringLiteral("Mine"));
        m_fx->AddClub(QStringLiteral("ARCH"), QStringLiteral("Archive club"));
        const qint32 h21 = m_fx->AddClass(QStringLiteral("H21"), 0);
        m_fx->AddClass(QStringLiteral("D21"), 0);
        TPersonArchiveRecord person;
        person.fullName = QStringLiteral("Archive Name");
        person.clubShort = QStringLiteral("ARCH");
        person.nationalCode = QStringLiteral("5555");
        person.licence = QStringLiteral("A");
        person.eCard = 777;
        person.className = QStringLiteral("D21");

        const qint32 full = m_fx->AddCompetitor(QStringLiteral("Kept Name"));
        m_fx->Edit(rkCompetitor, full, [&](quint8 *r) { SetU16(r, CompetitorField::ClubId, quint16(mine)); });
        const qint32 fullRun = m_fx->AddRun(full, h21);
        m_fx->Edit(rkRun, fullRun, [](quint8 *r) { SetI32(r, RunField::CardNo, 123); });
        // TakeArchiveRowIntoCompetitor is handed nothing but the archive row, so the run and the
        // competitor it fills must be loaded into their buffers first.
        QVERIFY(LoadRunByNo(fullRun, false, false));
        LoadRecordInPlace(rkCompetitor, full);
        TakeArchiveRowIntoCompetitor(person);
        // Loaded again so that the checks see the stored records rather than what the call left in
        // the buffers.
        LoadRecord(rkRun, fullRun);
        LoadCompetitor(full, false);
        QCOMPARE(GetText(CompetitorBuf, CompetitorField::Name, 40), QStringLiteral("Kept Name"));
        QCOMPARE(GetU16(CompetitorBuf, CompetitorField::ClubId), quint16(mine));
        // Fields are decided one by one: the empty national code is filled even though name and
        // club are kept.
        QCOMPARE(GetText(CompetitorBuf, CompetitorField::NatCode, 10), QStringLiteral("5555"));
        QCOMPARE(GetI32(RunBuf, RunField::CardNo), 123);
        // The run stays in H21 although the archive row says D21.
        QCOMPARE(GetU16(RunBuf, RunField::ClassId), quint16(h21));

        const qint32 empty = m_fx->AddCompetitor(QString());
        // The licence does not follow the pattern of the other fields: this 7 is replaced, and
        // licence "A" is stored as 2.
        m_fx->Edit(rkCompetitor, empty, [](quint8 *r) { SetI32(r, CompetitorField::Licence, 7); });
        const qint32 emptyRun = m_fx->AddRun(empty, 0);
        QVERIFY(LoadRunByNo(emptyRun, false, false));
        LoadRecordInPlace(rkCompetitor, empty);
        TakeArchiveRowIntoCompetitor(person);
        LoadRecord(rkRun, emptyRun);
        LoadCompetitor(empty, false);
        QCOMPARE(GetText(CompetitorBuf, CompetitorField::Name, 40), QStringLiteral("Archive Name"));
        // The archive gives the club as a short name, which is turned into the id of the event's
        // own club record.
        QCOMPARE(ClubShortNameText(GetU16(CompetitorBuf, CompetitorField::ClubId)), QStringLiteral("ARCH"));
        QCOMPARE(GetI32(CompetitorBuf, CompetitorField::Licence), 2);
        QCOMPARE(GetI32(RunBuf, RunField::CardNo), 777);
        QCOMPARE(GetU16(RunBuf, RunField::ClassId), quint16(FindClassByName(QStringLiteral("D21"))));
    }
};

VESK_TEST(TestEntryCommands)
#include "tst_EntryCommands.moc"
