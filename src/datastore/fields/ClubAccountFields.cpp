// The field offsets of ClubAccountFields.h, from the numbers of ClubAccountOffsets.h.
#include "datastore/fields/ClubAccountFields.h"
#include "datastore/offsets/ClubAccountOffsets.h"

namespace vesk {

namespace ClubField {
const int Payment = ClubOffset::Payment;
const int Paid = ClubOffset::Paid;
const int EntryFee = ClubOffset::EntryFee;
const int CardFee = ClubOffset::CardFee;
const int CardCount = ClubOffset::CardCount;
const int Penalty = ClubOffset::Penalty;
const int EntryCount = ClubOffset::EntryCount;
int FeeCount(int i) { return ClubOffset::FeeCount(i); }
} // namespace ClubField

} // namespace vesk
