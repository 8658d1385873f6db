#include "AnalysisFixture.h"
#include "MessageRecorder.h"
#include "TestMain.h"
#include "analysis/AnalysisPages.h"
#include "analysis/RunSelection.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/EventFields.h"
#include "datastore/fields/EventReportFields.h"
#include "foundation/AppConfig.h"
#include "foundation/VeskConfig.h"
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
    QStringList lines = FromCodePage(f.readAll()).split(QStringLiteral("\r\n"));
    lines.removeLast();
    return lines;
}

int countStarting(const QStringList &lines, const QString &prefix)
{
    return int(std::count_if(lines.begin(), lines.end(), [&](const QString &l) { return l.startsWith(prefix); }));
}

} // namespace

class TestAnalysisPages : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TAnalysisFixture> m_fx;
    QString m_out;
    QString m_program;

    QStringList page(const QString &name) const { return readLines(m_out + QLatin1Char('/') + name); }
    void write(const TAnalTableOptions &o, const TAnalysisPageParts &parts,
               const QStringList &classes = {QStringLiteral("H21"), QStringLiteral("H 35")})
    {
        QVERIFY(WriteAnalysisWebPages(m_out, o, classes, parts));
    }
    void programFile(const QString &name, const QByteArray &bytes = QByteArray())
    {
        QDir().mkpath(QFileInfo(m_program + QLatin1Char('/') + name).path());
        QFile f(m_program + QLatin1Char('/') + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private slots:
    // Anna wins with the best first leg, Bert is second; a second class
    // "H 35" without runners. The program folder is the test's own.
    void init()
    {
        m_fx = std::make_unique<test::TAnalysisFixture>(true);
        m_program = m_fx->folders->root() + QStringLiteral("/program");
        QDir().mkpath(m_program);
        qputenv("VESK_PROGRAM_FOLDER", m_program.toUtf8());
        m_out = m_fx->folders->root() + QStringLiteral("/web");
        QDir().mkpath(m_out);
        SetEventName(QStringLiteral("Cup"));
        SetStageDate(1, QDate(2026, 6, 1));
        SetText(EventBuf, EventField::OrganizerClub, 30, QStringLiteral("OK Sever"));
        TStageTexts places;
        places[1] = QStringLiteral("Brno");
        QString joined;
        JoinStageTexts(places, joined);
        SetText(EventBuf, EventField::StagePlaces, 99, joined);
        m_fx->event->Edit(rkClub, m_fx->club, [](quint8 *c) { SetText(c, ClubField::Country, 3, QStringLiteral("SUI")); });
        const qint32 anna = m_fx->Runner(QStringLiteral("Anna"), m_fx->h21, 30.00);
        const qint32 bert = m_fx->Runner(QStringLiteral("Bert"), m_fx->h21, 31.00);
        m_fx->Splits(anna, {{{8.00, 8.00, 1, 1}}, {{12.00, 4.00, 1, 2}}, {{20.00, 8.00, 1, 1}}, {{30.00, 10.00, 1, 1}}});
        m_fx->Splits(bert, {{{9.00, 9.00, 2, 2}}, {{12.30, 3.30, 2, 1}}, {{21.00, 8.30, 2, 2}}, {{31.00, 10.00, 2, 1}}});
        m_fx->event->SetClassCourse(m_fx->Class(QStringLiteral("H 35")), 1, m_fx->analysisCourse);
    }
    void cleanup()
    {
        AnalRunList.Clear();
        VeskConfig = TVeskConfig();
        AppConfig.Language = 2;
        m_fx.reset();
    }

    void colorText_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("best green") << 32768 << "008000";
        QTest::newRow("red") << 255 << "FF0000";
        QTest::newRow("blue") << 0xFF0000 << "0000FF";
        QTest::newRow("mixed") << 0x0A0B0C << "0C0B0A";
    }
    void colorText()
    {
        QFETCH(int, value);
        QFETCH(QString, text);
        QCOMPARE(AnalysisColorText(value), text);
    }

    // Without the table a class page holds the title, the links to the
    // other classes, the player and the footer; the index links every class
    // by its web name and shows its name.
    void pagesWithoutTable()
    {
        write(TAnalTableOptions(), {true, false, false, false});
        const QStringList index = page(QStringLiteral("index.htm"));
        QCOMPARE(index.mid(0, 3), (QStringList{"<HTML>", "<BODY bgcolor=\"#FFFFCC\">", "<H2>Cup </H2>2026-06-01, OK Sever, Brno"}));
        QVERIFY(index.contains(QStringLiteral("<A href=H.35.htm target=\"_blank\" >H 35</A><BR>")));
        QCOMPARE(index.mid(index.size() - 2), (QStringList{"</BODY>", "</HTML>"}));

        const QStringList h21 = page(QStringLiteral("H21.htm"));
        QCOMPARE(h21.mid(0, 5), (QStringList{"<HTML>", "<HEAD>", "</HEAD>", "<BODY bgcolor=\"#FFFFCC\">",
                                              "<H2>Cup, H21 </H2>2026-06-01, OK Sever, Brno"}));
        QVERIFY(h21.contains(QStringLiteral("Other classes: ")));
        QVERIFY(h21.contains(QStringLiteral("<A href=H.35.htm>H 35</A> ")));
        QVERIFY(!h21.contains(QStringLiteral("<A href=H21.htm>H21</A> ")));
        QVERIFY(h21.contains(QStringLiteral("<PARAM NAME = \"category\" VALUE = \"H21\">")));
        QVERIFY(h21.contains(QStringLiteral("<A href=RovantaGuide.htm> User's guide</A>")));
        QCOMPARE(countStarting(h21, QStringLiteral("<TABLE")), 0);
        QCOMPARE(h21.mid(h21.size() - 3), (QStringList{"<BR><BR>", "</BODY>", "</HTML>"}));
        QVERIFY(QFileInfo::exists(m_out + QStringLiteral("/H.35.htm")));

        // Without the applet flag the player is left out.
        write(TAnalTableOptions(), {false, false, false, false});
        QCOMPARE(countStarting(page(QStringLiteral("H21.htm")), QStringLiteral("<APPLET")), 0);
    }

    // Two rows per runner with the club and its flag in the second; the
    // best leg in the best colour, the odd runner's other cells in yellow.
    void analysisTable()
    {
        write(TAnalTableOptions(), {false, true, true, true});
        const QStringList h21 = page(QStringLiteral("H21.htm"));
        QVERIFY(h21.contains(QStringLiteral("<H3>H21</H3>")));
        QVERIFY(h21.contains(QStringLiteral("<TD BGCOLOR=\"#008000\">Best split-time</TD>")));
        QVERIFY(h21.contains(QStringLiteral("<TD>Loss < 25%</TD>")));
        QVERIFY(h21.contains(QStringLiteral("<TABLE WIDTH=690>")));
        QVERIFY(h21.contains(QStringLiteral("<TD WIDTH=\"60\">1</TD><TD WIDTH=\"60\">2</TD><TD WIDTH=\"60\">3</TD>"
                                            "<TD WIDTH=60>Finish</TD></TR>")));
        QCOMPARE(countStarting(h21, QStringLiteral("<TR BGCOLOR=\"#FFFF99\" HEIGHT=20 >")), 2);
        QCOMPARE(countStarting(h21, QStringLiteral("<TR HEIGHT=20 >")), 2);
        const qsizetype first = h21.indexOf(QStringLiteral("<TR BGCOLOR=\"#FFFF99\" HEIGHT=20 >"));
        QCOMPARE(h21.mid(first + 1, 4),
                 (QStringList{"<TD ROWSPAN=2>1</TD>", "<TD WIDTH=\"50\" ROWSPAN=2> <IMG src=\".jpg\" WIDTH=50> </TD>",
                              "<TD>Anna</TD>", "<TD>     30.00</TD>"}));
        // Anna's first leg is the best one; her second leg is not.
        QVERIFY(h21.value(first + 5).startsWith(QStringLiteral("<TD BGCOLOR=\"#008000\">")));
        const qsizetype club = h21.indexOf(QStringLiteral("<TD>OLG Zürich</TD>"));
        QVERIFY(club > first);
        QCOMPARE(h21.value(club + 1), QStringLiteral("<TD><IMG src=\"SUI.jpg\" height=16 width=24></TD>"));

        // One row per runner: no club row.
        TAnalTableOptions o;
        o.SplTim = false;
        write(o, {false, true, true, false});
        const QStringList single = page(QStringLiteral("H21.htm"));
        QVERIFY(!single.contains(QStringLiteral("<TD>OLG Zürich</TD>")));
        QVERIFY(single.contains(QStringLiteral("<TD ROWSPAN=1>1</TD>")));
        QVERIFY(single.contains(QStringLiteral("<TABLE WIDTH=630>")));
    }

    // The pages are PHP pages only with the marker and the template beside
    // the program; the marker alone says so and keeps ".htm".
    void phpPages()
    {
        programFile(QStringLiteral("AnimPHP.sts"));
        {
            test::MessageRecorder boxes;
            write(TAnalTableOptions(), {false, false, false, false});
            QCOMPARE(boxes.texts(), QStringList{"File templates\\statistika.php not found"});
            QVERIFY(QFileInfo::exists(m_out + QStringLiteral("/H21.htm")));
        }
        programFile(QStringLiteral("Templates/statistika.php"), "<?php ?>");
        write(TAnalTableOptions(), {false, false, false, false});
        const QStringList h21 = page(QStringLiteral("H21.php"));
        QVERIFY(h21.contains(QStringLiteral("<p><? require \"statistika.php\" ?>")));
        QVERIFY(page(QStringLiteral("index.htm")).contains(QStringLiteral("<A href=H21.php target=\"_blank\" >H21</A><BR>")));
    }

    // The head script and the applet template of the Templates folder, each
    // "%s" replaced: nothing in the head, the web name in the applet.
    void scriptTemplates()
    {
        programFile(QStringLiteral("Templates/AnimHead.js"), "<script>%s</script>\r\n<!-- head -->\r\n");
        programFile(QStringLiteral("Templates/AnimApplet.js"), "<div data-class=\"%s\"></div>\n");
        AppConfig.Language = 1;
        write(TAnalTableOptions(), {true, false, false, false}, {QStringLiteral("H 35"), QStringLiteral("H21")});
        const QStringList h35 = page(QStringLiteral("H.35.htm"));
        QCOMPARE(h35.mid(0, 7),
                 (QStringList{"<HTML>", "<HEAD>",
                              "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1250\">",
                              "<script></script>", "<!-- head -->", "</HEAD>",
                              "<BODY bgcolor=\"#FFFFCC\" onLoad=\"clearWait()\" >"}));
        QVERIFY(h35.contains(QStringLiteral("<div data-class=\"H.35\"></div>")));
        QCOMPARE(countStarting(h35, QStringLiteral("<APPLET")), 0);
        QCOMPARE(page(QStringLiteral("index.htm")).value(1), QStringLiteral("<HEAD>"));
    }

    // Names from entries are escaped everywhere, and a country code that
    // would leave the folder gives a flag inside it, named as the page names it.
    void escapedTextsAndFlags()
    {
        SetEventName(QStringLiteral("Cup <b>"));
        m_fx->event->Edit(rkClub, m_fx->club, [](quint8 *c) {
            SetText(c, ClubField::Name, 40, QStringLiteral("A&B <x>"));
            SetText(c, ClubField::Country, 3, QStringLiteral("../"));
        });
        const qint32 k = m_fx->Class(QStringLiteral("K&\"1\""));
        m_fx->event->SetClassCourse(k, 1, m_fx->analysisCourse);
        QDir().mkpath(GetImagesFolder());
        QImage flag(24, 16, QImage::Format_RGB32);
        flag.fill(Qt::red);
        QVERIFY(flag.save(GetImagesFolder() + QStringLiteral("/_._.bmp"), "BMP"));
        QCOMPARE(ExportClubFlagsToJpeg(m_out), 1);
        QCOMPARE(QDir(m_out).entryList(QDir::Files), QStringList{"_._.jpg"});
        QCOMPARE(QDir(m_fx->folders->root()).entryList({QStringLiteral("*.jpg")}, QDir::Files), QStringList());

        write(TAnalTableOptions(), {false, true, true, false}, {QStringLiteral("H21"), QStringLiteral("K&\"1\"")});
        const QStringList index = page(QStringLiteral("index.htm"));
        QCOMPARE(index.value(2), QStringLiteral("<H2>Cup &lt;b&gt; </H2>2026-06-01, OK Sever, Brno"));
        QVERIFY(index.contains(QStringLiteral("<A href=K&amp;1.htm target=\"_blank\" >K&amp;&quot;1&quot;</A><BR>")));
        const QStringList h21 = page(QStringLiteral("H21.htm"));
        QVERIFY(h21.contains(QStringLiteral("<TD>A&amp;B &lt;x&gt;</TD>")));
        QVERIFY(h21.contains(QStringLiteral("<TD><IMG src=\"_._.jpg\" height=16 width=24></TD>")));
        QVERIFY(QFileInfo::exists(m_out + QStringLiteral("/K&1.htm")));
    }

    // The web export's own rows: the leg loss in %, in minutes and the clock
    // form as chosen; every class of the stage.
    void exportPagesRows()
    {
        QVERIFY(ExportAnalysisPages(m_out, false, true, true, true, true, false, false));
        const QStringList h21 = page(QStringLiteral("H21.htm"));
        // Four rows per runner: accumulated, legs, leg loss, leg loss in %.
        QVERIFY(h21.contains(QStringLiteral("<TD ROWSPAN=4>1</TD>")));
        QVERIFY(h21.contains(QStringLiteral("<TD>+0:01:00</TD>")));
        QVERIFY(h21.contains(QStringLiteral("<TD>+ 12.5%</TD>")));
        QVERIFY(QFileInfo::exists(m_out + QStringLiteral("/H.35.htm")));

        // The accumulated loss is a time like the leg loss.
        TAnalTableOptions o;
        o.AccTim = o.SplTim = false;
        o.AccMin = o.Hodiny = true;
        write(o, {false, true, false, false});
        const QStringList loss = page(QStringLiteral("H21.htm"));
        const qsizetype bert = loss.indexOf(QStringLiteral("<TD>Bert</TD>"));
        QCOMPARE(loss.mid(bert + 2, 2), (QStringList{"<TD>+0:01:00</TD>", "<TD BGCOLOR=\"#008000\">+0:00:30</TD>"}));
    }
};

VESK_TEST(TestAnalysisPages)
#include "tst_AnalysisPages.moc"
