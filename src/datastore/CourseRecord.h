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

namespace CourseField {
constexpr int MaxPosition = 71;
constexpr int MaxBranches = 5;

constexpr int Stage = 5;                 // 16-bit
constexpr int Legs = 7;                  // relay legs, 1 = not a relay
constexpr int Branches = 8;              // 1..5
constexpr int Name = 17;                 // text 30
constexpr int Length = 48;               // real6 km
constexpr int LengthMin = 54;
constexpr int LengthMax = 60;
constexpr int Climb = 72;                // 16-bit metres
constexpr int ClimbMin = 74;
constexpr int ClimbMax = 76;
constexpr int ControlCount = 78;         // 16-bit
constexpr int ControlCountMin = 80;      // byte
constexpr int ControlCountMax = 81;      // byte
constexpr int Positions = 82;            // signed 16-bit: positions between start and finish
constexpr int Code(int p, int b) { return 84 + 10 * p + 2 * (b - 1); }          // 16-bit point number
constexpr int Sequence(int p, int b) { return 804 + 5 * p + (b - 1); }          // byte
constexpr int LegLine(int p, int b) { return 1164 + 10 * p + 2 * (b - 1); }     // 16-bit, 0 straight
constexpr int PositionFlags = 1884;                                             // one byte per position
constexpr int LabelX(int p, int b) { return 1956 + 10 * p + 2 * (b - 1); }      // signed 16-bit
// Fork section s 1..30 on branch b: bit l set = relay leg l runs branch b.
// The same words as LabelX of position 71 - s.
constexpr int ForkLegMask(int s, int b) { return 1964 + 10 * (70 - s) + 2 * b; }
constexpr int LabelY(int p, int b) { return 2676 + 10 * p + 2 * (b - 1); }      // signed 16-bit
constexpr int PositionByte(int p) { return 3396 + p; }
constexpr int SharedPosition(int p) { return 3468 + p; }  // 1 = all branches use branch 1's point
constexpr int MapCount = 3544;           // 16-bit
constexpr int MarkedRoute = 3548;        // 16-bit line number
constexpr int VariantCount = 3550;       // 32-bit
constexpr int LoopExchange(int i) { return 3554 + 2 * (i - 1); }              // signed 16-bit, i 1..4
constexpr int LoopExchangeAfter(int i, int k) { return 3562 + 5 * (i - 1) + (k - 1); }
constexpr int ExtraMaps = 3582;          // 16-bit
constexpr int MapExchanges = 3584;       // 16-bit
constexpr int LoopPointCount = 3586;     // 16-bit: loop master points or fork sections
constexpr int ShownInList = 3588;        // boolean, ticked in the tool bar's course list
constexpr int ImportMark = 3589;
constexpr int FreeOrder = 3590;          // boolean
constexpr int ToolBarLock = 3591;        // boolean
constexpr int DescriptionRows = 3592;
constexpr int WinnerTimeMin = 3593;      // 16-bit minutes
constexpr int WinnerTimeMax = 3595;
constexpr int WinnerPace = 3597;         // 16-bit, minutes per km x 100
constexpr int VariantVersion = 3609;     // 2 for new courses
} // namespace CourseField

// Position flag kinds of SetPositionFlag and CourseHasPositionFlag.
constexpr int pfNone = 0;
constexpr int pfLoop = 1;
constexpr int pfGroup = 2;
constexpr int pfButterfly = 3;
constexpr int pfFreeOrder = 4;

void ClearCourseRecord();
// Stage as two digits, then the name cut to 30 characters.
QString CourseKey(int stage, const QString &name);

// The course of CurrentStage with that name (trailing blanks removed), -1
// when none; the stage argument is not used.
qint32 FindCourseByName(int stage, const QString &name);
qint32 NthCourseId(bool currentStage, qint32 n);
void LoadCourseRecordByName(const QString &name);
// Works out length, climb and control counts of CourseBuf; filled by the
// course-setting side.
extern std::function<void()> CalcCourseLengthClimbHook;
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
