#pragma once
// One read e-card becomes the result of a run: the run of the card in the
// current stage is found (or the user assigns a competitor), the start rules
// are applied, the punches are stored and checked against the run's course,
// the split times stored and the outcome written into the run.
#include "results/CardReadout.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

namespace vesk {

// The finish queue grid of a readout desk, as the processing of a card uses it.
class TReadoutQueueGrid {
public:
    virtual ~TReadoutQueueGrid() = default;
    virtual int Lane() const = 0;
    // Appends a queue row for the run with the card's finish time and
    // selects the last row.
    virtual void AddQueueRow(qint32 runId, double finish) = 0;
    // The position of the last queue row bound to a run.
    virtual int FilledPosition() const = 0;
    virtual void SetFilledPosition(int position) = 0;
    // Selects the row of the position (column 2) and redraws it.
    virtual void SelectPosition(int position) = 0;
};

// The window that lets the user name the competitor of a card no run
// carries: the competitor ID, 0 when cancelled. Installed by the entries'
// windows; without it no competitor is assigned.
using TFindCompetitorForCard = std::function<qint32(int classId, qint32 cardNo)>;
// Lets the user pick one of the lines; empty when nothing is chosen.
using TChooseTextFromList = std::function<QString(const QString &caption, const QStringList &lines)>;

// Plays a sound of the language's sound folder without waiting; with a card
// number and [VESK] PlaySoundNumber it waits and then speaks the number.
void PlayReadoutSound(const QString &name, qint32 cardNo);

// Number of card uses 0-9 of CurrentStage with a stored punch 1, and the
// highest such use (0 when none).
int CountCardReadouts(qint32 cardNo, int &highestUse);
// Number of card uses 0-9 a run of CurrentStage carries the card with, and
// the highest one.
int CountCardRuns(qint32 cardNo, int &highestUse);
// The card use under which a newly read card is processed.
int SelectCompetitorForCard(qint32 cardNo);

// Processes a card read at a desk. When the card cannot be stored (a server
// gone, a full disk, a lock declined), the error goes on to the desk, which
// leaves the card in its log for a later tick.
bool StoreCardReadout(qint32 cardNo, const std::function<void()> &process);

// The run ID of the processed run, or a value below 1 when no run took the
// card. finish NoPunchTime takes the run's stored finish.
qint32 ProcessCardReadout(qint32 cardNo, int cardUse, TReadoutQueueGrid *queue, double finish, int lane,
                          const TCardReadout &readout);

// The run the user gives the card (with that card use), or -1.
qint32 AssignUnknownCard(qint32 cardNo, int lane, const TCardReadout &readout, int cardUse = 0);
qint32 AssignUnknownCardByNumber(qint32 cardNo, int lane, int cardUse = 0);

} // namespace vesk
