/*
 * Keeps team variants and the climb between two control codes as records, found by a number packed
 * from their parts. Both work through one shared buffer per kind: a find reads the record into it,
 * and clearing or the next find overwrites it. TTeam holds its own copy, which reaches the buffer
 * only through StoreToBuffer.
 */
#include "datastore/TeamClimb.h"

#include "datastore/RecordFields.h"
#include "datastore/fields/ClimbFields.h"
#include "datastore/fields/TeamVariantFields.h"

#include <cstring>

namespace vesk {

namespace V = TeamVariantField;
namespace U = ClimbField;

void ClearTeamVariantRecord()
{
    std::memset(TeamVariantBuf, 0, TeamVariantBufSize);
    SetU16(TeamVariantBuf, V::Stage, quint16(CurrentStage));
    SetI32(TeamVariantBuf, V::Variant, 1);
}

// Class 12 and team 5 give 12005; team numbers have to stay below 1000 to be unique.
qint32 TeamVariantKey(int /*stage*/, int classId, int teamNo) { return classId * 1000 + teamNo; }

TTeam::TTeam() { TTeam::Create(); }

TTeam::TTeam(qint32 number)
{
    TTeam::Create();
    Number = number;
}

void TTeam::Create()
{
    Kind = rkTeamVariant;
    Found = true;
    ClearTeamVariantRecord();
    TTeam::LoadFromBuffer();
}

void TTeam::LoadFromBuffer() { std::memcpy(Data.data(), TeamVariantBuf, TeamVariantBufSize); }
void TTeam::StoreToBuffer() { std::memcpy(TeamVariantBuf, Data.data(), TeamVariantBufSize); }

std::unique_ptr<TTeam> TTeam::CreateByKey(qint32 key)
{
    auto obj = std::make_unique<TTeam>();
    // Undoes the defaults of the constructor, so an object not found is all zero, with Variant 0
    // instead of 1.
    obj->Data.fill(0);
    obj->Found = FindRecord(rkTeamVariant, key) > 0;
    if (obj->Found) {
        ReadRecordInPlace(rkTeamVariant);
        obj->LoadFromBuffer();
    }
    return obj;
}

qint32 TTeam::TeamNo() const { return GetI16(Data.data(), V::TeamNo); }
qint32 TTeam::Variant() const { return GetI32(Data.data(), V::Variant); }

void ClearClimbRecord()
{
    std::memset(ClimbBuf, 0, ClimbBufSize);
    SetU16(ClimbBuf, U::Stage, quint16(CurrentStage));
}

// Stage 2 from 31 to 45 gives 2031045. Codes need to stay below 1000, and the direction counts.
qint32 ClimbKey(int stage, int fromCode, int toCode) { return stage * 1000000 + fromCode * 1000 + toCode; }

qint32 FindClimb(int stage, int fromCode, int toCode)
{
    const qint32 n = FindRecord(rkClimb, ClimbKey(stage, fromCode, toCode));
    if (n <= 0)
        return -1;
    ReadRecordInPlace(rkClimb);
    return n;
}

// With a zero code climb stays untouched; with no record it becomes 0.
bool GetClimb(int stage, int fromCode, int toCode, int &climb)
{
    if (fromCode == 0 || toCode == 0)
        return false;
    climb = 0;
    if (FindClimb(stage, fromCode, toCode) <= 0)
        return false;
    climb = GetI16(ClimbBuf, U::Climb);
    return true;
}

void SetClimb(int stage, int fromCode, int toCode, int climb)
{
    if (fromCode == 0 || toCode == 0)
        return;
    // FindClimb has already read the record, so changing one field keeps the others.
    if (FindClimb(stage, fromCode, toCode) > 0) {
        SetI16(ClimbBuf, U::Climb, qint16(climb));
        WriteRecordInPlace(rkClimb);
        return;
    }
    ClearClimbRecord();
    // Replaces the CurrentStage set by the clearing, as the caller may mean another stage.
    SetU16(ClimbBuf, U::Stage, quint16(stage));
    SetI16(ClimbBuf, U::FromCode, qint16(fromCode));
    SetI16(ClimbBuf, U::ToCode, qint16(toCode));
    SetI16(ClimbBuf, U::Climb, qint16(climb));
    AppendRecord(rkClimb);
}

} // namespace vesk
