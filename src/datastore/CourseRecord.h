#pragma once
// The course record (kind 3, 3610 bytes, CourseBuf): a start, up to 70
// positions and a finish on up to five branches, with position flags for
// loops, groups, butterflies and free order. p is a position 0..71 (0 the
// start, positions + 1 the finish), b a branch 1..5.
#include "datastore/DataV.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>

namespace vesk {

// Position flag kinds of SetPositionFlag and CourseHasPositionFlag.
constexpr int pfNone = 0;
constexpr int pfLoop = 1;
constexpr int pfGroup = 2;
constexpr int pfButterfly = 3;
constexpr int pfFreeOrder = 4;

void ClearCourseRecord();
// Stage as two digits, then the name cut to 30 characters.
// The course name field holds this many bytes.
constexpr int CourseNameChars = 30;
QString CourseKey(int stage, const QString &name);

// The course of CurrentStage with that name (trailing blanks removed), -1
// when none; the stage argument is not used.
qint32 FindCourseByName(int stage, const QString &name);
qint32 NthCourseId(bool currentStage, qint32 n);
void LoadCourseRecordByName(const QString &name);
// A new course of CurrentStage; false when the name exists or no valid
// number of legs was given.
bool AddCourse(const QString &name);
bool CopyCourse(const QString &sourceName, const QString &targetName);
void ReplaceCourseIndexKey(const QString &oldName, const QString &newName, qint32 recordNo);

// Codes before and after the leg that leaves position p on branch b.
void CourseLegCodes(const quint8 *course, int p, int b, int &nextCode, int &previousCode);

// flags: the position flag bytes of a course (course + PositionFlags).
bool IsLoopPoint(const quint8 *flags, int p);
bool IsGroupPoint(const quint8 *flags, int p);
bool IsButterflyPoint(const quint8 *flags, int p);
bool IsFreeOrderPoint(const quint8 *flags, int p);
int PositionFlagValue(const quint8 *flags, int p);
void SetPositionFlag(quint8 *flags, int p, int kind, int value);
bool CourseHasPositionFlag(int kind);

class TTrate : public TAbsObject {
public:
    TTrate();                        // Create: a cleared course
    explicit TTrate(qint32 number);  // CreateWithNumber
    void Create() override;
    void LoadFromBuffer() override;
    void StoreToBuffer() override;

    // None when the record is absent or deleted.
    static std::unique_ptr<TTrate> CreateByRecordNo(qint32 n);
    static std::unique_ptr<TTrate> CreateNth(qint32 n);
    static void FreeAndNil(std::unique_ptr<TTrate> &obj) { obj.reset(); }

    // The leg that arrives at position p (71 stands for the finish).
    void LegCodes(int p, int b, int &nextCode, int &previousCode) const;

    std::array<quint8, CourseBufSize> Data{};
};

} // namespace vesk
