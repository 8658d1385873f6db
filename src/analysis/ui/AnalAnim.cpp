/*
 * Plays chosen runs of a class as coloured trails growing over the map window. ListBox1 offers the
 * runs and ListBox2 holds the chosen ones; Animate prepares a TZavSim in Runners for each chosen
 * line, then steps a clock to the end time, and every step moves the runners, the map and the
 * split-times window. The loop runs inside the Play slot and waits in the event loop, so other
 * slots run in between and steer it through Stopped and Paused. m_loopDepth counts the loops still
 * on the stack, and the window may be freed only when it is zero.
 */
#include "analysis/ui/AnalAnim.h"

#include "analysis/LegSplits.h"
#include "analysis/RunSelection.h"
#include "analysis/ui/AnalFaces.h"
#include "analysis/ui/AnalOptions.h"
#include "analysis/ui/AnalSpli.h"
#include "courses/TeamLabels.h"
#include "datastore/ClassRecord.h"
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "foundation/Desktop.h"
#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "foundation/Prompts.h"
#include "foundation/TimeUtils.h"
#include "foundation/VeskConfig.h"
#include "maps/CourseDrawing.h"
#include "maps/LineDrawing.h"
#include "maps/MapTools.h"
#include "maps/MapOutputDevice.h"
#include "maps/ui/MapForm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vesk {

// A QPointer turns null by itself when the window is deleted, and ShowAnimation then creates a new
// one.
QPointer<TFSimulation> FSimulation;

namespace {

QToolButton *ToolButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    return b;
}

QCheckBox *CheckBox(QWidget *parent, const char *name, const QString &text, bool ticked)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setChecked(ticked);
    return c;
}

// Shared by drawStep and DrawTrails, so a trail drawn anew looks like the one that grew piece by
// piece. The round cap closes the gaps where short pieces meet at an angle.
void SetAnimRoutePen(QPainter &painter, const TZavSim &z)
{
    QPen pen(ColourOfBgr(z.PenColor), z.PenWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
}

// How many runners move and are drawn. Shapes is indexed from 1 to this number, Runners from 0,
// hence the s - 1 further down.
constexpr int AnimatedSlots = 5;

} // namespace

// Creates the widgets, lays them out, connects them and only then fills the class list and the run
// list. The fill at the end is done by hand, because the class box is blocked while it gets its
// items.
TFSimulation::TFSimulation(QWidget *parent) : TKWMForm(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FSimulation"));
    HelpContext = 541;
    RememberPosition = true;
    setWindowTitle(L("Živá animace závodu", "Live event animation"));

    cbClass = new QComboBox(this);
    cbClass->setObjectName(QStringLiteral("cbClass"));
    lbKat = new QLabel(this);
    lbKat->setObjectName(QStringLiteral("lbKat"));
    lbTime = new QLabel(QStringLiteral("0.00"), this);
    lbTime->setObjectName(QStringLiteral("lbTime"));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox2 = new QListWidget(this);
    ListBox2->setObjectName(QStringLiteral("ListBox2"));
    // The run lines are texts in columns, which line up only in a font of fixed width.
    for (QListWidget *list : {ListBox1, ListBox2})
        list->setFont(QFont(QStringLiteral("Courier New")));
    SpeedButton1 = ToolButton(this, "SpeedButton1", QStringLiteral(">"));
    SpeedButton4 = ToolButton(this, "SpeedButton4", QStringLiteral("<"));
    SpeedButton3 = ToolButton(this, "SpeedButton3", QStringLiteral(">>"));
    SpeedButton2 = ToolButton(this, "SpeedButton2", QStringLiteral("<<"));
    SpinEdit1 = new QSpinBox(this);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    // The upper limit equals AnimatedSlots, so the >> button never takes more runners than can be
    // drawn.
    SpinEdit1->setRange(1, 5);
    SpinEdit1->setValue(5);
    // The leading 0 is a filler that lets slot s use colours[s].
    const quint32 colours[] = {0, GetAnimRouteColor(1), GetAnimRouteColor(2), GetAnimRouteColor(3),
                               GetAnimRouteColor(4), GetAnimRouteColor(5)};
    for (int s = 1; s <= AnimatedSlots; ++s) {
        Shapes[s] = new QFrame(this);
        Shapes[s]->setObjectName(s == 1 ? QStringLiteral("shape1") : QStringLiteral("Shape%1").arg(s));
        Shapes[s]->setFixedSize(14, 14);
        Shapes[s]->setAutoFillBackground(true);
        QPalette palette = Shapes[s]->palette();
        palette.setColor(QPalette::Window, ColourOfBgr(colours[s]));
        Shapes[s]->setPalette(palette);
    }
    sbPlay = ToolButton(this, "sbPlay", QStringLiteral("\u25B6"));
    sbPause = ToolButton(this, "sbPause", QStringLiteral("\u2016"));
    sbPause->setToolTip(QStringLiteral("Pause"));
    sbStop = ToolButton(this, "sbStop", QStringLiteral("\u25A0"));
    sbPause->setEnabled(false);
    sbStop->setEnabled(false);
    sbRefresh = ToolButton(this, "sbRefresh", QStringLiteral("\u21BB"));
    sbRefresh->setToolTip(L("Obnovit mapu", "Refresh map"));
    sbSettings = ToolButton(this, "sbSettings", QStringLiteral("\u2699"));
    sbSettings->setToolTip(L("Nastavení", "Settings"));
    lbPause = new QLabel(QStringLiteral("Pause"), this);
    lbPause->setObjectName(QStringLiteral("lbPause"));
    lbSpeed = new QLabel(L("Rychlost", "Speed"), this);
    lbSpeed->setObjectName(QStringLiteral("lbSpeed"));
    TrackBar1 = new QSlider(Qt::Horizontal, this);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    // The slider position is not a time: AnimClockStep turns it into the clock step on every
    // frame.
    TrackBar1->setRange(0, 12);
    TrackBar1->setValue(8);
    TrackBar1->setToolTip(L("Rychlost", "Speed"));
    cbLeg = new QComboBox(this);
    cbLeg->setObjectName(QStringLiteral("cbLeg"));
    cbLeg->setToolTip(L("Od kontroly", "From control"));
    cbLegTo = new QComboBox(this);
    cbLegTo->setObjectName(QStringLiteral("cbLegTo"));
    cbLegTo->setToolTip(L("Do kontroly", "To control"));
    cbLegTo->setEnabled(false);
    chbUseRoutes = CheckBox(this, "chbUseRoutes", L("Animovat postupy", "Animate routes"), true);
    chbFaces = CheckBox(this, "chbFaces", L("Zobrazit tváře", "Show faces"), false);
    chbStart = CheckBox(this, "chbStart", L("Animovat dle startu", "Animation according to start"), false);
    chbPlay = CheckBox(this, "chbPlay", L("Všechny kategorie dokola", "All classes around"), false);
    chbSortSI = CheckBox(this, "chbSortSI", L("Třídit dle e-průkazu", "Sort by SI card"), false);
    chbEmptyControls =
        CheckBox(this, "chbEmptyControls", L("Animovat kontroly bez času", "Animate controls without time"), true);
    chbChangeWindow =
        CheckBox(this, "chbChangeWindow", L("Aktualizovat okno mezičasů", "Refresh split-times window"), true);
    chbRepeatLeg = CheckBox(this, "chbRepeatLeg", L("Opakovat úsek", "Repeat leg"), false);
    rgMoveMap = new TRadioGroup(this);
    rgMoveMap->setObjectName(QStringLiteral("rgMoveMap"));
    rgMoveMap->setTitle(L("Pohyb mapy", "Map moving"));
    rgMoveMap->SetItems(QStringList{L("Žádný", "None"), L("Dynamicky", "Dynamic"), L("Po částech", "Partial"),
                                    L("Po kontrolách", "By controls")});
    // The order of the items is fixed by the code that reads the index: moveMap handles 1 and 2,
    // while Animate and stepLeg test for 3. A new item belongs at the end.
    rgMoveMap->SetItemIndex(0);
    auto *lbRefresh = new QLabel(L("Obnovit", "Refresh"), this);
    lbRefresh->setObjectName(QStringLiteral("lbRefresh"));
    auto *lbSettings = new QLabel(L("Nastavení", "Settings"), this);
    lbSettings->setObjectName(QStringLiteral("lbSettings"));
    lbSettings->setToolTip(L("Nastavení", "Settings"));

    // Layout: the class and its runs on the left, the chosen runs with
    // their colours in the middle, the player on the right.
    auto *moves = new QVBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(SpeedButton1), static_cast<QWidget *>(SpeedButton4),
                       static_cast<QWidget *>(SpeedButton3), static_cast<QWidget *>(SpeedButton2),
                       static_cast<QWidget *>(SpinEdit1)})
        moves->addWidget(w);
    moves->addStretch(1);
    auto *shapes = new QVBoxLayout;
    for (int s = 1; s <= AnimatedSlots; ++s)
        shapes->addWidget(Shapes[s]);
    shapes->addStretch(1);
    auto *lists = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(cbClass);
    left->addWidget(lbKat);
    left->addWidget(ListBox1, 1);
    lists->addLayout(left, 3);
    lists->addLayout(moves);
    lists->addLayout(shapes);
    lists->addWidget(ListBox2, 3);
    auto *player = new QGridLayout;
    int col = 0;
    // Pause, Refresh and Settings carry an empty text here because they have labels of their own,
    // which are placed below; lbPause is a member as its text changes while playing.
    for (auto [button, label] : {std::pair<QToolButton *, QString>{sbPlay, QStringLiteral("Play")},
                                 {sbPause, QString()}, {sbStop, QStringLiteral("Stop")}, {sbRefresh, QString()},
                                 {sbSettings, QString()}}) {
        player->addWidget(button, 0, col);
        if (button == sbPause)
            player->addWidget(lbPause, 1, col);
        else if (button == sbRefresh)
            player->addWidget(lbRefresh, 1, col);
        else if (button == sbSettings)
            player->addWidget(lbSettings, 1, col);
        else
            player->addWidget(new QLabel(label, this), 1, col);
        ++col;
    }
    player->addWidget(lbTime, 0, col);
    player->addWidget(lbSpeed, 2, 0);
    player->addWidget(TrackBar1, 2, 1, 1, col);
    auto *legs = new QHBoxLayout;
    legs->addWidget(cbLeg);
    legs->addWidget(cbLegTo);
    legs->addWidget(chbRepeatLeg);
    auto *checks = new QGridLayout;
    const QList<QCheckBox *> boxes{chbUseRoutes, chbFaces,         chbStart,       chbPlay,
                                   chbSortSI,    chbEmptyControls, chbChangeWindow};
    for (int i = 0; i < boxes.size(); ++i)
        checks->addWidget(boxes[i], i / 2, i % 2);
    auto *bottom = new QHBoxLayout;
    auto *right = new QVBoxLayout;
    right->addLayout(player);
    right->addLayout(legs);
    right->addLayout(checks);
    bottom->addLayout(right, 1);
    bottom->addWidget(rgMoveMap);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(bottom);
    resize(760, 520);
    FormCreate();

    connect(SpeedButton1, &QToolButton::clicked, this, [this] {
        if (ListBox1->count() == 0)
            return;
        // Without a current row the first run is taken. The line is copied, not moved, so the same
        // run can be chosen more than once.
        const int row = ListBox1->currentRow() >= 0 ? ListBox1->currentRow() : 0;
        ListBox2->addItem(ListBox1->item(row)->text());
    });
    connect(ListBox1, &QListWidget::itemDoubleClicked, SpeedButton1, &QToolButton::click);
    connect(SpeedButton4, &QToolButton::clicked, this, [this] {
        // takeItem hands the item over to the caller, so it has to be deleted here.
        if (ListBox2->currentRow() >= 0)
            delete ListBox2->takeItem(ListBox2->currentRow());
    });
    connect(ListBox2, &QListWidget::itemDoubleClicked, SpeedButton4, &QToolButton::click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TFSimulation::TakeFirstRunners);
    connect(SpeedButton2, &QToolButton::clicked, ListBox2, &QListWidget::clear);
    connect(cbClass, &QComboBox::currentIndexChanged, this, [this] {
        ClassId = FindClassByName(cbClass->currentText());
        // The chosen lines belong to the class or order shown before, so they go before the new
        // runs are listed.
        ListBox2->clear();
        FillRunList();
    });
    // The clicked signal comes from the user only; setting a box from code does not refill the
    // lists.
    for (QCheckBox *box : {chbStart, chbSortSI})
        connect(box, &QCheckBox::clicked, this, [this] {
            ListBox2->clear();
            FillRunList();
        });
    connect(chbRepeatLeg, &QCheckBox::toggled, cbLegTo, &QComboBox::setEnabled);
    connect(sbRefresh, &QToolButton::clicked, this, [] {
        if (TMapForm *map = MapWindowForm())
            map->RefreshView();
    });
    connect(sbSettings, &QToolButton::clicked, this, [] { ExecAnalysisOptions(2); });
    connect(sbPause, &QToolButton::clicked, this, &TFSimulation::sbPauseClick);
    connect(sbStop, &QToolButton::clicked, this, &TFSimulation::sbStopClick);
    connect(sbPlay, &QToolButton::clicked, this, &TFSimulation::sbPlayClick);

    // The classes of the stage, the first chosen.
    {
        // Adding items to an empty combo box selects the first one and would run the handler
        // connected above. Blocked, the lists are filled just once, by the calls below.
        const QSignalBlocker block(cbClass);
        cbClass->addItems(AnalysisClassNames());
        cbClass->setCurrentIndex(cbClass->count() > 0 ? 0 : -1);
    }
    ClassId = FindClassByName(cbClass->currentText());
    FillRunList();
    // The class is loaded first so that the check finds it in ClassBuf. Runners are chosen in
    // advance only when the check returns 0; otherwise ListBox2 starts empty.
    if (ClassId > 0 && LoadRecordInPlace(rkClass, ClassId) && WarnClassWithoutCourse() == 0)
        TakeFirstRunners();
}

TFSimulation::~TFSimulation() = default;

// Refills the runs and both leg boxes from ClassId, which the caller must set beforehand. ListBox2
// is left alone, so callers clear or refill it themselves.
void TFSimulation::FillRunList()
{
    lbKat->clear();
    ListBox1->clear();
    if (ClassId <= 0)
        return;
    lbKat->setText(cbClass->currentText());
    ListBox1->addItems(SimRunListLines(ClassId, chbSortSI->isChecked(), chbStart->isChecked()));
    const QStringList legs = LegNumbers(ClassId);
    cbLeg->clear();
    cbLegTo->clear();
    for (int i = 0; i < legs.size(); ++i) {
        // Both boxes have one item per leg, but From counts from 0 and To from 1. With three legs
        // they show 0, 1, 2 and 1, 2, 3, so the same index means the same leg in either box, and
        // Animate can use the indexes directly.
        cbLeg->addItem(QString::number(i));
        cbLegTo->addItem(QString::number(i + 1));
    }
    cbLeg->setCurrentIndex(cbLeg->count() > 0 ? 0 : -1);
    // Starts at the last control; with no legs this is -1, which selects nothing.
    cbLegTo->setCurrentIndex(cbLegTo->count() - 1);
}

// Replaces the choice with the first lines of ListBox1, fewer than asked for when the class has
// fewer runs.
void TFSimulation::TakeFirstRunners()
{
    ListBox2->clear();
    for (int i = 0; i < std::min(SpinEdit1->value(), ListBox1->count()); ++i)
        ListBox2->addItem(ListBox1->item(i)->text());
}

// Play and the choices of class and leg are open when idle, Stop and Pause while running. Keeping
// Play and the class box disabled stops a second loop from starting and the lists from changing
// under a running one.
void TFSimulation::setIdle(bool idle)
{
    sbPlay->setEnabled(idle);
    cbClass->setEnabled(idle);
    cbLeg->setEnabled(idle);
    // This box has two conditions: an idle window and the repeat tick, the same one its toggled
    // connection follows.
    cbLegTo->setEnabled(idle && chbRepeatLeg->isChecked());
    sbStop->setEnabled(!idle);
    sbPause->setEnabled(!idle);
}

void TFSimulation::sbPauseClick()
{
    // Only the flag changes here; the loop in Animate looks at it on its next round. The label
    // names what the next press will do.
    Paused = !Paused;
    const QString text = Paused ? QStringLiteral("Continue") : QStringLiteral("Pause");
    lbPause->setText(text);
    sbPause->setToolTip(text);
}

void TFSimulation::sbStopClick()
{
    // The loops end at their next test of Stopped, not at once. Play stays disabled until they
    // have come to their end and call setIdle.
    Stopped = true;
    // A paused animation would otherwise still count as running for closeEvent, which refuses
    // while Paused is set.
    Paused = false;
    sbStop->setEnabled(false);
    sbPause->setEnabled(false);
    lbPause->setText(QStringLiteral("Pause"));
    sbPause->setToolTip(QStringLiteral("Pause"));
}

// Runs one animation, or with either repeat box ticked one after another until Stop. The call
// returns only when all of it is over, so everything the user does meanwhile arrives through the
// waits inside.
void TFSimulation::sbPlayClick()
{
    // Animate counts itself as well, so the depth is 2 inside it and does not fall to zero between
    // two passes.
    ++m_loopDepth;
    const bool repeat = chbPlay->isChecked() || chbRepeatLeg->isChecked();
    if (!repeat) {
        Animate();
    } else {
        // Until Stop. A pass that animates nothing waits a second in the
        // event loop; a whole cycle of such passes ends the loop.
        Stopped = false;
        const bool classes = chbPlay->isChecked();
        // The number of passes in a row without animation that ends the loop. With 8 classes all 8
        // must fail, while a repeated leg gives up after the first failure, since the next pass
        // would be the same.
        const int cycle = classes ? std::max(1, cbClass->count()) : 1;
        int idlePasses = 0;
        bool first = true;
        // Between the animations Play stays disabled, so it cannot start a
        // second loop, and Stop stays at hand.
        auto busy = [this] {
            setIdle(false);
            sbPause->setEnabled(false);
        };
        busy();
        while (!Stopped) {
            TMapForm *map = MapWindowForm();
            if (classes) {
                // The first pass keeps the class on show, later ones go to the next and from the
                // last back to the first.
                if (!first && cbClass->count() > 0)
                    cbClass->setCurrentIndex((cbClass->currentIndex() + 1) % cbClass->count());
                // A change of index already runs the class handler, but the first pass and a box
                // with a single class change nothing, so the fill is done here in any case. The
                // handler empties ListBox2, which is why the runners are taken last.
                ClassId = FindClassByName(cbClass->currentText());
                FillRunList();
                TakeFirstRunners();
            }
            first = false;
            if (map)
                map->RefreshView();
            const bool animated = Animate();
            // Animate leaves the window idle when it has prepared or played, so the busy state
            // must be set again before the wait lets events in.
            busy();
            if (!classes || !animated)
                WaitSeconds(1);
            // One animated pass starts the count afresh, so classes without runners are passed
            // over as long as some other class in the cycle plays.
            idlePasses = animated ? 0 : idlePasses + 1;
            if (idlePasses >= cycle)
                Stopped = true;
        }
        setIdle(true);
    }
    --m_loopDepth;
    // closeEvent leaves the deletion to this place when the window was closed with a loop still on
    // the stack.
    if (m_loopDepth == 0 && m_freeAfterLoop)
        deleteLater();
}

// Prepares all chosen runs, then plays them. False means that nothing was played, because ListBox2
// is empty or a run could not be prepared; an animation cut short by Stop still gives true.
bool TFSimulation::Animate()
{
    if (ListBox2->count() == 0)
        return false;
    setIdle(false);
    // Stop and Pause stay off during the preparation, since both flags are reset just before the
    // clock starts and a press before that would be lost.
    sbStop->setEnabled(false);
    sbPause->setEnabled(false);
    ++m_loopDepth;
    TMapForm *map = MapWindowForm();
    // ClassCourseId reads the course from ClassBuf, so the class has to be loaded right before.
    if (ClassId > 0 && LoadRecordInPlace(rkClass, ClassId)) {
        // Drawn over the map as it stands, without repainting it.
        const qint32 course = ClassCourseId(ClassBuf, CurrentStage);
        if (map && course > 0)
            map->DrawOnLayers([map, course](QPainter &) {
                MapOutputDevice = odScreen;
                DrawCourse(course, 0, CourseColour(), false);
                return map->viewport()->rect();
            });
    }
    Runners.clear();
    // Gathered over all chosen runners by the PrepareSimRunner calls below: the earliest start and
    // the latest end. The first value is set high so that any real start lies below it.
    double minStart = 10000.0, endTime = 0;
    TSimOptions o;
    o.UseRoutes = chbUseRoutes->isChecked();
    o.ByStart = chbStart->isChecked();
    o.EmptyControls = chbEmptyControls->isChecked();
    o.RepeatLeg = chbRepeatLeg->isChecked();
    // An empty box has index -1, which becomes leg 0.
    o.Leg = std::max(0, cbLeg->currentIndex());
    o.LegTo = std::max(0, cbLegTo->currentIndex());
    for (int w = 1; w <= ListBox2->count(); ++w) {
        TZavSim z;
        const qint32 run = SimLineRunRecord(ListBox2->item(w - 1)->text());
        if (run <= 0 || !PrepareSimRunner(run, w, o, z, endTime, minStart)) {
            // A chosen run that is gone: nothing is animated.
            Runners.clear();
            // A single animation ends as stopped, so that the window can be closed. In a repeating
            // one the flag keeps its value, and sbPlayClick decides whether to try on.
            Stopped = !(chbPlay->isChecked() || chbRepeatLeg->isChecked()) || Stopped;
            setIdle(true);
            --m_loopDepth;
            return false;
        }
        Runners.push_back(std::move(z));
    }
    // At least 1 here, because ListBox2 was not empty and each line gave a runner. Runners[shown -
    // 1] below relies on that.
    const int shown = std::min<int>(int(Runners.size()), AnimatedSlots);
    // All five slots are set, the unused ones with empty texts, so no face of an earlier animation
    // with more runners remains.
    if (chbFaces->isChecked())
        for (int s = 1; s <= AnimatedSlots; ++s)
            ShowFace(s, s <= shown ? Runners[s - 1].Name : QString(), s <= shown ? Runners[s - 1].Country : QString());
    const int leg = o.Leg;
    if (FAnalSplittimes && LegSplitTimesOpen) {
        if (FAnalSplittimes->cbClass->currentText() != cbClass->currentText()) {
            // The class only: the window lists the animated runners, not the
            // class's runs, and moves the map only when told.
            {
                const QSignalBlocker block(FAnalSplittimes->cbClass);
                FAnalSplittimes->cbClass->setCurrentText(cbClass->currentText());
            }
            FAnalSplittimes->FillLegNumbers();
        }
        // The window is to list the runners on the map, so its runs are replaced by the first five
        // at most.
        FAnalSplittimes->RunIds.clear();
        for (int s = 0; s < shown; ++s)
            FAnalSplittimes->RunIds << QString::number(Runners[s].RunNo);
        // Leg 0 is a play from the start and needs no jump. Otherwise the number shown is one
        // higher than the index: leg 2 selects the text 3.
        if (leg != 0) {
            FAnalSplittimes->ZoomToLeg = true;
            {
                const QSignalBlocker block(FAnalSplittimes->cbNumber);
                FAnalSplittimes->cbNumber->setCurrentText(QString::number(leg + 1));
            }
            FAnalSplittimes->ShowLeg();
            FAnalSplittimes->repaint();
            const TZavSim &last = Runners[shown - 1];
            // The test on PositionCount comes before the read of Positions[leg + 1], as a run may
            // have fewer positions than the leg needs.
            if (rgMoveMap->ItemIndex() == 3 && leg + 1 <= last.PositionCount())
                ZoomMapToLeg(last.Run.Positions[leg], last.Run.Positions[leg + 1]);
        }
    }

    // When animating by start the clock begins at the earliest start; otherwise the runners set
    // off together and it begins one step in, with the step held since the last frame.
    double clock = chbStart->isChecked() ? minStart : ClockStep;
    Stopped = false;
    Paused = false;
    sbStop->setEnabled(true);
    sbPause->setEnabled(true);
    // No leg reported yet, so stepLeg can tell the first one from a repetition.
    int lastLeg = -1;
    int frame = 0;
    while (clock < endTime) {
        ++frame;
        if (Stopped)
            break;
        // Skipping the rest of the round keeps the clock still, and the wait lets the Continue or
        // Stop press come through.
        if (Paused) {
            WaitSeconds(0.3);
            continue;
        }
        drawStep(clock, leg);
        // The wait paces the frames and handles events, so Stop, Pause or the slider can change
        // here. The slider is read afterwards, and a new speed counts from the very next step.
        WaitSeconds(0.05);
        lbTime->setText(RealToStrF(6, 2, clock));
        ClockStep = AnimClockStep(TrackBar1->value());
        clock = AddTimes(clock, ClockStep);
        moveMap(frame);
        stepLeg(clock, leg, lastLeg);
    }
    Beep();
    // With a repeat ticked Stopped stays as it is, for sbPlayClick loops on until it is true.
    // After a single run it must be true, or closeEvent would refuse to close the window.
    if (!chbPlay->isChecked() && !chbRepeatLeg->isChecked())
        Stopped = true;
    Paused = false;
    setIdle(true);
    --m_loopDepth;
    return true;
}

// Moves the first five runners to the clock and draws the line from their old place to the new
// one. The moving is kept apart from the drawing, so the positions stay right even with no map
// window open.
void TFSimulation::drawStep(double clock, int leg)
{
    // The runners move whether or not the map can be drawn on; only the
    // new piece of every trail is drawn, the map is not repainted.
    struct TPiece {
        QPointF from, to;
        const TZavSim *runner;
    };
    std::vector<TPiece> pieces;
    // Goes from the last slot to the first, so the first runner is drawn last and lies on top
    // where trails overlap.
    for (int s = std::min<int>(int(Runners.size()), AnimatedSlots); s >= 1; --s) {
        TZavSim &z = Runners[s - 1];
        // The old place has to be taken before MoveRunner overwrites X and Y.
        const QPointF from(z.X, z.Y);
        MoveRunner(z, clock, leg);
        // The pointer into Runners holds because the vector does not change before the pieces are
        // drawn below.
        pieces.push_back({from, QPointF(z.X, z.Y), &z});
    }
    TMapForm *map = MapWindowForm();
    if (!map)
        return;
    map->DrawOnLayers([&pieces](QPainter &painter) {
        QRect touched;
        for (const TPiece &p : pieces) {
            SetAnimRoutePen(painter, *p.runner);
            const QPoint from(MapToScreenX(p.from.x()), MapToScreenY(p.from.y()));
            const QPoint to(MapToScreenX(p.to.x()), MapToScreenY(p.to.y()));
            painter.drawLine(from, to);
            // The line is wider than the rectangle between its ends, so the area grows by the pen
            // width and two pixels: a pen of 4 gives 6 on each side.
            const int m = p.runner->PenWidth + 2;
            // A runner going left or up gives a rectangle of negative size, which normalized turns
            // round before it is joined to the others.
            touched |= QRect(from, to).normalized().adjusted(-m, -m, m, m);
        }
        return touched;
    });
}

// Follows the first runner only, whatever the others do. Moving by controls is not done here but
// in stepLeg, which knows when a leg changes.
void TFSimulation::moveMap(int frame)
{
    TMapForm *map = MapWindowForm();
    if (!map || Runners.empty())
        return;
    const TZavSim &z = Runners.front();
    switch (rgMoveMap->ItemIndex()) {
    case 1:
        // A rate of 5 scrolls on frames 5, 10, 15 and so on. The test for 0 must come first, as it
        // means every frame and would otherwise divide by zero.
        if (VeskConfig.AnimRefreshRate == 0 || frame % VeskConfig.AnimRefreshRate == 0) {
            const QPoint at = DynamicScrollPositions(z.X, z.Y, map->ClientWidth(), map->ClientHeight(),
                                                     map->MmPerPixel(), map->Zoom(), map->HorzMaximum(),
                                                     map->VertMaximum());
            map->SetScrollPositions(at.x(), at.y());
        }
        break;
    case 2:
        // The map rests until the runner comes near the window's edge, then it is centred on him
        // and the animation waits a moment for the eye to follow.
        if (NearWindowEdge(map->MapToWindowX(z.X), map->MapToWindowY(z.Y), map->ClientWidth(), map->ClientHeight(),
                           VeskConfig.AnimPartialMoveBorder)) {
            map->CenterAt(map->Zoom(), z.X, z.Y);
            WaitSeconds(VeskConfig.AnimChangeFocusDelay);
        }
        break;
    default:
        break;
    }
}

// Tells the split-times window and the map when the first runner enters another leg. lastLeg
// belongs to Animate and carries the last reported leg from frame to frame.
void TFSimulation::stepLeg(double clock, int leg, int &lastLeg)
{
    if (Runners.empty())
        return;
    const TZavSim &z = Runners.front();
    const int pos = NextAnimLeg(z, clock, leg, lastLeg);
    // Negative when there is no new leg to show, which ends most of the work early.
    if (pos < 0)
        return;
    // Without the tick the window is still set when the leg is the one the animation began with.
    if ((chbChangeWindow->isChecked() || pos == leg) && FAnalSplittimes && LegSplitTimesOpen) {
        // The split-times window is not to zoom the map itself; the zoom below depends on the map
        // moving choice alone.
        FAnalSplittimes->ZoomToLeg = false;
        {
            // Blocked so that changing the number does not set off the box's own handler besides
            // the ShowLeg call below.
            const QSignalBlocker block(FAnalSplittimes->cbNumber);
            FAnalSplittimes->cbNumber->setCurrentIndex(pos);
        }
        FAnalSplittimes->ShowLeg();
    }
    if (rgMoveMap->ItemIndex() == 3) {
        ZoomMapToLeg(z.Run.Positions[pos], z.Run.Positions[pos + 1]);
        WaitSeconds(VeskConfig.AnimChangeFocusDelay);
    }
    lastLeg = pos;
}

// Draws whole trails from the route points passed so far, unlike drawStep, which adds only the
// latest piece. It uses the state drawStep left in Runners and changes nothing in it.
void TFSimulation::DrawTrails(QPainter &painter) const
{
    // No trails once the animation is over, nor while a leg is repeated.
    if (Stopped || chbRepeatLeg->isChecked())
        return;
    // Runners beyond the fifth count for the clock but are not animated.
    const int shown = std::min<int>(int(Runners.size()), AnimatedSlots);
    painter.save();
    for (int s = 0; s < shown; ++s) {
        const TZavSim &z = Runners[s];
        if (z.Route.isEmpty())
            continue;
        SetAnimRoutePen(painter, z);
        QPolygon trail;
        // Route points count from 1. CurrentIndex is capped by the route: 7 on a route of 5 points
        // takes points 1 to 5.
        for (int k = 1; k <= std::min<int>(z.CurrentIndex, int(z.Route.size())); ++k)
            trail << QPoint(MapToScreenX(GetRoutePointCoord(z, k, true)),
                            MapToScreenY(GetRoutePointCoord(z, k, false)));
        // A runner who has not passed a point yet starts from the first, since a polyline needs
        // two points to show.
        if (trail.isEmpty())
            trail << QPoint(MapToScreenX(GetRoutePointCoord(z, 1, true)),
                            MapToScreenY(GetRoutePointCoord(z, 1, false)));
        // The last point is where the runner is now, usually between two route points.
        trail << QPoint(MapToScreenX(z.X), MapToScreenY(z.Y));
        painter.drawPolyline(trail);
    }
    painter.restore();
}

// Refuses to close while an animation runs or is paused. Otherwise the window closes and frees
// itself, at once or after the loop.
void TFSimulation::closeEvent(QCloseEvent *event)
{
    // Between two repeated animations Stopped is false too, so the window also stays open during
    // those waits.
    if (!Stopped || Paused) {
        MyMessageDlg(QString(), L("Animace běží. Nejprve ji zastavte.", "Animation is running. Stop it first."),
                     mtInformation, mbOK);
        event->ignore();
        return;
    }
    Stopped = true;
    TKWMForm::closeEvent(event);
    CloseFaces();
    // A close after Stop while the loop still waits: the loop ends first.
    if (m_loopDepth > 0)
        m_freeAfterLoop = true;
    else
        deleteLater();
}

void ShowAnimation()
{
    // The window has no parent, so its life ends with the deletion asked for in closeEvent. While
    // it exists, the command just brings it to the front.
    if (!FSimulation)
        FSimulation = new TFSimulation;
    FSimulation->show();
    FSimulation->raise();
}

void PrepareRunnersWayCommand()
{
    TMapForm *map = MapWindowForm();
    // Kind 3 is the course selection, and SelRecord is then the course record passed on below.
    if (!map || map->SelKind != 3) {
        MyMessageDlg(QString(), L("Není vybrána žádná trať", "No course is selected"), mtWarning, mbOK);
        return;
    }
    qint32 line = 0;
    QString name;
    // Returns 1 for no course and 2 for a relay course; any other value counts as done, with the
    // new line and the course name filled in.
    const int result = PrepareRunnersWay(map->SelRecord, line, name);
    if (result == 1) {
        MyMessageDlg(QString(), L("Není vybrána žádná trať", "No course is selected"), mtWarning, mbOK);
        return;
    }
    if (result == 2) {
        MyMessageDlg(QString(), L("Trať štafet není možno předkreslit", "It is no possible to predraw relay course"),
                     mtWarning, mbOK);
        return;
    }
    MyMessageDlg(QString(),
                 L("Trať závodníka pro trať %s byla předkrelena", "Runners way for course %s has been drawn")
                     .replace(QStringLiteral("%s"), name),
                 mtInformation, mbOK);
    // The new line shows selected once; the selection is then given up.
    map->SetSelection(7, line, 0, 0, 0, 0, line);
    map->RefreshView();
    // Painted at once, while the line is still selected. A mere request to repaint would be served
    // after the next statement and show it unselected.
    map->viewport()->repaint();
    // Clears the field without painting, so the line stays highlighted on the screen until the map
    // is next drawn.
    map->SelKind = 0;
}

} // namespace vesk
