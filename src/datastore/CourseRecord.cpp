/*
 * Makes, finds, adds and copies courses of the current stage, and works out the codes around a leg
 * and the flags of a position. Searches leave the course file on the record found, and callers
 * then read it into the shared CourseBuf, change it there and write it back. The leg and flag
 * functions take raw record bytes, so they serve CourseBuf and a TTrate's own copy alike. A TTrate
 * is filled through CourseBuf, so making one overwrites what the buffer held.
 */
#include "datastore/CourseRecord.h"

#include "datastore/EventRecord.h"
#include "datastore/Index.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/CourseListFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "datastore/fields/CourseVariantFields.h"
#include "foundation/Lang.h"
#include "foundation/StrUtils.h"
#include "foundation/Prompts.h"
#include "foundation/TimeUtils.h"
#include "datastore/DatastorePorts.h"

#include <cstring>

namespace vesk {

namespace C = CourseField;

namespace {

bool ValidPos(int p) { return p >= 0 && p <= C::MaxPosition; }
bool ValidBranch(int b) { return b >= 1 && b <= C::MaxBranches; }

// A position or branch out of range reads as 0, the same as an empty place, so the searches for a
// neighbouring code can rely on it.
int CodeAt(const quint8 *course, int p, int b)
{
    return ValidPos(p) && ValidBranch(b) ? GetU16(course, C::Code(p, b)) : 0;
}

bool Shared(const quint8 *course, int p) { return ValidPos(p) && course[C::SharedPosition(p)] != 0; }

// Branch 1's code at a shared position, else branch b's.
int CodeSeen(const quint8 *course, int p, int b) { return CodeAt(course, p, Shared(course, p) ? 1 : b); }

// Leaves room for the finish: positions + 1 is then at most MaxPosition, whatever number the
// record stores.
int Positions(const quint8 *course) { return qBound(0, int(GetI16(course, C::Positions)), C::MaxPosition - 1); }

bool FlagBit(const quint8 *flags, int p, quint8 bit) { return ValidPos(p) && (flags[p] & bit) != 0; }

QString CourseExistsText(const QString &name)
{
    return GetLangText(QStringLiteral("Název tratě %s již existuje."), QStringLiteral("Course name %s already exists."))
        .replace(QStringLiteral("%s"), name);
}

QByteArray IndexKeyBytes(const QString &key) { return ToCodePage(key); }

} // namespace

void ClearCourseRecord()
{
    // Started from zero so that nothing of the previous course is kept.
    std::memset(CourseBuf, 0, CourseBufSize);
    SetU16(CourseBuf, C::Stage, quint16(CurrentStage));
    CourseBuf[C::Legs] = 1;
    CourseBuf[C::Branches] = 1;
    SetU16(CourseBuf, C::Code(0, 1), 1);
    // With no positions yet, place 1 is the finish.
    SetU16(CourseBuf, C::Code(1, 1), 21);
    CourseBuf[C::SharedPosition(0)] = 1;
    CourseBuf[C::SharedPosition(1)] = 1; // the finish, positions + 1
    SetU16(CourseBuf, C::MapCount, 1);
    CourseBuf[C::ShownInList] = 1;
    SetU16(CourseBuf, C::WinnerTimeMin, 60);
    SetU16(CourseBuf, C::WinnerTimeMax, 90);
    SetU16(CourseBuf, C::WinnerPace, 700); // 7 minutes per km
    CourseBuf[C::VariantVersion] = 2;
}

// Agrees with the key KeyOfRecord builds from a record, which also takes one byte of the stage:
// stage 3 and "Long" give "03Long".
QString CourseKey(int stage, const QString &name)
{
    return ZeroPad2(quint16(stage & 0xFF)) + name.left(30);
}

// On success the course file stands on the record, and callers load it with ReadRecordInPlace.
qint32 FindCourseByName(int /*stage*/, const QString &name)
{
    // The name as the field holds it, whole: the index key alone would take
    // a course whose name only begins alike.
    const QString wanted = TrimRightSpaces(ThroughCodePage(TrimRightSpaces(name), CourseNameChars));
    // The stage is the start of the key, which the records found share.
    const qint32 n = FindRecordWith(rkCourse, CourseKey(CurrentStage, TrimRightSpaces(name)), [&wanted] {
        return TrimRightSpaces(GetText(CourseBuf, C::Name, CourseNameChars)) == wanted;
    });
    return n > 0 ? n : -1;
}

// Counts either over all courses in walking order, reading the record into CourseBuf and answering
// its ID, or over the current stage, answering the record number.
qint32 NthCourseId(bool currentStage, qint32 n)
{
    if (!currentStage) {
        const qint32 r = NthRecord(rkCourse, n);
        if (r <= 0)
            return -1;
        ReadRecordInPlace(rkCourse);
        return GetRecordId(rkCourse);
    }
    // The n-th course of the current stage; the caller's position and index
    // selection stay as they were.
    const qint32 keepPos = CurrentRecordNo(rkCourse);
    const int keepIndex = SelectedIndex(rkCourse);
    TIndexCursors cursors;
    SaveIndexCursors(cursors);
    qint32 result = -1;
    if (IndexCount[rkCourse] >= 2) {
        // Index 2 is built from the current stage's courses alone, so its n-th entry is the
        // answer.
        SelectIndex(rkCourse, 2);
        const qint32 r = NthRecord(rkCourse, n);
        result = r > 0 ? r : -1;
    } else {
        TKeepBuffer keep(rkCourse);
        qint32 count = 0;
        for (qint32 r = FirstRecord(rkCourse); r > 0 && result < 0; r = NextRecord(rkCourse)) {
            ReadRecordInPlace(rkCourse);
            // The count goes up just for live courses of the stage: with stages 1, 2, 1 and
            // current stage 1, n = 2 gives the third record.
            if (!IsRecordDeleted(rkCourse) && GetU16(CourseBuf, C::Stage) == CurrentStage && ++count == n)
                result = r;
        }
    }
    SelectIndex(rkCourse, keepIndex);
    RestoreIndexCursors(cursors);
    GotoRecord(rkCourse, keepPos);
    return result;
}

void LoadCourseRecordByName(const QString &name)
{
    if (FindCourseByName(CurrentStage, name) > 0)
        ReadRecordInPlace(rkCourse);
    else
        ClearRecord(rkCourse);
}

bool AddCourse(const QString &name)
{
    if (FindCourseByName(CurrentStage, name) > 0) {
        MyMessageDlg(QString(), CourseExistsText(name), mtError, mbOK);
        return false;
    }
    QString legsText = QStringLiteral("1");
    if (StageRelay(CurrentStage))
        MyInputQuery(GetLangText(QStringLiteral("Zadej"), QStringLiteral("Enter")),
                     GetLangText(QStringLiteral("Počet úseků"), QStringLiteral("Number of legs")), legsText);
    const qint64 legs = StrToIntRound(legsText.trimmed());
    // The field is one byte; the same test also covers the default of 1 that stands when nothing
    // was asked.
    if (legs < 1 || legs > 255) {
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Neplatný počet úseků: %s"), QStringLiteral("Invalid number of legs: %s"))
                         .replace(QStringLiteral("%s"), legsText),
                     mtError, mbOK);
        return false;
    }
    ClearCourseRecord();
    SetText(CourseBuf, C::Name, 30, name);
    CourseBuf[C::Legs] = quint8(legs);
    // Legs share at most five branches: 3 legs get 3, 7 legs get 5.
    CourseBuf[C::Branches] = quint8(qMin<qint64>(5, legs));
    // Optional hook, run before the append so that whatever it changes in CourseBuf is stored too.
    if (DatastorePorts.CalcCourseLengthClimb)
        DatastorePorts.CalcCourseLengthClimb();
    AppendRecord(rkCourse);
    return true;
}

bool CopyCourse(const QString &sourceName, const QString &targetName)
{
    // Looked up before the source, because a search moves the course file and the source must be
    // the last one found.
    const qint32 target = FindCourseByName(CurrentStage, targetName);
    if (target > 0) {
        const QString question = CourseExistsText(targetName) + QLatin1Char(' ')
            + GetLangText(QStringLiteral("Přepsat?"), QStringLiteral("Overwrite?"));
        if (MyMessageDlg(QString(), question, mtConfirmation, mbYes | mbNo) != mrYes)
            return false;
    }
    if (FindCourseByName(CurrentStage, sourceName) <= 0)
        return false;
    ReadRecordInPlace(rkCourse);
    SetText(CourseBuf, C::Name, 30, targetName);
    if (target > 0) {
        // The buffer still carries the source's number and the file stands on the source; both
        // must turn to the target before the write.
        SetRecordId(rkCourse, target);
        GotoRecord(rkCourse, target);
        WriteRecordInPlace(rkCourse);
    } else {
        AppendRecord(rkCourse);
    }
    return true;
}

// For a course that changes its name: the first two indexes, as far as they exist, get the new key
// in place of the old. With no index the loop does nothing.
void ReplaceCourseIndexKey(const QString &oldName, const QString &newName, qint32 recordNo)
{
    const QByteArray oldKey = IndexKeyBytes(CourseKey(CurrentStage, TrimRightSpaces(oldName)));
    const QByteArray newKey = IndexKeyBytes(CourseKey(CurrentStage, TrimRightSpaces(newName)));
    for (int f = 1; f <= qMin(2, IndexCount[rkCourse]); ++f)
        IndexReplace(rkCourse, f, oldKey, recordNo, newKey);
}

void CourseLegCodes(const quint8 *course, int p, int b, int &nextCode, int &previousCode)
{
    nextCode = 0;
    previousCode = 0;
    if (!ValidBranch(b) || p < 0)
        return;
    const int positions = Positions(course);
    // No leg leaves the finish, so the answer is the start's code and no previous one.
    if (p > positions) {
        nextCode = CodeAt(course, 0, b);
        return;
    }
    // Back to the nearest place with a code on this branch. On a course of three unshared
    // positions with codes 31, none, 45, p = 2 gives previous 31 and next 45.
    int j = p;
    if (!Shared(course, p))
        while (j > 0 && !Shared(course, j) && CodeAt(course, j, b) == 0)
            --j;
    previousCode = CodeSeen(course, j, b);
    int k = p + 1;
    while (k <= positions + 1 && !Shared(course, k) && CodeAt(course, k, b) == 0)
        ++k;
    nextCode = CodeSeen(course, k, b);
}

// The high four bits of a flag byte tell the kind, the low four carry a value from 0 to 15.
bool IsLoopPoint(const quint8 *flags, int p) { return FlagBit(flags, p, 128); }
bool IsGroupPoint(const quint8 *flags, int p) { return FlagBit(flags, p, 64); }
bool IsButterflyPoint(const quint8 *flags, int p) { return FlagBit(flags, p, 32); }
bool IsFreeOrderPoint(const quint8 *flags, int p) { return FlagBit(flags, p, 16); }

int PositionFlagValue(const quint8 *flags, int p) { return ValidPos(p) ? flags[p] & 0x0F : 0; }

// Replaces the whole byte, so an earlier kind is gone: kind 2 with value 3 stores 64 + 3 = 67. The
// value must stay within 0 to 15 or it runs into the kind bits.
void SetPositionFlag(quint8 *flags, int p, int kind, int value)
{
    if (!ValidPos(p))
        return;
    static const quint8 bits[] = {0, 128, 64, 32, 16};
    const quint8 bit = kind >= 1 && kind <= 4 ? bits[kind] : 0;
    flags[p] = quint8(value + bit);
}

bool CourseHasPositionFlag(int kind)
{
    static const quint8 bits[] = {0, 128, 64, 32, 16};
    if (kind < 1 || kind > 4)
        return false;
    const quint8 *flags = CourseBuf + C::PositionFlags;
    const int positions = Positions(CourseBuf);
    for (int p = 1; p <= positions; ++p)
        if (flags[p] & bits[kind])
            return true;
    return false;
}

TTrate::TTrate() { TTrate::Create(); }

TTrate::TTrate(qint32 number)
{
    TTrate::Create();
    Number = number;
}

// Goes through the shared buffer, so making an object wipes whatever course CourseBuf held.
void TTrate::Create()
{
    Kind = rkCourse;
    Found = true;
    ClearCourseRecord();
    TTrate::LoadFromBuffer();
}

void TTrate::LoadFromBuffer() { std::memcpy(Data.data(), CourseBuf, CourseBufSize); }
void TTrate::StoreToBuffer() { std::memcpy(CourseBuf, Data.data(), CourseBufSize); }

std::unique_ptr<TTrate> TTrate::CreateByRecordNo(qint32 n)
{
    if (!LoadRecordInPlace(rkCourse, n) || IsRecordDeleted(rkCourse))
        return nullptr;
    auto obj = std::make_unique<TTrate>();
    LoadRecordInPlace(rkCourse, n); // Create cleared the buffer
    obj->LoadFromBuffer();
    return obj;
}

std::unique_ptr<TTrate> TTrate::CreateNth(qint32 n)
{
    const qint32 r = NthRecord(rkCourse, n);
    return r > 0 ? CreateByRecordNo(r) : nullptr;
}

void TTrate::LegCodes(int p, int b, int &nextCode, int &previousCode) const
{
    const quint8 *c = Data.data();
    nextCode = 0;
    previousCode = 0;
    if (!ValidBranch(b) || !ValidPos(p))
        return;
    // No leg arrives at the start: its own code is reported as next and previous stays 0.
    if (p == 0) {
        nextCode = CodeAt(c, 0, b);
        return;
    }
    // 71 becomes the real finish, so a course of 4 positions looks at place 5.
    if (p == C::MaxPosition)
        p = Positions(c) + 1;
    nextCode = CodeSeen(c, p, b);
    int j = p - 1;
    while (j > 0 && !Shared(c, j) && CodeAt(c, j, b) == 0)
        --j;
    previousCode = CodeSeen(c, j, b);
    // A leg into a shared place is reported on branch 1 alone; the other branches get zeros.
    if (Shared(c, p) && b > 1) {
        nextCode = 0;
        previousCode = 0;
    }
}

} // namespace vesk
