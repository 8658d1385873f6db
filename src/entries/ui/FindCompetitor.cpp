/*
 * Finds or creates the competitor to whom an e-card belongs and returns the ID. The dialog starts
 * from a proposal for the class and card; the user then types an ID and checks it, picks a runner
 * from the classes, or creates a new competitor. All three ways end in the ID box, which is what
 * the result is read from. UpdateButtons runs after the changes and decides from the box texts
 * which buttons work and which labels turn red.
 */
#include "entries/ui/FindCompetitor.h"

#include "analysis/RunSelection.h"
#include "analysis/ui/SelectRunners.h"
#include "courses/RecordList.h"
#include "courses/ui/Seznam.h"
#include "datastore/ClassRecord.h"
#include "datastore/ClubTable.h"
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "entries/FindCompetitor.h"
#include "foundation/Lang.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

namespace {

QPushButton *Button(const QString &text, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QLineEdit *Edit(const char *name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

QLabel *Label(const QString &text, const char *name, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// An empty style sheet gives the label its normal colour back.
void SetRed(QLabel *label, bool red) { label->setStyleSheet(red ? QStringLiteral("color: red") : QString()); }

} // namespace

// Builds the controls, fills in the proposal and connects the signals last, so the first fill does
// not run the change handlers. That is why UpdateButtons is called by hand in between.
TFindCompetitorFrm::TFindCompetitorFrm(int classId, qint32 cardNo, QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("FindCompetitorFrm"));
    setWindowTitle(DesignedText("Najdi závodníka", "Find competitor"));
    edID = Edit("edID", this);
    btVerify = Button(DesignedText("Zkontroluj ID", "Check ID"), "btVerify", this);
    btFindFromClasses = Button(DesignedText("Najdi v kategoriích", "Find in classes"), "btFindFromClasses", this);
    btNew = Button(DesignedText("Vytvoř nového", "Create new"), "btNew", this);
    gbCompetitor = new QGroupBox(QStringLiteral("Závodník"), this);
    gbCompetitor->setObjectName(QStringLiteral("gbCompetitor"));
    lbName = Label(QStringLiteral("Jméno"), "lbName", gbCompetitor);
    edName = Edit("edName", gbCompetitor);
    lbClass = Label(QStringLiteral("Kategorie"), "lbClass", gbCompetitor);
    edClass = Edit("edClass", gbCompetitor);
    btClass = Button(QStringLiteral("..."), "btClass", gbCompetitor);
    lbClub = Label(QStringLiteral("Oddíl"), "lbClub", gbCompetitor);
    edClub = Edit("edClub", gbCompetitor);
    btClub = Button(QStringLiteral("..."), "btClub", gbCompetitor);
    btOK = new TBitBtn(bkOK, this);
    btCancel = new TBitBtn(bkCancel, this);

    auto *idRow = new QHBoxLayout;
    idRow->addWidget(Label(QStringLiteral("ID"), "lbID", this));
    idRow->addWidget(edID, 1);
    idRow->addWidget(btVerify);
    auto *commands = new QHBoxLayout;
    commands->addWidget(btFindFromClasses);
    commands->addWidget(btNew);
    auto *grid = new QGridLayout(gbCompetitor);
    grid->addWidget(lbName, 0, 0);
    grid->addWidget(edName, 0, 1, 1, 2);
    grid->addWidget(lbClass, 1, 0);
    grid->addWidget(edClass, 1, 1);
    grid->addWidget(btClass, 1, 2);
    grid->addWidget(lbClub, 2, 0);
    grid->addWidget(edClub, 2, 1);
    grid->addWidget(btClub, 2, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(idRow);
    layout->addLayout(commands);
    layout->addWidget(gbCompetitor);
    layout->addLayout(buttons);
    // Set before FormCreate, together with all the captions and object names.
    TranslateCaptions = true;
    FormCreate();

    const TCardProposal proposal = ProposeCompetitorForCard(classId, cardNo);
    // The class is proposed even without a card; name and club only when cardNo is above 0.
    edClass->setText(proposal.ClassName);
    if (cardNo > 0) {
        setWindowTitle(GetLangText(QStringLiteral("Najdi závodníka pro průkaz"), QStringLiteral("Find competitor for card"))
                       + QLatin1Char(' ') + QString::number(cardNo));
        edName->setText(proposal.Name);
        edClub->setText(proposal.ClubShort);
    }
    UpdateButtons();

    // A hand-typed ID no longer belongs to the name and class shown, so both are cleared until the
    // ID is checked again. The club stays.
    connect(edID, &QLineEdit::textChanged, this, [this] {
        // The program itself is setting the ID, and the boxes must keep their texts.
        if (m_filling)
            return;
        btOK->setEnabled(false);
        edName->clear();
        edClass->clear();
        // Clearing an already empty box sends no signal, so the buttons are worked out here in any
        // case.
        UpdateButtons();
    });
    connect(edName, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(edClass, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(btVerify, &QPushButton::clicked, this, [this] { Verify(); });
    connect(btFindFromClasses, &QPushButton::clicked, this, [this] { FindFromClasses(); });
    connect(btNew, &QPushButton::clicked, this, [this] { CreateNew(); });
    connect(btClass, &QPushButton::clicked, this, [this] {
        SelectClassFromList(GetLangText(QStringLiteral("Kategorie"), QStringLiteral("Classes")));
        // The list leaves its choice in a global record number; 0 or less keeps the class typed so
        // far.
        if (SelectedClassRecord > 0)
            edClass->setText(ClassNameText(SelectedClassRecord).trimmed());
        UpdateButtons();
    });
    connect(btClub, &QPushButton::clicked, this, [this] {
        SelectClubFromList(GetLangText(QStringLiteral("Oddíly"), QStringLiteral("Clubs")));
        if (SelectedClubRecord > 0)
            edClub->setText(ClubShortNameText(SelectedClubRecord).trimmed());
        UpdateButtons();
    });
    connect(btOK, &QPushButton::clicked, this, [this] { accept(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { reject(); });
}

// The single place where the button states come from, all worked out from the ID, name and class
// texts. The club has no part in it, so an entry without a club is not marked in red.
void TFindCompetitorFrm::UpdateButtons()
{
    const TFindCompetitorButtons b = FindCompetitorButtons(edID->text(), edName->text(), edClass->text());
    // Once a competitor is made here the ID is fixed.
    if (edID->isEnabled()) {
        btVerify->setEnabled(b.Verify);
        btNew->setEnabled(b.New);
    }
    btOK->setEnabled(b.Ok);
    SetRed(lbName, b.NameMissing);
    SetRed(lbClass, b.ClassMissing);
}

// Sets the ID without the clearing that typing causes. The change handler is skipped entirely, so
// the caller has to call UpdateButtons afterwards.
void TFindCompetitorFrm::SetIdText(const QString &text)
{
    m_filling = true;
    edID->setText(text);
    m_filling = false;
}

// On success the box gets the ID found, as a plain number, with the name and class that go with
// it. On failure all boxes stay as they are. The club is not filled in either case.
void TFindCompetitorFrm::Verify()
{
    TVerifiedCompetitor found;
    if (VerifyCompetitorId(edID->text(), found)) {
        SetIdText(QString::number(found.Id));
        edName->setText(found.Name);
        edClass->setText(found.ClassName);
    }
    UpdateButtons();
}

void TFindCompetitorFrm::FindFromClasses()
{
    const QString chosen = ChooseRunnerIdText();
    // Nothing was chosen, so an ID already in the box is kept.
    if (chosen.isEmpty())
        return;
    // A relay leg gives its team and leg, which the check cannot take as an
    // ID: the boxes keep what they hold.
    SetIdText(chosen);
    Verify();
}

// Makes a competitor from the name, class and club boxes and puts its ID into the ID box, from
// where Result takes it. When no valid ID comes back, the dialog stays open for another try.
void TFindCompetitorFrm::CreateNew()
{
    const qint32 id = CreateCompetitorForCard(edName->text(), edClass->text(), edClub->text());
    if (id <= 0)
        return;
    SetIdText(QString::number(id));
    // A second competitor cannot be made, nor the ID changed, from here on. The casts give the
    // list one common type, which a braced list of different pointer types lacks. The controls
    // must be off before UpdateButtons, which takes a disabled ID box as the sign to leave the
    // check and create buttons alone.
    for (QWidget *w : {static_cast<QWidget *>(edID), static_cast<QWidget *>(btVerify),
                       static_cast<QWidget *>(btFindFromClasses), static_cast<QWidget *>(btNew),
                       static_cast<QWidget *>(edName), static_cast<QWidget *>(btClass)})
        w->setEnabled(false);
    UpdateButtons();
}

// Reads the box rather than a stored ID, so it serves checked, chosen and created competitors
// alike.
qint32 TFindCompetitorFrm::Result() const { return FindCompetitorResult(edID->text()); }

// Gives 0 when the dialog is cancelled. A competitor created before the cancel is not undone here;
// only its ID is not returned.
qint32 FindCompetitorForCard(int classId, qint32 cardNo)
{
    TFindCompetitorFrm form(classId, cardNo, QApplication::activeWindow());
    return form.exec() == QDialog::Accepted ? form.Result() : 0;
}

} // namespace vesk
