#pragma once
// Clubs of an event apart from their windows: the fee summary line, what a
// club has to pay, short names as stored, renaming a club under its index
// key, the check that no competitor still has a club before it goes, and the
// country taken from the short name.
#include <QString>
#include <QtGlobal>

#include <array>
#include <functional>

namespace vesk {

// Further fee items of the event in use (0-10), their names and prices.
int FeeItemCount();
QString FeeItemName(int i);
double FeeItemPrice(int i);
// Characters of a short name (the event's setting, 1-10).
int ClubNameWidth();

// Amount of the club in ClubBuf's further fee items: count x price over the
// items in use.
double ClubFeeItemsAmount();
// The club's account in one line: "CZE 3 entry:400.00 cards: 2 20.00
// fees:350.00 total:770.00" for the club in ClubBuf.
QString ClubFeesLine();

// What a club pays: entry fee + the items in use (count x price) + card fee
// + penalty.
struct TClubAccount {
    std::array<qint32, 10> FeeCounts{};
    double EntryFee = 0;
    double CardFee = 0;
    double Penalty = 0;
    double Paid = 0;
    double ItemAmount(int i) const; // i 1..10; 0 for items not in use
    double ToPay() const;
    double Difference() const { return Paid - ToPay(); }
};
// Amounts as the club windows show them: two decimals right-aligned in width.
QString MoneyText(double value, int width);

// A short name as stored: without any blanks.
QString ClubShortNameFromText(const QString &text);

enum class TClubRename { Renamed, Unchanged, Exists };
// Gives club recordNo the typed short name (blanks removed): refused with
// "Club short name %s already exists" when another club has that key.
TClubRename RenameClubShortName(qint32 recordNo, const QString &typed);

// The first competitor whose club is clubId, walked under the progress
// "Check competriors ..."; 0 when none. With warn the message "Competitor ID
// %s has club %s" is shown for it.
qint32 CompetitorOfClub(qint32 clubId, bool warn);

// Every club's country becomes the first three characters of its short name.
void CopyShortNamesToCountries();


} // namespace vesk
