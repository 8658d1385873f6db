/*
 * Runs the course setting bar beside the map: tool buttons, the course list with its ticks, the
 * figures of the selected course, and the stage tabs and buttons. User actions go through the
 * shared CourseBuf and EventBuf into the records, and then the map window is told to redraw. Other
 * parts of the program are reached through MapsPorts, whose entries are tested before use. Widgets
 * are also changed from code, so ListGuard, CheckBoxGuard and TabGuard are set to false around
 * such changes to keep the handlers from treating them as user input.
 */
#include "maps/ui/ToolMap.h"

#include "courses/Kontroly.h"
#include "datastore/CourseRecord.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/CourseListFields.h"
#include "datastore/fields/CourseVariantFields.h"
#include "datastore/fields/EventMapViewFields.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "maps/CourseDrawing.h"
#include "maps/MapTools.h"
#include "maps/MapOutputDevice.h"
#include "maps/LineStyles.h"
#include "maps/ui/LineType.h"
#include "maps/ui/MapForm.h"
#include "maps/MapsPorts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace vesk {

// The constructor sets this and the destructor clears it. It is null while no bar exists, so the
// free functions below test it first.
QPointer<TToolMap> ToolMap;

namespace C = CourseField;
namespace F = EventField;

namespace {

QString lang(const char *czech, const char *english)
{
    return GetLangText(QString::fromUtf8(czech), QString::fromUtf8(english));
}

// A 16 x 16 picture of what a tool places, drawn as the map shows it: the
// course symbols in the course colour, the other marks in black.
QIcon toolIcon(const QString &tool)
{
    // The pixmap starts transparent, and a name that matches no branch keeps it so. That is the
    // case for sbGPS, whose button shows text instead.
    QPixmap pix(16, 16);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QPen course(CourseColour(), 1);
    const QPen black(Qt::black, 1);
    p.setPen(course);
    p.setBrush(Qt::NoBrush);
    // The helper sets the black pen itself, so the branches that call it need no pen of their own.
    auto text = [&p](const QString &t, int pixels) {
        QFont font = p.font();
        font.setPixelSize(pixels);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, t);
    };
    if (tool == QLatin1String("sbEdit")) {
        p.setPen(black);
        p.setBrush(Qt::black);
        p.drawPolygon(QPolygon({QPoint(4, 1), QPoint(4, 13), QPoint(7, 10), QPoint(10, 15), QPoint(12, 14),
                                QPoint(9, 9), QPoint(13, 9)}));
    } else if (tool == QLatin1String("sbCut")) {
        // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock. Starting
        // at 60 and running 300 degrees leaves a gap from 0 to 60, at the upper right, where the
        // black stroke is drawn.
        p.drawArc(QRect(2, 2, 12, 12), 60 * 16, 300 * 16);
        p.setPen(black);
        p.drawLine(9, 1, 15, 7);
    } else if (tool == QLatin1String("sbLineAdd")) {
        p.drawPolyline(QPolygon({QPoint(1, 14), QPoint(5, 4), QPoint(10, 11), QPoint(14, 2)}));
    } else if (tool == QLatin1String("sbContAdd")) {
        p.drawEllipse(QRect(2, 2, 11, 11));
    } else if (tool == QLatin1String("sbStart") || tool == QLatin1String("sbMapExchange")) {
        p.drawPolygon(QPolygon({QPoint(8, 1), QPoint(15, 13), QPoint(1, 13)}));
        if (tool == QLatin1String("sbMapExchange"))
            p.drawPolygon(QPolygon({QPoint(8, 12), QPoint(4, 5), QPoint(12, 5)}));
    } else if (tool == QLatin1String("sbFinish")) {
        p.drawEllipse(QRect(1, 1, 13, 13));
        p.drawEllipse(QRect(4, 4, 7, 7));
    } else if (tool == QLatin1String("sbAuxPoint")) {
        p.setPen(black);
        p.drawRect(QRect(5, 5, 5, 5));
    } else if (tool == QLatin1String("sbRefresh")) {
        p.drawArc(QRect(2, -4, 11, 14), 200 * 16, 140 * 16);
        p.drawPolyline(QPolygon({QPoint(3, 6), QPoint(6, 14), QPoint(10, 14), QPoint(12, 6)}));
    } else if (tool == QLatin1String("sbFirstAid")) {
        p.drawPolygon(QPolygon({QPoint(6, 1), QPoint(9, 1), QPoint(9, 6), QPoint(14, 6), QPoint(14, 9), QPoint(9, 9),
                                QPoint(9, 14), QPoint(6, 14), QPoint(6, 9), QPoint(1, 9), QPoint(1, 6), QPoint(6, 6)}));
    } else if (tool == QLatin1String("sbText")) {
        text(QStringLiteral("Ab"), 10);
    } else if (tool == QLatin1String("sbTitle")) {
        text(QStringLiteral("H21"), 7);
    } else if (tool == QLatin1String("sbMarkCross")) {
        p.setPen(black);
        p.drawLine(1, 8, 15, 8);
        p.drawLine(8, 1, 8, 15);
    } else if (tool == QLatin1String("sbCrossingPoint")) {
        // Only the facing sides of two circles are drawn. The left circle reaches x = 6 and the
        // right one starts at x = 10, which leaves a passage between two curves that bend towards
        // each other.
        p.drawArc(QRect(-8, 1, 14, 14), -50 * 16, 100 * 16);
        p.drawArc(QRect(10, 1, 14, 14), 130 * 16, 100 * 16);
    } else if (tool == QLatin1String("sbPikto")) {
        p.setPen(black);
        p.drawRect(QRect(1, 4, 14, 8));
        p.drawLine(1, 8, 15, 8);
        for (const int x : {5, 8, 11})
            p.drawLine(x, 4, x, 12);
    } else if (tool == QLatin1String("sbPlotr")) {
        p.setPen(black);
        p.drawLine(2, 8, 14, 8);
        p.drawLine(8, 2, 8, 14);
        p.drawLine(8, 14, 14, 8);
    } else if (tool == QLatin1String("sbCourseAdd")) {
        text(QStringLiteral("+"), 14);
    } else if (tool == QLatin1String("sbCourseCopy")) {
        p.setPen(black);
        p.drawRect(QRect(1, 1, 9, 10));
        p.setBrush(Qt::white);
        p.drawRect(QRect(5, 4, 9, 10));
    }
    // The painter has to let go of the pixmap before the icon is made from it.
    p.end();
    return QIcon(pix);
}

QLineEdit *figureEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    return e;
}

QLabel *namedLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// The bar has ten stage tabs and buttons, so the stage is forced into 1 to 10: 0 becomes 1 and 12
// becomes 10. Callers subtract 1 to get a tab index.
int stageIndex() { return std::clamp(CurrentStage, 1, 10); }

} // namespace

void ShowCourseInfo(const quint8 *course)
{
    if (ToolMap)
        ToolMap->ShowCourseInfo(course);
}

void RefreshToolMapFromEvent()
{
    if (!ToolMap)
        return;
    ToolMap->FillCourseList();
    ToolMap->UpdateFromEvent();
}

// Creates the widgets first, then the texts, the event's state and the course list, and only then
// docks or floats the bar. The order matters: SetLanguageTexts, UpdateFromEvent and
// ArrangeControls use the widgets without testing them for null.
TToolMap::TToolMap(QWidget *dockPanel, bool floating) : TKWMForm(nullptr), m_dockPanel(dockPanel)
{
    setObjectName(QStringLiteral("ToolMap"));
    HelpContext = 300;
    // 154 x 360 with the frame of a tool window.
    setMinimumSize(146, 340);
    ToolMap = this;

    m_tools = new QButtonGroup(this);
    m_tools->setExclusive(true);
    for (const TMapToolDef &def : MapToolDefs()) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(def.name));
        b->setAutoRaise(true);
        b->setIconSize(QSize(16, 16));
        b->setIcon(toolIcon(QString::fromLatin1(def.name)));
        const bool gps = qstrcmp(def.name, "sbGPS") == 0;
        if (gps)
            b->setText(QStringLiteral("GPS"));
        b->setToolButtonStyle(gps ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
        // The GPS point is placed once; its button does not stay down.
        if (!gps) {
            b->setCheckable(true);
            m_tools->addButton(b);
        }
        connect(b, &QToolButton::clicked, this, [this, name = QString::fromLatin1(def.name)] { ToolClick(name); });
        m_toolButtons << b;
    }
    // setChecked does not emit clicked, so the edit tool starts pressed without ToolClick being
    // run.
    Tool(QStringLiteral("sbEdit"))->setChecked(true);

    auto button = [this](const char *name) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoRaise(true);
        b->setIcon(toolIcon(QString::fromLatin1(name)));
        return b;
    };
    sbCourseAdd = button("sbCourseAdd");
    sbCourseCopy = button("sbCourseCopy");
    connect(sbCourseAdd, &QToolButton::clicked, this, &TToolMap::CourseAddClick);
    connect(sbCourseCopy, &QToolButton::clicked, this, &TToolMap::CourseCopyClick);
    chbControls = new QCheckBox(this);
    chbControls->setObjectName(QStringLiteral("chbControls"));
    chbCodes = new QCheckBox(this);
    chbCodes->setObjectName(QStringLiteral("chbCodes"));
    connect(chbControls, &QCheckBox::clicked, this, &TToolMap::ControlsClick);
    connect(chbCodes, &QCheckBox::clicked, this, &TToolMap::CodesClick);
    btRunnersRoutes = new QToolButton(this);
    btRunnersRoutes->setObjectName(QStringLiteral("btRunnersRoutes"));
    connect(btRunnersRoutes, &QToolButton::clicked, this, [] {
        if (MapsPorts.ShowSelectRoutes)
            MapsPorts.ShowSelectRoutes();
    });

    lbLength = namedLabel(this, "lbLength");
    lbClimb = namedLabel(this, "lbClimb");
    lbProc = namedLabel(this, "lbProc");
    lbCon = namedLabel(this, "lbCon");
    lbMRoute = namedLabel(this, "lbMRoute");
    lbExchanges = namedLabel(this, "lbExchanges");
    lbVariant = namedLabel(this, "lbVariant");
    lbLegs = namedLabel(this, "lbLegs");
    lbBranching = namedLabel(this, "lbBranching");
    lbCourses = namedLabel(this, "lbCourses");
    lbStages = namedLabel(this, "lbStages");
    edLength = figureEdit(this, "edLength");
    edLength1 = figureEdit(this, "edLength1");
    edClimb = figureEdit(this, "edClimb");
    edClimb1 = figureEdit(this, "edClimb1");
    edProc = figureEdit(this, "edProc");
    EdProc1 = figureEdit(this, "EdProc1");
    edControls = figureEdit(this, "edControls");
    edControls1 = figureEdit(this, "edControls1");
    edMRoute = figureEdit(this, "edMRoute");
    edMRoute->setMaxLength(3);
    // The field is read-only; the filter turns a mouse press on it into MarkedRouteClick, which is
    // how its value is set.
    edMRoute->installEventFilter(this);
    edExchanges = figureEdit(this, "edExchanges");
    edVariant = figureEdit(this, "edVariant");
    meLegs = figureEdit(this, "meLegs");
    meLegs->setInputMask(QStringLiteral("99;1; "));
    edBranching = figureEdit(this, "edBranching");
    chbLock = new QCheckBox(this);
    chbLock->setObjectName(QStringLiteral("chbLock"));
    connect(chbLock, &QCheckBox::clicked, this, &TToolMap::LockClick);
    // These hold the second set of figures, which ShowCourseInfo makes visible for a relay course
    // only.
    for (QLineEdit *second : {edLength1, edClimb1, EdProc1, edControls1})
        second->hide();

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setFlow(QListView::TopToBottom);
    ListBox1->setWrapping(true);
    ListBox1->setResizeMode(QListView::Adjust);
    ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    for (auto [name, czech, english, handler] :
         {std::tuple{"Selectall1", "Vybrat vše", "Select all", &TToolMap::Selectall1Click},
          std::tuple{"Deselectall1", "Odznačit vše", "Deselect all", &TToolMap::Deselectall1Click},
          std::tuple{"Inverseselect1", "Invertovat výběr", "Inverse select", &TToolMap::Inverseselect1Click}}) {
        QAction *a = PopupMenu1->addAction(lang(czech, english));
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, handler);
    }
    connect(ListBox1, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(ListBox1->viewport()->mapToGlobal(at)); });
    connect(ListBox1, &QListWidget::itemClicked, this, [this] { ListBoxClick(); });
    // itemChanged is emitted for ticks set from code as well as by the user, so code that changes
    // items has to switch ListGuard off first.
    connect(ListBox1, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        ListBoxClickCheck(ListBox1->row(item));
    });

    tcStages = new QTabBar(this);
    tcStages->setObjectName(QStringLiteral("tcStages"));
    tcStages->setExpanding(false);
    tcStages->setUsesScrollButtons(true);
    tcStages->setDrawBase(false);
    for (int i = 1; i <= 10; ++i)
        tcStages->addTab(QString::number(i));
    // Connected after the tabs exist, because adding the first tab makes it current and would
    // already emit currentChanged.
    connect(tcStages, &QTabBar::currentChanged, this, &TToolMap::StageTabChange);
    for (int n = 1; n <= 10; ++n) {
        auto *b = new QToolButton(this);
        b->setObjectName(QStringLiteral("sb%1").arg(n));
        b->setText(QString::number(n));
        b->setCheckable(true);
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, [this, n] { ToggleBackgroundStage(n); });
        m_stageButtons[n - 1] = b;
    }

    FormCreate();
    SetLanguageTexts();
    // Without the guard, choosing the starting tab would ask MapsPorts.SelectStage to change the
    // stage while the bar is still being built.
    TabGuard = false;
    tcStages->setCurrentIndex(stageIndex() - 1);
    TabGuard = true;
    UpdateFromEvent();
    FillCourseList();
    SetFloating(floating);
    resize(154, 400);
    // Called outright, since a resize to the same size sends no event and one made while the bar
    // is hidden is put off.
    ArrangeControls();
}

TToolMap::~TToolMap()
{
    // The test keeps an older bar from clearing the pointer when a newer one has already taken it
    // over.
    if (ToolMap == this)
        ToolMap = nullptr;
}

// Finds a tool button by object name and returns null for an unknown one. SetLanguageTexts uses
// the result unchecked, which holds because the buttons were made from the same MapToolDefs list.
QToolButton *TToolMap::Tool(const QString &name) const
{
    for (QToolButton *b : m_toolButtons)
        if (b->objectName() == name)
            return b;
    return nullptr;
}

QString TToolMap::PressedTool() const
{
    QAbstractButton *b = m_tools->checkedButton();
    return b ? b->objectName() : QString();
}

// Only sets texts, so it can run again on the same widgets. TranslateForm comes first, so the
// texts set here stand over whatever it puts on them.
void TToolMap::SetLanguageTexts()
{
    TranslateForm();
    setWindowTitle(lang("Panel stavby tratí", "Course setting bar"));
    for (const TMapToolDef &def : MapToolDefs())
        Tool(QString::fromLatin1(def.name))->setToolTip(lang(def.czech, def.english));
    sbCourseAdd->setToolTip(lang("Nová trať", "New course"));
    sbCourseCopy->setToolTip(QStringLiteral("Copy selected course"));
    chbControls->setText(lang("Kontroly", "Controls"));
    chbControls->setToolTip(lang("Zobrazení konrol", "Show controls"));
    chbCodes->setText(lang("Kódy", "Codes"));
    chbCodes->setToolTip(lang("Zobrazení kódů kontrol", "Show codes of control"));
    btRunnersRoutes->setText(lang("Postupy závodníků", "Runner's routes"));
    btRunnersRoutes->setToolTip(lang("Vybrat postupy závodníků", "Select runners routes"));
    lbLength->setText(lang("Délka", "Length"));
    lbClimb->setText(lang("Stoup.", "Climb"));
    lbProc->setText(QStringLiteral("%"));
    lbCon->setText(lang("_Con._Controls", "Con."));
    lbMRoute->setText(lang("Linie", "Mar.route"));
    lbExchanges->setText(lang("Výměny", "Map ex."));
    lbVariant->setText(lang("Variant", "Variants"));
    lbLegs->setText(lang("Úse.", "Legs"));
    lbBranching->setText(lang("Uzlů", "Ties"));
    chbLock->setText(lang("Zámek", "Lock"));
    lbCourses->setText(lang("Tratě", "Courses"));
    lbStages->setText(lang("Etapy", "Stages"));
    tcStages->setToolTip(lang("Vyber aktuální etapu", "Select current stage"));
    for (int n = 1; n <= 10; ++n)
        m_stageButtons[n - 1]->setToolTip(
            lang("Zobrazit etapu č. %s na pozadí", "Show stage No. %s on background").replace(QStringLiteral("%s"), QString::number(n)));
}

// --- layout

void TToolMap::ArrangeControls()
{
    // Places everything by hand: y runs down from the top through the tools, check boxes and
    // figures, while the stage rows hang from the bottom edge. The course list gets the height in
    // between. Tool buttons wrap when 24 more pixels would pass the right edge, so a width of 154
    // takes six of the 24-pixel buttons in a row.
    const int w = width(), h = height();
    int x = 0, y = 2;
    for (QToolButton *b : m_toolButtons) {
        if (x + 24 > w) {
            x = 0;
            y += 24;
        }
        b->setGeometry(x, y, b->objectName() == QLatin1String("sbGPS") ? 36 : 24, 24);
        x += b->width();
    }
    y += 26;
    sbCourseAdd->setGeometry(0, y, 24, 24);
    sbCourseCopy->setGeometry(24, y, 24, 24);
    y += 26;
    chbControls->setGeometry(0, y, 76, 18);
    chbCodes->setGeometry(76, y, 76, 18);
    y += 20;
    btRunnersRoutes->setGeometry(0, y, std::min(w, 150), 20);
    y += 22;
    // At a width of 154 a column is 38 pixels, and four of them take 152. The floor of 36 keeps
    // the fields usable on a narrower bar.
    const int col = std::max(36, w / 4);
    QLabel *heads[] = {lbLength, lbClimb, lbProc, lbCon};
    QLineEdit *first[] = {edLength, edClimb, edProc, edControls};
    QLineEdit *second[] = {edLength1, edClimb1, EdProc1, edControls1};
    for (int i = 0; i < 4; ++i) {
        heads[i]->setGeometry(i * col, y, col, 14);
        first[i]->setGeometry(i * col, y + 14, col - 2, 18);
        second[i]->setGeometry(i * col, y + 33, col - 2, 18);
    }
    y += 54;
    QLabel *heads2[] = {lbMRoute, lbExchanges, lbVariant};
    QLineEdit *edits2[] = {edMRoute, edExchanges, edVariant};
    for (int i = 0; i < 3; ++i) {
        heads2[i]->setGeometry(i * col, y, col, 14);
        edits2[i]->setGeometry(i * col, y + 14, col - 2, 18);
    }
    y += 34;
    lbLegs->setGeometry(0, y, col, 14);
    meLegs->setGeometry(0, y + 14, col - 2, 18);
    lbBranching->setGeometry(col, y, col, 14);
    edBranching->setGeometry(col, y + 14, col - 2, 18);
    chbLock->setGeometry(2 * col, y + 14, w - 2 * col, 18);
    y += 34;
    lbCourses->setGeometry(0, y, w, 14);
    y += 15;
    // The list takes what the stages leave.
    ListBox1->setGeometry(0, y, w, std::max(0, h - y - 61));
    // At least one column, since the count is divided by in the next step.
    Columns = std::max(1, CourseListColumns(w));
    ListBox1->setGridSize(QSize(std::max(1, (w - 4) / Columns), 13));
    // The 61 pixels kept at the bottom are 14 for the label, 24 for the tabs and 20 for the
    // buttons, with the rest as gaps. For a height of 400 they start at 339, 353 and 379. The list
    // height above uses the same 61, so the two must change together.
    lbStages->setGeometry(0, h - 61, w, 14);
    tcStages->setGeometry(0, h - 47, w, 24);
    const int bw = std::max(12, w / 10);
    for (int n = 1; n <= 10; ++n)
        m_stageButtons[n - 1]->setGeometry((n - 1) * bw, h - 21, bw, 20);
}

void TToolMap::resizeEvent(QResizeEvent *event)
{
    TKWMForm::resizeEvent(event);
    ArrangeControls();
}

// --- docking

void TToolMap::SetFloating(bool floating)
{
    // Changing the parent hides the widget and can move it. The flag makes showEvent, hideEvent
    // and moveEvent ignore this, so a switch is not reported as the user closing, opening or
    // docking the bar.
    m_reparenting = true;
    Floating = floating;
    // Read before setParent hides the bar. A bar never explicitly shown or hidden counts as
    // visible, so the constructor's call shows it, while one the user closed stays closed.
    const bool visible = isVisible() || !testAttribute(Qt::WA_WState_ExplicitShowHide);
    if (floating || !m_dockPanel) {
        setParent(m_dockPanel ? m_dockPanel->window() : nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    } else {
        setParent(m_dockPanel, Qt::Widget);
        // The panel gets its layout at the first docking; later dockings reuse it.
        if (!m_dockPanel->layout()) {
            auto *box = new QVBoxLayout(m_dockPanel);
            box->setContentsMargins(0, 0, 0, 0);
        }
        m_dockPanel->layout()->addWidget(this);
    }
    if (visible)
        show();
    m_reparenting = false;
}

void TToolMap::mousePressEvent(QMouseEvent *event)
{
    m_dragStart = event->globalPosition().toPoint();
    TKWMForm::mousePressEvent(event);
}

// Dragging the docked bar out of its dock lets it float.
void TToolMap::mouseMoveEvent(QMouseEvent *event)
{
    // A negative x in m_dragStart marks that there is no drag to follow. It is set once the bar
    // has left the dock, so further moves of the same drag do not report it again.
    if (!Floating && m_dragStart.x() >= 0 && (event->buttons() & Qt::LeftButton) && m_dockPanel) {
        const QPoint at = event->globalPosition().toPoint();
        const QRect dock(m_dockPanel->mapToGlobal(QPoint(0, 0)), m_dockPanel->size());
        // A margin of 20 pixels keeps small slips from undocking the bar. With a dock covering x
        // from 0 to 159, a pointer at 175 changes nothing and one at 185 undocks.
        if (!dock.adjusted(-20, -20, 20, 20).contains(at)) {
            m_dragStart = QPoint(-1, -1);
            if (MapsPorts.CourseBarUndocked)
                MapsPorts.CourseBarUndocked();
            move(at);
            return;
        }
    }
    TKWMForm::mouseMoveEvent(event);
}

// A floating bar moved onto the dock docks there.
void TToolMap::moveEvent(QMoveEvent *event)
{
    TKWMForm::moveEvent(event);
    // Moves caused by SetFloating, and moves of a hidden bar or beside a hidden dock, must not
    // dock anything.
    if (!Floating || m_reparenting || !isVisible() || !m_dockPanel || !m_dockPanel->isVisible())
        return;
    const QRect dock(m_dockPanel->mapToGlobal(QPoint(0, 0)), m_dockPanel->size());
    // The test point lies 8 pixels inside the frame's top-left corner. The call is queued so that
    // docking does not take place in the middle of the bar's own move event, and the port is
    // tested again because it runs later.
    if (dock.width() > 0 && dock.contains(frameGeometry().topLeft() + QPoint(8, 8)) && MapsPorts.CourseBarDocked)
        QMetaObject::invokeMethod(this, [] {
            if (MapsPorts.CourseBarDocked)
                MapsPorts.CourseBarDocked();
        }, Qt::QueuedConnection);
}

void TToolMap::showEvent(QShowEvent *event)
{
    TKWMForm::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. They leave the bar's size and place alone.
    if (m_reparenting || event->spontaneous())
        return;
    if (Floating && m_dockPanel) {
        QWidget *main = m_dockPanel->window();
        // A main window 700 high gives a bar of 570. For one 400 high the sum is 270, so the
        // minimum height is used instead.
        resize(154, std::max(minimumHeight(), main->height() - 130));
        move(main->mapToGlobal(QPoint(0, m_dockPanel->y() + 50)));
    }
    if (MapsPorts.CourseBarShown)
        MapsPorts.CourseBarShown(true);
}

// Only a bar hidden itself counts, not one whose window is hidden.
void TToolMap::hideEvent(QHideEvent *event)
{
    TKWMForm::hideEvent(event);
    if (m_reparenting || !isHidden())
        return;
    if (MapsPorts.CourseBarShown)
        MapsPorts.CourseBarShown(false);
}

void TToolMap::closeEvent(QCloseEvent *event)
{
    // Closing hides the bar; the View item brings it back.
    event->ignore();
    hide();
}

// --- tools

void TToolMap::ToolClick(const QString &name)
{
    // An unknown tool, or one that ApplyToolButton turns down, ends here with the map's cursor and
    // selection untouched.
    const TMapToolDef *def = MapToolDef(name);
    if (!def || !ApplyToolButton(name))
        return;
    if (QToolButton *b = Tool(name); b && b->isCheckable())
        b->setChecked(true);
    TMapForm *map = MapWindowForm();
    if (map) {
        map->SetMapCursor(def->cursor);
        // Only the edit and cut tools keep what is selected on the map; choosing another tool
        // drops the selection.
        if (name != QLatin1String("sbEdit") && name != QLatin1String("sbCut"))
            map->Deselect();
    }
    if (name == QLatin1String("sbLineAdd")) {
        QToolButton *b = Tool(name);
        LineSelectAnchor = b;
        ShowLineSelect();
    }
}

// --- course list

void TToolMap::FillCourseList()
{
    // The new items are already in the list when their ticks are set, so each would reach
    // ListBoxClickCheck and flip the stored flag. The old guard value is put back, not simply
    // true, so a caller that had switched it off keeps it off. Clearing also loses the selection,
    // which callers restore by name.
    const bool guard = ListGuard;
    ListGuard = false;
    ListBox1->clear();
    for (const TCourseListItem &item : StageCourseList()) {
        auto *it = new QListWidgetItem(item.name, ListBox1);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(item.shown ? Qt::Checked : Qt::Unchecked);
    }
    ListGuard = guard;
}

QString TToolMap::SelectedCourseName() const
{
    const QListWidgetItem *item = ListBox1->currentItem();
    // The current item can be unselected, for instance after clearSelection, and then the result
    // is empty as if there were no course.
    return item && item->isSelected() ? item->text() : QString();
}

QString TToolMap::CourseNameAt(int n) const
{
    // n counts from 1. A number outside the list gives a null item and so an empty name.
    const QListWidgetItem *item = ListBox1->item(n - 1);
    return item ? item->text() : QString();
}

bool TToolMap::CourseTickedOrSelected(qint32 courseRecord) const
{
    for (int i = 0; i < ListBox1->count(); ++i) {
        const QListWidgetItem *item = ListBox1->item(i);
        // The cheap test of tick and selection comes first, so the record lookup by name runs only
        // for rows that pass it.
        if ((item->checkState() == Qt::Checked || item->isSelected())
            && FindCourseByName(CurrentStage, item->text()) == courseRecord)
            return true;
    }
    return false;
}

void TToolMap::repaintMap()
{
    if (TMapForm *map = MapWindowForm())
        map->UpdateLayers(map->viewport()->rect());
}

void TToolMap::highlightSelectedCourse()
{
    // Makes the listed course the map's selection, repaints just its rectangle widened by 4 on
    // each side, and shows its figures. The figures need only the record, so they are updated even
    // when no map window is open.
    const qint32 r = FindCourseByName(CurrentStage, SelectedCourseName());
    if (r <= 0)
        return;
    if (TMapForm *map = MapWindowForm()) {
        map->Deselect();
        map->SetSelection(3, r, 0, 0, 0, 0, r);
        map->UpdateLayers(map->CourseRect(r).adjusted(-4, -4, 4, 4));
    }
    if (LoadRecordInPlace(rkCourse, r))
        ShowCourseInfo(CourseBuf);
}

void TToolMap::ListBoxClick()
{
    if (!ListGuard)
        return;
    if (TMapForm *map = MapWindowForm())
        map->UpdateCommentVisibility();
    highlightSelectedCourse();
}

void TToolMap::ListBoxClickCheck(int row)
{
    if (!ListGuard || row < 0 || row >= ListBox1->count())
        return;
    QListWidgetItem *item = ListBox1->item(row);
    const qint32 r = FindCourseByName(CurrentStage, item->text());
    if (r > 0 && LoadRecordInPlace(rkCourse, r)) {
        // The flag is flipped, not copied from the tick, so each call has to stand for one real
        // change by the user. The record is loaded first because CourseBuf is shared and is
        // written back whole.
        CourseBuf[C::ShownInList] = CourseBuf[C::ShownInList] ? 0 : 1;
        WriteRecordInPlace(rkCourse);
    }
    if (TMapForm *map = MapWindowForm())
        map->UpdateCommentVisibility();
    if (item->checkState() == Qt::Checked) {
        // The guard is off while the row is made current, so the list's signals do not start the
        // handlers again.
        ListGuard = false;
        ListBox1->setCurrentItem(item);
        ListGuard = true;
        highlightSelectedCourse();
    } else {
        // Unticking highlights nothing, so the whole visible map is redrawn to reflect the change.
        repaintMap();
    }
}

// how: 0 clear, 1 set, 2 invert.
void TToolMap::markAll(int how)
{
    // With the guard left on, each setCheckState below would reach ListBoxClickCheck and flip back
    // the flag just written.
    ListGuard = false;
    for (int n = 0; n < ListBox1->count(); ++n) {
        QListWidgetItem *item = ListBox1->item(n);
        const qint32 r = FindCourseByName(CurrentStage, item->text());
        if (r > 0 && LoadRecordInPlace(rkCourse, r)) {
            const quint8 was = CourseBuf[C::ShownInList] ? 1 : 0;
            const quint8 now = how == 2 ? quint8(1 - was) : quint8(how);
            // Setting or clearing writes only the records that change: a course already shown is
            // left alone by "Select all". Inverting changes each record, 0 to 1 and 1 to 0.
            if (now != was || how == 2) {
                CourseBuf[C::ShownInList] = now;
                WriteRecordInPlace(rkCourse);
            }
        }
        const bool ticked = item->checkState() == Qt::Checked;
        item->setCheckState((how == 2 ? !ticked : how == 1) ? Qt::Checked : Qt::Unchecked);
    }
    ListGuard = true;
    // One repaint after the loop serves all the rows.
    repaintMap();
}

void TToolMap::ShowCurrentCourseInfo()
{
    if (ListBox1->count() == 0)
        return;
    // Refreshes the figures only; unlike highlightSelectedCourse it leaves the map and its
    // selection as they are.
    const qint32 r = FindCourseByName(CurrentStage, SelectedCourseName());
    if (r > 0 && LoadRecordInPlace(rkCourse, r))
        ShowCourseInfo(CourseBuf);
}

void TToolMap::SelectCourseByName(const QString &name)
{
    // Trailing blanks are ignored on both sides. A match is selected and highlighted on the map;
    // without one the present selection stays.
    const QString wanted = TrimRightSpaces(name);
    for (int i = 0; i < ListBox1->count(); ++i) {
        if (TrimRightSpaces(ListBox1->item(i)->text()) == wanted) {
            ListGuard = false;
            ListBox1->setCurrentRow(i);
            ListBox1->item(i)->setSelected(true);
            ListGuard = true;
            highlightSelectedCourse();
            return;
        }
    }
}

void TToolMap::SelectCourseQuietly(const QString &name)
{
    // Changes only the list, not the map or the figures. The old selection is cleared first, so an
    // empty or unknown name leaves no course selected. The guard ends up true whatever it was
    // before, so a caller that needs it off has to switch it off again.
    ListGuard = false;
    const QString wanted = TrimRightSpaces(name);
    ListBox1->clearSelection();
    ListBox1->setCurrentRow(-1);
    if (!wanted.isEmpty())
        for (int i = 0; i < ListBox1->count(); ++i)
            if (TrimRightSpaces(ListBox1->item(i)->text()) == wanted) {
                ListBox1->setCurrentRow(i);
                ListBox1->item(i)->setSelected(true);
                break;
            }
    ListGuard = true;
}

void TToolMap::ShowCourseInfo(const quint8 *course)
{
    // All figures are worked out before a widget is touched. CheckBoxGuard is off during the
    // filling, so LockClick would return without writing the lock to a record.
    const TCourseFigures f = CourseFigures(course);
    CheckBoxGuard = false;
    meLegs->setText(f.legs);
    edLength->setText(f.length);
    edClimb->setText(f.climb);
    edProc->setText(f.proc);
    edControls->setText(f.controls);
    edLength1->setText(f.length1);
    edClimb1->setText(f.climb1);
    EdProc1->setText(f.proc1);
    edControls1->setText(f.controls1);
    for (QLineEdit *second : {edLength1, edClimb1, EdProc1, edControls1})
        second->setVisible(f.relay);
    chbLock->setChecked(f.locked);
    edMRoute->setText(f.markedRoute);
    edExchanges->setText(f.exchanges);
    edBranching->setText(f.branching);
    lbBranching->setText(f.branchingLabel);
    edVariant->setText(f.variants);
    CheckBoxGuard = true;
}

// --- course buttons

void TToolMap::CourseAddClick()
{
    // The start and finish named in the messages are looked up as controls 1 and 21 of the current
    // stage. Both have to exist before the user is asked for a name.
    if (!LoadControl(CurrentStage, 1)) {
        MyMessageDlg(QString(), lang("Start č.1 nanalezen", "Start no.1 not found"), mtWarning, mbOK);
        return;
    }
    if (!LoadControl(CurrentStage, 21)) {
        MyMessageDlg(QString(), lang("Cíl č.1 nanalezen", "Finish no.1 not found"), mtWarning, mbOK);
        return;
    }
    QString name;
    // A name of blanks is no name: the course key drops trailing blanks.
    if (!MyInputQuery(lang("Zadej novou trať", "Enter new course"), lang("Jméno", "Name"), name)
        || name.trimmed().isEmpty())
        return;
    if (!AddCourse(name))
        return;
    // The list is rebuilt first, because SelectCourseByName can only find a course that already
    // has a row.
    FillCourseList();
    SelectCourseByName(name);
}

void TToolMap::CourseCopyClick()
{
    // The name is read once and then used for the prompt and as the source of the copy, so both
    // refer to the same course.
    const QString selected = SelectedCourseName();
    if (selected.isEmpty()) {
        MyMessageDlg(QString(), lang("Není vybrána žádná trať", "No course selected"), mtWarning, mbOK);
        return;
    }
    QString name;
    if (!MyInputQuery(lang("Kopírovat trať %s", "Copy course %s.").replace(QStringLiteral("%s"), selected), QString(), name)
        || name.trimmed().isEmpty())
        return;
    if (!CopyCourse(selected, name))
        return;
    FillCourseList();
    SelectCourseByName(name);
}

void TToolMap::SetMarkedRoute(quint16 lineNumber)
{
    const qint32 r = FindRecord(rkCourse, CourseKey(CurrentStage, TrimRightSpaces(SelectedCourseName())));
    // Nothing is written unless a course is selected and its record loads. Loading it first means
    // that only the marked route changes when the buffer is written back.
    if (r <= 0 || SelectedCourseName().isEmpty() || !LoadRecordInPlace(rkCourse, r))
        return;
    SetU16(CourseBuf, C::MarkedRoute, lineNumber);
    WriteRecordInPlace(rkCourse);
}

void TToolMap::MarkedRouteClick()
{
    TMapForm *map = MapWindowForm();
    const qint32 kind = map ? map->SelKind : 0;
    if (kind != 7 && kind != 0) {
        MyMessageDlg(QString(), lang("Nejprve vyber linii", "You have to select marked route first"), mtWarning, mbOK);
        return;
    }
    const quint16 line = kind == 7 && map ? quint16(map->SelNumber) : 0;
    SetMarkedRoute(line);
    edMRoute->setText(QString::number(line));
}

bool TToolMap::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edMRoute && event->type() == QEvent::MouseButtonPress)
        MarkedRouteClick();
    // The press is passed on as usual, so the field still handles it after MarkedRouteClick.
    return TKWMForm::eventFilter(watched, event);
}

bool TToolMap::IsCourseLocked(bool showMessage)
{
    // The answer comes from the check box, which ShowCourseInfo fills, and so concerns the course
    // shown last, not a record read afresh.
    const bool locked = chbLock->isChecked();
    if (locked && showMessage)
        MyMessageDlg(QString(), lang("Trať je zamčena.", "The course is locked."), mtInformation, mbOK);
    return locked;
}

void TToolMap::LockClick()
{
    if (!CheckBoxGuard)
        return;
    // The lock goes into the record of the selected course; with none selected the click changes
    // no record.
    const qint32 r = FindCourseByName(CurrentStage, SelectedCourseName());
    if (SelectedCourseName().isEmpty() || r <= 0 || !LoadRecordInPlace(rkCourse, r))
        return;
    CourseBuf[C::ToolBarLock] = chbLock->isChecked() ? 1 : 0;
    WriteRecordInPlace(rkCourse);
}

// --- check boxes and stages

void TToolMap::ControlsClick()
{
    if (!CheckBoxGuard)
        return;
    EventBuf[F::ShowAllControls] = chbControls->isChecked() ? 1 : 0;
    WriteEventSettings();
    // Codes can be switched only while the controls are shown. UpdateFromEvent applies the same
    // rule when it loads the boxes.
    chbCodes->setEnabled(chbControls->isChecked());
    if (TMapForm *map = MapWindowForm())
        map->UpdateCommentVisibility();
    repaintMap();
}

void TToolMap::CodesClick()
{
    if (!CheckBoxGuard)
        return;
    EventBuf[F::ShowCodes] = chbCodes->isChecked() ? 1 : 0;
    WriteEventSettings();
    repaintMap();
}

void TToolMap::StageTabChange(int index)
{
    if (!TabGuard || index < 0)
        return;
    const int stage = tcStages->tabText(index).toInt();
    // The tab has already changed when this runs. If the port is not set or refuses the stage, the
    // tab goes back to the current stage, with TabGuard off so that the return does not ask for a
    // stage again.
    const bool ok = MapsPorts.SelectStage && MapsPorts.SelectStage(stage);
    if (!ok) {
        TabGuard = false;
        tcStages->setCurrentIndex(stageIndex() - 1);
        TabGuard = true;
    }
}

void TToolMap::ToggleBackgroundStage(int n)
{
    QToolButton *b = StageButton(n);
    if (!b)
        return;
    if (StageCount() >= n) {
        // Stage n has bit n - 1, and the exclusive or flips that bit alone. With 5 stored, which
        // is stages 1 and 3, a click on 3 flips the bit of value 4 and leaves 1.
        SetU16(EventBuf, F::BackgroundStages, quint16(GetU16(EventBuf, F::BackgroundStages) ^ (1u << (n - 1))));
        WriteEventSettings();
        // For the current stage the setting is saved, but the map is not redrawn.
        if (n != CurrentStage)
            repaintMap();
    } else {
        // The click has already turned the checkable button, so for a stage the event does not
        // have it is turned back.
        b->setChecked(!b->isChecked());
    }
}

void TToolMap::UpdateFromEvent()
{
    // Brings the check boxes, the legs field, the tab and the stage buttons into line with
    // EventBuf and the current stage. Both guards are off only around their own widgets, so
    // nothing is written back and no stage change is requested.
    CheckBoxGuard = false;
    chbControls->setChecked(EventBuf[F::ShowAllControls] != 0);
    chbCodes->setChecked(EventBuf[F::ShowCodes] != 0);
    chbCodes->setEnabled(chbControls->isChecked());
    CheckBoxGuard = true;
    const bool relay = StageRelay(stageIndex());
    meLegs->setVisible(relay);
    lbLegs->setVisible(relay);
    TabGuard = false;
    tcStages->setCurrentIndex(stageIndex() - 1);
    TabGuard = true;
    const quint16 background = GetU16(EventBuf, F::BackgroundStages);
    for (int n = 1; n <= 10; ++n) {
        // Button 1 stays enabled whatever the stage count; the others need their stage to exist.
        m_stageButtons[n - 1]->setEnabled(n == 1 || StageCount() >= n);
        // The shift binds before the mask, so this reads bit n - 1: a stored 5 presses buttons 1
        // and 3. setChecked emits no clicked, so ToggleBackgroundStage is not run.
        m_stageButtons[n - 1]->setChecked(background >> (n - 1) & 1);
    }
}

} // namespace vesk
