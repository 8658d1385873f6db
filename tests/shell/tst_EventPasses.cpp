/*
 * Runs a series of event-wide operations (draws, reports, imports, card reading, start changes)
 * and compares a SHA-256 digest of each one's result with a stored digest. prepare() builds one
 * event from fixed numbers and packs it; reopen() then unpacks that copy before each pass, so no
 * pass builds on the records another one changed. A pass returns its own output, Rows() adds the
 * records as they stand afterwards, and both together are hashed. Much of the state is global:
 * record buffers, options, ports and the queue of prompt answers, so the test sets it before the
 * passes and a scope guard puts it back.
 */
#include "../datastore/EventFileFixture.h"
#include "EventGenerator.h"
#include "MessageRecorder.h"
#include "TestMain.h"
#include "archives/DataProvider.h"
#include "archives/PersonRecordConvertor.h"
#include "datastore/ClassRecord.h"
#include "datastore/CompetitionTables.h"
#include "datastore/EntryChecks.h"
#include "datastore/EventFile.h"
#include "datastore/EventRecord.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/EventFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "datastore/fields/EventReadoutFields.h"
#include "datastore/fields/EventStationFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/RunStartFields.h"
#include "entries/EntriesPorts.h"
#include "entries/EntryImport.h"
#include "entries/Registration.h"
#include "entries/ResultPasses.h"
#include "entries/StartDraw.h"
#include "entries/ZavGridRules.h"
#include "epunch/CardLog.h"
#include "results/CardReadout.h"
#include "results/ClassRankLists.h"
#include "epunch/ReadoutCommands.h"
#include "foundation/AppConfig.h"
#include "foundation/Folders.h"
#include "foundation/FoundationPorts.h"
#include "foundation/Prompts.h"
#include "foundation/ScopeGuard.h"
#include "foundation/TimeUtils.h"
#include "platform/CodePage.h"
#include "reports/ClassLists.h"
#include "reports/ClubLists.h"
#include "reports/NationalExports.h"
#include "reportcore/ReportCore.h"
#include "reports/ReportDriver.h"
#include "shell/MainEventAdmin.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTest>

#include <functional>
#include <map>

using namespace vesk;
using namespace vesk::test;

namespace {

namespace K = ClassField;
namespace R = RunField;

// Digests of what each pass gave on the generated event, as the code gave
// them before the passes were put into read passes and write batches:
// "<setting>/<pass> <sha256 of its output and the rows after it>".
QString GoldenFile() { return QStringLiteral(VESK_SOURCE_DIR "/tests/shell/data/EventPasses.sha256"); }

// A golden file that can't be opened gives an empty map, and the test then reports each pass as
// differing instead of stopping here. Lines that don't split into exactly two parts at spaces are
// skipped, and when a key occurs twice the later line wins.
std::map<QString, QByteArray> ReadGolden()
{
    std::map<QString, QByteArray> golden;
    QFile f(GoldenFile());
    if (!f.open(QIODevice::ReadOnly))
        return golden;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() == 2)
            golden[QString::fromLatin1(parts[0])] = parts[1];
    }
    return golden;
}

QByteArray Hex(const quint8 *bytes, int size) { return QByteArray(reinterpret_cast<const char *>(bytes), size).toHex(); }

// Every record of the kinds the passes write, in key order, with its number.
QByteArray Rows()
{
    // Classes are walked by record number, the other kinds through their index 1, so the order
    // does not depend on where a pass happened to put a record. The number of the kind and the
    // whole record buffer go into the text: a changed enum value or record layout changes the
    // digests even if the passes behave the same.
    QByteArray out;
    for (qint32 n = 1; n <= LastRecordNo(rkClass); ++n)
        if (LoadRecord(rkClass, n))
            out += "class " + QByteArray::number(n) + ' ' + Hex(ClassBuf, ClassBufSize) + '\n';
    for (TRecordKind kind : {rkClub, rkCompetitor, rkRun, rkSplit, rkPunch, rkFinishQueue, rkTeam}) {
        SelectIndex(kind, 1);
        for (qint32 n = FirstRecord(kind); n > 0; n = NextRecord(kind)) {
            ReadRecordInPlace(kind);
            // Deleted records stay out of the text, so the digest covers only the rows still in
            // use.
            if (IsRecordDeleted(kind))
                continue;
            out += QByteArray::number(kind) + ' ' + QByteArray::number(GetRecordId(kind)) + ' '
                + Hex(RecordBuffer(kind), RecordSizeOf(kind)) + '\n';
        }
    }
    return out;
}

QByteArray FileBytes(const QString &path)
{
    // The marker text keeps a file that was never written apart from one that was written empty;
    // the two would otherwise give the same digest.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no file)");
}

// The closing line break is added even for an empty list, which therefore gives a single line
// break. Joined outputs stay separated this way.
QByteArray Lines(const QStringList &lines) { return ToCodePage(lines.join(QLatin1Char('\n'))) + '\n'; }

QByteArray ListFile(const std::function<void(TReportKind)> &generator)
{
    // The same file name serves each list. That works because the lines are taken into memory
    // before the next list is made, so a pass can join several lists.
    return Lines(RunReportToFile(QStringLiteral("list.txt"), generator));
}

// The course codes of the run in RunBuf, by its class.
QList<int> CodesOfRun()
{
    // Goes from the run to its class, from there to the class's first course, and collects the
    // first code at each position. Positions count from 1. A class or course that can't be loaded
    // gives an empty list, and prepare() then writes a readout without punches. CourseBuf is left
    // holding the course that was loaded.
    QList<int> codes;
    const TKeepBuffer keepClass(rkClass);
    if (!LoadRecord(rkClass, GetU16(RunBuf, R::ClassId)))
        return codes;
    const int course = GetI16(ClassBuf, K::CourseId(1));
    if (course <= 0 || !LoadRecord(rkCourse, course))
        return codes;
    for (int p = 1; p <= GetI16(CourseBuf, CourseField::Positions); ++p)
        codes << GetU16(CourseBuf, CourseField::Code(p, 1));
    return codes;
}

} // namespace

// Each pass over the whole event, run on the same generated event in both
// table settings, leaves the rows and writes the lists it did before.
class TestEventPasses : public QObject {
    Q_OBJECT

    std::unique_ptr<EventFixture> m_event;
    // Answers for the prompts a pass will raise, in the order they are asked. The answerer set in
    // the test takes them from the front and returns false once the list is empty.
    QStringList m_inputs;

    void reopen()
    {
        // The open files must be closed before the packed event is unpacked over them, and
        // indexing comes last because it needs the opened tables. Stage and report options are
        // globals that a pass may change, as the club list does, so they are reset here too.
        CloseAllIndexFiles();
        CloseFiles();
        QVERIFY(UnpackFiles(m_event->base, false));
        QVERIFY(OpenEventData());
        QVERIFY(LoadRecord(rkEvent, 1));
        IndexAll();
        CurrentStage = 1;
        ReportOptions = TReportOptions();
    }

    // The generated event, given start settings for every draw method, a
    // second stage for a third of the competitors, rented cards and bibs
    // that must not be given, saved.
    void prepare(bool dbTables)
    {
        m_event = std::make_unique<EventFixture>(dbTables);
        // The data folder lies inside the fixture's own folder, so the bib and rental lists
        // written below are the ones in use rather than those of an installation. The scope guard
        // in the test resets AppConfig afterwards.
        AppConfig.DataFolder = m_event->folders.root() + QStringLiteral("/data");
        QDir().mkpath(AppConfig.DataFolder);
        m_event->folders.writeFile(QStringLiteral("data/MissingBibs.txt"), "105-107\r\n310\r\n");
        m_event->folders.writeFile(QStringLiteral("data/rental_cards.txt"), "2100003\r\n2100010\r\n2100044\r\n2100101\r\n");
        // These counts are repeated as plain numbers elsewhere: 150 competitors in the two loops
        // below and 9 classes in the rank list pass. Change them together. Any change to these
        // options also changes the generated event and with it the digests.
        TEventGenOptions options;
        options.Competitors = 150;
        options.Classes = 9;
        options.Clubs = 12;
        options.MinControls = 4;
        options.MaxControls = 8;
        options.Finished = 0.85;
        options.DbTables = dbTables;
        GenerateEvent(m_event->base, options);
        EventBasePath = m_event->base;
        AssignEventFiles();
        reopen();

        SetStageCount(2);
        EventBuf[EventField::ReadoutPort1] = 1;
        EventBuf[EventField::ReadFinishFromCard] = 1;
        RewindRecords(rkEvent);
        WriteRecord(rkEvent);
        // The values derive from the class number so that classes differ in a repeatable way.
        // Class 5 gets first start 65, interval 1, numbers from 500 and 550 for the two stages, 2
        // vacants and vacant placing 2; class 3 gets interval 2, no vacants and placing 4.
        for (qint32 n = 1; n <= LastRecordNo(rkClass); ++n) {
            QVERIFY(LoadRecordInPlace(rkClass, n));
            SetU16(ClassBuf, K::StageSet, 3);
            SetI16(ClassBuf, K::CourseId(2), GetI16(ClassBuf, K::CourseId(1)));
            ClassBuf[K::DrawMethod(1)] = quint8(n);
            SetReal(ClassBuf, K::FirstStart(1), 60 + n);
            SetReal(ClassBuf, K::StartInterval(1), n % 3 ? 1 : 2);
            SetU16(ClassBuf, K::FirstStartNo(1), quint16(100 * n));
            SetU16(ClassBuf, K::FirstStartNo(2), quint16(100 * n + 50));
            SetU16(ClassBuf, K::VacantCount, quint16(n % 3));
            SetU16(ClassBuf, K::VacantPlacing, quint16(n % 4 + 1));
            WriteRecordInPlace(rkClass);
        }
        for (qint32 c = 1; c <= 150; ++c) {
            QVERIFY(LoadRunByParts(1, 0, 0, c));
            // The two requests can't collide, since the first number divisible by both 17 and 19
            // is 323. Competitor 34 gets 1, competitor 38 gets 2, and those divisible by neither
            // get 0.
            SetI32(RunBuf, R::StartReq, c % 17 == 0 ? 1 : c % 19 == 0 ? 2 : 0);
            RunBuf[R::StartGroup] = quint8(c % 3 + 1);
            RunBuf[R::CardLent] = c % 11 == 0 ? 1 : 0;
            WriteRecordInPlace(rkRun);
            if (c % 3 != 0)
                continue;
            // The class must be read before the buffer is cleared: the second-stage run is built
            // in the same RunBuf that still holds the first-stage run.
            const int classId = GetU16(RunBuf, R::ClassId);
            ClearRunRecord();
            SetU16(RunBuf, R::Stage, 2);
            SetU16(RunBuf, R::CompetitorId, quint16(c));
            SetU16(RunBuf, R::ClassId, quint16(classId));
            RunBuf[R::Runs] = 1;
            // Start times repeat after 40 competitors: number 39 gets 69, number 42 gets 32. The
            // card numbers below do not repeat, as each contains the competitor's number.
            tablesupport::SetTime(RunBuf, R::StartTime, 30 + c % 40);
            SetI32(RunBuf, R::CardNo, 3100000 + c);
            AppendRecord(rkRun);
        }
        // Cards of the runs that did not finish, read at the finish.
        QByteArray log;
        for (qint32 c = 1; c <= 150; ++c) {
            QVERIFY(LoadRunByParts(1, 0, 0, c));
            // Run times below 32000 minutes belong to runs that already have a time; the higher
            // values mark those without one, and only these get a card in the log.
            if (ReadPackedTime(RunBuf, R::RunTime).Minutes < 32000)
                continue;
            TCardReadout r;
            InitReadoutRecord(r);
            r.CardNo = GetI32(RunBuf, R::CardNo);
            r.HourMode = 24;
            r.StartClock = TClockTime{10, 0, 0, 0};
            r.FinishClock = TClockTime{10, quint8(40 + c % 19), 0, 0};
            const QList<int> codes = CodesOfRun();
            r.PunchCount = int(codes.size());
            // Punches are stored from index 1, while the code list starts at 0. Each control comes
            // three minutes after the one before: competitor 25 punches the third at 10:12:25 and
            // finishes at 10:46:00. Even with eight codes the last punch falls no later than
            // minute 27, well before the earliest finish at 10:40.
            for (int i = 0; i < codes.size(); ++i) {
                r.Punches[size_t(i + 1)].Code = codes[i];
                r.PunchClocks[size_t(i + 1)] = TClockTime{10, quint8(5 + 3 * i + c % 2), quint8(c % 60), 0};
            }
            log += CardLogLineBytes(r, sysSportIdent, QDateTime(QDate(2026, 5, 1), QTime(12, 0, 0)));
        }
        m_event->folders.writeFile(QStringLiteral("cardlog"), log);
        // QFile::copy does not overwrite, so a log already at the target would make the copy fail.
        QFile::remove(GetCardLogFileName(1, 1, true, true));
        QVERIFY(QFile::copy(m_event->folders.root() + QStringLiteral("/cardlog"), GetCardLogFileName(1, 1, true, true)));
        // Has to come after all the changes above: reopen() unpacks this saved state, and anything
        // written later would be lost at the first pass.
        PackEventFiles(m_event->base);
    }

    // The passes, each on the event as it was saved.
    std::vector<std::pair<QString, std::function<QByteArray()>>> passes()
    {
        // The value goes into both the class and the club filter, and the filter kind decides
        // which one counts. The passes capture this helper by copy, because they run after
        // passes() has returned and its locals are gone.
        const auto editorRows = [](int sort, int filter, const QString &value) {
            TZavEditorState editor;
            editor.Sort = sort;
            editor.Filter = filter;
            editor.FilterClass = editor.FilterClub = value;
            return LoadZavRowKeys(false, editor);
        };
        return {
            {QStringLiteral("draw-all"),
             [=] {
                 // Both the row list and the protocol are returned, so a change in the order of
                 // the rows shows up as well as a change in the text.
                 QStringList rows = editorRows(1, zfClass, QStringLiteral("D12"));
                 QStringList protocol;
                 TDrawEditor editor;
                 editor.SplitClubs = 2;
                 DrawAllClasses(rows, editor, false, true, protocol, true);
                 return Lines(rows) + Lines(protocol);
             }},
            {QStringLiteral("draw-class-swap-numbers"),
             [=] {
                 QStringList rows = editorRows(3, zfClass, QStringLiteral("H10"));
                 QStringList protocol;
                 DrawClass(rows, TDrawEditor(), true, true, protocol);
                 const qint32 club = SwapRunStarts(rows, 2, 5);
                 QList<qint64> keys;
                 for (const QString &row : std::as_const(rows))
                     keys << RowRunKey(row);
                 // Numbers are given in reversed list order, which differs from the order the draw
                 // left. After the reversal the first four keys are the last four rows of the
                 // list, and those are the runs moved below.
                 std::reverse(keys.begin(), keys.end());
                 SetClassNumbers(keys, FindClassByName(QStringLiteral("H10")));
                 MoveRunStarts(keys.mid(0, 4), 3);
                 return Lines(rows) + Lines(protocol) + QByteArray::number(club) + '\n';
             }},
            {QStringLiteral("row-loading"),
             [=] {
                 // Covers four pairs of sort and filter: the whole event under sorts 3 and 5, one
                 // class under sort 1 and one club under sort 2.
                 return Lines(editorRows(3, zfAll, QString())) + Lines(editorRows(1, zfClass, QStringLiteral("H14")))
                     + Lines(editorRows(2, zfClub, QStringLiteral("PGP"))) + Lines(editorRows(5, zfAll, QString()));
             }},
            {QStringLiteral("rank-lists"),
             [] {
                 // The lists must be built first, since the place, leader and best split queries
                 // below read from them. Place and count start at 0 for each run, so no value
                 // carries over from the run before.
                 BuildClassRankLists();
                 QByteArray out;
                 ForEachRecord(rkRun, [&](qint32) {
                     int place = 0, count = 0;
                     GetPlaceInClass(GetU16(RunBuf, R::ClassId), GetU16(RunBuf, R::CompetitorId), place, count);
                     out += QByteArray::number(GetU16(RunBuf, R::CompetitorId)) + ' ' + QByteArray::number(place) + '/'
                         + QByteArray::number(count) + '\n';
                     return true;
                 });
                 for (int c = 1; c <= 9; ++c)
                     out += ClassLeadersText(c, 3).toLatin1() + ' ' + QByteArray::number(ClassBestSplit(c, 2)) + '\n';
                 return out;
             }},
            {QStringLiteral("places-and-stages"),
             [] {
                 // Nothing is returned here, so the digest rests on the rows alone. The card log,
                 // start group and move passes work the same way.
                 CalculatePlaces();
                 CalculateStages(1, 2, 0);
                 return QByteArray();
             }},
            {QStringLiteral("club-list"),
             [] {
                 ReportOptions.ClubCardsAllStages = true;
                 QStringList clubs = GetClassList(2, 1, 0);
                 return ListFile([&](TReportKind k) { ClubStartListReport(k, 1, clubs, false); });
             }},
            {QStringLiteral("starter-and-ecard-lists"),
             [] {
                 return ListFile([](TReportKind k) { StarterStartListReport(k, 0); })
                     + ListFile([](TReportKind k) { ECardStartListReport(k); });
             }},
            {QStringLiteral("class-lists"),
             [] {
                 QStringList one{QStringLiteral("D14")};
                 QStringList all = GetClassList(1, 0, 0);
                 return ListFile([&](TReportKind k) { ClassListReport(k, 0, 1, 0, one, false); })
                     + ListFile([&](TReportKind k) { ClassListReport(k, 0, 0, 0, one, false); })
                     + ListFile([&](TReportKind k) { ClassListReport(k, 0, 1, 0, all, false); })
                     + ListFile([&](TReportKind k) { ClassListReport(k, 1, 0, 0, all, false); });
             }},
            {QStringLiteral("czech-export"),
             [] {
                 return ListFile([](TReportKind k) { ExportResultsCzech(k, 0, {}); });
             }},
            {QStringLiteral("archive-import-export"),
             [this] {
                 QByteArray csv;
                 // The eight columns stand in the order of the field names given below. Row 3
                 // reads Příjmení3, Jméno3, NEW, Klub NEW, CZE, H21, N3, 4100003. Two clubs and
                 // two classes alternate at different steps, so they occur in all combinations.
                 for (int i = 0; i < 40; ++i)
                     csv += ToCodePage(QStringLiteral("Příjmení%1;Jméno%2;%3;Klub %3;CZE;%4;N%5;%6\r\n")
                                           .arg(i)
                                           .arg(i % 7)
                                           .arg(i % 3 ? QStringLiteral("PGP") : QStringLiteral("NEW"))
                                           .arg(i % 2 ? QStringLiteral("H21") : QStringLiteral("D12"))
                                           .arg(i)
                                           .arg(4100000 + i));
                 const QString archive = m_event->folders.writeFile(QStringLiteral("persons.csv"), csv);
                 auto definition = std::make_unique<ArchiveDefinition>();
                 definition->FileFormat = ffDelimited;
                 definition->Delimiter = QLatin1Char(';');
                 for (const char *c : {"lastName", "firstName", "clubShort", "clubName", "countryShort", "className",
                                       "nationalCode", "eCard"})
                     definition->FieldList.push_back({QString::fromLatin1(c), 0, 0});
                 // The definition is moved into the provider and the local pointer is empty from
                 // here on, which is why both convertors take it from the provider.
                 auto provider = CreateDataProviderFor(std::move(definition));
                 PersonRecordConvertor in(provider->Definition(), false);
                 provider->ProcessAll(archive, &in, smImport);
                 std::vector<qint64> keys;
                 // The keys run 1, 4, 7 up to 199 and so reach past the 150 generated competitors.
                 // The export follows the import in the same pass and therefore works on the event
                 // with the imported records.
                 for (qint32 c = 1; c <= 200; c += 3)
                     keys.push_back(RunKey(1, 0, 0, c));
                 const QString exported = m_event->folders.root() + QStringLiteral("/export.csv");
                 PersonRecordConvertor out(provider->Definition(), true);
                 provider->ExportRecords(rkRun, keys, exported, &out);
                 return FileBytes(exported);
             }},
            {QStringLiteral("entry-import"),
             [this] {
                 QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EntryList>\n";
                 // Entry 4 has id E4, club XYZ, card 5100004 and class H16. The id and family name
                 // contain the index, so the 30 persons are distinct, while they share two clubs
                 // and two classes.
                 for (int i = 0; i < 30; ++i)
                     xml += QStringLiteral("<PersonEntry><Person><Id>E%1</Id><Name><Family>Dvořák%1</Family><Given>Jiří</Given>"
                                           "</Name></Person><Organisation><Id>%2</Id><Name>Klub %2</Name>"
                                           "<Country code=\"CZE\">Czechia</Country></Organisation>"
                                           "<ControlCard>%3</ControlCard><Class><Name>%4</Name></Class></PersonEntry>\n")
                                .arg(i)
                                .arg(i % 4 ? QStringLiteral("ABM") : QStringLiteral("XYZ"))
                                .arg(5100000 + i)
                                .arg(i % 3 ? QStringLiteral("H16") : QStringLiteral("D35"))
                                .toUtf8();
                 xml += "</EntryList>\n";
                 const QString file = m_event->folders.writeFile(QStringLiteral("entries.xml"), xml);
                 // Only the count of imported entries is returned; what was stored for them is
                 // covered by the rows.
                 return QByteArray::number(ImportIofXmlEntries(file).Imported) + '\n';
             }},
            {QStringLiteral("relay-teams"),
             [] {
                 QStringList added;
                 QByteArray out;
                 // The three teams get the argument pairs 1 and 2, 2 and 3, 3 and 4. The rows
                 // reported through the callback are collected across all three calls and follow
                 // the returned numbers in the output.
                 for (int i = 0; i < 3; ++i)
                     out += QByteArray::number(CreateTeamWithMembers(i + 1, 2 + i, QStringLiteral("Tým %1").arg(i), true,
                                                                     15, 35, [&](const QString &row) { added << row; }))
                         + '\n';
                 return out + Lines(added);
             }},
            {QStringLiteral("card-log"),
             [this] {
                 m_inputs = {QStringLiteral("1")};
                 ReadAllFromCardLog();
                 return QByteArray();
             }},
            {QStringLiteral("start-groups"),
             [this] {
                 AssignStartGroupsByClub();
                 // The answer is queued only after the groups have been assigned, so it is there
                 // for the rotation alone.
                 m_inputs = {QStringLiteral("2")};
                 RotateStartGroups();
                 return QByteArray();
             }},
            {QStringLiteral("move-starts-and-punches"),
             [this] {
                 // Both calls draw on this one list in turn. If the first asked one question more
                 // or fewer, the second would get shifted answers, so the order and number of
                 // prompts matter here.
                 m_inputs = {QStringLiteral("1.42"), QStringLiteral("50"), QStringLiteral("0.30"),
                             QStringLiteral("31,35,40"), QStringLiteral("0")};
                 MoveStartTimes();
                 MovePunchTimes();
                 return QByteArray();
             }},
            {QStringLiteral("rental-cards"),
             [] {
                 return QByteArray::number(MarkRentalCards()) + '\n';
             }},
        };
    }

private slots:
    // Qt Test calls this first and runs the test once for each row. The row names become the first
    // part of the golden keys, as in "tables/draw-all", so renaming one orphans its digests.
    void passesLeaveTheRowsAndListsTheyDid_data()
    {
        QTest::addColumn<bool>("dbTables");
        QTest::newRow("tables") << true;
        QTest::newRow("typed") << false;
    }
    void passesLeaveTheRowsAndListsTheyDid()
    {
        QFETCH(bool, dbTables);
        const std::map<QString, QByteArray> golden = ReadGolden();
        const auto oldSeed = EntriesPorts.DrawSeed;
        // A draw with a changing seed would give other rows on each run and no digest could match.
        EntriesPorts.DrawSeed = [] { return 11u; };
        // A fixed clock: the ">" of a preliminary list follows the time of day.
        const auto oldClock = FoundationPorts.ClockNow;
        FoundationPorts.ClockNow = [] { return QDateTime(QDate(2026, 5, 1), QTime(10, 30, 0)); };
        const QString savedVacant = VacantName;
        const InputQueryAnswerer oldInput = SetInputQueryAnswerer([this](const QString &, const QString &, QString &value) {
            if (m_inputs.isEmpty())
                return false;
            value = m_inputs.takeFirst();
            return true;
        });
        // The guard is set before prepare(), so the globals are restored on every way out,
        // including the early return and the return made by a failing QVERIFY2.
        const auto restore = TScopeGuard([&] {
            SetInputQueryAnswerer(oldInput);
            EntriesPorts.DrawSeed = oldSeed;
            FoundationPorts.ClockNow = oldClock;
            VacantName = savedVacant;
            m_event.reset();
            AppConfig = TAppConfig();
        });
        // Declared after the guard and thus destroyed before it: it is in place for prepare() and
        // all the passes, but gone when the globals are restored.
        MessageRecorder boxes(mrYes);
        prepare(dbTables);
        // A failing QVERIFY inside prepare() returns only from prepare(), so the failure has to be
        // asked for here to keep the passes from running on a half-built event.
        if (QTest::currentTestFailed())
            return;
        // Where set, each pass's output and rows are written there, to be
        // compared by hand when a digest differs.
        const QString dump = qEnvironmentVariable("VESK_PASSES_DUMP");
        const QString setting = QLatin1String(QTest::currentDataTag());
        QStringList differing;
        for (const auto &[name, pass] : passes()) {
            // Each pass gets a fresh event, and answers left over from the pass before are dropped
            // so they can't reach the wrong prompt.
            reopen();
            m_inputs.clear();
            QByteArray output = pass();
            // The rows have to be read after the pass has run, which is why they are added in a
            // statement of their own.
            output += "--- rows\n" + Rows();
            const QString key = setting + QLatin1Char('/') + name;
            const QByteArray digest = QCryptographicHash::hash(output, QCryptographicHash::Sha256).toHex();
            if (!dump.isEmpty()) {
                QDir().mkpath(dump);
                QFile f(dump + QLatin1Char('/') + setting + QLatin1Char('-') + name + QStringLiteral(".txt"));
                if (f.open(QIODevice::WriteOnly))
                    f.write(output);
                // Lines are appended in the form ReadGolden() reads, so one file gathers the
                // digests of both settings. Repeated runs add to it, whereas the text file of each
                // pass is overwritten.
                QFile list(dump + QStringLiteral("/digests.txt"));
                if (list.open(QIODevice::Append))
                    list.write(key.toLatin1() + ' ' + digest + '\n');
            }
            // A pass without a golden entry counts as differing, so a new pass fails until its
            // digest is added. Names are collected and reported together at the end, which shows
            // all the affected passes in one run.
            const auto it = golden.find(key);
            if (it == golden.end() || it->second != digest)
                differing << key;
        }
        QVERIFY2(differing.isEmpty(), qPrintable(QStringLiteral("Differ: ") + differing.join(QStringLiteral(", "))));
    }
};

// The test class is declared in a source file, so the moc output with its meta-object code is
// included below, after the class it refers to.
VESK_TEST(TestEventPasses)
#include "tst_EventPasses.moc"
