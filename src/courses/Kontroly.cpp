/*
 * Looks up, creates, changes and deletes the point objects of the event's stages, stored as
 * rkControl records found by stage and number. The functions work on one shared buffer,
 * ControlBuf: LoadControl brings a record into it, the field setters change it there, and
 * WriteRecordInPlace or AppendRecord stores it. TKontrola is a copy of those bytes, so an object
 * keeps its values when the buffer moves on. Anything that loads a record or constructs a
 * TKontrola replaces the buffer, so values needed later must be copied out first. CurrentStage
 * picks the stage wherever no stage is passed in.
 */
#include "courses/Kontroly.h"

#include "courses/Trate.h"
#include "datastore/CourseRecord.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ControlDrawingFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/ControlPunchFields.h"
#include "datastore/fields/ControlRouteFields.h"
#include "datastore/fields/EventCourseDrawingFields.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/StrUtils.h"
#include "courses/CoursesPorts.h"
#include "courses/CoursesNotifier.h"

#include <cmath>
#include <cstring>

namespace vesk {

namespace F = ControlField;

namespace {

// Both ends belong to the range, so {601, 601} is a type with a single number. The ranges of types
// 1 to 15 don't overlap, which lets ObjectTypeOfNumber get the type back from a number.
struct TRange {
    int first;
    int last;
};

// Index = TPointObjectType.
constexpr TRange Ranges[16] = {{0, 0},     {31, 599},  {1, 10},    {21, 30},   {901, 1000}, {701, 750},
                               {751, 800}, {801, 850}, {601, 601}, {621, 630}, {11, 20},    {611, 612},
                               {651, 700}, {605, 607}, {620, 620}, {631, 632}};

// Stage 1 gives 1, stage 3 gives 4 and stage 16 gives 32768, which still fits the 16-bit StageSet.
// A stage outside 1-16 gives 0, so OR-ing or masking with it leaves a set as it was.
int StageBit(int stage) { return stage >= 1 && stage <= 16 ? 1 << (stage - 1) : 0; }

// Finds (stage, number) over all stages, whatever index the caller selected.
qint32 FindControlRecord(int stage, int number)
{
    // Out-of-range keys count as not found, so callers test for a result above 0 and needn't check
    // the stage or number themselves.
    if (stage < 1 || stage > 10 || number < 0 || number > 999)
        return -1;
    // The key is built for index 1, so that index is selected for the search and the caller's
    // choice is put back afterwards.
    const int keep = SelectedIndex(rkControl);
    SelectIndex(rkControl, 1);
    const qint32 r = FindRecord(rkControl, TKontrola::ControlKey(stage, number));
    SelectIndex(rkControl, keep);
    return r;
}

bool ControlExists(int stage, int number) { return FindControlRecord(stage, number) > 0; }

void ShowError(const QString &czech, const QString &english)
{
    MyMessageDlg(QString(), GetLangText(czech, english), mtError, mbOK);
}

// The first "%s" of the text becomes arg.
QString WithArg(QString text, const QString &arg)
{
    // Only the first placeholder is filled, so nested calls fill several from left to right. A
    // text without one comes back unchanged.
    const int at = text.indexOf(QStringLiteral("%s"));
    return at < 0 ? text : text.replace(at, 2, arg);
}

// The typed code of a new control: blanks removed, rounded; 0 for no number.
int TypedCode(const QString &text)
{
    bool ok = false;
    const double v = RemoveSpaces(text).toDouble(&ok);
    return ok && std::fabs(v) < 1e6 ? int(std::rint(v)) : 0;
}

} // namespace

// Zeroes the whole buffer first, so fields not set below start as 0, then fills in the defaults.
// The new record belongs to the current stage alone, and SameECode makes its punch code equal to
// its number.
void InitControlRecord()
{
    std::memset(ControlBuf, 0, ControlBufSize);
    SetU16(ControlBuf, F::Stage, quint16(CurrentStage));
    ControlBuf[F::ObjType] = potControl;
    SetText(ControlBuf, F::DescColumn(6), 7, QStringLiteral("0"));
    ControlBuf[F::LabelPlacement] = 5;
    SetI16(ControlBuf, F::LabelDX, 20);
    SetI16(ControlBuf, F::LabelDY, 20);
    SetU32(ControlBuf, F::UtmX, 1000);
    SetU32(ControlBuf, F::UtmY, 1000);
    ControlBuf[F::SameECode] = 1;
    SetU16(ControlBuf, F::StageSet, quint16(StageBit(CurrentStage)));
}

void RegisterControlRecord() { SetClearRecordHook(rkControl, InitControlRecord); }

TKontrola::TKontrola() { TKontrola::Create(); }

TKontrola::TKontrola(qint32 number)
{
    TKontrola::Create();
    Number = number;
}

// Besides filling the new object with defaults, this overwrites ControlBuf. Code that wants a
// stored record in the object must therefore load it after construction.
void TKontrola::Create()
{
    Kind = rkControl;
    Found = true;
    InitControlRecord();
    TKontrola::LoadFromBuffer();
}

void TKontrola::LoadFromBuffer() { std::memcpy(Data.data(), ControlBuf, ControlBufSize); }
void TKontrola::StoreToBuffer() { std::memcpy(ControlBuf, Data.data(), ControlBufSize); }

std::unique_ptr<TKontrola> TKontrola::CreateNth(qint32 n)
{
    const qint32 r = NthRecord(rkControl, n);
    return r > 0 ? CreateByRecordNo(r) : nullptr;
}

std::unique_ptr<TKontrola> TKontrola::CreateByRecordNo(qint32 n)
{
    // This first load tells whether the record can be read and isn't deleted, before an object is
    // made for it.
    if (!LoadRecordInPlace(rkControl, n) || IsRecordDeleted(rkControl))
        return nullptr;
    auto obj = std::make_unique<TKontrola>();
    LoadRecordInPlace(rkControl, n); // creating the object reset the buffer
    obj->LoadFromBuffer();
    obj->Number = n;
    return obj;
}

std::unique_ptr<TKontrola> TKontrola::FindByNumber(int number)
{
    const qint32 r = FindControlRecord(CurrentStage, number);
    if (r <= 0)
        return nullptr;
    // The constructor resets the buffer, so the record is loaded after it and then copied into the
    // object.
    auto obj = std::make_unique<TKontrola>();
    LoadRecordInPlace(rkControl, r);
    obj->LoadFromBuffer();
    obj->Number = r;
    return obj;
}

int TKontrola::PunchCode() const
{
    // ECode counts only when SameECode is 0; otherwise the object's own number is the punch code.
    return Data[F::SameECode] ? GetU16(Data.data(), F::Number) : GetU16(Data.data(), F::ECode);
}

int TKontrola::ObjectNumber() const { return GetU16(Data.data(), F::Number); }
double TKontrola::X() const { return GetReal(Data.data(), F::X); }
double TKontrola::Y() const { return GetReal(Data.data(), F::Y); }

// On success the record is in ControlBuf, ready for field changes and WriteRecordInPlace.
bool LoadControl(int stage, int number)
{
    const qint32 r = FindControlRecord(stage, number);
    if (r <= 0)
        return false;
    LoadRecordInPlace(rkControl, r);
    return true;
}

// With ask false a listed code is refused without a question, which suits the search for a free
// number; with ask true the user may accept it. The notice for codes above 255 appears in both
// modes and doesn't change the result: 300 returns true.
bool CheckControlCode(int code, bool ask)
{
    bool result = true;
    switch (code) {
    case 66:
    case 68:
    case 86:
    case 89:
    case 98:
    case 99:
        result = ask
            && MyMessageDlg(QString(),
                            GetLangText(QStringLiteral("Tento kód nepřipouští pravidla."),
                                        QStringLiteral("This code is not allowed."))
                                + GetLangText(QStringLiteral("Zapsat ?"), QStringLiteral("Write it?")),
                            mtWarning, mbYes | mbNo)
                == mrYes;
        break;
    default:
        break;
    }
    if (code > 255)
        ShowInformation(GetLangText(QStringLiteral("Kód SI kontroly vyšší jak 255 vyžaduje verzi 5 firmware SI kontrol"),
                                        QStringLiteral("SI controls with code higher than 255 require version 5 of SI "
                                                       "stations firmware")),
                            QStringLiteral("SIControl256"));
    return result;
}

TPointObjectType ToObjectType(int kind)
{
    return kind >= 0 && kind <= 15 ? TPointObjectType(kind) : potNone;
}

// Type 0 and types above 15 give 0 for both ends.
int ObjectNumberRange(int type, bool last)
{
    if (type <= 0 || type > 15)
        return 0;
    return last ? Ranges[type].last : Ranges[type].first;
}

int ObjectTypeOfNumber(int number)
{
    for (int t = 1; t <= 15; ++t)
        if (number >= Ranges[t].first && number <= Ranges[t].last)
            return t;
    // Numbers in the gaps belong to no type: 600 ends here, while 606 is found as type 13.
    return potNone;
}

// Refuses a number already present in the current stage and reports it. On success the new
// record's data is still in ControlBuf, which AddPointObject relies on for GPS points.
bool CreatePointObject(int number, int type, const QString &text, double x, double y)
{
    if (ControlExists(CurrentStage, number)) {
        ShowError(QStringLiteral("Tento kód již existuje"), QStringLiteral("This code already exist"));
        return false;
    }
    ClearRecord(rkControl);
    InitControlRecord(); // also before the hook is registered
    SetU16(ControlBuf, F::Stage, quint16(CurrentStage));
    SetU16(ControlBuf, F::StageSet, quint16(StageBit(CurrentStage)));
    SetU16(ControlBuf, F::Number, quint16(number));
    ControlBuf[F::ObjType] = quint8(ToObjectType(type));
    SetReal(ControlBuf, F::X, x);
    SetReal(ControlBuf, F::Y, y);
    SetText(ControlBuf, F::Text, 40, text.left(40));
    AppendRecord(rkControl);
    return true;
}

int FindFreeObjectNumber(int type)
{
    if (type >= 1 && type <= 15) {
        int first = ObjectNumberRange(type, false);
        const int last = ObjectNumberRange(type, true);
        if (type == potControl) {
            // The event's first code replaces the lower end only when it lies within the control
            // range. With 100 the search runs from 100 to 599 and doesn't go back to lower codes;
            // with 0 it starts at 31.
            const int eventFirst = GetU16(EventBuf, EventField::FirstControlCode);
            if (eventFirst >= first && eventFirst <= last)
                first = eventFirst;
        }
        // The existence test comes first, so the notice for codes above 255 isn't raised for
        // occupied ones. With 31 to 65 taken, 66 is refused and 67 is returned.
        for (int n = first; n <= last; ++n)
            if (!ControlExists(CurrentStage, n) && (type != potControl || CheckControlCode(n, false)))
                return n;
    }
    ShowError(QStringLiteral("Objekty vyčerpány"), QStringLiteral("Number of objects exhosted"));
    return -1;
}

// Returns the object's number, or 0 when no number is free, the user cancels or the input is
// refused.
int AddPointObject(int type, bool askCode, double x, double y)
{
    int number = FindFreeObjectNumber(type);
    if (number <= 0)
        return 0;
    QString text;
    if (type == potControl && askCode) {
        QString value = QString::number(number);
        if (!MyInputQuery(GetLangText(QStringLiteral("Kód"), QStringLiteral("Code")),
                          GetLangText(QStringLiteral("Kód"), QStringLiteral("Code")), value))
            return 0;
        const int code = TypedCode(value);
        // The range test comes first, so the user isn't asked about a code that can't be used
        // anyway. Answering no to the question also ends in the error message.
        if (!IsControlCode(code) || !CheckControlCode(code, true)) {
            ShowError(QStringLiteral("Špatný kód"), QStringLiteral("Incorrect code"));
            return 0;
        }
        number = code;
    } else if (type == potText) {
        if (!MyInputQuery(GetLangText(QStringLiteral("Text"), QStringLiteral("Text")),
                          GetLangText(QStringLiteral("Text"), QStringLiteral("Text")), text)
            || RemoveSpaces(text).isEmpty())
            return 0;
    }
    if (!CreatePointObject(number, type, text, x, y))
        return number; // the caller goes on with the existing object
    if (type == potGps) {
        quint32 utmX = GetU32(ControlBuf, F::UtmX);
        quint32 utmY = GetU32(ControlBuf, F::UtmY);
        // The record is loaded again after the dialog, so the coordinates go into this object
        // whatever the buffer holds by then. Without a registered dialog, or when it returns
        // false, the point keeps its default coordinates.
        if (CoursesPorts.EditControlUtm && CoursesPorts.EditControlUtm(number, utmX, utmY) && LoadControl(CurrentStage, number)) {
            SetU32(ControlBuf, F::UtmX, utmX);
            SetU32(ControlBuf, F::UtmY, utmY);
            WriteRecordInPlace(rkControl);
        }
        CalibrateFromGpsPoints();
    }
    return number;
}

// Returns true only after the record was deleted; number 0, a course using the object, a refused
// question or a missing record gives false. Only the current stage's record is deleted.
bool RemovePointObject(int number, int type, bool checkCourses)
{
    Q_UNUSED(type);
    if (number == 0)
        return false;
    if (checkCourses) {
        const QString course = FirstCourseWithCode(number);
        if (!course.isNull()) {
            // The inner call fills in the course and the outer one the number, as in "Course A
            // contains the control 45".
            MyMessageDlg(QString(),
                         WithArg(WithArg(GetLangText(QStringLiteral("Trať %s obsahuje kontrolu %s"),
                                                     QStringLiteral("Course %s contains the control %s")),
                                         course),
                                 QString::number(number)),
                         mtWarning, mbOK);
            return false;
        }
    }
    if (MyMessageDlg(QString(),
                     WithArg(GetLangText(QStringLiteral("Zrušit objekt %s ?"), QStringLiteral("Remove object %s ?")),
                             QString::number(number)),
                     mtConfirmation, mbYes | mbNo)
        != mrYes)
        return false;
    // DeleteRecord takes no record number, so the lookup has to stand directly before it.
    if (FindControlRecord(CurrentStage, number) <= 0)
        return false;
    DeleteRecord(rkControl);
    return true;
}

namespace {

// Writes the stage set into the copy of that stage when it exists.
void WriteStageSet(int stage, int number, quint16 set)
{
    if (!LoadControl(stage, number))
        return;
    SetU16(ControlBuf, F::StageSet, set);
    WriteRecordInPlace(rkControl);
}

} // namespace

// Each copy of a shared control carries the same StageSet, so the enlarged set goes to every
// member stage. A control with set 1 shared with stage 3 gets 1 | 4 = 5, written in stages 1 and
// 3. No record is created here: a stage without a copy is passed over.
void ShareControlWithStage(int number, int stage)
{
    if (!LoadControl(CurrentStage, number))
        return;
    // Taken out of the buffer before the loop, because WriteStageSet loads other records into it.
    const quint16 set = quint16(GetU16(ControlBuf, F::StageSet) | StageBit(stage));
    for (int s = 1; s <= 10; ++s)
        if ((set & StageBit(s)) || s == stage)
            WriteStageSet(s, number, set);
}

void UnshareControlFromStage(int number, int stage)
{
    if (!LoadControl(CurrentStage, number))
        return;
    // Removing stage 2 from set 7 leaves 5, which stages 1 and 3 receive.
    const quint16 set = quint16(GetU16(ControlBuf, F::StageSet) & ~StageBit(stage));
    for (int s = 1; s <= 10; ++s)
        if (set & StageBit(s))
            WriteStageSet(s, number, set);
    // The copy in the removed stage is kept, but it now stands alone with just its own bit.
    if (LoadControl(stage, number)) {
        SetU16(ControlBuf, F::StageSet, quint16(StageBit(stage)));
        WriteRecordInPlace(rkControl);
    }
}

// Expects the edited record of the current stage in ControlBuf. It is saved first, then its
// content is written over the copies in the other stages of its StageSet; stages without a copy
// are skipped.
void PropagateControlToStages()
{
    const qint32 own = GetRecordId(rkControl);
    GotoRecord(rkControl, own);
    WriteRecordInPlace(rkControl);
    // The loop loads other records into ControlBuf, so the edited bytes are held here.
    std::array<quint8, ControlBufSize> edited;
    std::memcpy(edited.data(), ControlBuf, ControlBufSize);
    const int number = GetU16(edited.data(), F::Number);
    const int set = GetU16(edited.data(), F::StageSet);
    for (int s = 1; s <= 10; ++s) {
        if (s == CurrentStage || !(set & StageBit(s)) || !LoadControl(s, number))
            continue;
        // The target's first five bytes and its record id are saved before the edited bytes
        // overwrite them, then put back. The stage is set last, or the copy would carry the stage
        // of the edited record.
        std::array<quint8, 5> header;
        std::memcpy(header.data(), ControlBuf, header.size());
        const qint32 id = GetRecordId(rkControl);
        std::memcpy(ControlBuf, edited.data(), ControlBufSize);
        std::memcpy(ControlBuf, header.data(), header.size());
        SetRecordId(rkControl, id);
        SetU16(ControlBuf, F::Stage, quint16(s));
        WriteRecordInPlace(rkControl);
    }
    // The caller goes on with the record it edited.
    LoadRecordInPlace(rkControl, own);
}

// Point 1 ties a map position to a UTM position; point 2 adds rotation and scale. With only the
// first point present, just the origins are set and no view change is signalled.
void CalibrateFromGpsPoints()
{
    if (!LoadControl(CurrentStage, GpsPoint1))
        return;
    const double x1 = GetReal(ControlBuf, F::X);
    const double y1 = GetReal(ControlBuf, F::Y);
    // Held as double, so the differences below can be negative; unsigned subtraction would wrap
    // around.
    const double u1 = GetU32(ControlBuf, F::UtmX);
    const double v1 = GetU32(ControlBuf, F::UtmY);
    MapCalibration.MapOriginX = x1;
    MapCalibration.MapOriginY = y1;
    MapCalibration.WorldOriginX = u1;
    MapCalibration.WorldOriginY = v1;
    if (!LoadControl(CurrentStage, GpsPoint2))
        return;
    const double x2 = GetReal(ControlBuf, F::X);
    const double y2 = GetReal(ControlBuf, F::Y);
    const double u2 = GetU32(ControlBuf, F::UtmX);
    const double v2 = GetU32(ControlBuf, F::UtmY);
    const double mapDistance = std::hypot(x2 - x1, y2 - y1);
    const double worldDistance = std::hypot(u2 - u1, v2 - v1);
    // A scale of 0 or an infinite one would break every later conversion.
    if (mapDistance <= 0) {
        ShowError(QStringLiteral("GPS body 631 a 632 leží na stejném místě mapy, kalibrace se nemění."),
                  QStringLiteral("GPS points 631 and 632 lie on the same map spot, the calibration stays."));
        return;
    }
    if (worldDistance <= 0) {
        ShowError(QStringLiteral("GPS body 631 a 632 mají stejné souřadnice UTM, kalibrace se nemění."),
                  QStringLiteral("GPS points 631 and 632 have the same UTM co-ordinates, the calibration stays."));
        return;
    }
    MapCalibration.Rotation = LineAngleDifference(x1, y1, x2, y2, u1, v1, u2, v2);
    // Points 3 and 4 map units apart in x and y are 5 apart; with UTM differences of 300 and 400
    // the world distance is 500, giving a scale of 100.
    SetStageMapScale(CurrentStage, worldDistance / mapDistance);
    emit CoursesNotifier().MapViewChanged();
}

bool GpsPointsDefined()
{
    return ControlExists(CurrentStage, GpsPoint1) && ControlExists(CurrentStage, GpsPoint2);
}

} // namespace vesk
