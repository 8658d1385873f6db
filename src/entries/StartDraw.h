#pragma once
// The start draw: the runs of a class put into start order by the class's
// draw method, vacant places placed, start times, start numbers and places
// in the class given, neighbours of one club pulled apart and the rest
// listed. Around it: the exchange of two starts, the start numbers that must
// not be given ("MissingBibs.txt"), runners dealt into heat classes, and
// start groups by club.
//
// The draw works on row texts: the editor's 35-character row keys in, and
// rows of the class name (10), the start (10) and the run key (15) out, in
// start order.
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

namespace vesk {

// What the draw reads of the competitors editor.
struct TDrawEditor {
    bool TeamsPage = false; // page mode Teams (else Single)
    int SplitClubs = 1;     // the "Split clubs" count box
};

enum TDrawMethod : int {
    dmRandomSeparClubs = 1,
    dmStartSeq = 2,
    dmOppositePrevStage = 3,
    dmChasing = 4,
    dmRandom = 5,
    dmLicences = 6,
    dmGroups = 7,
    dmMassStart = 8,
    dmNoDraw = 9,
};

// Draws the class of the first row's run; rows become the output rows.
void DrawClass(QStringList &rows, const TDrawEditor &editor, bool separateClubs, bool startNumbers,
               QStringList &protocol);
// Draws every class of the current stage (or of the given rows with
// useRows); the rows of the class the editor shows become its output rows.
void DrawAllClasses(QStringList &rows, const TDrawEditor &editor, bool useRows, bool startNumbers,
                    QStringList &protocol, bool separateClubs);
// Exchanges the starts of the runs of rows a and b (from 1) when both take
// part; the club of the competitor now in row a, 0 when nothing changed.
qint32 SwapRunStarts(QStringList &rows, int a, int b);

// Mode 1 semifinal, 2 final (by the previous stage's places), 3 ranking.
void AssignRunsToClasses(const QStringList &rows, int mode, int group, const TDrawEditor &editor);

// The start numbers not to be given, from "MissingBibs.txt" in the data
// folder; kept as ranges in file order.
void LoadMissingBibs();
// The next number after n that is not missing; 0 for 0.
qint32 NextFreeBib(qint32 n);
void FreeMissingBibs();

// Menu commands.
void AssignStartGroupsByClub();
void RotateStartGroups();

void ShowProtocol(const QStringList &lines, const QString &title);
QString SameClubProtocolTitle();

} // namespace vesk
