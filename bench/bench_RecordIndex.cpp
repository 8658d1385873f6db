// Builds the index of 20,000 run records in their typed file and looks every
// run up once by its key, beside a std::multimap doing the same in memory.
#include "datastore/DataV.h"
#include "datastore/Index.h"
#include "datastore/RecordFields.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <vector>

using namespace vesk;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("VESK_WORK_FOLDER", dir.path().toUtf8());
    constexpr int Records = 20000;

    KindInTable.fill(false);
    TTypedFile &file = RecordFile(rkRun);
    file.Assign(dir.path() + "/bench.$VC");
    file.Rewrite();

    // Runs of 10 stages, teams and competitors in random order.
    QRandomGenerator rng(20000);
    std::vector<qint64> keys;
    keys.reserve(Records);
    for (int i = 0; i < Records; ++i) {
        ClearRecord(rkRun);
        SetU16(RunBuf, 7, quint16(1 + rng.bounded(10)));
        SetU16(RunBuf, 11, quint16(rng.bounded(300)));
        RunBuf[13] = quint8(rng.bounded(4));
        SetU16(RunBuf, 5, quint16(1 + rng.bounded(60000)));
        keys.push_back(BufferKey(rkRun).Int);
        AppendRecord(rkRun);
    }

    QElapsedTimer t;
    t.start();
    BuildIndexFile(rkRun, 1);
    const qint64 buildMs = t.elapsed();
    t.restart();
    qint64 found = 0;
    for (qint64 k : keys)
        found += FindRecord(rkRun, k) > 0;
    const qint64 findMs = t.elapsed();

    t.restart();
    std::multimap<qint64, qint32> model;
    for (int i = 0; i < Records; ++i)
        model.emplace(keys[size_t(i)], i + 1);
    const qint64 mapBuildUs = t.nsecsElapsed() / 1000;
    t.restart();
    qint64 mapFound = 0;
    for (qint64 k : keys)
        mapFound += model.find(k) != model.end();
    const qint64 mapFindUs = t.nsecsElapsed() / 1000;

    std::printf("records %d, index file %d keys\n", Records, IndexKeyCountIn(rkRun, 1));
    std::printf("index file: build %lld ms, %lld lookups %lld ms\n", static_cast<long long>(buildMs),
                static_cast<long long>(found), static_cast<long long>(findMs));
    std::printf("std::multimap: build %lld us, %lld lookups %lld us\n", static_cast<long long>(mapBuildUs),
                static_cast<long long>(mapFound), static_cast<long long>(mapFindUs));
    CloseAllIndexFiles();
    file.Close();
    return found == Records && mapFound == Records ? 0 : 1;
}
