/*
 * Shows and stores the properties of the event: its names, report switches, ranking coefficient,
 * logo and the date, zero time, place, course setter and relay flag of each stage. Controls are
 * built first, then filled from EventBuf and VeskConfig, and the change signals are connected
 * last. Stage 1 is edited on the Event page and mirrored into row 1 of the Stages page, so OK can
 * read every stage from the rows. OK first checks that the joined stage texts fit their record
 * fields, then writes to EventBuf. When the stage count grows and the database tables are in use,
 * it also copies the runs of stage 1 to the new stages.
 */
#include "shell/OptEvent.h"

#include "maps/ui/ToolMap.h"
#include "datastore/CompetitionTables.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventDescriptionFields.h"
#include "datastore/fields/EventFields.h"
#include "datastore/fields/EventReportFields.h"
#include "datastore/fields/EventTicketFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/RunStartFields.h"
#include "foundation/Lang.h"
#include "foundation/ui/SmallDialogs.h"
#include "foundation/ui/SubWin.h"
#include "foundation/VeskConfig.h"
#include "platform/CodePage.h"
#include "shell/MainForm.h"
#include "shell/OptControls.h"
#include "shell/ShellPorts.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <vector>

namespace vesk {

namespace {

namespace F = EventField;
namespace R = RunField;
using namespace optcontrols;

// The texts of the stages in one record field.
constexpr int StageTextsLength = 99;
// The limit for one stage is separate from the limit for the joined field. In single-byte
// characters, two full texts with separators take 82 of the 99 bytes, while three would need 123,
// which is why stageTextsFit checks the sum.
constexpr int StageTextLength = 40;

// Turns the run in RunBuf into a run of the given stage and appends it as a new record. The caller
// must have read the stage 1 run just before; whatever is not reset here, such as the competitor
// id, carries over from it. Afterwards RunBuf no longer holds the stage 1 run.
void CopyRunToStage(int stage)
{
    SetU16(RunBuf, R::Stage, quint16(stage));
    // The new stage has not been run yet, so the times of stage 1, including the start time, must
    // not be taken over.
    for (int off : {R::StartTime, R::FinishTime, R::RunTime})
        WritePackedTime(RunBuf, off, NoTime);
    // Punches, points and mistakes of stage 1, with their totals, would otherwise count as results
    // of the new stage.
    SetU8(RunBuf, R::PunchCount, 0);
    SetU16(RunBuf, R::Line, 0);
    SetFloat(RunBuf, R::Points, 0);
    SetFloat(RunBuf, R::TotalPoints, 0);
    SetI16(RunBuf, R::Mistakes, 0);
    SetI16(RunBuf, R::TotalMistakes, 0);
    AppendRecord(rkRun);
}

QDateEdit *newDate(QWidget *parent, const QString &name)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(name);
    d->setCalendarPopup(true);
    // Day and month have no leading zeros, so 5 March 2024 reads 5.3.2024 and the text is 8 to 10
    // characters long.
    d->setDisplayFormat(QStringLiteral("d.M.yyyy"));
    // Room for the longest date beside the drop-down button.
    d->setMinimumWidth(d->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 30);
    return d;
}

QString Num(int n) { return QString::number(n); }

// A place or course setter: "|" separates the stages in the record, so it
// cannot be typed.
QLineEdit *NewStageEdit(QWidget *parent, const QString &name, int maxLength)
{
    QLineEdit *ed = NewEdit(parent, name, maxLength);
    // The validator matches the whole text, so typing or pasting anything with a bar in it is
    // refused. The expression is shared by the fields, while each validator belongs to its field
    // and is deleted with it.
    static const QRegularExpression noBar(QStringLiteral("[^|]*"));
    ed->setValidator(new QRegularExpressionValidator(noBar, ed));
    return ed;
}

} // namespace

// Gives each competitor who has an individual run in stage 1 a run in every added stage; going
// from 2 to 4 stages fills stages 3 and 4. The competitor ids are collected in a first pass
// because the second pass moves the current record and appends to the same table, which would
// disturb a walk through it.
void CopyRunsToNewStages(int oldCount, int newCount)
{
    // An equal or lower count changes nothing, so runs of stages that were taken away are not
    // deleted here.
    newCount = std::min(newCount, MaxStages);
    if (newCount <= oldCount)
        return;
    // The bar goes away and the cursor comes back even when a write fails.
    struct TProgress {
        TProgress(int max) { ProgressStart(QString(), max); }
        ~TProgress() { ProgressStop(); }
    } progress(RecordCount(rkCompetitor) * newCount);
    // One step is counted for a run read in the first pass and one for a competitor in a new
    // stage. With 100 competitors going from 2 to 3 stages that is 200 + 100 = 300, the maximum of
    // 100 * 3 given above, provided everyone has a run in both old stages.
    int step = 0;
    std::vector<int> competitors;
    for (qint32 r = FirstRecord(rkRun); r != -1 && !EndOfRecords(rkRun); r = NextRecord(rkRun)) {
        ReadRecordInPlace(rkRun);
        ProgressStep(++step);
        // Stage 1 is the pattern for the new stages. Deleted runs and runs with a team id are left
        // out, so team runs get no copies.
        if (!IsRecordDeleted(rkRun) && GetU16(RunBuf, R::Stage) == 1 && GetU16(RunBuf, R::TeamId) == 0)
            competitors.push_back(GetU16(RunBuf, R::CompetitorId));
    }
    // An old count of 0 starts the loop at stage 1, where the runs just collected are found and
    // skipped.
    for (int s = std::max(oldCount, 0) + 1; s <= newCount; ++s) {
        for (int competitor : competitors) {
            ProgressStep(++step);
            // A run that already exists in the stage is kept as it is. This also prevents
            // duplicates when the copying is repeated or a competitor id was collected twice.
            if (FindRecord(rkRun, RunKey(s, 0, 0, competitor)) > 0)
                continue;
            // The stage 1 run has to be found and read again for every copy: the search above was
            // for another key, and CopyRunToStage has changed RunBuf. A competitor whose run is
            // not found is skipped.
            if (FindRecord(rkRun, RunKey(1, 0, 0, competitor)) <= 0)
                continue;
            ReadRecordInPlace(rkRun);
            CopyRunToStage(s);
        }
    }
}

// The controls must exist before FormCreate, which sets their texts and values and looks some of
// them up by object name.
TFOptEvent::TFOptEvent(QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("FOptEvent"));
    HelpContext = 972;
    buildControls();
    FormCreate();
}

// Creates the controls and their layout, mostly without texts; FormCreate adds the captions in the
// chosen language. The object names given here are what FormCreate searches for, so a renamed
// label or group box must be changed there too.
void TFOptEvent::buildControls()
{
    QVBoxLayout *main = nullptr;
    PageControl1 = NewPageControl(this, main);

    tbEvent = NewPage(QStringLiteral("tbEvent"));
    {
        auto *page = new QGridLayout(tbEvent);
        // The row number advances with the last item of a row, so an item placed with a plain r
        // shares its row with the one that follows.
        int r = 0;
        page->addWidget(NewLabel(tbEvent, QStringLiteral("lbNazZav")), r, 0);
        edNazZav = NewEdit(tbEvent, QStringLiteral("edNazZav"), 40);
        page->addWidget(edNazZav, r++, 1, 1, 3);

        auto *reports = new QGroupBox(tbEvent);
        reports->setObjectName(QStringLiteral("gbReports"));
        auto *rg = new QGridLayout(reports);
        chbAddDate = NewCheck(reports, QStringLiteral("chbAddDate"));
        chbAddDayOfWeek = NewCheck(reports, QStringLiteral("chbAddDayOfWeek"));
        chbAddPlace = NewCheck(reports, QStringLiteral("chbAddPlace"));
        chbAddStageNo = NewCheck(reports, QStringLiteral("chbAddStageNo"));
        edStageTitle = NewEdit(reports, QStringLiteral("edStageTitle"), 10);
        chbAddClub = NewCheck(reports, QStringLiteral("chbAddClub"));
        rg->addWidget(chbAddDate, 0, 0);
        rg->addWidget(chbAddDayOfWeek, 1, 0);
        rg->addWidget(chbAddPlace, 2, 0);
        rg->addWidget(chbAddStageNo, 3, 0);
        rg->addWidget(edStageTitle, 3, 1);
        rg->addWidget(chbAddClub, 4, 0);
        page->addWidget(reports, r, 0, 1, 2);

        // FormCreate sets no other title for this box, so it reads the same in both languages.
        auto *pict = new QGroupBox(QStringLiteral("IOF descriptions (pictorial)"), tbEvent);
        pict->setObjectName(QStringLiteral("gbPictorial"));
        auto *pg = new QGridLayout(pict);
        pg->addWidget(NewLabel(pict, QStringLiteral("lbNazZavPikt")), 0, 0, 1, 2);
        edNazZavPikt = NewEdit(pict, QStringLiteral("edNazZavPikt"), 35);
        chbAddDayP = NewCheck(pict, QStringLiteral("chbAddDayP"));
        chbAddYearP = NewCheck(pict, QStringLiteral("chbAddYearP"));
        rgAddDayOfWeekP = NewRadioGroup(pict, QStringLiteral("rgAddDayOfWeekP"), 3);
        chbAddPlaceP = NewCheck(pict, QStringLiteral("chbAddPlaceP"));
        chbAddStageNoP = NewCheck(pict, QStringLiteral("chbAddStageNoP"));
        edSTitle = NewEdit(pict, QStringLiteral("edSTitle"), 10);
        chbPrintCompetitor = NewCheck(pict, QStringLiteral("chbPrintCompetitor"));
        // Although hidden, the box is still filled from the record and written back on OK, so the
        // stored setting survives.
        chbPrintCompetitor->hide();
        pg->addWidget(edNazZavPikt, 1, 0, 1, 2);
        pg->addWidget(chbAddDayP, 2, 0);
        pg->addWidget(chbAddYearP, 3, 0);
        pg->addWidget(rgAddDayOfWeekP, 2, 1, 3, 1);
        pg->addWidget(chbAddPlaceP, 4, 0);
        pg->addWidget(chbAddStageNoP, 5, 0);
        pg->addWidget(edSTitle, 5, 1);
        pg->addWidget(chbPrintCompetitor, 6, 0);
        page->addWidget(pict, r++, 2, 1, 2);

        auto *www = new QHBoxLayout;
        www->addWidget(NewLabel(tbEvent, QStringLiteral("lbWWWResults")));
        auto *http = NewLabel(tbEvent, QStringLiteral("lbHttp"));
        http->setText(QStringLiteral("http://"));
        www->addWidget(http);
        // Only 30 characters are kept, so no more can be typed.
        edWWWResults = NewEdit(tbEvent, QStringLiteral("edWWWResults"), 30);
        www->addWidget(edWWWResults, 1);
        page->addLayout(www, r++, 0, 1, 4);

        page->addWidget(NewLabel(tbEvent, QStringLiteral("lbDate")), r, 0);
        dt = newDate(tbEvent, QStringLiteral("dt"));
        page->addWidget(dt, r, 1);
        page->addWidget(NewLabel(tbEvent, QStringLiteral("lbStart")), r, 2);
        auto *time = new QHBoxLayout;
        seHour = NewSpin(tbEvent, QStringLiteral("seHour"), 0, 23);
        seMin = NewSpin(tbEvent, QStringLiteral("seMin"), 0, 59);
        time->addWidget(seHour);
        time->addWidget(seMin);
        time->addStretch(1);
        page->addLayout(time, r++, 3);
        page->addWidget(NewLabel(tbEvent, QStringLiteral("lbPlace")), r, 0);
        edPlace = NewStageEdit(tbEvent, QStringLiteral("edPlace"), 19);
        page->addWidget(edPlace, r, 1);
        page->addWidget(NewLabel(tbEvent, QStringLiteral("lbClub")), r, 2);
        edClub = NewEdit(tbEvent, QStringLiteral("edClub"), 30);
        page->addWidget(edClub, r++, 3);
        page->addWidget(NewLabel(tbEvent, QStringLiteral("lbCS")), r, 0);
        edCS = NewStageEdit(tbEvent, QStringLiteral("edCS"), StageTextLength);
        page->addWidget(edCS, r, 1);
        chbRelay = NewCheck(tbEvent, QStringLiteral("chbRelay"));
        page->addWidget(chbRelay, r++, 2, 1, 2);

        page->addWidget(NewLabel(tbEvent, QStringLiteral("lbStages")), r, 0);
        auto *stages = new QHBoxLayout;
        seStages = NewSpin(tbEvent, QStringLiteral("seStages"), 1, MaxStages);
        lbMaxStages = NewLabel(tbEvent, QStringLiteral("lbMaxStages"));
        stages->addWidget(seStages);
        stages->addWidget(lbMaxStages);
        page->addLayout(stages, r, 1);
        rgMultistage = NewRadioGroup(tbEvent, QStringLiteral("rgMultistage"), 2);
        page->addWidget(rgMultistage, r++, 2, 2, 2);
        page->addWidget(NewLabel(tbEvent, QStringLiteral("lbRankKoef")), r, 0);
        // The value is in hundredths, so 50 to 200 means 0.50 to 2.00. The upper limit matters
        // because the record keeps the coefficient in one byte, which ends at 255.
        seRankKoef = NewSpin(tbEvent, QStringLiteral("seRankKoef"), 50, 200, 100);
        page->addWidget(seRankKoef, r++, 1);

        page->addWidget(NewLabel(tbEvent, QStringLiteral("lbPicture")), r, 0);
        // The logo is only shown in this window: the path cannot be edited and OK stores nothing
        // from it.
        edPicture = NewEdit(tbEvent, QStringLiteral("edPicture"), 0);
        edPicture->setReadOnly(true);
        page->addWidget(edPicture, r++, 1, 1, 3);
        imEvent = NewLabel(tbEvent, QStringLiteral("imEvent"));
        imEvent->setFixedSize(96, 96);
        // The picture is stretched to the full 96 x 96 square without keeping its proportions.
        imEvent->setScaledContents(true);
        page->addWidget(imEvent, r++, 0);
        page->setRowStretch(r, 1);
    }

    tbStages = NewPage(QStringLiteral("tbStages"));
    {
        auto *grid = new QGridLayout(tbStages);
        const char *headings[] = {"lbHdDate", "lbHdStart", "lbHdPlace", "lbHdCS", "lbHdRelay"};
        for (int c = 0; c < 5; ++c)
            grid->addWidget(NewLabel(tbStages, QString::fromLatin1(headings[c])), 0, c + 1);
        // Row 0 holds the headings, so grid row n is stage n. The control arrays are indexed by
        // stage number as well, and their element 0 is not used.
        for (int n = 1; n <= MaxStages; ++n) {
            QLabel *number = NewLabel(tbStages, QStringLiteral("lbStage") + Num(n));
            number->setText(Num(n) + QLatin1Char('.'));
            grid->addWidget(number, n, 0);
            dtN[n] = newDate(tbStages, QStringLiteral("dt") + Num(n));
            seHourN[n] = NewSpin(tbStages, QStringLiteral("seHour") + Num(n), 0, 23);
            seMinN[n] = NewSpin(tbStages, QStringLiteral("seMin") + Num(n), 0, 59);
            edPlaceN[n] = NewStageEdit(tbStages, QStringLiteral("edPlace") + Num(n), StageTextLength);
            edcsN[n] = NewStageEdit(tbStages, QStringLiteral("edcs") + Num(n), StageTextLength);
            chbStageN[n] = NewCheck(tbStages, QStringLiteral("chbStage") + Num(n));
            auto *time = new QHBoxLayout;
            time->addWidget(seHourN[n]);
            time->addWidget(seMinN[n]);
            grid->addWidget(dtN[n], n, 1);
            grid->addLayout(time, n, 2);
            grid->addWidget(edPlaceN[n], n, 3);
            grid->addWidget(edcsN[n], n, 4);
            grid->addWidget(chbStageN[n], n, 5);
        }
        // Places and course setters take 40 characters; they get the width.
        grid->setColumnStretch(3, 1);
        grid->setColumnStretch(4, 1);
        grid->setRowStretch(MaxStages + 1, 1);
    }
    // The order of the pages matters: FormCreate sets the tab captions by index, 0 for the event
    // and 1 for the stages.
    PageControl1->addTab(tbEvent, QString());
    PageControl1->addTab(tbStages, QString());

    AddDialogButtons(this, main, QStringLiteral("btOK"), btOK, btCancel, btHelp);
}

// Sets the captions, fills the controls from the record and the configuration, and connects the
// signals last. Nothing is written to EventBuf here, so opening the window and cancelling it
// leaves the record as it was.
void TFOptEvent::FormCreate()
{
    TKWMForm::FormCreate();
    // The name must be one given in buildControls, because the label found is used without a
    // check.
    auto label = [this](const char *name, const QString &text) {
        findChild<QLabel *>(QString::fromLatin1(name))->setText(text);
    };

    // 1. Captions
    setWindowTitle(GetLangText("Nastavení závodu", "Event properties"));
    PageControl1->setTabText(0, GetLangText("Závod", "Event"));
    PageControl1->setTabText(1, GetLangText("Etapy", "Stages"));
    label("lbNazZav", GetLangText("Název závodu pro sestavy", "Event name for reports"));
    findChild<QGroupBox *>(QStringLiteral("gbReports"))->setTitle(GetLangText("Sestavy", "Reports"));
    chbAddDate->setText(GetLangText("Zobrazit datum", "Show date"));
    chbAddDayOfWeek->setText(GetLangText("Zobrazit den v týdnu", "Show day of week"));
    chbAddPlace->setText(GetLangText("Zobrazit místo", "Show place"));
    chbAddStageNo->setText(GetLangText("Zobrazit číslo etapy", "Show stage No."));
    chbAddClub->setText(GetLangText("Zobrazit oddíl", "Show club"));
    label("lbNazZavPikt", GetLangText("Název závodu pro piktogramy", "Event name for IOF descriptions"));
    chbAddDayP->setText(GetLangText("Zobrazit den a měsíc", "Show day and month"));
    chbAddYearP->setText(GetLangText("Zobrazit rok", "Show year"));
    rgAddDayOfWeekP->setTitle(GetLangText("Zobrazit den v týdnu", "Show day of week"));
    rgAddDayOfWeekP->SetItemText(0, GetLangText("Žádný", "None"));
    rgAddDayOfWeekP->SetItemText(1, GetLangText("Zkrácený", "Short"));
    rgAddDayOfWeekP->SetItemText(2, GetLangText("Celý", "Full"));
    chbAddPlaceP->setText(GetLangText("Zobrazit místo", "Show place"));
    chbAddStageNoP->setText(GetLangText("Zobrazit číslo etapy", "Show stage No."));
    chbPrintCompetitor->setText(GetLangText("Tisknout jméno závodníka", "Print competitor name"));
    label("lbWWWResults", GetLangText("Výsledky na", "Results on"));
    label("lbDate", GetLangText("Datum", "Date"));
    label("lbStart", QStringLiteral("Start 00"));
    label("lbPlace", GetLangText("Místo", "Place"));
    label("lbClub", GetLangText("Oddíl", "Club"));
    label("lbCS", GetLangText("Stavitel tratí", "Course setter"));
    chbRelay->setText(GetLangText("Štafetový závod", "Relay event"));
    label("lbStages", GetLangText("Počet etap:", "Number of stages:"));
    label("lbRankKoef", GetLangText("Rankingový koeficient", "Ranking coefficient"));
    rgMultistage->SetItemText(0, GetLangText("Víceetapový", "Mutistage event"));
    rgMultistage->SetItemText(1, GetLangText("Série závodů", "Event series"));
    label("lbPicture", GetLangText("Logo závodu", "Event logo"));
    label("lbHdDate", GetLangText("Datum", "Date"));
    label("lbHdStart", QStringLiteral("Start 00"));
    label("lbHdPlace", GetLangText("Místo", "Place"));
    label("lbHdCS", GetLangText("Stavitel tratí", "Course setter"));
    label("lbHdRelay", GetLangText("Štafetový závod", "Relay event"));
    for (int n = 1; n <= MaxStages; ++n)
        chbStageN[n]->setText(GetLangText("štafety", "Relay"));

    // 2. The Event page from the record and the configuration.
    TStageTexts places, setters;
    // One record field holds the texts of all stages, separated by bars: "Brno|Praha|" gives Brno
    // for stage 1 and Praha for stage 2.
    SplitStageTexts(places, GetText(EventBuf, F::StagePlaces, StageTextsLength));
    SplitStageTexts(setters, GetText(EventBuf, F::StageCourseSetters, StageTextsLength));
    edNazZav->setText(EventName());
    chbAddDate->setChecked(EventBuf[F::ReportShowDate]);
    chbAddDayOfWeek->setChecked(EventBuf[F::ReportShowDayOfWeek]);
    chbAddPlace->setChecked(EventBuf[F::ReportShowPlace]);
    chbAddStageNo->setChecked(EventBuf[F::ReportShowStageNo]);
    edStageTitle->setText(GetText(EventBuf, F::ReportStageTitle, 10));
    chbAddClub->setChecked(EventBuf[F::ReportShowClub]);
    edNazZavPikt->setText(GetText(EventBuf, F::DescrEventName, 35));
    chbAddDayP->setChecked(EventBuf[F::DescrShowDay]);
    chbAddYearP->setChecked(EventBuf[F::DescrShowYear]);
    // The record keeps the index of the choice itself: 0 for none, 1 for the short and 2 for the
    // full day name. Reordering the items would change the meaning of stored events.
    rgAddDayOfWeekP->SetItemIndex(EventBuf[F::DescrDayOfWeek]);
    chbAddPlaceP->setChecked(EventBuf[F::DescrShowPlace]);
    chbAddStageNoP->setChecked(EventBuf[F::DescrShowStageNo]);
    edSTitle->setText(GetText(EventBuf, F::DescrStageTitle, 10));
    chbPrintCompetitor->setChecked(EventBuf[F::PrintCompetitorName]);
    edWWWResults->setText(VeskConfig.WWWResults);
    dt->setDate(StageDate(1));
    seHour->SetValue(StageZeroHour(1));
    seMin->SetValue(StageZeroMinute(1));
    edPlace->setText(places[1]);
    edClub->setText(GetText(EventBuf, F::OrganizerClub, 30));
    edCS->setText(setters[1]);
    chbRelay->setChecked(StageRelay(1));
    seStages->SetValue(StageCount());
    lbMaxStages->setText(QStringLiteral("(Max. ") + Num(MaxStages) + QStringLiteral(")"));
    // Below 0.50 the coefficient was never set and counts as 1.00; the record
    // changes only on OK.
    const int rank = EventBuf[F::RankingCoefficient];
    seRankKoef->SetValue(rank < 50 ? 100 : rank);
    rgMultistage->SetItemIndex(EventBuf[F::EventKind]);

    // 3. The logo
    // The file may come from elsewhere in any case of letters.
    const QString images = GetImagesFolder();
    // Name filters of QDir ignore case by default, so event.bmp is found even where file names are
    // case-sensitive. Without a match the upper-case name is used, which lets the field show where
    // the logo is expected while the picture stays empty.
    const QStringList found = QDir(images).entryList({QStringLiteral("EVENT.BMP")}, QDir::Files);
    const QString logo = images + QLatin1Char('/') + (found.isEmpty() ? QStringLiteral("EVENT.BMP") : found.first());
    edPicture->setText(logo);
    if (QFileInfo::exists(logo))
        imEvent->setPixmap(QPixmap(logo));

    // 4. The stage rows
    for (int n = 1; n <= MaxStages; ++n) {
        Places[n] = places[n];
        CourseSetters[n] = setters[n];
        dtN[n]->setDate(StageDate(n));
        seHourN[n]->SetValue(StageZeroHour(n));
        seMinN[n]->SetValue(StageZeroMinute(n));
        edPlaceN[n]->setText(places[n]);
        edcsN[n]->setText(setters[n]);
        chbStageN[n]->setChecked(StageRelay(n));
    }

    // Connected after the filling, so loading does not run the handlers. Row 1 keeps the text read
    // from the record until the matching field on the Event page is changed.
    connect(seStages, &TMySpinEdit::textChanged, this, &TFOptEvent::seStagesChange);
    connect(dt, &QDateEdit::dateChanged, this, &TFOptEvent::dtChange);
    connect(seHour, &TMySpinEdit::textChanged, this, &TFOptEvent::seHourChange);
    connect(seMin, &TMySpinEdit::textChanged, this, &TFOptEvent::seMinChange);
    connect(edPlace, &QLineEdit::textChanged, this, &TFOptEvent::edPlaceChange);
    connect(edCS, &QLineEdit::textChanged, this, &TFOptEvent::edCSChange);
    connect(chbRelay, &QCheckBox::toggled, this, &TFOptEvent::chbRelayClick);
    connect(btOK, &QPushButton::clicked, this, &TFOptEvent::btOKClick);
    connect(btCancel, &QPushButton::clicked, this, &TFOptEvent::btCancelClick);

    // 5.
    EnableStageRows();
    PageControl1->setCurrentWidget(tbEvent);
}

// Enables the rows of stages 2 up to the chosen count. The other rows keep their contents and OK
// stores them too, so lowering the count does not erase their dates and places.
void TFOptEvent::EnableStageRows()
{
    const int count = std::min(SpinValue(seStages), MaxStages);
    // The choice between a multistage event and a series has no meaning with a single stage.
    rgMultistage->setEnabled(count > 1);
    for (int n = 1; n <= MaxStages; ++n) {
        // Row 1 is edited on the Event page.
        const bool on = n >= 2 && count >= n;
        for (QWidget *w : std::initializer_list<QWidget *>{dtN[n], seHourN[n], seMinN[n], edPlaceN[n], edcsN[n],
                                                            chbStageN[n]})
            w->setEnabled(on);
    }
}

void TFOptEvent::seStagesChange() { EnableStageRows(); }
void TFOptEvent::dtChange() { dtN[1]->setDate(dt->date()); }
// The text is passed on rather than the value, so row 1 follows the field while it is being typed
// in.
void TFOptEvent::seHourChange() { seHourN[1]->setText(seHour->text()); }
void TFOptEvent::seMinChange() { seMinN[1]->setText(seMin->text()); }
void TFOptEvent::edPlaceChange() { edPlaceN[1]->setText(edPlace->text()); }
void TFOptEvent::edCSChange() { edcsN[1]->setText(edCS->text()); }
void TFOptEvent::chbRelayClick() { chbStageN[1]->setChecked(chbRelay->isChecked()); }

// The record is written in btOKClick alone, so closing here needs nothing undone.
void TFOptEvent::btCancelClick() { reject(); }

// Tells whether the places and the course setters each fit into their record field; if not, it
// warns the user, opens the Stages page and returns false. Rows beyond the chosen stage count are
// included, because OK stores them as well.
bool TFOptEvent::stageTextsFit()
{
    // Reading gives an empty text to a stage whose separator was cut, so only
    // the texts up to the last non-empty one with their separators must fit.
    auto joinedLength = [](const std::array<QLineEdit *, MaxStages + 1> &edits) {
        // Empty texts at the end cost nothing, but empty ones in between still need their
        // separator. Les, an empty stage and Brno give "Les||Brno|", which is 10 characters; with
        // all rows empty the length is 0.
        int last = MaxStages;
        while (last > 0 && edits[last]->text().isEmpty())
            --last;
        QString joined;
        for (int n = 1; n <= last; ++n)
            joined += edits[n]->text().left(StageTextLength) + QLatin1Char('|');
        // The limit applies to the bytes stored in the record, so the length is taken after
        // conversion to the code page.
        return int(ToCodePage(joined).size());
    };
    const int places = joinedLength(edPlaceN);
    const int setters = joinedLength(edcsN);
    if (places <= StageTextsLength && setters <= StageTextsLength)
        return true;
    // The places are reported first; if the setters are too long as well, they come up at the next
    // OK. A joined length of 120 asks for 120 - 99 = 21 characters less.
    const bool placesLong = places > StageTextsLength;
    const int over = (placesLong ? places : setters) - StageTextsLength;
    const QString what = placesLong ? GetLangText("Místa etap", "The places of the stages")
                                    : GetLangText("Stavitelé tratí etap", "The course setters of the stages");
    MyMessageDlg(QString(),
                 what + QStringLiteral(": ")
                     + GetLangText("Všechny etapy dohromady se nevejdou do 99 znaků (každá s oddělovačem), zkraťte je o %d znaků.",
                                   "All stages together do not fit into 99 characters (each with a separator), shorten them by %d characters.")
                           .replace(QStringLiteral("%d"), Num(over)),
                 mtWarning, mbOK);
    PageControl1->setCurrentWidget(tbStages);
    return false;
}

void TFOptEvent::btOKClick()
{
    // Nothing is stored while a text would be cut.
    if (!stageTextsFit())
        return;

    // 1.
    DataModified = true;
    // 2.
    SetText(EventBuf, F::OrganizerClub, 30, edClub->text());
    SetEventName(edNazZav->text());
    EventBuf[F::ReportShowDate] = chbAddDate->isChecked();
    EventBuf[F::ReportShowDayOfWeek] = chbAddDayOfWeek->isChecked();
    EventBuf[F::ReportShowPlace] = chbAddPlace->isChecked();
    EventBuf[F::ReportShowStageNo] = chbAddStageNo->isChecked();
    EventBuf[F::ReportShowClub] = chbAddClub->isChecked();
    SetText(EventBuf, F::ReportStageTitle, 10, edStageTitle->text());
    VeskConfig.WWWResults = edWWWResults->text().left(30);
    // A failed write of the configuration is reported but does not stop OK: the event settings
    // below are still stored, and the new address stays in VeskConfig in memory.
    try {
        WriteVeskConfig();
    } catch (const std::exception &e) {
        MyMessageDlg(QString(), QString::fromStdString(e.what()), mtError, mbOK);
    }
    SetText(EventBuf, F::DescrEventName, 35, edNazZavPikt->text());
    EventBuf[F::DescrShowDay] = chbAddDayP->isChecked();
    EventBuf[F::DescrShowYear] = chbAddYearP->isChecked();
    // A negative index, meaning no choice, is stored as 0; converted directly to a byte, -1 would
    // become 255.
    EventBuf[F::DescrDayOfWeek] = quint8(std::max(rgAddDayOfWeekP->ItemIndex(), 0));
    EventBuf[F::DescrShowPlace] = chbAddPlaceP->isChecked();
    EventBuf[F::DescrShowStageNo] = chbAddStageNoP->isChecked();
    SetText(EventBuf, F::DescrStageTitle, 10, edSTitle->text());
    EventBuf[F::PrintCompetitorName] = chbPrintCompetitor->isChecked();
    EventBuf[F::RankingCoefficient] = quint8(SpinValue(seRankKoef));

    // 3.
    const int oldCount = StageCount();
    const int newCount = std::clamp(SpinValue(seStages), 1, MaxStages);
    if (newCount != oldCount) {
        // The new count is set before the tool map is refreshed from the event and before runs are
        // copied. Copying is done only for added stages and only when the database tables are in
        // use.
        SetStageCount(newCount);
        RefreshToolMapFromEvent();
        if (newCount > oldCount && UseDbTables)
            CopyRunsToNewStages(oldCount, newCount);
    }
    // 4.
    EventBuf[F::EventKind] = quint8(std::max(rgMultistage->ItemIndex(), 0));
    // 5.
    for (int n = 1; n <= MaxStages; ++n) {
        // All rows are stored, not just those within the stage count. Row 1 already carries what
        // was entered on the Event page.
        SetStageDate(n, dtN[n]->date());
        // The window has no field for seconds, so the stored ones are passed back: a zero time of
        // 10:30:15 changed to 11:00 becomes 11:00:15.
        SetStageZeroTime(n, SpinValue(seHourN[n]), SpinValue(seMinN[n]), StageZeroSecond(n));
        SetStageRelay(n, chbStageN[n]->isChecked());
        Places[n] = edPlaceN[n]->text().left(StageTextLength);
        CourseSetters[n] = edcsN[n]->text().left(StageTextLength);
    }
    // 6.
    TStageTexts texts;
    QString joined;
    std::copy(CourseSetters.begin(), CourseSetters.end(), texts.begin());
    JoinStageTexts(texts, joined);
    // The field may cut off separators of empty stages at the end, which read back as empty texts
    // anyway. The texts themselves fit, as stageTextsFit has checked.
    SetText(EventBuf, F::StageCourseSetters, StageTextsLength, joined);
    std::copy(Places.begin(), Places.end(), texts.begin());
    JoinStageTexts(texts, joined);
    SetText(EventBuf, F::StagePlaces, StageTextsLength, joined);
    // 7.
    if (MainForm)
        MainForm->ShowCaption();
    // Closes the window last, once everything is stored and the main window caption is up to date.
    done(mrOk);
}

// Runs the window modally and deletes it on return. The result of exec is not needed, because
// btOKClick has already stored the changes.
void ShowOptEvent(QWidget *owner)
{
    auto form = std::make_unique<TFOptEvent>(owner);
    form->exec();
}

} // namespace vesk
