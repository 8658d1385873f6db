/*
 * Shows small modal dialogs and turns what the user did into a plain return value. Each function
 * at the end creates its dialog on the stack with the active window as parent, fills its public
 * controls, runs exec() and reads the answer before the dialog is destroyed. Message and selection
 * dialogs are centred after they are filled, while the popup list is placed by the caller's
 * coordinates. All but the confirmation dialog build on TKWMForm, so their constructors end with
 * FormCreate.
 */
#include "foundation/ui/SmallDialogs.h"

#include "foundation/AppConfig.h"
#include "foundation/Identity.h"
#include "foundation/Lang.h"
#include "foundation/VeskConfig.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>

namespace vesk {

// --- dialogs

namespace {

QTextEdit *NewMemo(QWidget *parent)
{
    auto *memo = new QTextEdit(parent);
    memo->setObjectName(QStringLiteral("Memo1"));
    memo->setReadOnly(true);
    memo->setFrameShape(QFrame::NoFrame);
    // Leaves the viewport unpainted, so the memo looks like a label on the dialog's own background
    // while long text still wraps and scrolls.
    memo->viewport()->setAutoFillBackground(false);
    return memo;
}

// Alignment belongs to each paragraph and setPlainText replaces them all, so the text is set first
// and then the whole document is selected and aligned. Markup in the text is shown literally.
void SetCentredText(QTextEdit *memo, const QString &text)
{
    memo->setPlainText(text);
    QTextCursor c(memo->document());
    c.select(QTextCursor::Document);
    QTextBlockFormat f;
    f.setAlignment(Qt::AlignHCenter);
    c.mergeBlockFormat(f);
}

void CentreOnMainWindow(QWidget *dialog)
{
    // Without a parent the active window is used. That may be the dialog itself, in which case the
    // free area of its screen takes over.
    QWidget *main = dialog->parentWidget() ? dialog->parentWidget()->window() : QApplication::activeWindow();
    const QRect area = main && main != dialog ? main->frameGeometry()
                       : dialog->screen()   ? dialog->screen()->availableGeometry()
                                            : QRect();
    // With a main window of 800 x 600 at 100, 100 the centre is 499, 399, so a dialog of 299 x 93
    // goes to 350, 353. The dialog must have its final size before this.
    if (area.isValid())
        dialog->move(area.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}

} // namespace

TFInformDlg::TFInformDlg(QWidget *parent) : TKWMForm(parent)
{
    setObjectName(QStringLiteral("FInformDlg"));
    setWindowTitle(DesignedText("Upozornění", "Warning"));
    setFixedSize(299, 93);
    Memo1 = NewMemo(this);
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    chbText = new QCheckBox(DesignedText("Příště neozbrazovat", "Do not show next time"), this);
    chbText->setObjectName(QStringLiteral("chbText"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addWidget(Memo1, 1);
    auto *row = new QHBoxLayout;
    row->addWidget(chbText);
    row->addStretch();
    row->addWidget(btOK);
    layout->addLayout(row);
    // A plain button carries no modal result, so its click has to end the dialog here.
    connect(btOK, &QPushButton::clicked, this, [this] { done(mrOk); });
    // Must precede FormCreate, which reads it when it translates the texts.
    TranslateCaptions = true;
    FormCreate();
}

TFConfirmationDlg::TFConfirmationDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FConfirmationDlg"));
    setWindowTitle(ProductTitle);
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    resize(317, 131);
    Memo1 = NewMemo(this);
    btn1 = new QPushButton(this);
    btn2 = new QPushButton(this);
    btn3 = new QPushButton(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Memo1, 1);
    auto *row = new QHBoxLayout;
    // From left to right the row is btn3, btn2, btn1; the stretches between them keep the outer
    // two at the edges.
    row->addWidget(btn3);
    row->addStretch();
    row->addWidget(btn2);
    row->addStretch();
    row->addWidget(btn1);
    layout->addLayout(row);
    // A button appears only once SetButton has given it a caption and an answer.
    for (QPushButton *b : {btn1, btn2, btn3})
        b->hide();
}

void TFConfirmationDlg::SetButton(QPushButton *button, const QString &caption, int result)
{
    button->setText(caption);
    // Drops the earlier connection, so a button given a new meaning does not also send its old
    // answer.
    disconnect(button, &QPushButton::clicked, nullptr, nullptr);
    connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    button->show();
}

void TFConfirmationDlg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHtmlHelp(HelpFile, 0, HelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}

// QDialog sends both Esc and the window's close button through here. A box that offers just Yes
// and No can therefore still return mrCancel, and callers must allow for it.
void TFConfirmationDlg::reject()
{
    // Closing the window answers as Cancel does.
    done(mrCancel);
}

TFSelectListDlg::TFSelectListDlg(QWidget *parent) : TKWMForm(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("FSelectListDlg"));
    resize(314, 221);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    // Column-aligned texts must line up.
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::Monospace);
    fixed.setFixedPitch(true);
    ListBox1->setFont(fixed);
    // The kind makes the button the default one and ends the dialog with mrOk, so no connection is
    // needed for it.
    BitBtn1 = new TBitBtn(bkOK, this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ListBox1, 1);
    layout->addWidget(BitBtn1, 0, Qt::AlignHCenter);
    // A double click goes through the button and so ends the dialog in the same way as OK.
    connect(ListBox1, &QListWidget::itemDoubleClicked, BitBtn1, &QPushButton::click);
    FormCreate();
}

TFGridCombo::TFGridCombo(QWidget *parent) : TKWMForm(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("FGridCombo"));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setFrameShape(QFrame::NoFrame);
    ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListBox1->setMinimumSize(1, 1);
    auto *layout = new QVBoxLayout(this);
    // The list is exactly as high as its items.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ListBox1);
    connect(ListBox1, &QListWidget::itemClicked, this, [this] { done(mrOk); });
    FormCreate();
}

// The result tells whether the box was ticked, however the dialog was closed.
bool ShowInformationDlg(const QString &text)
{
    TFInformDlg dlg(QApplication::activeWindow());
    SetCentredText(dlg.Memo1, text);
    CentreOnMainWindow(&dlg);
    dlg.exec();
    return dlg.chbText->isChecked();
}

int ShowConfirmationDlg(const QString &caption, const QString &msg, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                        int helpCtx)
{
    TFConfirmationDlg dlg(QApplication::activeWindow());
    dlg.HelpContext = helpCtx;
    SetCentredText(dlg.Memo1, msg);
    // The later title wins: the constructor sets ProductTitle, a confirmation replaces it, and a
    // caption from the caller replaces both.
    if (dlgType == mtConfirmation)
        dlg.setWindowTitle(GetLangText(QStringLiteral("Potvrzení"), QStringLiteral("Confirmation")));
    if (!caption.isEmpty())
        dlg.setWindowTitle(caption);
    const QString yes = GetLangText(QStringLiteral("Ano"), QStringLiteral("Yes"));
    const QString no = GetLangText(QStringLiteral("_Ne"), QStringLiteral("No"));
    // The sets are compared whole, not bit by bit. With a set other than these two, all three
    // buttons stay hidden.
    if (buttons == (mbYes | mbNo | mbCancel)) {
        dlg.SetButton(dlg.btn3, yes, mrYes);
        dlg.SetButton(dlg.btn2, no, mrNo);
        dlg.SetButton(dlg.btn1, GetLangText(QStringLiteral("Storno"), QStringLiteral("Cancel")), mrCancel);
        // Enter must neither save nor drop anything unasked: Cancel is the default.
        dlg.btn1->setDefault(true);
        dlg.btn1->setFocus();
    } else if (buttons == (mbYes | mbNo)) {
        dlg.SetButton(dlg.btn2, yes, mrYes);
        dlg.SetButton(dlg.btn1, no, mrNo);
    }
    CentreOnMainWindow(&dlg);
    return dlg.exec();
}

// Returns the row from 0 on, or -1 when the dialog was not ended by OK or nothing was selected.
// The text is written only on success, so otherwise the caller's string stays as it was.
int SelectFromList(const QString &caption, const QStringList &list, int index, QString &text)
{
    TFSelectListDlg dlg(QApplication::activeWindow());
    dlg.setWindowTitle(caption);
    dlg.ListBox1->addItems(list);
    dlg.ListBox1->setCurrentRow(index);
    CentreOnMainWindow(&dlg);
    if (dlg.exec() == mrOk) {
        const int selected = dlg.ListBox1->currentRow();
        // The current row may be unselected, so both are checked. Testing for a negative row first
        // also keeps currentItem() from being used when it is null.
        if (selected < 0 || !dlg.ListBox1->currentItem()->isSelected())
            return -1;
        text = dlg.ListBox1->item(selected)->text();
        return selected;
    }
    dlg.ListBox1->clearSelection();
    return -1;
}

// Starts on the first entry. An empty result means that nothing was chosen, or that the chosen
// entry is itself empty.
QString SelectTextFromList(const QString &caption, const QStringList &list)
{
    QString text;
    SelectFromList(caption, list, 0, text);
    return text;
}

int SelectIndexFromList(const QString &caption, const QStringList &list, int index)
{
    QString text;
    return SelectFromList(caption, list, index, text);
}

// Rows count from 1 here, both in current and in the result, and 0 stands for none: current 0
// selects row -1, which is no row.
int ShowGridCombo(int x, int y, int width, int current, const QStringList &list)
{
    TFGridCombo dlg(QApplication::activeWindow());
    dlg.ListBox1->addItems(list);
    dlg.ListBox1->setCurrentRow(current - 1);
    const int itemHeight = list.isEmpty() ? 0 : dlg.ListBox1->sizeHintForRow(0);
    // Four items 17 pixels high give 4 x 18 = 72. The height of the first row is used for all of
    // them, and x and y are screen coordinates because a popup is a top-level window.
    dlg.setGeometry(x, y, width, int(list.size()) * (itemHeight + 1));
    dlg.exec();
    // The answer is the row that is current at the end, not the result of exec(), so a popup
    // closed without a click still returns its current row.
    return dlg.ListBox1->currentRow() + 1;
}

} // namespace vesk
