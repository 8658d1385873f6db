// The field offsets of CompetitorEntryFields.h, from the numbers of CompetitorEntryOffsets.h.
#include "datastore/fields/CompetitorEntryFields.h"
#include "datastore/offsets/CompetitorEntryOffsets.h"

namespace vesk {

namespace CompetitorField {
const int Licence = CompetitorOffset::Licence;
const int Flag63 = CompetitorOffset::Flag63;
const int StartNo = CompetitorOffset::StartNo;
const int Ranking = CompetitorOffset::Ranking;
const int RankPoints = CompetitorOffset::RankPoints;
const int StartFee = CompetitorOffset::StartFee;
const int FeeType = CompetitorOffset::FeeType;
const int Iof = CompetitorOffset::Iof;
const int User1 = CompetitorOffset::User1;
} // namespace CompetitorField

} // namespace vesk
