#pragma once
// Field offsets of the club record (kind 11): the account (fees, payments,
// counts).
// The names are defined in ClubAccountFields.cpp from the numbers of
// datastore/offsets/ClubAccountOffsets.h, so moving a field recompiles that file
// and the few that need the numbers as constants.

namespace vesk {

namespace ClubField {
extern const int Payment;    // double
extern const int Paid;       // double
extern const int EntryFee;   // double
extern const int CardFee;    // double
extern const int CardCount;  // 16-bit
extern const int Penalty;    // double
extern const int EntryCount; // 32-bit
int FeeCount(int i); // 32-bit, i = 1..10
} // namespace ClubField

} // namespace vesk
