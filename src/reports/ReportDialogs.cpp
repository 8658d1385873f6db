/*
 * Supplies the report dialogs with their choices and starts the report the user picked. The type
 * names are built in the same order as the case numbers of the two Run functions, so a list index
 * is passed on directly as Type. A dialog fills the types, gets the index to preselect, has the
 * class or club list built and then runs the report. Some reports are called directly, others
 * through ReportsPorts, whose unset entries lead to a message.
 */
#include "reports/ReportDialogs.h"

#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/EventFields.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "reportcore/ReportCore.h"
#include "reports/ClassLists.h"
#include "reports/IofXmlExport.h"
#include "reports/NationalExports.h"
#include "reports/ReportsPorts.h"

namespace vesk {


namespace {

void NotAvailable()
{
    MyMessageDlg(QString(), GetLangText(QStringLiteral("Tato sestava zatím není k dispozici."),
                                        QStringLiteral("This list is not available yet.")),
                 mtInformation, mbOK, 0);
}

// Runs a report hook if one is set and otherwise tells the user that the list is not available, so
// callers need no check of their own.
template <typename F, typename... A> void Call(const F &f, A &&...args)
{
    if (f)
        f(std::forward<A>(args)...);
    else
        NotAvailable();
}

// False when no selection hook is set or when the hook itself returns false.
bool Pick(QStringList &List, int Kind) { return ReportsPorts.SelectItems && ReportsPorts.SelectItems(List, Kind); }

// The relay type wins on a relay stage, provided the list is long enough to hold it. Otherwise the
// remembered index is kept if it still fits: 5 in a list of one entry falls back to 0.
int TypeAfterFill(const QStringList &Types, int Remembered, bool RelayStage, int RelayIndex)
{
    if (RelayStage && RelayIndex < Types.size())
        return RelayIndex;
    return Remembered >= 0 && Remembered < Types.size() ? Remembered : 0;
}

} // namespace

// The range check comes first, so the event record is read only for stages 1 to 10.
bool IsRelayStage(int Stage) { return Stage >= 1 && Stage <= 10 && EventBuf[EventField::StageRelay(Stage)] != 0; }

int EventStageCount() { return GetU16(EventBuf, EventField::StageCount); }

// The order must match the cases of RunResultsReport. A StageChoice other than 0 offers classes
// alone; the relay entries come last, at 7 and 8, so the other indexes are the same with and
// without them.
QStringList ResultTypeNames(int StageChoice, bool RelayStage)
{
    QStringList t{GetLangText(QStringLiteral("Kategorie"), QStringLiteral("Classes"))};
    if (StageChoice != 0)
        return t;
    const QString iof = GetLangText(QStringLiteral("Export IOF "), QStringLiteral("Export IOF "));
    t << GetLangText(QStringLiteral("Mezičasy"), QStringLiteral("Split-times")) << iof + QStringLiteral("3")
      << iof + QStringLiteral("2") << GetLangText(QStringLiteral("Export ČSOS"), QStringLiteral("Export Czech"))
      << GetLangText(QStringLiteral("Export SZOS"), QStringLiteral("Export Slovak"))
      << GetLangText(QStringLiteral("Export Swiss"), QStringLiteral("Export Swiss"));
    if (RelayStage)
        t << GetLangText(QStringLiteral("Štafety"), QStringLiteral("Relay"))
          << GetLangText(QStringLiteral("Štafety IOF "), QStringLiteral("Relay IOF ")) + QStringLiteral("3");
    return t;
}

// The order must match the cases of RunStartListReport; the relay entry comes last, at 5.
QStringList StartTypeNames(int StageChoice, bool RelayStage)
{
    QStringList t{GetLangText(QStringLiteral("Kategorie"), QStringLiteral("Classes")),
                  GetLangText(QStringLiteral("Oddíly"), QStringLiteral("Clubs"))};
    if (StageChoice != 0)
        return t;
    t << GetLangText(QStringLiteral("Startér"), QStringLiteral("Starter"))
      << GetLangText(QStringLiteral("e-karty"), QStringLiteral("e-cards"))
      << GetLangText(QStringLiteral("Export IOF XML 3"), QStringLiteral("Export IOF XML 3"));
    if (RelayStage)
        t << GetLangText(QStringLiteral("Štafety"), QStringLiteral("Relay"));
    return t;
}

int ResultTypeAfterFill(const QStringList &Types, int Remembered, bool RelayStage)
{
    // 7 is the index of the relay entry in ResultTypeNames and has to move with it.
    return TypeAfterFill(Types, Remembered, RelayStage, 7);
}

int StartTypeAfterFill(const QStringList &Types, int Remembered, bool RelayStage)
{
    // 5 is the index of the relay entry in StartTypeNames.
    return TypeAfterFill(Types, Remembered, RelayStage, 5);
}

// False comes only from the selection in choice 1, and then there is nothing to run. True does not
// promise a filled list. Groups is set for choice 5 alone and reset for all others.
bool ResultClassList(int ClassChoice, int StageChoice, QStringList &List, bool &Groups)
{
    Groups = false;
    switch (ClassChoice) {
    case 1: return Pick(List, 1);
    case 2: List = GetClassList(1, StageChoice, 1); return true;
    case 3: List = FindClosedClasses(StageChoice != 0, false); return true;
    case 4: List = FindClosedClasses(StageChoice != 0, true); return true;
    case 5:
        List = GetClassList(1, StageChoice, 5);
        Groups = true;
        return true;
    default: List = GetClassList(1, StageChoice, 0); return true;
    }
}

// StageChoice and Groups matter to type 0 only; the other types are offered only when StageChoice
// is 0.
void RunResultsReport(int Type, int StageChoice, QStringList &Classes, bool Groups)
{
    switch (Type) {
    case 0:
        // A people range of 1 turns the class results into the awards report, which gets no Groups
        // value.
        if (ReportOptions.PeopleRange == 1)
            Call(ReportsPorts.Awards, StageChoice, Classes);
        else
            ClassListReport(rkViewer, StageChoice, 1, Groups ? 1 : 0, Classes, false);
        break;
    case 1: Call(ReportsPorts.SplitTimes, Classes); break;
    case 2: ExportResultsIof(iofXml30, rkViewer, Classes, false); break;
    case 3: ExportResultsIof(iofXml203, rkViewer, Classes, false); break;
    case 4: ExportResultsCzech(rkViewer, 0, Classes); break;
    case 5: ExportResultsSlovak(rkViewer, 0, Classes); break;
    case 6: ExportResultsIof(iofSwissCsv, rkViewer, Classes, false); break;
    case 7: Call(ReportsPorts.RelayResults, Classes); break;
    case 8: ExportTeamResultsIof3(rkViewer, Classes); break;
    default: break;
    }
}

bool StartListSource(int Type, int ClassChoice, int StageChoice, QStringList &List)
{
    // The starter and e-card lists take no classes or clubs, so List is left as it was.
    if (Type == 2 || Type == 3)
        return true;
    // Kind 2 asks for clubs, which the club start list needs; the remaining types work on classes,
    // kind 1.
    const int what = Type == 1 ? 2 : 1;
    if (ClassChoice == 1)
        return Pick(List, what);
    List = GetClassList(what, StageChoice, 0);
    return true;
}

void RunStartListReport(int Type, int StageChoice, QStringList &List)
{
    switch (Type) {
    case 0: ClassListReport(rkViewer, StageChoice, 0, 0, List, false); break;
    case 1: Call(ReportsPorts.ClubStartList, StageChoice, List); break;
    // Start number 0 stands for all starts.
    case 2: Call(ReportsPorts.StarterStartList, ReportOptions.AllStarts ? 0 : ReportOptions.StartNumber); break;
    case 3: Call(ReportsPorts.ECardStartList); break;
    case 4: ExportStartListIof3(rkViewer, List); break;
    case 5: Call(ReportsPorts.RelayStartList, List); break;
    default: break;
    }
}

} // namespace vesk
