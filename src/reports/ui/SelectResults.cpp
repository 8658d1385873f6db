/*
 * Asks the user what a results report or a start list should contain, then starts the report. Both
 * dialogs follow one path: the constructor builds the controls from ReportOptions and from bytes
 * in EventBuf, FillTypes loads the type list for the chosen stage, and UpdateControls shows what
 * suits the selected type. ResultsReport and StartListReport run a dialog, call StoreOptions after
 * OK, drop the dialog, obtain the class or club list and hand it to the report. Types and radio
 * choices travel as plain positions, so the order of the texts is part of the meaning of the
 * stored options.
 */
#include "reports/ui/SelectResults.h"

#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventReportFields.h"
#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "foundation/Prompts.h"
#include "reportcore/ReportCore.h"
#include "reports/ReportDialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vesk {

namespace {

QCheckBox *check(QWidget *parent, const char *name, const QString &text, bool on)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    c->setChecked(on);
    return c;
}

// The range goes in before the value, because setValue clamps to the current range and a new
// QSpinBox allows 0 to 99. With the two calls swapped, a stored 150 for a box of 1 to 999 would
// come out as 99. A stored value outside lo to hi moves to the nearer end.
QSpinBox *spin(QWidget *parent, const char *name, int lo, int hi, int value)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(lo, hi);
    s->setValue(value);
    return s;
}

QGroupBox *box(QWidget *parent, const char *name, const QString &title)
{
    auto *g = new QGroupBox(title, parent);
    g->setObjectName(QLatin1String(name));
    // Created with the group box as parent, the layout becomes the box's own; put relies on it and
    // would meet a null layout without it.
    new QVBoxLayout(g);
    return g;
}

void put(QGroupBox *g, QWidget *w) { g->layout()->addWidget(w); }

// Radio buttons in a group box; the group's ids are the positions.
QButtonGroup *radios(QGroupBox *g, const QStringList &texts, int checked)
{
    auto *group = new QButtonGroup(g);
    for (int i = 0; i < texts.size(); ++i) {
        auto *r = new QRadioButton(texts.at(i), g);
        // The name joins the box name and the position, for example rgClasses_2 for the third
        // button.
        r->setObjectName(QStringLiteral("%1_%2").arg(g->objectName()).arg(i));
        group->addButton(r, i);
        put(g, r);
    }
    // A position outside the list, such as a stored 7 with six texts, falls back to the first
    // button, so a group with texts starts with a choice made. With no texts button(0) is null and
    // nothing is checked.
    if (QAbstractButton *b = group->button(checked >= 0 && checked < texts.size() ? checked : 0))
        b->setChecked(true);
    return group;
}

QString nextText() { return L("Další", "Next") + QStringLiteral(" >>"); }
QString finishText() { return L("Dokončit", "Finish"); }

// off is a byte offset into EventBuf. A nonzero byte counts as on, while setEventFlag writes back
// exactly 1 or 0.
bool eventFlag(int off) { return EventBuf[off] != 0; }
void setEventFlag(int off, bool on) { EventBuf[off] = on ? 1 : 0; }

// Hands both new buttons back through the references. UpdateControls writes the caption of the OK
// button, so this has to run before its first call.
void buttons(TKWMForm *form, TBitBtn *&ok, TBitBtn *&cancel, QBoxLayout *layout)
{
    ok = new TBitBtn(bkOK, form);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    cancel = new TBitBtn(bkCancel, form);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
}

// Id 0 is the stage and id 1 the total. Without several stages the total is disabled and the stage
// gets checked even if the stored choice was 1; the next StoreOptions then saves 0.
QButtonGroup *stageChoice(QWidget *form, QBoxLayout *layout, const char *name, int checked)
{
    auto *g = box(form, name, QString());
    auto *group = radios(g, {L("Etapa", "Stage"), L("Celkově", "Total")}, checked);
    const bool several = EventStageCount() > 1;
    group->button(1)->setEnabled(several);
    if (!several)
        group->button(0)->setChecked(true);
    layout->addWidget(g);
    return group;
}

} // namespace

// ---------------------------------------------------------------- results

TFSelectResults::TFSelectResults(QWidget *parent) : TKWMForm(parent)
{
    // The control pointers get no initial value in the class, so whatever UpdateControls touches
    // must be created before the first FillTypes call near the end of this constructor.
    setObjectName(QStringLiteral("FSelectResults"));
    setWindowTitle(L("Výsledky", "Results"));
    HelpContext = 537;
    const TReportOptions &o = ReportOptions;
    // Read once and reused by FillTypes, so the dialog keeps to the kind of stage that was current
    // when it opened.
    m_relayStage = IsRelayStage(CurrentStage);

    auto *layout = new QVBoxLayout(this);
    rgResultStage = stageChoice(this, layout, "rgResultStage", o.ResultStageChoice);
    rgResultType = new QComboBox(this);
    rgResultType->setObjectName(QStringLiteral("rgResultType"));
    layout->addWidget(rgResultType);

    gbClasses = box(this, "rgClasses", L("Kategorie", "Classes"));
    // Ids 0 to 5 follow the order of these texts and are stored as ClassChoice. Id 1, Selected,
    // also decides the caption of the OK button in UpdateControls.
    rgClasses = radios(gbClasses,
                       {L("Všechny", "All"), L("Vybrané", "Selected"), L("Změněné", "Changed"),
                        L("Nově uzavřené", "New closed"), L("Všechny uzavřené", "All closed"), L("Skupiny", "Groups")},
                       o.ClassChoice);
    gbRange = box(this, "rgPeopleRange", L("Rozsah", "Range"));
    rgPeopleRange = radios(gbRange, {L("Všichni", "All"), L("Ceny", "Prizes"), L("Komentátor", "Commentator"),
                                     L("Jiný", "Other")},
                           o.PeopleRange);
    // Stands in the range box under its radio buttons; UpdateControls enables it for Other, which
    // is id 3.
    seOther = spin(this, "seOther", 1, 999, o.OtherCount);
    put(gbRange, seOther);
    // The cast drops a fraction, if the stored delay has one, and the spin box then holds the
    // value within 0 to 50 minutes.
    seDelay = spin(this, "seDelay", 0, 50, int(o.DelayMinutes));
    auto *delayRow = new QHBoxLayout;
    delayRow->addWidget(new QLabel(L("Zpoždění", "Delay") + QStringLiteral(" [min]"), this));
    delayRow->addWidget(seDelay);

    chbNewPages = check(this, "chbNewPages", L("Nové stránky", "New pages"), o.NewPages);
    // This box, the template box below and seBeside start from bytes in EventBuf rather than from
    // ReportOptions, and StoreOptions writes them back there.
    chbFinalResults = check(this, "chbFinalResults", L("Oficiální výsledky", "Final results"), eventFlag(EventField::FinalResults));
    chbReportDef = check(this, "chbReportDef", L("Použít šablonu sestavy", "Use report template"), eventFlag(EventField::UseReportTemplate));
    chbID = check(this, "chbID", QStringLiteral("ID"), o.ShowId);

    gbStage = box(this, "gbStage", L("Etapa", "Stage"));
    chbPunches = check(gbStage, "chbPunches", L("Zapsat ražení", "Write punches"), o.WritePunches);
    chbPoints = check(gbStage, "chbPoints", L("Zapsat body", "Write points"), o.WritePoints);
    seChangeCode = spin(gbStage, "seChangeCode", -999, 999, o.ChangeCodeBy);
    put(gbStage, chbPunches);
    put(gbStage, chbPoints);
    put(gbStage, new QLabel(L("Změnit kód o", "Change code by"), gbStage));
    put(gbStage, seChangeCode);

    gbSplits = box(this, "gbSplits", L("Mezičasy", "Split-times"));
    chbSTPlaces = check(gbSplits, "chbSTPlaces", L("Umístění", "Places"), o.SplitTimesPlaces);
    seBeside = spin(gbSplits, "seBeside", 0, 99, GetU8(EventBuf, EventField::SplitsSideBySide));
    put(gbSplits, chbSTPlaces);
    put(gbSplits, new QLabel(L("Vedle sebe", "Beside themselves"), gbSplits));
    put(gbSplits, seBeside);

    gbTotal = box(this, "gbTotal", L("Celkově", "Total"));
    chbTotFinishedStage = check(gbTotal, "chbTotFinishedStage", L("Jen doběhnutá etapa", "Finished stage only"), o.TotalFinishedStageOnly);
    put(gbTotal, chbTotFinishedStage);

    gbIof = box(this, "gbIof", QStringLiteral("IOF"));
    chbIOFSplitTimes = check(gbIof, "chbIOFSplitTimes", L("Mezičasy", "Split-times"), o.IofSplitTimes);
    chbIOFNatCodes = check(gbIof, "chbIOFNatCodes", L("Národní kódy", "National codes"), o.IofNatCodes);
    // The box stands in no layout, yet its tick still goes from the option through StoreOptions
    // and back to the option, so the stored value survives the dialog.
    chbIOFNatCodes->setVisible(false); // kept for the option only
    put(gbIof, chbIOFSplitTimes);

    gbRelay = box(this, "gbRelay", L("Štafety", "Relay"));
    chbRelPlaces = check(gbRelay, "chbRelPlaces", L("Umístění", "Places"), o.RelayPlaces);
    chbRelTotal = check(gbRelay, "chbRelTotal", L("Celkově", "Total"), o.RelayTotal);
    chbRelSplitTimes = check(gbRelay, "chbRelSplitTimes", L("Mezičasy", "Split-times"), o.RelaySplitTimes);
    chbRelRegCode = check(gbRelay, "chbRelRegCode", L("Oddíl+nár.kód", "Club+nat.code"), o.RelayClubRegCode);
    for (QCheckBox *c : {chbRelPlaces, chbRelTotal, chbRelSplitTimes, chbRelRegCode})
        put(gbRelay, c);

    // The cells are fixed while UpdateControls hides what does not suit the type; a hidden widget
    // takes no room in a Qt layout. The delay row is a layout that UpdateControls does not touch,
    // so it stays visible for every type.
    auto *grid = new QGridLayout;
    grid->addWidget(gbClasses, 0, 0, 3, 1);
    grid->addWidget(gbRange, 0, 1);
    grid->addLayout(delayRow, 1, 1);
    grid->addWidget(chbNewPages, 2, 1);
    grid->addWidget(chbFinalResults, 3, 0);
    grid->addWidget(chbReportDef, 3, 1);
    grid->addWidget(chbID, 4, 0);
    grid->addWidget(gbStage, 5, 0);
    grid->addWidget(gbSplits, 5, 1);
    grid->addWidget(gbTotal, 6, 0);
    grid->addWidget(gbIof, 6, 1);
    grid->addWidget(gbRelay, 7, 0, 1, 2);
    layout->addLayout(grid);
    buttons(this, BitBtn1, BitBtn2, layout);

    FillTypes();
    // A one-time request to open on type 7, the one that shows gbRelay. It has to follow
    // FillTypes, which makes its own selection, and it is cleared once used. When the current
    // stage is not a relay, the request stays set.
    if (ReportOptions.PreselectRelayResults && m_relayStage) {
        rgResultType->setCurrentIndex(7);
        ReportOptions.PreselectRelayResults = false;
    }
    // Connected after the first fill, so building the dialog runs none of these handlers.
    // idClicked comes from user clicks and not from setChecked. A new stage choice needs a new
    // type list; the other controls need just a refresh.
    connect(rgResultStage, &QButtonGroup::idClicked, this, [this] { FillTypes(); });
    connect(rgResultType, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });
    connect(rgClasses, &QButtonGroup::idClicked, this, [this] { UpdateControls(); });
    connect(rgPeopleRange, &QButtonGroup::idClicked, this, [this] { UpdateControls(); });
    connect(chbReportDef, &QCheckBox::toggled, this, [this] { UpdateControls(); });
    // Needed once more because a preselected type 7 was set before the connections existed.
    UpdateControls();
    FormCreate();
}

// Rebuilds the type list for the stage or the total. The entry to select is worked out from the
// stored ResultTypeChoice and not from the entry shown so far, so a type picked here but not yet
// stored is forgotten after a click on the stage choice.
void TFSelectResults::FillTypes()
{
    // clear and addItems move the current index, to -1 and then to 0, and would run UpdateControls
    // on a half-built list. Signals stay blocked until the function returns, hence the direct
    // UpdateControls call at the end.
    const QSignalBlocker blocker(rgResultType);
    rgResultType->clear();
    const QStringList types = ResultTypeNames(rgResultStage->checkedId(), m_relayStage);
    rgResultType->addItems(types);
    rgResultType->setCurrentIndex(ResultTypeAfterFill(types, ReportOptions.ResultTypeChoice, m_relayStage));
    UpdateControls();
}

// Derives the look of the dialog from the present control values and keeps no state, so calling it
// again does no harm. Type 0 with Stage chosen shows the template box, ID and gbStage; type 1
// keeps ID but shows gbSplits instead of gbStage; type 7 shows gbRelay.
void TFSelectResults::UpdateControls()
{
    const int t = rgResultType->currentIndex();
    const bool stage = rgResultStage->checkedId() == 0;
    const bool tmpl = chbReportDef->isChecked();
    // With Selected classes the caption announces a further step instead of the end.
    BitBtn1->setText(rgClasses->checkedId() == 1 ? nextText() : finishText());
    // Types 2 to 5 lose the new-pages box and the range; of these, 2 and 3 get the IOF box.
    const bool export_ = t >= 2 && t <= 5;
    chbNewPages->setVisible(!export_);
    gbRange->setVisible(!export_);
    chbReportDef->setVisible(t == 0);
    chbID->setVisible(t == 0 || t == 1);
    gbStage->setVisible(stage && t == 0);
    gbSplits->setVisible(t == 1);
    gbTotal->setVisible(!stage);
    gbIof->setVisible(t == 2 || t == 3);
    gbRelay->setVisible(t == 7);
    seOther->setEnabled(rgPeopleRange->checkedId() == 3);
    // With the template ticked these four are greyed but keep their values, which StoreOptions
    // still saves.
    for (QWidget *w : std::initializer_list<QWidget *>{chbID, gbStage, gbTotal, gbRelay})
        w->setEnabled(!tmpl);
}

// Copies hidden and disabled controls too, so the settings of a type not chosen now are kept for
// the next time. The form must still exist, and the values go straight into ReportOptions and
// EventBuf with no way back, so call it after OK.
void TFSelectResults::StoreOptions()
{
    TReportOptions &o = ReportOptions;
    o.NewPages = chbNewPages->isChecked();
    o.ClassChoice = rgClasses->checkedId();
    o.DelayMinutes = seDelay->value();
    o.PeopleRange = rgPeopleRange->checkedId();
    o.OtherCount = seOther->value();
    o.WritePunches = chbPunches->isChecked();
    o.WritePoints = chbPoints->isChecked();
    o.ChangeCodeBy = seChangeCode->value();
    o.SplitTimesPlaces = chbSTPlaces->isChecked();
    o.TotalFinishedStageOnly = chbTotFinishedStage->isChecked();
    o.IofSplitTimes = chbIOFSplitTimes->isChecked();
    o.IofNatCodes = chbIOFNatCodes->isChecked();
    o.RelayPlaces = chbRelPlaces->isChecked();
    o.RelayTotal = chbRelTotal->isChecked();
    o.RelaySplitTimes = chbRelSplitTimes->isChecked();
    o.RelayClubRegCode = chbRelRegCode->isChecked();
    o.ShowId = chbID->isChecked();
    o.ResultStageChoice = rgResultStage->checkedId();
    o.ResultTypeChoice = rgResultType->currentIndex();
    setEventFlag(EventField::FinalResults, chbFinalResults->isChecked());
    setEventFlag(EventField::UseReportTemplate, chbReportDef->isChecked());
    // The spin box ends at 99, so the value fits into one byte.
    EventBuf[EventField::SplitsSideBySide] = quint8(seBeside->value());
}

// Leaving the dialog without OK returns before StoreOptions, and the options and event bytes stay
// as they were.
void ResultsReport()
{
    int type = 0, stage = 0;
    {
        // The inner block destroys the dialog before the class list and the report are dealt with;
        // type and stage leave it in local variables. activeWindow may be null, and the dialog
        // then has no parent.
        TFSelectResults form(QApplication::activeWindow());
        if (form.exec() != mrOk)
            return;
        form.StoreOptions();
        type = ReportOptions.ResultTypeChoice;
        stage = ReportOptions.ResultStageChoice;
    }
    QStringList classes;
    bool groups = false;
    // A false result ends the command without a report. The options stored above stay changed all
    // the same.
    if (!ResultClassList(ReportOptions.ClassChoice, stage, classes, groups))
        return;
    RunResultsReport(type, stage, classes, groups);
}

// ---------------------------------------------------------------- start lists

TFSelectStartlists::TFSelectStartlists(QWidget *parent) : TKWMForm(parent)
{
    // Follows the order of the results dialog: controls from the stored values, then FillTypes,
    // then the connections and a last UpdateControls.
    setObjectName(QStringLiteral("FSelectStartlists"));
    setWindowTitle(L("Startovky", "Start lists"));
    HelpContext = 538;
    const TReportOptions &o = ReportOptions;
    m_relayStage = IsRelayStage(CurrentStage);

    auto *layout = new QVBoxLayout(this);
    rgStartStage = stageChoice(this, layout, "rgStartStage", o.StartStageChoice);
    rgStartType = new QComboBox(this);
    rgStartType->setObjectName(QStringLiteral("rgStartType"));
    layout->addWidget(rgStartType);

    gbClasses = box(this, "rgClasses", L("Kategorie", "Classes"));
    // One pair of choices serves classes and, with type 1, clubs; UpdateControls changes the title
    // to match.
    rgClasses = radios(gbClasses, {L("Všechny", "All"), L("Vybrané", "Selected")}, o.StartClassChoice);

    gbClub = box(this, "gbClub", L("Oddíl", "Club"));
    chbFees = check(gbClub, "chbFees", L("Platby", "Payments"), o.ClubPayments);
    chbDetailFees = check(gbClub, "chbDetailFees", L("Vklady", "Fees"), o.ClubFees);
    chbLentCardsOnly = check(gbClub, "chbLentCardsOnly", L("Jen záv. s půjčenými čipy", "Comp. with lent cards only"), o.LentCardsOnly);
    for (QCheckBox *c : {chbFees, chbDetailFees, chbLentCardsOnly})
        put(gbClub, c);

    gbClubStages = box(this, "gbClubStages", L("Oddíl-víceetapový", "Club-mulistage"));
    chbClasses = check(gbClubStages, "chbClasses", L("Kategorie pro všechny etapy", "Class for all stages"), o.ClubClassAllStages);
    chbStartNum = check(gbClubStages, "chbStartNum", L("Startovní čísla", "Start numbers"), o.ClubStartNumbers);
    chbStartNumAll = check(gbClubStages, "chbStartNumAll", L("pro všechny etapy", "for all stages"), o.ClubStartNumbersAllStages);
    chbCards = check(gbClubStages, "chbCards", L("e-karty", "e-cards"), o.ClubCards);
    chbCardsAll = check(gbClubStages, "chbCardsAll", L("pro všechny etapy", "for all stages"), o.ClubCardsAllStages);
    for (QCheckBox *c : {chbClasses, chbStartNum, chbStartNumAll, chbCards, chbCardsAll})
        put(gbClubStages, c);

    gbRelay = box(this, "gbRelay", L("Štafety", "Relay"));
    chbRelNames = check(gbRelay, "chbRelNames", L("Jména", "Names"), o.RelayNames);
    chbRelCards = check(gbRelay, "chbRelCards", L("e-karty", "e-cards"), o.RelayCards);
    put(gbRelay, chbRelNames);
    put(gbRelay, chbRelCards);

    gbECards = box(this, "gbECards", L("e-karty", "e-cards"));
    chbECards2 = check(gbECards, "chbECards2", L("Jen záv. s půjčenými čipy", "Comp. with lent cards only"), o.ECardsLentOnly);
    put(gbECards, chbECards2);

    gbStarter = box(this, "gbStarter", L("Startér", "Starter"));
    chbAllStarts = check(gbStarter, "chbAllStarts", L("Všechny starty", "All starts"), o.AllStarts);
    seNoOfStart = spin(gbStarter, "seNoOfStart", 1, 10, o.StartNumber);
    put(gbStarter, chbAllStarts);
    put(gbStarter, new QLabel(L("Číslo startu", "Number of start"), gbStarter));
    put(gbStarter, seNoOfStart);

    chbNewPages = check(this, "chbNewPages", L("Nové stránky", "New pages"), o.StartNewPages);
    // This is the same EventBuf byte that the results dialog uses, so a tick stored by one dialog
    // appears in the other.
    chbReportDef = check(this, "chbReportDef", L("Použít šablonu sestavy", "Use report tamplate"), eventFlag(EventField::UseReportTemplate));
    chbID = check(this, "chbID", QStringLiteral("ID"), o.StartShowId);

    auto *grid = new QGridLayout;
    grid->addWidget(gbClasses, 0, 0);
    grid->addWidget(gbClub, 0, 1);
    grid->addWidget(gbClubStages, 1, 1);
    grid->addWidget(gbRelay, 1, 0);
    grid->addWidget(gbECards, 2, 0);
    grid->addWidget(gbStarter, 2, 1);
    grid->addWidget(chbNewPages, 3, 0);
    grid->addWidget(chbReportDef, 3, 1);
    grid->addWidget(chbID, 4, 0);
    layout->addLayout(grid);
    buttons(this, BitBtn1, BitBtn2, layout);

    FillTypes();
    connect(rgStartStage, &QButtonGroup::idClicked, this, [this] { FillTypes(); });
    connect(rgStartType, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });
    connect(rgClasses, &QButtonGroup::idClicked, this, [this] { UpdateControls(); });
    // Of the check boxes, these three affect other controls. chbReportDef needs no connection
    // here, since this UpdateControls does not read it.
    for (QCheckBox *c : {chbStartNum, chbCards, chbLentCardsOnly})
        connect(c, &QCheckBox::toggled, this, [this] { UpdateControls(); });
    UpdateControls();
    FormCreate();
}

// Works as in the results dialog: signals are blocked while the list is rebuilt, and the stored
// StartTypeChoice, not the present entry, leads to the new selection.
void TFSelectStartlists::FillTypes()
{
    const QSignalBlocker blocker(rgStartType);
    rgStartType->clear();
    const QStringList types = StartTypeNames(rgStartStage->checkedId(), m_relayStage);
    rgStartType->addItems(types);
    rgStartType->setCurrentIndex(StartTypeAfterFill(types, ReportOptions.StartTypeChoice, m_relayStage));
    UpdateControls();
}

// Types are positions in the list: 0, 1, 4 and 5 offer the class choice, 1 uses the club boxes, 2
// the starter box, 3 the e-card box and 5 the relay box. A name inserted in the middle would shift
// these numbers and the meaning of the stored StartTypeChoice.
void TFSelectStartlists::UpdateControls()
{
    const int t = rgStartType->currentIndex();
    const bool classesShown = t == 0 || t == 1 || t == 4 || t == 5;
    gbClasses->setTitle(t == 1 ? L("Oddíly", "Clubs") : (classesShown ? L("Kategorie", "Classes") : QString()));
    gbClasses->setVisible(classesShown);
    // The class box can be hidden here, so its choice counts while it is shown. With type 3 and
    // Selected still checked, classesShown is false and the caption is Finish.
    BitBtn1->setText(classesShown && rgClasses->checkedId() == 1 ? nextText() : finishText());
    chbNewPages->setVisible(t == 0 || t == 1 || t == 5);
    chbReportDef->setVisible(t == 0);
    chbID->setVisible(t == 0 || t == 1);
    gbClub->setVisible(t == 1);
    // The multi-stage options need both the club type and the Total choice.
    gbClubStages->setVisible(t == 1 && rgStartStage->checkedId() == 1);
    gbRelay->setVisible(t == 5);
    gbECards->setVisible(t == 3);
    gbStarter->setVisible(t == 2);
    // A disabled box keeps its tick and StoreOptions saves it, so ClubStartNumbersAllStages may be
    // stored as on while ClubStartNumbers is off. The same holds for the e-card pair below.
    chbStartNumAll->setEnabled(chbStartNum->isChecked());
    chbCardsAll->setEnabled(chbCards->isChecked());
    chbFees->setEnabled(!chbLentCardsOnly->isChecked());
}

// Saves the controls of the other types as well, hidden or not. Call it after OK, while the form
// still exists.
void TFSelectStartlists::StoreOptions()
{
    TReportOptions &o = ReportOptions;
    o.StartNewPages = chbNewPages->isChecked();
    o.StartClassChoice = rgClasses->checkedId();
    o.ClubPayments = chbFees->isChecked();
    o.ClubFees = chbDetailFees->isChecked();
    o.LentCardsOnly = chbLentCardsOnly->isChecked();
    o.ClubClassAllStages = chbClasses->isChecked();
    o.ClubStartNumbers = chbStartNum->isChecked();
    o.ClubStartNumbersAllStages = chbStartNumAll->isChecked();
    o.ClubCards = chbCards->isChecked();
    o.ClubCardsAllStages = chbCardsAll->isChecked();
    o.ECardsLentOnly = chbECards2->isChecked();
    o.RelayNames = chbRelNames->isChecked();
    o.RelayCards = chbRelCards->isChecked();
    o.AllStarts = chbAllStarts->isChecked();
    o.StartNumber = seNoOfStart->value();
    o.StartShowId = chbID->isChecked();
    o.StartStageChoice = rgStartStage->checkedId();
    o.StartTypeChoice = rgStartType->currentIndex();
    setEventFlag(EventField::UseReportTemplate, chbReportDef->isChecked());
}

void StartListReport()
{
    int type = 0, stage = 0;
    {
        // As in ResultsReport, the dialog is gone before the list is chosen, and a cancelled
        // dialog changes no option.
        TFSelectStartlists form(QApplication::activeWindow());
        if (form.exec() != mrOk)
            return;
        form.StoreOptions();
        type = ReportOptions.StartTypeChoice;
        stage = ReportOptions.StartStageChoice;
    }
    QStringList list;
    // When this returns false no report runs, but the options stored above remain.
    if (!StartListSource(type, ReportOptions.StartClassChoice, stage, list))
        return;
    RunStartListReport(type, stage, list);
}

} // namespace vesk
