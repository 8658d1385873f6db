// A small event from the first start to the reopened event file, driven as a
// new organiser drives it: through the main window's menus and the windows
// they open, with a scripted SportIdent station on a pty pair at the finish
// and then an Emit reader on a pty pair of its own.
// Each step leans on the ones before it; after a failed step the later ones
// fail at once, naming it.
#include "../epunch/EmitFrames.h"
#include "../reports/IofTestSupport.h"
#include "FullDisk.h"
#include "GridTyping.h"
#include "ScopedPort.h"
#include "ScriptedStation.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "UserDriver.h"

#include "courses/ui/EKategor.h"
#include "courses/ui/Seznam.h"
#include "datastore/DataV.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventFields.h"
#include "datastore/fields/EventStationFields.h"
#include "devices/ComPorts.h"
#include "devices/DevicesPorts.h"
#include "entries/ZavGridRules.h"
#include "entries/ui/EZavodni.h"
#include "entries/ui/FindCompetitor.h"
#include "entries/ui/ZavGrid.h"
#include "entries/ui/Zavodnik.h"
#include "epunch/CardLog.h"
#include "epunch/ElPunObj.h"
#include "epunch/FinishQueue.h"
#include "epunch/ReadoutDesks.h"
#include "epunch/ReadoutProcessing.h"
#include "epunch/ui/EditCile.h"
#include "epunch/ui/CilFrontaGrid.h"
#include "epunch/ui/FinishQueue.h"
#include "epunch/ui/ViewECar.h"
#include "foundation/AppConfig.h"
#include "foundation/DebugLog.h"
#include "foundation/Folders.h"
#include "foundation/Identity.h"
#include "foundation/ui/MySpin.h"
#include "platform/IniFile.h"
#include "reports/ui/RepoView.h"
#include "reports/ui/SelectReports.h"
#include "reports/ui/SelectResults.h"
#include "shell/MainForm.h"
#include "shell/OptApp.h"
#include "shell/OptEvAdmin.h"
#include "shell/OptEvent.h"
#include "shell/SingleInstance.h"
#include "shell/StartUp.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSerialPort>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QXmlStreamReader>

#include <memory>
#include <utility>

using namespace vesk;
using namespace vesk::test;

namespace {

// The classes, their courses in the course example and the entries.
struct TEntry {
    const char *Name;
    const char *Class;
    qint32 Card;
};
const TEntry Entries[5] = {
    {"Adam Novak", "Men Open", 412345},   {"Petr Svoboda", "Men Open", 823456}, {"Eva Dvorakova", "Women Open", 434567},
    {"Jana Cerna", "Women Open", 845678}, {"Karel Horak", "Juniors", 456789},
};
const char *const ClassNames[3] = {"Men Open", "Women Open", "Juniors"};
const char *const ClassCourses[3] = {"A", "B", "A"};
// Course A of the example: S 31 32 33 31 34 35 31 100 F.
const QList<int> CourseA = {31, 32, 33, 31, 34, 35, 31, 100};
// Course B: S 31 34 35 31 32 33 31 100 F.
const QList<int> CourseB = {31, 34, 35, 31, 32, 33, 31, 100};
// The code of the Emit finish unit.
constexpr int EmitFinishCode = 90;
constexpr qint32 UnknownCard = 465432;
const char *const GuestName = "Guest Runner";

// A race time of the grid ("h:mm:ss", "mm:ss" or "m.ss") as seconds after the zero time.
int RaceSeconds(const QString &text)
{
    int seconds = 0;
    for (const QString &part : text.trimmed().split(QRegularExpression(QStringLiteral("[:.]"))))
        seconds = seconds * 60 + part.toInt();
    return seconds;
}

TStationTime ClockAt(int secondsOfDay)
{
    return TStationTime{secondsOfDay / 3600, secondsOfDay / 60 % 60, secondsOfDay % 60};
}

// Waits until the condition holds, at most the time; whether it held.
bool WaitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(100);
    }
    return true;
}

// The text pdftotext finds in the file; empty when it cannot be read.
QString PdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(10000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestRaceDay : public QObject {
    Q_OBJECT

    std::unique_ptr<TestFolders> m_folders;
    std::unique_ptr<TPrompts> m_prompts;
    std::unique_ptr<TSingleInstance> m_instance;
    std::unique_ptr<TMainForm> m_form;
    std::unique_ptr<TScriptedStation> m_station;
    // The Emit reader's cable, there until the end as the reader stays plugged in.
    std::unique_ptr<TSocatPair> m_emitCable;
    // The disk of the event's folder (a small tmpfs where the test may mount one).
    std::unique_ptr<TFullDisk> m_disk;
    std::unique_ptr<TProgramRun> m_run;
    QString m_failedStep;
    size_t m_mark = 0;
    QString m_pdf;
    QString m_eventPath;
    // Start of each entry in seconds after the zero time, from the draw.
    QHash<QString, int> m_starts;
    QString m_xmlExport;
    // Whether each card's ticket reached the PDF file.
    bool m_tickets[3] = {false, false, false};
    // Faults a step notes and goes on past: the step still fails, at its end,
    // but did what the next ones need, so they still run.
    QStringList m_faults;
    bool m_noted = false;

    QAction *item(const char *name) const { return m_form->Item(QString::fromLatin1(name)); }
    // Triggers a menu item as a click in its menu does.
    void run(const char *name)
    {
        QAction *a = item(name);
        QVERIFY2(a, name);
        QVERIFY2(a->isEnabled(), qPrintable(QStringLiteral("menu item %1 is disabled").arg(a->text())));
        a->trigger();
    }
    void note(bool ok, const QString &fault)
    {
        if (!ok)
            m_faults << fault;
    }
    // The boxes of the step went as its rules planned, and it noted no fault.
    void verifyPlanned()
    {
        const QString unplanned = m_prompts->Unplanned(m_mark);
        m_prompts->ClearExpectations();
        QStringList faults = std::exchange(m_faults, {});
        if (!unplanned.isEmpty())
            faults << unplanned;
        m_noted = !faults.isEmpty();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }
    TfEditKateg *classesEditor() const { return TopLevel<TfEditKateg>(); }
    // What the step asked so far, for the failure messages.
    QByteArray said() const
    {
        return (QStringLiteral(" (boxes: ") + m_prompts->TextsSince(m_mark).join(QStringLiteral(" | ")) + QLatin1Char(')'))
            .toUtf8();
    }

    // Starts the program as its main() does, answering the first-start
    // questions and the application options when `firstStart`.
    void startProgram(bool firstStart)
    {
        m_instance = std::make_unique<TSingleInstance>();
        if (firstStart) {
            for (const char *q : {"template data", "template map", "image", "archives", "template report",
                                  "archive formats"})
                m_prompts->Allow(QString::fromLatin1(q), mrNo);
            const bool shown = WithModal([this] { m_form = StartProgram(QString(), *m_instance); },
                                         [](QWidget *w) {
                                             auto *options = qobject_cast<TFOptApp *>(w);
                                             QVERIFY2(options, qPrintable(w->metaObject()->className()));
                                             // Class names of up to ten characters, as the classes
                                             // of this event need.
                                             options->PageControl1->setCurrentIndex(4);
                                             options->seClasslength->selectAll();
                                             QTest::keyClicks(options->seClasslength, QStringLiteral("10"));
                                             QTest::mouseClick(options->BitBtn1, Qt::LeftButton);
                                         });
            QVERIFY2(shown, "the application options did not open at the first start");
        } else {
            m_form = StartProgram(QString(), *m_instance);
        }
        QVERIFY2(m_form, "the start-up ended without a main window");
        QVERIFY(m_form->isVisible());
        QApplication::setActiveWindow(m_form.get());
    }

    // What the organiser sees of the event: each class with its course, the
    // finish queue's rows and the competitors' rows, cell by cell.
    struct TEventView {
        QStringList Classes, Queue, Competitors;
    };
    static QString RowText(TMyEditGrid *grid, int row)
    {
        QStringList cells;
        for (int col = 1; col < grid->ColCount(); ++col)
            cells << Cell(grid, col, row).trimmed();
        return cells.join(QLatin1Char('|'));
    }
    void lookAtTheEvent(TEventView &view)
    {
        run("Classes1");
        TfEditKateg *classes = classesEditor();
        QVERIFY2(classes, "Course setting > Classes opened no classes editor");
        for (int row = 1; row < classes->Grid->RowCount(); ++row)
            view.Classes << Cell(classes->Grid, 1, row).trimmed() + QLatin1Char(':') + Cell(classes->Grid, 2, row).trimmed();
        view.Classes.sort();
        classes->close();

        run("Finishqueue1");
        TFFinishQueue *queue = FinishQueueWindow();
        QVERIFY2(queue, "Event administration > Finish queue opened no window");
        for (int row = 1; row <= queue->Grid()->Rows().RowCount(); ++row)
            view.Queue << RowText(queue->Grid(), row);
        queue->close();

        const bool shown = WithWindow<TfEditZavodnik>([this] { run("Competitors1"); }, [&view](TfEditZavodnik *editor) {
            for (int row = 1; row <= editor->JednGrid->RowKeys.size(); ++row)
                view.Competitors << RowText(editor->JednGrid, row);
            QTest::keyClick(editor, Qt::Key_Escape);
        });
        QVERIFY2(shown, "Event administration > Competitors opened no editor");
    }

    // Event administration > Time taking, station 1 switched on and "Print
    // result" ticked; `feed` hands the station a card. The queue rows the
    // card made, and the text of the printer's file once it holds the ticket
    // of `name` (or after waiting for it).
    void readAtTheFinishWindow(const QString &name, int &rows, QString &ticket,
                               const std::function<void(TfEditCile *)> &feed)
    {
        // The cards the queue read are not read a second time here.
        m_prompts->Allow(QStringLiteral("Nonread e-cards"), mrNo);
        m_prompts->Allow(QStringLiteral("higher than queue size"), mrYes);
        const bool shown = WithModal([this] { run("TimeTaking1"); }, [&](QWidget *w) {
            auto *finish = qobject_cast<TfEditCile *>(w);
            QVERIFY2(finish, qPrintable(w->metaObject()->className()));
            const int before = finish->Grid()->Rows().RowCount();
            if (!finish->chbPrintResults->isChecked())
                QTest::mouseClick(finish->chbPrintResults, Qt::LeftButton);
            if (!finish->chbSI[1]->isChecked())
                QTest::mouseClick(finish->chbSI[1], Qt::LeftButton);
            QVERIFY2(finish->Timer1.isActive(),
                     qPrintable("the finish window does not read: station 1 shows " + finish->lbVersion[1]->text()));
            feed(finish);
            QTRY_VERIFY2_WITH_TIMEOUT(finish->Grid()->Rows().RowCount() > before, "the card made no queue row", 15000);
            rows = finish->Grid()->Rows().RowCount() - before;
            WaitFor([&] { return (ticket = PdfText(m_pdf)).contains(name); }, 10000);
            finish->reject();
        });
        QVERIFY2(shown, (QByteArray("Event administration > Time taking opened no finish window") + said()).constData());
    }

    // The Emit card of an entry on its course, finishing `finishMinutes`
    // after its start.
    static QByteArray EmitCardOf(const TEntry &entry, const QList<int> &course, int finishMinutes)
    {
        TEmitRecords records{{0, 0}};
        for (int i = 0; i < course.size(); ++i)
            records.append({course[i], 150 * (i + 1)});
        records << QPair<int, int>{EmitFinishCode, finishMinutes * 60} << QPair<int, int>{250, finishMinutes * 60 + 20};
        return EmitType0Frame(records, entry.Card);
    }
    // A finish time as the queue shows it: minutes.seconds after the zero time.
    QString FinishText(const TEntry &entry, int finishMinutes) const
    {
        const int at = m_starts.value(QString::fromLatin1(entry.Name)) + finishMinutes * 60;
        return QStringLiteral("%1.%2").arg(at / 60).arg(at % 60, 2, 10, QLatin1Char('0'));
    }
    // The finish queue as stored: each row's time and name.
    static QStringList StoredQueue()
    {
        TFinishQueueRows rows(1, QueueFinish);
        rows.LoadRows();
        QStringList out;
        for (int r = 1; r <= rows.RowCount(); ++r)
            out << rows.CellText(1, r) + QLatin1Char(' ') + rows.CellText(4, r);
        return out;
    }
    // Event administration > Time taking with the Emit reader on: `body`
    // runs in the window, which is closed afterwards.
    void atTheFinishWindow(const std::function<void(TfEditCile *)> &body)
    {
        m_prompts->Allow(QStringLiteral("Nonread e-cards"), mrNo);
        const bool shown = WithModal([this] { run("TimeTaking1"); }, [&](QWidget *w) {
            auto *finish = qobject_cast<TfEditCile *>(w);
            QVERIFY2(finish, qPrintable(w->metaObject()->className()));
            if (!finish->chbSI[1]->isChecked())
                QTest::mouseClick(finish->chbSI[1], Qt::LeftButton);
            QVERIFY2(finish->Timer1.isActive(),
                     qPrintable("the finish window does not read: station 1 shows " + finish->lbVersion[1]->text()));
            body(finish);
            finish->reject();
        });
        QVERIFY2(shown, (QByteArray("Event administration > Time taking opened no finish window") + said()).constData());
    }

private slots:
    void initTestCase()
    {
        if (CourseExample().isEmpty() || !QFile::exists(CourseExample()))
            QSKIP("../shared/data/iof is not present");
        m_folders = std::make_unique<TestFolders>();
        m_disk = std::make_unique<TFullDisk>(m_folders->dataRoot());
        m_run = std::make_unique<TProgramRun>(m_folders->root());
        m_station = std::make_unique<TScriptedStation>(m_folders->root());
        QVERIFY2(m_station->Ready(), "socat did not give a pty pair");
        // The station's end of the cable is COM1 of this computer; the finish
        // queue looks at the card logs at its shortest interval.
        IniFile ini(UserIniPath());
        ini.WriteString("Ports", "COM1", m_station->ProgramEnd());
        ini.WriteInteger("Options", "FinishQueueInterval", 300);
        m_pdf = m_folders->root() + "/tickets.pdf";
        m_prompts = std::make_unique<TPrompts>();
    }
    void init()
    {
        if (!m_failedStep.isEmpty())
            QFAIL(qPrintable(QStringLiteral("step %1 failed before this one").arg(m_failedStep)));
        m_mark = m_prompts->Boxes.size();
        m_faults.clear();
        m_noted = false;
    }
    void cleanup()
    {
        if (QTest::currentTestFailed() && !m_noted && m_failedStep.isEmpty())
            m_failedStep = QString::fromLatin1(QTest::currentTestFunction());
    }
    void cleanupTestCase()
    {
        TProgramRun::Close(m_form);
        m_station.reset();
        m_emitCable.reset();
        m_prompts.reset();
        m_instance.reset();
        m_run.reset();
        m_disk.reset();
        m_folders.reset();
    }

    void firstStartShowsTheMainWindow()
    {
        startProgram(true);
        verifyPlanned();
    }

    // File > New event opens the event options; the organiser names the event
    // and sets its zero time.
    void newEventFromTheFileMenu()
    {
        // The event of the first start is not kept.
        m_prompts->Allow(QStringLiteral("Save data before closing?"), mrNo);
        const bool shown = WithModal([this] { run("FileNewItem"); }, [](QWidget *w) {
            auto *options = qobject_cast<TFOptEvent *>(w);
            QVERIFY2(options, qPrintable(w->metaObject()->className()));
            options->edNazZav->selectAll();
            QTest::keyClicks(options->edNazZav, QStringLiteral("Race Day Cup"));
            options->seHour->selectAll();
            QTest::keyClicks(options->seHour, QStringLiteral("10"));
            options->seMin->selectAll();
            QTest::keyClicks(options->seMin, QStringLiteral("0"));
            QTest::mouseClick(options->btOK, Qt::LeftButton);
        });
        QVERIFY2(shown, (QByteArray("File > New event opened no event options") + said()).constData());
        QCOMPARE(GetText(EventBuf, EventField::EventName, 40).trimmed(), QStringLiteral("Race Day Cup"));
        verifyPlanned();
    }

    // Options > Event administration: SportIdent on COM1 at 38400 Bd, finish
    // times from the cards, one ticket printer.
    void punchingAndTicketsInTheOptions()
    {
        const bool shown = WithModal([this] { run("OptEventAdmin1"); }, [](QWidget *w) {
            auto *o = qobject_cast<TFOptEvAdmin *>(w);
            QVERIFY2(o, qPrintable(w->metaObject()->className()));
            o->PageControl1->setCurrentWidget(o->tsGeneral);
            ClickRadio(o->rgElPunch, 1);
            ClickRadio(o->rgPrinter, 0);
            o->seSplitPrinterCount->setValue(1);
            o->PageControl1->setCurrentWidget(o->tsSportIdent);
            ClickRadio(o->rgPort1, 0);
            ClickRadio(o->rgBaudrate1, 1);
            ClickRadio(o->rgReadECard, 0);
            if (!o->chbReadFinish->isChecked())
                QTest::mouseClick(o->chbReadFinish, Qt::LeftButton);
            QTest::mouseClick(o->BitBtn1, Qt::LeftButton);
        });
        QVERIFY2(shown, (QByteArray("Options > Event administration opened no window") + said()).constData());
        QCOMPARE(int(EventBuf[EventField::ElPunchType]), 1);
        QCOMPARE(int(EventBuf[EventField::ReadoutPort1]), 1);
        verifyPlanned();
    }

    // File > Printer setup: "Print to File (PDF)" into a file of this run.
    void printerSetupPrintsToPdf()
    {
        const QString pdf = m_pdf;
        const bool shown = WithModal([this] { run("FilePrintSetupItem"); }, [pdf](QWidget *w) {
            auto *dialog = qobject_cast<QPrintDialog *>(w);
            QVERIFY2(dialog, qPrintable(w->metaObject()->className()));
            QComboBox *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
            QVERIFY2(printers, "the printer setup has no printer list");
            const int toFile = printers->findText(QStringLiteral("Print to File (PDF)"));
            QVERIFY2(toFile >= 0, "the printer setup offers no \"Print to File (PDF)\"");
            printers->setCurrentIndex(toFile);
            QLineEdit *file = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
            QVERIFY2(file, "the printer setup has no file name box");
            file->setText(pdf);
            dialog->accept();
        });
        QVERIFY2(shown, (QByteArray("File > Printer setup opened no dialog") + said()).constData());
        verifyPlanned();
    }

    // Course setting > Classes: "Add" and the name typed, three times, in an
    // event without classes.
    void threeClassesInTheClassesEditor()
    {
        run("Classes1");
        TfEditKateg *editor = classesEditor();
        QVERIFY2(editor, (QByteArray("Course setting > Classes opened no classes editor") + said()).constData());
        for (int i = 0; i < 3; ++i) {
            QTest::mouseClick(editor->BitBtnAdd, Qt::LeftButton);
            const QString unplanned = m_prompts->Unplanned(m_mark);
            QVERIFY2(unplanned.isEmpty(),
                     qPrintable(QStringLiteral("\"Add\" for class %1: %2").arg(i + 1).arg(unplanned)));
            QCOMPARE(editor->Grid->RowCount(), i + 2);
            Type(editor->Grid, 1, i + 1, QString::fromLatin1(ClassNames[i]));
        }
        for (int i = 0; i < 3; ++i)
            QCOMPARE(Cell(editor->Grid, 1, i + 1).trimmed(), QString::fromLatin1(ClassNames[i]));
        QCOMPARE(RecordCount(rkClass), 3);
        verifyPlanned();
    }

    // Course setting > Import courses > IOF XML 3 with the official example,
    // chosen in the file dialog; then each class gets its course in the
    // classes editor.
    void courseExampleImportedAndGivenToTheClasses()
    {
        m_prompts->Allow(QStringLiteral("Continue?"), mrYes);
        m_prompts->FileAnswer(CourseExample());
        run("IOFXML3");
        QVERIFY2(!m_prompts->FileRequests.isEmpty(), "the import asked for no file");
        QCOMPARE(RecordCount(rkCourse), 2);
        // The import tells what came in.
        const QStringList told = m_prompts->TextsSince(m_mark);
        const QRegularExpression twoCourses(QStringLiteral("\\b2\\s+courses\\b|\\bcourses\\W{1,3}2\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
        const bool toldCourses = std::any_of(told.begin(), told.end(), [&](const QString &t) { return twoCourses.match(t).hasMatch(); });
        m_mark = m_prompts->Boxes.size();

        TfEditKateg *editor = classesEditor();
        QVERIFY2(editor, "the classes editor closed");
        for (int i = 0; i < 3; ++i) {
            const QString course = QString::fromLatin1(ClassCourses[i]);
            const bool listed = WithModal([&] { ClickCell(editor->Grid, 2, i + 1); }, [&](QWidget *w) {
                auto *list = qobject_cast<TF_Seznam *>(w);
                QVERIFY2(list, qPrintable(w->metaObject()->className()));
                const QList<QListWidgetItem *> found = list->ListBox1->findItems(course, Qt::MatchStartsWith);
                QVERIFY2(!found.isEmpty(), qPrintable("course " + course + " is not in the list"));
                list->ListBox1->setCurrentItem(found.first());
                QTest::mouseClick(list->BitBtn1, Qt::LeftButton);
            });
            QVERIFY2(listed, (QByteArray("clicking the Course cell opened no course list") + said()).constData());
            QCOMPARE(Cell(editor->Grid, 2, i + 1).trimmed(), course);
        }
        // The header row is still drawn after the courses were picked.
        QCOMPARE(Cell(editor->Grid, 1, 0), QStringLiteral("Name"));
        const QHeaderView *header = editor->Grid->horizontalHeader();
        QVERIFY2(header->isVisible() && header->height() > 0, "the classes editor shows no header row");
        editor->close();
        note(toldCourses, QStringLiteral("the import did not say how many courses came in: ") + told.join(QStringLiteral(" | ")));
        verifyPlanned();
    }

    // Event administration > Competitors: five entries typed row by row; the
    // class names are longer than six characters.
    void fiveCompetitorsTyped()
    {
        const bool shown = WithWindow<TfEditZavodnik>([this] { run("Competitors1"); }, [](TfEditZavodnik *editor) {
            TJednGrid *grid = editor->JednGrid;
            // A fresh editor shows no competitor that nobody added.
            QCOMPARE(grid->RowKeys.size(), 0);
            for (int i = 0; i < 5; ++i) {
                QTest::mouseClick(editor->btAdd, Qt::LeftButton);
                const int row = grid->Row();
                QCOMPARE(row, i + 1);
                QCOMPARE(int(grid->RowKeys.size()), i);
                Type(grid, grid->ColOfCode(zcName), row, QString::fromLatin1(Entries[i].Name));
                Type(grid, grid->ColOfCode(zcClass), row, QString::fromLatin1(Entries[i].Class));
                Type(grid, grid->ColOfCode(zcCard), row, QString::number(Entries[i].Card));
            }
            for (int i = 0; i < 5; ++i) {
                QCOMPARE(Cell(grid, grid->ColOfCode(zcName), i + 1).trimmed(), QString::fromLatin1(Entries[i].Name));
                QCOMPARE(Cell(grid, grid->ColOfCode(zcClass), i + 1).trimmed(), QString::fromLatin1(Entries[i].Class));
                QCOMPARE(Cell(grid, grid->ColOfCode(zcCard), i + 1).trimmed(), QString::number(Entries[i].Card));
            }
            QTest::keyClick(editor, Qt::Key_Escape);
        });
        QVERIFY2(shown, (QByteArray("Event administration > Competitors opened no editor") + said()).constData());
        QCOMPARE(RecordCount(rkCompetitor), 5);
        verifyPlanned();
    }

    // Event administration > Competitors: a class typed that does not exist,
    // then Tab; "Select class" opens and takes the focus, and the class is
    // picked there. The cell gets it and the grid goes on to the next cell.
    void unknownClassTypedThenPicked()
    {
        const bool shown = WithWindow<TfEditZavodnik>([this] { run("Competitors1"); }, [](TfEditZavodnik *editor) {
            TJednGrid *grid = editor->JednGrid;
            const int col = grid->ColOfCode(zcClass);
            QVERIFY(col > 0 && grid->RowKeys.size() == 5);
            grid->GotoCell(col, 1);
            const QString before = Cell(grid, col, 1).trimmed();
            for (const char c : {'M', 'e', 'n'})
                QTest::keyClick(KeyTarget(grid), c);
            QString listed;
            const bool picked = WithModal([&] { QTest::keyClick(KeyTarget(grid), Qt::Key_Tab); }, [&](QWidget *w) {
                QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == w, 20000);
                listed = w->windowTitle();
                Pick(before)(w);
            });
            QVERIFY2(picked, "Tab after an unknown class opened no list");
            QCOMPARE(listed, QStringLiteral("Select class"));
            QCOMPARE(Cell(grid, col, 1).trimmed(), before);
            QCOMPARE(grid->Row(), 1);
            QVERIFY(grid->Col() > col);
            QTest::keyClick(editor, Qt::Key_Escape);
        });
        QVERIFY2(shown, (QByteArray("Event administration > Competitors opened no editor") + said()).constData());
        QCOMPARE(RecordCount(rkCompetitor), 5);
        verifyPlanned();
    }

    // The competitors editor's Drawing tab: "Draw all st.times"; every entry
    // gets its own start time.
    void startTimesDrawn()
    {
        m_prompts->Allow(QStringLiteral("Draw all classes?"), mrYes);
        m_prompts->Allow(QStringLiteral("start times will be overwritten"), mrYes);
        QHash<QString, int> &starts = m_starts;
        const bool shown = WithWindow<TfEditZavodnik>([this] { run("Competitors1"); }, [&starts](TfEditZavodnik *editor) {
            editor->PageControl1->setCurrentIndex(1);
            // The draw's protocol may open over the editor: it is looked at and closed.
            TModalWatch protocol([](QWidget *) {});
            QTest::mouseClick(editor->btDrawAll, Qt::LeftButton);
            // The tab shows one class at a time: each is picked in turn.
            TJednGrid *grid = editor->JednGrid;
            QVERIFY(grid->ColOfCode(zcStart) > 0 && grid->ColOfCode(zcName) > 0);
            for (int c = 0; c < editor->cbClass->count(); ++c) {
                editor->cbClass->setCurrentIndex(c);
                for (int row = 1; row <= grid->RowKeys.size(); ++row) {
                    const QString name = Cell(grid, grid->ColOfCode(zcName), row).trimmed();
                    const QString start = Cell(grid, grid->ColOfCode(zcStart), row).trimmed();
                    QVERIFY2(!start.isEmpty(), qPrintable(name + " has no start time"));
                    starts.insert(name, RaceSeconds(start));
                }
            }
            QTest::keyClick(editor, Qt::Key_Escape);
        });
        QVERIFY2(shown, (QByteArray("Event administration > Competitors opened no editor") + said()).constData());
        QCOMPARE(m_starts.size(), 5);
        verifyPlanned();
    }

    // Event administration > Finish queue with the SPORTident window docked:
    // the station reads a clean SI5 card, an SI6 card with a missing punch and
    // an unknown card, which the organiser enters as a new competitor. Each
    // card makes one queue row and one ticket.
    void threeCardsReadAtTheFinish()
    {
        run("Finishqueue1");
        TFFinishQueue *queue = FinishQueueWindow();
        QVERIFY2(queue && queue->isVisible(), "Event administration > Finish queue opened no window");
        TFViewECard *si = nullptr;
        for (const QPointer<QWidget> &w : queue->DockedWindows())
            if (auto *v = qobject_cast<TFViewECard *>(w.data()))
                si = v;
        QVERIFY2(si, "no SPORTident window is docked in the finish queue");
        TFZavodnik *competitor = nullptr;
        for (const QPointer<QWidget> &w : queue->DockedWindows())
            if (auto *f = qobject_cast<TFZavodnik *>(w.data()))
                competitor = f;
        // The station's switch and state can be seen in the queue.
        for (QWidget *w : {static_cast<QWidget *>(si), static_cast<QWidget *>(si->chbPort[0]),
                           static_cast<QWidget *>(si->lbSI[0])})
            note(w->isVisible() && !w->visibleRegion().isEmpty(),
                 QStringLiteral("the docked SPORTident window shows no %1 (window %2 x %3)")
                     .arg(w->objectName())
                     .arg(si->width())
                     .arg(si->height()));
        if (!si->chbPort[0]->isChecked())
            QTest::mouseClick(si->chbPort[0], Qt::LeftButton);
        QTRY_VERIFY2_WITH_TIMEOUT(si->Station(1).IsOpen(), "station 1 did not open COM1", 5000);
        if (!queue->sbReadQueue->isChecked())
            QTest::mouseClick(queue->sbReadQueue, Qt::LeftButton);
        if (!queue->chbPrint->isChecked())
            QTest::mouseClick(queue->chbPrint, Qt::LeftButton);
        QVERIFY(queue->sbReadQueue->isChecked() && queue->chbPrint->isChecked());

        const int zero = 10 * 3600;
        auto punches = [&](int start, const QList<int> &codes) {
            QList<TStationPunch> out;
            for (int i = 0; i < codes.size(); ++i)
                out << TStationPunch{codes[i], ClockAt(start + 180 * (i + 1))};
            return out;
        };
        const int adam = zero + m_starts.value(QString::fromLatin1(Entries[0].Name));
        const int petr = zero + m_starts.value(QString::fromLatin1(Entries[1].Name));
        QList<int> missing34 = CourseA;
        missing34.removeAt(4);
        const TStationCard cards[3] = {
            Si5Card(Entries[0].Card, ClockAt(adam - 120), {}, ClockAt(adam + 30 * 60), punches(adam, CourseA)),
            Si6Card(Entries[1].Card, ClockAt(petr - 120), {}, ClockAt(petr + 32 * 60), punches(petr, missing34)),
            // The runner without an entry punched the start station.
            Si5Card(UnknownCard, ClockAt(zero + 600), ClockAt(zero + 660), ClockAt(zero + 45 * 60), punches(zero + 660, CourseA)),
        };

        TCilFrontaGrid *grid = queue->Grid();
        const auto rowText = [grid](int row) {
            QStringList cells;
            for (int col = 1; col < grid->ColCount(); ++col)
                cells << Cell(grid, col, row);
            return cells.join(QLatin1Char(' '));
        };
        const QString names[3] = {QString::fromLatin1(Entries[0].Name), QString::fromLatin1(Entries[1].Name),
                                  QString::fromLatin1(GuestName)};
        const char *const places[3] = {"(1/1)", "", "(1/1)"};
        int unknownWindows = 0;
        int rowsBefore = grid->Rows().RowCount();
        QCOMPARE(rowsBefore, 0);
        for (int c = 0; c < 3; ++c) {
            TModalWatch unknown([&](QWidget *w) {
                auto *find = qobject_cast<TFindCompetitorFrm *>(w);
                QVERIFY2(find, qPrintable(QStringLiteral("card %1 opened %2").arg(cards[c].Number).arg(w->metaObject()->className())));
                ++unknownWindows;
                find->edName->setText(names[2]);
                find->edClass->setText(QStringLiteral("Juniors"));
                QVERIFY2(find->btNew->isEnabled(), "the unknown card cannot be given to a new competitor");
                QTest::mouseClick(find->btNew, Qt::LeftButton);
                QVERIFY2(find->btOK->isEnabled(), "the new competitor cannot be taken");
                QTest::mouseClick(find->btOK, Qt::LeftButton);
            });
            m_station->Insert(cards[c]);
            QTRY_VERIFY2_WITH_TIMEOUT(m_station->Acknowledged(),
                                      qPrintable(QStringLiteral("card %1 was not read; traffic %2")
                                                     .arg(cards[c].Number)
                                                     .arg(m_station->Traffic())),
                                      15000);
            QTRY_VERIFY2_WITH_TIMEOUT(grid->Rows().RowCount() > rowsBefore,
                                      qPrintable(QStringLiteral("card %1 made no queue row").arg(cards[c].Number)), 10000);
            // Each card has its ticket; the file of the printer holds the last one.
            m_tickets[c] = WaitFor([&] { return PdfText(m_pdf).contains(names[c]); }, 5000);
            // The next ticks of the queue find nothing more of this card.
            QTest::qWait(2 * queue->Timer1.interval() + 200);
            const int made = grid->Rows().RowCount() - rowsBefore;
            note(made == 1, QStringLiteral("card %1 made %2 queue rows").arg(cards[c].Number).arg(made));
            QVERIFY2(rowText(rowsBefore + 1).contains(names[c]), qPrintable(rowText(rowsBefore + 1)));
            // The competitor form in the queue shows the place only of a
            // result that has one.
            if (competitor)
                note(competitor->lbPoradi->text() == QString::fromLatin1(places[c]),
                     QStringLiteral("the competitor form shows the place \"%1\" for %2").arg(competitor->lbPoradi->text(), names[c]));
            rowsBefore = grid->Rows().RowCount();
        }
        QCOMPARE(unknownWindows, 1);
        QCOMPARE(RecordCount(rkCompetitor), 6);
        verifyPlanned();
    }

    // Each card's ticket went to the PDF file of the printer setup.
    void ticketsPrintedToThePdfFile()
    {
        for (int c = 0; c < 3; ++c)
            QVERIFY2(m_tickets[c], qPrintable(QStringLiteral("no ticket of card %1 was printed to the PDF file").arg(c + 1)));
    }

    // Event administration > Time taking, the finish window, once the finish
    // queue is closed: the station reads Karel's card there, and "Print
    // result" prints his ticket with his place, not a raw field value.
    void finishWindowReadsACardAndPrintsItsTicket()
    {
        if (TFFinishQueue *queue = FinishQueueWindow())
            queue->close();
        QTRY_VERIFY2_WITH_TIMEOUT(!FinishQueueWindow() && !SportIdentWindowOpen,
                                  "the finish queue and its SPORTident window did not close", 5000);
        const TEntry &karel = Entries[4];
        const int start = 10 * 3600 + m_starts.value(QString::fromLatin1(karel.Name));
        QList<TStationPunch> punches;
        for (int i = 0; i < CourseA.size(); ++i)
            punches << TStationPunch{CourseA[i], ClockAt(start + 150 * (i + 1))};
        const TStationCard card = Si5Card(karel.Card, ClockAt(start - 120), {}, ClockAt(start + 25 * 60), punches);
        int rows = -1;
        QString ticket;
        readAtTheFinishWindow(QString::fromLatin1(karel.Name), rows, ticket, [&](TfEditCile *) {
            m_station->Insert(card);
            QTRY_VERIFY2_WITH_TIMEOUT(m_station->Acknowledged(),
                                      qPrintable("the finish window did not read the card; traffic " + m_station->Traffic()),
                                      15000);
        });
        QCOMPARE(rows, 1);
        QVERIFY2(ticket.contains(QString::fromLatin1(karel.Name)), qPrintable("no ticket in the PDF file: " + ticket));
        // His time and his place, first of the two Juniors; never the field's 32000.
        QVERIFY2(QRegularExpression(QStringLiteral("\\b25[.:]00\\b")).match(ticket).hasMatch(), qPrintable(ticket));
        QVERIFY2(ticket.contains(QStringLiteral("1st place out of 2")), qPrintable(ticket));
        QVERIFY2(!ticket.contains(QStringLiteral("32000")), qPrintable(ticket));
        verifyPlanned();
    }

    // The event goes over to Emit: Options > Event administration lists the
    // serial devices found, and the organiser picks the Emit reader there
    // instead of naming it in an ini. The finish window reads Eva's Emit card
    // and "Print result" prints her ticket with her place.
    void finishWindowReadsAnEmitCard()
    {
        const QString folder = m_folders->root() + "/emit";
        QDir().mkpath(folder);
        m_emitCable = std::make_unique<TSocatPair>(folder);
        const TSocatPair &cable = *m_emitCable;
        QVERIFY2(cable.Ready(), "socat did not give a pty pair");
        TScopedPort devices(DevicesPorts.SerialDevices, [&cable] {
            return QList<TSerialDevice>{{cable.A, QStringLiteral("Emit 250 reader"), QStringLiteral("Emit")}};
        });
        const bool options = WithModal([this] { run("OptEventAdmin1"); }, [&cable](QWidget *w) {
            auto *o = qobject_cast<TFOptEvAdmin *>(w);
            QVERIFY2(o, qPrintable(w->metaObject()->className()));
            o->PageControl1->setCurrentWidget(o->tsGeneral);
            ClickRadio(o->rgElPunch, 2);
            o->PageControl1->setCurrentWidget(o->tsSportIdent);
            QComboBox *list = o->cbStationDevice[0];
            const int reader = list->findData(cable.A);
            QVERIFY2(reader >= 0, "the Emit reader is not among the serial devices of readout station 1");
            list->setCurrentIndex(reader);
            emit list->activated(reader);
            ClickRadio(o->rgBaudrate1, 0);
            o->seFinishControl->setValue(EmitFinishCode);
            QTest::mouseClick(o->BitBtn1, Qt::LeftButton);
        });
        QVERIFY2(options, (QByteArray("Options > Event administration opened no window") + said()).constData());
        QCOMPARE(int(EventBuf[EventField::ElPunchType]), 2);
        // COM1 is the SportIdent station's: the reader got the next free port.
        const int port = EventBuf[EventField::ReadoutPort1];
        QCOMPARE(port, 2);
        QCOMPARE(SerialDevicePath(port), cable.A);

        const TEntry &eva = Entries[2];
        // Emit times count from the runner's start; the reader itself is code 250.
        TEmitRecords records{{0, 0}};
        for (int i = 0; i < CourseB.size(); ++i)
            records.append({CourseB[i], 150 * (i + 1)});
        records << QPair<int, int>{EmitFinishCode, 28 * 60} << QPair<int, int>{250, 28 * 60 + 20};
        QSerialPort reader;
        reader.setPortName(cable.B);
        QVERIFY2(reader.open(QIODevice::ReadWrite), qPrintable(reader.errorString()));
        int rows = -1;
        QString ticket;
        readAtTheFinishWindow(QString::fromLatin1(eva.Name), rows, ticket, [&](TfEditCile *finish) {
            note(finish->chbSI[1]->text() == QStringLiteral("Read EMIT"),
                 QStringLiteral("the station's switch says \"%1\" in Emit mode").arg(finish->chbSI[1]->text()));
            reader.write(EmitType0Frame(records, eva.Card));
            reader.flush();
        });
        QCOMPARE(rows, 1);
        QVERIFY2(ticket.contains(QString::fromLatin1(eva.Name)), qPrintable("no ticket of the Emit card in the PDF file: " + ticket));
        // Her time at the finish unit and her place: the first of the Women
        // Open to finish.
        QVERIFY2(QRegularExpression(QStringLiteral("\\b28[.:]00\\b")).match(ticket).hasMatch(), qPrintable(ticket));
        QVERIFY2(ticket.contains(QStringLiteral("1st place out of 1")), qPrintable(ticket));
        verifyPlanned();
    }

    // Event administration > Results of the class Men Open in the viewer: the
    // clean card placed first, the missing punch without a place.
    void resultsListOfAClass()
    {
        const auto dialog = [](QWidget *w) {
            auto *d = qobject_cast<TFSelectResults *>(w);
            QVERIFY2(d, qPrintable(w->metaObject()->className()));
            d->rgResultType->setCurrentIndex(0);
            d->rgClasses->button(1)->click();
            QCOMPARE(d->BitBtn1->text(), QStringLiteral("Next >>"));
            QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
        };
        const auto picker = [](QWidget *w) {
            auto *p = qobject_cast<TFSelectReports *>(w);
            QVERIFY2(p, qPrintable(w->metaObject()->className()));
            const QList<QTreeWidgetItem *> found =
                p->TreeView1->findItems(QStringLiteral("Men Open"), Qt::MatchStartsWith | Qt::MatchRecursive);
            QVERIFY2(!found.isEmpty(), "Men Open is not offered");
            p->TreeView1->setCurrentItem(found.first());
            QTest::mouseClick(p->btnAdd, Qt::LeftButton);
            QTest::mouseClick(p->BitBtn1, Qt::LeftButton);
        };
        const QList<QPointer<Tfm_repo>> before = VisibleWindows<Tfm_repo>();
        const int shown = WithModals([this] { run("ResultForclass2"); }, {dialog, picker});
        QVERIFY2(shown == 2, (QByteArray("Event administration > Results opened ") + QByteArray::number(shown)
                              + " of its dialog and class picker" + said())
                                 .constData());
        Tfm_repo *viewer = nullptr;
        QTRY_VERIFY2_WITH_TIMEOUT((viewer = NewWindow(before)) != nullptr, "no results list was shown", 5000);
        const QStringList lines = viewer->Repo()->Lines;
        const QString all = lines.join(QLatin1Char('\n'));
        QVERIFY2(all.contains(QStringLiteral("Men Open")), qPrintable(all));
        const auto line = [&](const char *name) {
            for (const QString &l : lines)
                if (l.contains(QString::fromLatin1(name)))
                    return l;
            return QString();
        };
        const QString adam = line(Entries[0].Name), petr = line(Entries[1].Name);
        // "  1>Adam Novak ... 30.00": placed first in 30 minutes; the
        // missing punch is listed without a place.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\s*1\\D")).match(adam).hasMatch(), qPrintable(all));
        QVERIFY2(QRegularExpression(QStringLiteral("\\b30[.:]00\\b")).match(adam).hasMatch(), qPrintable(adam));
        QVERIFY2(!petr.isEmpty() && !QRegularExpression(QStringLiteral("^\\s*\\d")).match(petr).hasMatch(),
                 qPrintable(all));
        viewer->close();
        verifyPlanned();
    }

    // Results > Export IOF 3 of all classes, saved from the viewer: the file
    // holds to the IOF XML 3.0 schema and tells each card's result.
    void iofXmlResultsExport()
    {
        m_prompts->Allow(QStringLiteral("lap times?"), mrNo);
        const QList<QPointer<Tfm_repo>> before = VisibleWindows<Tfm_repo>();
        const bool shown = WithModal([this] { run("ResultForclass2"); }, [](QWidget *w) {
            auto *dialog = qobject_cast<TFSelectResults *>(w);
            QVERIFY2(dialog, qPrintable(w->metaObject()->className()));
            int iof3 = -1;
            QStringList types;
            for (int k = 0; k < dialog->rgResultType->count(); ++k) {
                types << dialog->rgResultType->itemText(k);
                if (types.last().contains(QLatin1String("IOF")) && types.last().endsWith(QLatin1Char('3')))
                    iof3 = k;
            }
            QVERIFY2(iof3 >= 0, qPrintable(QStringLiteral("no IOF XML 3.0 export among ") + types.join(QStringLiteral(", "))));
            dialog->rgResultType->setCurrentIndex(iof3);
            dialog->rgClasses->button(0)->click();
            QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        });
        QVERIFY2(shown, (QByteArray("Event administration > Results opened no dialog") + said()).constData());
        Tfm_repo *viewer = nullptr;
        QTRY_VERIFY2_WITH_TIMEOUT((viewer = NewWindow(before)) != nullptr, "the export showed no viewer", 5000);
        m_xmlExport = m_folders->root() + "/results.xml";
        m_prompts->FileAnswer(m_xmlExport);
        QTest::mouseClick(viewer->ExportButton, Qt::LeftButton);
        QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo(m_xmlExport).size() > 0, "the viewer saved no XML file", 5000);
        viewer->close();

        // The file as saved, with its stylesheet for browsers, holds to the schema.
        QFile file(m_xmlExport);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const QString verdict = ValidateIof(3, bytes);
        QVERIFY2(verdict.isEmpty(), qPrintable(verdict));

        // Status and time of each person's result, the lengths of the courses.
        QXmlStreamReader xml(bytes);
        QHash<QString, QString> status;
        QHash<QString, int> times;
        QStringList path, courseLengths;
        QString given, family;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                path << xml.name().toString();
                if (path.last() == QLatin1String("PersonResult"))
                    given.clear(), family.clear();
            } else if (xml.isEndElement()) {
                path.removeLast();
            } else if (xml.isCharacters() && !xml.isWhitespace() && path.size() >= 2) {
                const QString text = xml.text().toString();
                const QString at = path.mid(path.size() - 2).join(QLatin1Char('/'));
                const QString person = given + QLatin1Char(' ') + family;
                if (at == QLatin1String("Name/Given"))
                    given = text;
                else if (at == QLatin1String("Name/Family"))
                    family = text;
                else if (at == QLatin1String("Result/Status"))
                    status.insert(person, text);
                else if (at == QLatin1String("Result/Time"))
                    times.insert(person, text.toInt());
                else if (at == QLatin1String("Course/Length"))
                    courseLengths << text;
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(status.value(QString::fromLatin1(Entries[0].Name)), QStringLiteral("OK"));
        QCOMPARE(times.value(QString::fromLatin1(Entries[0].Name)), 30 * 60);
        QCOMPARE(status.value(QString::fromLatin1(Entries[1].Name)), QStringLiteral("MissingPunch"));
        // Courses A and B are 2960 m in the file; the export tells about that length.
        for (const QString &length : courseLengths)
            note(qAbs(length.toInt() - 2960) <= 150, QStringLiteral("course length %1 m, not about 2960 m").arg(length));
        verifyPlanned();
    }

    // File > Save names the event; File > Exit closes the program; the next
    // start opens the event again with every row.
    void savedClosedAndReopened()
    {
        TEventView before;
        lookAtTheEvent(before);
        QCOMPARE(before.Classes.size(), 3);
        QCOMPARE(before.Queue.size(), 5);
        QCOMPARE(before.Competitors.size(), 6);

        m_eventPath = GetDataFolder() + "/RaceDayCup";
        m_prompts->EventFileAnswer(m_eventPath);
        run("FileSaveItem");
        QVERIFY2(QFileInfo::exists(m_eventPath + EventFileExt),
                 qPrintable("File > Save wrote no event file; asked for " + m_prompts->FileRequests.join(", ")));
        run("FileExitItem");
        QTRY_VERIFY2_WITH_TIMEOUT(!m_form->isVisible(), "File > Exit did not close the main window", 5000);
        CloseProgram(std::move(m_form));

        startProgram(false);
        QCOMPARE(QFileInfo(EventBasePath).absoluteFilePath(), QFileInfo(m_eventPath).absoluteFilePath());
        TEventView after;
        lookAtTheEvent(after);
        QCOMPARE(after.Classes, before.Classes);
        QCOMPARE(after.Queue, before.Queue);
        QCOMPARE(after.Competitors, before.Competitors);
        verifyPlanned();
    }

    // Adam comes back to the finish with his card, read before the others:
    // at Time taking "Read it again? Yes" gives his own queue row the new
    // finish, and the rows of the cards read after his stay, Eva's last one
    // among them, as the event's tables keep them.
    void cardReadAgainKeepsTheOtherRows()
    {
        const TEntry &adam = Entries[0];
        const QStringList before = StoredQueue();
        QCOMPARE(before.size(), 5);
        QVERIFY2(before.first().endsWith(QString::fromLatin1(adam.Name)), qPrintable(before.join(" | ")));
        QVERIFY2(before.last().endsWith(QString::fromLatin1(Entries[2].Name)), qPrintable(before.join(" | ")));
        m_prompts->Expect(QStringLiteral("E-card %1 has already been read. Read it again?").arg(adam.Card), mrYes);
        QSerialPort reader;
        reader.setPortName(m_emitCable->B);
        QVERIFY2(reader.open(QIODevice::ReadWrite), qPrintable(reader.errorString()));
        const QString again = FinishText(adam, 33);
        atTheFinishWindow([&](TfEditCile *finish) {
            reader.write(EmitCardOf(adam, CourseA, 33));
            reader.flush();
            QTRY_VERIFY2_WITH_TIMEOUT(finish->Grid()->Rows().CellText(1, 1) == again,
                                      qPrintable("row 1 shows " + finish->Grid()->Rows().CellText(1, 1) + said()), 15000);
            QCOMPARE(finish->Grid()->Rows().RowCount(), 5);
        });
        QStringList expected = before;
        expected[0] = again + QLatin1Char(' ') + QString::fromLatin1(adam.Name);
        QCOMPARE(StoredQueue(), expected);
        verifyPlanned();
    }

    // The disk of the event's folder fills up during readout at Time taking:
    // Jana's card is read and acknowledged, its card-log line waits in the
    // station, and the finish window itself says how many cards wait and
    // why, which the log says once; with room again her card is stored,
    // once, and the notice goes.
    void fullDiskAtTheFinishWindow()
    {
        if (!m_disk->Mounted())
            QSKIP("the event's folder is on no tmpfs of this test (mounting one needs root)");
        const TEntry &jana = Entries[3];
        QSerialPort reader;
        reader.setPortName(m_emitCable->B);
        QVERIFY2(reader.open(QIODevice::ReadWrite), qPrintable(reader.errorString()));
        const QString debugLog = LogFileName();
        atTheFinishWindow([&](TfEditCile *finish) {
            const int rows = finish->Grid()->Rows().RowCount();
            QVERIFY(!finish->lbWaiting->isVisible());
            QVERIFY(m_disk->Fill());
            TFullDisk &disk = *m_disk;
            const auto free = qScopeGuard([&disk] { disk.Free(); });
            reader.write(EmitCardOf(jana, CourseB, 31));
            reader.flush();
            QTRY_VERIFY2_WITH_TIMEOUT(finish->lbWaiting->isVisible(), "no notice of the waiting card", 15000);
            // Its card-log line or its rows, whichever the full disk stopped.
            const QString notice = finish->lbWaiting->text();
            QVERIFY2(notice.startsWith(QStringLiteral("E-cards waiting in the card log: 1. Cause: "))
                         && notice.contains(m_disk->Cause()),
                     qPrintable(notice));
            QVERIFY(finish->lbWaiting->wordWrap());
            // The desk goes on ticking (the clock label moves on twice) and asks nothing.
            const QString clock = finish->lbTime->text();
            QTRY_VERIFY_WITH_TIMEOUT(finish->lbTime->text() != clock, 10000);
            const QString later = finish->lbTime->text();
            QTRY_VERIFY_WITH_TIMEOUT(finish->lbTime->text() != later, 10000);
            QCOMPARE(finish->Grid()->Rows().RowCount(), rows);
            disk.Free();
            QTRY_VERIFY2_WITH_TIMEOUT(finish->Grid()->Rows().RowCount() == rows + 1 && !finish->lbWaiting->isVisible(),
                                      qPrintable(finish->lbWaiting->text()), 15000);
            QVERIFY(finish->Grid()->Rows().CellText(4, rows + 1).contains(QString::fromLatin1(jana.Name)));
        });
        int highest = 0;
        QCOMPARE(CountCardReadouts(jana.Card, highest), 1);
        QCOMPARE(TCardLogWriter::HeldByAll(), 0);
        QFile log(debugLog);
        QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(debugLog));
        QCOMPARE(log.readAll().count("E-cards waiting in the card log: 1."), qsizetype(1));
        verifyPlanned();
    }
};

VESK_TEST(TestRaceDay)
#include "tst_RaceDay.moc"
