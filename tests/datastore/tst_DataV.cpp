/*
 * Checks the layer that keeps fixed-size records in typed files or, for kinds marked in
 * KindInTable, in tables behind a backend. Each slot starts from empty files made by init, fills a
 * kind's global buffer, appends it, builds index files if it needs them, and compares record
 * numbers, keys and bytes on disk. Without an index file, walks and searches follow file order;
 * with one they follow its keys. Buffer, file position and current record number belong together,
 * and several slots check that they still agree after failed searches, refused writes and
 * deletions.
 */
#include "TestFolders.h"
#include "TestMain.h"
#include "datastore/DataV.h"
#include "datastore/Index.h"
#include "datastore/RecordFields.h"
#include "datastore/TypedFile.h"
#include "foundation/Prompts.h"

#include <QFile>
#include <QTest>

#include <cstring>
#include <vector>

using namespace vesk;

namespace {

const TRecordKind AllKinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17};

// Reads through a handle of its own, so a test sees what has reached the disk. A file that cannot
// be opened gives an empty array.
QByteArray FileOf(TRecordKind kind)
{
    QFile f(RecordFile(kind).FileName());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The offsets hold 16-bit values. ClimbBuf keeps the record afterwards, with the number the append
// gave it.
void PutClimb(int stage, int from, int to)
{
    ClearRecord(rkClimb);
    SetU16(ClimbBuf, 5, quint16(stage));
    SetU16(ClimbBuf, 7, quint16(from));
    SetU16(ClimbBuf, 9, quint16(to));
    AppendRecord(rkClimb);
}

// Follows the selected index, or file order without one. The r > 0 test covers both ends:
// FirstRecord gives 0 for an empty index, and NextRecord gives -1 after the last record.
std::vector<qint32> WalkIndex(TRecordKind kind)
{
    std::vector<qint32> out;
    for (qint32 r = FirstRecord(kind); r > 0; r = NextRecord(kind))
        out.push_back(r);
    return out;
}

// A punch record as an object, the way the record classes copy themselves.
class TPunchObject : public TAbsObject {
public:
    // A virtual call in a constructor reaches this class's Create at most, so a derived class
    // would have to call its own.
    TPunchObject() { Create(); }
    void Create() override
    {
        TAbsObject::Create();
        Kind = rkPunch;
    }
    void LoadFromBuffer() override { std::memcpy(Data, PunchBuf, PunchBufSize); }
    void StoreToBuffer() override { std::memcpy(PunchBuf, Data, PunchBufSize); }
    quint8 Data[PunchBufSize] = {};
};

// Rows of one table in memory, ids from 1 up, as the SQL tables would give them.
class FakeTable : public TRecordTableBackend {
public:
    struct Row {
        qint32 id;
        QByteArray data;
    };
    std::vector<Row> rows;
    // An index into rows, not an id; rows.size() means the end has been passed.
    size_t cur = 0;
    // Only grows, so the id of a deleted row is not given out again.
    qint32 nextId = 1;
    bool exclusive = false;
    QStringList calls;

    bool GotoRow(TRecordKind, qint32 id) override
    {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].id == id) {
                cur = i;
                return true;
            }
        return false;
    }
    void FirstRow(TRecordKind) override { cur = 0; }
    qint32 LastRowId(TRecordKind) override
    {
        cur = rows.empty() ? 0 : rows.size() - 1;
        return rows.empty() ? 0 : rows.back().id;
    }
    qint32 CurrentRowId(TRecordKind) override { return cur < rows.size() ? rows[cur].id : 0; }
    bool EndOfRows(TRecordKind) override { return cur >= rows.size(); }
    qint32 NextRow(TRecordKind) override
    {
        if (cur < rows.size())
            ++cur;
        return cur < rows.size() ? rows[cur].id : -1;
    }
    qint32 RowCount(TRecordKind) override { return qint32(rows.size()); }
    void ReadRow(TRecordKind kind) override
    {
        // Needs cur on a row whose data holds a full record, as PostRow stores it.
        std::memcpy(RecordBuffer(kind), rows[cur].data.constData(), size_t(RecordSizeOf(kind)));
    }
    void PostRow(TRecordKind kind) override
    {
        rows[cur].data = QByteArray(reinterpret_cast<const char *>(RecordBuffer(kind)), RecordSizeOf(kind));
    }
    void AppendRow(TRecordKind kind) override
    {
        // The number goes into the buffer's header first, so that PostRow stores it with the data.
        // The row is pushed empty and made current because PostRow fills the current row.
        SetHeaderRecordNo(RecordBuffer(kind), qint16(nextId));
        rows.push_back({nextId++, {}});
        cur = rows.size() - 1;
        PostRow(kind);
    }
    void AppendNewRow(TRecordKind kind) override
    {
        ClearRecord(kind);
        AppendRow(kind);
    }
    // Removes the row altogether, where a typed file keeps a deleted record in its place. cur then
    // stands on the row that followed, or at the end.
    void DeleteRow(TRecordKind) override { rows.erase(rows.begin() + qsizetype(cur)); }
    // Scans through the shared buffer, because BufferKey reads the key from there. A hit leaves
    // the row in the buffer and under cur; a miss has overwritten the buffer but not moved cur.
    // Only the integer key is compared, so kinds with string keys cannot be searched.
    qint32 FindRow(TRecordKind kind, const TRecordKey &key) override
    {
        for (size_t i = 0; i < rows.size(); ++i) {
            std::memcpy(RecordBuffer(kind), rows[i].data.constData(), size_t(RecordSizeOf(kind)));
            if (BufferKey(kind).Int == key.Int) {
                cur = i;
                return rows[i].id;
            }
        }
        return -1;
    }
    bool TableExclusive(TRecordKind) override { return exclusive; }
    void ReopenTable(TRecordKind kind, bool excl) override
    {
        exclusive = excl;
        calls << QStringLiteral("reopen %1 %2").arg(kind).arg(excl);
    }
    void ReindexTable(TRecordKind kind, bool onlyMissing) override
    {
        calls << QStringLiteral("reindex %1%2").arg(kind).arg(onlyMissing ? " missing" : "");
    }
};

} // namespace

class TestDataV : public QObject {
    Q_OBJECT
private slots:
    // Runs before each slot, saving the table settings before it turns tables off. No index file
    // is built here, so a slot works in file order until it builds one.
    void init()
    {
        QVERIFY(m_folders.isValid());
        m_savedTables = KindInTable;
        m_savedBackend = RecordTableBackend();
        KindInTable.fill(false); // DBTables=0: every kind in its typed file
        UseDbTables = false;
        CurrentStage = 1;
        for (TRecordKind kind : AllKinds) {
            RecordFile(kind).Assign(m_folders.workFolder() + "/test.$V" + QChar(RecordFileLetter(kind)));
            RecordFile(kind).Rewrite();
            SelectIndex(kind, 1);
        }
    }
    void cleanup()
    {
        CloseAllIndexFiles();
        for (TRecordKind kind : AllKinds)
            RecordFile(kind).Close();
        KindInTable = m_savedTables;
        UseDbTables = true;
        // A slot may have installed a backend or an answerer that refers to its own local
        // variables, so both are replaced before the next slot runs.
        SetRecordTableBackend(m_savedBackend);
        SetMessageDlgAnswerer({});
    }

    void appendLoadAndDelete()
    {
        QCOMPARE(FirstRecord(rkClimb), 1); // empty, no index
        PutClimb(1, 31, 32);
        QCOMPARE(GetRecordId(rkClimb), 1);
        PutClimb(1, 32, 33);
        QCOMPARE(GetRecordId(rkClimb), 2);
        QCOMPARE(LastRecordNo(rkClimb), 2);
        // The second record starts one record size in and carries its number, 2, at offset 3.
        const QByteArray bytes = FileOf(rkClimb);
        QCOMPARE(bytes.size(), 2 * ClimbBufSize);
        QCOMPARE(GetI16(reinterpret_cast<const quint8 *>(bytes.constData()) + ClimbBufSize, 3), qint16(2));

        // The fill shows that a failed load does not leave old data behind. Number 0 gives a
        // record that is not marked deleted, while a number past the end gives one that is.
        std::memset(ClimbBuf, 0xAA, sizeof ClimbBuf);
        QVERIFY(!LoadRecord(rkClimb, 0));
        QVERIFY(!IsRecordDeleted(rkClimb));
        QCOMPARE(GetRecordId(rkClimb), 0);
        QVERIFY(!LoadRecord(rkClimb, LastRecordNo(rkClimb) + 1));
        QVERIFY(IsRecordDeleted(rkClimb));
        QCOMPARE(GetU16(ClimbBuf, 7), quint16(0));

        BuildIndexFile(rkClimb, 1);
        // Appended after the index was built, so the count of 3 shows that an append adds its key
        // too.
        PutClimb(1, 33, 34);
        QCOMPARE(RecordCount(rkClimb), 3);
        const qint32 key2 = 1 * 1000000 + 32 * 1000 + 33;
        QCOMPARE(FindRecord(rkClimb, key2), 2);
        // A key no climb can have finds nothing, not the record sharing its low bits.
        QCOMPARE(FindRecord(rkClimb, (qint64(1) << 32) + key2), -1);
        // Deletes record 2, found before the failed search, so that search must not have moved the
        // current record. The record is only marked: the file still has 3 records, but the key
        // leaves the index and the count falls to 2.
        DeleteRecord(rkClimb);
        QCOMPARE(LastRecordNo(rkClimb), 3);
        QCOMPARE(RecordCount(rkClimb), 2);
        QCOMPARE(FindRecord(rkClimb, key2), -1);
        QVERIFY(LoadRecord(rkClimb, 2));
        QVERIFY(IsRecordDeleted(rkClimb));
        QCOMPARE(WalkIndex(rkClimb), (std::vector<qint32>{1, 3}));
        // Rebuilding skips the deleted record too.
        RebuildIndexFiles(rkClimb);
        QCOMPARE(IndexCount[rkClimb], 1);
        QCOMPARE(RecordCount(rkClimb), 2);

        QCOMPARE(NthRecord(rkClimb, 2), 3);
        QCOMPARE(NthRecord(rkClimb, 3), -1);
        QVERIFY(!NthRecordExists(rkClimb, 5));

        BuildIndexFile(rkTeamVariant, 1);
        // Without an index FirstRecord gave 1 for an empty file, so a 1 alone does not prove that
        // a record exists.
        QCOMPARE(FirstRecord(rkTeamVariant), 0); // empty, with an index
        QCOMPARE(NextRecord(rkTeamVariant), -1);
    }

    void physicalWalkWithoutIndex()
    {
        for (int i = 0; i < 3; ++i)
            PutClimb(2, 40 + i, 50);
        QCOMPARE(FirstRecord(rkClimb), 1);
        // Reads without moving on, so the next step goes from record 1 to 2.
        ReadRecordInPlace(rkClimb);
        QCOMPARE(NextRecord(rkClimb), 2);
        ReadRecordInPlace(rkClimb);
        QCOMPARE(GetU16(ClimbBuf, 7), quint16(41));
        QCOMPARE(NextRecord(rkClimb), 3);
        QCOMPARE(NextRecord(rkClimb), -1);
        QCOMPARE(RecordCount(rkClimb), 3);
        // Without an index a key is still found, by scanning.
        QCOMPARE(FindRecord(rkClimb, 2 * 1000000 + 42 * 1000 + 50), 3);
        // 2^32 more than the key 2042050 of the third record, so only the low bits agree. The
        // position still stands at 3 after this failed search.
        QCOMPARE(FindRecord(rkClimb, (qint64(1) << 32) + 2 * 1000000 + 42 * 1000 + 50), -1);
        QCOMPARE(CurrentRecordNo(rkClimb), 3);
    }

    void secondIndexTakesCurrentStage()
    {
        // Controls: stage at 5, object number at 8; appended out of key order.
        const int objects[][2] = {{2, 40}, {1, 35}, {2, 31}, {1, 31}, {2, 33}};
        for (const auto &o : objects) {
            ClearRecord(rkControl);
            SetU16(ControlBuf, 5, quint16(o[0]));
            SetU16(ControlBuf, 8, quint16(o[1]));
            AppendRecord(rkControl);
        }
        // Set before the builds, because the second index takes just the records of the current
        // stage.
        CurrentStage = 2;
        BuildIndexFile(rkControl, 1);
        BuildIndexFile(rkControl, 2);
        QCOMPARE(IndexCount[rkControl], 2);
        // Keys are stage * 1000 + number: 2040, 1035, 2031, 1031, 2033 in file order, which sorts
        // to records 4, 2, 3, 5, 1. The second index drops stage 1 and keeps 3, 5, 1.
        QCOMPARE(WalkIndex(rkControl), (std::vector<qint32>{4, 2, 3, 5, 1}));
        SelectIndex(rkControl, 2);
        QCOMPARE(RecordCount(rkControl), 3);
        QCOMPARE(WalkIndex(rkControl), (std::vector<qint32>{3, 5, 1}));

        // Found, read in place, changed and written back at its own offset.
        QCOMPARE(FindRecord(rkControl, 2033), 5);
        // Leaves the file on record 5, so the write lands there, 4 record sizes in, and record 4
        // before it keeps its 0.
        ReadRecordInPlace(rkControl);
        SetU16(ControlBuf, 20, 0xBEEF);
        QVERIFY(WriteRecordInPlace(rkControl));
        QVERIFY(DataModified);
        const QByteArray bytes = FileOf(rkControl);
        QCOMPARE(bytes.size(), 5 * ControlBufSize);
        QCOMPARE(GetU16(reinterpret_cast<const quint8 *>(bytes.constData()) + 4 * ControlBufSize, 20), quint16(0xBEEF));
        QCOMPARE(GetU16(reinterpret_cast<const quint8 *>(bytes.constData()) + 3 * ControlBufSize, 20), quint16(0));
    }

    // Each row gives its fields in groups of three and the key they should make. Parts are joined
    // by powers of ten: 3 and 604 of the control give 3 * 1000 + 604.
    void bufferKeys_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<int>>("fields"); // offset, width (1, 2, 4 or -1 signed 2), value
        QTest::addColumn<qint64>("key");
        using L = QList<int>;
        QTest::newRow("control") << 2 << L{5, 2, 3, 8, 2, 604} << qint64(3604);
        QTest::newRow("team variant") << 5 << L{5, 2, 12, 9, 2, 7} << qint64(12007);
        QTest::newRow("climb") << 6 << L{5, 2, 10, 7, 2, 599, 9, 2, 21} << qint64(10599021);
        // Added with its sign: 3 * 10000 - 2 = 29998.
        QTest::newRow("line, signed number") << 7 << L{7, 2, 3, 5, -1, -2} << qint64(29998);
        QTest::newRow("line point") << 8 << L{7, 2, 12, 9, 2, 5} << qint64(12005);
        QTest::newRow("competitor") << 12 << L{5, 2, 65000} << qint64(65000);
        // 2 * 10^10 + 15 * 10^6 + 3 * 10^5 + 407; the last part has five digits, enough for any
        // 16-bit number.
        QTest::newRow("run: every part its own digits")
            << 13 << L{7, 2, 2, 11, 2, 15, 13, 1, 3, 5, 2, 407} << qint64(20015300407LL);
        QTest::newRow("split") << 14 << L{6, 4, 123456789, 10, 1, 42} << qint64(12345678942LL);
        // 3 * 10^12 + 2000000 * 10^4 + 1 * 1000 + 99; like the run and split keys above, it does
        // not fit in 32 bits.
        QTest::newRow("punch") << 15 << L{5, 1, 3, 6, 4, 2000000, 10, 1, 1, 11, 1, 99}
                               << qint64(3020000001099LL);
        // 2 * 10^6 + 1 * 10^5 + 3 * 10^4 + 17.
        QTest::newRow("finish queue") << 16 << L{5, 2, 2, 7, 1, 1, 8, 1, 3, 9, 2, 17} << qint64(2130017);
    }
    void bufferKeys()
    {
        QFETCH(int, kind);
        QFETCH(QList<int>, fields);
        QFETCH(qint64, key);
        quint8 *b = RecordBuffer(TRecordKind(kind));
        // Fields that a row does not list must be zero, or leftovers from an earlier use could
        // enter the key.
        std::memset(b, 0, size_t(RecordSizeOf(TRecordKind(kind))));
        for (int i = 0; i + 2 < fields.size(); i += 3) {
            const int off = fields[i], width = fields[i + 1], v = fields[i + 2];
            // Width -1 takes the last branch: -2 is stored as the 16 bits of 65534, and BufferKey
            // has to read them back as signed.
            if (width == 1)
                b[off] = quint8(v);
            else if (width == 4)
                SetU32(b, off, quint32(v));
            else
                SetU16(b, off, quint16(v));
        }
        const TRecordKey k = BufferKey(TRecordKind(kind));
        QVERIFY(!k.IsString);
        QCOMPARE(k.Int, key);
    }

    void stringKeys()
    {
        ClearRecord(rkCourse);
        SetU16(CourseBuf, 5, 3);
        SetText(CourseBuf, 17, 30, QStringLiteral("Long course A"));
        QCOMPARE(BufferKey(rkCourse).Str, QByteArray("03Long course A"));
        ClearRecord(rkClass);
        SetText(ClassBuf, 10, 30, QStringLiteral("Ženy nad 35 let, dlouhá trať"));
        QCOMPARE(BufferKey(rkClass).Str, ToCodePage(QStringLiteral("Ženy nad 35 let, dlouhá trať")));
        ClearRecord(rkClub);
        SetText(ClubBuf, 7, 10, QStringLiteral("SKOB"));
        QCOMPARE(BufferKey(rkClub).Str, QByteArray("SKOB"));

        // Class names are found by their first 20 characters.
        AppendRecord(rkClub);
        ClearRecord(rkClass);
        SetText(ClassBuf, 10, 30, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY"));
        AppendRecord(rkClass);
        IndexAll();
        QCOMPARE(FindRecord(rkClass, QStringLiteral("ABCDEFGHIJKLMNOPQRST")), 1);
        QCOMPARE(FindRecord(rkClub, "SKOB"), 1);
        // A shorter text is not taken as a prefix; the class above is found by 20 of its 25
        // letters only because of the length limit.
        QCOMPARE(FindRecord(rkClub, "SKO"), -1);
    }

    // Keys that agree in their low 32 bits are different runs.
    // An edited copy written over its record: that record alone changes, and
    // a record that is not there takes nothing.
    void writeOverAReadCopy()
    {
        for (int i = 1; i <= 3; ++i)
            PutClimb(1, 30 + i, 40 + i);
        QVERIFY(LoadRecordInPlace(rkClimb, 2));
        const QByteArray asRead(reinterpret_cast<const char *>(ClimbBuf), ClimbBufSize);
        const QByteArray before = FileOf(rkClimb);
        SetU16(ClimbBuf, 9, 99);
        QVERIFY(WriteRecordOver(rkClimb, 2, reinterpret_cast<const quint8 *>(asRead.constData())));
        // The old file with just the second record, one size in, replaced by the edited buffer, so
        // a changed byte anywhere else fails the comparison.
        QByteArray expected = before;
        expected.replace(ClimbBufSize, ClimbBufSize, QByteArray(reinterpret_cast<const char *>(ClimbBuf), ClimbBufSize));
        QCOMPARE(FileOf(rkClimb), expected);
        // Three records exist, so 4 and 0 name none, and neither call may lengthen the file.
        QVERIFY(!WriteRecordOver(rkClimb, 4, reinterpret_cast<const quint8 *>(asRead.constData())));
        QVERIFY(!WriteRecordOver(rkClimb, 0, reinterpret_cast<const quint8 *>(asRead.constData())));
        QCOMPARE(FileOf(rkClimb), expected);
    }

    void wideKeysNeverCollide()
    {
        // The key is stage * 10^10 + team * 10^6 + comp, and 1410 * 10^6 + 65408 is exactly 10^10
        // less twice 2^32.
        const auto putRun = [](int stage, int team, int comp) {
            ClearRecord(rkRun);
            SetU16(RunBuf, 7, quint16(stage));
            SetU16(RunBuf, 11, quint16(team));
            SetU16(RunBuf, 5, quint16(comp));
            AppendRecord(rkRun);
        };
        putRun(1, 0, 0);        // 10 000 000 000
        putRun(0, 1410, 65408); //  1 410 065 408, the same low 32 bits
        IndexAll();
        QCOMPARE(FindRecord(rkRun, qint64(1410065408)), 2);
        QCOMPARE(FindRecord(rkRun, qint64(10000000000LL)), 1);
        // By the full key the run of stage 0 comes first; cut to 32 bits, the two keys would be
        // equal and the searches could not tell them apart.
        QCOMPARE(WalkIndex(rkRun), (std::vector<qint32>{2, 1}));
    }

    void classWriteRefusedIsReported()
    {
        QString shown;
        SetMessageDlgAnswerer([&](const QString &, const QString &msg, TMsgDlgType, TMsgDlgButtons, int) {
            shown = msg;
            return mrOk;
        });
        for (const char *name : {"H21", "D21"}) {
            ClearRecord(rkClass);
            SetText(ClassBuf, 10, 30, QString::fromLatin1(name));
            AppendRecord(rkClass);
        }
        BuildIndexFile(rkClass, 1);
        QCOMPARE(FindRecord(rkClass, "D21"), 2);
        ReadRecordInPlace(rkClass);
        ClassBuf[100] = 7;
        QVERIFY(WriteRecordInPlace(rkClass));
        QVERIFY(shown.isEmpty());

        GotoRecord(rkClass, 1);
        ReadRecord(rkClass); // advances: the position no longer matches record 1
        ClassBuf[100] = 9;
        const QByteArray before = FileOf(rkClass);
        // ClassBuf holds record 1 while the file stands on record 2. The write has to be refused,
        // or H21 would replace D21; the 7 written into record 2 earlier shows that it was not.
        QVERIFY(!WriteRecord(rkClass));
        QCOMPARE(shown, QStringLiteral("Chyba při zápisu do tabulky kategorií.\rKategorie H21 nebyla uložena.\r"
                                       "Zaznamenejte prosím přesně situaci uvědomte autora."));
        QCOMPARE(FileOf(rkClass), before);
        QCOMPARE(int(quint8(before[ClassBufSize + 100])), 7);

        // A record whose header disagrees with its place is not deleted, and
        // stays in the index with it.
        GotoRecord(rkClass, 2);
        ReadRecordInPlace(rkClass);
        SetHeaderRecordNo(ClassBuf, 5);
        // Goes through the file itself, past the check in WriteRecord, to get a header of 5 in
        // place 2. It moves the file on, hence the second GotoRecord.
        RecordFile(rkClass).Write(ClassBuf);
        GotoRecord(rkClass, 2);
        shown.clear();
        DeleteRecord(rkClass);
        QVERIFY(!shown.isEmpty());
        QCOMPARE(RecordCount(rkClass), 2);
        QCOMPARE(FindRecord(rkClass, "D21"), 2);
        QVERIFY(LoadRecord(rkClass, 2));
        QVERIFY(!IsRecordDeleted(rkClass));
    }

    // Headers keep 16 bits; the layer still knows the full record number.
    void recordNumbersBeyond16Bits()
    {
        {
            // The inner block closes this handle, which flushes the records, before Reset opens
            // the file.
            QFile f(RecordFile(rkPunch).FileName());
            QVERIFY(f.open(QIODevice::WriteOnly));
            QByteArray rec(PunchBufSize, '\0');
            for (int n = 1; n <= 32770; ++n) {
                SetHeaderRecordNo(reinterpret_cast<quint8 *>(rec.data()), qint16(n));
                f.write(rec);
            }
        }
        RecordFile(rkPunch).Reset();
        QVERIFY(LoadRecord(rkPunch, 32769));
        // 32769 does not fit in 16 signed bits and wraps to 32769 - 65536 = -32767, so GetRecordId
        // cannot rely on the header alone.
        QCOMPARE(GetHeaderRecordNo(PunchBuf), qint16(-32767));
        QCOMPARE(GetRecordId(rkPunch), 32769);
        {
            // A helper that looks up another record hands the full number back.
            TKeepBuffer keep(rkPunch);
            QVERIFY(LoadRecord(rkPunch, 5));
        }
        QCOMPARE(GetRecordId(rkPunch), 32769);
        // The file stands one past the loaded record, 32769 + 1, even though record 5 was read
        // inside the block.
        QCOMPARE(CurrentRecordNo(rkPunch), 32770);
        TPunchObject punch;
        // The object needs the full number too: Save must write at offset 32768 * PunchBufSize +
        // 12, which the header's -32767 would not give.
        punch.LoadFromBuffer();
        punch.Data[12] = 0x5A;
        QVERIFY(punch.Save());
        QCOMPARE(int(quint8(FileOf(rkPunch)[32768 * PunchBufSize + 12])), 0x5A);

        // An object with nothing loaded is not saved over record 1.
        TPunchObject empty;
        // After the clearing no record is loaded, so Save has no place to write and byte 12 of
        // record 1 stays 0.
        ClearRecord(rkPunch);
        empty.LoadFromBuffer();
        empty.Data[12] = 0x11;
        QVERIFY(!empty.Save());
        QCOMPARE(int(quint8(FileOf(rkPunch)[12])), 0);
    }

    void indexAllCreatesEveryFile()
    {
        for (int i = 0; i < 2; ++i)
            AppendNewRecord(rkTeam);
        IndexAll();
        // Teams have no keys: they are counted and walked by number.
        QCOMPARE(RecordCount(rkTeam), 2);
        QCOMPARE(FirstRecord(rkTeam), 1);
        QCOMPARE(NextRecord(rkTeam), 2);
        QCOMPARE(NextRecord(rkTeam), -1);
        QCOMPARE(FindRecord(rkTeam, 0), -1);
        QVERIFY(LoadRecord(rkTeam, 2));
        QVERIFY(IndexFilesActive);
        QStringList names;
        for (int i = 1; i <= 14; ++i)
            names << QStringLiteral("i%1.iox").arg(i, 2, 10, QChar('0'));
        names << "i01a.iox" << "i02a.iox";
        for (const QString &name : names)
            QVERIFY2(QFile::exists(m_folders.workFolder() + "/" + name), qPrintable(name));
        // The classes' second file is built only on demand, and takes every stage.
        QVERIFY(!QFile::exists(m_folders.workFolder() + "/i31.ioo"));
        BuildIndexFile(rkClass, 2);
        QVERIFY(QFile::exists(m_folders.workFolder() + "/i31.ioo"));
        QCOMPARE(IndexCount[rkControl], 2);
        QCOMPARE(IndexCount[rkCourse], 2);
        QCOMPARE(IndexCount[rkTeam], 1);
        CloseAllIndexFiles();
        for (TRecordKind kind : AllKinds)
            QCOMPARE(IndexCount[kind], 0);
        QCOMPARE(FirstRecord(rkControl), 1); // no index: physical order again
    }

    void tableKindsGoThroughTheBackend()
    {
        KindInTable[rkRun] = true;
        SetRecordTableBackend(nullptr);
        // A table kind without a backend throws instead of falling back to the typed file that
        // init opened.
        QVERIFY_THROWS_EXCEPTION(EInOutError, LastRecordNo(rkRun));
        FakeTable table;
        SetRecordTableBackend(&table);
        for (int comp = 1; comp <= 2; ++comp) {
            ClearRecord(rkRun);
            SetU16(RunBuf, 7, 1);
            SetU16(RunBuf, 5, quint16(comp));
            AppendRecord(rkRun);
        }
        QCOMPARE(GetRecordId(rkRun), 2);
        IndexAll(); // the table kind gets an empty index file
        QCOMPARE(IndexCount[rkRun], 1);
        // The index file holds no keys because the backend does the counting and searching; the 2
        // below comes from its rows.
        QCOMPARE(IndexKeyCountIn(rkRun, 1), 0);
        QCOMPARE(RecordCount(rkRun), 2);
        QCOMPARE(NthRecord(rkRun, 3), -1);
        AppendNewRecord(rkRun);
        QCOMPARE(NthRecord(rkRun, 3), 3);
        QCOMPARE(CurrentRecordNo(rkRun), 4);
        QCOMPARE(FindRecord(rkRun, qint64(10000000002LL)), 2);
        ReadRecordInPlace(rkRun);
        QCOMPARE(GetU16(RunBuf, 5), quint16(2));
        // Removes the row that the search made current. Ids 1 and 3 remain, so the count is 2 and
        // loading id 2 fails.
        DeleteRecord(rkRun);
        QCOMPARE(RecordCount(rkRun), 2);
        QVERIFY(!LoadRecord(rkRun, 2));

        // Reindexing: each table in use reopened exclusively, then restored.
        ReindexEvent();
        // Only kind 13 is marked as a table, so no other kind shows up. It was not exclusive
        // before, so the last call takes it back to 0.
        QCOMPARE(table.calls, (QStringList{"reopen 13 1", "reindex 13", "reopen 13 0"}));
    }

    // With the read cache on, a record read again shows what was written
    // over it or appended since, across a block's end, and the file on the
    // disk holds every write; a failed read past the end still fails.
    void readCacheFollowsTheWrites()
    {
        const int size = 100;
        TTypedFile file(size);
        file.Assign(m_folders.workFolder() + "/cache.bin");
        file.SetReadCache(true);
        file.Rewrite();
        // 65536 / 100 gives 655 whole records, and 2 * 655 + 5 = 1315 reach into a third block.
        const qint64 records = 2 * (65536 / size) + 5; // three blocks
        std::vector<quint8> record(static_cast<size_t>(size));
        const auto write = [&](qint64 n, quint8 value) {
            std::fill(record.begin(), record.end(), value);
            file.Seek(n);
            file.Write(record.data());
        };
        const auto read = [&](qint64 n) {
            file.Seek(n);
            file.Read(record.data());
            return record[size_t(size - 1)];
        };
        // Stops one short, so that the last record can be appended later, when its block has
        // already been read.
        for (qint64 n = 0; n < records - 1; ++n)
            write(n, quint8(n));
        QCOMPARE(read(records - 2), quint8(records - 2)); // the last block kept
        QCOMPARE(read(3), quint8(3));
        // Record 3 was read just before, so a cached block would still show the old value 3.
        write(3, 200);
        write(records - 1, 201); // appended into the kept last block
        QCOMPARE(read(3), quint8(200));
        QCOMPARE(read(records - 1), quint8(201));
        QCOMPARE(file.FileSize(), records);
        QVERIFY_THROWS_EXCEPTION(EInOutError, read(records));

        QFile disk(file.FileName());
        QVERIFY(disk.open(QIODevice::ReadOnly));
        const QByteArray bytes = disk.readAll();
        QCOMPARE(bytes.size(), records * size);
        QCOMPARE(quint8(bytes[3 * size]), quint8(200));
        QCOMPARE(quint8(bytes[(records - 1) * size]), quint8(201));
        // Record 700 lies in the second block and was written once, so it keeps 700 - 2 * 256 =
        // 188.
        QCOMPARE(quint8(bytes[700 * size]), quint8(700 % 256));
        file.Close();
    }

private:
    test::TestFolders m_folders;
    std::array<bool, MaxRecordKind + 1> m_savedTables{};
    TRecordTableBackend *m_savedBackend = nullptr;
};

VESK_TEST(TestDataV)
#include "tst_DataV.moc"
