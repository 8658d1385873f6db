// The View menu, the map template commands of the File menu, the print and
// pin-punch items of Course setting, the Course consulting menu and the
// items that hand over to the analysis, plotter and printer-file windows.
#include "analysis/AnalysisImports.h"
#include "analysis/ResultImports.h"
#include "analysis/ui/AnalChar.h"
#include "analysis/ui/AnalImports.h"
#include "analysis/ui/AnalOptions.h"
#include "analysis/ui/AnalTable.h"
#include "analysis/ui/AnalWWW.h"
#include "courses/Kontroly.h"
#include "courses/RelayTeams.h"
#include "courses/ui/Tratestv.h"
#include "datastore/Comments.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventMapFields.h"
#include "datastore/fields/EventMapViewFields.h"
#include "datastore/fields/EventPrintFields.h"
#include "courses/RecordList.h"
#include "descriptions/DescriptionSets.h"
#include "descriptions/PunchPatterns.h"
#include "descriptions/ui/DescriptionWindows.h"
#include "descriptions/ui/Punc_frm.h"
#include "descriptions/ui/PunchCardWindows.h"
#include "foundation/FileUtils.h"
#include "foundation/Folders.h"
#include "foundation/Lang.h"
#include "foundation/MapWindow.h"
#include "foundation/Prompts.h"
#include "foundation/TimeUtils.h"
#include "foundation/VeskConfig.h"
#include "foundation/ui/SubWin.h"
#include "maps/DeviceStart.h"
#include "maps/LineStyles.h"
#include "maps/MapComments.h"
#include "maps/ui/CommentWindows.h"
#include "maps/ui/MapForm.h"
#include "maps/ui/PlotrDef.h"
#include "maps/ui/PrnToBmp.h"
#include "maps/MapsPorts.h"
#include "maps/ui/ToolMap.h"
#include "foundation/DebugLog.h"
#include "maps/MapPrintLayout.h"
#include "maps/ui/PrintWindow.h"
#include "shell/MainForm.h"
#include "shell/ShellPorts.h"
#include "foundation/FoundationNotifier.h"
#include "courses/CoursesNotifier.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// The map frame is 600 mm high; the event keeps the template's corner from
// its bottom edge.
constexpr double MapFrameHeight = 600.0;

// Settings kept per stage are addressed through this index, so it is held to 1..10 whatever
// CurrentStage says: 0 gives 1, and 12 gives 10.
int stageIndex() { return std::clamp(CurrentStage, 1, 10); }

// The fixed zoom items, in the order a zoom is compared with them.
const std::pair<const char *, double> FixedZooms[] = {
    {"N0125x1", 0.125}, {"N0251", 0.25}, {"N05x1", 0.5}, {"N075x1", 0.75},
    {"N1x1", 1.0},      {"N151", 1.5},   {"N2x1", 2.0},  {"N4x1", 4.0},
};

// An empty hook makes the command do nothing instead of calling through an unset function, so the
// menu handlers can use a port without testing it first.
template <class Hook, class... Args>
void callHook(const Hook &hook, Args... args)
{
    if (hook)
        hook(args...);
}

// Where a stored template is looked for, first match wins.
QString findTemplate(const QString &path)
{
    const QString eventName = ExtractName(EventBasePath);
    // The stored path comes first, then a file of the same name in the maps folder. After that
    // come bitmaps named after the event: for an event named Cup, Cup.bmp in the maps folder, then
    // in the data folder, then beside the event itself.
    const QString candidates[] = {
        path,
        GetMapsFolder() + QLatin1Char('/') + ExtractName(path),
        GetMapsFolder() + QLatin1Char('/') + eventName + QStringLiteral(".bmp"),
        GetDataFolder() + QLatin1Char('/') + eventName + QStringLiteral(".bmp"),
        EventBasePath + QStringLiteral(".bmp"),
    };
    // A folder that happens to bear the name does not count. When nothing matches, the empty
    // result tells OpenMapTemplate that there is no file to load.
    for (const QString &candidate : candidates)
        if (QFileInfo(candidate).isFile())
            return candidate;
    return QString();
}

void storeTemplatePath(const QString &path)
{
    const int field = EventField::StageTemplatePath(stageIndex());
    // The field takes 79 characters. A path of 79 is kept whole, one of 80 is cut down to its file
    // name, which findTemplate can still find in the maps folder.
    SetText(EventBuf, field, 79, path.size() <= 79 ? path : ExtractName(path));
}

} // namespace

// --- registering the map window

void TMainForm::SetMapWindow(TMapWindow *map)
{
    // MapForm is shared by the commands below, which do nothing or return early while it is null.
    // Passing nullptr here unregisters the window.
    MapForm = map;
    // The map's notifications reach this window while a map is registered.
    delete m_mapListener;
    // Cleared at once, because with a null map no new listener is made and the next call would
    // otherwise delete the same object again.
    m_mapListener = nullptr;
    if (map) {
        // This object is the context of both connections. Deleting it drops them together, so
        // registering another map never leaves two sets of handlers answering one signal.
        m_mapListener = new QObject(this);
        connect(&FoundationNotifier(), &TFoundationNotifier::MapZoomChanged, m_mapListener,
                [this](double zoom) { UpdateZoomMenu(zoom); });
        // The handler looks at MapForm when the signal arrives and does not capture the map passed
        // in here.
        connect(&CoursesNotifier(), &TCoursesNotifier::MapViewChanged, m_mapListener, [] {
            if (MapForm)
                MapForm->RefreshView();
        });
    }
    RefreshMenus();
}

// The map window fills Panel1; the course-setting bar docks into Panel2 or
// floats, as it was left.
void TMainForm::CreateMapWindows()
{
    auto *map = new TMapForm(m_panel1);
    auto *box = new QVBoxLayout(m_panel1);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(map);
    WriteLog(QStringLiteral("MapForm created"), 1);
    SetMapWindow(map);
    // Has to follow SetMapWindow: with MapForm still null, OpenMapTemplate would only keep the
    // path and return without loading anything.
    OpenMapTemplate(GetText(EventBuf, EventField::StageTemplatePath(stageIndex()), 79), false,
                    GetU8(EventBuf, EventField::DimmedMap) != 0);

    new TToolMap(m_panel2, RunOptions.CourseBarFloating);
    ToolMapReady = true;
    // The event opened before the map: a course's comments show by the
    // ticks of the bar's course list, which is there only now.
    map->ShowComments();
    // A docked bar gets its last width back. A width of 0 in the options is turned into 154 by
    // SetCourseBarDockWidth.
    if (!RunOptions.CourseBarFloating)
        SetCourseBarDockWidth(RunOptions.CourseBarWidth);
    WriteLog(QStringLiteral("TToolMap created"), 1);
    RefreshMenus();
}

void TMainForm::Panel2DockDrop()
{
    if (!ToolMap)
        return;
    ToolMap->SetFloating(false);
    SetCourseBarDockWidth(RunOptions.CourseBarWidth);
}

void TMainForm::Panel2UnDock()
{
    if (!ToolMap)
        return;
    // The width is read while the bar is still docked, since floating may change it.
    // Panel2DockDrop uses this value to restore the dock, which meanwhile shrinks to a strip 5
    // wide.
    RunOptions.CourseBarWidth = ToolMap->width();
    ToolMap->SetFloating(true);
    CollapseCourseBarDock();
}

// Keeps the map view of the stage being left in the event settings.
void TMainForm::SaveMapView()
{
    if (!MapForm)
        return;
    // The values go to whatever stage is current now, so this has to run before CurrentStage is
    // changed. OpenMapTemplate later reads the same three fields back.
    const int stage = stageIndex();
    SetReal(EventBuf, EventField::StageZoom(stage), MapForm->Zoom());
    SetI32(EventBuf, EventField::StageScrollX(stage), MapForm->ScrollX());
    SetI32(EventBuf, EventField::StageScrollY(stage), MapForm->ScrollY());
}

// Shows the stage's template under the courses. Without a map window the
// path is only kept for the stage when the file is found.
bool TMainForm::OpenMapTemplate(const QString &path, bool centred, bool dimmed, bool chosen)
{
    // The stage's stored corner and view are read first, then one of three ways is taken: no map
    // window, the bitmap already shown, or a fresh load. The result is true only when the template
    // is on display.
    const int stage = stageIndex();
    const double cornerX = GetReal(EventBuf, EventField::StageMapCornerX(stage));
    const double cornerY = GetReal(EventBuf, EventField::StageMapCornerY(stage));
    double zoom = GetReal(EventBuf, EventField::StageZoom(stage));
    // A zoom of 0, a negative one, NaN or infinity cannot be shown, so the view falls back to 1:1.
    if (zoom <= 0 || !std::isfinite(zoom))
        zoom = 1.0;
    const qint32 scrollX = GetI32(EventBuf, EventField::StageScrollX(stage));
    const qint32 scrollY = GetI32(EventBuf, EventField::StageScrollY(stage));
    if (!MapForm) {
        if (!path.isEmpty() && !findTemplate(path).isEmpty())
            storeTemplatePath(path);
        return false;
    }
    // The same bitmap is not read again, only moved to the stage's corner and view. This way out
    // skips the dimming, the storing of the path and the zoom to fit further down.
    if (!path.isEmpty() && path == MapForm->BitmapPath()) {
        MapForm->PlaceBitmap(cornerX, MapFrameHeight - cornerY);
        MapForm->SetView(scrollX, scrollY, zoom, centred);
        UpdateZoomMenu(zoom);
        return true;
    }
    const QString file = path.isEmpty() ? QString() : findTemplate(path);
    // The stored corner counts up from the bottom of the frame while the map window counts down
    // from the top: a stored Y of 150 is passed as 600 - 150 = 450. LoadBitmap is not called when
    // no file was found.
    const bool loaded = !file.isEmpty() && MapForm->LoadBitmap(file, centred, cornerX, MapFrameHeight - cornerY, zoom);
    // A failed choice by the user is reported and ends here, before the branch that closes the
    // bitmap and empties the stage's stored path.
    if (!loaded && chosen) {
        const QString why = file.isEmpty() ? QStringLiteral("Cannot open bitmap file") : MapForm->BitmapLoadError();
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Mapový podklad %1 nelze načíst: %2"),
                                 QStringLiteral("The map template %1 cannot be loaded: %2"))
                         .arg(QDir::toNativeSeparators(path), why),
                     mtError, mbOK);
        return false;
    }
    if (loaded) {
        // The path is stored as it was asked for, not the place where findTemplate found the file,
        // so the search runs again at the next opening.
        storeTemplatePath(path);
        // The corner is read back from the map window, which holds the position really used after
        // loading. The Y is turned round again: a top of 450 is stored as 150.
        SetReal(EventBuf, EventField::StageMapCornerX(stage), MapForm->BitmapLeft());
        SetReal(EventBuf, EventField::StageMapCornerY(stage), MapFrameHeight - MapForm->BitmapTop());
    } else {
        // Without a loaded file the previous stage's map must not stay under this stage's courses,
        // so the bitmap is closed and the stored path emptied.
        MapForm->CloseBitmap();
        storeTemplatePath(QString());
    }
    // Zooming to the entire map needs a bitmap to fit, so the item is open only while one is
    // loaded.
    m_items.value(QStringLiteral("Entire1"))->setEnabled(loaded);
    MapForm->SetDimmed(dimmed);
    if (loaded && chosen) {
        // The stage's stored view may lie beside a template new to it.
        MapForm->ZoomToFit();
        UpdateZoomMenu(MapForm->FitZoom());
    } else {
        MapForm->SetView(scrollX, scrollY, zoom, centred);
        UpdateZoomMenu(zoom);
    }
    ShowCaption();
    return loaded;
}

void TMainForm::Opentemplate1Click()
{
    QString fileName;
    if (!ExecuteFileDialog(GetLangText(QStringLiteral("Otevři mapu"), QStringLiteral("Open map template")), fileName,
                           QStringLiteral("Bitmap file |*.BMP"), GetMapsFolder(), false)
        || fileName.isEmpty())
        return;
    // The last argument marks a choice by the user: a failure is then shown in a message, and a
    // loaded map is zoomed to fit instead of taking the stage's stored view.
    OpenMapTemplate(fileName, false, GetU8(EventBuf, EventField::DimmedMap) != 0, true);
}

void TMainForm::Movemap1Click()
{
    if (MapForm)
        MapForm->SetEditMode(memMoveTemplate, 0, mcMoveTemplate);
}

// --- View

void TMainForm::ClearZoomChecks()
{
    m_items.value(QStringLiteral("Entire1"))->setChecked(false);
    m_items.value(QStringLiteral("Other1"))->setChecked(false);
    for (const auto &[name, zoom] : FixedZooms)
        m_items.value(QString::fromLatin1(name))->setChecked(false);
}

// Exactly one zoom item ends up ticked. The fit to the window is tried first, then the fixed
// zooms, and Other1 takes what is left. When the fit happens to be 0.5, Entire1 gets the tick and
// N05x1 does not.
void TMainForm::UpdateZoomMenu(double zoom)
{
    m_menuZoom = zoom;
    ClearZoomChecks();
    QAction *other = m_items.value(QStringLiteral("Other1"));
    const QString otherText = GetLangText(QStringLiteral("Jiné"), QStringLiteral("Other"));
    // The plain caption is put back first, so a number from an earlier odd zoom does not stay when
    // another item gets the tick.
    other->setText(otherText);
    const double fit = MapForm ? MapForm->FitZoom() : 0.0;
    // The fit is a computed value, so it is compared to three decimals: 0.3331 and 0.3334 both
    // round to 333 and count as the same zoom.
    if (MapForm && std::round(zoom * 1000) == std::round(fit * 1000)) {
        m_items.value(QStringLiteral("Entire1"))->setChecked(true);
        return;
    }
    for (const auto &[name, fixed] : FixedZooms) {
        // Exact comparison works here because the fixed zooms are all exact in binary and the menu
        // handlers pass the same values to ZoomTo.
        if (zoom == fixed) {
            m_items.value(QString::fromLatin1(name))->setChecked(true);
            return;
        }
    }
    other->setChecked(true);
    // Two decimals in a field of five: 12.5 shows as 12.50, while 0.3333 shows as 0.33 with one
    // extra space before it.
    other->setText(otherText + QLatin1Char(' ') + QStringLiteral("%1").arg(zoom, 5, 'f', 2));
}

// Zooming out happens at once; zooming in lets the user place the frame of
// the new view, and the map window reports the zoom once it is placed.
void TMainForm::ZoomTo(double zoom)
{
    if (!MapForm)
        return;
    // The items tick themselves when clicked; the ticks show the map's zoom.
    UpdateZoomMenu(MapForm->Zoom());
    // From 1, a request for 0.5 is applied at once, while 2 starts the frame. An equal zoom also
    // goes to the frame, since only a strictly smaller one counts as zooming out.
    if (MapForm->Zoom() > zoom) {
        MapForm->SetZoom(zoom);
        UpdateZoomMenu(zoom);
    } else {
        MapForm->StartViewFrame(zoom);
    }
}

void TMainForm::Refresh1Click()
{
    if (MapForm)
        MapForm->RefreshView();
}

void TMainForm::Move1Click()
{
    // A frame at the present zoom changes only the place, not the scale.
    if (MapForm)
        MapForm->StartViewFrame(MapForm->Zoom());
}

void TMainForm::Zoomin1Click()
{
    // The steps need not meet a fixed item: 0.75 doubles to 1.5 and ticks N151, but 1.5 doubles to
    // 3 and is shown under Other1.
    if (MapForm)
        ZoomTo(MapForm->Zoom() * 2);
}

void TMainForm::Zoomout1Click()
{
    if (MapForm)
        ZoomTo(MapForm->Zoom() / 2);
}

void TMainForm::Entire1Click()
{
    if (!MapForm)
        return;
    MapForm->ZoomToFit();
    UpdateZoomMenu(MapForm->FitZoom());
}

void TMainForm::UndoView1Click()
{
    if (!MapForm)
        return;
    MapForm->UndoView();
    // The zoom is asked for after the step back, since only the map window knows which view it
    // returned to.
    UpdateZoomMenu(MapForm->Zoom());
}

void TMainForm::Dimmedmap1Click()
{
    // The busy flag drops a call that arrives while this one is still running, for instance from a
    // button being updated; otherwise the dimming would flip twice and end where it began.
    if (!MapForm || m_toggleBusy)
        return;
    m_toggleBusy = true;
    MapForm->ToggleDimmed();
    MapForm->RefreshView();
    // The event's flag is flipped on its own beside the map's state, any nonzero value becoming 0.
    // DataModified then marks the event as changed.
    SetU8(EventBuf, EventField::DimmedMap, GetU8(EventBuf, EventField::DimmedMap) ? 0 : 1);
    DataModified = true;
    UpdateLockAndDimButtons();
    m_toggleBusy = false;
}

void TMainForm::N0125x1Click() { ZoomTo(0.125); }
void TMainForm::N0251Click() { ZoomTo(0.25); }
void TMainForm::N05x1Click() { ZoomTo(0.5); }
void TMainForm::N075x1Click() { ZoomTo(0.75); }
void TMainForm::N1x1Click() { ZoomTo(1); }
void TMainForm::N151Click() { ZoomTo(1.5); }
void TMainForm::N2x1Click() { ZoomTo(2); }
void TMainForm::N4x1Click() { ZoomTo(4); }

void TMainForm::Other1Click()
{
    if (!MapForm)
        return;
    UpdateZoomMenu(MapForm->Zoom());
    QString value = QStringLiteral("%1").arg(MapForm->Zoom(), 4, 'f', 2);
    if (!MyInputQuery(QString(), GetLangText(QStringLiteral("Jiné měřítko"), QStringLiteral("Other scale")), value))
        return;
    const double zoom = StrToReal(value.trimmed());
    // Zero, negative and non-finite entries are dropped without a message and the map keeps its
    // zoom.
    if (zoom > 0 && std::isfinite(zoom))
        ZoomTo(zoom);
}

void TMainForm::ShowCSBar1Click()
{
    // The item has already flipped its tick.
    const bool show = m_items.value(QStringLiteral("ShowCSBar1"))->isChecked();
    if (!ToolMapReady || !ToolMap)
        return;
    ToolMap->setVisible(show);
}

// --- the print window

void TMainForm::FilePrint()
{
    const int choice = ShowPrintWindowDialog();
    if (choice == 0)
        return;
    // Choices 1 and 2 work out the print window from the visible map area and the printer's page
    // size. Any other nonzero choice leaves the stored window alone and goes straight to selecting
    // it on the map.
    if (choice == 1 || choice == 2) {
        TMapRect visible;
        // Without a map, or when no visible area can be given, the command ends with the stored
        // print window untouched.
        if (!MapForm || !MapForm->VisibleMapArea(visible.Left, visible.Top, visible.Right, visible.Bottom))
            return;
        double pageWidth = 0, pageHeight = 0;
        GetpPrinterSizeMM(pageWidth, pageHeight);
        StorePrintWindow(PrintWindowFromView(choice, visible, pageWidth, pageHeight));
    }
    if (MapForm) {
        MapForm->SelectPrintWindow();
        MapForm->RefreshView();
    }
}

// --- Course setting: print and pin punches

void TMainForm::SetCoursePrintLocked(bool locked)
{
    m_coursePrintLocked = locked;
    applyMenuRules();
}

void TMainForm::DescriptionsClick()
{
    // The number tells the shared print dialog what to print: 1 descriptions, 2 maps, 3 cards. All
    // three commands first have to pass CheckVariantsVersion.
    if (CheckVariantsVersion(true))
        callHook(ShellPorts.ShowPrintSelectionDialog, 1);
}

void TMainForm::MapsClick()
{
    if (!CheckVariantsVersion(true))
        return;
    // Only four exact zeros mean that no window was set. One running from 0, 0 to 210, 297 is
    // accepted, although its first corner is all zeros.
    const bool unset = GetReal(EventBuf, EventField::PrintWindowX1) == 0 && GetReal(EventBuf, EventField::PrintWindowY1) == 0
        && GetReal(EventBuf, EventField::PrintWindowX2) == 0 && GetReal(EventBuf, EventField::PrintWindowY2) == 0;
    if (unset) {
        MyMessageDlg(QString(), GetLangText(QStringLiteral("Nejprve nastav tiskové okno"), QStringLiteral("First set print window")),
                     mtWarning, mbOK);
        return;
    }
    callHook(ShellPorts.ShowPrintSelectionDialog, 2);
}

void TMainForm::CardsClick()
{
    if (CheckVariantsVersion(true))
        callHook(ShellPorts.ShowPrintSelectionDialog, 3);
}

void TMainForm::Piktogramy() { callHook(ShellPorts.ShowDescriptionEditor, 0); }

// Each set asks for its group, course or class itself.
void TMainForm::Piktogramyskupiny1Click() { ShowDescriptions(dmGroup, {}, false); }
void TMainForm::Piktogramyvsechkontrol1Click() { ShowDescriptions(dmAllControls, {}, false); }
void TMainForm::Piktogramytrati1Click() { ShowDescriptions(dmCourse, {}, false); }
void TMainForm::IOFdescrforclass1Click() { ShowDescriptions(dmClass, {}, false); }
void TMainForm::Piktogramyoptim1Click() { ShowDescriptions(dmAllClasses, {}, false); }
void TMainForm::IOFdescriptionsforrelay1Click() { ShowDescriptions(dmEveryEntry, {}, false); }

namespace {
// Reports only whether a class was picked. A result of zero or less means none was, and the
// callers then show no cards.
bool ChooseCardClass()
{
    return ChooseClassFromList(GetLangText(QStringLiteral("Vzorové ražení"), QStringLiteral("Punch pattern card"))) > 0;
}
} // namespace

void TMainForm::Punchingcard1Click()
{
    if (ChooseCardClass())
        ShowPunchCards(cmClass);
}
void TMainForm::Forallclasses1Click() { ShowPunchCards(cmAllClasses); }
void TMainForm::Forallteamsinclass1Click()
{
    if (ChooseCardClass())
        ShowPunchCards(cmAllTeams);
}
void TMainForm::Movecontrols1Click()
{
    if (MapForm)
        MapForm->SetEditMode(memMoveControls, 0, mcMoveControls);
}
void TMainForm::Takecoordinatesbyplotter1Click() { TakeCoordinatesWithPlotter(); }

void TMainForm::ImportRoute1Click() { ImportRunnerRoutes(QString(), true); }
void TMainForm::Editpunchpattern1Click() { RunPunchEditDlg(); }
void TMainForm::Exportpunchesforcontrols1Click() { ExportControlPunchPatterns(); }
void TMainForm::Importpunchesforcontrols1Click() { ImportControlPunchPatterns(); }

// --- Course consulting

void TMainForm::Comments1Click() { ShowCommentList(); }

void TMainForm::Addlocationbasedcomment1Click()
{
    if (!MapForm)
        return;
    // The selection is dropped before the mode changes, so the new comment is placed with no
    // object still selected.
    MapForm->Deselect();
    MapForm->SetEditMode(memAddComment, MapCommentObjectType, mcAddComment);
}

// The configuration keeps the filters for the next write of the user ini;
// the tick shows the flag.
void TMainForm::applyCommentFilter(const char *item, bool &flag)
{
    // The flag is a reference into VeskConfig, so flipping it changes the configuration itself.
    // The tick is then set from the flag and not trusted as the click left it, which keeps the two
    // in step. The item name must be a key of m_items, or the lookup gives a null action.
    flag = !flag;
    m_items.value(QString::fromLatin1(item))->setChecked(flag);
    if (MapForm)
        MapForm->UpdateCommentVisibility();
}

void TMainForm::Showactivecomments1Click() { applyCommentFilter("Showactivecomments1", VeskConfig.ShowActiveComments); }
void TMainForm::Showaddressedcomments1Click()
{
    applyCommentFilter("Showaddressedcomments1", VeskConfig.ShowAddressedComments);
}
void TMainForm::Showclosedcomments1Click() { applyCommentFilter("Showclosedcomments1", VeskConfig.ShowClosedComments); }
void TMainForm::Showcommentforselectedobjects1Click()
{
    applyCommentFilter("Showcommentforselectedobjects1", VeskConfig.ShowCommentsForSelectedObjectsOnly);
}

void TMainForm::Expandallcomments1Click()
{
    if (MapForm)
        MapForm->ExpandAllComments();
}

void TMainForm::Collapseallcomments1Click()
{
    if (MapForm)
        MapForm->CollapseAllComments();
}

// A name chosen without a dot gets ".xml"; any other name is kept as chosen.
void TMainForm::Exportcomments1Click()
{
    QString fileName;
    const TFileDialogRequest request{GetLangText(QStringLiteral("Exportovat komentáře"), QStringLiteral("Export comments")),
                                     QString(),
                                     GetLangText(QStringLiteral("XML soubory"), QStringLiteral("XML files"))
                                         + QStringLiteral(" |*.XML|"),
                                     GetDataFolder(), true};
    if (!RunFileDialog(request, fileName) || fileName.isEmpty())
        return;
    // Only the file name is searched for a dot, so one in a folder name does not count:
    // data.old/notes becomes data.old/notes.xml.
    if (!QFileInfo(fileName).fileName().contains(QLatin1Char('.')))
        fileName += QStringLiteral(".xml");
    // Asked after the extension is added, so the question concerns the file that will really be
    // written.
    if (!CheckOverwrite(fileName))
        return;
    // A failed save ends in a message box; the exception must not leave the handler and run on
    // into the event loop.
    try {
        SaveComments(CommentsManager(), fileName);
    } catch (const std::exception &e) {
        MyMessageDlg(QString(), QString::fromUtf8(e.what()), mtError, mbOK);
    }
}

// --- Analysis imports and options, plotter and printer files

void TMainForm::ImportSPORTidentformat1Click() { ExecImportForeignResults(); }
void TMainForm::ImportResults1Click() { ExecImportResultsWithSplits(); }
void TMainForm::ImportSWE1Click() { ChooseSweSplitTimesFile(); }
void TMainForm::ImportWOC2003Click() { ChooseWocTextFile(); }
void TMainForm::ImportWOC2008mnClick() { ChooseWocCsvFile(); }
void TMainForm::OptAnalysis1Click() { ExecAnalysisOptions(1); }
void TMainForm::Table1Click() { ShowAnalysisTable(); }
void TMainForm::Chart1Click() { ShowAnalysisChart(); }
void TMainForm::CompareLegs1Click() { ShowCompareLegs(); }
void TMainForm::Plotterdriver1Click() { RunPlotterDriverDialog(); }

void TMainForm::Prn2BMP1Click()
{
    // Picks the caption by language from UTF-8 literals. Parts that are the same in both languages
    // are joined on outside it.
    auto text = [](const char *czech, const char *english) {
        return GetLangText(QString::fromUtf8(czech), QString::fromUtf8(english));
    };
    RunPrintToBmpDialog(text("Převod souboru Epson do BMP", "Convert Epson file to BMP"), text("Najít soubor", "Find file"),
                        text("Typ souboru tiskárny", "Printer file type"),
                        QStringLiteral("Epson 24 ") + text("jehel", "needles") + QStringLiteral(" (LQ1050)"),
                        QStringLiteral("Laser color - OCAD 4 ") + text("jen - nekomprimovaný tisk", "only -noncompressed print"),
                        text("Barvy BMP", "BMP colours"), text("Černobíle", "Black-White"),
                        QStringLiteral("16 ") + text("Barev", "Colours"));
}

// --- Web export of the analysis

void TMainForm::ExportforWWW1Click() { ShowWebAnalysisExport(); }

} // namespace vesk
