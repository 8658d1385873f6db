#pragma once
// Two small records beside the courses: the team variant (kind 5, 27 bytes),
// which course variant a relay team of a class runs, and the climb of one
// leg between two controls of a stage (kind 6, 15 bytes). The climb depends
// on the direction: A to B and B to A are two records.
#include "datastore/DataV.h"

#include <array>
#include <memory>

namespace vesk {

void ClearTeamVariantRecord();
// Class id x 1000 + team number; the stage is not part of it.
qint32 TeamVariantKey(int stage, int classId, int teamNo);

class TTeam : public TAbsObject {
public:
    TTeam();
    explicit TTeam(qint32 number);
    void Create() override;
    void LoadFromBuffer() override;
    void StoreToBuffer() override;

    // Found tells whether a record with the key exists; when it does not, the
    // object's copy stays zero.
    static std::unique_ptr<TTeam> CreateByKey(qint32 key);
    static void FreeAndNil(std::unique_ptr<TTeam> &obj) { obj.reset(); }

    qint32 TeamNo() const;
    qint32 Variant() const;

    std::array<quint8, TeamVariantBufSize> Data{};
};

void ClearClimbRecord();
qint32 ClimbKey(int stage, int fromCode, int toCode);
// Record number of the leg's climb record, loaded in place; -1 when none.
qint32 FindClimb(int stage, int fromCode, int toCode);
// False when a code is 0 (climb untouched); else climb = 0 and, when the
// record exists, its climb and true.
bool GetClimb(int stage, int fromCode, int toCode, int &climb);
// Replaces the leg's climb or appends a record for it; nothing for a code 0.
void SetClimb(int stage, int fromCode, int toCode, int climb);

} // namespace vesk
