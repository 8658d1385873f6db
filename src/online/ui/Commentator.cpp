/*
 * Shows the results of one class as text rows and marks where a followed runner's running time
 * falls among them. The controls are turned into a query for the free function
 * RefreshClassResults, whose lines fill lbClass. StartFollowing stores the runner in m_followed
 * and starts Timer1, which updates the time and the marked row each second; Timer2 refreshes the
 * class or steps to the next one. Changing the class or the kind of results stops the following
 * first. m_relay, read from the class record, decides whether the leg or the following controls
 * are visible.
 */
#include "online/ui/Commentator.h"

#include "datastore/ClassRecord.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/EventFields.h"
#include "foundation/AppConfig.h"
#include "foundation/Lang.h"
#include "foundation/StrUtils.h"
#include "foundation/TimeUtils.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace vesk {

TFKomentator::TFKomentator(QWidget *parent) : TKWMForm(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FKomentator"));
    setAttribute(Qt::WA_DeleteOnClose);
    HelpContext = 561;
    setWindowTitle(GetLangText(QStringLiteral("Komentátor - výsledky kategorie"), QStringLiteral("Commentator - Class results")));
    // Must be set before the constructor's own RefreshClassResults call further down, which
    // already asks for the time.
    RaceTime = [] { return GetRaceTime(false); };
    cbClass = new QComboBox(this);
    seLeg = new QSpinBox(this);
    seLeg->setRange(1, 10);
    cbResults = new QComboBox(this);
    cbResults->addItems({GetLangText(QStringLiteral("Etapa"), QStringLiteral("Stage")),
                         GetLangText(QStringLiteral("Celkem"), QStringLiteral("Total"))});
    // With a single stage there is no separate total to choose.
    cbResults->setEnabled(GetU16(EventBuf, EventField::StageCount) > 1);
    cbRefresh = new QComboBox(this);
    cbRefresh->addItems({GetLangText(QStringLiteral("Ručně"), QStringLiteral("Manual")),
                         GetLangText(QStringLiteral("Automaticky"), QStringLiteral("Automatic")),
                         GetLangText(QStringLiteral("Smyčka kategorií"), QStringLiteral("Classes loop"))});
    seRefresh = new QSpinBox(this);
    seRefresh->setRange(10, 999);
    seRefresh->setValue(60);
    btRefresh = new QPushButton(GetLangText(QStringLiteral("Obnovit"), QStringLiteral("Refresh")), this);
    rg1 = new TRadioGroup(this);
    rg1->setTitle(GetLangText(QStringLiteral("Zadej"), QStringLiteral("Enter")));
    rg1->SetItems({GetLangText(QStringLiteral("St.číslo"), QStringLiteral("Start No.")), QStringLiteral("ID")});
    rg1->SetItemIndex(0);
    edNumber = new QLineEdit(this);
    btStart = new QPushButton(QStringLiteral("Start"), this);
    btStop = new QPushButton(QStringLiteral("Stop"), this);
    lbTime = new QLabel(this);
    lbName = new QLabel(this);
    lbClass = new QListWidget(this);
    // The results are plain text rows, so their columns line up only in a fixed-width font; the
    // style hint asks for another one if the configured font is missing.
    QFont fixed(AppConfig.FontCourier);
    fixed.setStyleHint(QFont::Monospace);
    lbClass->setFont(fixed);
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    Timer2 = new QTimer(this);

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(GetLangText(QStringLiteral("Kategorie"), QStringLiteral("Class")), this), 0, 0);
    grid->addWidget(cbClass, 1, 0);
    grid->addWidget(new QLabel(GetLangText(QStringLiteral("Úsek"), QStringLiteral("Leg")), this), 0, 1);
    grid->addWidget(seLeg, 1, 1);
    grid->addWidget(new QLabel(GetLangText(QStringLiteral("Výsledky"), QStringLiteral("Results")), this), 0, 2);
    grid->addWidget(cbResults, 1, 2);
    grid->addWidget(new QLabel(GetLangText(QStringLiteral("Obnovit"), QStringLiteral("Refresh")), this), 0, 3);
    grid->addWidget(cbRefresh, 1, 3);
    grid->addWidget(seRefresh, 1, 4);
    grid->addWidget(btRefresh, 1, 5);
    grid->addWidget(rg1, 2, 0, 2, 1);
    grid->addWidget(edNumber, 2, 1);
    grid->addWidget(btStart, 2, 2);
    grid->addWidget(btStop, 2, 3);
    grid->addWidget(lbTime, 3, 1);
    grid->addWidget(lbName, 3, 2, 1, 4);
    grid->addWidget(lbClass, 4, 0, 1, 6);

    // In record order, as the classes were made.
    for (qint32 n = 1; n <= LastRecordNo(rkClass); ++n) {
        if (!LoadRecord(rkClass, n))
            continue;
        // A class is offered when its bit for the current stage is set or when it has a course
        // there. For CurrentStage 2 the bit tested is 1 << 2, which is 4. The record's id is
        // stored as the item's data, for classId() and findData().
        if (!IsRecordDeleted(rkClass) && ((GetU16(ClassBuf, ClassField::StageSet) & (1u << CurrentStage)) ||
                                           ClassCourseId(ClassBuf, CurrentStage) > 0))
            cbClass->addItem(GetText(ClassBuf, ClassField::Name, 30).trimmed(), GetRecordId(rkClass));
    }
    // Connected after the box was filled, so adding the first item does not start a refresh; the
    // call at the end of the constructor does the first one.
    connect(cbClass, &QComboBox::currentIndexChanged, this, [this] {
        StopFollowing();
        RefreshClassResults();
    });
    connect(cbResults, &QComboBox::currentIndexChanged, this, [this] {
        StopFollowing();
        RefreshClassResults();
    });
    // Goes through the button, so a new leg also stops the following and clears the time and name.
    connect(seLeg, &QSpinBox::valueChanged, this, [this] { btRefresh->click(); });
    // Seconds become milliseconds, 60 giving 60000. Starting a running timer begins its period
    // anew, so a changed interval counts from now.
    auto refreshMode = [this] {
        Timer2->setInterval(seRefresh->value() * 1000);
        cbRefresh->currentIndex() == 0 ? Timer2->stop() : Timer2->start();
        UpdateControls();
    };
    connect(cbRefresh, &QComboBox::currentIndexChanged, this, refreshMode);
    connect(seRefresh, &QSpinBox::valueChanged, this, refreshMode);
    connect(edNumber, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
    connect(btRefresh, &QPushButton::clicked, this, [this] {
        StopFollowing();
        lbTime->clear();
        lbName->clear();
        RefreshClassResults();
    });
    connect(btStart, &QPushButton::clicked, this, &TFKomentator::StartFollowing);
    connect(btStop, &QPushButton::clicked, this, &TFKomentator::StopFollowing);
    connect(Timer1, &QTimer::timeout, this, &TFKomentator::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &TFKomentator::Timer2Timer);
    RefreshClassResults();
    UpdateControls();
    resize(640, 480);
}

// 0 stands for no class chosen; callers test for it before they load a record.
qint32 TFKomentator::classId() const
{
    return cbClass->currentIndex() < 0 ? 0 : cbClass->currentData().toInt();
}

void TFKomentator::UpdateControls()
{
    // A RunId above 0 marks a followed runner; StopFollowing puts back an empty TFollowed.
    const bool following = m_followed.RunId > 0;
    btStart->setEnabled(following || !edNumber->text().trimmed().isEmpty());
    btStop->setEnabled(following);
    seRefresh->setEnabled(cbRefresh->currentIndex() != 0);
    // CurrentClassLegCount takes no class and works on the record just loaded, so the load must
    // come first. If it fails, m_relay keeps its last value.
    if (classId() > 0 && LoadRecord(rkClass, classId()))
        m_relay = CurrentClassLegCount() > 1;
    seLeg->setVisible(m_relay);
    for (QWidget *w : {static_cast<QWidget *>(edNumber), static_cast<QWidget *>(btStart),
                       static_cast<QWidget *>(btStop), static_cast<QWidget *>(rg1)})
        w->setVisible(!m_relay);
    // In the loop mode Timer2 picks the class, so the user cannot.
    cbClass->setEnabled(cbRefresh->currentIndex() != 2);
}

void TFKomentator::RefreshClassResults()
{
    if (classId() <= 0)
        return;
    if (LoadRecord(rkClass, classId()))
        m_relay = CurrentClassLegCount() > 1;
    TCommentatorQuery q;
    q.ClassId = classId();
    q.Relay = m_relay;
    q.Leg = seLeg->value();
    q.Total = cbResults->currentIndex() == 1;
    QStringList lines;
    // The qualifier is needed: inside the class the member of the same name hides the free
    // function. On failure the rows shown before stay.
    if (!vesk::RefreshClassResults(q, RaceTime(), lines))
        return;
    lbClass->clear();
    lbClass->addItems(lines);
}

void TFKomentator::StartFollowing()
{
    // Filled apart from m_followed, so a number that is not found leaves the runner followed until
    // now in place.
    TFollowed f;
    if (!FindFollowed(rg1->ItemIndex() == 1, edNumber->text(), cbResults->currentIndex() == 1, f)) {
        UpdateControls();
        return;
    }
    // The class must change before m_followed is set, because the change signal runs
    // StopFollowing, which would wipe the new runner. A class that is not in the box leaves the
    // shown one as it is.
    if (f.ClassId != classId()) {
        const int index = cbClass->findData(f.ClassId);
        if (index >= 0)
            cbClass->setCurrentIndex(index); // refreshes, and stops following
    }
    m_followed = f;
    lbName->setText(f.Name);
    Timer1->start();
    UpdateControls();
}

void TFKomentator::StopFollowing()
{
    m_followed = TFollowed();
    Timer1->stop();
    UpdateControls();
}

void TFKomentator::Timer1Timer()
{
    const double running = FollowedRunningTime(m_followed, cbResults->currentIndex() == 1, RaceTime());
    lbTime->setText(RealToStrF(6, 2, running));
    // Read back from the list itself, so the row number found fits what is on the screen.
    QStringList lines;
    for (int i = 0; i < lbClass->count(); ++i)
        lines << lbClass->item(i)->text();
    const int row = FollowedLine(lines, running);
    // A negative row means no place was found, and the last marking stays.
    if (row >= 0)
        lbClass->setCurrentRow(row);
}

void TFKomentator::Timer2Timer()
{
    if (cbRefresh->currentIndex() == 2 && cbClass->count() > 0) {
        // Wraps from the last class to the first: with 5 classes, index 4 gives (4 + 1) % 5 = 0.
        const int next = (cbClass->currentIndex() + 1) % cbClass->count();
        // With one class the index stays the same and the box would send no change signal, so the
        // refresh is done by hand.
        if (next == cbClass->currentIndex()) {
            StopFollowing();
            RefreshClassResults();
        } else {
            // The change signal stops the following and refreshes.
            cbClass->setCurrentIndex(next);
        }
        return;
    }
    // The automatic mode does just what a click does, so a tick also ends the following.
    btRefresh->click();
}

// Keeps no pointer: each call opens another window, which deletes itself when closed.
void ShowCommentator(QWidget *parent)
{
    (new TFKomentator(parent))->show();
}

} // namespace vesk
