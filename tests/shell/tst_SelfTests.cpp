#include "FixtureEvent.h"
#include "MainSession.h"
#include "TestMain.h"
#include "epunch/CardLog.h"
#include "epunch/OldCardLog.h"
#include "foundation/FileUtils.h"
#include "foundation/Identity.h"
#include "platform/IniFile.h"
#include "results/CardReadout.h"
#include "shell/VESKTestClass.h"

#include <QFile>
#include <QTemporaryDir>

using namespace vesk;
using namespace vesk::test;

namespace {
// Puts text at 1-based column col of a line of blanks.
void put(QString &line, int col, const QString &text)
{
    if (line.size() < col - 1 + text.size())
        line += QString(col - 1 + text.size() - line.size(), ' ');
    line.replace(col - 1, text.size(), text);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
} // namespace

class TestSelfTests : public QObject {
    Q_OBJECT
private slots:
    void noToTheStartQuestionRunsNothing()
    {
        TestFolders folders;
        MessageBoxes boxes;
        boxes.answers = {mrNo};
        SelfTestCount = 99;
        QVERIFY(!RunSelfTests());
        QCOMPARE(boxes.texts, QStringList{"Start tests? Did you start VESK as English version?"});
        QCOMPARE(SelfTestCount, 99);
        QVERIFY(!SelfTestMode);
    }

    // The routine tests pass on the program's own routines; a card test
    // without its stored card memory fails.
    void routineTests()
    {
        TestFolders folders;
        MessageBoxes boxes;
        QVERIFY(TestClockTimeAdd());
        QVERIFY(FormatujCasTest());
        QVERIFY(boxes.texts.isEmpty());
        TestCasesFolder = folders.root() + "/cases";
        QVERIFY(!TestSI9Card());
        QVERIFY(!TestTCard2Controls());
        // A card memory of the wrong length is refused, not read past.
        QDir().mkpath(TestCasesFolder + "/Cards");
        writeFile(TestCasesFolder + "/Cards/TestSI9Card.bin", QByteArray(20, '\x01'));
        QVERIFY(!TestSI9Card());
    }

    // Old fixed columns become a "v1" line the card-log reader takes.
    void oldCardLogBecomesV1()
    {
        TestFolders folders;
        QString old;
        put(old, 19, "1234567");
        put(old, 28, " 61.02");
        put(old, 35, "719.26");
        put(old, 42, "125.30");
        put(old, 48, "31");
        put(old, 51, "  2.05");
        put(old, 59, "141");
        put(old, 62, " 60.59");
        old += "  "; // the old lines ran two columns past their last punch
        const QString v1 = ConvertOldCardLogLine(old);
        QVERIFY(v1.startsWith("v1 2019.11.23T17:51:57 "));
        QCOMPARE(v1.mid(34, 3), QString("24h"));
        QCOMPARE(v1.mid(25, 8), QString(" 1234567"));
        QCOMPARE(v1.mid(38, 10), QString("C/10:01:02"));
        QCOMPARE(v1.mid(49, 9), QString("S/No_Time"));
        QCOMPARE(v1.mid(60, 10), QString("F/11:05:30"));
        QCOMPARE(v1.mid(71, 3), QString("  2"));
        QCOMPARE(v1.mid(75, 12), QString(" 31/09:02:05"));
        QCOMPARE(v1.mid(88, 12), QString("141/10:00:59"));
        TCardReadout r;
        QVERIFY(ParseCardLogLine(v1, r, false));
        QCOMPARE(r.CardNo, 1234567);
        // A short or broken line gives a line without punches, never a crash.
        QCOMPARE(ConvertOldCardLogLine("garbage").mid(71, 3), QString("  0"));

        const QString path = folders.root() + "/old.log";
        writeFile(path, (old + "\r\n" + old + "\r\n").toLatin1());
        QVERIFY(ConvertOldCardLogFile(path));
        QCOMPARE(readAll(path + ".epl"), (v1 + "\r\n" + v1 + "\r\n").toLatin1());
        QVERIFY(!ConvertOldCardLogFile(folders.root() + "/missing.log"));
    }

    // An event test passes on its expected file; a missing expected file or
    // one that differs in a line fails, opens both in the difference program
    // and names the test.
    void eventTestPassesAndFails()
    {
        // The test event: two classes, packed as a real event file.
        QTemporaryDir source;
        QString packed;
        try {
            TFixtureEvent ev(source.path());
            ev.AddClass("H21", 0);
            ev.AddClass("D21", 0);
            packed = ev.PackEvent();
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        Session s;
        const QString cases = s.folders.root() + "/cases";
        const QString work = s.folders.root() + "/selftest";
        QDir().mkpath(cases + "/Classes");
        QVERIFY(QFile::copy(packed, cases + "/Classes/Classes" + EventFileExt));
        IniFile(UserIniPath()).WriteString("Development", "TestFolder", work);
        TestCasesFolder = cases;
        QStringList opened;
        const TProgramRunner previous = SetProgramRunner([&](const QString &program, const QStringList &args) {
            opened << program + ": " + args.join('|');
        });
        const QString expected = cases + "/Classes/Classes_ExpResult1.txt";
        auto run = [&] {
            s.boxes.texts.clear();
            opened.clear();
            DifferentClassesTestClass test("Classes");
            const bool passed = test.Run();
            return passed && !SelfTestMode;
        };
        QVERIFY(!run());
        QCOMPARE(s.boxes.texts, (QStringList{"File " + expected + " does not exist.", "Test Classes failed"}));
        const QByteArray results = readAll(work + "/results.txt");
        QVERIFY(results.contains("H21"));
        writeFile(expected, results);
        QVERIFY(run());
        QVERIFY(s.boxes.texts.isEmpty());
        QByteArray changed = results;
        changed[changed.indexOf("H21")] = 'X';
        writeFile(expected, changed);
        QVERIFY(!run());
        QCOMPARE(opened, QStringList{"meld: " + work + "/results.txt|" + expected});
        QCOMPARE(s.boxes.texts, QStringList{"Test Classes failed"});
        writeFile(expected, changed + "more\r\n");
        QVERIFY(!run());
        QVERIFY(s.boxes.texts.first().contains("have different sizes"));
        SetProgramRunner(previous);
    }

    // The developer item shows only beside a developer's copy of the source,
    // and starts with the self-tests' question.
    void developerItemNeedsTheMarkerFile()
    {
        Session s;
        const QString program = s.folders.root() + "/program";
        QDir().mkpath(program);
        CopyFolderFiles(TestFolders::programFolder(), program);
        qputenv("VESK_PROGRAM_FOLDER", program.toUtf8());
        for (bool marker : {false, true}) {
            if (marker)
                writeFile(program + "/vesk.dpr", "program");
            s.form->SaveOnClose = false;
            MainFormReady = false;
            s.form = std::make_unique<TMainForm>();
            s.form->FormCreate();
            QCOMPARE(s.form->Item("Pokus2")->isVisible(), marker);
            QCOMPARE(s.form->Item("Pokus2")->text(), QString("Test - for development only"));
        }
        s.boxes.texts.clear();
        s.boxes.answers = {mrNo};
        s.run("Pokus2");
        QCOMPARE(s.boxes.texts, QStringList{"Start tests? Did you start VESK as English version?"});
        qputenv("VESK_PROGRAM_FOLDER", TestFolders::programFolder().toUtf8());
    }
};
VESK_TEST(TestSelfTests)
#include "tst_SelfTests.moc"
