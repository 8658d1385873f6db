#pragma once
// What the results and start-list dialogs offer and what they call: the type
// lists, the class lists of a choice and the generator of each type. The
// generators read ReportOptions.
#include <QStringList>
#include <functional>

namespace vesk {

// Result types by index: 0 "Classes", 1 "Split-times", 2 "Export IOF 3",
// 3 "Export IOF 2", 4 "Export Czech", 5 "Export Slovak", 6 "Export Swiss",
// 7 "Relay", 8 "Relay IOF 3". Total (StageChoice 1) offers "Classes" only.
QStringList ResultTypeNames(int StageChoice, bool RelayStage);
// Start types: 0 "Classes", 1 "Clubs", 2 "Starter", 3 "e-cards",
// 4 "Export IOF XML 3", 5 "Relay".
QStringList StartTypeNames(int StageChoice, bool RelayStage);
// The type to select after a refill: "Relay" in a relay stage, else the
// remembered one; "Classes" when the list lacks the one wanted.
int ResultTypeAfterFill(const QStringList &Types, int Remembered, bool RelayStage);
int StartTypeAfterFill(const QStringList &Types, int Remembered, bool RelayStage);

bool IsRelayStage(int Stage);
int EventStageCount();


// The class list of a results class choice (0 all, 1 selected, 2 changed,
// 3 new closed, 4 all closed, 5 print groups); false when there is none
// (the picker cancelled). Groups is set for the print-group choice.
bool ResultClassList(int ClassChoice, int StageChoice, QStringList &List, bool &Groups);
// Runs the results generator of the type in the viewer.
void RunResultsReport(int Type, int StageChoice, QStringList &Classes, bool Groups);
// Start lists: the list of names the type needs (none for starter and
// e-cards), then the generator; false when the picker was cancelled.
bool StartListSource(int Type, int ClassChoice, int StageChoice, QStringList &List);
void RunStartListReport(int Type, int StageChoice, QStringList &List);

} // namespace vesk
