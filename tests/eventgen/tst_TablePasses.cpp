/*
 * Checks that the faster ways into the database tables change nothing but speed. TRecordReadPass
 * can take a table into memory as a whole, and its walks, searches and record bytes are compared
 * with those gathered before the pass began. TRecordWriteBatch holds back writes; results are
 * compared with those of typed files, and a batch that fails must leave no trace. OpenGenerated
 * makes and opens the event for each test, and Walk, Searches, Results and Snapshot turn its state
 * into lists or maps that can be compared whole.
 */
#include "../datastore/EventFileFixture.h"
#include "EventGenerator.h"
#include "TestMain.h"
#include "datastore/CompetitionTables.h"
#include "datastore/EventFile.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/SplitFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/RunStartFields.h"
#include "datastore/fields/SplitPlaceFields.h"
#include "entries/ResultPasses.h"
#include "platform/db/DbTable.h"

#include <QMap>
#include <QTest>

using namespace vesk;
using namespace vesk::test;

namespace {

// The kinds here must have a database table: readWholeAnswersAsTheEngine dereferences
// KindTable(kind) without a check.
constexpr TRecordKind TableKinds[] = {rkClub, rkCompetitor, rkRun, rkSplit, rkPunch, rkFinishQueue, rkTeam};

// dbTables must match the setting the fixture was built with. A failed QVERIFY in here returns to
// the calling test, which then goes on with an event that is not open.
void OpenGenerated(EventFixture &event, bool dbTables, int competitors)
{
    TEventGenOptions options;
    options.Competitors = competitors;
    options.DbTables = dbTables;
    options.Classes = 8;
    options.MinControls = 5;
    options.MaxControls = 9;
    options.Finished = 0.7;
    GenerateEvent(event.base, options);
    EventBasePath = event.base;
    AssignEventFiles();
    QVERIFY(UnpackFiles(event.base, false));
    QVERIFY(OpenEventData());
    // The lookups in the tests ask for runs of stage 1.
    CurrentStage = 1;
}

// Row ids in the order of the active index. Walking from both ends also shows whether Prior and
// Bof agree with Next and Eof.
QList<qint64> Walk(db::TDbTable &t, bool backwards)
{
    QList<qint64> ids;
    if (backwards)
        for (t.Last(); !t.Bof(); t.Prior())
            ids << t.RowId();
    else
        for (t.First(); !t.Eof(); t.Next())
            ids << t.RowId();
    return ids;
}

// Searches on the active index with keys made from rows (every field of the
// index and its leading ones), a text key in other letter case, a number
// past the row's: the rows found, 0 for none.
QList<qint64> Searches(db::TDbTable &t, const QList<QVariantList> &keys)
{
    QList<qint64> found;
    for (const QVariantList &key : keys) {
        // Two answers go in for each key, the exact search first and then the nearest row, so
        // lists made from the same keys line up.
        found << (t.FindKey(key) ? t.RowId() : 0);
        t.FindNearest(key);
        // A search that runs off the end gives the row id negated: stopping on row 300 is 300,
        // running past it is -300. Without the sign the two would look alike.
        found << (t.Eof() ? -t.RowId() : t.RowId());
    }
    return found;
}

// Makes search keys for the active index from every seventh row. For a row with the values 1 and 5
// these are (1), (1, 5) and (1, 6): the leading part, the full key and one with its last value
// changed. The limit of 400 is tested before a row is taken, so the list can end slightly longer.
QList<QVariantList> KeysOf(db::TDbTable &t)
{
    const QStringList fields = t.Definition().index(t.IndexName())->fields;
    QList<QVariantList> keys;
    int n = 0;
    for (t.First(); !t.Eof() && keys.size() < 400; t.Next(), ++n) {
        if (n % 7 != 0)
            continue;
        QVariantList key;
        for (const QString &f : fields) {
            key << t.Value(f);
            // Adds a copy of the key as it stands after each field, which gives the leading parts
            // from shortest to longest.
            keys << key;
        }
        QVariantList other = key;
        const QVariant last = other.last();
        // A text in lower case shows whether letter case is treated the same way in memory as by
        // the engine; a number raised by one may hit the next row or a gap.
        other.last() = last.typeId() == QMetaType::QString ? QVariant(last.toString().toLower())
                                                           : QVariant(last.toLongLong() + 1);
        keys << other;
    }
    // Far ends and values of a type the field may not have. They are added for an empty table too,
    // so the list never is empty and the division by its size in readWholeAnswersAsTheEngine is
    // defined.
    keys << QVariantList{QStringLiteral("zzzz")} << QVariantList{qint64(999999)} << QVariantList{-5};
    return keys;
}

// Every run's places and totals, and every split's places, by the
// competitor and control they belong to.
QMap<QString, QString> Results()
{
    QMap<QString, QString> r;
    // Filled by the pass over the runs, which therefore has to come before the pass over the
    // splits. Splits name their run by number; keying by competitor lets two events be compared
    // even where their runs are numbered differently.
    QMap<qint32, qint32> competitorOfRun;
    ForEachRecord(rkRun, [&](qint32 recordNo) {
        competitorOfRun.insert(recordNo, GetU16(RunBuf, RunField::CompetitorId));
        r.insert(QStringLiteral("run %1").arg(GetU16(RunBuf, RunField::CompetitorId)),
                 QStringLiteral("%1 %2 %3").arg(GetI32(RunBuf, RunField::Place))
                     .arg(tablesupport::GetTime(RunBuf, RunField::TotalTime))
                     .arg(GetI16(RunBuf, RunField::TotalMistakes)));
        return true;
    });
    ForEachRecord(rkSplit, [&](qint32) {
        r.insert(QStringLiteral("split %1/%2")
                     .arg(competitorOfRun.value(GetI32(SplitBuf, SplitField::RunId)))
                     .arg(SplitBuf[SplitField::ControlNo]),
                 QStringLiteral("%1 %2").arg(GetI32(SplitBuf, SplitField::PlaceOnControl))
                     .arg(GetI32(SplitBuf, SplitField::PlaceOnLeg)));
        return true;
    });
    return r;
}

// Every record of the table kinds as its buffer holds it.
QStringList Snapshot()
{
    // Kind and record number stand in front of the bytes in hex, so a changed byte, a missing
    // record and a record under another number all show up as a difference.
    QStringList all;
    for (TRecordKind kind : TableKinds)
        ForEachRecord(kind, [&](qint32 recordNo) {
            all << QString::number(kind) + QLatin1Char(' ') + QString::number(recordNo) + QLatin1Char(' ') +
                       QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(RecordBuffer(kind)),
                                                      RecordSizeOf(kind)).toHex());
            return true;
        });
    return all;
}

} // namespace

// A pass or a batch lasts as long as its object, so the place where it is declared decides which
// reads and writes fall inside it.
class TestTablePasses : public QObject {
    Q_OBJECT
private slots:
    // A table read whole in a pass walks and finds in every index as the
    // database engine does outside a pass.
    void readWholeAnswersAsTheEngine()
    {
        EventFixture event(true);
        OpenGenerated(event, true, 300);
        for (TRecordKind kind : TableKinds) {
            db::TDbTable &t = *KindTable(kind);
            for (const db::TDbIndexDef &ix : t.Definition().indexes) {
                t.SetIndexName(ix.name);
                const QString where = t.TableName() + QLatin1Char(' ') + ix.name;
                // Keys, walks and searches are taken before the pass starts and serve as the
                // expected answers.
                const QList<QVariantList> keys = KeysOf(t);
                const QList<qint64> forward = Walk(t, false), backward = Walk(t, true);
                const QList<qint64> found = Searches(t, keys);
                TRecordReadPass pass;
                // A table is read whole after a number of lookups within a pass, so lookups are
                // repeated until that happens. The bound of 5000 ends the loop if it never does,
                // and the check after it then reports the index.
                for (int i = 0; i < 5000 && !t.ReadWhole(); ++i)
                    t.FindKey(keys.at(i % keys.size()));
                QVERIFY2(t.ReadWhole(), qPrintable(where));
                QVERIFY2(Walk(t, false) == forward, qPrintable(where));
                QVERIFY2(Walk(t, true) == backward, qPrintable(where));
                QVERIFY2(Searches(t, keys) == found, qPrintable(where));
            }
            // The table object is shared with the record layer, so the primary index is made
            // active again before other lookups use it.
            t.SetIndexName(QStringLiteral("id_primary"));
        }
    }

    // Records read from tables read whole hold the bytes the engine's rows
    // give: texts in and outside ASCII, cut to their fields, flags and
    // start numbers.
    void readWholeFillsRecordsAsTheEngine()
    {
        EventFixture event(true);
        OpenGenerated(event, true, 120);
        // Letters that take more than one byte in UTF-8, plain ASCII, an empty text and 40 letters
        // for the field of 40.
        const QString names[] = {QStringLiteral("Žluťoučký kůň Řehoř"), QStringLiteral("Plain Name"),
                                 QString(), QStringLiteral("A").repeated(40)};
        const QString startNos[] = {QStringLiteral("123"), QStringLiteral("-7"), QString(),
                                    QStringLiteral("12345678")};
        for (qint32 id = 1; id <= 4; ++id) {
            QVERIFY(LoadRecordInPlace(rkCompetitor, id));
            SetText(CompetitorBuf, CompetitorField::Name, 40, names[id - 1]);
            SetText(CompetitorBuf, CompetitorField::NatCode, 10, id == 1 ? QStringLiteral("ČR") : QStringLiteral("CZE"));
            QVERIFY(WriteRecordInPlace(rkCompetitor));
            QVERIFY(LoadRunByParts(1, 0, 0, id));
            // Over ids 1 to 4 the two flags go through all four pairs: 1/0, 0/0, 1/1 and 0/1.
            RunBuf[RunField::Runs] = id % 2;
            RunBuf[RunField::CardLent] = id > 2;
            SetText(RunBuf, RunField::StartNo, 8, startNos[id - 1]);
            QVERIFY(WriteRecordInPlace(rkRun));
        }
        // Taken before the pass, so these bytes come from the engine's rows.
        const QStringList rowByRow = Snapshot();
        TRecordReadPass pass;
        QCOMPARE(Snapshot(), rowByRow);
        // Makes sure both tables really were in memory; otherwise the comparison above would have
        // set the engine against itself.
        QVERIFY(PersonTable.ReadWhole() && RunTable.ReadWhole());
        QVERIFY(LoadRecordInPlace(rkCompetitor, 1));
        QCOMPARE(GetText(CompetitorBuf, CompetitorField::Name, 40), names[0]);
    }

    // The result passes write through a batch what typed files get.
    void resultPassesAgreeWithTypedFiles()
    {
        // Indexed by the setting: results[1] is from database tables, results[0] from typed files.
        QMap<QString, QString> results[2];
        for (bool dbTables : {true, false}) {
            EventFixture event(dbTables);
            OpenGenerated(event, dbTables, 250);
            CalculatePlaces();
            CalculateStages(1, 2, 0);
            results[dbTables] = Results();
        }
        // Guards against two nearly empty maps comparing equal. 250 runs and the splits of about
        // 175 finished ones, with 5 to 9 controls each, come to more than 1000 entries.
        QVERIFY(results[0].size() > 1000);
        QCOMPARE(results[1], results[0]);
    }

    // A batch ended by an error, after it changed, appended and deleted rows
    // and a query made it write some of them back, leaves every table as it was.
    void failedBatchLeavesTheTables()
    {
        EventFixture event(true);
        OpenGenerated(event, true, 120);
        const QStringList before = Snapshot();
        try {
            TRecordWriteBatch batch;
            CalculatePlaces();
            // Gives every run the same place, so rows all over the table have changes when the
            // batch fails.
            ForEachRecord(rkRun, [](qint32) {
                SetI32(RunBuf, RunField::Place, 7);
                WriteRecordInPlace(rkRun);
                return true;
            });
            AddPunchRecord(1, 99, 0, 1, 31, 10.0);
            QVERIFY(FindRecord(rkCompetitor, 3) > 0);
            DeleteRecord(rkCompetitor);
            // The exception leaves the block while the batch is still open, and its destructor
            // runs before the handler is entered. The snapshot below therefore reads the tables
            // with no batch active.
            throw std::runtime_error("stopped");
        } catch (const std::runtime_error &) {
        }
        QCOMPARE(Snapshot(), before);
    }

    // What another connection writes between two passes the second one
    // reads, though the first read the table whole.
    void nextPassSeesOtherConnection()
    {
        EventFixture event(true);
        OpenGenerated(event, true, 150);
        // A second connection under its own name to the same database file, so its writes do not
        // pass through the record layer's tables.
        db::TDbDatabase other(QStringLiteral("other_connection"));
        other.SetFileName(EventDatabase().FileName());
        other.Open();
        db::TDbTable runs(QStringLiteral("other_connection"), RunTableDef());
        runs.Open();
        {
            TRecordReadPass pass;
            // Repeats lookups until the table is in memory, at most 100 of them; otherwise the
            // check after the loop fails.
            for (int i = 0; i < 100 && !RunTable.ReadWhole(); ++i)
                QVERIFY(LoadRunByParts(1, 0, 0, 1 + i % 150));
            QVERIFY(RunTable.ReadWhole());
            // The same key parts as LoadRunByParts(1, 0, 0, 5), so both connections mean the same
            // run.
            QVERIFY(runs.FindKey({1, 0, 0, 5}));
            runs.Edit();
            runs.SetValue("Place", 77);
            runs.Post();
            QVERIFY(LoadRunByParts(1, 0, 0, 5));
            QVERIFY(GetI32(RunBuf, RunField::Place) != 77); // the pass reads one state
        }
        // Starts after the block above has ended the first pass; a pass still open would go on
        // showing the old place.
        TRecordReadPass next;
        QVERIFY(LoadRunByParts(1, 0, 0, 5));
        QCOMPARE(GetI32(RunBuf, RunField::Place), 77);
    }
};

VESK_TEST(TestTablePasses)
#include "tst_TablePasses.moc"
