#include "../datastore/EventFileFixture.h"
#include "EventGenerator.h"
#include "TestMain.h"
#include "datastore/CompetitionTables.h"
#include "datastore/EventFile.h"
#include "datastore/Index.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/RunFields.h"

#include <QDir>
#include <QTest>

using namespace vesk;
using namespace vesk::test;

namespace {

// The index files opening an event builds, by kind and file.
struct TBuiltFile {
    TRecordKind kind;
    int f;
    const char *name;
};
const TBuiltFile Built[] = {
    {rkControl, 1, "i01.iox"}, {rkControl, 2, "i01a.iox"}, {rkCourse, 1, "i02.iox"}, {rkCourse, 2, "i02a.iox"},
    {rkClass, 1, "i03.iox"},   {rkTeamVariant, 1, "i04.iox"}, {rkClimb, 1, "i05.iox"}, {rkLine, 1, "i06.iox"},
    {rkLinePoint, 1, "i07.iox"}, {rkClub, 1, "i08.iox"},   {rkCompetitor, 1, "i09.iox"}, {rkRun, 1, "i10.iox"},
    {rkSplit, 1, "i11.iox"},   {rkPunch, 1, "i12.iox"},   {rkFinishQueue, 1, "i13.iox"}, {rkTeam, 1, "i14.iox"},
};

int KeyTypeOf(TRecordKind kind)
{
    return KindHasStringKey(kind) ? IndexKeyString : KindHasWideKey(kind) ? IndexKeyInt64 : IndexKeyInt;
}

QByteArray IndexBytes(const QString &name)
{
    QFile f(IndexFolder() + QLatin1Char('/') + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file as inserting record after record in file order makes it.
QByteArray RecordByRecord(const TBuiltFile &b)
{
    IndexCreate(b.kind, 3, QStringLiteral("reference.iox"), KeyTypeOf(b.kind));
    for (qint32 n = 1; n <= LastRecordNo(b.kind); ++n) {
        GotoRecord(b.kind, n);
        ReadRecord(b.kind);
        const quint8 *r = RecordBuffer(b.kind);
        if (HeaderIsDeleted(r) || !KindHasKey(b.kind))
            continue;
        if (b.f == 2) {
            const int stage = b.kind == rkControl ? GetU16(r, ControlField::Stage) : GetU16(r, CourseField::Stage);
            if (stage != CurrentStage)
                continue;
        }
        const TRecordKey key = BufferKey(b.kind);
        IndexInsert(b.kind, 3, key.IsString ? TIndexKey(key.Str) : TIndexKey(key.Int), n);
    }
    CloseIndexFile(b.kind, 3);
    return IndexBytes(QStringLiteral("reference.iox"));
}

} // namespace

// Opening an event builds each index file from one read of its record file;
// the files are those inserting the records one by one in file order gives.
class TestGeneratedIndexes : public QObject {
    Q_OBJECT
private slots:
    void indexFilesAsRecordByRecord()
    {
        EventFixture event(false);
        TEventGenOptions options;
        options.Competitors = 900;
        options.DbTables = false;
        options.Classes = 12;
        GenerateEvent(event.base, options);
        EventBasePath = event.base;
        AssignEventFiles();
        QVERIFY(UnpackFiles(event.base, false));
        QVERIFY(OpenEventData());
        CurrentStage = 1;
        // Records out of key order, equal keys and deleted records, as an
        // event gathers them: late entries, a second card read, a removal.
        for (qint32 c : {905, 12, 903, 12}) {
            ClearRunRecord();
            SetU16(RunBuf, RunField::Stage, 1);
            SetU16(RunBuf, RunField::CompetitorId, quint16(c));
            AppendRecord(rkRun);
        }
        for (int p = 3; p >= 1; --p)
            AddPunchRecord(1, 2100007, 0, p, 31 + p, 10.0 + p);
        for (qint32 n : {5, 6, 400}) {
            GotoRecord(rkSplit, n);
            ReadRecordInPlace(rkSplit);
            MarkRecordDeleted(rkSplit);
            WriteRecordInPlace(rkSplit);
        }
        QVERIFY(LastRecordNo(rkSplit) > 10000);

        IndexAll();
        CloseAllIndexFiles();
        for (const TBuiltFile &b : Built) {
            const QByteArray built = IndexBytes(QString::fromLatin1(b.name));
            QVERIFY2(!built.isEmpty(), b.name);
            QVERIFY2(built == RecordByRecord(b), b.name);
        }
    }
};

VESK_TEST(TestGeneratedIndexes)
#include "tst_GeneratedIndexes.moc"
