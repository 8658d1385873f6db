/*
 * Tests the split-time analysis of one class: cell texts, table grid, leg colours, CSV lines and
 * files, and the picture lookup for a runner. The fixture's runners and splits go through the
 * global AnalRunList into the global ClassAnalysis, which the tests read, so the run list must be
 * filled before the analysis is computed. Because these globals and VeskConfig outlive a test,
 * cleanup resets the list and the settings after each one. Runners, controls and legs count from 1
 * in ClassAnalysis, while AnalRunList counts from 0.
 */
#include "AnalysisFixture.h"
#include "MessageRecorder.h"
#include "TestMain.h"
#include "analysis/AnalysisTable.h"
#include "analysis/Faces.h"
#include "analysis/RunSelection.h"
#include "foundation/VeskConfig.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <cmath>

using namespace vesk;

class TestAnalysisTable : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TAnalysisFixture> m_fx;

    // Turns on the loss, percentage and pace columns in addition to the accumulated and leg times,
    // which a default TAnalTableOptions already shows. With clock set, Hodiny selects the form
    // with hours.
    static TAnalTableOptions all(bool clock = false)
    {
        TAnalTableOptions o;
        o.AccMin = o.AccPro = o.SplMin = o.SplPro = o.Aver = true;
        o.Hodiny = clock;
        return o;
    }

private slots:
    // Anna and Bert share the win; Bert is fastest on the second leg, Cora's
    // splits stop after the first control.
    void init()
    {
        m_fx = std::make_unique<test::TAnalysisFixture>();
        const qint32 anna = m_fx->Runner(QStringLiteral("Anna"), m_fx->h21, 30.00);
        const qint32 bert = m_fx->Runner(QStringLiteral("Bert"), m_fx->h21, 30.00);
        const qint32 cora = m_fx->Runner(QStringLiteral("Cora"), m_fx->h21, 32.10);
        // Each entry holds the accumulated time, the leg time and the place in each of the two.
        // Times read as minutes.seconds, so Bert's 9.00 and 11.30 are 2.30 apart. The fourth entry
        // is the finish.
        m_fx->Splits(anna, {{{8.00, 8.00, 1, 1}}, {{12.00, 4.00, 2, 2}}, {{20.00, 8.00, 1, 1}}, {{30.00, 10.00, 1, 2}}});
        m_fx->Splits(bert, {{{9.00, 9.00, 3, 3}}, {{11.30, 2.30, 1, 1}}, {{20.30, 9.00, 3, 3}}, {{30.00, 9.30, 1, 1}}});
        m_fx->Splits(cora, {{{8.30, 8.30, 2, 2}}});
        // Runners and splits must be stored by now, since the analysis works from the list filled
        // here.
        FillAnalysisRunList(QStringLiteral("H21"), true);
        ComputeClassAnalysis(QStringLiteral("H21"));
    }
    void cleanup()
    {
        AnalRunList.Clear();
        VeskConfig = TVeskConfig();
        m_fx.reset();
    }

    void cellTexts_data()
    {
        QTest::addColumn<int>("runner");
        QTest::addColumn<bool>("clock");
        QTest::addColumn<QStringList>("texts");
        // At control 2 Anna is 30 s behind Bert's 11.30, and 30 / 690 s gives 4.3 %. On the leg
        // she loses 90 s to his 2.30, and 90 / 150 s gives 60 %. The last text is the pace: 4.00
        // over 0.5 km makes 8.00 per km.
        QTest::newRow("loser") << 1 << false
                               << QStringList{" 12.00/2", "+  0.30", "+  4.3%", "  4.00/2", "+  1.30", "+ 60.0%", " 8.00"};
        QTest::newRow("best") << 2 << false
                              << QStringList{" 11.30/1", "+  0.00", "+  0.0%", "  2.30/1", "+  0.00", "+  0.0%", " 5.00"};
        // A missing time keeps its padded width and the slash, while its losses and pace become
        // empty strings. The list still has seven entries.
        QTest::newRow("missing") << 3 << false << QStringList{"      /", "", "", "      /", "", "", ""};
        // The clock form shows the times and the leg loss in hours.
        QTest::newRow("clock") << 1 << true
                               << QStringList{"0:12:00/2", "+  0.30", "+  4.3%", "0:04:00/2", "+0:01:30", "+ 60.0%", " 8.00"};
    }
    void cellTexts()
    {
        QFETCH(int, runner);
        QFETCH(bool, clock);
        QFETCH(QStringList, texts);
        QCOMPARE(AnalysisCellTexts(ClassAnalysis, runner, 2, all(clock), 0), texts);
    }

    void gridRowsAndFixedColumns()
    {
        TAnalTableOptions o;
        TAnalTableGrid g = BuildAnalysisTableGrid(ClassAnalysis, QStringLiteral("H21"), o);
        // A header plus two rows per runner, one for accumulated and one for leg times. The
        // columns are three fixed ones, then three controls and the finish.
        QCOMPARE(g.Rows, 3 * 2 + 1);
        QCOMPARE(g.Columns, 3 + 4);
        QCOMPARE(g.Cells[0], (QStringList{"", "", "", "1", "2", "3", "Finish"}));
        QCOMPARE(g.Cells[1].mid(0, 4), (QStringList{"1", "Anna", "     30.00", "  8.00/1"}));
        QCOMPARE(g.Cells[2].mid(0, 4), (QStringList{"", "OLG Zürich", "", "  8.00/1"}));
        // Runner n starts at row 1 + 2 * (n - 1), so Cora's first row is 5.
        QCOMPARE(g.Cells[5][0], QStringLiteral("3"));
        // One row per runner has no room for the club; no rows leave the header.
        o.SplTim = false;
        g = BuildAnalysisTableGrid(ClassAnalysis, QStringLiteral("H21"), o);
        QCOMPARE(g.Rows, 4);
        QCOMPARE(g.Cells[2][1], QStringLiteral("Bert"));
        o.AccTim = false;
        g = BuildAnalysisTableGrid(ClassAnalysis, QStringLiteral("H21"), o);
        QCOMPARE(g.Rows, 1);
        QCOMPARE(int(g.Cells.size()), 1);
    }

    void legColours_data()
    {
        QTest::addColumn<int>("good");
        QTest::addColumn<int>("small");
        QTest::addColumn<double>("v");
        QTest::addColumn<int>("colour"); // -1 none
        // A fresh configuration supplies the expected colours, so the rows do not depend on the
        // global VeskConfig.
        const TVeskConfig c;
        QTest::newRow("faster") << 5 << 25 << -3.0 << c.ColorGoodSplittime;
        QTest::newRow("best") << 5 << 25 << 0.0 << c.ColorBestSplittime;
        // Both limits are exclusive: a loss of exactly 5 is no longer good and one of exactly 25
        // is not yet a small mistake, so neither gets a colour.
        QTest::newRow("at good") << 5 << 25 << 5.0 << -1;
        QTest::newRow("at small") << 5 << 25 << 25.0 << -1;
        QTest::newRow("small") << 5 << 25 << 26.0 << c.ColorSmallMistake;
        QTest::newRow("mistake") << 5 << 25 << 51.0 << c.ColorMistake;
        QTest::newRow("big") << 5 << 25 << 101.0 << c.ColorBigMistake;
        // Out of order every leg is painted: below good, and above small.
        QTest::newRow("out of order") << 30 << 10 << 20.0 << c.ColorSmallMistake;
    }
    void legColours()
    {
        QFETCH(int, good);
        QFETCH(int, small);
        QFETCH(double, v);
        QFETCH(int, colour);
        TVeskConfig c;
        c.ValueGoodSplittime = good;
        c.ValueSmallMistake = small;
        const auto got = LegLossColor(v, c);
        // Rows expecting -1 end here, as there is no colour value to compare.
        QCOMPARE(got.has_value(), colour >= 0);
        if (got)
            QCOMPARE(WinColorValue(*got), colour);
    }

    void legLossOfRunners()
    {
        QCOMPARE(LegLossPercent(ClassAnalysis, 1, 2), 60.0);
        QCOMPARE(LegLossPercent(ClassAnalysis, 2, 2), 0.0);
        // A missing leg time is no loss: no colour, neither a mistake's nor the best one's.
        QVERIFY(std::isnan(LegLossPercent(ClassAnalysis, 3, 2)));
        QVERIFY(!LegLossColor(LegLossPercent(ClassAnalysis, 3, 4), VeskConfig));
        // The number holds red in its lowest byte, then green, then blue: 32768 is 0x008000, green
        // 128, and 10526975 is 0xA0A0FF, red 255 with green and blue 160.
        QCOMPARE(WinColor(32768), QColor(0, 128, 0));
        QCOMPARE(WinColor(10526975), QColor(255, 160, 160));

        // Cora alone: no best time at the finish either, where her missing
        // finish split used to show as the best leg.
        const QString coraLine = AnalRunList.At(2);
        // Her line has to be copied out before the list is cleared. Recomputing then makes her
        // runner 1, and leg 4 is the finish.
        AnalRunList.Clear();
        AnalRunList.Add(coraLine);
        ComputeClassAnalysis(QStringLiteral("H21"));
        QCOMPARE(ClassAnalysis.RunnerName[1], QStringLiteral("Cora"));
        QVERIFY(std::isnan(LegLossPercent(ClassAnalysis, 1, 4)));
        QVERIFY(!LegLossColor(LegLossPercent(ClassAnalysis, 1, 4), VeskConfig));
    }

    void csvLines()
    {
        TAnalTableOptions o;
        // By default each control gives four fields: accumulated time, its place, leg time, its
        // place.
        QCOMPARE(AnalysisCsvLine(ClassAnalysis, 1, o, 0),
                 QStringLiteral("1;Anna; 30.00;OLG;OLG Zürich;;8.00;1;8.00;1;12.00;2;4.00;2;20.00;1;8.00;1;30.00;1;10.00;2;\r\n"));
        o = all(true);
        // Without places their fields are dropped, not left blank. Each control then takes seven
        // fields, so the missing second one shows as seven empty fields after the pace.
        o.Places = false;
        // Cora: a leg of 0.5 km after the first control is missing; the clock
        // form leaves the files alone.
        const QString cora = AnalysisCsvLine(ClassAnalysis, 3, o, 0);
        QVERIFY2(cora.startsWith(QStringLiteral("3;Cora;      ;OLG;OLG Zürich;;8.30;  0.30;  6.3;8.30;  0.30;  6.3; 8.30;;;;;;;;")),
                 qPrintable(cora));
        QVERIFY(cora.endsWith(QStringLiteral(";\r\n")));
    }

    // Every class gets its file; a class whose name is no file name gets an
    // error and the rest is written. The shown analysis is kept.
    void csvExport()
    {
        m_fx->Class(QStringLiteral("../D21"));
        AnalRunList.Clear();
        FillAnalysisRunList(QStringLiteral("H21"), true);
        // Keeping only Bert makes the shown analysis differ from the full class that the export
        // computes, so the checks at the end can tell whether it was restored.
        const QString keptLine = AnalRunList.At(1);
        AnalRunList.Clear();
        AnalRunList.Add(keptLine);
        ComputeClassAnalysis(QStringLiteral("H21"));
        const QString folder = m_fx->folders->root() + QStringLiteral("/csv");
        QDir().mkpath(folder);
        test::MessageRecorder shown;
        // One failed class makes the result false even though H21 is written.
        QVERIFY(!ExportAnalysisCsv(folder, {QStringLiteral("../D21"), QStringLiteral("H21")}, TAnalTableOptions()));
        QCOMPARE(shown.texts(), QStringList{QStringLiteral("Class ../D21 cannot be written to a file")});
        QFile file(folder + QStringLiteral("/H21.csv"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // One line per runner and no header line.
        QCOMPARE(bytes.count("\r\n"), 3);
        // The ü is the single byte FC, so the file is in an 8-bit code page; UTF-8 would give C3
        // BC.
        QVERIFY(bytes.contains("OLG Z\xFCrich"));
        // Used as a path, the name ../D21 would have landed here, one level above the export
        // folder.
        QVERIFY(!QFile::exists(m_fx->folders->root() + QStringLiteral("/D21.csv")));
        QCOMPARE(AnalRunList.Count(), 1);
        QCOMPARE(ClassAnalysis.RunnerCount, 1);
        QCOMPARE(ClassAnalysis.RunnerName[1], QStringLiteral("Bert"));
        // A folder that cannot take the file ends the export with an error.
        shown.shown.clear();
        QVERIFY(!ExportAnalysisCsv(folder + QStringLiteral("/none"), {QStringLiteral("H21")}, TAnalTableOptions()));
        QCOMPARE(shown.shown.size(), size_t(1));
    }

    void photographs()
    {
        const QDir images(GetImagesFolder());
        QVERIFY(images.mkpath(QStringLiteral(".")));
        // The file closes when the lambda returns, so its bytes are on disk before the lookups.
        auto touch = [&](const QString &name, const QByteArray &bytes = "x") {
            QFile f(images.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        touch(QStringLiteral("Anna.bmp"));
        touch(QStringLiteral("OLG.bmp"));
        // Each line pairs a picture name with a runner. The blank after Cora Novak is ignored, an
        // empty picture name counts as no entry, and one that leads out of the folder is refused.
        touch(QStringLiteral("_list.txt"), ";Bert\r\np7;Cora Novak \r\n../x;Evil\r\nmissing;Dan\r\n");
        QCOMPARE(GetFaceFileName(QStringLiteral("Anna")), images.filePath(QStringLiteral("Anna.bmp")));
        // No p7.bmp was created: the lookup returns the listed path without checking that the file
        // exists. FacePictures does check, which is why Dan falls back to the flag.
        QCOMPARE(GetFaceFileName(QStringLiteral("Cora Novak")), images.filePath(QStringLiteral("p7.bmp")));
        QCOMPARE(GetFaceFileName(QStringLiteral("Bert")), QString());
        QCOMPARE(GetFaceFileName(QStringLiteral("Evil")), QString());
        QCOMPARE(GetFaceFileName(QStringLiteral("../Anna")), QString());
        // A listed photograph whose file is missing gives the flag picture.
        TFacePictures p = FacePictures(QStringLiteral("Dan"), QStringLiteral("OLG"));
        QCOMPARE(p.Photo, images.filePath(QStringLiteral("OLG.bmp")));
        QCOMPARE(p.Flag, images.filePath(QStringLiteral("OLG.bmp")));
        p = FacePictures(QStringLiteral("Anna"), QStringLiteral("XYZ"));
        QCOMPARE(p.Photo, images.filePath(QStringLiteral("Anna.bmp")));
        // XYZ has no picture of its own, so the flag falls back to event.bmp.
        QCOMPARE(p.Flag, images.filePath(QStringLiteral("event.bmp")));
    }
};

// Q_OBJECT stands in a .cpp file, so the generated .moc has to be included below the class for its
// meta-object code to be built.
VESK_TEST(TestAnalysisTable)
#include "tst_AnalysisTable.moc"
