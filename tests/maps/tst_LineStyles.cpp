/*
 * Tests map lines stored as records: their style fields, the route files written and read for
 * runners, and the corrections of their geometry. Each test gets a new event, and init points the
 * global EventBasePath at it, from which the exports build their file names. Lines are made with
 * storedLine, handled by record number and read back with vertices or LoadLine, so the checks see
 * stored data. A MessageRecorder is created before the calls whose messages a test compares.
 */
#include "FixtureEvent.h"
#include "FullDisk.h"
#include "MessageRecorder.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "datastore/CompetitionTables.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/LineFields.h"
#include "datastore/fields/RunStartFields.h"
#include "foundation/RecordHeader.h"
#include "maps/LineStyles.h"
#include "maps/MapLines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace vesk;
namespace L = LineField;

namespace {

// StoreToBuffer has to come before AppendRecord, which writes the shared buffer; the points then
// go to a line that already has its record, each at the end, so the order of the list is kept.
qint32 storedLine(std::initializer_list<QPointF> points)
{
    TLinie line;
    line.StoreToBuffer();
    AppendRecord(rkLine);
    for (const QPointF &p : points)
        line.InsertPoint(line.PointCount() + 1, true, p.x(), p.y());
    return line.RecordNo();
}

// Points are numbered from 1. The loop tests the pointer first, so a record that cannot be loaded
// gives an empty list.
QList<QPointF> vertices(qint32 recordNo)
{
    QList<QPointF> out;
    const auto line = LoadLine(recordNo);
    for (int n = 1; line && n <= line->PointCount(); ++n) {
        double x = 0, y = 0;
        line->GetPoint(n, x, y);
        out << QPointF(x, y);
    }
    return out;
}

// The first point is passed in, the others are i, 1: points = 2 with the default gives 12.50,
// 40.00 and 1.00, 1.00.
QByteArray route(const QByteArray &header, int points, const QByteArray &first = " 12.50, 40.00")
{
    QByteArray text = "RouteBegin:v1\r\n" + header + "\r\n" + first + "\r\n";
    for (int i = 1; i < points; ++i)
        text += QByteArray::number(i) + ".00,1.00\r\n";
    return text + "RouteEnd\r\n";
}

} // namespace

class TestLineStyles : public QObject {
    Q_OBJECT

    test::TestFolders folders;
    std::unique_ptr<test::TFixtureEvent> ev;

private slots:
    // The point keys live outside the fixture, and line records start again at 1 with a new event,
    // so keys kept from an earlier test could be taken for those of a new line.
    void init()
    {
        ev = std::make_unique<test::TFixtureEvent>(folders.root());
        EventBasePath = ev->Base();
        ClearLinePointKeys();
    }
    void cleanup()
    {
        ClearLinePointKeys();
        ev.reset();
    }

    // The dash is kept in tenths, 2.5 as 25, and the runner text 12-3 is split into RunnerId 12
    // and RunnerLeg 3.
    void styleFieldsRoundTrip()
    {
        ResetNewLineTemplate();
        TLineRecord record = NewLineTemplate;
        TLineStyleFields f = LineStyleFields(record);
        QCOMPARE(f.dash, QStringLiteral("4.0"));
        QCOMPARE(f.spacing, QStringLiteral("1.00"));
        f.dash = QStringLiteral("2.5");
        f.runner = QStringLiteral("12-3");
        StoreLineStyleFields(record, f);
        QCOMPARE(int(record[L::DashLength]), 25);
        QCOMPARE(GetU16(record.data(), L::RunnerId), 12);
        QCOMPARE(int(record[L::RunnerLeg]), 3);
        QCOMPARE(LineStyleFields(record).dash, QStringLiteral("2.5"));
        QCOMPARE(LineStyleFields(record).runner, QStringLiteral("12-3"));

        test::MessageRecorder messages;
        f.spacing = QStringLiteral("0");
        QVERIFY(!CheckLineStyleFields(f));
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Difference is none")});
    }

    void pickerKinds()
    {
        // Indexed by kind - 1, as LineType and AreaType: kind 6 reads {3, 2}. The entry for kind 5
        // keeps the index in step and is not run.
        const QList<std::pair<int, int>> expected{{1, 3}, {2, 3}, {3, 1}, {0, 3}, {0, 3}, {3, 2}};
        for (int kind : {1, 2, 3, 4, 6}) {
            ResetNewLineTemplate();
            ApplyLineKind(kind);
            QCOMPARE(GetU16(NewLineTemplate.data(), L::LineType), expected[kind - 1].first);
            QCOMPARE(GetU16(NewLineTemplate.data(), L::AreaType), expected[kind - 1].second);
        }
    }

    void runnerTexts()
    {
        // The text becomes part of a file name, so dots and slashes must be refused; one leg part
        // after a hyphen is allowed.
        for (const char *good : {"0", "123", "12-3"})
            QVERIFY2(IsRunnerText(QString::fromLatin1(good)), good);
        for (const char *bad : {"", "1,2", "../x", "1/2", "1-2-3", "-4", "123456"})
            QVERIFY2(!IsRunnerText(QString::fromLatin1(bad)), bad);
        QVERIFY(RouteFileName(QStringLiteral("../evil")).isEmpty());
    }

    // On a full disk the route is not "exported": an error names the file
    // and the cause, and the file exported before keeps its bytes.
    void routeOnFullDisk()
    {
        const qint32 id = ev->AddCompetitor(QStringLiteral("Novak Jan"));
        ev->AddRun(id, ev->AddClass(QStringLiteral("H21"), 0));
        const qint32 line = storedLine({{12.5, 40}, {100, 7.25}});
        test::TFullDisk disk(folders.root() + QStringLiteral("/full"));
        // The base path is a prefix, not a folder, so the route files land directly on the small
        // disk.
        EventBasePath = disk.Folder() + QStringLiteral("/fx");
        const QString runner = QString::number(id);
        test::MessageRecorder messages;
        const QString name = ExportRoute(line, runner, false);
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        // Three points instead of two, so an export that reached the file would change its bytes.
        const qint32 other = storedLine({{1, 1}, {2, 2}, {3, 3}});
        QVERIFY(disk.Fill());
        const QString again = ExportRoute(other, runner, false);
        disk.Free();
        QVERIFY(again.isEmpty());
        QCOMPARE(messages.shown.size(), size_t(2));
        QCOMPARE(messages.shown[1].type, mtError);
        QVERIFY2(messages.shown[1].text.contains(name) && messages.shown[1].text.contains(disk.Cause()),
                 qPrintable(messages.shown[1].text));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        // Hidden files are listed too, so a temporary file left behind would be found.
        QCOMPARE(QDir(disk.Folder()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(name).fileName()});
    }

    void exportedRouteFile()
    {
        const qint32 cls = ev->AddClass(QStringLiteral("H21"), 0);
        const qint32 id = ev->AddCompetitor(QStringLiteral("Novak Jan"));
        ev->AddRun(id, cls);
        const qint32 line = storedLine({{12.5, 40}, {100, 7.25}});
        test::MessageRecorder messages;
        const QString runner = QString::number(id);
        const QString name = ExportRoute(line, runner, false);
        QCOMPARE(name, ev->Base() + QStringLiteral("ID") + runner + QStringLiteral(".rts"));
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The header has dash and gap, 40 and 20, just before the class and name; coordinates are
        // padded to six characters, so 7.25 gets two blanks.
        QCOMPARE(file.readAll(), QByteArray("RouteBegin:v1\r\n") + runner.toLatin1()
                                     + ",1,1,40,20:H21 Novak Jan\r\n 12.50, 40.00\r\n100.00,  7.25\r\nRouteEnd\r\n");
        QCOMPARE(messages.texts().value(0), QStringLiteral("Exported to ") + name);
        QVERIFY(RouteFileText(line, QStringLiteral("0"), false).contains(QStringLiteral("\r\n0,1,1,40,20\r\n")));
        QVERIFY(ExportRoute(line, QStringLiteral("0"), false).endsWith(QStringLiteral("ID0.rts")));
    }

    void importedRoutes()
    {
        const qint32 cls = ev->AddClass(QStringLiteral("H21"), 0);
        const qint32 id = ev->AddCompetitor(QStringLiteral("Novak Jan"));
        ev->AddRun(id, cls);
        const QByteArray runner = QByteArray::number(id);
        const QString path = folders.writeFile(QStringLiteral("r.rts"),
                                               "noise\r\n" + route("12-3,1,1,40,20", 2) + route("5,2,1,40,20", 3)
                                                   + route(runner + ",1,0,30,10:H21 Novak Jan", 2));
        test::MessageRecorder messages;
        QCOMPARE(ImportRunnerRoutes(path, true), 2);
        QCOMPARE(messages.texts().last(), QStringLiteral("It has been imported 2 routes"));
        auto first = LoadLine(1);
        QVERIFY(first);
        // No competitor 12 was added, and that route is stored with RunnerId 0.
        QCOMPARE(GetU16(first->Data.data(), L::RunnerId), 0);
        QCOMPARE(int(first->Data[L::DashLength]), 40);
        QCOMPARE(int(first->Data[L::GapLength]), 20);
        QCOMPARE(vertices(1), (QList<QPointF>{{12.5, 40}, {1, 1}}));
        QCOMPARE(GetU16(LoadLine(2)->Data.data(), L::RunnerId), id);
        QVERIFY(ReadDataBackCasEtaZav(1, id));
        QCOMPARE(GetU16(RunBuf, RunField::Line), 2);
        // Again: the linked runner's route is not added twice.
        QCOMPARE(ImportRunnerRoutes(path, false), 1);
    }

    // x equals the index of the point, so a last vertex at 1499 shows that thinning 1500 points to
    // 999 kept the end of the track.
    void longTrackIsThinned()
    {
        const QString path = folders.writeFile(QStringLiteral("long.rts"), route("0,1,1,40,20", 1500, "0.00,1.00"));
        test::MessageRecorder messages;
        QCOMPARE(ImportRunnerRoutes(path, true), 1);
        const QList<QPointF> v = vertices(1);
        QCOMPARE(v.size(), 999);
        QCOMPARE(v.first(), QPointF(0, 1));
        QCOMPARE(v.last(), QPointF(1499, 1));
        QVERIFY(messages.texts().first().contains(QStringLiteral("999")));
    }

    void geometryCorrections()
    {
        const qint32 a = storedLine({{310, 290}});
        // Scales by 110 percent about the point 300, 300: x = 300 + 10 * 1.1 = 311 and y = 300 -
        // 10 * 1.1 = 289.
        ApplyLineCorrection(a, 110, 110, 0, 0, 0);
        QCOMPARE(vertices(a).value(0).x(), 311.0);
        QCOMPARE(vertices(a).value(0).y(), 289.0);
        ApplyLineCorrection(a, 100, 100, 0, 0, 0);
        QCOMPARE(vertices(a), (QList<QPointF>{{311, 289}}));

        const qint32 b = storedLine({{1, 2}, {5, 9}, {20, 4}});
        // Loaded before the turn, since reversing the points must leave length and box as they
        // were.
        const auto before = LoadLine(b);
        QVERIFY(TurnLine(b));
        QCOMPARE(vertices(b), (QList<QPointF>{{20, 4}, {5, 9}, {1, 2}}));
        const auto after = LoadLine(b);
        QCOMPARE(after->ComputeLength(), before->ComputeLength());
        QCOMPARE(Real48ToFloat(after->Box().x2), Real48ToFloat(before->Box().x2));

        const qint32 c = storedLine({{12.5, 40}, {100, 7.25}});
        QString text;
        LinePointsText(c, 3, text, 0, 0);
        QCOMPARE(text, QStringLiteral("l 3 2  12.50  40.00 100.00   7.25 "));
        // text still holds the line from above, so this shows that a record that does not exist
        // clears it.
        LinePointsText(99, 3, text, 0, 0);
        QVERIFY(text.isEmpty());
    }
};

VESK_TEST(TestLineStyles)
#include "tst_LineStyles.moc"
