/*
 * Puts the spectator windows on screen: live results of a class at a control, a running list for a
 * spectator control, and the options for both. Each of the two windows owns a Model and registers
 * its address in a global list, LiveResultsList or SpectatorControlList, and its destructor takes
 * it out again. The window sets callbacks on its Model and redraws when they are called, so data
 * flows from the Model to the widgets, while the check boxes and the limit write back into it. The
 * opener functions at the end ask for the class and controls first and create a window only when
 * all answers are in.
 */
#include "online/ui/ShowSplits.h"

#include "courses/CurrentCourse.h"
#include "courses/RecordList.h"
#include "courses/TeamLabels.h"
#include "courses/ui/Seznam.h"
#include "datastore/ClassRecord.h"
#include "datastore/CourseRecord.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/EventTicketFields.h"
#include "foundation/AppConfig.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/TimeUtils.h"
#include "foundation/VeskConfig.h"
#include "foundation/Desktop.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>

namespace vesk {

namespace {

// The style hint and the fixed pitch make Qt look for another monospaced font when the configured
// family is not installed.
QFont FixedFont()
{
    QFont f(AppConfig.FontCourier);
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    return f;
}

// A name from event data as one plain file name: no folders, no "..".
QString PlainName(const QString &name)
{
    QString n = name.trimmed();
    // The separators must go before the dots: "./." becomes ".." once the slash is removed and is
    // then erased. In the reverse order the ".." would form after the check for it and remain.
    n.remove(QLatin1Char('/'));
    n.remove(QLatin1Char('\\'));
    n.remove(QStringLiteral(".."));
    return n;
}

QString ImageOrEvent(const QStringList &candidates)
{
    const QDir images(GetImagesFolder());
    for (const QString &c : candidates) {
        const QString name = PlainName(c);
        // Every candidate ends in ".bmp", so a size of 4 means the name in front was empty. Such a
        // candidate is passed over.
        if (name.size() > 4 && QFileInfo(images.filePath(name)).isFile())
            return images.filePath(name);
    }
    return images.filePath(QStringLiteral("EVENT.BMP"));
}

} // namespace

QString PhotoFile(const QString &clubText, const QString &natCode)
{
    // Club and code are joined without a separator: "ABC" and "0712" look for ABC0712.bmp.
    return ImageOrEvent({clubText + natCode + QStringLiteral(".bmp")});
}

QString FlagFile(const QString &clubText, const QString &country)
{
    // The order is the preference: for club "ABC" and country "CZE" ABC.bmp is tried first, then
    // CZE.bmp, then the event picture.
    return ImageOrEvent({clubText + QStringLiteral(".bmp"), country + QStringLiteral(".bmp")});
}

// ---- live results ------------------------------------------------------------------

TFShowSplits::TFShowSplits(QWidget *parent) : TKWMForm(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FShowSplits"));
    // Closing frees the window, so it must be created with new. The destructor then takes the
    // Model off the list.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(GetLangText(QStringLiteral("Divácké výsledky - PŘEDBĚŽNÉ"),
                               QStringLiteral("Spectator results - PRELIMINARY")));
    lbKat = new QLabel(this);
    lbKon = new QLabel(this);
    lbClub = new QLabel(this);
    Image1 = new QLabel(this);
    Image2 = new QLabel(this);
    chbAlwaysTop = new QCheckBox(GetLangText(QStringLiteral("Vždy nahoře"), QStringLiteral("Always on top")), this);
    seLimit = new QSpinBox(this);
    seLimit->setRange(0, 999);
    ListBox1 = new QListWidget(this);
    ListBox1->setFont(FixedFont());
    auto *grid = new QGridLayout(this);
    grid->addWidget(lbKat, 0, 0);
    grid->addWidget(lbKon, 0, 1);
    grid->addWidget(chbAlwaysTop, 0, 2);
    grid->addWidget(seLimit, 0, 3);
    grid->addWidget(ListBox1, 1, 0, 1, 4);
    grid->addWidget(Image1, 2, 0);
    grid->addWidget(Image2, 2, 1);
    grid->addWidget(lbClub, 2, 2, 1, 2);
    connect(seLimit, &QSpinBox::valueChanged, this, [this](int v) { Model.Limit = v; });
    connect(chbAlwaysTop, &QCheckBox::toggled, this, [this](bool on) { Model.AlwaysTop = on; });
    // The callbacks capture this without any guard. That holds because the Model is a member of
    // the window and goes away with it.
    Model.Changed = [this] { Refresh(); };
    Model.Shown = [this](bool forward, const QString &club, const QString &natCode, const QString &country) {
        ShowNewLine(forward, club, natCode, country);
    };
    // Registered last, when the widgets and callbacks are in place, so whoever walks the list
    // finds a Model that can be called at once. The list keeps a bare address into this window.
    LiveResultsList.append(&Model);
    resize(560, 420);
}

TFShowSplits::~TFShowSplits()
{
    // Without this the list would keep an address into freed memory, and the loop in ShowNewLine
    // of another window would read it.
    LiveResultsList.removeAll(&Model);
}

// Builds the caption from the control and the one before it; codes 21 to 30 count as finish and 1
// to 10 as start. In code mode, code 45 after 31 gives "45-31". Otherwise positions are shown:
// position 5 after 3 with code 45 gives "5-3.control 45", a start with code 1 and equal positions
// gives "Start 1", and a finish after position 5 gives "Finish-5.control".
QString TFShowSplits::Heading(const TLiveResults &m)
{
    const bool finish = m.Code >= 21 && m.Code <= 30;
    const bool start = m.Code >= 1 && m.Code <= 10;
    const QString finishText = GetLangText(QStringLiteral("Cíl"), QStringLiteral("Finish"));
    if (m.CodeMode) {
        QString h = finish ? finishText : QString::number(m.Code);
        // Equal values mean there is no separate previous control, so the second half is left out.
        // The position branch below follows the same rule.
        if (m.PrevCode != m.Code)
            h += QLatin1Char('-') + QString::number(m.PrevCode);
        return h;
    }
    QString h = finish ? finishText : start ? QStringLiteral("Start") : QString::number(m.Position);
    if (m.PrevPosition != m.Position)
        h += QLatin1Char('-') + QString::number(m.PrevPosition);
    if (m.PrevPosition != m.Position || (!start && !finish))
        h += QLatin1Char('.') + GetLangText(QStringLiteral("kontrola"), QStringLiteral("control"));
    if (!finish)
        h += QLatin1Char(' ') + QString::number(m.Code);
    return h;
}

void TFShowSplits::Refresh()
{
    ListBox1->clear();
    ListBox1->addItems(Model.Lines);
    // Selected counts from 1 and 0 means no selection, while list rows count from 0: Selected 3
    // marks row 2.
    if (Model.Selected > 0)
        ListBox1->setCurrentRow(Model.Selected - 1);
}

// Updates the pictures and club in any case; with forward false it stops there and leaves the
// window order alone.
void TFShowSplits::ShowNewLine(bool forward, const QString &clubText, const QString &natCode, const QString &country)
{
    Image1->setPixmap(QPixmap(PhotoFile(clubText, natCode)));
    Image2->setPixmap(QPixmap(FlagFile(clubText, country)));
    lbClub->setText(clubText);
    if (!forward)
        return;
    // Only this window comes forward; the other unpinned ones give way.
    for (TLiveResults *m : std::as_const(LiveResultsList)) {
        // Windows pinned with "Always on top" are left as they are, and so is this one.
        if (m == &Model || m->AlwaysTop)
            continue;
        // The list knows Models, not windows, so the owner is found by comparing the address of
        // each open window's Model. Windows of other kinds drop out at the qobject_cast.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *other = qobject_cast<TFShowSplits *>(w); other && &other->Model == m)
                other->showMinimized();
    }
    // A pinned window stays where the user put it. An unpinned one goes near the lower left: with
    // a main window 800 high and this one 420, y is 800 - 420 - 20 = 360.
    if (!Model.AlwaysTop) {
        if (QWidget *main = parentWidget())
            move(10, main->height() - height() - 20);
        // Needed before raise, because another window may have minimized this one in the loop
        // above.
        showNormal();
    }
    raise();
    Beep();
}

// ---- spectator control -------------------------------------------------------------

TFSpectControl::TFSpectControl(int code, QWidget *parent) : TKWMForm(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FSpectControl"));
    setWindowTitle(GetLangText(QStringLiteral("Divácká kontrola"), QStringLiteral("Spectator control")));
    Model.Code = code;
    chbAllControls = new QCheckBox(GetLangText(QStringLiteral("Všechny kontroly"), QStringLiteral("All controls")), this);
    lbCode = new QLabel(QString::number(code), this);
    ListBox1 = new QListWidget(this);
    ListBox1->setFont(FixedFont());
    lbName = new QLabel(this);
    auto *grid = new QGridLayout(this);
    grid->addWidget(chbAllControls, 0, 0);
    grid->addWidget(lbCode, 0, 1);
    grid->addWidget(ListBox1, 1, 0, 1, 2);
    grid->addWidget(lbName, 2, 0, 1, 2);
    connect(chbAllControls, &QCheckBox::toggled, this, [this](bool on) {
        Model.AllControls = on;
        // The code says nothing while all controls are followed, so it is hidden until the box is
        // unticked.
        lbCode->setVisible(!on);
    });
    // Each call adds one line and removes none, so the list grows for as long as the window lives.
    // The newest line becomes the current row and is repeated below the list.
    Model.Changed = [this] {
        ListBox1->addItem(Model.LastLine);
        lbName->setText(Model.LastLine);
        ListBox1->setCurrentRow(ListBox1->count() - 1);
    };
    SpectatorControlList.append(&Model);
    resize(640, 360);
}

TFSpectControl::~TFSpectControl()
{
    // As with the live results, the list holds the address of a member, which must be gone from it
    // before the member is.
    SpectatorControlList.removeAll(&Model);
    Beep();
}

void TFSpectControl::closeEvent(QCloseEvent *event)
{
    // Closing only hides the window. It stays registered, so its Model can go on adding lines
    // unseen, and it is freed when its parent is.
    event->ignore();
    hide();
}

// ---- options -------------------------------------------------------------------------

TFOptSpectators::TFOptSpectators(QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("FOptSpectators"));
    setWindowTitle(GetLangText(QStringLiteral("Divácké výsledky"), QStringLiteral("Spectator results")));
    HelpContext = 976;
    seInterZobraz = new QSpinBox(this);
    seInterZobraz->setRange(1, 60);
    // The byte is read as signed and then forced into the range of the box: 0 becomes 1, and 200
    // reads as -56 and becomes 1 too.
    seInterZobraz->setValue(std::clamp(int(qint8(EventBuf[EventField::SplitDisplaySeconds])), 1, 60));
    edServerIP = new QLineEdit(VeskConfig.AppServerIP, this);
    // Room for an address with a port: the sample in the label takes 17 characters. BitBtn1Click
    // cuts to the same 25.
    edServerIP->setMaxLength(25);
    rgShowFace = new TRadioGroup(this);
    rgShowFace->setTitle(GetLangText(QStringLiteral("Zobrazit fotku"), QStringLiteral("Show photo")));
    rgShowFace->SetItems({GetLangText(QStringLiteral("Dle oddílu"), QStringLiteral("By club")),
                          GetLangText(QStringLiteral("Dle země"), QStringLiteral("By country"))});
    // The setting uses 1 and 2, the group 0 and 1. Only 2 selects the second choice; anything
    // else, an unset 0 included, shows the first and is stored as 1 on OK. ShowRelayCourse is
    // treated the same way.
    rgShowFace->SetItemIndex(VeskConfig.ShowFace == 2 ? 1 : 0);
    rgRelay = new TRadioGroup(this);
    rgRelay->setTitle(GetLangText(QStringLiteral("Pro tratě z více úseky zobrazit"),
                                  QStringLiteral("For courses with more legs show")));
    rgRelay->SetItems({GetLangText(QStringLiteral("Průběžný čas"), QStringLiteral("Passing time")),
                       GetLangText(QStringLiteral("Čas závodníka"), QStringLiteral("Runners time"))});
    rgRelay->SetItemIndex(VeskConfig.ShowRelayCourse == 2 ? 1 : 0);
    rgSI = new TRadioGroup(this);
    rgSI->setTitle(GetLangText(QStringLiteral("SPORTident verze"), QStringLiteral("SPORTident version")));
    rgSI->SetItems({QStringLiteral("Automatic"), QStringLiteral("2.30 - 2000"), QStringLiteral("3,4  - 2001"),
                    QStringLiteral("5    - 2006")});
    // Here the index itself is the stored value, so the order of the items must not change.
    // Clamping to 0..3 turns a stray setting into a valid choice.
    rgSI->SetItemIndex(std::clamp(int(VeskConfig.SIRadioVersion), 0, 3));
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    auto *cancel = new QPushButton(GetLangText(QStringLiteral("Storno"), QStringLiteral("Cancel")), this);
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(GetLangText(QStringLiteral("Nový mezičas zobrazit nejméně"),
                                           QStringLiteral("New splittimes show at least")),
                               this),
                    0, 0);
    grid->addWidget(seInterZobraz, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("s"), this), 0, 2);
    grid->addWidget(new QLabel(GetLangText(QStringLiteral("IP adresa aplikačního serveru"),
                                           QStringLiteral("Application server IP address")) +
                                   QStringLiteral(" (192.168.0.10:8888)"),
                               this),
                    1, 0);
    grid->addWidget(edServerIP, 1, 1, 1, 2);
    grid->addWidget(rgShowFace, 2, 0);
    grid->addWidget(rgRelay, 2, 1, 1, 2);
    grid->addWidget(rgSI, 3, 0, 1, 3);
    grid->addWidget(ok, 4, 1);
    grid->addWidget(cancel, 4, 2);
    connect(ok, &QPushButton::clicked, this, &TFOptSpectators::BitBtn1Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Takes over the choices on OK; Cancel goes straight to reject and changes nothing. The display
// time belongs to the event, so it goes to EventBuf and is marked by DataModified, while the rest
// goes into the configuration and is written right away.
void TFOptSpectators::BitBtn1Click()
{
    EventBuf[EventField::SplitDisplaySeconds] = quint8(qint8(seInterZobraz->value()));
    DataModified = true;
    VeskConfig.AppServerIP = edServerIP->text().left(25);
    VeskConfig.ShowFace = rgShowFace->ItemIndex() == 1 ? 2 : 1;
    VeskConfig.ShowRelayCourse = rgRelay->ItemIndex() == 1 ? 2 : 1;
    // An index of -1, meaning no selection, is stored as 0, the automatic choice.
    VeskConfig.SIRadioVersion = std::max(0, rgSI->ItemIndex());
    WriteVeskConfig();
    accept();
}

// ---- openers -----------------------------------------------------------------------

void ShowLiveResults(QWidget *parent, const std::function<void()> &started)
{
    const QString title = GetLangText(QStringLiteral("Výsledky pro diváky"), QStringLiteral("Spectator results"));
    SelectClassFromList(title);
    const qint32 classId = SelectedClassRecord;
    // The tests run left to right and stop at the first that fails, so the record is loaded only
    // for a real class and the course warning comes only after a successful load.
    if (classId <= 0 || !LoadRecord(rkClass, classId) || WarnClassWithoutCourse() == 1)
        return;
    // Has to come before the reads below: the number of legs is taken from CourseBuf, and the
    // position branch relies on CurrentCourse.
    LoadCourseById(0, false, classId, 0, 0, 0, 0, false);
    const int legs = CourseBuf[CourseField::Legs];
    const QString caption = GetLangText(QStringLiteral("Živé výsledky"), QStringLiteral("Live results"));
    // Returns false only when the user cancels, and then leaves value untouched. Both branches
    // below give up on the first cancelled question.
    auto ask = [&caption](const QString &prompt, int &value) {
        QString text;
        if (!MyInputQuery(caption, prompt, text))
            return false;
        value = int(StrToIntRound(text));
        return true;
    };
    TLiveResults m;
    m.ClassId = classId;
    // With one leg at most, a control is named by its position in the course and the code is
    // looked up. With more legs the user gives the codes themselves and the positions are not
    // used.
    if (legs <= 1) {
        if (!ask(GetLangText(QStringLiteral("Pořadí kontroly v trati"), QStringLiteral("Number of control in a course")),
                 m.Position) ||
            !ask(GetLangText(QStringLiteral("Předchozí kontrola"), QStringLiteral("Previous control")), m.PrevPosition))
            return;
        // Positions run from 0 to Len + 1. With Len 12, an entry of 99 becomes 13 and -5 becomes
        // 0, so the typed number can't index Codes outside that span.
        const int last = CurrentCourse.Len + 1;
        m.Position = std::clamp(m.Position, 0, last);
        m.PrevPosition = std::clamp(m.PrevPosition, 0, last);
        m.Code = CurrentCourse.Codes[size_t(m.Position)];
        m.PrevCode = CurrentCourse.Codes[size_t(m.PrevPosition)];
    } else {
        m.CodeMode = true;
        if (!ask(GetLangText(QStringLiteral("Kód kontroly"), QStringLiteral("Code of control")), m.Code) ||
            !ask(GetLangText(QStringLiteral("Předchozí kód kontroly"), QStringLiteral("Previous code of control")),
                 m.PrevCode))
            return;
        // A code-mode window starts empty and fills from the splits that come.
    }
    // The same range of start codes as in Heading, so the flag and the caption agree.
    m.StartFlag = m.Code >= 1 && m.Code <= 10;
    // Created only after every question is answered, so a cancelled prompt leaves no window and no
    // registered Model behind.
    auto *w = new TFShowSplits(parent);
    const QString className = GetText(ClassBuf, ClassField::Name, 30).trimmed();
    // Copied field by field on purpose: assigning m as a whole would overwrite the Changed and
    // Shown callbacks set by the constructor, and the window would no longer redraw.
    w->Model.ClassId = m.ClassId;
    w->Model.Position = m.Position;
    w->Model.PrevPosition = m.PrevPosition;
    w->Model.Code = m.Code;
    w->Model.PrevCode = m.PrevCode;
    w->Model.CodeMode = m.CodeMode;
    w->Model.StartFlag = m.StartFlag;
    w->lbKat->setText(className);
    // Heading reads the codes, positions and mode, so it has to follow the copying above.
    w->lbKon->setText(TFShowSplits::Heading(w->Model));
    if (!m.CodeMode)
        w->Model.LoadSplitList();
    w->show();
    // The callback may be empty. It runs only once a window is open, not after a cancelled
    // selection or prompt.
    if (started)
        started();
}

void ShowSpectatorControl(QWidget *parent, const std::function<void()> &started)
{
    QString text;
    if (!MyInputQuery(GetLangText(QStringLiteral("Divácká kontrola"), QStringLiteral("Spectator control")),
                      GetLangText(QStringLiteral("Kód kontroly"), QStringLiteral("Code of control")), text))
        return;
    const int code = int(StrToIntRound(text));
    // A code of 0 opens nothing, just like a cancelled prompt.
    if (code == 0)
        return;
    // Each call makes another window, even for a code that already has one; a window closed
    // earlier is hidden and is not brought back from here.
    auto *w = new TFSpectControl(code, parent);
    w->show();
    if (started)
        started();
}

void ShowSpectatorOptions(QWidget *parent)
{
    TFOptSpectators dlg(parent);
    dlg.exec();
}

} // namespace vesk
