// The Calculations menu and the start-list and results dialogs.
#include "datastore/DataV.h"
#include "entries/ResultPasses.h"
#include "entries/StartDraw.h"
#include "entries/ui/AutoResultsWindow.h"
#include "entries/ui/CalculatePoints.h"
#include "foundation/ui/SmallDialogs.h"
#include "reportcore/ReportCore.h"
#include "reports/ClassLists.h"
#include "reports/ControlLists.h"
#include "reports/ui/SelectResults.h"
#include "shell/MainForm.h"

namespace vesk {

void TMainForm::Calculateplaces1Click() { CalculatePlaces(); }

void TMainForm::AssignGroups1Click() { AssignStartGroupsByClub(); }

void TMainForm::Rotategroups1Click() { RotateStartGroups(); }

// Covers stages 1 to the current one with the last argument 0, while the relay command below calls
// the same routine with no stage range and a last argument of 1.
void TMainForm::Calculatestages1Click() { CalculateStages(1, CurrentStage, 0); }

void TMainForm::CalculateRelayPlaces1Click() { CalculateStages(0, 0, 1); }

void TMainForm::Calculatepoints1Click() { CalculatePointsByPlace(); }

void TMainForm::AutomaticResults1Click() { ShowAutomaticResultsWindow(); }

void TMainForm::StartForclass1Click() { StartListReport(); }

void TMainForm::ResultForclass2Click()
{
    // ResultsReport takes no arguments, so the option is copied into the shared variable before
    // each run; a change made in the options thus reaches the next report.
    RankingInResults = RunOptions.RankingInResults;
    ResultsReport();
}

void TMainForm::Clubs2Click() { ClubListReport(rkViewer); }

void TMainForm::Classes2Click()
{
    // Set before the summary for the same reason: the name for vacant places is not passed as an
    // argument.
    VacantCompetitorName = RunOptions.Vacant;
    ClassSummaryReport(rkViewer);
}

void TMainForm::Duplicates1Click() { DuplicatesReport(false); }

void TMainForm::ListOfNotFinished1Click() { NotFinishedReport(rkViewer); }

} // namespace vesk
