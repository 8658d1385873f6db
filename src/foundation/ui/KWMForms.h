#pragma once
// The base form of nearly every window: texts in the current language (the
// windows are designed with Czech texts, which are the keys of the translation
// table), remembered placement, remembered column widths of its editing grids,
// and its help page.
#include <QDialog>
#include <QGroupBox>
#include <QPushButton>
#include <QStringList>

class QButtonGroup;
class QScrollArea;

namespace vesk {


// A component's tag, kept as the dynamic property "tag".
int ComponentTag(const QObject *component);
void SetComponentTag(QObject *component, int tag);
// Components with this tag keep their designed texts.
constexpr int NoTranslateTag = 99991;

enum TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };

// A push button of a kind: the kind gives its caption, its modal result (a
// click ends the dialog with it), Close closes the window, Help opens help.
class TBitBtn : public QPushButton {
    Q_OBJECT
public:
    explicit TBitBtn(TBitBtnKind kind, QWidget *parent = nullptr);
    TBitBtnKind Kind() const { return m_kind; }
    void SetKind(TBitBtnKind kind);
    // 0 for none.
    int ModalResult = 0;
    // "OK", "Storno"/"Cancel", ... for the kinds that have a caption, else "".
    static QString KindCaption(TBitBtnKind kind);

private:
    void onClicked();
    TBitBtnKind m_kind = bkCustom;
};

// A group box of radio buttons made from a list of item texts.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TRadioGroup(QWidget *parent = nullptr);
    QStringList Items() const;
    void SetItems(const QStringList &items);
    // Renames one item; the selection is kept.
    void SetItemText(int index, const QString &text);
    // -1 when none is selected.
    int ItemIndex() const;
    void SetItemIndex(int index);

signals:
    void ItemClicked(int index);

private:
    QButtonGroup *m_group;
};

// Translates the window's font, caption and the texts of its components.
// Usable for any window; TKWMForm calls it from FormCreate.
void TranslateWindow(QWidget *form, bool translateCaptions);

class TKWMForm : public QDialog {
    Q_OBJECT
public:
    explicit TKWMForm(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    bool RememberPosition = false;
    bool TranslateCaptions = false;
    int HelpContext = 0;

    // A subclass builds its controls, sets the two fields above and then
    // calls FormCreate.
    void FormCreate();
    void FormShow();
    void FormHide();
    void FormClose();
    void FormHelp(int command, int helpContext);
    void TranslateForm();

    // The registry key of the window: its object name, else its class name
    // without the leading "T".
    QString FormName() const;

    // Every TMyEditGrid owned by component, children first: mode 1 loads and
    // mode 2 saves its column widths, keyed by the grid's class name.
    static void LoadSaveGridWidths(QObject *component, int mode);

    void done(int result) override;
    void setVisible(bool visible) override;

    // A laid-out window larger than the free area of its screen shows its
    // contents in a scroll area and is made to fit; true when it did so.
    // The first show does it with the screen's free area.
    bool FitIntoArea(const QRect &available);
    // The scroll area FitIntoArea made, or null.
    QScrollArea *FormScrollArea() const { return m_scrollArea; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_created = false;
    bool m_inClose = false;
    QScrollArea *m_scrollArea = nullptr;
};

} // namespace vesk
