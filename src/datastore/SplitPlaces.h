#pragma once
// Places of the splits of the current stage: at every control by the time
// from the start, and on every leg by the leg time, per class and control.
// The result passes store them; an export that finds them not stored yet
// takes them from here without writing.
#include <QtGlobal>
#include <functional>

namespace vesk {

// Equal times share a place, the next time skips the shared positions;
// no time and states take no position and get 32000.
class TTieRanker {
public:
    void Restart()
    {
        m_position = 0;
        m_hasPrevious = false;
    }
    qint32 Place(double time, bool runState);

private:
    int m_position = 0;
    bool m_hasPrevious = false;
    double m_previousTime = 0;
    qint32 m_previousPlace = 0;
};

// Pass 1: places at the controls (by AbsTime, for PlaceOnControl); pass 2:
// places on the legs (by SplitTime, for PlaceOnLeg). The splits are walked
// by class, control and time: Load puts the split of a run and control into
// SplitBuf (false skips it), then Store gets its place, with SplitBuf still
// holding it.
void RankSplits(int pass, const std::function<bool(qint32 runId, int controlNo)> &Load,
                const std::function<void(int placeField, qint32 place)> &Store);

// Both places of every split of the current stage, ranked as RankSplits
// ranks them, written back into the splits whose places change: each split
// read once through the record layer, ranked in memory and written once
// over itself. Step is called with the pass (1: at the controls, 2: on the
// legs) and the row of that pass, from 1.
void StoreSplitPlaces(const std::function<void(int pass, int row)> &Step);

} // namespace vesk
