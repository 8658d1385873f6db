// The map window's popup menus: point object, control of a course, leg of a
// course and map line, with the commands of the first three.
#include "maps/ui/MapForm.h"

#include "courses/ControlOperations.h"
#include "courses/CourseAccess.h"
#include "courses/Kontroly.h"
#include "datastore/CourseRecord.h"
#include "datastore/DataV.h"
#include "datastore/fields/ControlFields.h"
#include "foundation/LangPair.h"
#include "foundation/Prompts.h"
#include "maps/CourseDrawing.h"
#include "maps/MapComments.h"
#include "maps/MapsPorts.h"
#include "maps/ui/ToolMap.h"
#include "maps/ui/UtmForm.h"

#include <QMenu>

#include <cstring>

namespace vesk {

namespace {

// The four object types for which PreparePopupMenu1 shows the IOF description item and the code
// position item. For other types both items stay hidden.
bool isCodedObject(int type)
{
    return type == potControl || type == potStart || type == potFinish || type == potMapExchange;
}

} // namespace

// Builds the four menus as children of the window, so Qt deletes them with it. The two items of
// pmRoute get no handler here: initMouseEditing connects them and skips a null action, so this has
// to run first.
void TMapForm::createPopupMenus()
{
    const auto menu = [this](const char *name) {
        auto *m = new QMenu(this);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    // The window is the context object of the connection, so Qt drops the connection when the
    // window goes and no handler can run on a destroyed window.
    const auto item = [this](QMenu *m, const char *name, const QString &caption, auto handler) {
        QAction *a = m->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    const auto separator = [](QMenu *m, const char *name) { m->addSeparator()->setObjectName(QString::fromLatin1(name)); };
    const QString comment = L("Komentář", "Comment");

    PopupMenu1 = menu("PopupMenu1");
    Comment1 = item(PopupMenu1, "Comment1", comment, [this] { Comment1Click(); });
    separator(PopupMenu1, "N6");
    IOFDescription1 = item(PopupMenu1, "IOFDescription1", L("Piktogramy", "IOF Descriptions"),
                           [this] { IOFDescription1Click(); });
    Rotate1 = item(PopupMenu1, "Rotate1", L("Otoč", "Rotate"), [this] { Rotate1Click(); });
    Place1 = item(PopupMenu1, "Place1", L("Umístění kódu", "Position of code"), [this] { Place1Click(); });
    separator(PopupMenu1, "N1");
    Changecode1 = item(PopupMenu1, "Changecode1", L("Změnit kód", "Change code"), [this] { Changecode1Click(); });
    Remove1 = item(PopupMenu1, "Remove1", L("Vymazat", "Remove"), [this] { Remove1Click(); });
    separator(PopupMenu1, "N4");
    for (int s = 1; s <= 10; ++s) {
        const QByteArray name = "stage" + QByteArray::number(s);
        // Qt has already flipped the action's own check mark when triggered arrives. The handler
        // therefore asks StageItemStates again and passes on that state; stage 3, for example,
        // reads element 2 of the array.
        QAction *a = item(PopupMenu1, name.constData(), QString::number(s) + QLatin1Char('.') + L("etapa", "stage"),
                          [this, s] { ShareObjectWithStage(s, StageItemStates(SelNumber)[size_t(s - 1)].checked); });
        a->setCheckable(true);
        stage[s - 1] = a;
    }
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TMapForm::PreparePopupMenu1);

    PopupMenu2 = menu("PopupMenu2");
    Comment3 = item(PopupMenu2, "Comment3", comment, [this] { Comment3Click(); });
    separator(PopupMenu2, "N8");
    Place2 = item(PopupMenu2, "Place2", L("Umístění čísla", "Position of number"), [this] { Place2Click(); });
    separator(PopupMenu2, "N2");
    Branchcontrol1 = item(PopupMenu2, "Branchcontrol1", L("Uzlový bod štafet", "Junction point for relay"),
                          [this] { Branchcontrol1Click(); });
    LoopControl = item(PopupMenu2, "LoopControl", L("Uzlový bod smyček", "Junction point for loops"),
                       [this] { LoopControlClick(); });
    Markpointofgroup1 = item(PopupMenu2, "Markpointofgroup1", L("Začátek/Konec shluku", "Begin/End of nest"),
                             [this] { Markpointofgroup1Click(); });
    mniButterfly = PopupMenu2->addMenu(L("Motýlek", "Butterfly"));
    mniButterfly->setObjectName(QStringLiteral("mniButterfly"));
    // Entry and exit point share the flag pfButterfly and differ in the value, 1 or 2. The reset
    // item passes pfNone with 0.
    mniSetButterfly1stpoint = item(mniButterfly, "mniSetButterfly1stpoint", L("Označit vstupní bod", "Set entry point"),
                                   [this] { SetButterflyMark(pfButterfly, 1); });
    mniSetButterfly2ndpoint = item(mniButterfly, "mniSetButterfly2ndpoint", L("Označit výstupní bod", "Set exit point"),
                                   [this] { SetButterflyMark(pfButterfly, 2); });
    mniResetButterflyPoint = item(mniButterfly, "mniResetButterflyPoint", L("Zrušit označení bodu", "Reset point"),
                                  [this] { SetButterflyMark(pfNone, 0); });
    mniFreeOrderControl = item(PopupMenu2, "mniFreeOrderControl", L("Volitelná kontrola", "Free order kontrol"),
                               [this] { mniFreeOrderControlClick(); });
    separator(PopupMenu2, "N3");
    Removecontrolfromcourse1 = item(PopupMenu2, "Removecontrolfromcourse1",
                                    L("Odebrat kontrolu z trati", "Remove control from the course"),
                                    [this] { Removecontrolfromcourse1Click(); });
    // A click flips the check mark even when the command then refuses. That does no lasting harm,
    // because PopupMenu2Popup sets the marks again from PopupFlags each time the menu opens.
    for (QAction *a : {Branchcontrol1, LoopControl, Markpointofgroup1, mniFreeOrderControl})
        a->setCheckable(true);
    connect(PopupMenu2, &QMenu::aboutToShow, this, &TMapForm::PopupMenu2Popup);

    PopupMenu3 = menu("PopupMenu3");
    Comment2 = item(PopupMenu3, "Comment2", comment, [this] { Comment2Click(); });
    separator(PopupMenu3, "N7");
    Climbing1 = item(PopupMenu3, "Climbing1", L("Stoupání", "Climb"), [this] { Climbing1Click(); });
    Route1 = PopupMenu3->addMenu(L("Spojení kontrol", "Route"));
    Route1->setObjectName(QStringLiteral("Route1"));
    // The number passed to RouteClick is a menu choice, not yet a route: RouteClick turns 0, 1 and
    // 2 into the routes 0, -1 and -2, and 3 starts the picking of a map line.
    Connection1 = item(Route1, "Connection1", L("Spojnice", "Connection"), [this] { RouteClick(0); });
    Withoutconnection1 = item(Route1, "Withoutconnection1", L("Bez spojnice", "Without connection"),
                              [this] { RouteClick(1); });
    Mandatorycrossing1 = item(Route1, "Mandatorycrossing1", L("Průchod", "Mandatory crossing"),
                              [this] { RouteClick(2); });
    Markedroute1 = item(Route1, "Markedroute1", L("Značený úsek", "Marked route"), [this] { RouteClick(3); });
    for (int k = 1; k <= 10; ++k) {
        const QByteArray name = "Hardleg" + QByteArray::number(k);
        QAction *a = item(PopupMenu3, name.constData(), L("Úsek", "Leg") + QLatin1Char(' ') + QString::number(k),
                          [this, k] { HardLegClick(k); });
        a->setCheckable(true);
        Hardleg[k - 1] = a;
    }
    connect(PopupMenu3, &QMenu::aboutToShow, this, &TMapForm::PreparePopupMenu3);

    pmRoute = menu("pmRoute");
    Properties1 = pmRoute->addAction(L("Vlastnosti", "Properties"));
    Properties1->setObjectName(QStringLiteral("Properties1"));
    separator(pmRoute, "N5");
    Changepart1 = pmRoute->addAction(L("Změnit část linie", "Change part of line"));
    Changepart1->setObjectName(QStringLiteral("Changepart1"));
}

// Takes a snapshot that PopupMenu2Popup shows later. It has to be taken before PopupMenu2 opens,
// as pressSelectedCourse does, or the menu shows the state of an earlier press.
void TMapForm::ReadPopupFlags(const quint8 *course, int p) { PopupFlags = CoursePositionFlags(course, p); }

// popup() returns at once, so the mouse press finishes before the user chooses; the commands must
// take what they need from the selection. The point is in viewport pixels, hence the mapping
// through the viewport.
void TMapForm::OpenPopupMenu(QMenu *menu, QPoint windowPos)
{
    if (menu)
        menu->popup(viewport()->mapToGlobal(windowPos));
}

void TMapForm::PreparePopupMenu1()
{
    // A loaded record gives the type itself. When the object has no record in the current stage,
    // the type is derived from its number instead.
    const int type = LoadControl(CurrentStage, SelNumber) ? ControlBuf[ControlField::ObjType]
                                                           : ObjectTypeOfNumber(SelNumber);
    // MapObjectType is shared with the placing tool: placeObject and the return to a placing tool
    // in selectPress read it, so opening this menu changes what they see.
    MapObjectType = quint8(type);
    IOFDescription1->setVisible(isCodedObject(type));
    IOFDescription1->setEnabled(bool(MapsPorts.ShowDescriptionEditor));
    Rotate1->setVisible(type == potCrossing);
    Place1->setVisible(isCodedObject(type));
    const std::array<TStageItemState, 10> states = StageItemStates(SelNumber);
    // setChecked does not emit triggered, so setting the marks here does not start
    // ShareObjectWithStage.
    for (int i = 0; i < 10; ++i) {
        stage[i]->setVisible(states[size_t(i)].visible);
        stage[i]->setChecked(states[size_t(i)].checked);
        stage[i]->setEnabled(states[size_t(i)].enabled);
    }
}

// A course with more than one leg is treated as a relay. With Legs = 3 the relay junction item is
// enabled, while loops, butterfly and free order are disabled; with Legs = 1 it is the other way
// round.
void TMapForm::PopupMenu2Popup()
{
    const TPopupFlags &f = PopupFlags;
    const bool relay = f.Legs > 1;
    // For a selected course control SelIndex holds the control's number; its place in the course
    // is in SelPosition.
    const bool control = IsControlCode(SelIndex);
    Place2->setEnabled(control);
    Branchcontrol1->setEnabled(relay);
    Branchcontrol1->setChecked(f.Common);
    LoopControl->setEnabled(!relay);
    LoopControl->setChecked(f.Loop);
    Markpointofgroup1->setChecked(f.Group);
    mniButterfly->menuAction()->setEnabled(!relay);
    // A marked point has to be reset before it can be marked again, so an entry point becomes an
    // exit point in two steps.
    mniSetButterfly1stpoint->setEnabled(!f.Butterfly);
    mniSetButterfly2ndpoint->setEnabled(!f.Butterfly);
    mniResetButterflyPoint->setEnabled(f.Butterfly);
    mniFreeOrderControl->setEnabled(!relay && control);
    mniFreeOrderControl->setChecked(f.FreeOrder);
}

void TMapForm::PreparePopupMenu3()
{
    // The course is copied out of the shared CourseBuf. If nothing can be loaded, the zero-filled
    // array still gives the calls below defined bytes to read.
    std::array<quint8, CourseBufSize> course{};
    if (SelRecord > 0 && LoadRecordInPlace(rkCourse, SelRecord))
        std::memcpy(course.data(), CourseBuf, course.size());
    const int legs = course::Legs(course.data());
    const int set = HardLegSet(course.data(), SelIndex, SelBranch);
    // With 3 legs the items 1 to 3 show; with 1 leg none does, since item 1 needs more than one.
    // Bit k - 1 of the set ticks item k, so a set of binary 101 ticks legs 1 and 3.
    for (int k = 1; k <= 10; ++k) {
        Hardleg[k - 1]->setVisible(k == 1 ? legs > 1 : legs >= k);
        Hardleg[k - 1]->setChecked(set >> (k - 1) & 1);
    }
}

// --- point object

void TMapForm::Comment1Click() { NewComment(cotControl, 0, 0); }
// The zeros are the unused window point. A comment placed by a press in mode 12 gets its real
// point in FormMouseDown.
void TMapForm::Comment3Click() { NewComment(cotControlInCourse, 0, 0); }
void TMapForm::Comment2Click() { NewComment(cotLeg, 0, 0); }

void TMapForm::IOFDescription1Click()
{
    // The editor is reached through a port that may be empty; PreparePopupMenu1 disables the item
    // in that case.
    if (MapsPorts.ShowDescriptionEditor)
        MapsPorts.ShowDescriptionEditor(SelNumber);
}

void TMapForm::Rotate1Click()
{
    // Arms a one-shot mode: the next left press goes to setObjectField, which reads the angle from
    // the object to the press and returns to mode 2.
    MapEditMode = 10;
    SetMapCursor(crRotate);
}

void TMapForm::Place1Click()
{
    // The next left press gives the new place of the code label, again through setObjectField.
    MapEditMode = 4;
    SetMapCursor(crContCode);
}

void TMapForm::Place2Click()
{
    // The next left press goes to setNumberPosition, which stores the place of the number in the
    // course and not in the control.
    MapEditMode = 5;
    SetMapCursor(crContNumb);
}

void TMapForm::Changecode1Click()
{
    if (SelKind != 2)
        return;
    ChangeControlCode(SelNumber, 0);
    // After a change of code the selected number may no longer exist in the stage. The failed load
    // shows this, and the selection is cleared so that later commands do not work on a missing
    // object.
    if (!LoadControl(CurrentStage, SelNumber))
        Deselect();
    UpdateLayers(viewport()->rect());
}

void TMapForm::Remove1Click()
{
    if (SelKind != 2)
        return;
    // The selection and the comments change only after a successful removal. A refused removal
    // leaves the object selected and just repaints.
    if (RemoveMapObject(SelNumber)) {
        Deselect();
        UpdateCommentVisibility();
        if (MapsPorts.RefreshCommentList)
            MapsPorts.RefreshCommentList();
    }
    UpdateLayers(viewport()->rect());
}

void TMapForm::ShareObjectWithStage(int stageNo, bool ticked)
{
    if (SelKind != 2)
        return;
    ShareMapObjectWithStage(SelNumber, stageNo, ticked);
    // Taken out of the current stage: nothing is selected any more.
    if (!LoadControl(CurrentStage, SelNumber))
        Deselect();
    UpdateLayers(viewport()->rect());
}

// --- control of a course

namespace {

// Part 2 of a course selection is a control: SelIndex is its number, SelPosition its place and
// SelRecord the course.
bool courseControlSelected(const TMapSelection &s) { return s.SelKind == 3 && s.SelPart == 2 && s.SelRecord > 0; }
// Part 13 is a single leg and part 14 a fork section. For both, SelIndex is a position in the
// course and not a control number.
bool courseLegSelected(const TMapSelection &s)
{
    return s.SelKind == 3 && (s.SelPart == 13 || s.SelPart == 14) && s.SelRecord > 0;
}
// A locked course is changed by no command (the bar's message).
bool courseLocked() { return ToolMap && ToolMap->IsCourseLocked(true); }

} // namespace

void TMapForm::Removecontrolfromcourse1Click()
{
    // The selection is tested first, so the message about a locked course does not appear when no
    // course control is selected.
    if (!courseControlSelected(*this) || courseLocked())
        return;
    // The removal works on a copy of the selection. What the copy holds afterwards becomes the
    // selection, and CurrentBranch has to follow it.
    TMapSelection sel = Selection();
    if (!RemoveSelectedControlFromCourse(sel))
        return;
    SetSelection(sel.SelKind, sel.SelNumber, sel.SelPart, sel.SelIndex, sel.SelPosition, sel.SelBranch, sel.SelRecord);
    CurrentBranch = SelBranch;
    UpdateLayers(viewport()->rect());
}

void TMapForm::Branchcontrol1Click()
{
    // The conditions run from left to right, so the record is touched only for a selected control
    // of an unlocked course, and the map is repainted only when the toggle reports a change. The
    // commands below follow the same pattern.
    if (courseControlSelected(*this) && !courseLocked() && ToggleCommonPosition(SelRecord, SelPosition))
        UpdateLayers(viewport()->rect());
}

void TMapForm::LoopControlClick()
{
    if (courseControlSelected(*this) && !courseLocked() && ToggleLoopPoint(SelRecord, SelPosition))
        UpdateLayers(viewport()->rect());
}

void TMapForm::Markpointofgroup1Click()
{
    if (courseControlSelected(*this) && !courseLocked() && ToggleGroupPoint(SelRecord, SelPosition))
        UpdateLayers(viewport()->rect());
}

void TMapForm::SetButterflyMark(int flag, int value)
{
    if (courseControlSelected(*this) && !courseLocked() && SetCourseButterflyMark(SelRecord, SelPosition, flag, value))
        UpdateLayers(viewport()->rect());
}

void TMapForm::mniFreeOrderControlClick()
{
    if (courseControlSelected(*this) && !courseLocked() && ToggleFreeOrderPoint(SelRecord, SelPosition))
        UpdateLayers(viewport()->rect());
}

// --- leg of a course

void TMapForm::Climbing1Click()
{
    if (courseLegSelected(*this) && !courseLocked())
        EditLegClimb(SelRecord, SelIndex, SelBranch);
}

void TMapForm::RouteClick(int kind)
{
    // A fork leg has no route of its own.
    if (!courseLegSelected(*this) || SelPart != 13 || courseLocked())
        return;
    // Picking a line in mode 11 replaces the selection with that line. The leg is kept here so
    // that SetLegRoute can find it again.
    SavedSelection = Selection();
    if (kind == 3) {
        MyMessageDlg(QString(), L("Vyber linii", "Select marked route"), mtInformation, mbOK);
        // The next left press is handled by FormMouseDown in mode 11: a line it hits gives its
        // record number to SetLegRoute, and a miss ends the mode without changing the route.
        MapEditMode = 11;
        return;
    }
    static const int routes[] = {0, -1, -2};
    if (kind >= 0 && kind <= 2)
        SetLegRoute(routes[kind]);
}

void TMapForm::SetLegRoute(int route)
{
    // Works on SavedSelection, not on the live selection, which may be a map line by now. Callers
    // must have filled it before; the leg is selected again even if the route cannot be stored.
    const TMapSelection &s = SavedSelection;
    SetSelection(s.SelKind, s.SelNumber, s.SelPart, s.SelIndex, s.SelPosition, s.SelBranch, s.SelRecord);
    if (courseLegSelected(*this) && SetCourseLegRoute(SelRecord, SelIndex, SelBranch, route))
        UpdateLayers(viewport()->rect());
}

void TMapForm::HardLegClick(int k)
{
    if (courseLegSelected(*this) && !courseLocked() && ToggleHardLeg(SelRecord, SelIndex, SelBranch, k))
        UpdateLayers(viewport()->rect());
}

// --- GPS calibration points

bool TMapForm::EditControlUTM(int number)
{
    // The dialog opens only if the present values could be read, and cancelling it stores nothing.
    // The result is true only when the store succeeds as well.
    quint32 x = 0, y = 0;
    if (!ControlUtm(number, x, y) || !ExecUtmForm(number, x, y))
        return false;
    return StoreControlUtm(number, x, y);
}

} // namespace vesk
