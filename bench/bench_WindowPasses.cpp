// The passes as the organiser runs them, on a generated event in database
// tables (20,000 competitors in 40 classes of 25 controls by default) opened
// in the program's main window with its progress display, each pass timed
// three ways in every round:
//   window   the main window's own command: its menu item triggered (or the
//            button of the window it opens clicked), its dialogs answered at
//            once, until the command has returned and the window repainted;
//   without  the function the command calls, on the same event, without the
//            progress display;
//   floor    bare SQLite on a copy of the event's database (PassFloors.h,
//            ReadoutCards.h): one query to read, one transaction to write.
// The passes: Calculate split-time places, Calculate stages places, the
// results list of all classes (Ctrl+R, OK: to the viewer) and of one class,
// the competitors editor opened on all its rows, its "Draw all st.times" and
// the finish window reading the cards of runners still out from its card log
// (one tick of the window a card; without it, the finish desk's ticks that
// the window's timer calls; the floor also adds each card's finish queue row). Each round opens the event afresh for
// the window and again for the calls without it. The places, stages, draws,
// lists and readouts of window and without are compared, and the floor's
// places with theirs. Min and median printed, with the ratios window/without
// (goal 1.2x) and window/floor (goal 3x), and the processor time's ratios
// window/without beside them.
// Usage: bench_WindowPasses [rounds] [competitors], 3 and 20000 by default;
// QT_QPA_PLATFORM is offscreen unless set. VESK_BENCH_PASSES, when set,
// names the passes to run, separated by commas (a part of a name will do:
// "readout" runs the readout of cards alone).
#include "BenchEvent.h"
#include "BenchFloor.h"
#include "BenchStats.h"
#include "PassFloors.h"
#include "ReadoutCards.h"
#include "UserDriver.h"

#include "datastore/ClassRecord.h"
#include "datastore/EventFile.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/fields/EventFields.h"
#include "datastore/fields/EventReadoutFields.h"
#include "datastore/fields/EventStationFields.h"
#include "entries/EntriesPorts.h"
#include "entries/ResultPasses.h"
#include "entries/StartDraw.h"
#include "entries/ZavGridRules.h"
#include "entries/ui/EZavodni.h"
#include "entries/ui/ZavGrid.h"
#include "epunch/CardLog.h"
#include "foundation/Identity.h"
#include "epunch/FinishDesk.h"
#include "epunch/FinishQueue.h"
#include "epunch/ReadoutProcessing.h"
#include "epunch/ui/CilFrontaGrid.h"
#include "epunch/ui/EditCile.h"
#include "reportcore/ReportCore.h"
#include "reportcore/ReportPipeline.h"
#include "reports/ClassLists.h"
#include "reports/ui/RepoView.h"
#include "reports/ui/SelectReports.h"
#include "reports/ui/SelectResults.h"
#include "results/ClassRankLists.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

using namespace vesk;
using namespace vesk::test;

namespace {

constexpr int CardsARound = 1000;

// Whether the pass is one of those asked for in VESK_BENCH_PASSES (all when unset).
bool Wanted(const char *pass)
{
    static const QStringList words =
        qEnvironmentVariable("VESK_BENCH_PASSES").split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return true;
    const QString name = QString::fromLatin1(pass);
    for (const QString &word : words)
        if (name.contains(word.trimmed(), Qt::CaseInsensitive))
            return true;
    return false;
}

// Answers the modal windows opened while it lives, each with the next body,
// as soon as the window's event loop runs: no polling interval is timed with
// the command. A window beyond the bodies is closed and counted.
class TModalAnswers {
public:
    explicit TModalAnswers(QList<std::function<void(QWidget *)>> bodies) : m_bodies(std::move(bodies)) { watch(); }
    int Handed() const { return int(m_next); }
    int Extra = 0;

private:
    // A timer does not fire again while its own slot runs: a body that opens
    // a window of its own gets a new timer for it.
    void watch()
    {
        auto timer = std::make_unique<QTimer>();
        timer->setInterval(0);
        QObject::connect(timer.get(), &QTimer::timeout, [this] { answer(); });
        timer->start();
        m_timers.push_back(std::move(timer));
    }
    void answer()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || m_seen.count(w))
            return;
        m_seen.insert(w);
        if (m_next >= m_bodies.size()) {
            ++Extra;
            CloseWindow(w);
            return;
        }
        const std::function<void(QWidget *)> body = m_bodies[m_next++];
        QPointer<QWidget> window = w;
        const size_t depth = m_timers.size();
        watch();
        body(w);
        m_timers.resize(depth);
        if (window && window->isVisible())
            CloseWindow(window);
    }

    QList<std::function<void(QWidget *)>> m_bodies;
    qsizetype m_next = 0;
    std::set<QWidget *> m_seen;
    std::vector<std::unique_ptr<QTimer>> m_timers;
};

// A main window command: its menu item triggered as a click does, its
// dialogs answered by the bodies; false with a note when a dialog is missing.
bool RunCommand(TMainForm &form, const char *item, const QList<std::function<void(QWidget *)>> &bodies = {})
{
    QAction *action = form.Item(QString::fromLatin1(item));
    if (!action || !action->isEnabled())
        qFatal("menu item %s is missing or disabled", item);
    TModalAnswers answers(bodies);
    action->trigger();
    QCoreApplication::processEvents();
    if (answers.Handed() != bodies.size() || answers.Extra)
        std::fprintf(stderr, "%s: %d of %lld dialogs answered, %d more closed\n", item, answers.Handed(),
                     qlonglong(bodies.size()), answers.Extra);
    return answers.Handed() == bodies.size();
}

// A sum over the rows that changes when any place (or start, time) does.
double TableSum(const QString &database, const char *sql)
{
    bench::TBareDatabase db(database);
    double sum = 0;
    db.Read(sql, {}, [&](sqlite3_stmt *st) { sum = sqlite3_column_double(st, 0); });
    return sum;
}
const char *const PlacesSum = "SELECT total(Id_Split * (PlaceOnCont * 65536.0 + PlaceInPart)) FROM SPLIT";
const char *const StagesSum = "SELECT total(Id_Run * (Place * 1.0 + TotalTime)) FROM RUN";
const char *const StartsSum = "SELECT total(Id_Run * (StartTime + StartNo * 1000.0)) FROM RUN";
const char *const ReadoutSum = "SELECT total(Id_Run * (RunTime + 1.0)) + (SELECT count(*) FROM PUNCH) FROM RUN";

// The competitors editor times both its passes.
bool EditorRuns() { return Wanted("competitor grid") || Wanted("start draw"); }

// Results saved from the opened event: how each way left the data.
struct TOutcome {
    double Places = 0, Stages = 0, Starts = 0, Readout = 0;
    qsizetype AllLines = 0, ClassLines = 0, GridRows = 0, Protocol = 0;
    int Cards = 0;
};

TClockTime ClockOf(double raceTime, const TClockTime &zero)
{
    const int race = int(raceTime) * 60 + int(std::lround((raceTime - int(raceTime)) * 100));
    const int s = ((zero.hour * 3600 + zero.minute * 60 + race) % 86400 + 86400) % 86400;
    return TClockTime{quint8(s / 3600), quint8(s / 60 % 60), quint8(s % 60), 0};
}

// The card log lines of the cards, as a station at the finish writes them.
QByteArray CardLogOf(const std::vector<bench::TCard> &cards)
{
    const TCardLogContext context = CardLogContextNow();
    QByteArray log;
    for (const bench::TCard &card : cards) {
        TCardReadout r = card.Readout;
        r.FinishClock = ClockOf(r.Finish.Time, context.Zero);
        for (int k = 1; k <= r.PunchCount; ++k)
            r.PunchClocks[size_t(k)] = ClockOf(r.Punches[size_t(k)].Time, context.Zero);
        log += CardLogLineBytes(r, sysSportIdent, QDateTime(QDate(2026, 5, 1), QTime(12, 0, 0)));
    }
    return log;
}

// The finish window reads the event's cards from reader 1's log, finish
// times from the cards; the classes draw one a minute.
void PrepareEvent()
{
    EventBuf[EventField::ReadoutPort1] = 1;
    EventBuf[EventField::ReadFinishFromCard] = 1;
    RewindRecords(rkEvent);
    WriteRecord(rkEvent);
    bench::PrepareDrawClasses();
    EntriesPorts.DrawSeed = [] { return 11u; };
    SplitClubsCount = 1;
}

class TBench {
public:
    TBench(const QString &base, const QString &pristine, const QString &floorCopy, TMainForm &form, TPrompts &prompts)
        : m_base(base), m_pristine(pristine), m_floorCopy(floorCopy), m_form(form), m_prompts(prompts)
    {
    }

    void Round()
    {
        TOutcome window, without;
        reopen();
        windowWay(window);
        reopen();
        {
            const ProgressDisplay shown = SetProgressDisplay([](TProgressEvent, const QString &, int) {});
            withoutWay(without);
            SetProgressDisplay(shown);
        }
        const double floorPlaces = floorWay(without);
        compare(window, without, floorPlaces);
    }

    void Report() const
    {
        const char *const passes[] = {"Calculate split-time places", "Calculate stages places", "all classes' list",
                                      "one class's list",            "competitor grid",         "start draw",
                                      "readout of cards"};
        std::vector<std::string> measured;
        for (const char *pass : passes) {
            if (!Wanted(pass))
                continue;
            if (t.Has(pass + std::string(": window")))
                measured.push_back(pass);
            else
                std::printf("  %s: not offered by the menu for this event\n", pass);
        }
        for (const std::string &pass : measured)
            for (const char *way : {": window", ": without", ": floor"})
                t.Print(pass + way);
        for (const std::string &pass : measured)
            t.Ratio(pass + ": window", pass + ": without", 1.2);
        for (const std::string &pass : measured)
            t.Ratio(pass + ": window", pass + ": floor", 3);
        std::printf("  processor time (the wall time wanders with the load of a shared machine):\n");
        for (const std::string &pass : measured) {
            for (const char *way : {": window cpu", ": without cpu", ": floor cpu"})
                t.Print(pass + way);
            t.Ratio(pass + ": window cpu", pass + ": without cpu");
        }
        std::printf("  results of window and without %s; places of the floor %s\n",
                    m_mismatches.isEmpty() ? "match" : qPrintable("differ: " + m_mismatches.join(QStringLiteral(", "))),
                    m_floorMismatch ? "differ from the pass's" : "match the pass's");
    }

    bench::TTimings t;
    int Cards = 0;

private:
    void reopen()
    {
        // The event as generated: what the round changed is not saved.
        m_form.SaveOnClose = false;
        m_form.OpenEvent(m_base + EventFileExt, false, true, false);
        if (RecordCount(rkRun) == 0)
            qFatal("the main window did not open the event");
        CurrentStage = 1;
        PrepareEvent();
        m_className = GetClassList(1, 0, 0).value(0);
        // The event opened is shown before a command runs: its first paint
        // (the map drawn anew) is not timed with the first pass of a round.
        QCoreApplication::processEvents();
        m_form.repaint();
    }

    // The cards in reader 1's log of lane 1, none of them read yet.
    static void writeCardLog(const std::vector<bench::TCard> &cards)
    {
        const QString log = GetCardLogFileName(1, 1, true, true);
        QFile::remove(log);
        QFile::remove(GetCardLogPointerFileName(1, 1, true, true));
        bench::WriteWhole(log, CardLogOf(cards));
    }

    // The menu offers the stage places only where the event has stages.
    bool stagesOffered() const
    {
        const QAction *stages = m_form.Item(QStringLiteral("Calculatestages1"));
        return stages && stages->isEnabled();
    }

    std::vector<bench::TCard> plannedCards() const
    {
        std::vector<bench::TCard> cards = bench::PlanCards(CardsARound);
        if (cards.empty())
            qFatal("no runner is out");
        return cards;
    }

    void windowWay(TOutcome &out)
    {
        const QString database = DatabaseFileName(m_base);
        if (Wanted("Calculate split-time places")) {
            t.TimeWithCpu("Calculate split-time places: window", [&] { RunCommand(m_form, "Calculateplaces1"); });
            out.Places = TableSum(database, PlacesSum);
        }
        if (Wanted("Calculate stages places") && stagesOffered()) {
            t.TimeWithCpu("Calculate stages places: window", [&] { RunCommand(m_form, "Calculatestages1"); });
            out.Stages = TableSum(database, StagesSum);
        }

        const auto listThroughWindow = [&](const std::string &name, bool oneClass) {
            const QList<QPointer<Tfm_repo>> before = VisibleWindows<Tfm_repo>();
            Tfm_repo *viewer = nullptr;
            const auto dialog = [oneClass](QWidget *w) {
                auto *d = qobject_cast<TFSelectResults *>(w);
                if (!d)
                    qFatal("Results opened %s", w->metaObject()->className());
                d->rgResultStage->button(0)->click();
                d->rgResultType->setCurrentIndex(0);
                d->rgClasses->button(oneClass ? 1 : 0)->click();
                d->BitBtn1->click();
            };
            const QString className = m_className;
            const auto picker = [className](QWidget *w) {
                auto *p = qobject_cast<TFSelectReports *>(w);
                if (!p)
                    qFatal("the class picker is %s", w->metaObject()->className());
                const QList<QTreeWidgetItem *> found =
                    p->TreeView1->findItems(className, Qt::MatchStartsWith | Qt::MatchRecursive);
                if (found.isEmpty())
                    qFatal("class %s is not offered", qPrintable(className));
                p->TreeView1->setCurrentItem(found.first());
                p->btnAdd->click();
                p->BitBtn1->click();
            };
            t.TimeWithCpu(name, [&] {
                QList<std::function<void(QWidget *)>> bodies{dialog};
                if (oneClass)
                    bodies << picker;
                RunCommand(m_form, "ResultForclass2", bodies);
                viewer = NewWindow(before);
                if (viewer)
                    viewer->Frame()->repaint();
            });
            if (!viewer)
                qFatal("Results showed no list");
            const qsizetype lines = viewer->Repo()->Lines.size();
            viewer->Frame()->close();
            return lines;
        };
        if (Wanted("all classes' list"))
            out.AllLines = listThroughWindow("all classes' list: window", false);
        if (Wanted("one class's list"))
            out.ClassLines = listThroughWindow("one class's list: window", true);

        // The competitors editor: opened on all rows, then its Drawing tab
        // draws all classes.
        m_prompts.Allow(QStringLiteral("Draw all classes?"), mrYes);
        QElapsedTimer clock;
        qint64 cpu = 0;
        const auto editorBody = [&](QWidget *w) {
            auto *editor = qobject_cast<TfEditZavodnik *>(w);
            if (!editor)
                qFatal("Competitors opened %s", w->metaObject()->className());
            editor->repaint();
            t.Add("competitor grid: window", clock.nsecsElapsed());
            t.Add("competitor grid: window cpu", bench::TTimings::CpuNs() - cpu);
            out.GridRows = editor->JednGrid->RowKeys.size();
            m_gridState = editor->State;
            if (!Wanted("start draw")) {
                editor->reject();
                return;
            }
            editor->PageControl1->setCurrentIndex(1);
            editor->chbDrawStartNo->setChecked(true);
            QCoreApplication::processEvents();
            t.TimeWithCpu("start draw: window", [&] {
                editor->btDrawAll->click();
                QCoreApplication::processEvents();
            });
            editor->reject();
        };
        const auto protocolBody = [&](QWidget *w) {
            out.Protocol = 0;
            for (QListWidget *list : w->findChildren<QListWidget *>())
                out.Protocol += list->count();
        };
        if (EditorRuns()) {
            cpu = bench::TTimings::CpuNs();
            clock.start();
            if (Wanted("start draw"))
                RunCommand(m_form, "Competitors1", {editorBody, protocolBody});
            else
                RunCommand(m_form, "Competitors1", {editorBody});
            out.Starts = TableSum(database, StartsSum);
        }
        if (Wanted("readout of cards"))
            windowReadout(out);
    }

    void windowReadout(TOutcome &out)
    {

        // The finish window: the cards of runners still out come into its
        // reader's log; each tick of the window reads one.
        const std::vector<bench::TCard> cards = plannedCards();
        Cards = int(cards.size());
        writeCardLog(cards);
        m_prompts.Allow(QStringLiteral("No start times has been assign"), mrYes);
        RunCommand(m_form, "TimeTaking1", {[&](QWidget *w) {
                       auto *finish = qobject_cast<TfEditCile *>(w);
                       if (!finish)
                           qFatal("Time taking opened %s", w->metaObject()->className());
                       finish->chbPrintResults->setChecked(false);
                       QCoreApplication::processEvents();
                       t.TimeWithCpu("readout of cards: window", [&] {
                           for (int ticks = 0; finish->Desk().ReaderHasNewCards(1); ++ticks) {
                               finish->Timer1Timer();
                               // As the window's timer returns to the event
                               // loop after its tick: what the tick let go
                               // (the editor of the row left) is deleted, not
                               // kept to the window's end as a nested
                               // processEvents keeps it.
                               QCoreApplication::processEvents();
                               QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                               if (ticks > int(cards.size()))
                                   qFatal("the finish window does not take the cards");
                           }
                       });
                       out.Cards = finish->Grid()->Rows().RowCount();
                       finish->reject();
                   }});
        out.Readout = TableSum(DatabaseFileName(m_base), ReadoutSum);
    }

    void withoutWay(TOutcome &out)
    {
        const QString database = DatabaseFileName(m_base);
        if (Wanted("Calculate split-time places")) {
            t.TimeWithCpu("Calculate split-time places: without", [] { CalculatePlaces(); });
            out.Places = TableSum(database, PlacesSum);
        }
        if (Wanted("Calculate stages places") && stagesOffered()) {
            t.TimeWithCpu("Calculate stages places: without", [] { CalculateStages(1, CurrentStage, 0); });
            out.Stages = TableSum(database, StagesSum);
        }

        // The lists the command makes, caught where the viewer would show them.
        QStringList caught;
        const ReportViewerHook viewer = SetReportViewer([&](const TReportShow &report) { caught = report.Lines; });
        m_allClasses = GetClassList(1, 0, 0);
        if (Wanted("all classes' list")) {
            t.TimeWithCpu("all classes' list: without", [&] { ClassListReport(rkViewer, 0, 1, 0, m_allClasses, false); });
            out.AllLines = caught.size();
            m_allLines = caught;
        }
        if (Wanted("one class's list")) {
            QStringList one{m_className};
            t.TimeWithCpu("one class's list: without", [&] { ClassListReport(rkViewer, 0, 1, 0, one, false); });
            out.ClassLines = caught.size();
            m_classLines = caught;
        }
        SetReportViewer(viewer);
        if (EditorRuns())
            withoutEditor(out);
        if (Wanted("readout of cards"))
            withoutReadout(out);
    }

    void withoutEditor(TOutcome &out)
    {
        QStringList rows;
        TZavEditorState state = m_gridState;
        t.TimeWithCpu("competitor grid: without", [&] { rows = LoadZavRowKeys(false, state); });
        out.GridRows = rows.size();
        if (!Wanted("start draw")) {
            out.Starts = TableSum(DatabaseFileName(m_base), StartsSum);
            return;
        }
        TDrawEditor drawEditor;
        drawEditor.SplitClubs = SplitClubsCount;
        QStringList protocol;
        t.TimeWithCpu("start draw: without", [&] { DrawAllClasses(rows, drawEditor, false, true, protocol, true); });
        out.Protocol = protocol.size();
        out.Starts = TableSum(DatabaseFileName(m_base), StartsSum);
    }

    void withoutReadout(TOutcome &out)
    {
        // The desk the finish window reads with, on the same log, without the window.
        m_cards = plannedCards();
        writeCardLog(m_cards);
        TFinishQueueRows queue(1, QueueFinish);
        queue.LoadRows();
        TFinishLaneDesk desk(1, queue);
        t.TimeWithCpu("readout of cards: without", [&] {
            for (int ticks = 0; desk.ReaderHasNewCards(1); ++ticks) {
                out.Cards += desk.Tick().Processed;
                if (ticks > int(m_cards.size()))
                    qFatal("the desk does not take the cards");
            }
        });
        out.Readout = TableSum(DatabaseFileName(m_base), ReadoutSum);
    }

    // The floor's passes on a copy of the event's database as generated.
    double floorWay(const TOutcome &without)
    {
        QFile::remove(m_floorCopy);
        QFile::remove(m_floorCopy + QStringLiteral("-wal"));
        QFile::remove(m_floorCopy + QStringLiteral("-shm"));
        if (!QFile::copy(m_pristine, m_floorCopy))
            qFatal("cannot copy the event's database");
        const QString listFile = QFileInfo(m_floorCopy).absolutePath() + QStringLiteral("/floor-list.txt");
        {
            sqlite3 *con = bench::OpenBare(m_floorCopy);
            if (Wanted("Calculate split-time places"))
                t.TimeWithCpu("Calculate split-time places: floor", [&] { bench::FloorPlaces(con); });
            if (Wanted("Calculate stages places") && stagesOffered())
                t.TimeWithCpu("Calculate stages places: floor", [&] { bench::FloorStages(con); });
            sqlite3_close(con);
        }
        const double places = Wanted("Calculate split-time places") ? TableSum(m_floorCopy, PlacesSum) : without.Places;
        bench::TBareDatabase db(m_floorCopy);
        const qint32 classId = FindClassByName(m_className);
        if (Wanted("all classes' list"))
            t.TimeWithCpu("all classes' list: floor", [&] { bench::ListFloor(&db, 0, m_allLines, listFile); });
        if (Wanted("one class's list"))
            t.TimeWithCpu("one class's list: floor", [&] { bench::ListFloor(&db, classId, m_classLines, listFile); });
        if (EditorRuns()) {
            qint64 rows = 0;
            t.TimeWithCpu("competitor grid: floor", [&] { rows = bench::BareFloor(db, false); });
            if (rows != without.GridRows)
                m_mismatches << QStringLiteral("grid rows (floor %1, without %2)").arg(rows).arg(without.GridRows);
            t.TimeWithCpu("start draw: floor", [&] { bench::BareFloor(db, true); });
        }
        if (Wanted("readout of cards")) {
            bench::TBareCards con(m_floorCopy, true);
            t.TimeWithCpu("readout of cards: floor", [&] {
                for (const bench::TCard &card : m_cards)
                    con.Write(card);
            });
        }
        return places;
    }

    void compare(const TOutcome &w, const TOutcome &o, double floorPlaces)
    {
        const auto check = [this](const char *what, double a, double b) {
            if (a != b && !m_mismatches.contains(QString::fromLatin1(what)))
                m_mismatches << QString::fromLatin1(what);
        };
        check("places", w.Places, o.Places);
        check("stages", w.Stages, o.Stages);
        check("starts", w.Starts, o.Starts);
        check("readout", w.Readout, o.Readout);
        check("cards read", w.Cards, o.Cards);
        check("all classes' lines", double(w.AllLines), double(o.AllLines));
        check("one class's lines", double(w.ClassLines), double(o.ClassLines));
        check("grid rows", double(w.GridRows), double(o.GridRows));
        m_floorMismatch = m_floorMismatch || (Wanted("Calculate split-time places") && floorPlaces != o.Places);
        std::printf("  round: %lld + %lld list lines, %lld grid rows, %d cards read, protocol %lld/%lld lines\n",
                    qlonglong(o.AllLines), qlonglong(o.ClassLines), qlonglong(o.GridRows), o.Cards,
                    qlonglong(w.Protocol), qlonglong(o.Protocol));
        std::fflush(stdout);
    }

    QString m_base, m_pristine, m_floorCopy;
    TMainForm &m_form;
    TPrompts &m_prompts;
    QString m_className;
    QStringList m_allClasses, m_allLines, m_classLines;
    TZavEditorState m_gridState;
    std::vector<bench::TCard> m_cards;
    QStringList m_mismatches;
    bool m_floorMismatch = false;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::TSizeArgs args = bench::SizeArgs(argc, argv);
    // Every program folder in a temporary folder, the program's files beside the benchmark.
    QTemporaryDir dir;
    for (const char *folder : {"user", "documents", "work"})
        QDir().mkpath(dir.filePath(QString::fromLatin1(folder)));
    qputenv("VESK_USER_FOLDER", dir.filePath(QStringLiteral("user")).toUtf8());
    qputenv("VESK_DATA_ROOT", dir.filePath(QStringLiteral("documents")).toUtf8());
    qputenv("VESK_WORK_FOLDER", dir.filePath(QStringLiteral("work")).toUtf8());
    qputenv("VESK_PROGRAM_FOLDER", QCoreApplication::applicationDirPath().toUtf8());
    TProgramRun run(dir.path());
    const QString base = dir.path() + QStringLiteral("/Ev");
    TEventGenOptions options;
    options.Competitors = args.Competitors;
    options.Classes = 200;
    options.MinControls = options.MaxControls = 25;
    const TEventGenResult made = GenerateEvent(base, options);
    std::printf("event: %d competitors, %d classes, %d runs, %lld splits, database tables; %d rounds\n", made.Competitors,
                made.Classes, made.Runs, made.Splits, args.Repeats);
    // The database as generated, for the floor.
    EventBasePath = base;
    AssignEventFiles();
    if (!UnpackFiles(base, false))
        qFatal("cannot unpack the generated event");
    const QString pristine = dir.path() + QStringLiteral("/pristine.abs");
    if (!QFile::copy(DatabaseFileName(base), pristine))
        qFatal("cannot copy the event's database");
    CloseFiles();

    TPrompts prompts;
    for (const char *q : {"template data", "template map", "image", "archives", "template report", "archive formats"})
        prompts.Allow(QString::fromLatin1(q), mrNo);
    prompts.Allow(QStringLiteral("Save data"), mrNo);
    // Each round opens the event file again, not the working files it left.
    prompts.Allow(QStringLiteral("Open data from temporary files?"), mrNo);
    // The cards hold no start punch: the runs keep their start, as both ways answer.
    prompts.Allow(QStringLiteral("did not punch in start area, disqualify?"), mrNo);
    TSingleInstance instance;
    std::unique_ptr<TMainForm> form;
    {
        TModalAnswers answers({[](QWidget *w) {
            if (auto *o = qobject_cast<TFOptApp *>(w))
                o->BitBtn1->click();
        }});
        form = StartProgram(base + EventFileExt, instance);
    }
    if (!form)
        qFatal("the program did not start");
    QApplication::setActiveWindow(form.get());

    TBench bench(base, pristine, dir.path() + QStringLiteral("/floor.abs"), *form, prompts);
    for (int r = 0; r < args.Repeats; ++r)
        bench.Round();
    std::printf("%d rounds, %d cards a round:\n", args.Repeats, bench.Cards);
    bench.Report();
    QStringList unplanned;
    for (const TPrompts::TShown &box : prompts.Boxes)
        if (!box.Expected)
            unplanned << box.Text;
    if (!unplanned.isEmpty())
        std::printf("  %lld boxes nobody planned, answered No: %s\n", qlonglong(unplanned.size()),
                    qPrintable(unplanned.mid(0, 5).join(QStringLiteral(" | "))));
    TProgramRun::Close(form);
    return 0;
}
