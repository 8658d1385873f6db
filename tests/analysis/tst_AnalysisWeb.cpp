#include "AnalysisFixture.h"
#include "FullDisk.h"
#include "MessageRecorder.h"
#include "ScopedPort.h"
#include "TestMain.h"
#include "analysis/AnalysisPorts.h"
#include "analysis/AnalysisWeb.h"
#include "analysis/AnimScramble.h"
#include "analysis/Faces.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/EventMapFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/RunStartFields.h"
#include "foundation/AppConfig.h"
#include "foundation/Lang.h"
#include "foundation/StrUtils.h"
#include "foundation/TimeUtils.h"
#include "foundation/VeskConfig.h"
#include "maps/MapLines.h"
#include "platform/CodePage.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

using namespace vesk;

namespace {

QStringList readLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    if (!bytes.endsWith("\r\n"))
        return {QStringLiteral("<no CR LF at the end>")};
    QStringList lines = FromCodePage(bytes).split(QStringLiteral("\r\n"));
    lines.removeLast();
    return lines;
}

QStringList linesStarting(const QStringList &lines, const QString &prefix)
{
    QStringList out;
    for (const QString &l : lines)
        if (l.startsWith(prefix))
            out << l;
    return out;
}

// The map window shows a green template of 1000 x 800 pixels at 0.1 mm per
// pixel while the object lives.
struct TGreenTemplate {
    TGreenTemplate() { Picture.fill(Qt::green); }
    QImage Picture{1000, 800, QImage::Format_RGB32};
    test::TScopedPort<decltype(AnalysisPorts.MapTemplatePicture)> Port{
        AnalysisPorts.MapTemplatePicture, [this](QImage &p, double &mm) {
            p = Picture;
            mm = 0.1;
            return true;
        }};
};

// A written scrambled field back to its value.
double unscrambled(int key, const QString &field) { return UnscrambleAnimValue(key, StrToReal(field.trimmed())); }

} // namespace

class TestAnalysisWeb : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TAnalysisFixture> m_fx;
    QString m_out;

    // A run that read its card: card, punches (code, time) stored as punch
    // records 1..n except those left out, and the finish time.
    void card(qint32 run, qint32 cardNo, const QList<std::pair<int, double>> &punches, double finish,
              const QList<int> &missing = {})
    {
        m_fx->event->Edit(rkRun, run, [&](quint8 *r) {
            SetI32(r, RunField::CardNo, cardNo);
            r[RunField::PunchCount] = quint8(punches.size());
            WritePackedTime(r, RunField::FinishTime, test::T(finish));
        });
        for (int j = 1; j <= punches.size(); ++j)
            if (!missing.contains(j))
                AddPunchRecord(1, cardNo, 0, j, punches[j - 1].first, punches[j - 1].second);
    }
    // A route line through the points; its record number.
    static qint32 routeLine(std::initializer_list<QPointF> points)
    {
        TLinie line;
        line.StoreToBuffer();
        AppendRecord(rkLine);
        for (const QPointF &p : points)
            line.InsertPoint(line.PointCount() + 1, true, p.x(), p.y());
        return line.RecordNo();
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<test::TAnalysisFixture>(true);
        ClearLinePointKeys();
        m_out = m_fx->folders->root() + QStringLiteral("/web");
        QDir().mkpath(m_out);
    }
    void cleanup()
    {
        ClearLinePointKeys();
        AppConfig.Language = 2;
        LangKeys.clear();
        LangTexts.clear();
        m_fx.reset();
    }

    void webNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("web");
        QTest::newRow("blanks and dash") << "H 21-A" << "H.21.A";
        QTest::newRow("slash and plus") << "D/35+" << "D35";
        QTest::newRow("accents") << "Žáci, \"B\"" << "Zaci.B";
    }
    void webNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, web);
        QCOMPARE(MakeWebFileName(name), web);
    }

    // Written with two decimals and read back, every value gives itself to
    // the hundredth, whatever its sign or size.
    void scrambleRoundTrip_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("back");
        QTest::newRow("zero") << AnimKeyObjectX << 0.0 << 0.0;
        QTest::newRow("map mm") << AnimKeyObjectY << 123.456 << 123.46;
        QTest::newRow("negative") << AnimKeyTileX1 << -37.5 << -37.5;
        QTest::newRow("small negative") << AnimKeyTileY2 << -0.25 << -0.25;
        QTest::newRow("fraction rounds up") << AnimKeyTileX2 << 5.999 << 6.0;
        QTest::newRow("clock time") << AnimTimeKeyOffset + 7 << 719.59 << 719.59;
        QTest::newRow("large key") << 100000 << 599.99 << 599.99;
        QTest::newRow("16-bit top") << AnimTimeKeyOffset + 1 << 32767.5 << 32767.5;
    }
    void scrambleRoundTrip()
    {
        QFETCH(int, key);
        QFETCH(double, value);
        QFETCH(double, back);
        const QString written = RealToStrF(6, 2, ScrambleAnimValue(key, value));
        QCOMPARE(unscrambled(key, written), back);
        if (key % AnimScrambleModulus != 0)
            QVERIFY(StrToReal(written) != back);
    }

    void tileBounds()
    {
        const auto b = [](int i, int j) {
            const TTileBounds t = MapTileBounds(1000, 800, i, j);
            return QList<int>{t.X1, t.X2, t.Y1, t.Y2};
        };
        QCOMPARE(b(1, 1), (QList<int>{0, 200, 0, 160}));
        QCOMPARE(b(5, 1), (QList<int>{800, 1000, 0, 160}));
        QCOMPARE(b(1, 5), (QList<int>{0, 200, 640, 800}));
        // The column and row beyond the picture repeat its edge.
        QImage picture(10, 10, QImage::Format_RGB888);
        picture.fill(Qt::white);
        for (int y = 0; y < 10; ++y)
            picture.setPixelColor(9, y, Qt::red);
        const QImage tile = MapTileImage(picture, MapTileBounds(10, 10, 5, 5));
        QCOMPARE(tile.size(), QSize(3, 3));
        QCOMPARE(tile.pixelColor(2, 2), QColor(Qt::red));
        QCOMPARE(tile.pixelColor(0, 2), QColor(Qt::white));
    }

    // Without a template: the header, no event line for an empty ID, the
    // point objects in plain map millimetres, no tiles, the classes and the
    // player's texts in the user's language.
    void rovantaWithoutTemplate()
    {
        test::TScopedPort none(AnalysisPorts.MapTemplatePicture, [](QImage &, double &) { return false; });
        QVERIFY(WriteRovantaData(m_out, TRovantaOptions()));
        const QStringList lines = readLines(m_out + QStringLiteral("/Rovanta.dat"));
        QCOMPARE(lines.value(0), QStringLiteral("x 2.50 RELE14.00.17 1 0 0 0 0 0 1.5"));
        QVERIFY(!lines.value(1).startsWith(QStringLiteral("e ")));
        QVERIFY(linesStarting(lines, QStringLiteral("m ")).isEmpty());
        QVERIFY(!QFile::exists(m_out + QStringLiteral("/11.jpg")));
        const QStringList point52 = linesStarting(lines, QStringLiteral("v 52 "));
        QCOMPARE(point52.size(), 1);
        const QStringList fields = point52[0].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QCOMPARE(unscrambled(AnimKeyObjectX, fields.value(2)), 100.0);
        QCOMPARE(unscrambled(AnimKeyObjectY, fields.value(3)), 50.0);
        QCOMPARE(linesStarting(lines, QStringLiteral("a ")), QStringList{"a H21"});
        QVERIFY(lines.contains(QStringLiteral("t Routes.only Routes.only")));
        QVERIFY(lines.contains(QStringLiteral("t to.show-hide.route to.show-hide.route")));
        QCOMPARE(linesStarting(lines, QStringLiteral("t ")).size(), 19);

        TRovantaOptions o;
        o.EventId = QStringLiteral("1234");
        o.SecurityCode = QStringLiteral("abc");
        o.Connections = false;
        o.NotOrienteering = o.Hours = true;
        AppConfig.Language = 1;
        LangKeys = QStringList{QStringLiteral("Jen postupy")};
        LangTexts = QStringList{QStringLiteral("Jen postupy")};
        QVERIFY(WriteRovantaData(m_out, o));
        const QStringList czech = readLines(m_out + QStringLiteral("/Rovanta.dat"));
        QCOMPARE(czech.mid(0, 2), (QStringList{"x 2.50 RELE14.00.17 0 0 0 1 0 1 1.5", "e 1234 abc"}));
        QVERIFY(czech.contains(QStringLiteral("t Routes.only Jen.postupy")));
    }

    // A template of 1000 x 800 pixels at 0.1 mm per pixel, its bottom left
    // corner at (50, 20): 25 tiles sharing their edges, lines relative to the
    // template's left edge and with its top edge at 400.
    void tilesOfTemplate()
    {
        const TGreenTemplate map;
        SetReal(EventBuf, EventField::StageMapCornerX(1), 50.0);
        SetReal(EventBuf, EventField::StageMapCornerY(1), 20.0);
        QVERIFY(WriteRovantaData(m_out, TRovantaOptions()));
        const QStringList lines = readLines(m_out + QStringLiteral("/Rovanta.dat"));
        const QStringList tiles = linesStarting(lines, QStringLiteral("m "));
        QCOMPARE(tiles.size(), 25);
        QVERIFY(tiles[0].startsWith(QStringLiteral("m \"1\" \"1\" ")));
        QVERIFY(tiles[1].startsWith(QStringLiteral("m \"1\" \"2\" ")));
        const QStringList t11 = tiles[0].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QCOMPARE(unscrambled(AnimKeyTileX1, t11.value(3)), 0.0);
        QCOMPARE(unscrambled(AnimKeyTileX2, t11.value(4)), 20.0);
        QCOMPARE(unscrambled(AnimKeyTileY1, t11.value(5)), 400.0);
        QCOMPARE(unscrambled(AnimKeyTileY2, t11.value(6)), 384.0);
        QCOMPARE(QImage(m_out + QStringLiteral("/11.jpg")).size(), QSize(201, 161));
        QCOMPARE(QImage(m_out + QStringLiteral("/55.jpg")).size(), QSize(201, 161));
        const QStringList point52 = linesStarting(lines, QStringLiteral("v 52 "))[0].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QCOMPARE(unscrambled(AnimKeyObjectX, point52.value(2)), 50.0);
        QCOMPARE(unscrambled(AnimKeyObjectY, point52.value(3)), 350.0);
    }

    // On a full disk no map tile counts as written: the export ends with an
    // error box and leaves no empty picture behind.
    void tilesOnFullDisk()
    {
        const TGreenTemplate map;
        test::TFullDisk disk(m_fx->folders->root() + QStringLiteral("/full"));
        test::MessageRecorder boxes;
        QVERIFY(disk.Fill());
        const bool written = WriteRovantaData(disk.Folder(), TRovantaOptions());
        disk.Free();
        QVERIFY(!written);
        QCOMPARE(boxes.shown.size(), size_t(1));
        QVERIFY2(boxes.texts()[0].contains(QStringLiteral("11.jpg")), qPrintable(boxes.texts()[0]));
        QCOMPARE(QDir(disk.Folder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // Runners in result order: a full card, one missing its third punch, a
    // mispunch with a route line (route line only) and one without result
    // (nothing). Course lines come first; names are padded to the event's
    // name width.
    void classData()
    {
        m_fx->event->Edit(rkClub, m_fx->club, [](quint8 *c) { SetText(c, ClubField::Country, 3, QStringLiteral("SUI")); });
        const QList<std::pair<int, double>> five{{51, 10.10}, {52, 10.20}, {53, 10.30}, {54, 10.35}, {55, 10.38}};
        const qint32 anna = m_fx->Runner(QStringLiteral("Anna Nová"), m_fx->h21, 30.00);
        const qint32 annaId = m_fx->lastCompetitor;
        card(anna, 501, five, 10.40);
        const qint32 bert = m_fx->Runner(QStringLiteral("Bert"), m_fx->h21, 31.00);
        card(bert, 502, five, 10.41, {3});
        const qint32 cora = m_fx->Runner(QStringLiteral("Cora"), m_fx->h21, 31950.00);
        const qint32 coraId = m_fx->lastCompetitor;
        const qint32 line = routeLine({{10, 20}, {30, 40.5}});
        m_fx->event->Edit(rkRun, cora, [line](quint8 *r) { SetU16(r, RunField::Line, quint16(line)); });
        m_fx->Runner(QStringLiteral("Dan"), m_fx->h21, 32000.00);
        const qint32 empty = m_fx->Class(QStringLiteral("D/35+"));
        Q_UNUSED(empty);

        QVERIFY(WriteClassData({QStringLiteral("H21"), QStringLiteral("D/35+")}, m_out, TAnimOffset{5, -10}));
        QVERIFY(!QFile::exists(m_out + QStringLiteral("/class_D35.dat")));
        const QStringList lines = readLines(m_out + QStringLiteral("/class_H21.dat"));
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QStringLiteral("c 1 51 52 53 21 "));

        const QString annaHead = QStringLiteral("z ") + PadLeft(QString::number(annaId), 5) + QLatin1Char(' ')
            + PadRight(QStringLiteral("Anna.Nova"), 25) + QStringLiteral(" SUI xxx ")
            + PackedTimeToText(test::T(10.00)) + QLatin1Char(' ');
        QVERIFY2(lines[1].startsWith(annaHead), qPrintable(lines[1]));
        const QStringList a = lines[1].mid(annaHead.size()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Result, five punch pairs, the finish pair.
        QCOMPARE(a.size(), 1 + 2 * 6);
        QCOMPARE(a[0], QStringLiteral("30.00"));
        for (int j = 1; j <= 5; ++j) {
            QCOMPARE(a[2 * j - 1].toInt(), five[j - 1].first);
            QCOMPARE(unscrambled(AnimTimeKeyOffset + j, a[2 * j]), five[j - 1].second);
        }
        QCOMPARE(a[11], QStringLiteral("21"));
        QCOMPARE(unscrambled(AnimTimeKeyOffset + 6, a[12]), 10.40);
        QVERIFY(lines[1].endsWith(QLatin1Char(' ')));

        // Two pairs, seven blanks, the finish pair as the third time.
        const QString &b = lines[2];
        const qsizetype gap = b.indexOf(Spaces(7) + QStringLiteral(" 21 "));
        QVERIFY2(gap > 0, qPrintable(b));
        // z, ID, name, country, photograph, start, result and two pairs.
        QCOMPARE(b.mid(0, gap).split(QLatin1Char(' '), Qt::SkipEmptyParts).size(), 7 + 4);
        const QStringList finish = b.mid(gap).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QCOMPARE(finish.size(), 2);
        QCOMPARE(unscrambled(AnimTimeKeyOffset + 3, finish[1]), 10.41);

        // The mispunch: its route line only, shifted by the offsets.
        QCOMPARE(lines[3], QStringLiteral("l ") + QString::number(coraId) + QStringLiteral(" 2 ") + RealToStrF(6, 2, 5.0)
                               + QLatin1Char(' ') + RealToStrF(6, 2, 30.0) + QLatin1Char(' ') + RealToStrF(6, 2, 25.0)
                               + QLatin1Char(' ') + RealToStrF(6, 2, 50.5) + QLatin1Char(' '));
    }

    // The class data file takes the same flag name as the flag picture, so a
    // country code cannot name a file elsewhere.
    void countryAsFlagName()
    {
        m_fx->event->Edit(rkClub, m_fx->club, [](quint8 *c) { SetText(c, ClubField::Country, 3, QStringLiteral("../")); });
        const qint32 run = m_fx->Runner(QStringLiteral("Eva"), m_fx->h21, 30.00);
        card(run, 601, {}, 10.40);
        QVERIFY(WriteClassData({QStringLiteral("H21")}, m_out, TAnimOffset()));
        const QStringList lines = readLines(m_out + QStringLiteral("/class_H21.dat"));
        QVERIFY2(lines.value(1).contains(QStringLiteral(" _._ xxx ")), qPrintable(lines.value(1)));
    }

    // The photographs of a pass are looked up once per folder and list, and
    // found as the single lookup finds them.
    void faceIndexAgrees()
    {
        QDir().mkpath(GetImagesFolder() + QStringLiteral("/sub"));
        for (const char *name : {"Anna.bmp", "sub/Eva.bmp", "Bert.txt"})
            QFile(GetImagesFolder() + QLatin1Char('/') + QLatin1String(name)).open(QIODevice::WriteOnly);
        QFile list(GetImagesFolder() + QStringLiteral("/_list.txt"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("photos\\b;Bert\r\nother;Bert\r\n../evil;Cora\r\nnoline\r\nanna2;Anna\r\n");
        list.close();
        const TFaceIndex index;
        for (const char *key : {"Anna", "Bert", "Cora", "Dan", "sub/Eva", "../Anna", ""})
            QCOMPARE(index.FileName(QString::fromLatin1(key)), GetFaceFileName(QString::fromLatin1(key)));
        QCOMPARE(index.BaseName(QStringLiteral("Bert")), QStringLiteral("b"));
        QVERIFY(index.FileName(QStringLiteral("Anna")).endsWith(QStringLiteral("/Anna.bmp")));

        const qint32 run = m_fx->Runner(QStringLiteral("Bert"), m_fx->h21, 30.00);
        card(run, 701, {}, 10.40);
        QVERIFY(WriteClassData({QStringLiteral("H21")}, m_out, TAnimOffset()));
        QVERIFY(readLines(m_out + QStringLiteral("/class_H21.dat")).value(1).contains(QStringLiteral(" b ")));
    }

    // A folder that cannot take the file: an error box and false.
    void unwritableFolder()
    {
        test::MessageRecorder boxes;
        test::TScopedPort none(AnalysisPorts.MapTemplatePicture, [](QImage &, double &) { return false; });
        QVERIFY(!WriteRovantaData(m_out + QStringLiteral("/missing/deeper"), TRovantaOptions()));
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY(boxes.texts()[0].contains(QStringLiteral("Rovanta.dat")));
    }
};

VESK_TEST(TestAnalysisWeb)
#include "tst_AnalysisWeb.moc"
