/*
 * Pairs the program's hooks with live probes of whether they are filled, and reports those that
 * are empty although nothing excuses it. Control runs from UnfilledProgramHooks through the table
 * of ProgramHooks to the probes, which read the hook variables at the moment of the call. Nothing
 * here sets a hook, so the report makes sense only once the start-up has done so. The long include
 * list brings in the declarations of the hooks, which are spread over the areas. The texts here
 * are independent of those in PortMembers: the draw seed carries one in both tables.
 */
#include "shell/ProgramHooks.h"

#include "analysis/AnalysisImports.h"
#include "analysis/ui/AnalImports.h"
#include "analysis/ui/AnalOptions.h"
#include "analysis/ui/AnalTable.h"
#include "archives/Archive.h"
#include "archives/PersonRecordConvertor.h"
#include "courses/ClimbEntry.h"
#include "courses/ControlOperations.h"
#include "courses/CourseFiles.h"
#include "courses/CourseLists.h"
#include "courses/EditorCells.h"
#include "courses/IofCourseXml.h"
#include "courses/Kontroly.h"
#include "courses/RecordList.h"
#include "courses/RelayTeams.h"
#include "courses/Trate.h"
#include "courses/ui/Tratestv.h"
#include "datastore/ClubTable.h"
#include "datastore/CourseRecord.h"
#include "datastore/DataV.h"
#include "datastore/EntryChecks.h"
#include "datastore/EventWorkFiles.h"
#include "descriptions/ui/ViewPikto.h"
#include "devices/ComPorts.h"
#include "entries/ClubAccounts.h"
#include "entries/EntryCommands.h"
#include "entries/StartDraw.h"
#include "entries/ZavGridRules.h"
#include "entries/ui/EZavodni.h"
#include "entries/ui/ZavGrid.h"
#include "entries/ui/Zavodnik.h"
#include "epunch/RadioReader.h"
#include "epunch/ReadoutCommands.h"
#include "epunch/ReadoutProcessing.h"
#include "epunch/SiCard.h"
#include "epunch/Tickets.h"
#include "epunch/ui/CilFrontaGrid.h"
#include "epunch/ui/FinishQueue.h"
#include "epunch/ui/RadioReaderWindow.h"
#include "foundation/MapWindow.h"
#include "foundation/Prompts.h"
#include "foundation/TimeUtils.h"
#include "maps/CourseDrawing.h"
#include "maps/DevicePorts.h"
#include "maps/DeviceStart.h"
#include "maps/LineDrawing.h"
#include "maps/LineStyles.h"
#include "maps/MapComments.h"
#include "maps/MapOutputDevice.h"
#include "maps/ui/LineType.h"
#include "online/SplitClient.h"
#include "platform/db/DbBackend.h"
#include "reports/ControlLists.h"
#include "reports/IofXmlExport.h"
#include "reports/ReportDialogs.h"
#include "shell/MainCourseCommands.h"
#include "shell/MainForm.h"
#include "shell/MyMainForm.h"
#include "shell/OptApp.h"
#include "shell/OptCourses.h"
#include "shell/OptEvent.h"

namespace vesk {

using db::OnLockWait;

// Makes the name and the probe of a row from one expression, so the reported name is a spelling
// that can be searched for in the sources. The argument may be a plain variable, a static class
// member such as TZavGrid::SaveEventHook or a field of a shared structure such as
// EntryServices.SaveEvent; the lambda has no capture, so the hook must have static storage and
// convert to bool. The spelling is taken as written: with the using declaration above, the row of
// db::OnLockWait is named "OnLockWait", without the namespace.
#define VESK_HOOK(hook) QStringLiteral(#hook), [] { return bool(hook); }

// The rows are made on the first call and kept until the program ends. Some texts describe a
// passing state: ShowTicketBufferCount is filled only while the finish desk window is open, so
// finding it empty at other times is normal. Others name something not built yet; once that exists
// and the start-up fills the hook, the text has to be removed, or the check goes on ignoring the
// hook. A new hook needs its own row here, because a hook outside the table is not probed at all.
const std::vector<TProgramHook> &ProgramHooks()
{
    // One line per hook. The third text says
    // why the hook may still be empty after the start-up; a hook without it
    // is filled by the start-up or holds its own routine from the start.
    static const std::vector<TProgramHook> hooks = {
        {VESK_HOOK(TFAnalOptions::ColorChooser)},
        {VESK_HOOK(WriteAnalysisWebPagesHook), "the web pages of the split-time analysis are not built yet"},
        {VESK_HOOK(ShowEventAdminOptionsHook)},
        {VESK_HOOK(GetCountryShortHook)},
        {VESK_HOOK(GetCountryNameHook)},
        {VESK_HOOK(ShowCourseInfoHook)},
        {VESK_HOOK(ChooseToolBarCourseHook)},
        {VESK_HOOK(ShowLegOnMapHook)},
        {VESK_HOOK(DescriptionSymbolNameHook)},
        {VESK_HOOK(FillCourseListHook), "the course-setting tool bar is not built yet"},
        {VESK_HOOK(SelectReportItemsHook)},
        {VESK_HOOK(ShowCombinedLegsEditor)},
        {VESK_HOOK(RefillToolBarCourses), "the course-setting tool bar is not built yet"},
        {VESK_HOOK(SelectPunchPatternHook)},
        {VESK_HOOK(DrawPunchPatternHook)},
        {VESK_HOOK(MapBitmapHeightHook), "the map window is not built yet"},
        {VESK_HOOK(EditControlUtmHook), "the map window is not built yet"},
        {VESK_HOOK(RefreshMapViewHook), "filled while the map window is open; it is not built yet"},
        {VESK_HOOK(ShowRecordListHook)},
        {VESK_HOOK(VariantDrawSeedHook)},
        {VESK_HOOK(MapLineLengthHook)},
        {VESK_HOOK(RepaintMapHook)},
        {VESK_HOOK(EditClubHook)},
        {VESK_HOOK(UpdateClubFeesLabelHook), "filled while the competitors editor is open"},
        {VESK_HOOK(CalcCourseLengthClimbHook)},
        {VESK_HOOK(CheckSingleClientHook)},
        {VESK_HOOK(CardFirmwareNoticeHook)},
        {VESK_HOOK(ChooseDataFolder)},
        {VESK_HOOK(FillDescriptionRows), "the description sets are not built yet"},
        {VESK_HOOK(ClubArchiveServices.CheckClubArchive)},
        {VESK_HOOK(ClubArchiveServices.UpdateClubsFromArchive)},
        {VESK_HOOK(ClubArchiveServices.FindClubInArchive)},
        {VESK_HOOK(ClubArchiveServices.ShowArchiveViewer)},
        {VESK_HOOK(ClubArchiveServices.ArchiveFormatFileName)},
        {VESK_HOOK(EntryServices.ImportPersons)},
        {VESK_HOOK(EntryServices.ImportTeams)},
        {VESK_HOOK(EntryServices.ImportPersonRegistrations)},
        {VESK_HOOK(EntryServices.ExportCompetitors)},
        {VESK_HOOK(EntryServices.ExportTeams)},
        {VESK_HOOK(EntryServices.DuplicatesReport)},
        {VESK_HOOK(EntryServices.ClubPointsReport)},
        {VESK_HOOK(EntryServices.AllClubsStartListReport)},
        {VESK_HOOK(EntryServices.SaveEvent)},
        {VESK_HOOK(EntryServices.ShowEventAdminOptions)},
        {VESK_HOOK(EntryServices.ArchiveFileFilter)},
        {VESK_HOOK(EntryServices.SelectTextFromList)},
        {VESK_HOOK(DrawSeedHook), "tests fix the draw through it; empty seeds the draw from the clock"},
        {VESK_HOOK(ShowProtocolHook)},
        {VESK_HOOK(FindPersonInArchiveHook)},
        {VESK_HOOK(FindPersonInArchiveByFieldHook)},
        {VESK_HOOK(CreateEntryCardReader)},
        {VESK_HOOK(TZavGrid::SaveEventHook)},
        {VESK_HOOK(PrintCompetitorTicketHook)},
        {VESK_HOOK(SelectRunnerHook)},
        {VESK_HOOK(ReadLineErrorCounts)},
        {VESK_HOOK(RadioSplitSender)},
        {VESK_HOOK(FinishQueueRowsHook)},
        {VESK_HOOK(FindCompetitorForCardHook)},
        {VESK_HOOK(ChooseTextFromListHook)},
        {VESK_HOOK(SiShowInformation)},
        {VESK_HOOK(ShowTicketBufferCount), "filled while the finish desk window is open"},
        {VESK_HOOK(ShowRunCompetitorHook)},
        {VESK_HOOK(ShowCompetitorFormHook)},
        {VESK_HOOK(ShowSportIdentWindowHook)},
        {VESK_HOOK(FindFinishTimesWindowHook)},
        {VESK_HOOK(SetFinishTimesIdHook)},
        {VESK_HOOK(ShowRadioSettingsHook)},
        {VESK_HOOK(MapZoomChanged), "filled while the map window is open; it is not built yet"},
        {VESK_HOOK(OnApplicationHint)},
        {VESK_HOOK(ClockNow)},
        {VESK_HOOK(RaceZeroTime)},
        {VESK_HOOK(CurrentOutputDeviceHook)},
        {VESK_HOOK(RefreshCommentListHook), "the comment list window is not built yet"},
        {VESK_HOOK(DeviceReplyReader), "tests answer for the plotter through it; empty reads the port"},
        {VESK_HOOK(StoreMapOutputKind), "the map print dialogs that keep the output kind are not built yet"},
        {VESK_HOOK(DeviceOutputSink), "tests take the device output through it; empty writes to the device"},
        {VESK_HOOK(AddSplitTicketHook), "filled while the split-time printing window is open"},
        {VESK_HOOK(OnLockWait), "tests count the lock waits through it; the program needs no notice"},
        {VESK_HOOK(ReportListChooser)},
        {VESK_HOOK(IofCountryNameHook)},
        {VESK_HOOK(SelectItemsHook)},
        {VESK_HOOK(ListGenerators.SplitTimes)},
        {VESK_HOOK(ListGenerators.RelayResults)},
        {VESK_HOOK(ListGenerators.RelayResultsPrint)},
        {VESK_HOOK(ListGenerators.Awards)},
        {VESK_HOOK(ListGenerators.ClubStartList)},
        {VESK_HOOK(ListGenerators.StarterStartList)},
        {VESK_HOOK(ListGenerators.ECardStartList)},
        {VESK_HOOK(ListGenerators.RelayStartList)},
        {VESK_HOOK(ShowPrintSelectionDialog), "the map printing dialogs are not built yet"},
        {VESK_HOOK(ShowDescriptionEditor), "the description editor is not built yet"},
        {VESK_HOOK(ShowPunchEditDlgHook)},
        {VESK_HOOK(ExportControlPunchPatternsHook)},
        {VESK_HOOK(ImportControlPunchPatternsHook)},
        {VESK_HOOK(TakeCoordinatesByPlotter)},
        {VESK_HOOK(ShowPlotterDriverDialog)},
        {VESK_HOOK(ShowPrintToBmpDialog)},
        {VESK_HOOK(ShowCommentList), "the comment list window is not built yet"},
        {VESK_HOOK(ShowImportForeignResults)},
        {VESK_HOOK(ImportResultsWithSplits)},
        {VESK_HOOK(ImportSweSplitTimes)},
        {VESK_HOOK(ImportWocTextSplits)},
        {VESK_HOOK(ImportWocCsvSplits)},
        {VESK_HOOK(ShowAnalysisOptions)},
        {VESK_HOOK(ShowAnalysisTableHook)},
        {VESK_HOOK(ShowAnalysisChartHook)},
        {VESK_HOOK(ShowCompareLegsHook)},
        {VESK_HOOK(EndProgram)},
        {VESK_HOOK(TimedResultsExport)},
        {VESK_HOOK(EventFileDialog)},
        {VESK_HOOK(ChooseFontDialog)},
        {VESK_HOOK(ChooseFolderDialog)},
        {VESK_HOOK(PaintExampleCard)},
        {VESK_HOOK(CardFoldsAcross)},
        {VESK_HOOK(SetMapBitmapOffset)},
        {VESK_HOOK(ToolMapShowCurrentCourseInfo)},
        {VESK_HOOK(ToolMapUpdateFromEvent)},
        {VESK_HOOK(AnalysisImportUpdateFromEventHook)},
        {VESK_HOOK(AnalysisOpenMapHook)},
        {VESK_HOOK(CommentLinesVisibleHook), "the map window's comment filters are not built yet"},
        {VESK_HOOK(DrawDescriptionsOnMap), "the description sets are not built yet"},
        {VESK_HOOK(EditLineStyleHook)},
        {VESK_HOOK(ShowLineSelectHook)},
        {VESK_HOOK(ShowPlotterMoveDialog)},
        {VESK_HOOK(SelectRunnerTextHook)},
    };
    // Callers get the static vector itself, read-only. The probes in it can be called at any later
    // time and then give the state of that moment.
    return hooks;
}

#undef VESK_HOOK

// Returns names in table order, or an empty list when no hook without a text is empty. A hook that
// holds its own routine from the start passes even before the start-up has run, so the result
// cannot tell whether such a routine was replaced.
QStringList UnfilledProgramHooks()
{
    QStringList names;
    // Only a hook that has no text and whose probe returns false is reported. If both are empty,
    // RefreshMapViewHook is passed over because its text excuses it, and its probe is not even
    // run, while RepaintMapHook has no text and its name goes into the list. Once RepaintMapHook
    // is filled, its probe returns true and the next call leaves it out.
    for (const TProgramHook &hook : ProgramHooks())
        if (hook.MayStayEmpty.isEmpty() && !hook.IsSet())
            names << hook.Name;
    // The list is a snapshot: filling a hook afterwards does not shorten it, so the function has
    // to be called again after a change.
    return names;
}

} // namespace vesk
