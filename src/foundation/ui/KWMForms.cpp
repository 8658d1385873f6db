/*
 * Gives windows a common behaviour: texts in the current language, a remembered position,
 * remembered grid column widths and a help page on F1. A subclass builds its controls first and
 * calls FormCreate last, because translation walks the children that exist at that moment. From
 * then on Qt events drive the rest: showing and hiding load and save the grid widths, while
 * closing, by event or by done(), saves the position. Before a show, a window too large for its
 * screen has its layout moved into a scroll area.
 */
#include "foundation/ui/KWMForms.h"

#include "foundation/AppConfig.h"
#include "foundation/ui/EditGrid.h"
#include "foundation/Lang.h"
#include "foundation/VeskConfig.h"
#include "foundation/ui/SubWin.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHideEvent>
#include <QShowEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vesk {



// An object without the property yields 0, because an invalid QVariant converts to 0. An untagged
// component therefore reads the same as one tagged 0.
int ComponentTag(const QObject *component)
{
    return component->property("tag").toInt();
}

void SetComponentTag(QObject *component, int tag)
{
    component->setProperty("tag", tag);
}

// --- TBitBtn

TBitBtn::TBitBtn(TBitBtnKind kind, QWidget *parent) : QPushButton(parent)
{
    SetKind(kind);
    // Connected in the constructor, so onClicked runs before slots attached to the button later:
    // with a modal result, the dialog has already been ended when they run.
    connect(this, &QPushButton::clicked, this, &TBitBtn::onClicked);
}

QString TBitBtn::KindCaption(TBitBtnKind kind)
{
    switch (kind) {
    case bkOK: return GetLangText(QStringLiteral("OK"), QStringLiteral("OK"));
    case bkCancel: return GetLangText(QStringLiteral("Storno"), QStringLiteral("Cancel"));
    case bkHelp: return GetLangText(QStringLiteral("Nápověda"), QStringLiteral("Help"));
    case bkClose: return GetLangText(QStringLiteral("Zavřít"), QStringLiteral("Close"));
    case bkYes: return GetLangText(QStringLiteral("Ano"), QStringLiteral("Yes"));
    case bkNo: return GetLangText(QStringLiteral("Ne"), QStringLiteral("No"));
    default: return QString();
    }
}

void TBitBtn::SetKind(TBitBtnKind kind)
{
    m_kind = kind;
    // Indexed by the enum value, so the entries must stay in the order of TBitBtnKind: bkNo is 5
    // and results[5] is mrNo. Help and Close carry mrNone because onClicked handles them by kind.
    static const int results[] = {mrNone, mrOk, mrCancel, mrNone, mrYes, mrNo, mrNone, mrAbort, mrRetry, mrIgnore, mrAll};
    ModalResult = results[kind];
    setDefault(kind == bkOK || kind == bkYes);
    // Custom, Abort, Retry, Ignore and All have no caption of their own, so the button keeps the
    // text it has.
    const QString caption = KindCaption(kind);
    if (!caption.isEmpty())
        setText(caption);
}

// The kind is tested before ModalResult, so a result set by hand on a Close or Help button has no
// effect. On a custom button it does: any value but mrNone ends the dialog.
void TBitBtn::onClicked()
{
    QWidget *w = window();
    if (m_kind == bkClose) {
        w->close();
    } else if (m_kind == bkHelp) {
        if (auto *form = qobject_cast<TKWMForm *>(w))
            form->FormHelp(0, form->HelpContext);
    } else if (ModalResult != mrNone) {
        if (auto *dlg = qobject_cast<QDialog *>(w))
            dlg->done(ModalResult);
    }
}

// --- TRadioGroup

TRadioGroup::TRadioGroup(QWidget *parent) : QGroupBox(parent), m_group(new QButtonGroup(this))
{
    setLayout(new QVBoxLayout);
    // idClicked comes from clicks and not from setChecked, so SetItemIndex does not raise
    // ItemClicked.
    connect(m_group, &QButtonGroup::idClicked, this, &TRadioGroup::ItemClicked);
}

QStringList TRadioGroup::Items() const
{
    QStringList items;
    for (QAbstractButton *b : m_group->buttons())
        items << b->text();
    return items;
}

void TRadioGroup::SetItems(const QStringList &items)
{
    for (QAbstractButton *b : m_group->buttons()) {
        m_group->removeButton(b);
        delete b;
    }
    // The id of a button is its index in the list, which lets ItemIndex return checkedId()
    // directly. The new buttons start unchecked, so ItemIndex gives -1 until one is selected.
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], this);
        m_group->addButton(b, i);
        layout()->addWidget(b);
    }
}

void TRadioGroup::SetItemText(int index, const QString &text)
{
    if (QAbstractButton *b = m_group->button(index))
        b->setText(text);
}

int TRadioGroup::ItemIndex() const
{
    return m_group->checkedId();
}

// An index without a button clears the selection: with three items both -1 and 5 do so.
void TRadioGroup::SetItemIndex(int index)
{
    if (QAbstractButton *b = m_group->button(index)) {
        b->setChecked(true);
    } else if (QAbstractButton *checked = m_group->checkedButton()) {
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for
        // the moment.
        m_group->setExclusive(false);
        checked->setChecked(false);
        m_group->setExclusive(true);
    }
}

// --- translation

namespace {

QString Tr(const QString &designed)
{
    // Only a text with a letter is a key of the table: an empty one or a
    // value the window shows ("0", "000.00") is no text of a language.
    if (std::none_of(designed.cbegin(), designed.cend(), [](QChar c) { return c.isLetter(); }))
        return designed;
    // The text shown now is the key, so a control must still hold its designed text when it gets
    // here.
    return GetLangText(designed, QString());
}

// The order of the tests matters. A TRadioGroup is also a QGroupBox and a QRadioButton is also a
// QAbstractButton, so the special class comes first. Each branch returns, and the tab sheet test
// at the end sees only what no earlier branch took.
void TranslateComponent(QObject *c)
{
    if (auto *rg = qobject_cast<TRadioGroup *>(c)) {
        rg->setTitle(Tr(rg->title()));
        // The radio buttons of the group turn up again as components of the window and are passed
        // over below; otherwise each item would be looked up twice.
        const QStringList items = rg->Items();
        for (int i = 0; i < items.size(); ++i)
            rg->SetItemText(i, Tr(items[i]));
        return;
    }
    if (qobject_cast<QRadioButton *>(c))
        return; // items of a radio group, or a control its window translates
    if (auto *b = qobject_cast<QAbstractButton *>(c)) {
        if (qobject_cast<QPushButton *>(c) || qobject_cast<QToolButton *>(c) || qobject_cast<QCheckBox *>(c)) {
            b->setText(Tr(b->text()));
            b->setToolTip(Tr(b->toolTip()));
        }
        return;
    }
    if (auto *l = qobject_cast<QLabel *>(c)) {
        l->setText(Tr(l->text()));
        l->setToolTip(Tr(l->toolTip()));
        return;
    }
    if (auto *g = qobject_cast<QGroupBox *>(c)) {
        g->setTitle(Tr(g->title()));
        g->setToolTip(Tr(g->toolTip()));
        return;
    }
    if (auto *cb = qobject_cast<QComboBox *>(c)) {
        // The items only: an editable box keeps the text it shows.
        const QString shown = cb->currentText();
        // Renaming the current item also rewrites the edit line of an editable box, hence the
        // saved text is put back after the loop.
        for (int i = 0; i < cb->count(); ++i)
            cb->setItemText(i, Tr(cb->itemText(i)));
        if (cb->isEditable())
            cb->setEditText(shown);
        return;
    }
    // A tab sheet: a page of a tab widget.
    if (auto *page = qobject_cast<QWidget *>(c)) {
        // QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is the
        // grandparent of a page. For other widgets the index stays -1.
        auto *stack = qobject_cast<QStackedWidget *>(page->parentWidget());
        auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
        const int i = tabs ? tabs->indexOf(page) : -1;
        if (i >= 0) {
            tabs->setTabText(i, Tr(tabs->tabText(i)));
            tabs->setTabToolTip(i, Tr(tabs->tabToolTip(i)));
        }
    }
}

} // namespace

void TranslateWindow(QWidget *form, bool translateCaptions)
{
    // Qt fonts carry every script, so the character set of the settings
    // (204 for language 8) needs nothing more here.
    form->setFont(AppConfig.FontScreen.toQFont());
    if (translateCaptions)
        form->setWindowTitle(Tr(form->windowTitle()));
    // The search is recursive and a snapshot: controls created after this call keep their designed
    // texts.
    const QList<QObject *> components = form->findChildren<QObject *>();
    for (QObject *c : components) {
        auto *bb = qobject_cast<TBitBtn *>(c);
        const QString kindCaption = bb ? TBitBtn::KindCaption(bb->Kind()) : QString();
        // Done before the test below, so the caption of a button kind follows the language even
        // with translateCaptions off or NoTranslateTag set.
        if (!kindCaption.isEmpty())
            bb->setText(kindCaption);
        if (!translateCaptions || ComponentTag(c) == NoTranslateTag)
            continue;
        // A button of a kind has its caption in the current language already:
        // only its hint is a designed text.
        if (!kindCaption.isEmpty())
            bb->setToolTip(Tr(bb->toolTip()));
        else
            TranslateComponent(c);
    }
}

// --- TKWMForm

TKWMForm::TKWMForm(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

// RememberPosition, TranslateCaptions and the object name must be set before this call, which
// reads all three. Setting m_created lets hideEvent save the grid widths.
void TKWMForm::FormCreate()
{
    TranslateForm();
    m_created = true;
    if (RememberPosition)
        LoadWindowPosition(FormName(), this);
}

void TKWMForm::TranslateForm()
{
    TranslateWindow(this, TranslateCaptions);
}

QString TKWMForm::FormName() const
{
    if (!objectName().isEmpty())
        return objectName();
    QString name = QString::fromLatin1(metaObject()->className());
    // "vesk::TKWMForm" becomes "TKWMForm" here and "KWMForm" below. Without a colon lastIndexOf
    // gives -1, and mid(0) keeps the whole name.
    name = name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
    if (name.startsWith(QLatin1Char('T')))
        name.remove(0, 1);
    return name;
}

void TKWMForm::FormShow()
{
    LoadSaveGridWidths(this, 1);
}

void TKWMForm::FormHide()
{
    LoadSaveGridWidths(this, 2);
}

void TKWMForm::FormClose()
{
    if (RememberPosition)
        SaveWindowPosition(FormName(), this);
}

void TKWMForm::FormHelp(int command, int helpContext)
{
    Q_UNUSED(command);
    ShowHtmlHelp(HelpFile, 0, helpContext);
}

void TKWMForm::LoadSaveGridWidths(QObject *component, int mode)
{
    // The walk covers the whole object tree, so grids nested in panels and tab pages are reached
    // too. A mode other than 1 or 2 changes nothing.
    for (QObject *child : component->children())
        LoadSaveGridWidths(child, mode);
    if (auto *grid = qobject_cast<TMyEditGrid *>(component)) {
        if (mode == 1)
            TMyEditGrid::LoadGridColumnWidths(grid, grid->GridClassName());
        else if (mode == 2)
            TMyEditGrid::SaveGridColumnWidths(grid, grid->GridClassName());
    }
}

void TKWMForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) // not when restored from the task bar
        FormShow();
}

void TKWMForm::hideEvent(QHideEvent *event)
{
    // The hide handler belongs to the created form only.
    if (m_created && !event->spontaneous())
        FormHide();
    QDialog::hideEvent(event);
}

void TKWMForm::closeEvent(QCloseEvent *event)
{
    // QDialog::closeEvent rejects a visible dialog, which comes back through done(). The flag
    // tells done() that the position is already saved.
    m_inClose = true;
    FormClose();
    QDialog::closeEvent(event);
    m_inClose = false;
}

void TKWMForm::done(int result)
{
    // Ending a dialog by a button closes it without a close event.
    if (!m_inClose && isVisible())
        FormClose();
    QDialog::done(result);
}

void TKWMForm::setVisible(bool visible)
{
    // Fitting precedes the base call, so the window appears in its final size. Once the contents
    // have been wrapped, later shows skip this.
    if (visible && !isVisible() && isWindow() && !m_scrollArea) {
        QScreen *shown = screen() ? screen() : QGuiApplication::primaryScreen();
        if (shown)
            FitIntoArea(shown->availableGeometry());
    }
    QDialog::setVisible(visible);
}

bool TKWMForm::FitIntoArea(const QRect &available)
{
    // Only a layout moves its widgets along safely; a window that places its
    // controls itself keeps them.
    QLayout *contents = layout();
    if (m_scrollArea || !contents || !isWindow())
        return false;
    // Brings the size hints up to date before they are measured.
    contents->activate();
    // A size set explicitly counts, otherwise the layout's hint does; neither may fall below the
    // minimum sizes.
    QSize need = testAttribute(Qt::WA_Resized) ? size() : sizeHint();
    need = need.expandedTo(minimumSizeHint()).expandedTo(minimumSize());
    // The frame is not known before the first show: room for a title bar.
    QSize frame = frameGeometry().size() - size();
    if (frame.width() <= 0 || frame.height() <= 0)
        frame = QSize(8, 32);
    // With a free area of 1024 x 768 and the assumed frame of 8 x 32, the room is 1016 x 736.
    const QSize room = available.size() - frame;
    if (need.width() <= room.width() && need.height() <= room.height())
        return false;

    // Moving the widgets takes the focus from them: it goes back after.
    QPointer<QWidget> focused = focusWidget();
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("FormContents"));
    // This also leaves the form without a layout, which the new outer layout below needs: a widget
    // can have only one.
    inner->setLayout(contents); // takes the layout and its widgets
    // The scroll area resizes its contents to the view. This minimum stops it from squeezing them,
    // so scroll bars appear instead.
    inner->setMinimumSize(need);
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("FormScrollArea"));
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setWidget(inner);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scrollArea);
    m_scrollArea->show();
    if (focused)
        focused->setFocus();

    // The bar of one direction takes room from the other.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2;
    // Say the room is 1016 x 736, bar is 18 and 1010 x 900 is needed. The window is tall, and 1010
    // + 18 exceeds 1016, so it counts as wide too and is fitted to 1016 x 736.
    const bool tall = need.height() > room.height();
    const bool wide = need.width() + (tall ? bar : 0) > room.width();
    const QSize fitted(qMin(need.width() + (tall ? bar : 0), room.width()),
                       qMin(need.height() + (wide ? bar : 0), room.height()));
    // A fixed or minimum size set by the form would make the resize stop short of the fitted size.
    setMinimumSize(QSize(0, 0));
    setMaximumSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    resize(fitted);
    // A placed window is kept inside the free area (the title bar stays
    // reachable); an unplaced one is centred within it by the dialog.
    if (!testAttribute(Qt::WA_Moved))
        return true;
    // pos() includes the frame, so the frame is added to the size. Bottom and right are corrected
    // first, left and top last, so the upper left corner wins.
    QRect placed(pos(), fitted + frame);
    if (placed.bottom() > available.bottom())
        placed.moveBottom(available.bottom());
    if (placed.right() > available.right())
        placed.moveRight(available.right());
    move(qMax(placed.left(), available.left()), qMax(placed.top(), available.top()));
    return true;
}

void TKWMForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        FormHelp(0, HelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace vesk
