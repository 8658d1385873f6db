#pragma once
// The windows of course consulting: the comment form that edits one comment
// and adds an entry to its discussion, the list of all comments by urgency,
// and the label the map window shows over the map for each comment.
#include "foundation/ui/KWMForms.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace vesk {

class TComment;
class TMapForm;

class TCommentForm : public TKWMForm {
    Q_OBJECT
public:
    TCommentForm(QWidget *owner, TComment *comment);

    TComment *comment;
    // After OK: status, importance or note flag differ from the values at creation.
    bool Changed = false;
    bool HasSuggestedPath = false;

    QLineEdit *edSubject;
    QCheckBox *chxNote;
    QPlainTextEdit *memComment;
    QCheckBox *cbxTransparent;
    QPlainTextEdit *memHistory;
    QComboBox *cmxStatus;
    QComboBox *cmxImportance;
    QComboBox *cmxFrom;
    QComboBox *cmxTo;
    QPushButton *btOK;
    QPushButton *btSuggest;
    QPushButton *btnCancel;

    void UpdateButtons();
    void ApplyChanges();
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fromChanged(int index);
    void toChanged(int index);
    void suggest();

    quint8 m_savedStatus = 0;
    quint8 m_savedImportance = 0;
    bool m_savedNote = false;
    int m_savedFrom = -1;
    int m_savedTo = -1;
    bool m_guard = false;
};

// The form for the comment of that Id (null when there is none); the caller
// shows it and frees it.
TCommentForm *CreateCommentForm(QWidget *owner, qint32 commentId);

class TCommentListForm : public TKWMForm {
    Q_OBJECT
public:
    explicit TCommentListForm(QWidget *parent = nullptr);
    ~TCommentListForm() override;

    QLabel *lbUnresolved;
    QTableWidget *sgComments;

    void FillGrid();
    // The comment of a grid row (from 1), or null.
    TComment *RowComment(int row) const;

private:
    void rowSelected();
    void rowDoubleClicked(int row);
};

extern QPointer<TCommentListForm> CommentListForm;
void ShowCommentList();
void RefreshCommentList();

class TCommentViewControl : public QWidget {
    Q_OBJECT
public:
    TCommentViewControl(TMapForm *map, TComment *comment);

    // The comment shown, looked up by its Id: an event closed or read anew
    // replaces the comments while the label still lives. Null when gone.
    TComment *ioComment() const;
    qint32 CommentId = 0;
    bool Collapsed = false;

    // Sizes the label for the zoom and puts its lower-left corner at its
    // LabelLocation, which an unplaced comment takes beside (x, y) first.
    void PlaceLabel(double x, double y, double zoom);
    void Expand();
    void Collapse();
    void UpdateHint();
    // Width and height in pixels at a zoom.
    static QSize LabelSize(double zoom, bool collapsed);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void setWidthFor(double zoom);
    void openForm();
    void endDrag(const QPoint &pos);

    TMapForm *m_map;
    QPoint m_pressPoint;
    QPoint m_lastFrame{-1, -1};
    bool m_dragArmed = true;
    bool m_clickAllowed = true;
    bool m_moved = false;
    bool m_pressed = false;
};

} // namespace vesk
