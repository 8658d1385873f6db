#pragma once
// Team archives: the field names of a team layout (team values, then five
// per leg for legs 1-10), one team line in memory, and the moves between a
// line's values and that record.
#include "archives/ArchiveRecordConvertor.h"

#include <QString>
#include <QStringList>
#include <array>

namespace vesk {

constexpr int MaxArchiveLegs = 10;

// "teamName" ... "licence10", 58 names.
const QStringList &TeamFieldNames();

struct TTeamArchiveRecord {
    QString teamName;
    QString bibNumber;
    qint64 variant = 0;
    QString className;
    QString clubShort;
    QString clubName;
    QString countryShort;
    QString countryName;
    // Legs 1..10; [0] unused.
    std::array<QString, MaxArchiveLegs + 1> legFullName;
    std::array<qint32, MaxArchiveLegs + 1> legECard{};
    std::array<QString, MaxArchiveLegs + 1> legClubShort;
    std::array<QString, MaxArchiveLegs + 1> legNationalCode;
    std::array<QString, MaxArchiveLegs + 1> legLicence;
};

// A field name split into its base and its leg: a last digit, or two last
// digits, are the leg; otherwise the leg is 0.
void SplitTeamFieldName(const QString &name, QString &base, int &leg);

void TeamRecordFromItems(const TItemList &items, TTeamArchiveRecord &record);
TItemList TeamRecordToItems(const TTeamArchiveRecord &record, const ArchiveDefinition &definition);

} // namespace vesk
