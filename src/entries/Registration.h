#pragma once
// The competitors editor's commands apart from its window: the draw
// settings of a class in the current stage, registration on the day of the
// race (a competitor found by ID, a registration cancelled into a vacant
// place, new places at the beginning or end of a class), moving the starts
// of a class, numbering its rows, and an e-card read at the desk given to a
// competitor's runs.
#include <QList>
#include <QString>
#include <QtGlobal>

namespace vesk {

// A class's start settings in the current stage as the Drawing tab shows
// them; minutes as minutes.seconds.
struct TClassDrawSettings {
    double FirstStart = 0;
    double Interval = 0;
    int FirstStartNo = 0;
    int VacantCount = 0;
    int VacantPlacing = 1; // 1-4
    int DrawMethod = 1;    // 1-9
    int MapCount = 0;
};
// False (settings untouched) when the class does not exist.
bool ReadClassDrawSettings(qint32 classId, TClassDrawSettings &settings);
void StoreClassDrawSettings(qint32 classId, const TClassDrawSettings &settings);

// The competitor's individual run of the current stage into RunBuf (and the
// competitor into CompetitorBuf); false when it has none.
bool LoadCompetitorRunOfStage(qint32 competitorId);

// Asks "Cancel registration for competitor No. %s %s?"; on Yes the
// competitor becomes a vacant place and its individual runs lose their
// e-cards in every stage. The club accounts stay as they are.
bool CancelRegistration(qint32 competitorId);

// Asks "Add a new competitor ?" and "To beginning of class ?", then adds a
// competitor of the class (fee type "In place") whose runs start one
// interval before the class's first start (or after its last start) in
// every stage, moving that start. Its ID, 0 when nothing was added.
qint32 AddNewPlace(qint32 classId);
qint32 AddNewPlaceAt(qint32 classId, bool toBeginning);

// Adds whole minutes to the starts of the runs that take part and have a
// start time; runs without one keep no time.
void MoveRunStarts(const QList<qint64> &runKeys, int minutes);

// Numbers the rows of the class in their order: the place in the class
// from 1, and start numbers from the class's first start number of the
// current stage on, passing over those of "MissingBibs.txt".
void SetClassNumbers(const QList<qint64> &runKeys, qint32 classId);

// An e-card read at the desk for the run: a nameless or vacant competitor
// is first filled from the person archive by the card (with [VESK]
// DBSearchType 1); then every stage's individual run of the competitor
// whose stage accepts the card takes it. True when the archive filled the
// competitor.
bool RegisterCardForRun(qint64 runKey, qint32 cardNo);

} // namespace vesk
