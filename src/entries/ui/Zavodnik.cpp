/*
 * Builds the competitor window and keeps it in step with the shared record buffers. A text in edID
 * is turned into a run by ShowCompetitor or, while typing, by IdChanged; both store the run and
 * competitor keys and call Fill, which loads the related records and writes the fields. Save, the
 * status buttons and the paper card hand the work to functions outside the form and then come back
 * through ReloadFromId to show what was stored. m_filling marks texts set by the code, so that a
 * change of edID does not start another lookup. The record loads share global buffers, so their
 * order matters.
 */
#include "entries/ui/Zavodnik.h"

#include "courses/CourseOfRun.h"
#include "courses/RecordList.h"
#include "datastore/ClassRecord.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassResultFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorEntryFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "entries/CompetitorResult.h"
#include "analysis/ui/SelectRunners.h"
#include "entries/ui/EditMezZav.h"
#include "entries/ui/EditRazZav.h"
#include "entries/ui/PunchesEnter.h"
#include "foundation/Desktop.h"
#include "foundation/Lang.h"
#include "results/ClassRankLists.h"
#include "courses/CoursesPorts.h"
#include "entries/EntriesPorts.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <vector>

namespace vesk {

namespace {

namespace R = RunField;
namespace C = CompetitorField;

// The form deletes itself on close (WA_DeleteOnClose). QPointer turns null then, so the next
// ShowCompetitorForm makes a new form and does not touch the dead one.
QPointer<TFZavodnik> g_form;

// Must match the order of the addTab calls in the constructor: personal data 0, start 1, results
// 2. The Save button is hidden on this page, so a page put in before it needs a new value here.
constexpr int ResultsPageIndex = 2;

QToolButton *DotsButton(QWidget *parent, const QString &hint = QString())
{
    auto *b = new QToolButton(parent);
    b->setText(QStringLiteral("..."));
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

QString PointsText(double points)
{
    return std::fabs(points - std::round(points)) < 1e-6 ? QString::number(qint64(std::llround(points)))
                                                          : QString::number(points, 'f', 2);
}

} // namespace

TFZavodnik::TFZavodnik(QWidget *parent) : TKWMForm(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FZavodnik"));
    setWindowTitle(QStringLiteral("Závodník"));
    setAttribute(Qt::WA_DeleteOnClose);
    HelpContext = 507;
    TranslateCaptions = true;

    edID = new QLineEdit(this);
    edID->setObjectName(QStringLiteral("edID"));
    btId = DotsButton(this);
    btId->setObjectName(QStringLiteral("btId"));
    chbStNO = new QCheckBox(QStringLiteral("St.Č."), this);
    chbStNO->setObjectName(QStringLiteral("chbStNO"));
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setMaxLength(40);
    sbSave = new QToolButton(this);
    sbSave->setObjectName(QStringLiteral("sbSave"));
    sbSave->setText(DesignedText("Uložit", "Save"));
    sbSave->setToolTip(QStringLiteral("Uložit"));
    auto *top = new QHBoxLayout;
    top->addWidget(edID);
    top->addWidget(btId);
    top->addWidget(chbStNO);
    top->addWidget(edName, 1);
    top->addWidget(sbSave);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(PersonalPage(), DesignedText("Osobní údaje", "Personal data"));
    PageControl1->addTab(StartPage(), QStringLiteral("Start"));
    PageControl1->addTab(ResultsPage(), QStringLiteral("Výsledky"));
    // The page is chosen before currentChanged is connected, so the handler does not see this
    // change and the Save button has to be hidden by hand on the next line.
    PageControl1->setCurrentIndex(ResultsPageIndex);
    sbSave->setVisible(false);
    connect(PageControl1, &QTabWidget::currentChanged, this,
            [this](int index) { sbSave->setVisible(index != ResultsPageIndex); });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(PageControl1, 1);

    // The pages are built by now, so btCard exists. The paper card button is shown for punching
    // system 0 alone, and the system is asked once, when the form is made.
    btCard->setVisible(PunchingSystem() == 0);

    // textChanged also fires for setText from code, which is why code that writes edID without
    // wanting a lookup sets m_filling first.
    connect(edID, &QLineEdit::textChanged, this, [this] { IdChanged(); });
    // The check box changes how edID is read, so the old text would now mean another competitor.
    // It is cleared under m_filling, and both keys go to -1, which makes SetResultStatus and Save
    // return at once until a new number is found.
    connect(chbStNO, &QCheckBox::clicked, this, [this] {
        m_filling = true;
        edID->clear();
        m_filling = false;
        m_competitorId = -1;
        m_runId = -1;
    });
    connect(btId, &QToolButton::clicked, this, [this] {
        ReloadFromId();
        const QString chosen = ChooseRunnerIdText();
        // m_filling is not set here on purpose of the lookup: the changed text runs IdChanged,
        // which loads the chosen runner and fills the form.
        if (!chosen.isEmpty())
            edID->setText(chosen);
    });
    connect(sbSave, &QToolButton::clicked, this, [this] { Save(); });
    // The reload comes before the list opens, so the chosen club lands in a form that shows the
    // stored values; texts typed but not yet saved are replaced by it. The choice fills the two
    // club fields and is stored by Save, not here.
    connect(btClub, &QToolButton::clicked, this, [this] {
        ReloadFromId();
        if (!CoursesPorts.ShowRecordList)
            return;
        CoursesPorts.ShowRecordList(GetLangText(QStringLiteral("Vybrat oddíl"), QStringLiteral("Select club")), rkClub);
        // A key of 0 or below counts as no choice and leaves the club fields as they are.
        if (SelectedClubRecord > 0 && LoadRecordInPlace(rkClub, SelectedClubRecord)) {
            edShortClub->setText(GetText(ClubBuf, ClubField::ShortName, 10));
            edClubName->setText(GetText(ClubBuf, ClubField::Name, 40));
        }
    });
    // Works as the club button does: reload, show the list, then put the name of the chosen class
    // into the field for Save to store.
    connect(btClass, &QToolButton::clicked, this, [this] {
        ReloadFromId();
        if (!CoursesPorts.ShowRecordList)
            return;
        CoursesPorts.ShowRecordList(GetLangText(QStringLiteral("Vybrat kategorii"), QStringLiteral("Select class")), rkClass);
        if (SelectedClassRecord > 0 && LoadRecordInPlace(rkClass, SelectedClassRecord))
            edClass->setText(GetText(ClassBuf, ClassField::Name, 30));
    });
    // Pairs each status button with the action code that SetResultStatus passes on. The buttons
    // must exist already, so this stands after the pages are built.
    const std::pair<QPushButton *, int> actions[] = {{btDisk, raDisqualified},  {btVzdal, raDidNotFinish},
                                                     {btPrumer, raAverage},     {btNestartoval, raDidNotStart},
                                                     {btKlasifikovat, raClassify}, {btRecalculate, raRecalculate}};
    // The action is copied into the lambda under its own name, because C++17 does not let a lambda
    // capture a structured binding directly.
    for (const auto &[button, action] : actions)
        connect(button, &QPushButton::clicked, this, [this, action = action] { SetResultStatus(action); });
    connect(btSplitTimes, &QPushButton::clicked, this, [this] {
        if (ReloadFromId())
            ShowRunSplitTimes(m_runId);
    });
    // The second reload shows the run as it stands after the punches window, which may have
    // changed its times or result. Without a run for the text in edID there is a beep and nothing
    // opens.
    connect(btPunches, &QPushButton::clicked, this, [this] {
        if (!ReloadFromId()) {
            Beep();
            return;
        }
        ShowRunPunches(m_runId);
        ReloadFromId();
    });
    connect(btPrint, &QPushButton::clicked, this, [this] {
        if (ReloadFromId() && EntriesPorts.PrintCompetitorTicket)
            EntriesPorts.PrintCompetitorTicket(m_runId);
    });
    // The button's state is fixed when the form is made: a port set later does not enable it in a
    // form already open. The click handler tests the port again before the call.
    btPrint->setEnabled(bool(EntriesPorts.PrintCompetitorTicket));
    connect(btCard, &QPushButton::clicked, this, [this] { EnterPaperCard(); });
    resize(420, 300);
    // Called last, when the child widgets exist and carry their object names, captions and tags.
    FormCreate();
}

TFZavodnik::~TFZavodnik() = default;

// The page has no parent here; addTab in the constructor gives it to the tab widget, which owns it
// from then on. The constructor connects btClub, so the page must be built before the connections.
QWidget *TFZavodnik::PersonalPage()
{
    auto *page = new QWidget;
    edShortClub = new QLineEdit(page);
    edShortClub->setObjectName(QStringLiteral("edShortClub"));
    // The limits of 10 characters here and for the registration number, and 40 for the name, are
    // the lengths with which Fill reads these fields from the records.
    edShortClub->setMaxLength(10);
    edClubName = new QLineEdit(page);
    edClubName->setObjectName(QStringLiteral("edClubName"));
    // The full club name is display only: Save passes the short name, and Fill looks the long one
    // up through the competitor's club.
    edClubName->setReadOnly(true);
    btClub = DotsButton(page, QStringLiteral("Vybrat oddíl"));
    btClub->setObjectName(QStringLiteral("btClub"));
    edNatCode = new QLineEdit(page);
    edNatCode->setObjectName(QStringLiteral("edNatCode"));
    edNatCode->setMaxLength(10);
    edLicence = new QLineEdit(page);
    edLicence->setObjectName(QStringLiteral("edLicence"));
    edLicence->setMaxLength(1);
    auto *grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Oddíl"), page), 0, 0);
    grid->addWidget(edShortClub, 0, 1);
    grid->addWidget(edClubName, 0, 2);
    grid->addWidget(btClub, 0, 3);
    grid->addWidget(new QLabel(DesignedText("Reg. č.", "Reg. No."), page), 1, 0);
    grid->addWidget(edNatCode, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Licence"), page), 2, 0);
    grid->addWidget(edLicence, 2, 1);
    grid->setRowStretch(3, 1);
    return page;
}

// Class and card number sit on this page but are stored with the personal data: Save hands both
// over in the same set of edits. The class is entered as its name, not as a key.
QWidget *TFZavodnik::StartPage()
{
    auto *page = new QWidget;
    edClass = new QLineEdit(page);
    edClass->setObjectName(QStringLiteral("edClass"));
    btClass = DotsButton(page, QStringLiteral("Vybrat kategorii"));
    btClass->setObjectName(QStringLiteral("btClass"));
    edECard = new QLineEdit(page);
    edECard->setObjectName(QStringLiteral("edECard"));
    auto *grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Kategorie"), page), 0, 0);
    grid->addWidget(edClass, 0, 1);
    grid->addWidget(btClass, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("E-průkaz"), page), 1, 0);
    grid->addWidget(edECard, 1, 1);
    grid->setRowStretch(2, 1);
    return page;
}

// Builds the result fields and the status buttons. The texts of start, finish, check and points
// are read back by SetResultStatus, so they are inputs as well as display.
QWidget *TFZavodnik::ResultsPage()
{
    auto *page = new QWidget;
    auto edit = [page](const char *name) {
        auto *e = new QLineEdit(page);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    lbVysledek = new QLabel(page);
    lbVysledek->setObjectName(QStringLiteral("lbVysledek"));
    edStart = edit("edStart");
    edCil = edit("edCil");
    edCheck = edit("edCheck");
    edChyb = edit("edChyb");
    edPoints = edit("edPoints");
    lbPoradi = new QLabel(page);
    lbPoradi->setObjectName(QStringLiteral("lbPoradi"));
    // FillPlace colours this label through the Window role of its palette; without the auto fill a
    // plain label would not paint that colour.
    lbPoradi->setAutoFillBackground(true);
    lbReturnCard = new QLabel(DesignedText("Vrátit průkaz", "Return card"), page);
    lbReturnCard->setObjectName(QStringLiteral("lbReturnCard"));
    lbReturnCard->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    lbReturnCard->setVisible(false);
    auto button = [page](const char *name, const QString &text) {
        auto *b = new QPushButton(text, page);
        b->setObjectName(QString::fromLatin1(name));
        // Inside a dialog Qt lets Enter press an auto-default button. With this off, Enter in a
        // time field does not set a result status by accident.
        b->setAutoDefault(false);
        return b;
    };
    btDisk = button("btDisk", ResultStatusText(rsDisqualified));
    btVzdal = button("btVzdal", ResultStatusText(rsDidNotFinish));
    btPrumer = button("btPrumer", ResultStatusText(rsAverage));
    btNestartoval = button("btNestartoval", GetLangText(QStringLiteral("_Result_DidNotStart"), QStringLiteral("DNS")));
    // These captions come from the language functions already, so the tag keeps the form's
    // translation from looking them up a second time.
    for (QPushButton *b : {btDisk, btVzdal, btPrumer, btNestartoval})
        SetComponentTag(b, NoTranslateTag);
    btKlasifikovat = button("btKlasifikovat", QStringLiteral("Klasifikovat"));
    btRecalculate = button("btRecalculate", DesignedText("Přepočítat", "Recalculate"));
    btSplitTimes = button("btSplitTimes", QStringLiteral("Mezičasy"));
    btPunches = button("btPunches", QStringLiteral("Ražení"));
    btPrint = button("btPrint", DesignedText("Tisk lístku", "Print ticket"));
    btCard = button("btCard", GetLangText(QStringLiteral("_C_Card"), QStringLiteral("Card")));
    SetComponentTag(btCard, NoTranslateTag);
    // The tag keeps the caption and the hint from the form's translation.
    btCard->setToolTip(GetLangText(QStringLiteral("Papírový průkaz"), QStringLiteral("Paper card")));
    // Both labels show values of the run, written by Fill and FillPlace, not captions to
    // translate.
    for (QLabel *l : {lbVysledek, lbPoradi})
        SetComponentTag(l, NoTranslateTag);

    auto *grid = new QGridLayout(page);
    grid->addWidget(lbVysledek, 0, 0, 1, 2);
    grid->addWidget(lbPoradi, 0, 2);
    grid->addWidget(lbReturnCard, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Start"), page), 1, 0);
    grid->addWidget(edStart, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Cíl"), page), 2, 0);
    grid->addWidget(edCil, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Kontrola"), page), 3, 0);
    grid->addWidget(edCheck, 3, 1);
    grid->addWidget(new QLabel(DesignedText("Chyb", "Mistakes"), page), 4, 0);
    grid->addWidget(edChyb, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Body"), page), 5, 0);
    grid->addWidget(edPoints, 5, 1);
    // The row counter starts again at 1 for the second column of buttons, so both sets of five
    // fill rows 1 to 5 beside the edit fields, and row 6 takes the spare height.
    int row = 1;
    for (QPushButton *b : {btDisk, btVzdal, btPrumer, btNestartoval, btKlasifikovat})
        grid->addWidget(b, row++, 2);
    row = 1;
    for (QPushButton *b : {btRecalculate, btSplitTimes, btPunches, btPrint, btCard})
        grid->addWidget(b, row++, 3);
    grid->setRowStretch(6, 1);
    return page;
}

// The tests run in this order because each needs the one before: a blank text is refused first,
// then the run is loaded, and the deleted mark is read from the loaded record. The keys and fields
// change after all three pass, so a failed call leaves the run shown before.
bool TFZavodnik::ShowCompetitor(const QString &text, bool stNo)
{
    const QString idText = stNo ? CompetitorIdByStartNo(CurrentStage, text) : text;
    if (idText.trimmed().isEmpty() || !LoadRunByIdText(CurrentStage, idText) || IsRecordDeleted(rkRun))
        return false;
    m_runId = GetRecordId(rkRun);
    m_competitorId = GetU16(RunBuf, R::CompetitorId);
    m_filling = true;
    // The text written back follows the check box, not stNo. A call with stNo set while the box is
    // clear puts the team-leg text into edID, so that a later ReloadFromId, which goes by the box,
    // reads it correctly.
    edID->setText(chbStNO->isChecked() ? RunStartNoText().trimmed()
                                       : TeamLegText(GetU16(RunBuf, R::TeamId), m_competitorId));
    m_filling = false;
    Fill();
    return true;
}

// Runs at each change of edID. It does the same lookup as ShowCompetitor but does not rewrite
// edID, which would move the cursor while the user types. A text that finds no run changes neither
// the keys nor the fields.
void TFZavodnik::IdChanged()
{
    if (m_filling)
        return;
    const QString idText = chbStNO->isChecked() ? CompetitorIdByStartNo(CurrentStage, edID->text()) : edID->text();
    if (idText.trimmed().isEmpty() || !LoadRunByIdText(CurrentStage, idText) || IsRecordDeleted(rkRun))
        return;
    m_runId = GetRecordId(rkRun);
    m_competitorId = GetU16(RunBuf, R::CompetitorId);
    Fill();
}

// Goes by the text in edID, not by m_runId, and refills every field from the records.
bool TFZavodnik::ReloadFromId() { return ShowCompetitor(edID->text(), chbStNO->isChecked()); }

void TFZavodnik::Fill()
{
    if (m_runId <= 0 || !LoadRecordInPlace(rkRun, m_runId))
        return;
    // A copy is taken because the record buffers are shared and more records are loaded below; the
    // fields are then filled from this one state of the run.
    const std::vector<quint8> run(RunBuf, RunBuf + RunBufSize);
    const int stage = CurrentStage;
    const int classId = GetU16(run.data(), R::ClassId);
    const int teamId = GetU16(run.data(), R::TeamId);

    m_filling = true;
    if (m_competitorId > 0 && LoadRecordInPlace(rkCompetitor, m_competitorId)) {
        edName->setText(GetText(CompetitorBuf, C::Name, 40));
        edNatCode->setText(GetText(CompetitorBuf, C::NatCode, 10));
        edLicence->setText(LicenceCodeToLetter(GetI32(CompetitorBuf, C::Licence)));
        const int clubId = GetU16(CompetitorBuf, C::ClubId);
        // A club key of 0, a club that cannot be loaded and a deleted club all leave both club
        // fields empty, so that the club of the competitor shown before does not stay.
        if (clubId > 0 && LoadRecordInPlace(rkClub, clubId) && !IsRecordDeleted(rkClub)) {
            edShortClub->setText(GetText(ClubBuf, ClubField::ShortName, 10));
            edClubName->setText(GetText(ClubBuf, ClubField::Name, 40));
        } else {
            edShortClub->clear();
            edClubName->clear();
        }
    }
    // With no class, or one that cannot be loaded, the zeroed buffer stands in: the reads below
    // stay valid and the time precision is 0.
    std::vector<quint8> cls(ClassBufSize, 0);
    if (classId > 0 && LoadRecord(rkClass, classId))
        cls.assign(ClassBuf, ClassBuf + ClassBufSize);
    edClass->setText(GetText(cls.data(), ClassField::Name, 30));
    edECard->setText(QString::number(GetI32(run.data(), R::CardNo)));
    lbVysledek->setText(RunResultText(run.data(), cls.data(), stage, false));
    const int precision = cls[ClassField::TimePrecision(stage)];
    edStart->setText(PackedTimeToTextTenths(ReadPackedTime(run.data(), R::StartTime), precision).trimmed());
    edCil->setText(PackedTimeToTextTenths(ReadPackedTime(run.data(), R::FinishTime), precision).trimmed());
    edCheck->setText(PackedTimeToText(ReadPackedTime(run.data(), R::CheckTime)).trimmed());
    edChyb->setText(QString::number(GetI16(run.data(), R::Mistakes)));
    edPoints->setText(PointsText(GetFloat(run.data(), R::Points)));
    lbReturnCard->setVisible(run[R::CardLent] != 0);
    m_filling = false;

    // Stays 0 when the class has no course or the course cannot be loaded. FillPlace asks for
    // exactly one leg, so no place is shown then.
    int legs = 0;
    const int courseId = ClassCourseId(cls.data(), stage);
    if (courseId > 0 && LoadRecord(rkCourse, courseId))
        legs = CourseBuf[CourseField::Legs];
    // The run is read into RunBuf once more, since the test below looks at the buffer and not at
    // the copy.
    LoadRecordInPlace(rkRun, m_runId);
    // A result state (mispunch, DNF, ...) stands in the class list but has no place.
    if (ReadPackedTime(RunBuf, R::RunTime).Minutes < FirstResultState)
        FillPlace(classId, teamId, legs);
    else
        FillPlace(0, 0, 0);
}

void TFZavodnik::FillPlace(int classId, int teamId, int legs)
{
    int place = 0, count = 0;
    // A place is looked up for classes 1 to 98, runs without a team and courses of one leg.
    // Otherwise place stays 0, which clears the label; Fill uses this by passing three zeros.
    if (classId > 0 && classId < 99 && teamId == 0 && legs == 1)
        GetPlaceInClass(classId, m_competitorId, place, count);
    // The label keeps its last palette, so the colour is set on each call, also when there is no
    // place; the neutral colour comes from the form's palette. Second of 15 gives yellow and
    // "(2/15)".
    QPalette pal = lbPoradi->palette();
    pal.setColor(QPalette::Window, place == 1 ? QColor(Qt::red)
                                   : place == 2 || place == 3 ? QColor(Qt::yellow)
                                                              : palette().color(QPalette::Button));
    lbPoradi->setPalette(pal);
    // A run the class list does not hold (no time, a status) has no place to show.
    lbPoradi->setText(place > 0 ? QStringLiteral("(%1/%2)").arg(place).arg(count) : QString());
}

void TFZavodnik::SetResultStatus(int action)
{
    if (m_runId <= 0)
        return;
    // The key is kept in a local because ReloadFromId sets m_runId anew from the text in edID. The
    // change log must name the run that was changed.
    const qint32 runId = m_runId;
    // The times and points are taken as typed, before any reload could replace them. When the
    // change is refused the function returns without a reload, and the typed texts stay.
    const TResultFields fields{edCheck->text(), edStart->text(), edCil->text(), edPoints->text()};
    TChangeLogEntry entry;
    if (!SetRunResultStatus(runId, action, fields, entry))
        return;
    ReloadFromId();
    AppendResultChangeLog(0, runId, entry);
}

// Unlike the other actions this does not reload first, because Fill would overwrite the edits
// about to be saved. After a successful save the reload shows the values as stored; after a failed
// one the typed texts remain.
void TFZavodnik::Save()
{
    if (m_runId <= 0 || m_competitorId <= 0)
        return;
    const TCompetitorEdits edits{edName->text(),   edShortClub->text(), edNatCode->text(),
                                 edLicence->text(), edClass->text(),     edECard->text()};
    if (SaveCompetitorEdits(m_competitorId, m_runId, edits))
        ReloadFromId();
}

void TFZavodnik::EnterPaperCard()
{
    if (!ReloadFromId())
        return;
    const qint32 runId = m_runId;
    // LoadCourseOfRun takes no argument and works from the loaded run, so the run is read into its
    // buffer just before.
    if (!LoadRecordInPlace(rkRun, runId) || !LoadCourseOfRun())
        return;
    // -1 means there are no points to store. Any other value, 0 included, is stored for the run
    // held in the local key.
    const double points = EnterPaperCardPunches(m_competitorId, 0);
    if (points != -1 && StorePaperCardPoints(runId, points))
        ReloadFromId();
}

// The form is shown and raised even when the text finds no run; the result of ShowCompetitor is
// not passed on. With an empty text an open form keeps the competitor it shows.
TFZavodnik *ShowCompetitorForm(const QString &text, bool stNo)
{
    if (!g_form)
        g_form = new TFZavodnik();
    g_form->show();
    g_form->raise();
    if (!text.isEmpty())
        g_form->ShowCompetitor(text, stNo);
    return g_form;
}

TFZavodnik *CompetitorForm() { return g_form; }

} // namespace vesk
