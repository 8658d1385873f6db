/*
 * Tests a grid of competitor runs with Qt Test: which columns a layout shows, what typing into a
 * cell does to the stored records, and which rows are loaded in which order. A test first builds a
 * fresh event, fills it with classes, clubs, competitors and runs, then stores text in a cell and
 * checks the cell text, the record buffers and the messages raised. The buffers RunBuf, ClubBuf
 * and CompetitorBuf, the current stage and the replaceable ports are global, so a check depends on
 * which record was loaded last. The guards taken in init and dropped in cleanup bracket the tests
 * that replace a port. The last tests compare whole row lists, with the people side in typed files
 * and in a database.
 */
#include "ScopedPort.h"
#include "EventTables.h"
#include "FixtureEvent.h"
#include "MessageRecorder.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "archives/PersonRecord.h"
#include "courses/RecordList.h"
#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/EntryChecks.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/TableBranch.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/ClassFeeFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/ClubAccountFields.h"
#include "datastore/fields/CompetitorEntryFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/EventFeeFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunStartFields.h"
#include "entries/ZavGridRules.h"
#include "foundation/Prompts.h"
#include "foundation/VeskConfig.h"
#include "courses/CoursesPorts.h"
#include "entries/EntriesPorts.h"
#include "platform/db/DbTable.h"

#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <optional>

using namespace vesk;
namespace R = RunField;
namespace P = CompetitorField;

namespace {

// Names a grid row by its run alone, with an empty sort text in front. Stage 0 stands for
// CurrentStage at the moment of the call, so a later change of CurrentStage does not alter a key
// already made. Row(a) names the individual run, with team and leg 0, while Row(a, 2, team, 1)
// names leg 1 of that team in stage 2.
QString Row(qint32 competitorId, int stage = 0, int team = 0, int leg = 0)
{
    return ZavRowKey(QString(), RunKey(stage ? stage : CurrentStage, team, leg, competitorId));
}

// Lists the codes in grid order, starting at column 1, so that column 0 does not appear in the
// expected lists. A layout with ColCount 21 gives 20 codes.
QList<int> Codes(const TZavColumns &c)
{
    QList<int> codes;
    for (int col = 1; col < c.ColCount(); ++col)
        codes << c.CodeOfCol(col);
    return codes;
}

// Builds the column mask: code n sets bit n - 1, so codes 1 and 3 give binary 101, which is 5.
// Codes must lie from 1 to 32, because any other value would shift by a negative or too large
// amount, which C++ leaves undefined.
quint32 Bits(std::initializer_list<int> codes)
{
    quint32 mask = 0;
    for (int code : codes)
        mask |= 1u << (code - 1);
    return mask;
}

// Stores with a context that dies on return. A test that has to supply ChooseFromList or look at
// RedrawRow afterwards therefore calls StoreZavCell itself with its own context.
void Store(int code, const QString &row, const QString &text, TZavEditorState *editor = nullptr)
{
    TZavEditContext context;
    context.Editor = editor;
    StoreZavCell(code, row, text, context);
}

// Loads the competitor's individual run of the stage and reads one field from it; -1 means there
// is no such run. The run stays in RunBuf afterwards, replacing whatever was there.
qint32 RunField32(qint32 competitorId, int stage, int off)
{
    if (!ReadDataBackCasEtaZav(stage, competitorId))
        return -1;
    // The width follows the offset: four bytes for card number, start sequence and start request,
    // two for the class, one byte for anything else. A wider field has to be added here before a
    // test may ask for it, or just one of its bytes is returned.
    return off == R::CardNo || off == R::StartSeq || off == R::StartReq ? GetI32(RunBuf, off)
           : off == R::ClassId                                          ? GetU16(RunBuf, off)
                                                                        : RunBuf[off];
}

// Leaves the club in ClubBuf, and fees() uses that to read further fields of the same club without
// loading it again.
double ClubDouble(qint32 club, int off)
{
    LoadRecord(rkClub, club);
    return tablesupport::GetDouble(ClubBuf, off);
}

} // namespace

// Qt Test runs one object through the private slots, so what belongs to a single test sits in
// optional and unique_ptr members that init and build fill anew. A slot whose name ends in _data
// supplies the rows for the slot of the same name.
class TestZavGridRules : public QObject {
    Q_OBJECT
    std::optional<test::TScopedPort<decltype(EntriesPorts.FindPersonInArchive)>> m_findPersonInArchive;
    // Replaced by archiveCompletion, for the search by one field and value.
    std::optional<test::TScopedPort<decltype(EntriesPorts.FindPersonInArchiveByField)>> m_findPersonInArchiveByField;
    // Guards the port where classEdits puts lambdas that capture its locals by reference; those
    // must not be called once that test has returned.
    std::optional<test::TScopedPort<decltype(CoursesPorts.ShowRecordList)>> m_showRecordList;
    // Gives the event its root folder and the tables their work folder, so it has to exist before
    // build is called.
    std::unique_ptr<test::TestFolders> m_folders;
    // The event under test, also the place where a test queues its answers and finds the messages
    // that were raised.
    std::unique_ptr<test::TFixtureEvent> m_fx;
    // Empty when the event runs on typed files.
    std::unique_ptr<test::TEventTables> m_tables;

    // With tables, the people side in the event's database instead of typed files.
    void build(int stages, bool tables = false)
    {
        // The old tables go before the old event, and both go before a new event is made. Without
        // the explicit reset, make_unique would construct the new event while the old one was
        // still alive, since the assignment destroys the old object last. classEdits builds twice
        // in one test and depends on this.
        m_tables.reset();
        m_fx.reset();
        m_fx = std::make_unique<test::TFixtureEvent>(m_folders->root(), stages);
        if (tables)
            m_tables = std::make_unique<test::TEventTables>(m_folders->workFolder());
        // These globals outlive an event, and an ID from the previous one means nothing in the
        // next. Clearing them also lets a test prove that an edit set them, as classEdits does
        // with LastClassId.
        CurrentClubId = LastClassId = EditClassId = 0;
    }
    // Shared data rows: a test that uses them runs twice and fetches the setting as "tables".
    static void bothSettings()
    {
        QTest::addColumn<bool>("tables");
        QTest::newRow("typed files") << false;
        QTest::newRow("database") << true;
    }

private slots:
    // Qt Test calls this before each test function and before each data row, so a row never starts
    // with the folders of the row before. The event itself is left to build, because tests differ
    // in stages and storage.
    void init()
    {
        m_showRecordList.emplace(CoursesPorts.ShowRecordList);
        m_findPersonInArchiveByField.emplace(EntriesPorts.FindPersonInArchiveByField);
        m_findPersonInArchive.emplace(EntriesPorts.FindPersonInArchive);
        m_folders = std::make_unique<test::TestFolders>();
    }
    // Runs after a failed test too. A failing QCOMPARE or QVERIFY returns from the test at once,
    // so anything that must be undone belongs here and not at the end of a test.
    void cleanup()
    {
        // Tables, event and guards go in the reverse of the order in which they were set up.
        m_tables.reset();
        m_fx.reset();
        m_findPersonInArchive.reset();
        m_findPersonInArchiveByField.reset();
        m_showRecordList.reset();
        // archiveCompletion sets this global to 1; left so, it would change how card edits search
        // in the tests that follow.
        VeskConfig.DBSearchType = 0;
    }

    // Checks the choice, order and properties of the columns for the four layouts. The mask picks
    // columns but does not order them: the same three codes come out with the club first for
    // entries and the class first for registration, and zcId leads although no mask bit asks for
    // it.
    void columnsOfTheLayouts()
    {
        build(1);
        const quint32 few = Bits({zcClub, zcClass, zcName});
        QCOMPARE(Codes(BuildZavColumns(zlEntries, few)), (QList<int>{zcId, zcClub, zcClass, zcName}));
        QCOMPARE(Codes(BuildZavColumns(zlRegistration, few)), (QList<int>{zcId, zcClass, zcClub, zcName}));
        // The second start request never shows, whatever the mask says.
        QCOMPARE(Codes(BuildZavColumns(zlDrawing, Bits({zcStartReq, zcStartReq2}))),
                 (QList<int>{zcId, zcStartReq}));
        // The mask has its lowest 31 bits set and so asks for codes 1 to 31; the columns that
        // appear are those the layout itself allows.
        const TZavColumns all = BuildZavColumns(zlEntries, 0x7FFFFFFF);
        QCOMPARE(all.ColCount(), 21);
        for (const TZavColumnDef &def : all.Cols)
            QVERIFY2(def.Editable, qPrintable(def.Title));
        // Cols has no entry for grid columns 0 and 1, so grid column n is Cols[n - 2]. FirstCol
        // and ColOfCode hold grid column numbers and need the same shift.
        QCOMPARE(all.Cols[size_t(all.FirstCol - 2)].Code, int(zcClub));
        const TZavColumns drawing = BuildZavColumns(zlDrawing, 0x7FFFFFFF);
        // In the drawing layout the first column is the start, while the six columns tested next
        // cannot be edited there.
        QCOMPARE(drawing.Cols[size_t(drawing.FirstCol - 2)].Code, int(zcStart));
        for (int code : {zcClub, zcClass, zcNatCode, zcName, zcLic, zcVariant})
            QVERIFY(!drawing.Cols[size_t(drawing.ColOfCode[code] - 2)].Editable);
        const TZavColumns relay = BuildZavColumns(zlRelay, 0x7FFFFFFF);
        for (int code : {zcTeamId, zcTeamNo, zcLeg, zcClass})
            QVERIFY(!relay.Cols[size_t(relay.ColOfCode[code] - 2)].Editable);
        QCOMPARE(relay.Cols[size_t(relay.ColOfCode[zcClub] - 2)].Width, 40);
        QCOMPARE(relay.Cols[size_t(relay.ColOfCode[zcName] - 2)].MaxLen, 25);
    }

    // Walks through the cells one after another on the same two runs, an ordinary competitor and a
    // vacant place. The steps build on each other: a start has to be stored before garbage can be
    // shown to leave it alone.
    void cellRules()
    {
        build(1);
        const qint32 h21 = m_fx->AddClass(QStringLiteral("H21"), 0);
        const qint32 club = m_fx->AddClub(QStringLiteral("ABC"), QStringLiteral("Club ABC"));
        const qint32 a = m_fx->AddCompetitor(QStringLiteral("Anna"));
        m_fx->AddRun(a, h21);
        const qint32 v = m_fx->AddCompetitor(QStringLiteral("Vakant"));
        // The vacant place gets a real club first; otherwise clearing the cell further down would
        // have nothing to change.
        m_fx->Edit(rkCompetitor, v, [&](quint8 *p) { SetU16(p, P::ClubId, quint16(club)); });
        m_fx->AddRun(v, h21);

        // A letter in the R.R. cell is no number.
        Store(zcRankReq, Row(a), QStringLiteral("x"));
        // The record and the cell are checked apart, because a stored 0 is shown as an empty text.
        QCOMPARE(RunField32(a, 1, R::RankReq), 0);
        QCOMPARE(ZavCellText(zcRankReq, Row(a)), QString());
        Store(zcRankReq, Row(a), QStringLiteral("3"));
        QCOMPARE(ZavCellText(zcRankReq, Row(a)), QStringLiteral("3"));

        // Clearing the club of a vacant place gives the vacant club.
        Store(zcClub, Row(v), QString());
        QCOMPARE(ZavCellText(zcClub, Row(v)), QStringLiteral("---"));
        // Looks behind the dashes: the record has to hold NoClubId, not merely a club that is
        // displayed that way.
        LoadRecord(rkCompetitor, v);
        QCOMPARE(int(GetU16(CompetitorBuf, P::ClubId)), NoClubId);

        // Start texts: empty is no time, garbage keeps the start.
        Store(zcStart, Row(a), QStringLiteral("12.30"));
        QCOMPARE(ZavCellText(zcStart, Row(a)), QStringLiteral("12.30"));
        Store(zcStart, Row(a), QStringLiteral("1.2.3"));
        QCOMPARE(ZavCellText(zcStart, Row(a)), QStringLiteral("12.30"));
        Store(zcStart, Row(a), QString());
        QCOMPARE(ZavCellText(zcStart, Row(a)), QString());

        // Lic.: a letter gives its code, an empty text "no licence".
        Store(zcLic, Row(a), QStringLiteral("b"));
        QCOMPARE(ZavCellText(zcLic, Row(a)), QStringLiteral("B"));
        // The run has class H21, so its class cell is valid; classEdits checks the opposite with a
        // run whose class is 0.
        QVERIFY(IsZavCellValid(zcClass, Row(a)));

        // The drop-downs take the position chosen; none keeps the value.
        TZavEditContext context;
        // Positions count from 1 and 0 means nothing was chosen. The first store offers three
        // items with the first one current and gets 3, "End". On the second store the current item
        // is no longer the first, so the same lambda answers 0 and "End" has to stay.
        context.ChooseFromList = [](const QStringList &items, int current) {
            return items.size() == 3 && current == 1 ? 3 : 0;
        };
        StoreZavCell(zcStartReq, Row(a), QString(), context);
        QCOMPARE(ZavCellText(zcStartReq, Row(a)), QStringLiteral("End"));
        QVERIFY(context.RedrawRow);
        StoreZavCell(zcStartReq, Row(a), QString(), context);
        QCOMPARE(ZavCellText(zcStartReq, Row(a)), QStringLiteral("End"));

        // A run whose competitor is gone shows empty competitor cells.
        const qint32 ghost = m_fx->AddCompetitor(QStringLiteral("Ghost"));
        m_fx->AddRun(ghost, h21);
        // DeleteRecord takes just a kind and removes the record loaded last, so the load has to
        // come directly before it. The run is left behind on purpose.
        LoadRecordInPlace(rkCompetitor, ghost);
        DeleteRecord(rkCompetitor);
        // Starts as false so that true can only come from the call.
        bool missing = false;
        QCOMPARE(ZavCellText(zcName, Row(ghost), &missing), QString());
        QVERIFY(missing);
        // Typing a name into such a row must not bring the competitor back, which the next check
        // confirms by trying to load it.
        Store(zcName, Row(ghost), QStringLiteral("New"));
        QVERIFY(!LoadCompetitor(ghost, false));
    }

    // Two competitors of one club try to use the same national code. A clash is asked about, No
    // leaves the cell as it was, and Yes writes the duplicate.
    void natCodeInUse()
    {
        build(1);
        const qint32 club = m_fx->AddClub(QStringLiteral("ABC"), QString());
        const qint32 a = m_fx->AddCompetitor(QStringLiteral("Anna"));
        const qint32 b = m_fx->AddCompetitor(QStringLiteral("Bert"));
        for (qint32 id : {a, b}) {
            m_fx->Edit(rkCompetitor, id, [&](quint8 *p) { SetU16(p, P::ClubId, quint16(club)); });
            m_fx->AddRun(id, 0);
        }
        Store(zcNatCode, Row(a), QStringLiteral("ABC8501"));
        Store(zcNatCode, Row(a), QStringLiteral("ABC8501")); // its own code asks nothing
        QVERIFY(m_fx->Messages.isEmpty());
        // Answers are used up in the order of the questions: No for Bert's first attempt, Yes for
        // the second.
        m_fx->Answers = {mrNo, mrYes};
        Store(zcNatCode, Row(b), QStringLiteral("ABC8501"));
        QCOMPARE(m_fx->Messages,
                 QStringList{QStringLiteral("Competitor Anna ID %1 already use national code ABC8501. Write it?").arg(a)});
        QCOMPARE(ZavCellText(zcNatCode, Row(b)), QString());
        Store(zcNatCode, Row(b), QStringLiteral("ABC8501"));
        QCOMPARE(ZavCellText(zcNatCode, Row(b)), QStringLiteral("ABC8501"));
    }

    // An unknown class name is handled in two ways. The three-stage event shows a message and
    // keeps the class, while the one-stage event opens the class list and takes what is picked
    // there.
    void classEdits()
    {
        build(3);
        const qint32 h21 = m_fx->AddClass(QStringLiteral("H21"), 0);
        const qint32 d21 = m_fx->AddClass(QStringLiteral("D21"), 0);
        const qint32 a = m_fx->AddCompetitor(QStringLiteral("Anna"));
        m_fx->AddRun(a, h21);
        Store(zcClass, Row(a), QStringLiteral("X99"));
        QCOMPARE(m_fx->Messages, QStringList{QStringLiteral("Class X99 not found. Class list can not be displayed. "
                                                            "Enter valid class or use Stage button.")});
        QCOMPARE(ZavCellText(zcClass, Row(a)), QStringLiteral("H21"));

        // Replaces the whole event, so the IDs obtained above no longer refer to anything. Both
        // classes are added again for that reason.
        build(1);
        m_fx->AddClass(QStringLiteral("H21"), 0);
        const qint32 d = m_fx->AddClass(QStringLiteral("D21"), 0);
        const qint32 b = m_fx->AddCompetitor(QStringLiteral("Bert"));
        m_fx->AddRun(b, 0);
        QVERIFY(!IsZavCellValid(zcClass, Row(b)));
        QStringList titles;
        // The port returns nothing; the pick comes back through the global SelectedClassRecord. A
        // failing QCOMPARE in here leaves just the lambda, so the class is then not set and the
        // checks after the store fail as well.
        CoursesPorts.ShowRecordList = [&](const QString &title, int kind) {
            titles << title;
            QCOMPARE(kind, int(rkClass));
            SelectedClassRecord = d;
        };
        Store(zcClass, Row(b), QStringLiteral("X99"));
        QCOMPARE(titles, QStringList{QStringLiteral("Select class")});
        QCOMPARE(ZavCellText(zcClass, Row(b)), QStringLiteral("D21"));
        QCOMPARE(LastClassId, d);
        // A SelectedClassRecord of 0 stands for a list closed without a pick, and the cell has to
        // keep D21.
        CoursesPorts.ShowRecordList = [&](const QString &, int) { SelectedClassRecord = 0; };
        Store(zcClass, Row(b), QStringLiteral("X99"));
        QCOMPARE(ZavCellText(zcClass, Row(b)), QStringLiteral("D21"));
        Q_UNUSED(d21);
    }

    // A number cell given what is no whole number of its field refuses it
    // with a message, and the field keeps the value it had; an empty cell
    // clears it (C.Use shows its 0).
    void badNumbersAreRefused_data()
    {
        // Makes 40 rows, five bad texts for each of eight number cells. Row names join the cell
        // and the fault, as in "card letters".
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("good");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // Where a field is narrow, pastField is the first value that no longer fits: 256 for a
        // byte, 65536 for 16 bits, 2147483648 for a signed 32-bit number. The card and start
        // number rows use 99999999999, which is beyond 32 bits altogether.
        const struct {
            int code;
            const char *name, *good, *pastField, *message;
        } cells[] = {
            {zcCard, "card", "4321", "99999999999", "Invalid e-card No: "},
            {zcRanking, "ranking", "4321", "65536", "Invalid ranking: "},
            {zcStartNo, "start number", "4321", "99999999999", "Invalid start number: "},
            {zcStartSeq, "start sequence", "4321", "2147483648", "Invalid start sequence: "},
            {zcRankPoints, "ranking points", "4321", "100000", "Invalid ranking points: "},
            {zcGroup, "group", "7", "256", "Invalid group: "},
            {zcWildCard, "wild card", "7", "256", "Invalid wild card: "},
            {zcCardUse, "card use", "7", "256", "Invalid e-card usage number: "},
        };
        for (const auto &cell : cells) {
            const auto row = [&](const char *what, const QString &text) {
                QTest::newRow(QByteArray(cell.name) + ' ' + what)
                    << cell.code << QString::fromLatin1(cell.good) << text << QString::fromLatin1(cell.message);
            };
            row("past its field", QString::fromLatin1(cell.pastField));
            row("letters", QStringLiteral("abc"));
            row("digits and letters", QStringLiteral("12a"));
            row("fraction", QStringLiteral("7.5"));
            // For ranking points the negative text is the refused upper value with its sign
            // turned; the other cells use -1.
            row("negative", cell.code == zcRankPoints ? QStringLiteral("-100000") : QStringLiteral("-1"));
        }
    }
    void badNumbersAreRefused()
    {
        QFETCH(int, code);
        QFETCH(QString, good);
        QFETCH(QString, text);
        QFETCH(QString, message);
        build(1);
        const qint32 h21 = m_fx->AddClass(QStringLiteral("H21"), 0);
        const qint32 a = m_fx->AddCompetitor(QStringLiteral("Anna"));
        m_fx->AddRun(a, h21);
        // Blanks around a good number have to be accepted and dropped. The store also gives the
        // field a value that the refused text could wrongly overwrite.
        Store(code, Row(a), QLatin1Char(' ') + good + QLatin1Char(' '));
        QCOMPARE(ZavCellText(code, Row(a)), good);
        {
            // The recorder lives in its own block so that it catches the boxes of the bad store
            // alone. The size is compared first because a failure returns from the test before
            // shown[0] is touched.
            test::MessageRecorder boxes;
            Store(code, Row(a), text);
            QCOMPARE(boxes.shown.size(), size_t(1));
            QCOMPARE(boxes.shown[0].type, mtError);
            QVERIFY2(boxes.shown[0].text.startsWith(message), qPrintable(boxes.shown[0].text));
        }
        QCOMPARE(ZavCellText(code, Row(a)), good);
        Store(code, Row(a), QString());
        QCOMPARE(ZavCellText(code, Row(a)), code == zcCardUse ? QStringLiteral("0") : QString());
    }

    // Follows an edit made in one stage into the competitor's runs in the others. Whether a
    // question comes up depends on the field and on what the other stage already holds, so the
    // queued answers and the expected messages have to match stage by stage.
    void otherStages()
    {
        build(3);
        const qint32 h21 = m_fx->AddClass(QStringLiteral("H21"), 0);
        const qint32 d21 = m_fx->AddClass(QStringLiteral("D21"), 0);
        const qint32 a = m_fx->AddCompetitor(QStringLiteral("Anna"));
        // The last argument of AddRun is the stage.
        m_fx->AddRun(a, h21, 0, 0, 0, 1);
        m_fx->AddRun(a, 0, 0, 0, 0, 2); // stage 2 without class, stage 3 without run

        // Class on stage 1: silent where there is no class, a new run in
        // stage 3 that is asked about too.
        m_fx->Answers = {mrNo};
        // Stage 2 has a run with class 0 and takes D21 without a question. Stage 3 has no run, so
        // it is asked about; despite the No, a run with D21 exists there afterwards.
        Store(zcClass, Row(a, 1), QStringLiteral("D21"));
        QCOMPARE(m_fx->Messages, QStringList{QStringLiteral("Change class for 3 stage too?")});
        QCOMPARE(RunField32(a, 1, R::ClassId), d21);
        QCOMPARE(RunField32(a, 2, R::ClassId), d21);
        QCOMPARE(RunField32(a, 3, R::ClassId), d21); // made with the edit's class
        m_fx->Messages.clear();

        // Class on stage 2: asks for stages whose run has a class.
        CurrentStage = 2;
        // Yes belongs to stage 1, which moves to H21, and No to stage 3, which keeps D21.
        m_fx->Answers = {mrYes, mrNo};
        Store(zcClass, Row(a, 2), QStringLiteral("H21"));
        QCOMPARE(m_fx->Messages, (QStringList{QStringLiteral("Change class for 1 stage too?"),
                                              QStringLiteral("Change class for 3 stage too?")}));
        QCOMPARE(RunField32(a, 1, R::ClassId), h21);
        QCOMPARE(RunField32(a, 3, R::ClassId), d21);
        m_fx->Messages.clear();

        // Card on stage 1: silent where no card, asked where one is.
        CurrentStage = 1;
        // Loading, changing RunBuf and writing in place have to follow each other directly,
        // because the write goes to the run loaded last. Stage 3 then holds card 777 while stage 2
        // has none, which gives one asked and one silent case.
        ReadDataBackCasEtaZav(3, a);
        SetI32(RunBuf, R::CardNo, 777);
        WriteRecordInPlace(rkRun);
        m_fx->Answers = {mrNo};
        Store(zcCard, Row(a, 1), QStringLiteral("123456"));
        QCOMPARE(m_fx->Messages, QStringList{QStringLiteral("Change e-card No for 3 stage too?")});
        QCOMPARE(RunField32(a, 1, R::CardNo), 123456);
        QCOMPARE(RunField32(a, 2, R::CardNo), 123456);
        QCOMPARE(RunField32(a, 3, R::CardNo), 777);
        m_fx->Messages.clear();

        // Wild card: silent into existing runs, asked where one is made.
        const qint32 b = m_fx->AddCompetitor(QStringLiteral("Bert"));
        m_fx->AddRun(b, h21, 0, 0, 0, 1);
        m_fx->AddRun(b, h21, 0, 0, 0, 2);
        m_fx->Answers = {mrYes};
        // Bert has runs in stages 1 and 2 only. Stage 2 takes the 2 silently; stage 3 raises the
        // question, and the Yes creates its run with the same wild card.
        Store(zcWildCard, Row(b, 1), QStringLiteral("2"));
        QCOMPARE(m_fx->Messages, QStringList{QStringLiteral("Change wild card for 3 stage too?")});
        for (int s = 1; s <= 3; ++s)
            QCOMPARE(RunField32(b, s, R::WildCard), 2);
    }

    // A card edit on a relay leg must stay on that leg. Spreading it to other stages, as
    // individual runs do, would create individual runs for someone who only runs in a team.
    void relayLegMakesNoIndividualRuns()
    {
        build(3);
        const qint32 relay = m_fx->AddClass(QStringLiteral("R"), 0);
        const qint32 team = m_fx->AddTeam(relay, 2);
        const qint32 a = m_fx->AddCompetitor(QStringLiteral("Anna"));
        m_fx->AddRun(a, relay, team, 1, 0, 2);
        CurrentStage = 2;
        // Team and leg have to be part of the key; Row(a, 2) would name an individual run that
        // does not exist.
        Store(zcCard, Row(a, 2, team, 1), QStringLiteral("4242"));
        QCOMPARE(RunField32(a, 2, R::CardNo), -1); // no individual run there
        // Finds the leg by stage, team, leg and competitor and leaves it in RunBuf, where the next
        // line reads the card.
        QVERIFY(LoadRunByParts(2, team, 1, a));
        QCOMPARE(GetI32(RunBuf, R::CardNo), 4242);
        QVERIFY(!ReadDataBackCasEtaZav(1, a));
        QVERIFY(!ReadDataBackCasEtaZav(3, a));
        QVERIFY(m_fx->Messages.isEmpty());
    }

    // Follows the money in the club totals: an entry of 150, then a lent card for 30, then a
    // change of club that has to take both amounts and both counts along.
    void fees()
    {
        build(1);
        SetU8(EventBuf, EventField::TimeFeeType, 2);
        SetFloat(EventBuf, EventField::CardRentFee, 30);
        const qint32 h21 = m_fx->AddClass(QStringLiteral("H21"), 0);
        m_fx->EditClass(h21, [](quint8 *cls) { SetFloat(cls, ClassField::Fee(2, 1), 150); });
        const qint32 oldClub = m_fx->AddClub(QStringLiteral("OLD"), QString());
        const qint32 newClub = m_fx->AddClub(QStringLiteral("NEW"), QString());
        // Uses the program's own AddCompetitor, not the fixture's, because this one charges the
        // entry to the club. The old club therefore starts with 150 before any cell is edited.
        const qint32 a = vesk::AddCompetitor(0, 0, oldClub, QStringLiteral("Anna"), 2, h21);
        QCOMPARE(ClubDouble(oldClub, ClubField::EntryFee), 150.0);

        Store(zcLent, Row(a), QStringLiteral("1"));
        QCOMPARE(ClubDouble(oldClub, ClubField::CardFee), 30.0);
        // 150 for the entry plus 30 for the card.
        QCOMPARE(ClubDouble(oldClub, ClubField::Payment), 180.0);
        // Reads the old club, still in ClubBuf from the ClubDouble call above.
        QCOMPARE(int(GetU16(ClubBuf, ClubField::CardCount)), 1);

        Store(zcClub, Row(a), QStringLiteral("NEW"));
        QCOMPARE(CurrentClubId, newClub);
        // ClubBuf holds one club at a time, so the old club is checked in full before the new one
        // is loaded over it. Nothing may remain on the old club, or the entry would be charged
        // twice.
        LoadRecord(rkClub, oldClub);
        QCOMPARE(tablesupport::GetDouble(ClubBuf, ClubField::EntryFee), 0.0);
        QCOMPARE(tablesupport::GetDouble(ClubBuf, ClubField::CardFee), 0.0);
        QCOMPARE(GetI32(ClubBuf, ClubField::EntryCount), 0);
        QCOMPARE(int(GetU16(ClubBuf, ClubField::CardCount)), 0);
        LoadRecord(rkClub, newClub);
        QCOMPARE(tablesupport::GetDouble(ClubBuf, ClubField::EntryFee), 150.0);
        QCOMPARE(tablesupport::GetDouble(ClubBuf, ClubField::CardFee), 30.0);
        QCOMPARE(GetI32(ClubBuf, ClubField::EntryCount), 1);
        QCOMPARE(int(GetU16(ClubBuf, ClubField::CardCount)), 1);
    }

    // A cell edit can fill the rest of the row from the person archive. The archive is replaced by
    // lambdas, so the test decides what is found and sees what was searched for.
    void archiveCompletion()
    {
        build(1);
        const qint32 club = m_fx->AddClub(QStringLiteral("ABC"), QString());
        const qint32 a = m_fx->AddCompetitor(QString());
        m_fx->Edit(rkCompetitor, a, [&](quint8 *p) { SetU16(p, P::ClubId, quint16(club)); });
        m_fx->AddRun(a, 0);
        QStringList asked;
        // The value for the second field comes last, after the person to fill. Each call adds two
        // texts to asked, so the comparison with exactly two texts also proves that a single
        // search took place.
        EntriesPorts.FindPersonInArchive = [&](const QString &f1, const QString &f2, const QString &v1,
                                      TPersonArchiveRecord &person, const QString &v2) {
            asked << f1 + "=" + v1 << f2 + "=" + v2;
            person.fullName = QStringLiteral("Anna Archive");
            person.licence = QStringLiteral("A");
            person.rankingNumber = 12;
            // The fraction is there to show that the cell displays whole points, "1234".
            person.rankingKoef = 1234.4;
            person.eCard = 505050;
            return true;
        };
        Store(zcNatCode, Row(a), QStringLiteral("ABC9001"));
        QCOMPARE(asked, (QStringList{"clubShort=ABC", "nationalCode=ABC9001"}));
        QCOMPARE(ZavCellText(zcName, Row(a)), QStringLiteral("Anna Archive"));
        QCOMPARE(ZavCellText(zcLic, Row(a)), QStringLiteral("A"));
        QCOMPARE(ZavCellText(zcRanking, Row(a)), QStringLiteral("12"));
        QCOMPARE(ZavCellText(zcRankPoints, Row(a)), QStringLiteral("1234"));
        QCOMPARE(ZavCellText(zcCard, Row(a)), QStringLiteral("505050"));

        // By card on a vacant row, with the search by e-card set.
        VeskConfig.DBSearchType = 1;
        const qint32 v = m_fx->AddCompetitor(QStringLiteral("Vakant"));
        m_fx->AddRun(v, 0);
        // Answers to one card number only, so a filled row proves that the search used both the
        // right field and the typed value.
        EntriesPorts.FindPersonInArchiveByField = [&](const QString &field, const QString &value, TPersonArchiveRecord &person) {
            if (field != QLatin1String("eCard") || value != QLatin1String("8000"))
                return false;
            person.fullName = QStringLiteral("Carl Card");
            person.nationalCode = QStringLiteral("ABC7001");
            person.clubShort = QStringLiteral("ABC");
            return true;
        };
        Store(zcCard, Row(v), QStringLiteral("8000"));
        QCOMPARE(ZavCellText(zcName, Row(v)), QStringLiteral("Carl Card"));
        QCOMPARE(ZavCellText(zcNatCode, Row(v)), QStringLiteral("ABC7001"));
        QCOMPARE(ZavCellText(zcClub, Row(v)), QStringLiteral("ABC"));
        // The lambda does not touch eCard in the person it returns, so the typed number has to
        // survive the filling of the row.
        QCOMPARE(ZavCellText(zcCard, Row(v)), QStringLiteral("8000"));
    }

    void rowsSortFilterCount_data() { bothSettings(); }
    // Checks the row keys and the competitor count together, because LoadZavRowKeys returns the
    // keys and writes the count into the editor state.
    void rowsSortFilterCount()
    {
        QFETCH(bool, tables);
        build(1, tables);
        const qint32 h21 = m_fx->AddClass(QStringLiteral("H21"), 0);
        const qint32 d21 = m_fx->AddClass(QStringLiteral("D21"), 0);
        // Long names put pressure on the key layout: a key has RowKeyWidth characters however long
        // the name is, and the run key must still be readable from it.
        const qint32 a = m_fx->AddCompetitor(QStringLiteral("Zuzana Long-Double-Barrelled"));
        m_fx->AddRun(a, h21);
        const qint32 b = m_fx->AddCompetitor(QStringLiteral("Adam Also-A-Very-Long-Name"));
        m_fx->AddRun(b, d21);
        const qint32 v = m_fx->AddCompetitor(QStringLiteral("Vakant"));
        m_fx->AddRun(v, h21);
        const qint32 team = m_fx->AddTeam(h21);
        m_fx->AddRun(m_fx->AddCompetitor(QStringLiteral("Relay")), h21, team, 1);

        TZavEditorState editor;
        editor.Sort = 3;
        QStringList keys = LoadZavRowKeys(false, editor);
        // There are four runs, but the relay leg does not belong to the individual grid. By name
        // the order is Adam, Vakant, Zuzana.
        QCOMPARE(keys.size(), 3);
        for (const QString &key : keys)
            QCOMPARE(key.size(), RowKeyWidth);
        QCOMPARE(RowRunKey(keys[0]), RunKey(1, 0, 0, b));
        QCOMPARE(RowRunKey(keys[2]), RunKey(1, 0, 0, a));
        QCOMPARE(editor.CompetitorCount, 2); // the vacant place is not counted

        editor.Filter = zfClass;
        editor.FilterClass = QStringLiteral("H21");
        editor.Sort = 0;
        keys = LoadZavRowKeys(false, editor);
        // H21 has Zuzana and the vacant place; the team member is in the same class but appears
        // only when relay rows are asked for.
        QCOMPARE(keys.size(), 2);
        QCOMPARE(editor.CompetitorCount, 0); // sort 0 outside the Registration tab counts nothing
        QCOMPARE(LoadZavRowKeys(true, editor).size(), 1);

        // On the Registration tab a vacant place that gets a name counts.
        editor = TZavEditorState{};
        // The state was replaced just before, so the H21 filter no longer applies and the count
        // covers both classes.
        editor.RegistrationTab = true;
        LoadZavRowKeys(false, editor);
        QCOMPARE(editor.CompetitorCount, 2);
        int refreshed = 0;
        editor.RefreshClassLabels = [&] { ++refreshed; };
        // Passing the editor lets a store adjust the count without loading the rows again. Writing
        // "Vakant" over itself changes nothing; "Cyril" turns the place into a third competitor,
        // and the labels are refreshed once over both stores.
        Store(zcName, Row(v), QStringLiteral("Vakant"), &editor);
        QCOMPARE(editor.CompetitorCount, 2);
        Store(zcName, Row(v), QStringLiteral("Cyril"), &editor);
        QCOMPARE(editor.CompetitorCount, 3);
        QCOMPARE(refreshed, 1);
    }

    // The rows stand as a case-insensitive compare of their keys orders
    // them, accented and mixed-case names among them.
    void rowsInCaseInsensitiveOrder_data() { bothSettings(); }
    void rowsInCaseInsensitiveOrder()
    {
        QFETCH(bool, tables);
        build(1, tables);
        const qint32 h21 = m_fx->AddClass(QStringLiteral("H21"), 0);
        for (const char *name : {"adam", "ADAM", "Ádám", "čapek", "Čapek", "Cyril", "Straße", "STRASSE", "émile",
                                 "Émile", "Žofie", "zofie", "Zuzana", "[Tom]", "_tom"})
            m_fx->AddRun(m_fx->AddCompetitor(QString::fromUtf8(name)), h21);
        TZavEditorState editor;
        editor.Sort = 3;
        const QStringList keys = LoadZavRowKeys(false, editor);
        QCOMPARE(keys.size(), 15);
        QStringList expected = keys;
        // A stable sort leaves keys that compare equal in the order they were loaded, so a tie
        // cannot fail the test. Qt folds single characters, so "Straße" and "STRASSE" are
        // different texts here.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        QCOMPARE(keys, expected);
        // The characters [ and _ lie between Z and a in the code table. Folding to lower case puts
        // them before the letters, folding to upper case would put them after; this line pins the
        // first.
        QVERIFY(keys.first().startsWith(QStringLiteral("[Tom]")) || keys.first().startsWith(QStringLiteral("_tom")));
    }

    // In the event's tables the rows are read field by field, not record by
    // record: every sort, filter and grid gives the keys, order and count
    // that the record layer gives (a write batch reads through it).
    void rowsFromTablesAsFromRecords()
    {
        build(2, true);
        const qint32 h21 = m_fx->AddClass(QStringLiteral("H21"), 0);
        // Differs from H21 in case alone, which a case-insensitive order cannot tell apart.
        const qint32 h21Lower = m_fx->AddClass(QStringLiteral("h21"), 0);
        const qint32 d21 = m_fx->AddClass(QStringLiteral("D21"), 0);
        // Gives the group filter "2" used below a class to find.
        m_fx->EditClass(d21, [](quint8 *c) { c[ClassField::ClassGroup] = 2; });
        const qint32 abc = m_fx->AddClub(QStringLiteral("ABC"), QStringLiteral("Alpha"));
        const qint32 xyz = m_fx->AddClub(QStringLiteral("xyz"), QStringLiteral("Omega"));
        struct TPerson {
            const char *name;
            qint32 club;
            const char *natCode;
            int licence, ranking, card;
            double start;
        };
        // The values are chosen at the edges: equal names, codes and classes that differ in case,
        // a ranking of 65535, negative licence and card numbers, a large card number, empty texts,
        // a letter outside the code page and texts longer than usual.
        const TPerson people[] = {
            {"adam", abc, "ABC9001", 0, 12, 500, 10.5},
            {"ADAM", xyz, "abc9001", 1, 12, 500, 10.5},
            {"Ádám Ωmega", abc, "Č1", 2, 3, 77, 11},
            {"Čapek", 0, "", 7, 0, 0, 0},
            {"čapek", abc, "x", -5, 65535, -3, 32767},
            {"Straße", xyz, "STRASSE", 3, 1, 2000000000, 9.99},
            {"Vakant", 0, "", 7, 0, 0, 0},
            {"A very long name that fills all the forty", abc, "LONGLONGLONG", 1, 7, 1, 1},
            {"", xyz, "", 0, 0, 0, 0},
        };
        QList<qint32> ids;
        for (const TPerson &p : people) {
            const qint32 id = m_fx->AddCompetitor(QString::fromUtf8(p.name));
            // True for the first person only, since ids grows at the end of the loop.
            if (ids.isEmpty()) {
                // A run another program wrote for a competitor ID beyond the
                // record's 16 bits: its key equals that of the run of "adam"
                // but in the case of its class, so that the order of the two
                // shows.
                db::TDbTable &runs = *KindTable(rkRun);
                // Posted before the run of "adam" is added, so it stands earlier in the table,
                // although "adam" is expected first among the loaded rows.
                runs.Append();
                runs.SetValue("StageNo", 1);
                // Cut to 16 bits, id + 65536 is id again: 65537 becomes 1.
                runs.SetValue("Id_Comp", id + 65536);
                runs.SetValue("Id_Categ", h21Lower);
                runs.SetValue("StartTime", 10.5);
                runs.SetValue("ChipNo", 500);
                runs.Post();
            }
            m_fx->Edit(rkCompetitor, id, [&](quint8 *c) {
                SetU16(c, P::ClubId, quint16(p.club));
                SetText(c, P::NatCode, 10, QString::fromUtf8(p.natCode));
                SetI32(c, P::Licence, p.licence);
                SetU16(c, P::Ranking, quint16(p.ranking));
            });
            // ids.size() is still the index of the current person here, so indexes 2, 5 and 8 go
            // to D21 and the rest to H21.
            const qint32 run = m_fx->AddRun(id, ids.size() % 3 == 2 ? d21 : h21);
            m_fx->Edit(rkRun, run, [&](quint8 *r) {
                SetI32(r, R::CardNo, p.card);
                tablesupport::SetTime(r, R::StartTime, p.start);
            });
            m_fx->AddRun(id, h21, 0, 0, 0, 2); // another stage
            ids << id;
        }
        m_fx->AddRun(4242, h21); // a run without a competitor
        const qint32 team = m_fx->AddTeam(h21);
        m_fx->AddRun(ids[0], h21, team, 1);
        m_fx->AddRun(ids[3], h21, team, 2);
        // A competitor deleted with its run left behind.
        const qint32 gone = m_fx->AddCompetitor(QStringLiteral("Gone"));
        m_fx->AddRun(gone, d21);
        // The load is verified because DeleteRecord would otherwise act on whatever competitor was
        // loaded before.
        QVERIFY(LoadRecord(rkCompetitor, gone));
        DeleteRecord(rkCompetitor);
        // Equal keys stand as the record layer reads their runs, here in the
        // order of the runs' main index, not in that of their row IDs.
        QVERIFY(LoadRowRun(Row(ids[0])));

        const auto load = [](bool relay, TZavEditorState &editor, bool throughRecords) {
            // With true the batch makes this load read through the record layer. It ends when the
            // lambda returns, so the next load is free to read the tables field by field again.
            TRecordWriteBatch batch(throughRecords);
            return LoadZavRowKeys(relay, editor);
        };
        // Counts the rows compared, because two empty lists are equal too; the check after the
        // loops ensures that the comparison had something to compare.
        int rows = 0;
        for (const bool relay : {false, true})
            for (int sort = 0; sort <= 7; ++sort)
                for (int filter = zfAll; filter <= zfClub; ++filter)
                    for (const bool registration : {false, true}) {
                        TZavEditorState editor;
                        editor.Sort = sort;
                        editor.Filter = filter;
                        // Lower case and a trailing blank, so that both ways of reading have to
                        // treat an untidy filter text alike.
                        editor.FilterClass = QStringLiteral("h21 ");
                        editor.FilterGroup = QStringLiteral("2");
                        editor.FilterClub = QStringLiteral("ABC");
                        editor.RegistrationTab = registration;
                        // Copied before the first load, because loading writes the count into the
                        // state it is given.
                        TZavEditorState byRecords = editor;
                        const QStringList keys = load(relay, editor, false);
                        const QString what = QStringLiteral("relay %1 sort %2 filter %3 registration %4")
                                                 .arg(relay).arg(sort).arg(filter).arg(registration);
                        const QStringList expected = load(relay, byRecords, true);
                        QVERIFY2(keys == expected, qPrintable(what + QStringLiteral(":\n") + keys.join(u'\n') +
                                                              QStringLiteral("\nnot\n") + expected.join(u'\n')));
                        QVERIFY2(editor.CompetitorCount == byRecords.CompetitorCount, qPrintable(what));
                        rows += int(keys.size());
                    }
        QVERIFY2(rows > 200, qPrintable(QString::number(rows)));
        // The two runs of equal keys by start: that of "adam" first.
        TZavEditorState editor;
        editor.Sort = 1;
        const QStringList keys = LoadZavRowKeys(false, editor);
        // A list search with a regular expression has to match the whole key, hence the ".*" at
        // the end.
        const qsizetype first = keys.indexOf(QRegularExpression(QStringLiteral("[hH]21 +10\\.50 .*")));
        QVERIFY(first >= 0 && first + 1 < keys.size());
        QCOMPARE(keys[first], ZavRowKey(QStringLiteral("H21            10.50"), RunKey(1, 0, 0, ids[0])));
        // The foreign run shows the run key of "adam" because its competitor ID is cut to 16 bits;
        // the class text is what tells the two apart.
        QCOMPARE(keys[first + 1], ZavRowKey(QStringLiteral("h21            10.50"), RunKey(1, 0, 0, ids[0])));
        // A character the code page lacks reads as the record holds it.
        editor.Sort = 3;
        QVERIFY(LoadZavRowKeys(false, editor).join(QString()).contains(QStringLiteral("Ádám ?mega")));
    }
};

// The moc output is included below because a class with Q_OBJECT that is defined in a .cpp file
// needs its generated code in the same file.
VESK_TEST(TestZavGridRules)
#include "tst_ZavGridRules.moc"
