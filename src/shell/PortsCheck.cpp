/*
 * Keeps a table that pairs the name of a port member with a probe telling whether something is in
 * it, and picks from that table the members that ought to be filled but are not. The table is
 * built once, on the first call, but the probes look at the live port structures, so the answer
 * changes as ports are filled or emptied. UnfilledPorts is therefore meaningful only after the
 * start-up has run; called earlier, it also names members that are merely not set yet. A port
 * member without a row is never noticed.
 */
#include "shell/PortsCheck.h"

#include "analysis/AnalysisPorts.h"
#include "archives/ArchivesPorts.h"
#include "courses/CoursesPorts.h"
#include "datastore/DatastorePorts.h"
#include "descriptions/DescriptionsPorts.h"
#include "devices/DevicesPorts.h"
#include "entries/EntriesPorts.h"
#include "epunch/EpunchPorts.h"
#include "foundation/FoundationPorts.h"
#include "maps/MapsPorts.h"
#include "online/OnlinePorts.h"
#include "platform/PlatformPorts.h"
#include "reports/ReportsPorts.h"
#include "shell/ShellPorts.h"

namespace vesk {

// Expands to the first two fields of a TPortMember row and leaves the third to be added after it
// in the braces. The name is the argument exactly as spelled, so VESK_PORT(MapsPorts.MapPrinter)
// gives "MapsPorts.MapPrinter" and a probe returning bool(MapsPorts.MapPrinter); name and probe
// cannot drift apart. The lambda captures nothing, which works because the port structures have
// static storage, and it reads the member when it is called, not when the row is made. The
// conversion to bool tests the member without calling it.
#define VESK_PORT(member) QStringLiteral(#member), [] { return bool(member); }

const std::vector<TPortMember> &PortMembers()
{
    // One line per member. The text after a member says why it may still be
    // empty after the start-up: the window that fills it is not built yet,
    // its window fills it only while open, or only tests put something in.
    // This is the one list of what still waits; every other member is set by
    // the composition root (InstallPorts, InstallMainWindowPorts).
    static const std::vector<TPortMember> members = {
        {VESK_PORT(AnalysisPorts.AnalysisImportUpdateFromEvent)},
        {VESK_PORT(AnalysisPorts.AnalysisOpenMap)},
        {VESK_PORT(AnalysisPorts.MapTemplatePicture)},
        {VESK_PORT(ArchivesPorts.ShowEventAdminOptions)},
        {VESK_PORT(ArchivesPorts.GetCountryShort)},
        {VESK_PORT(ArchivesPorts.GetCountryName)},
        {VESK_PORT(CoursesPorts.ShowCourseInfo)},
        {VESK_PORT(CoursesPorts.ChooseToolBarCourse)},
        {VESK_PORT(CoursesPorts.ShowLegOnMap)},
        {VESK_PORT(CoursesPorts.DescriptionSymbolName)},
        {VESK_PORT(CoursesPorts.FillCourseList)},
        {VESK_PORT(CoursesPorts.SelectReportItems)},
        {VESK_PORT(CoursesPorts.ShowCombinedLegsEditor)},
        {VESK_PORT(CoursesPorts.RefillToolBarCourses)},
        {VESK_PORT(CoursesPorts.SelectPunchPattern)},
        {VESK_PORT(CoursesPorts.DrawPunchPattern)},
        {VESK_PORT(CoursesPorts.MapBitmapSize)},
        {VESK_PORT(CoursesPorts.EditControlUtm)},
        {VESK_PORT(CoursesPorts.ShowRecordList)},
        {VESK_PORT(CoursesPorts.VariantDrawSeed)},
        {VESK_PORT(CoursesPorts.MapLineLength)},
        {VESK_PORT(CoursesPorts.ShowProtocol)},
        {VESK_PORT(CoursesPorts.CoordinatesDialog)},
        {VESK_PORT(DatastorePorts.EditClub)},
        {VESK_PORT(DatastorePorts.CalcCourseLengthClimb)},
        {VESK_PORT(DatastorePorts.CardFirmwareNotice)},
        {VESK_PORT(DatastorePorts.ChooseDataFolder)},
        {VESK_PORT(DescriptionsPorts.FillDescriptionRows)},
        {VESK_PORT(DevicesPorts.ReadLineErrorCounts)},
        {VESK_PORT(DevicesPorts.SerialDevices)},
        {VESK_PORT(EntriesPorts.DrawSeed), "tests fix the draw through it; empty seeds the draw from the clock"},
        {VESK_PORT(EntriesPorts.ShowProtocol)},
        {VESK_PORT(EntriesPorts.FindPersonInArchive)},
        {VESK_PORT(EntriesPorts.FindPersonInArchiveByField)},
        {VESK_PORT(EntriesPorts.CreateEntryCardReader)},
        {VESK_PORT(EntriesPorts.PrintCompetitorTicket)},
        {VESK_PORT(EntriesPorts.ImportPersons)},
        {VESK_PORT(EntriesPorts.ImportTeams)},
        {VESK_PORT(EntriesPorts.ImportPersonRegistrations)},
        {VESK_PORT(EntriesPorts.ExportCompetitors)},
        {VESK_PORT(EntriesPorts.ExportTeams)},
        {VESK_PORT(EntriesPorts.DuplicatesReport)},
        {VESK_PORT(EntriesPorts.ClubPointsReport)},
        {VESK_PORT(EntriesPorts.AllClubsStartListReport)},
        {VESK_PORT(EntriesPorts.SaveEvent)},
        {VESK_PORT(EntriesPorts.ShowEventAdminOptions)},
        {VESK_PORT(EntriesPorts.ArchiveFileFilter)},
        {VESK_PORT(EntriesPorts.SelectTextFromList)},
        {VESK_PORT(EntriesPorts.CheckClubArchive)},
        {VESK_PORT(EntriesPorts.UpdateClubsFromArchive)},
        {VESK_PORT(EntriesPorts.FindClubInArchive)},
        {VESK_PORT(EntriesPorts.ShowArchiveViewer)},
        {VESK_PORT(EntriesPorts.ArchiveFormatFileName)},
        {VESK_PORT(EpunchPorts.RadioSplitSender)},
        {VESK_PORT(EpunchPorts.FinishQueueRows)},
        {VESK_PORT(EpunchPorts.FindCompetitorForCard)},
        {VESK_PORT(EpunchPorts.ChooseTextFromList)},
        {VESK_PORT(EpunchPorts.SiShowInformation)},
        {VESK_PORT(EpunchPorts.ShowCompetitorForm)},
        {VESK_PORT(EpunchPorts.ShowSportIdentWindow)},
        {VESK_PORT(EpunchPorts.ShowRadioSettings)},
        {VESK_PORT(FoundationPorts.ClockNow)},
        {VESK_PORT(FoundationPorts.RaceZeroTime)},
        {VESK_PORT(MapsPorts.DrawDescriptionsOnMap)},
        {VESK_PORT(MapsPorts.ShowPlotterMoveDialog)},
        {VESK_PORT(MapsPorts.CommentLinesVisible)},
        {VESK_PORT(MapsPorts.EditLineStyle)},
        {VESK_PORT(MapsPorts.ShowLineSelect)},
        {VESK_PORT(MapsPorts.RefreshCommentList)},
        {VESK_PORT(MapsPorts.DeviceOutputSink), "tests take the device output through it; empty writes to the device"},
        {VESK_PORT(MapsPorts.DeviceReplyReader), "tests answer for the plotter through it; empty reads the port"},
        {VESK_PORT(MapsPorts.MapPrinter)},
        {VESK_PORT(MapsPorts.ShowPrintAbort)},
        {VESK_PORT(MapsPorts.ClosePrintAbort)},
        {VESK_PORT(MapsPorts.ShowDescriptions)},
        {VESK_PORT(MapsPorts.ShowPunchCardsForList)},
        {VESK_PORT(MapsPorts.SelectRunnerText)},
        {VESK_PORT(MapsPorts.ShowCoordinatesLabel)},
        {VESK_PORT(MapsPorts.SetCoordinatesText)},
        {VESK_PORT(MapsPorts.SelectStage)},
        {VESK_PORT(MapsPorts.CourseBarShown)},
        {VESK_PORT(MapsPorts.CourseBarUndocked)},
        {VESK_PORT(MapsPorts.CourseBarDocked)},
        {VESK_PORT(MapsPorts.CommentListOpen)},
        {VESK_PORT(MapsPorts.ShowDescriptionEditor)},
        {VESK_PORT(MapsPorts.ShowSelectRoutes)},
        {VESK_PORT(MapsPorts.DrawAnimationTrails)},
        {VESK_PORT(OnlinePorts.AddSplitTicket), "filled while the split-time printing window is open"},
        {VESK_PORT(OnlinePorts.ShowSplitOnMap)},
        {VESK_PORT(OnlinePorts.SaveEvent)},
        {VESK_PORT(OnlinePorts.OpenEvent)},
        {VESK_PORT(PlatformPorts.OnLockWait), "tests count the lock waits through it; the program needs no notice"},
        {VESK_PORT(ReportsPorts.ReportListChooser)},
        {VESK_PORT(ReportsPorts.IofCountryName)},
        {VESK_PORT(ReportsPorts.SelectItems)},
        {VESK_PORT(ReportsPorts.SplitTimes)},
        {VESK_PORT(ReportsPorts.RelayResults)},
        {VESK_PORT(ReportsPorts.RelayResultsPrint)},
        {VESK_PORT(ReportsPorts.Awards)},
        {VESK_PORT(ReportsPorts.ClubStartList)},
        {VESK_PORT(ReportsPorts.StarterStartList)},
        {VESK_PORT(ReportsPorts.ECardStartList)},
        {VESK_PORT(ReportsPorts.RelayStartList)},
        {VESK_PORT(ShellPorts.ShowPrintSelectionDialog)},
        {VESK_PORT(ShellPorts.ShowDescriptionEditor)},
        {VESK_PORT(ShellPorts.EndProgram)},
        {VESK_PORT(ShellPorts.TimedResultsExport)},
        {VESK_PORT(ShellPorts.EventFileDialog)},
        {VESK_PORT(ShellPorts.ChooseFontDialog)},
        {VESK_PORT(ShellPorts.ChooseFolderDialog)},
        {VESK_PORT(ShellPorts.PaintExampleCard)},
        {VESK_PORT(ShellPorts.CardFoldsAcross)},
    };
    // The reference stays valid until the program ends, since the vector is static; returning it
    // copies no rows.
    return members;
}

#undef VESK_PORT

// Returns the names in table order. An empty list means that no mandatory member is missing; it
// says nothing about members that carry a text, which may be empty as well.
QStringList UnfilledPorts()
{
    QStringList names;
    // WaitsFor is tested first, so the probe runs only for mandatory members. If both are empty,
    // EntriesPorts.DrawSeed is skipped because it has a text, while EntriesPorts.ShowProtocol has
    // none, its probe returns false and its name is added. Giving a row a text therefore takes the
    // member out of the check, even if the start-up fills it later on.
    for (const TPortMember &member : PortMembers())
        if (member.WaitsFor.isEmpty() && !member.IsSet())
            names << member.Name;
    // An empty result is the good case, so a caller can test it with isEmpty().
    return names;
}

} // namespace vesk
