/*
 * Lets the user edit a map comment in a form, browse the comments in a list and move or fold their
 * labels over the map. The form copies the comment into its fields when built, and ApplyChanges
 * writes them back on OK or on a suggestion. The list and the labels keep just an Id and look the
 * comment up at each use, while the form holds a bare pointer. The global MapEditMode links the
 * windows to the map: 13 while a label is pressed or dragged, 2 afterwards, 12 or 8 after a
 * suggestion. Loading the course of a leg overwrites the shared CourseBuf and CurrentCourse.
 */
#include "maps/ui/CommentWindows.h"

#include "courses/CurrentCourse.h"
#include "courses/Kontroly.h"
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/EventCourseDrawingFields.h"
#include "datastore/fields/LineFields.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "maps/MapComments.h"
#include "maps/MapTools.h"
#include "maps/MapUnits.h"
#include "maps/ui/MapForm.h"
#include "maps/MapsPorts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

namespace vesk {

// Becomes null by itself when the list is deleted on closing, so ShowCommentList knows to build a
// new one.
QPointer<TCommentListForm> CommentListForm;

namespace {

QString lang(const char *czech, const char *english)
{
    return GetLangText(QString::fromUtf8(czech), QString::fromUtf8(english));
}

// Designed in Czech; the base form puts the text of the user's language.
QLabel *label(const char *czech, const char *english, QWidget *parent)
{
    return new QLabel(DesignedText(czech, english), parent);
}

// The course of a leg comment in the current-course buffer; false when it
// does not load.
bool loadLegCourse(qint32 courseId)
{
    // The deleted check looks at the record just loaded, so it has to come last.
    if (courseId <= 0 || !LoadRecord(rkCourse, courseId) || IsRecordDeleted(rkCourse))
        return false;
    // Reads the CourseBuf that LoadRecord has filled. With Legs at 3 the course loads as a relay
    // (first argument 1, fifth 0), with Legs at 1 the other way round.
    const bool relay = CourseBuf[CourseField::Legs] > 1;
    LoadCourseById(relay ? 1 : 0, true, courseId, 0, relay ? 0 : 1, 0, 1, false);
    return true;
}

} // namespace

// --- the comment form

TCommentForm::TCommentForm(QWidget *owner, TComment *c) : TKWMForm(owner), comment(c)
{
    setObjectName(QStringLiteral("CommentForm"));
    TranslateCaptions = true;
    edSubject = new QLineEdit(this);
    chxNote = new QCheckBox(DesignedText("Poznámka stavitele", "Course setter's note"), this);
    memComment = new QPlainTextEdit(this);
    cbxTransparent = new QCheckBox(DesignedText("Transparentní", "Transparent"), this);
    memHistory = new QPlainTextEdit(this);
    memHistory->setReadOnly(true);
    memHistory->setLineWrapMode(QPlainTextEdit::NoWrap);
    cmxStatus = new QComboBox(this);
    cmxImportance = new QComboBox(this);
    cmxFrom = new QComboBox(this);
    cmxTo = new QComboBox(this);
    // ApplyChanges turns the shown status text back into a status, so the items must stay exactly
    // as they were filled in.
    for (QComboBox *list : {cmxStatus, cmxImportance, cmxFrom, cmxTo})
        SetComponentTag(list, NoTranslateTag);
    btOK = new TBitBtn(bkOK, this);
    btSuggest = new QPushButton(this);
    btSuggest->setDefault(true);
    // Its caption changes with the comment, always in the user's language.
    SetComponentTag(btSuggest, NoTranslateTag);
    btnCancel = new TBitBtn(bkCancel, this);
    for (auto [widget, name] : {std::pair<QObject *, const char *>{edSubject, "edSubject"}, {chxNote, "chxNote"},
                                {memComment, "memComment"}, {cbxTransparent, "cbxTransparent"},
                                {memHistory, "memHistory"}, {cmxStatus, "cmxStatus"}, {cmxImportance, "cmxImportance"},
                                {cmxFrom, "cmxFrom"}, {cmxTo, "cmxTo"}, {btOK, "btOK"}, {btSuggest, "btSuggest"},
                                {btnCancel, "btnCancel"}})
        widget->setObjectName(QString::fromLatin1(name));

    auto *grid = new QGridLayout(this);
    grid->addWidget(label("Titulek", "Subject", this), 0, 0);
    grid->addWidget(edSubject, 0, 1, 1, 3);
    grid->addWidget(chxNote, 0, 4);
    QLabel *newEntry = label("Nový komentář (vepiš zde)", "New comment (write here)", this);
    QFont bold = newEntry->font();
    bold.setBold(true);
    newEntry->setFont(bold);
    grid->addWidget(newEntry, 1, 0, 1, 4);
    grid->addWidget(cbxTransparent, 1, 4);
    grid->addWidget(memComment, 2, 0, 1, 5);
    grid->addWidget(label("Historie", "History", this), 3, 0);
    grid->addWidget(memHistory, 4, 0, 1, 5);
    grid->addWidget(label("Status", "Status", this), 5, 0);
    grid->addWidget(cmxStatus, 5, 1);
    grid->addWidget(label("Důležitost", "Importance", this), 5, 2);
    grid->addWidget(cmxImportance, 5, 3);
    auto *legs = new QHBoxLayout;
    legs->addWidget(cmxFrom);
    legs->addWidget(cmxTo);
    grid->addLayout(legs, 5, 4);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btSuggest);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 6, 0, 1, 5);
    grid->setRowStretch(2, 1);
    grid->setRowStretch(4, 2);
    resize(586, 383);

    // 1.-3.
    btSuggest->setText(lang("Navrhnout místo", "Suggest location"));
    // ApplyChanges compares with these three values to set Changed, so they are taken before
    // anything can edit the comment.
    m_savedStatus = comment->Status;
    m_savedImportance = comment->Importance;
    m_savedNote = comment->NoteOnly;
    edSubject->setText(comment->Subject);
    // 4. Newest entry first.
    QStringList history;
    // Each entry gives three lines: date with author, text, and a blank line as separator.
    for (auto it = comment->Iterations.crbegin(); it != comment->Iterations.crend(); ++it)
        history << it->DateTime + QLatin1Char(' ') + it->Author + QLatin1Char(':') << it->Text << QString();
    memHistory->setPlainText(history.join(QLatin1Char('\n')));
    // 5.-6.
    m_guard = true;
    cmxStatus->addItems(FillCommentStatusList());
    // The list starts at csPending, which is row 0. A status ordered before it has no row and
    // leaves nothing selected, which ApplyChanges reads as csNew.
    cmxStatus->setCurrentIndex(comment->Status >= csPending ? comment->Status - csPending : -1);
    cmxImportance->addItems(FillCommentImportanceList());
    cmxImportance->setCurrentIndex(std::min<int>(comment->Importance, 2));
    chxNote->setChecked(comment->NoteOnly);
    cmxStatus->setEnabled(comment->Status != csWriting && comment->Status != csRemoved);
    // 7. A line that is the comment's suggested path, not a route choice.
    if (comment->Id > 0) {
        // Walks the line records until the first match; the count bounds the walk even if the
        // chain of records does not end. A comment with Id 0 is left out above, as it would match
        // lines whose comment field is zero.
        const qint32 count = RecordCount(rkLine);
        qint32 r = FirstRecord(rkLine);
        for (qint32 i = 0; i < count && r > 0 && !HasSuggestedPath; ++i, r = NextRecord(rkLine)) {
            ReadRecordInPlace(rkLine);
            HasSuggestedPath = !IsRecordDeleted(rkLine) && GetU16(LineBuf, LineField::CommentId) == comment->Id
                && LineBuf[LineField::RouteChoice] != 1;
        }
    }
    // 8.
    if (comment->ObjectType == cotLeg && loadLegCourse(comment->CourseId)) {
        // With Len 5 the from list offers 0 to 5 and the to list 1 to 6. The same row in both
        // lists therefore names two neighbouring positions, which fromChanged and toChanged rely
        // on.
        const int n = CurrentCourse.Len;
        for (int i = 0; i <= n; ++i)
            cmxFrom->addItem(QString::number(i));
        for (int i = 1; i <= n + 1; ++i)
            cmxTo->addItem(QString::number(i));
        // A from outside the course leaves the list unselected, whereas a to past the end is cut
        // to the last row: with Len 5, a CoursePartTo of 9 becomes 6, row 5.
        cmxFrom->setCurrentIndex(comment->CoursePart >= 0 && comment->CoursePart <= n ? comment->CoursePart : -1);
        const int to = std::min(comment->CoursePartTo, n + 1);
        cmxTo->setCurrentIndex(to >= 1 ? to - 1 : -1);
    }
    // Taken after the lists are filled, so that ApplyChanges sees a difference just when the user
    // picked another row.
    m_savedFrom = cmxFrom->currentIndex();
    m_savedTo = cmxTo->currentIndex();
    m_guard = false;

    // Connected after the fields are filled, so filling them runs none of the handlers;
    // UpdateButtons is called once by hand below.
    connect(edSubject, &QLineEdit::textChanged, this, &TCommentForm::UpdateButtons);
    connect(memComment, &QPlainTextEdit::textChanged, this, &TCommentForm::UpdateButtons);
    connect(cmxFrom, &QComboBox::currentIndexChanged, this, &TCommentForm::fromChanged);
    connect(cmxTo, &QComboBox::currentIndexChanged, this, &TCommentForm::toChanged);
    connect(cbxTransparent, &QCheckBox::toggled, this, [this](bool on) { setWindowOpacity(on ? 196 / 255.0 : 1.0); });
    // ApplyChanges must run before accept, because callers read Changed as soon as exec returns.
    connect(btOK, &QPushButton::clicked, this, [this] {
        ApplyChanges();
        accept();
    });
    connect(btSuggest, &QPushButton::clicked, this, &TCommentForm::suggest);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    UpdateButtons();
    FormCreate();
    // After the designed texts are translated: the caption is made here.
    setWindowTitle(lang("Komentář pro", "Comment for") + QLatin1Char(' ') + comment->Description());
}

// A comment that already has a subject opens with the cursor in the new entry, ready for a reply.
void TCommentForm::showEvent(QShowEvent *event)
{
    TKWMForm::showEvent(event);
    if (!comment->Subject.isEmpty())
        memComment->setFocus();
}

void TCommentForm::UpdateButtons()
{
    const bool leg = comment->ObjectType == cotLeg;
    // A subject or an entry is enough for OK. Suggesting also needs a control or a leg to draw at,
    // so other object types keep that button disabled.
    btOK->setEnabled(!edSubject->text().isEmpty() || !memComment->toPlainText().isEmpty());
    btSuggest->setEnabled(btOK->isEnabled() && (comment->ObjectType == cotControl || leg));
    if (leg)
        btSuggest->setText(HasSuggestedPath ? lang("Přidat postup", "Add route choice")
                                            : lang("Navrhnout změnu", "Suggest path"));
    cmxFrom->setVisible(leg);
    cmxTo->setVisible(leg);
}

// A leg runs forwards: a from at or past the to follows the to, and back.
void TCommentForm::fromChanged(int index)
{
    // A list without a selection has no number to compare, so the other one is left alone.
    if (m_guard || index < 0 || cmxTo->currentIndex() < 0)
        return;
    if (cmxFrom->currentText().toInt() >= cmxTo->currentText().toInt()) {
        m_guard = true;
        // The same row means one position less than the to. With to 3 (row 2) and from set to 4,
        // from becomes row 2, that is 2, and the leg runs from 2 to 3.
        cmxFrom->setCurrentIndex(cmxTo->currentIndex());
        // The guard was up because setting the row calls this handler again.
        m_guard = false;
    }
}

void TCommentForm::toChanged(int index)
{
    if (m_guard || index < 0 || cmxFrom->currentIndex() < 0)
        return;
    if (cmxTo->currentText().toInt() <= cmxFrom->currentText().toInt()) {
        m_guard = true;
        // Here the same row means one position more than the from: with from 4 and to set to 2, to
        // becomes row 4, that is 5.
        cmxTo->setCurrentIndex(cmxFrom->currentIndex());
        m_guard = false;
    }
}

void TCommentForm::ApplyChanges()
{
    // The old values are noted before the comment is overwritten; they decide at the end whether
    // an existing comment was edited.
    const bool firstTime = comment->Status == csWriting;
    const QString subjectBefore = comment->Subject;
    const auto entriesBefore = comment->Iterations.size();
    const auto pathBefore = comment->CommentedPath.size();
    // 1.
    TCommentStatus status = csNew;
    // A first writing becomes csNew whatever the list shows, and so does a status list without a
    // selection.
    if (!firstTime)
        status = cmxStatus->currentIndex() < 0 ? csNew : CommentStatusFromShownText(cmxStatus->currentText());
    // 2.
    if (!memComment->toPlainText().trimmed().isEmpty()) {
        // Trimming serves just the test for an empty entry; the text is stored as typed. An entry
        // added to an existing comment that is still csNew moves it on to csPending.
        comment->AddIteration(memComment->toPlainText());
        if (!firstTime && status == csNew)
            status = csPending;
    }
    // 3.
    comment->Subject = edSubject->text();
    comment->Status = status;
    // No selection, row -1, becomes importance 0.
    comment->Importance = TCommentImportance(std::clamp(cmxImportance->currentIndex(), 0, 2));
    comment->NoteOnly = chxNote->isChecked();
    // 4. The commented path follows the chosen positions.
    bool pathRebuilt = false;
    if (comment->ObjectType == cotLeg) {
        // A comment with Id 0 gets its path without a question. For an existing one the user is
        // asked, but just when a position was changed; declining keeps the old line.
        const bool moved = cmxFrom->currentIndex() != m_savedFrom || cmxTo->currentIndex() != m_savedTo;
        const bool rebuild = comment->Id == 0
            || (moved
                && MyMessageDlg(QString(),
                                lang("Přepsat existující linii komentovaného úseku dle současné trati?",
                                     "Overwrite existing line of commented path by selected course part?"),
                                mtConfirmation, mbYes | mbNo)
                    == mrYes);
        if (rebuild) {
            pathRebuilt = true;
            // An unselected list keeps the stored position. Both positions must be set before the
            // loop below, which runs from one to the other.
            if (cmxFrom->currentIndex() >= 0)
                comment->CoursePart = cmxFrom->currentText().toInt();
            if (cmxTo->currentIndex() >= 0)
                comment->CoursePartTo = cmxTo->currentText().toInt();
            // The path gets a point for each position from CoursePart to CoursePartTo inclusive,
            // so 2 to 4 gives up to three. Positions with code 0 or a control that does not load
            // add none. The course is loaded again because the buffer is shared, and if that fails
            // the path stays empty.
            comment->CommentedPath.clear();
            if (loadLegCourse(comment->CourseId))
                for (int p = std::max(0, comment->CoursePart); p <= comment->CoursePartTo && p < CoursePositionCount; ++p)
                    if (CurrentCourse.Codes[size_t(p)] != 0 && LoadControl(CurrentStage, CurrentCourse.Codes[size_t(p)]))
                        comment->CommentedPath.append(
                            {GetReal(ControlBuf, ControlField::X), GetReal(ControlBuf, ControlField::Y)});
        }
    }
    // 5.
    Changed = comment->Status != m_savedStatus || comment->Importance != m_savedImportance
        || comment->NoteOnly != m_savedNote;
    // Every edit of an existing comment counts; a new one is marked when the
    // map window adds it.
    if (!firstTime
        && (Changed || comment->Subject != subjectBefore || comment->Iterations.size() != entriesBefore
            || comment->CommentedPath.size() != pathBefore || pathRebuilt))
        MarkCommentsChanged();
}

// Accept and reject both end here in Qt, so this one place serves OK, Suggest and Cancel.
void TCommentForm::done(int result)
{
    // The leg follows the lists only when the form is confirmed: Cancel must
    // not move an existing comment to another leg without its path.
    if (result == QDialog::Accepted && comment->ObjectType == cotLeg) {
        if (cmxFrom->currentIndex() >= 0)
            comment->CoursePart = cmxFrom->currentText().toInt();
        if (cmxTo->currentIndex() >= 0)
            comment->CoursePartTo = cmxTo->currentText().toInt();
    }
    TKWMForm::done(result);
}

void TCommentForm::suggest()
{
    // Saves the edits as OK does; then the user goes on drawing in the map window, in the edit
    // mode set here.
    ApplyChanges();
    TMapForm *map = MapWindowForm();
    if (comment->ObjectType == cotControl) {
        // The mode is set even without a map window; just the cursor needs one.
        MapEditMode = 12;
        MapObjectType = 1;
        if (map)
            map->SetMapCursor(crAddComme);
    } else if (comment->ObjectType == cotLeg) {
        MapEditMode = 8;
        // Goes with the caption UpdateButtons gave the button: 3 adds a route choice beside an
        // existing suggested path, 2 draws the suggested path itself.
        NewLinePurpose = HasSuggestedPath ? 3 : 2;
        if (map)
            map->SetMapCursor(crAddLine);
    }
    accept();
}

TCommentForm *CreateCommentForm(QWidget *owner, qint32 commentId)
{
    // The form keeps this bare pointer, so the comment must not be replaced or deleted while the
    // form is open.
    TComment *c = MapCommentsManager().FindComment(commentId);
    return c ? new TCommentForm(owner, c) : nullptr;
}

// --- the comment list

TCommentListForm::TCommentListForm(QWidget *parent) : TKWMForm(parent, Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("CommentListForm"));
    setWindowTitle(QStringLiteral("Comments"));
    setAttribute(Qt::WA_DeleteOnClose);
    lbUnresolved = new QLabel(this);
    lbUnresolved->setObjectName(QStringLiteral("lbUnresolved"));
    sgComments = new QTableWidget(this);
    sgComments->setObjectName(QStringLiteral("sgComments"));
    sgComments->setColumnCount(4);
    sgComments->verticalHeader()->hide();
    sgComments->verticalHeader()->setDefaultSectionSize(18);
    sgComments->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgComments->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgComments->setSelectionMode(QAbstractItemView::SingleSelection);
    sgComments->setShowGrid(true);
    sgComments->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    sgComments->setHorizontalHeaderLabels({QString(), QStringLiteral("Status"), lang("Předmět", "Subject"), QString()});
    for (auto [column, width] : {std::pair{0, 100}, {1, 72}, {2, 111}, {3, 29}})
        sgComments->setColumnWidth(column, width);
    auto *box = new QVBoxLayout(this);
    box->addWidget(lbUnresolved);
    box->addWidget(sgComments);
    resize(340, 300);
    connect(sgComments, &QTableWidget::itemSelectionChanged, this, &TCommentListForm::rowSelected);
    connect(sgComments, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { rowDoubleClicked(row); });
    // Fills the grid before the first show; later changes come through RefreshCommentList or a
    // double click.
    FillGrid();
    FormCreate();
}

TCommentListForm::~TCommentListForm()
{
    // The counterpart of the call with true in ShowCommentList. The port may be unset.
    if (MapsPorts.CommentListOpen)
        MapsPorts.CommentListOpen(false);
}

void TCommentListForm::FillGrid()
{
    TMapCommentsManager &m = MapCommentsManager();
    // Ordered by urgency as a sorted text list orders its keys.
    std::multimap<QString, TComment *> sorted;
    // Padding the sort key to 30 characters puts the Id at the same column, so a shorter key is
    // compared first and equal keys fall back on the Id. It is compared as text: Id 10 comes
    // before Id 9.
    for (int i = 0; i < m.Count(); ++i)
        sorted.emplace(m.At(i).SortKey().leftJustified(30, QLatin1Char(' ')) + QString::number(m.At(i).Id), &m.At(i));
    // Refilling can change the selection, and rowSelected would then move the map although the
    // user chose nothing.
    const QSignalBlocker block(sgComments);
    sgComments->setRowCount(int(sorted.size()));
    int row = 0;
    for (const auto &[key, c] : sorted) {
        const QString cells[] = {c->Description(), CommentStatusShownText(c->Status), c->Title(), QString::number(c->Id)};
        for (int col = 0; col < 4; ++col) {
            auto *item = new QTableWidgetItem(QStringLiteral("  ") + cells[col]);
            item->setBackground(c->Colour());
            // RowComment finds the comment again by this Id, so no pointer is kept in the grid.
            item->setData(Qt::UserRole, c->Id);
            sgComments->setItem(row, col, item);
        }
        ++row;
    }
    lbUnresolved->setText(QString::number(m.CountOpenComments()) + QLatin1Char(' ')
                          + lang("Nevyřešené komentáře", "Unresolved comments"));
}

TComment *TCommentListForm::RowComment(int row) const
{
    // Rows count from 0. Without a selection the current row is -1, which has no item and gives
    // null.
    const QTableWidgetItem *item = sgComments->item(row, 0);
    return item ? MapCommentsManager().FindComment(item->data(Qt::UserRole).toInt()) : nullptr;
}

void TCommentListForm::rowSelected()
{
    const TComment *c = RowComment(sgComments->currentRow());
    TMapForm *map = MapWindowForm();
    // Goes to the commented place, not to the label, and keeps the zoom.
    if (c && map)
        map->CenterAt(map->Zoom(), c->CommentedLocation.x, c->CommentedLocation.y);
}

void TCommentListForm::rowDoubleClicked(int row)
{
    TComment *c = RowComment(row);
    if (!c)
        return;
    TCommentForm form(this, c);
    if (form.exec() == QDialog::Accepted && form.Changed)
        FillGrid();
}

void ShowCommentList()
{
    // A list already open is reused and just brought to the front below.
    if (!CommentListForm)
        CommentListForm = new TCommentListForm();
    CommentListForm->show();
    CommentListForm->raise();
    if (MapsPorts.CommentListOpen)
        MapsPorts.CommentListOpen(true);
}

void RefreshCommentList()
{
    if (CommentListForm)
        CommentListForm->FillGrid();
}

// --- the comment label

TCommentViewControl::TCommentViewControl(TMapForm *map, TComment *c)
    : QWidget(map->viewport()), CommentId(c->Id), m_map(map)
{
    // The label is a child of the map's viewport, so its position is in viewport pixels. The
    // background is translucent so that the map shows outside the cut corners.
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    UpdateHint();
}

TComment *TCommentViewControl::ioComment() const { return MapCommentsManager().FindComment(CommentId); }

QSize TCommentViewControl::LabelSize(double zoom, bool collapsed)
{
    // At zoom 0.5 an open label is 100 by 16 pixels and a collapsed one 10 by 16.
    return QSize(nearestInt((collapsed ? 20 : 200) * zoom), nearestInt(32 * zoom));
}

void TCommentViewControl::setWidthFor(double zoom) { resize(LabelSize(zoom, Collapsed)); }

void TCommentViewControl::PlaceLabel(double x, double y, double zoom)
{
    TComment *c = ioComment();
    if (!c)
        return;
    // An x of 0 stands for "not placed yet". The first place is stored in the comment and used
    // from then on: with a circle diameter of 6, a comment at (100, 50) gets its label at (103,
    // 56).
    if (c->LabelLocation.x == 0) {
        const double d = GetReal(EventBuf, EventField::CourseCircleDiameter);
        c->LabelLocation = {x + d / 2, y + d};
    }
    // The size comes first, since the move subtracts the new height to turn the lower-left corner
    // into the top-left one.
    setWidthFor(zoom);
    move(m_map->MapToWindowX(c->LabelLocation.x), m_map->MapToWindowY(c->LabelLocation.y) - height());
}

void TCommentViewControl::Expand()
{
    // Must be set before setWidthFor, which picks the width by it.
    Collapsed = false;
    const QRect before = geometry();
    setWidthFor(m_map->Zoom());
    m_map->viewport()->update(before | geometry());
}

void TCommentViewControl::Collapse()
{
    Collapsed = true;
    const QRect before = geometry();
    setWidthFor(m_map->Zoom());
    // The area joins the old and the new outline, so the map is also repainted where the wider
    // label has been.
    m_map->viewport()->update(before | geometry());
}

void TCommentViewControl::UpdateHint()
{
    const TComment *c = ioComment();
    const QString full = c ? c->FullText() : QString();
    // Just the first bar separates: "A|B|C" gives the title "A" and the text "B|C". Without a bar
    // everything is title.
    const int bar = full.indexOf(QLatin1Char('|'));
    const QString title = bar < 0 ? full : full.left(bar);
    const QString text = bar < 0 ? QString() : full.mid(bar + 1);
    // The hint is rich text, so title and text are escaped. The line breaks are put in after the
    // escaping, which would otherwise show them as plain characters.
    setToolTip(QStringLiteral("<b>") + title.toHtmlEscaped() + QStringLiteral("</b><br>")
               + text.toHtmlEscaped().replace(QLatin1Char('\r'), QStringLiteral("<br>")));
}

bool TCommentViewControl::event(QEvent *e)
{
    if (e->type() == QEvent::ToolTip) {
        QToolTip::showText(static_cast<QHelpEvent *>(e)->globalPos(), toolTip(), this);
        return true;
    }
    return QWidget::event(e);
}

void TCommentViewControl::paintEvent(QPaintEvent *)
{
    const TComment *c = ioComment();
    if (!c)
        return;
    const double z = m_map->Zoom();
    const int w = width(), h = height();
    // The size of the cut corners, 3 pixels at zoom 1. A label of 200 by 32 then has its top edge
    // from x 3 to 195 and its right edge from y 3 to 28.
    const int a = nearestInt(3 * z);
    QPainter p(this);
    p.setBrush(c->Colour());
    p.setPen(QPen(c->NoteOnly ? QColor(128, 128, 128) : QColor(Qt::black), 1));
    const QPoint octagon[] = {{a, 0},         {w - a - 2, 0}, {w - 2, a}, {w - 2, h - a - 1},
                              {w - a - 2, h - 1}, {a, h - 1}, {0, h - a - 1}, {0, a}};
    p.drawPolygon(octagon, 8);
    QFont font = p.font();
    // Qt does not accept a pixel size of 0, which a small zoom would give.
    font.setPixelSize(std::max(1, nearestInt(15 * z)));
    p.setFont(font);
    p.setPen(Qt::black);
    // Keeps the title off the right tenth, where the fold mark is. At 200 pixels wide the clip
    // starts at 3 and is 180 - 6 - 1 = 173 wide.
    const QRect clip(a, a, nearestInt(0.9 * w) - 2 * a - 1, nearestInt(0.9 * h) - 2 * a - 1);
    p.save();
    p.setClipRect(clip);
    p.drawText(QPoint(nearestInt(2 * z), nearestInt(z) + p.fontMetrics().ascent()), c->Title());
    p.restore();
    if (!Collapsed) {
        // The fold mark, two arrowheads pointing left. At 200 by 32 its centre is (190, 16) and it
        // reaches 5 pixels each way, which is inside the part that mousePressEvent treats as the
        // fold button.
        const int cx = w - nearestInt(w / 20.0), cy = nearestInt(h / 2.0), s = nearestInt(w / 40.0);
        p.fillRect(QRect(QPoint(cx - s, cy - s), QPoint(cx + s, cy + s)), c->Colour());
        p.setPen(QPen(Qt::black, std::max(1, nearestInt(2 * z))));
        p.drawPolyline(QPolygon({QPoint(cx + s, cy - s), QPoint(cx, cy), QPoint(cx + s, cy + s)}));
        p.drawPolyline(QPolygon({QPoint(cx, cy - s), QPoint(cx - s, cy), QPoint(cx, cy + s)}));
    }
}

void TCommentViewControl::mousePressEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    m_pressed = true;
    m_moved = false;
    // While the view frame is placed the map takes the press.
    if (m_map->ViewFrameActive()) {
        m_map->FormMouseDown(e->buttons(), mapTo(m_map->viewport(), pos));
        // With both flags down, the release neither opens the form nor ends a drag; the release
        // raises them again.
        m_dragArmed = m_clickAllowed = false;
        return;
    }
    // The first nine tenths of an open label, x below 180 at a width of 200, start a click or a
    // drag; which of them it was shows at the release, by m_moved.
    if (!Collapsed && pos.x() < 0.9 * width()) {
        m_map->LastCommentLabel = this;
        MapEditMode = 13;
        m_pressPoint = pos;
        m_lastFrame = QPoint(-1, -1);
        return;
    }
    // The right tenth, or a collapsed label: only folds or unfolds it.
    if (Collapsed)
        Expand();
    else
        Collapse();
    m_dragArmed = m_clickAllowed = false;
}

void TCommentViewControl::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint inMap = mapTo(m_map->viewport(), e->position().toPoint());
    if (MapEditMode == 13 && m_pressed) {
        m_moved = true;
        // The frame of the label's new place, inverted over the map.
        m_lastFrame = inMap - m_pressPoint;
        // The label itself stays until the release. Subtracting the press point keeps the grabbed
        // spot under the mouse: pressed at (30, 10) with the mouse now at (130, 60), the frame
        // stands at (100, 50).
        m_map->CommentDragFrame = QRect(m_lastFrame, size());
        m_map->viewport()->update();
        return;
    }
    if (!m_pressed)
        return;
    // Reached with a button held but no label drag, as when the view frame is being placed; the
    // map then follows the mouse.
    m_map->FormMouseMove(e->buttons(), inMap);
}

void TCommentViewControl::openForm()
{
    // Ends the mode 13 set by the press. This has to come before the form runs, because a
    // suggestion made there sets mode 12 or 8, which must last.
    MapEditMode = 2;
    m_map->SetMapCursor(0);
    if (TComment *c = ioComment()) {
        TCommentForm form(m_map, c);
        if (form.exec() == QDialog::Accepted && form.Changed)
            RefreshCommentList();
    }
    // The form may have changed the colour, title or discussion, so both the label and its hint
    // are renewed.
    update();
    UpdateHint();
    m_map->LastCommentLabel = this;
}

void TCommentViewControl::endDrag(const QPoint &pos)
{
    setCursor(Qt::CrossCursor);
    m_map->SetMapCursor(0);
    MapEditMode = 2;
    // The stored place is the lower-left corner: mouse at (130, 60), press point (30, 10) and
    // height 32 give (100, 82).
    const QPoint lowerLeft = mapTo(m_map->viewport(), pos) - m_pressPoint + QPoint(0, height());
    m_map->CommentDragFrame = QRect();
    if (TComment *c = ioComment()) {
        c->LabelLocation = {m_map->ScreenToMapX(lowerLeft.x()), m_map->ScreenToMapY(lowerLeft.y())};
        MarkCommentsChanged();
        // Moves the label from the stored map co-ordinates, so it stands where later placings will
        // put it.
        PlaceLabel(c->CommentedLocation.x, c->CommentedLocation.y, m_map->Zoom());
    }
    m_map->viewport()->update();
}

void TCommentViewControl::mouseReleaseEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    m_pressed = false;
    bool dragEnds = m_dragArmed;
    // The click comes first; it opens the form and ends no drag.
    if (!m_moved && m_clickAllowed && e->button() == Qt::LeftButton) {
        dragEnds = false;
        openForm();
    } else if (!m_clickAllowed && !m_dragArmed && m_map->ViewFrameActive() == false && MapEditMode != 13) {
        dragEnds = false;
    }
    // A press with another button that did not move also ends here: the label keeps its place,
    // give or take rounding, and the mode returns to 2.
    if (dragEnds && MapEditMode == 13)
        endDrag(pos);
    else if (m_map->CommentDragFrame.isValid()) {
        m_map->CommentDragFrame = QRect();
        m_map->viewport()->update();
    }
    // Ready for the next press, which lowers them again when it folds the label or goes to the
    // map.
    m_dragArmed = true;
    m_clickAllowed = true;
    m_moved = false;
}

} // namespace vesk
