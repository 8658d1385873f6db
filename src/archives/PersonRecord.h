#pragma once
// Person archives: the field names a person layout picks its columns from,
// one person line held in memory, and the moves between a line's values and
// that record.
#include "archives/ArchiveRecordConvertor.h"

#include <QString>
#include <QStringList>
#include <array>

namespace vesk {

constexpr int MaxArchiveStages = 10;

// "fullName" ... "variant", 35 names in the order layouts offer them.
const QStringList &PersonFieldNames();

struct TPersonArchiveRecord {
    qint32 personId = 0;
    QString fullName;
    QString clubShort;
    QString clubName;
    QString nationalCode;
    qint32 eCard = 0;
    bool rentedECard = false;
    QString className;
    std::array<QString, MaxArchiveStages + 1> stageClass; // [1..10], "className1".."className10"
    QString licence;
    double startTime = 0;
    qint32 startSequence = 0;
    QString bibNumber;
    qint32 rankingNumber = 0;
    double rankingKoef = 0;
    QString result;
    QString place;
    QString wre;
    QString user;
    QString countryShort;
    QString countryName;
    QString teamBibNumber;
    qint32 legNumber = 0;
    qint64 variant = 0;
};

// The values of a line into the record (names it does not know ignored).
void PersonRecordFromItems(const TItemList &items, TPersonArchiveRecord &record);
// One item per field of the definition, in its order.
TItemList PersonRecordToItems(const TPersonArchiveRecord &record, const ArchiveDefinition &definition);

// The stage of a "className<n>" name: 1..10; 0 for "className" itself, a
// suffix 0 or a suffix that is no number; -1 for a stage no record holds.
int PersonClassStage(const QString &name);

} // namespace vesk
