/*
 * Changes control codes in the current stage, renumbers controls along a class's course, moves or
 * scales map positions and composes text descriptions. The work goes through shared buffers such
 * as ControlBuf and CourseBuf, so each load replaces the record held before it. ChangeCode() is
 * the core: it rewrites the control, then the courses and climb records that name the code, then
 * rebuilds the control index. OrderControlsByClass() is a series of such changes made without
 * questions. The functions that act as commands announce the result with MapViewChanged.
 */
#include "courses/ControlOperations.h"

#include "courses/CourseAccess.h"
#include "courses/CurrentCourse.h"
#include "courses/Kontroly.h"
#include "courses/RecordList.h"
#include "courses/TeamLabels.h"
#include "datastore/ClassRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClimbFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/ControlRouteFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/EventCourseDrawingFields.h"
#include "datastore/fields/LinePointFields.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "courses/CoursesPorts.h"
#include "courses/CoursesNotifier.h"

#include <cmath>

namespace vesk {

namespace F = ControlField;

std::function<QString(const QString &code)> DefaultDescriptionSymbolName()
{
    return [](const QString &) { return QString(); };
}

namespace {

constexpr double StretchCentre = 300.0; // map mm

// Record number of the control (CurrentStage, code) through the key index,
// whatever index the caller selected; -1 when none.
qint32 StageControlRecord(int code)
{
    // The selected index is shared state. The lookup needs index 1, and the caller's choice is put
    // back before returning.
    const int keep = SelectedIndex(rkControl);
    SelectIndex(rkControl, 1);
    const qint32 r = FindRecord(rkControl, TKontrola::ControlKey(CurrentStage, code));
    SelectIndex(rkControl, keep);
    return r;
}

// On success the control stays in ControlBuf, which the callers rely on. A false result may also
// have replaced the buffer, as when the record found is a deleted one.
bool LoadStageControl(int code)
{
    const qint32 r = StageControlRecord(code);
    return r > 0 && LoadRecordInPlace(rkControl, r) && !IsRecordDeleted(rkControl);
}

void Warn(TMsgDlgType type, const QString &text) { MyMessageDlg(QString(), text, type, mbOK); }

// Exchanging 45 and 60 turns 45 into 60 and 60 into 45. A plain rename of 45 to 60 leaves an
// existing 60 as it is.
int Swapped(int code, int oldCode, int newCode, bool exchange)
{
    if (code == oldCode)
        return newCode;
    if (exchange && code == newCode)
        return oldCode;
    return code;
}

// Each position is mapped once from the code it held before, so an exchange cannot undo itself.
// Only courses that really changed are written.
void ChangeCourseCodes(int oldCode, int newCode, bool exchange)
{
    const qint32 last = LastRecordNo(rkCourse);
    for (qint32 r = 1; r <= last; ++r) {
        if (!LoadRecordInPlace(rkCourse, r) || IsRecordDeleted(rkCourse)
            || GetU16(CourseBuf, CourseField::Stage) != CurrentStage)
            continue;
        bool changed = false;
        const int branches = course::Branches(CourseBuf);
        const int positions = course::Positions(CourseBuf);
        // Position 0 and positions + 1 are the start and the finish: never controls.
        for (int b = 1; b <= branches; ++b)
            for (int p = 1; p <= positions; ++p) {
                const int code = course::Code(CourseBuf, p, b);
                const int to = Swapped(code, oldCode, newCode, exchange);
                if (to != code) {
                    course::SetCode(CourseBuf, p, b, to);
                    changed = true;
                }
            }
        if (changed)
            WriteRecordInPlace(rkCourse);
    }
}

// The climb records of a leg are keyed by its two codes: they follow the
// control. A plain rename first drops records of the new code that a removed
// control left behind, so no leg gets two climbs.
void ChangeClimbCodes(int oldCode, int newCode, bool exchange)
{
    namespace M = ClimbField;
    const qint32 last = LastRecordNo(rkClimb);
    bool changed = false;
    // Renaming 45 to 60 first deletes a leftover leg 60-70, so that leg 45-70 can then become
    // 60-70. In an exchange both codes are in use and nothing is deleted. Both passes go by record
    // number, which the changed codes do not affect.
    for (qint32 r = 1; r <= last; ++r) {
        if (!LoadRecordInPlace(rkClimb, r) || IsRecordDeleted(rkClimb) || GetU16(ClimbBuf, M::Stage) != CurrentStage)
            continue;
        const int from = GetI16(ClimbBuf, M::FromCode);
        const int to = GetI16(ClimbBuf, M::ToCode);
        if (!exchange && (from == newCode || to == newCode)) {
            DeleteRecord(rkClimb);
            changed = true;
        }
    }
    for (qint32 r = 1; r <= last; ++r) {
        if (!LoadRecordInPlace(rkClimb, r) || IsRecordDeleted(rkClimb) || GetU16(ClimbBuf, M::Stage) != CurrentStage)
            continue;
        const int from = GetI16(ClimbBuf, M::FromCode);
        const int to = GetI16(ClimbBuf, M::ToCode);
        const int newFrom = Swapped(from, oldCode, newCode, exchange);
        const int newTo = Swapped(to, oldCode, newCode, exchange);
        if (newFrom == from && newTo == to)
            continue;
        // Both ends are mapped together, so in an exchange of 45 and 60 the leg 45-60 becomes
        // 60-45 and keeps its climb.
        SetI16(ClimbBuf, M::FromCode, qint16(newFrom));
        SetI16(ClimbBuf, M::ToCode, qint16(newTo));
        WriteRecordInPlace(rkClimb);
        changed = true;
    }
    // The codes are part of the key, so the index is rebuilt once after all deletions and
    // rewrites, and not at all if nothing changed.
    if (changed)
        RebuildIndexFiles(rkClimb);
}

// Returns j itself when it is accepted, otherwise the next accepted code above it. The search ends
// at 599, which is returned without a check.
int NextAcceptedCode(int j)
{
    while (j < 599 && !CheckControlCode(j, false))
        ++j;
    return j;
}

int FirstCode()
{
    // An event of elsewhere may hold 0 here; codes below 31 cannot be given.
    return qMax(31, int(GetU16(EventBuf, EventField::FirstControlCode)));
}

// The typed factor; false for Cancel and for a text that is no number. The
// box offers value and leaves the typed text in it.
bool AskFactor(const QString &axis, QString &value, double &factor, bool &cancelled)
{
    cancelled = !MyInputQuery(QStringLiteral("1 = 100%"),
                              FormatText(GetLangText(QStringLiteral("Roztáhnutí %s souřadnic"),
                                                     QStringLiteral("Zoom %s for stretching")),
                                         {axis}),
                              value);
    if (cancelled)
        return false;
    bool ok = false;
    factor = value.trimmed().toDouble(&ok);
    return ok;
}

QString SymbolName(const QString &code) { return CoursesPorts.DescriptionSymbolName ? CoursesPorts.DescriptionSymbolName(code) : QString(); }

// The piece of description column 4, shaped by column 6.
QString ColumnFourPiece(const QString &c4, const QString &c5, const QString &c6)
{
    // With 2 in column 4 and 3 in column 5, column 6 gives 2x3 for 1, 2,3 for 2 and 2/3 for 3. For
    // 4 the name of the column 4 symbol is used; an empty or other column 6 leaves column 4 alone.
    switch (c6.isEmpty() ? QChar('0').unicode() : c6.at(0).unicode()) {
    case '1':
        return c4 + QLatin1Char('x') + c5;
    case '2':
        return c4 + QLatin1Char(',') + c5;
    case '3':
        return c4 + QLatin1Char('/') + c5;
    case '4':
        return SymbolName(c4);
    default:
        return c4;
    }
}

} // namespace

// Needs the control loaded in ControlBuf. StageSet has one bit per stage: stage 3 alone is 4, and
// 5 means stages 1 and 3. Anything but exactly the current stage's bit counts as shared and brings
// the warning.
bool IsSharedControl()
{
    const int set = GetU16(ControlBuf, F::StageSet);
    if (set == (1 << (CurrentStage - 1)))
        return false;
    Warn(mtWarning, FormatText(GetLangText(QStringLiteral("Víceetapová kontrola %s, nejprve ji rozdělte"),
                                           QStringLiteral("Multistage control %s, first separate stage control")),
                               {QString::number(GetU16(ControlBuf, F::Number))}));
    return true;
}

bool CheckChangeableCode(int code)
{
    if (IsControlCode(code))
        return true;
    Warn(mtError, FormatText(GetLangText(QStringLiteral("Měnit lze jen kódy od %s do %s"),
                                         QStringLiteral("Only codes from %s to %s can be changed")),
                             {QStringLiteral("31"), QStringLiteral("599")}));
    return false;
}

// Besides answering, this loads the control into ControlBuf when it exists.
bool ControlCodeInStage(int code) { return LoadStageControl(code); }

// A code of 0 means that the user is asked for it. If newCode is already taken, the two controls
// exchange codes; with ask false this happens without a question, and a free code is not checked
// by CheckControlCode(). Every refusal comes before the first write, so after false no record has
// been changed here.
bool ChangeCode(int oldCode, int newCode, bool ask)
{
    if (oldCode == 0)
        oldCode = AskControlCode(GetLangText(QStringLiteral("Kód kontroly"), QStringLiteral("Code of control")));
    if (!CheckChangeableCode(oldCode))
        return false;
    if (!LoadStageControl(oldCode)) {
        Warn(mtError, FormatText(GetLangText(QStringLiteral("Kontrola %s neexistuje"),
                                             QStringLiteral("Control %s does not exist")),
                                 {QString::number(oldCode)}));
        return false;
    }
    if (IsSharedControl())
        return false;
    // Looking up newCode below loads another record into ControlBuf, so the record number and the
    // contents of the first control are kept aside.
    const qint32 oldRecord = GetRecordId(rkControl);
    std::array<quint8, ControlBufSize> kept{};
    std::copy(ControlBuf, ControlBuf + ControlBufSize, kept.begin());

    if (newCode == 0) {
        const QString prompt = GetLangText(QStringLiteral("Nový kód (kontrola)"), QStringLiteral("New code (control)"));
        if (!AskInteger(prompt, prompt, QString(), newCode))
            newCode = 0;
    }
    if (!CheckChangeableCode(newCode) || newCode == oldCode)
        return false;
    const bool exchange = LoadStageControl(newCode);
    if (ask) {
        if (!exchange && !CheckControlCode(newCode, true))
            return false;
        if (exchange
            && MyMessageDlg(QString(),
                            FormatText(GetLangText(QStringLiteral("Kontrola %s již exisuje, prohodit kontroly?"),
                                                   QStringLiteral("Control %s already exists, exchange controls?")),
                                       {QString::number(newCode)}),
                            mtConfirmation, mbYes | mbNo)
                != mrYes)
            return false;
    }
    if (exchange) {
        // The other control is loaded again, so that the shared check and the write below work on
        // it and not on whatever the buffer held after the questions.
        LoadStageControl(newCode);
        if (IsSharedControl())
            return false;
        SetU16(ControlBuf, F::Number, quint16(oldCode));
        // For a moment both controls carry oldCode. That does no harm, because the next step finds
        // its record by number and not by code.
        WriteRecordInPlace(rkControl);
    }
    // Loading makes oldRecord the current record for the write; the kept contents then go over the
    // buffer with the new code set.
    LoadRecordInPlace(rkControl, oldRecord);
    std::copy(kept.begin(), kept.end(), ControlBuf);
    SetU16(ControlBuf, F::Number, quint16(newCode));
    WriteRecordInPlace(rkControl);

    // The index is rebuilt last, when both controls have their final codes. The next lookup by
    // code needs it, and during sorting that comes straight after this call.
    ChangeCourseCodes(oldCode, newCode, exchange);
    ChangeClimbCodes(oldCode, newCode, exchange);
    RebuildIndexFiles(rkControl);
    return true;
}

void ChangeControlCode(int oldCode, int newCode)
{
    ChangeCode(oldCode, newCode, true);
    // Sent whether or not the change was accepted.
    emit CoursesNotifier().MapViewChanged();
}

void OrderControlsByClass()
{
    const qint32 ordinal = ChooseClassFromList(
        GetLangText(QStringLiteral("Kategorie pro setřídění"), QStringLiteral("Class for sort")));
    if (ordinal <= 0)
        return;
    // The list returns a position among the classes, while loading needs a record number.
    const qint32 classRecord = NthRecord(rkClass, ordinal);
    if (classRecord <= 0 || !LoadRecordInPlace(rkClass, classRecord))
        return;
    // The sort follows a single sequence of controls, so a class with two or more combined courses
    // in this stage is turned down.
    if (ClassCombinedCount(ClassBuf, CurrentStage) >= 2) {
        Warn(mtWarning, GetLangText(QStringLiteral("Není možno seřadit kontroly dle štafetové kategorie"),
                                    QStringLiteral("It is not possible to order controls according to relay class")));
        return;
    }
    // The count gives the length of the progress bar and also limits the first pass below.
    int count = 0;
    const qint32 last = LastRecordNo(rkControl);
    for (qint32 r = 1; r <= last; ++r)
        if (LoadRecordInPlace(rkControl, r) && !IsRecordDeleted(rkControl)
            && GetU16(ControlBuf, F::Stage) == CurrentStage && IsControlCode(GetU16(ControlBuf, F::Number)))
            ++count;
    TProgressGuard progress;
    ProgressStart(GetLangText(QStringLiteral("Třídím kontroly"), QStringLiteral("Sorting controls")), count);

    // Close up the codes first, so the course's controls can take the lowest.
    int j = FirstCode();
    int moved = 0;
    // Codes are taken in rising order and each control gets the next accepted code from j. With
    // 100 as the first code, control 31 may move to 100 and be met again when l gets there; the
    // limit on moved stops the pass after as many moves as there are controls.
    for (int l = 31; l <= 599; ++l) {
        if (!(ControlCodeInStage(l) && j < 599 && moved < count))
            continue;
        j = NextAcceptedCode(j);
        // No questions are asked here, and a target that is in use leads to an exchange.
        if (l != j)
            ChangeCode(l, j, false);
        ++j;
        ++moved;
        ProgressStep(moved);
    }

    j = FirstCode();
    LoadCourseById(0, false, classRecord, 1, 1, 0, 1, false);
    // Keeps m within ControlSequence even if the course reports more controls than the array is
    // meant to hold.
    const int controls = qMin(int(CurrentCourse.Controls), MaxCoursePositions);
    for (int m = 1; m <= controls; ++m) {
        // The course is loaded again for each position because the previous ChangeCode() may have
        // changed its codes. If the sequence is 35, 31 and 35 is exchanged with 31, the course now
        // reads 31, 35, so position 2 must give 35 and not the old 31.
        LoadCourseById(0, false, classRecord, 1, 1, 0, 1, false);
        const int l = CurrentCourse.ControlSequence[size_t(m)];
        j = NextAcceptedCode(j);
        if (l != j && IsControlCode(l))
            ChangeCode(l, j, false);
        ++j;
    }
    ProgressStop();
    emit CoursesNotifier().MapViewChanged();
}

// Mode 1 adds a to X and b to Y; mode 2 multiplies the distance from the centre by them. A shift
// of 5 takes 400 to 405, while a factor of 1.1 takes 400 to 410 and leaves 300 in place. Shifts
// may be zero or negative, factors must be above zero. The values are checked before anything is
// moved.
bool StretchControls(int mode, double a, double b)
{
    if (!std::isfinite(a) || !std::isfinite(b) || (mode == 2 && !(a > 0 && b > 0))) {
        Warn(mtError, GetLangText(QStringLiteral("Koeficient roztažení musí být kladné číslo"),
                                  QStringLiteral("The stretch factor must be a positive number")));
        return false;
    }
    if (mode != 1 && mode != 2)
        return false;
    auto moved = [&](double v, double f) { return mode == 1 ? v + f : f * (v - StretchCentre) + StretchCentre; };
    const qint32 lastControl = LastRecordNo(rkControl);
    for (qint32 r = 1; r <= lastControl; ++r) {
        if (!LoadRecordInPlace(rkControl, r) || IsRecordDeleted(rkControl) || GetU16(ControlBuf, F::Stage) != CurrentStage)
            continue;
        SetReal(ControlBuf, F::X, moved(GetReal(ControlBuf, F::X), a));
        SetReal(ControlBuf, F::Y, moved(GetReal(ControlBuf, F::Y), b));
        WriteRecordInPlace(rkControl);
    }
    namespace P = LinePointField;
    // The line points get the same change as the controls, so drawn lines keep their place
    // relative to them.
    const qint32 lastPoint = LastRecordNo(rkLinePoint);
    for (qint32 r = 1; r <= lastPoint; ++r) {
        if (!LoadRecordInPlace(rkLinePoint, r) || IsRecordDeleted(rkLinePoint)
            || GetU16(LinePointBuf, P::Stage) != CurrentStage)
            continue;
        SetReal(LinePointBuf, P::X, moved(GetReal(LinePointBuf, P::X), a));
        SetReal(LinePointBuf, P::Y, moved(GetReal(LinePointBuf, P::Y), b));
        WriteRecordInPlace(rkLinePoint);
    }
    return true;
}

void StretchControlsCommand()
{
    // Both factors are asked for before anything moves, so Cancel in either box leaves the
    // positions as they were.
    double fx = 0, fy = 0;
    bool cancelled = false;
    // The Y box offers what was typed for X.
    QString value = QStringLiteral("1");
    const bool okX = AskFactor(QStringLiteral("X"), value, fx, cancelled);
    if (cancelled)
        return;
    const bool okY = AskFactor(QStringLiteral("Y"), value, fy, cancelled);
    if (cancelled)
        return;
    // A text that is no number ("1,5") is refused like a factor of 0.
    StretchControls(2, okX ? fx : 0.0, okY ? fy : 0.0);
    emit CoursesNotifier().MapViewChanged();
}

void GenerateTextDescriptions()
{
    // The selected index is shared, so the caller's choice is kept and put back after the loop.
    const int keep = SelectedIndex(rkControl);
    SelectIndex(rkControl, 2);
    TProgressGuard progress;
    const qint32 count = RecordCount(rkControl);
    ProgressStart(GetLangText(QStringLiteral("Generuji slovní popisy"), QStringLiteral("Generating text descriptions")),
                  count);
    for (qint32 n = 1; n <= count; ++n) {
        ProgressStep(n);
        std::unique_ptr<TKontrola> obj = TKontrola::CreateNth(n);
        if (!obj)
            continue;
        auto column = [&](int i) { return GetText(obj->Data.data(), F::DescColumn(i), 7).trimmed(); };
        QString text;
        bool added = false;
        // Columns 5 and 6 have no turn of their own, since they only shape the piece of column 4;
        // if column 4 is empty they add nothing.
        for (int i : {1, 2, 3, 4, 7}) {
            const QString c = column(i);
            if (c.isEmpty())
                continue;
            text += (i == 4 ? ColumnFourPiece(c, column(5), column(6)) : SymbolName(c)) + QLatin1Char(' ');
            added = true;
        }
        // A control with none of these columns filled is not saved and keeps the text it had.
        if (!added)
            continue;
        // A longer description is cut at 40 characters, even in the middle of a word.
        SetText(obj->Data.data(), F::Text, 40, text.left(40));
        obj->Save();
    }
    ProgressStop();
    SelectIndex(rkControl, keep);
}

} // namespace vesk
