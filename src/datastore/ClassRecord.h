#pragma once
// The class record (kind 4, 1327 bytes, ClassBuf): which course a class runs
// in each stage s 1..10, combined relay legs, start times, fees and how its
// results are shown.
#include "datastore/DataV.h"

#include <QString>
#include <array>
#include <memory>

namespace vesk {

// Characters of a class name in the record.
constexpr int ClassNameChars = 30;

void ClearClassRecord();
// The name cut to 30 characters.
QString ClassKey(const QString &name);

// Field reads on a class record (stage 1..10; 0 outside).
int ClassResultKind(const quint8 *cls, int s);
int ClassTimePrecision(const quint8 *cls, int s);
int ClassCourseId(const quint8 *cls, int s);
int ClassCombinedCount(const quint8 *cls, int s);

qint32 NthClassId(qint32 n);
QString NthClassName(qint32 n);
// Empty for an id of 0 or less, a missing or a deleted class. ClassBuf is
// left as it was.
QString ClassNameText(qint32 classId);
qint32 ClassOrdinalByName(const QString &name);
// Tried as given, in upper case, in lower case; -1 when none.
qint32 FindClassByName(const QString &name);
// Legs of the class in ClassBuf in CurrentStage.
int CurrentClassLegCount();
int LegCountOfClass(qint32 classId);
int ClassCourseOfLeg(int stage, int leg);
// True when every leg of every course used by the combined legs of stage s
// is run; otherwise warns about the first unused leg.
bool CheckCombinedLegs(const quint8 *cls, int s);
void ReplaceClassIndexKey(const QString &oldName, const QString &newName, qint32 recordNo);
bool StageUsesSubSeconds();

class TKategorie : public TAbsObject {
public:
    TKategorie();
    explicit TKategorie(qint32 number);
    void Create() override;
    void LoadFromBuffer() override;
    void StoreToBuffer() override;

    static std::unique_ptr<TKategorie> CreateByRecordNo(qint32 n);
    static std::unique_ptr<TKategorie> CreateNth(qint32 n);
    static std::unique_ptr<TKategorie> CreateByName(const QString &name);
    static void FreeAndNil(std::unique_ptr<TKategorie> &obj) { obj.reset(); }

    // Loads the class's course of the stage into CourseBuf (cleared when none).
    void CourseOfStage(int stage) const;
    double CourseLength(int stage) const;
    int CourseClimb(int stage) const;
    int CourseControlCount(int stage) const;
    int CourseCode(int position, int stage) const;
    int NthControlCode(int stage, int n) const;
    int LegCount(int stage) const;
    int CourseOfLeg(int stage, int leg) const;

    std::array<quint8, ClassBufSize> Data{};
};

} // namespace vesk
