#pragma once
// Shared data of the e-punch tests: the captures in ../shared/data/epunch
// and an open-event stand-in (stage, zero time, punching system).
#include "TestFolders.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventStationFields.h"
#include "epunch/SiCard.h"
#include "CardStorage.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QTest>

namespace vesk::test {

inline QString EpunchData(const QString &rel)
{
    const QString root = TestFolders::sharedData();
    return root.isEmpty() ? QString() : root + QStringLiteral("/epunch/") + rel;
}

#define EPUNCH_DATA_OR_SKIP(var, rel)                                                                             \
    const QString var = ::vesk::test::EpunchData(rel);                                                             \
    if (var.isEmpty() || !QFile::exists(var))                                                                      \
        QSKIP("../shared/data/epunch is not present");

inline QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QByteArray HexBytes(const QString &text) { return QByteArray::fromHex(text.toLatin1()); }

// Card memory as a read with that header offset stores it.
inline TCardMemory MemoryOf(const QByteArray &linear, int headerOffset)
{
    TCardMemory m;
    for (int b = 0; b < 8; ++b)
        m.SetCardBlock(b, linear.mid(128 * b, 128), headerOffset);
    return m;
}

struct TFrameLine {
    bool fromStation;
    QByteArray bytes;
};
// "STATION->PC 02 E5 ..." / "PC->STATION FF" lines of a frames file.
inline QList<TFrameLine> ReadFrames(const QString &path)
{
    QList<TFrameLine> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    while (!f.atEnd()) {
        QString line = QString::fromLatin1(f.readLine());
        line = line.left(line.indexOf(QLatin1Char(';')) < 0 ? line.size() : line.indexOf(QLatin1Char(';'))).trimmed();
        if (line.startsWith(QStringLiteral("STATION->PC ")))
            out.append({true, HexBytes(line.mid(12).remove(QLatin1Char(' ')))});
        else if (line.startsWith(QStringLiteral("PC->STATION ")))
            out.append({false, HexBytes(line.mid(12).remove(QLatin1Char(' ')))});
    }
    return out;
}

// The open event: stage 1 with its zero time and punching system.
inline void SetEvent(int zeroHour, int zeroMinute, int punchingSystem, QDate date = QDate(2024, 5, 10))
{
    CurrentStage = 1;
    SetStageZeroTime(1, zeroHour, zeroMinute, 0);
    SetStageDate(1, date);
    SetU8(EventBuf, EventField::ElPunchType, quint8(punchingSystem));
}

} // namespace vesk::test
