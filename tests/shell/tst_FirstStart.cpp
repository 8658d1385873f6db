// A first start on a fresh user folder that takes every template offered:
// the demonstration event opens with its classes, courses and entries, lists
// its results, lies on its map, and its people go through the person archive.
#include "MessageBoxes.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "archives/PersonArchive.h"
#include "datastore/CompetitionTables.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/RecordFields.h"
#include "datastore/TableBranch.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/EventMapFields.h"
#include "datastore/fields/EventReportFields.h"
#include "datastore/fields/RunFields.h"
#include "foundation/AppConfig.h"
#include "foundation/Folders.h"
#include "foundation/VeskConfig.h"
#include "maps/BmpViewCore.h"
#include "platform/CodePage.h"
#include "reports/ClassLists.h"
#include "reports/ReportDriver.h"
#include "shell/MainForm.h"
#include "shell/StartUp.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace vesk;

namespace {

QStringList Files(const QString &folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

QStringList ArchiveLines(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Marked files are UTF-8, others in the program's code page.
    const QByteArray bytes = f.readAll();
    QString text = bytes.startsWith("\xEF\xBB\xBF") ? QString::fromUtf8(bytes.mid(3)) : FromCodePage(bytes);
    QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    lines.removeFirst(); // the header
    lines.sort();
    return lines;
}

} // namespace

class TestFirstStart : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestFolders> m_folders;
    std::unique_ptr<TMainForm> m_form;

private slots:
    void init()
    {
        m_folders = std::make_unique<test::TestFolders>();
        InitTableUnits();
        InitRecordLayouts();
        ReadAppConfig();
        ReadVeskConfig1();
        CreateAppDirectories();
        CreateVeskDirectories();
        test::MessageBoxes answers;
        answers.always = mrYes;
        OfferTemplateCopies();
        CopyCountryFiles();
        // Taking the data templates fills the import folder, so the archives
        // are not offered on top of them.
        QCOMPARE(answers.texts, QStringList({"Copy template data files?", "Copy template map files?",
                                             "Copy template image/flags files?", "Copy template report files?",
                                             "Copy archive formats?"}));
    }
    void cleanup()
    {
        if (m_form) {
            m_form->SaveOnClose = false;
            m_form.reset();
        }
        MainFormReady = false;
        m_folders.reset();
    }

    void everyFolderIsFilled()
    {
        const struct { QString folder; QStringList some; } cases[] = {
            {GetDataFolder(), {"Demo.VESK"}},
            {GetMapsFolder(), {"Demo.bmp"}},
            {GetImagesFolder(), {"EVENT.BMP", "awards.bmp", "CZE.bmp", "SUI.bmp", "Flags-LICENCE.txt"}},
            {GetImportFolder(), {"Countries.csv", "Demo-entries.xml", "Demo-persons.csv"}},
            {GetReportsFolder(), {"Results.VRE", "awards.VRE", "splits-ticket_Windows.spf"}},
            {GetFormatsFolder(), {"Persons.paf", "Countries.oaf"}},
        };
        for (const auto &c : cases)
            for (const QString &name : c.some)
                QVERIFY2(Files(c.folder).contains(name), qPrintable(c.folder + QLatin1Char('/') + name));
    }

    void demonstrationEventOpensListsAndLiesOnItsMap()
    {
        test::MessageBoxes boxes;
        m_form = std::make_unique<TMainForm>();
        MainFormReady = true;
        m_form->OpenEvent(GetDataFolder() + QStringLiteral("/Demo.VESK"), false, true, false);
        QVERIFY(m_form->DataLoaded);
        QCOMPARE(EventName(), QStringLiteral("Vesklan demonstration event"));
        QCOMPARE(RecordCount(rkClass), 4);
        QCOMPARE(RecordCount(rkCourse), 4);
        QCOMPARE(RecordCount(rkCompetitor), 24);
        QCOMPARE(RecordCount(rkRun), 24);

        // The results list of the first class through the shipped template.
        LoadRecord(rkClass, 1);
        const QString className = GetText(ClassBuf, ClassField::Name, 30).trimmed();
        EventBuf[EventField::UseReportTemplate] = 1;
        QStringList classes{className};
        const QStringList out = RunReportToFile(QStringLiteral("demo.txt"), [&](TReportKind k) {
            ClassListReport(k, 0, 1, 0, classes, false);
        });
        // The ">" of a preliminary list depends on the time of day against the class's last start, so
        // the winner's line is matched with or without it.
        QVERIFY2(!out.filter(QRegularExpression(QStringLiteral("^  1[> ] \\S"))).isEmpty(), qPrintable(out.join('\n')));

        // The stage's map template opens at the event's corner, its bottom
        // left one, with every control on it.
        const QString stored = GetText(EventBuf, EventField::StageTemplatePath(1), 79).trimmed();
        QCOMPARE(stored, QStringLiteral("Demo.bmp"));
        TBmpViewCore map;
        QVERIFY2(map.LoadBitmap(GetMapsFolder() + QLatin1Char('/') + stored, false, 1.0,
                                GetReal(EventBuf, EventField::StageMapCornerX(1)),
                                GetReal(EventBuf, EventField::StageMapCornerY(1))),
                 qPrintable(map.LoadError()));
        QCOMPARE(map.Dpi(), 100);
        // The frame's edges are measured down from its top; the controls' y up.
        const double top = MapFrameMm - map.BmpTop(), bottom = MapFrameMm - map.BmpBottom();
        QVERIFY(RecordCount(rkControl) > 10);
        for (qint32 n = 1; n <= RecordCount(rkControl); ++n) {
            QVERIFY(LoadRecord(rkControl, n));
            const double x = GetReal(ControlBuf, ControlField::X), y = GetReal(ControlBuf, ControlField::Y);
            QVERIFY2(x > map.BmpLeft() && x < map.BmpRight() && y > bottom && y < top,
                     qPrintable(QStringLiteral("control %1 at %2/%3").arg(GetU16(ControlBuf, ControlField::Number)).arg(x).arg(y)));
        }
        QCOMPARE(boxes.texts, QStringList());
    }

    // The shipped person archive is the event's entries: exported in the
    // shipped format they give it back, and imported into a new event they
    // make its competitors again.
    void personArchiveRoundTrip()
    {
        test::MessageBoxes boxes;
        m_form = std::make_unique<TMainForm>();
        MainFormReady = true;
        m_form->OpenEvent(GetDataFolder() + QStringLiteral("/Demo.VESK"), false, true, false);
        QVERIFY(m_form->DataLoaded);
        VeskConfig.PersonArchiveFormat = QStringLiteral("Persons");
        std::vector<qint64> runs;
        for (qint32 n = 1; n <= RecordCount(rkRun); ++n) {
            QVERIFY(LoadRecord(rkRun, n));
            runs.push_back(RunKey(1, 0, 0, GetU16(RunBuf, RunField::CompetitorId)));
        }
        const QString shipped = GetImportFolder() + QStringLiteral("/Demo-persons.csv");
        const QString exported = GetImportFolder() + QStringLiteral("/exported.csv");
        ExportCompetitors(runs, exported);
        const QStringList lines = ArchiveLines(shipped);
        QCOMPARE(lines.size(), 24);
        // The ranking number is the archive's own.
        const auto withoutRank = [](QStringList l) {
            for (QString &s : l)
                s = s.section(QLatin1Char(';'), 0, 7);
            return l;
        };
        QCOMPARE(withoutRank(ArchiveLines(exported)), withoutRank(lines));

        QVERIFY(m_form->NewEvent(GetDataFolder() + QStringLiteral("/Fresh"), false));
        QCOMPARE(RecordCount(rkCompetitor), 0);
        ImportPersons(shipped);
        QCOMPARE(RecordCount(rkCompetitor), 24);
        QVERIFY(LoadRecord(rkCompetitor, 1));
        const QString first = lines.filter(GetText(CompetitorBuf, CompetitorField::NatCode, 10).trimmed()).value(0);
        QVERIFY2(!first.isEmpty(), qPrintable(GetText(CompetitorBuf, CompetitorField::NatCode, 10)));
        QCOMPARE(GetText(CompetitorBuf, CompetitorField::Name, 40).trimmed(),
                 first.section(QLatin1Char(';'), 2, 2) + QLatin1Char(' ') + first.section(QLatin1Char(';'), 1, 1));
        VeskConfig.PersonArchiveFormat.clear();
    }

    void entryListValidates()
    {
        const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
        if (xmllint.isEmpty())
            QSKIP("xmllint is not installed");
        const QString shared = test::TestFolders::sharedData();
        if (shared.isEmpty())
            QSKIP("../shared/data is not present");
        QProcess p;
        p.start(xmllint, {QStringLiteral("--noout"), QStringLiteral("--schema"),
                          shared + QStringLiteral("/iof/3.0/IOF.xsd"),
                          GetImportFolder() + QStringLiteral("/Demo-entries.xml")});
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    }
};

VESK_TEST(TestFirstStart)
#include "tst_FirstStart.moc"
