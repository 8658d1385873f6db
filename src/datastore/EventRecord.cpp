/*
 * Gives typed access to the event settings record, a block of bytes in EventBuf whose fields lie
 * at fixed offsets. ClearEventRecord fills it with the defaults of a new event, the getters and
 * setters read and change it in place, and SaveEventRecord writes it out. In network mode that
 * save merges with the stored record, which relies on EventRecordRead having been called after
 * each load. The map conversions and the report texts also depend on CurrentStage, so their
 * results change with the selected stage. Stages run from 1 to 10, and the per-stage functions
 * check that range before they compute an offset.
 */
#include "datastore/EventRecord.h"

#include "datastore/ClassRecord.h"
#include "datastore/CourseRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/TeamClimb.h"
#include "datastore/fields/EventColumnFields.h"
#include "datastore/fields/EventCourseDrawingFields.h"
#include "datastore/fields/EventDescriptionFields.h"
#include "datastore/fields/EventEntryFields.h"
#include "datastore/fields/EventFeeFields.h"
#include "datastore/fields/EventMapFields.h"
#include "datastore/fields/EventMapViewFields.h"
#include "datastore/fields/EventFields.h"
#include "datastore/fields/EventPrintFields.h"
#include "datastore/fields/EventReadoutFields.h"
#include "datastore/fields/EventReportFields.h"
#include "datastore/fields/EventStationFields.h"
#include "datastore/fields/EventTicketFields.h"
#include "datastore/EventWorkFiles.h"
#include "foundation/Identity.h"
#include "foundation/Lang.h"
#include "foundation/TimeUtils.h"
#include "foundation/VeskConfig.h"
#include "foundation/FoundationPorts.h"

#include <array>
#include <cmath>
#include <cstring>

namespace vesk {

namespace F = EventField;

// Shared by MapToWorld and WorldToMap, which must see the same values to undo each other. The
// scale is not part of it but comes from the current stage in the event record.
TMapCalibration MapCalibration;

namespace {

bool ValidStage(int s) { return s >= 1 && s <= 10; }

// Limits instead of cutting off: 300 becomes 255, where a plain cast would give 44, and -1 becomes
// 0.
quint8 ConfigByte(qint32 v) { return quint8(qBound(0, v, 255)); }

// Writes consecutive bytes from off; the list must end within EventBufSize.
void SetBytes(int off, std::initializer_list<quint8> values)
{
    for (quint8 v : values)
        EventBuf[off++] = v;
}

// 16-bit values at every second offset from off.
void SetWords(int off, std::initializer_list<int> values)
{
    for (int v : values) {
        SetU16(EventBuf, off, quint16(v));
        off += 2;
    }
}

// The direction of (dx, dy) as the arc tangent of dy/dx; a vertical vector
// points up or down by the sign of dy instead of dividing by zero.
double Direction(double dx, double dy)
{
    // The result stays between -pi/2 and pi/2, so (1, 1) and (-1, -1) give the same angle. Callers
    // that need the true direction must look at the sign of dx themselves. A zero vector gives
    // pi/2.
    if (dx == 0)
        return dy >= 0 ? M_PI / 2 : -M_PI / 2;
    return std::atan(dy / dx);
}

QString StageLine()
{
    const int s = CurrentStage;
    QString line;
    if (EventBuf[F::ReportShowDayOfWeek])
        line += GetDayName(StageDate(s));
    if (EventBuf[F::ReportShowDate])
        line += QLatin1Char(' ') + StageDateWords(s);
    if (EventBuf[F::ReportShowPlace]) {
        TStageTexts places;
        // The places of the ten stages share one text field, separated by bars, so it is split
        // before the current one can be picked.
        SplitStageTexts(places, GetText(EventBuf, F::StagePlaces, 99));
        line += QLatin1Char(' ') + (ValidStage(s) ? places[s] : QString());
    }
    if (EventBuf[F::ReportShowClub])
        line += QLatin1Char(' ') + GetText(EventBuf, F::OrganizerClub, 30);
    return line;
}

} // namespace

QString StageDateWords(int s)
{
    if (!ValidStage(s))
        return QString();
    const int off = F::StageDates(s);
    return DateWordsToStr(GetU16(EventBuf, off), GetU16(EventBuf, off + 2), GetU16(EventBuf, off + 4));
}

void ClearEventRecord()
{
    // A new event starts from zero, so nothing of the previous event is kept.
    std::memset(EventBuf, 0, EventBufSize);
    // Read once, so that the ten stages get the same day even when midnight passes during the
    // loop.
    const QDate today = FoundationPorts.ClockNow().date();
    for (int s = 1; s <= 10; ++s) {
        SetStageDate(s, today);
        // One 16-bit word for each stage: offset 233 for stage 1, 251 for stage 10.
        SetU16(EventBuf, 231 + 2 * s, 1);
        SetReal(EventBuf, F::StageZoom(s), 1.0);
        SetReal(EventBuf, F::StageMapScale(s), 15.0);
    }
    EventBuf[127] = 1;
    SetWords(208, {10, 0, 10});
    EventBuf[F::MapLockControls] = 1;
    SetBytes(F::ShowAllControls, {1, 1});
    SetU16(EventBuf, 276, 15);
    SetWords(1519, {1, 1, 1, 1, 1}); // ..., AutoClimb, AutoLength, CheckCodeDuplicity
    SetBytes(F::BigCodes, {1, 1});
    SetReal(EventBuf, F::DescrBoxWidth, 6.0);
    SetReal(EventBuf, F::DescrBoxHeight, 6.0);
    SetU16(EventBuf, 1589, 48);
    SetReal(EventBuf, F::PrintZoom, 1.0);
    SetU16(EventBuf, F::BmpResolution, 150);
    EventBuf[F::PrintTemplate] = 1;
    SetU16(EventBuf, F::PlotterAdjustPoints, 1);
    EventBuf[F::DotAfter689] = 1;
    const struct {
        int offset;
        double value;
    } reals[] = {{F::ControlLineGap, 1.0}, {F::ControlFontHeight, 3.0},
                 {F::CourseFontHeight, 5.0}, {F::CourseCircleDiameter, 5.5},
                 {1858, 3.0}, {1864, 3.0}, {F::ControlCircleDiameter, 4.0},
                 {F::CourseLineWidth, 0.4}, {1887, 1.0}, {1893, 1.0}, {1905, 1.0},
                 {1917, 1.0}, {3214, 1.0}, {3220, 2.0}, {3232, 1.0}, {3254, 4.0}};
    for (const auto &r : reals)
        SetReal(EventBuf, r.offset, r.value);
    SetU16(EventBuf, 1965, 10);
    SetI16(EventBuf, 1969, -1000);
    SetI16(EventBuf, 1971, -1000);
    SetWords(1973, {1000, 1000});
    // Eleven symbol numbers in steps of ten, from 6010 for k = 0 to 6110 for k = 10.
    for (int k = 0; k <= 10; ++k)
        SetU16(EventBuf, F::DxfSymbols(k), quint16(6010 + 10 * k));
    SetU16(EventBuf, 1999, 9000);
    SetWords(F::CardWidth, {66, 40, 1, 0, 0, 7, 21, 0, 2});
    SetBytes(F::CodeWithNumber, {0, 1});
    // A new event numbers the controls of its courses; letters are a choice.
    SetBytes(F::CourseColor, {255, 0, 255, 0, 0, 1});
    SetU16(EventBuf, F::FirstControlCode, 31);
    SetBytes(F::ReportShowDate, {1, 1, 1, 0, 1, 0, 1, 1, 0, 0});
    // The word is stored in the language in use now; a later change of language does not alter an
    // existing event.
    SetText(EventBuf, F::ReportStageTitle, 10,
            GetLangText(QStringLiteral("etapa"), QStringLiteral("stage")) + QLatin1Char('.'));
    SetText(EventBuf, F::DescrStageTitle, 10, GetLangText(QStringLiteral("E"), QStringLiteral("S")) + QLatin1Char('.'));
    SetBytes(F::ScoreControlNumbers, {1, 5});
    SetWords(F::ColumnPositions(0), {8, 32, 0, 0, 1, 3, 4, 7, 33, 0, 0, 0, 0});
    SetWords(2820, {1, 1});
    SetU16(EventBuf, F::SavedStage, 1);
    SetU16(EventBuf, F::StageCount, 1);
    SetWords(2839, {0, 0, 0, 0, 0, 1, 0});
    const QString fee = GetLangText(QStringLiteral("Poplatek"), QStringLiteral("Fee"));
    for (int p = 1; p <= 10; ++p)
        SetText(EventBuf, F::FeeNames(p), 20, fee + QLatin1Char(' ') + QString::number(p));
    EventBuf[F::StartNoLength] = 8;
    SetWords(3127, {0, 0, 1, 0});
    SetWords(3198, {0, 3, 0, 0, 1, 1, 0, 0});
    SetWords(3238, {150, 0, 0});
    SetBytes(F::TicketPrinterType, {0, 1});
    SetWords(3246, {1, 0, 0, 3});
    SetWords(3260, {1, 0, 0, 1, 1, 1, 0, 0});
    EventBuf[F::QueueEditRecalc] = 1;
    SetWords(3318, {1, 1, 0, 1, 1, 0, 0});
    SetWords(3336, {1, 1, 1, 1, 1, 10, 0});
    SetBytes(F::ImportColumnsFirst, {0, 0, 8, 32, 1, 3, 4, 7, 33, 33, 0, 0, 0, 0});
    SetWords(3364, {0, 10, 26, 32, 10, 0});
    SetWords(3382, {15, 20, 1, 14, 20, 1, 0, 0, 0, 1, 1, 1, 1});
    SetBytes(F::ImportColumnsSecond, {46, 55, 0, 0, 0, 0, 35, 38, 40, 44, 0, 0, 0, 0});
    // Stored as \\.\COM19, the device form Windows needs to open serial ports numbered above 9.
    SetText(EventBuf, F::TicketPrinterOtherPort2, 10, QStringLiteral("\\\\.\\COM19"));
    SetBytes(F::CheckTimeMinutes, {3, 1, 1, 0, 0, 1, 16});
    SetText(EventBuf, F::SiLogBackupDisk, 1, QStringLiteral("C"));
    SetBytes(F::SplitDisplaySeconds, {4, 0, 100});
    EventBuf[F::DrawGroups] = 3;
    EventBuf[F::DefaultFeeType] = 2;
    SetFloat(EventBuf, F::EntryFeeEarly, 80);
    SetFloat(EventBuf, F::EntryFeeNormal, 100);
    SetFloat(EventBuf, F::EntryFeeLate, 150);
    SetFloat(EventBuf, F::EntryFeeInPlace, 200);
    SetU32(EventBuf, F::VisibleColumns, 0x7FFFFFFF);
    EventBuf[3603] = 1;
    EventBuf[F::EventNameLength] = 25;
    // With this stamp LoadOpenedEvent finds the record's version equal to the program's when the
    // same version opens it again.
    SetU16(EventBuf, F::CreatedByVersion, ProgramVersion);
    SetText(EventBuf, F::TicketPrinterOtherPort1, 10, QStringLiteral("\\\\.\\COM18"));
    SetBytes(F::TicketPrinterPort2, {2, 1});
    EventBuf[3659] = 1;
    EventBuf[F::FirstNameFirst] = 1;

    // These settings come from this computer's configuration rather than fixed defaults, and must
    // follow the memset at the top, which would wipe them.
    const TVeskConfig &c = VeskConfig;
    EventBuf[F::ReadoutPort1] = ConfigByte(c.SIPortStation1);
    EventBuf[F::ReadoutPort2] = ConfigByte(c.SIPortStation2);
    EventBuf[F::ReadoutPort3] = ConfigByte(c.SIPortStation3);
    EventBuf[F::ReadoutBaud1] = ConfigByte(c.SIBaudRateStation1);
    EventBuf[F::ReadoutBaud2] = ConfigByte(c.SIBaudRateStation2);
    EventBuf[F::ReadoutBaud3] = ConfigByte(c.SIBaudRateStation3);
    EventBuf[F::EventClassLength] = c.ClassLength;
    EventBuf[F::EventClubShortNameLength] = c.ClubShortNameLength;
    EventBuf[F::EventNatCodeLength] = c.NatCodeLength;
}

namespace {
// The record as this program last read or wrote it, for network mode.
std::array<quint8, EventBufSize> EventBase;
// While this is false SaveEventRecord has nothing to compare with and writes the whole record
// without merging.
bool EventBaseKnown = false;
} // namespace

void EventRecordRead()
{
    std::memcpy(EventBase.data(), EventBuf, EventBufSize);
    EventBaseKnown = true;
}

void SaveEventRecord()
{
    SetU16(EventBuf, F::SavedStage, quint16(CurrentStage));
    EventBuf[F::SaveReserved] = 0;
    // Other computers write the record too: what they changed since this
    // program read it stays, and only what this program changed goes over it.
    if (LanMode && EventBaseKnown) {
        // LoadRecord below overwrites EventBuf with the stored record, so this program's version
        // has to be put aside first.
        std::array<quint8, EventBufSize> mine;
        std::memcpy(mine.data(), EventBuf, EventBufSize);
        if (LoadRecord(rkEvent, 1)) {
            // Compared byte by byte. With 5 at the last read, 5 here and 9 stored, the 9 stays;
            // with 7 here, the 7 is written. Where both sides changed a byte, this program's value
            // wins.
            for (int i = 0; i < EventBufSize; ++i)
                if (mine[size_t(i)] != EventBase[size_t(i)])
                    EventBuf[i] = mine[size_t(i)];
        } else {
            // The stored record could not be loaded, so there is nothing to merge and this
            // program's record is written whole.
            std::memcpy(EventBuf, mine.data(), EventBufSize);
        }
    }
    WriteRecord(rkEvent);
    // The merged record becomes the new base, so the next save counts just the changes made from
    // here on.
    EventRecordRead();
}

void InitRecordLayouts()
{
    // Until a hook is set here, clearing a record of that kind does not reach its function with
    // the defaults, so this has to run before records are created.
    SetClearRecordHook(rkEvent, ClearEventRecord);
    SetClearRecordHook(rkCourse, ClearCourseRecord);
    SetClearRecordHook(rkClass, ClearClassRecord);
    SetClearRecordHook(rkTeamVariant, ClearTeamVariantRecord);
    SetClearRecordHook(rkClimb, ClearClimbRecord);
    // CurrentStage is looked up at each call, so the zero time follows a change of stage without
    // setting the port again.
    FoundationPorts.RaceZeroTime = [](int &hour, int &minute) {
        hour = StageZeroHour(CurrentStage);
        minute = StageZeroMinute(CurrentStage);
    };
}

QString EventName() { return GetText(EventBuf, F::EventName, 40); }
void SetEventName(const QString &name) { SetText(EventBuf, F::EventName, 40, name); }
int StageCount() { return GetU16(EventBuf, F::StageCount); }
// Kept within 1 to 10: 0 is stored as 1 and 12 as 10.
void SetStageCount(int count) { SetU16(EventBuf, F::StageCount, quint16(qBound(1, count, 10))); }

QDate StageDate(int s)
{
    if (!ValidStage(s))
        return QDate();
    const int off = F::StageDates(s);
    // The record holds day, month and year in that order, while QDate takes the year first. A date
    // of zeros gives an invalid QDate.
    return QDate(GetU16(EventBuf, off + 4), GetU16(EventBuf, off + 2), GetU16(EventBuf, off));
}

void SetStageDate(int s, const QDate &date)
{
    if (!ValidStage(s))
        return;
    const int off = F::StageDates(s);
    // An invalid date has zero for its parts and is stored as three zeros, which StageDate reads
    // back as invalid.
    SetU16(EventBuf, off, quint16(date.day()));
    SetU16(EventBuf, off + 2, quint16(date.month()));
    SetU16(EventBuf, off + 4, quint16(date.year()));
}

int StageZeroHour(int s) { return ValidStage(s) ? EventBuf[F::StageZeroHour(s)] : 0; }
int StageZeroMinute(int s) { return ValidStage(s) ? EventBuf[F::StageZeroMinute(s)] : 0; }
int StageZeroSecond(int s) { return ValidStage(s) ? EventBuf[F::StageZeroSecond(s)] : 0; }

// The values are cut to a byte without a range check, so the caller must pass a valid time. A
// stage outside 1 to 10 changes nothing.
void SetStageZeroTime(int s, int hour, int minute, int second)
{
    if (!ValidStage(s))
        return;
    EventBuf[F::StageZeroHour(s)] = quint8(hour);
    EventBuf[F::StageZeroMinute(s)] = quint8(minute);
    EventBuf[F::StageZeroSecond(s)] = quint8(second);
}

int PunchingSystem() { return EventBuf[F::ElPunchType]; }

bool StageRelay(int s) { return ValidStage(s) && EventBuf[F::StageRelay(s)] != 0; }
void SetStageRelay(int s, bool relay)
{
    if (ValidStage(s))
        EventBuf[F::StageRelay(s)] = relay ? 1 : 0;
}

// Returns 0 for a stage outside 1 to 10, the value WorldToMap tests for before dividing.
double StageMapScale(int s) { return ValidStage(s) ? GetReal(EventBuf, F::StageMapScale(s)) : 0; }
void SetStageMapScale(int s, double scale)
{
    if (ValidStage(s))
        SetReal(EventBuf, F::StageMapScale(s), scale);
}

// Turns the point about the map origin in polar form, then scales and shifts it. Direction loses
// the sign of dx, so both parts are negated for a negative dx. With zero origins, no rotation and
// scale 15, (-3, 4) has r = 5 and gives u = 3, v = -4; negated and scaled that is (-45, 60).
void MapToWorld(double &outX, double &outY, double mapX, double mapY)
{
    const TMapCalibration &c = MapCalibration;
    const double k = StageMapScale(CurrentStage);
    const double dx = mapX - c.MapOriginX;
    const double dy = mapY - c.MapOriginY;
    const double r = std::sqrt(dx * dx + dy * dy);
    const double phi = Direction(dx, dy) + c.Rotation;
    double u = r * std::cos(phi);
    double v = r * std::sin(phi);
    if (dx < 0) {
        u = -u;
        v = -v;
    }
    outX = u * k + c.WorldOriginX;
    outY = v * k + c.WorldOriginY;
}

// The inverse of MapToWorld: the rotation is subtracted and the scale divided out, so (-45, 60) in
// the example there leads back to (-3, 4). A change to one must be matched in the other.
void WorldToMap(double &outX, double &outY, double worldX, double worldY)
{
    const TMapCalibration &c = MapCalibration;
    const double k = StageMapScale(CurrentStage);
    if (k == 0) { // a damaged scale must not divide by zero
        outX = c.MapOriginX;
        outY = c.MapOriginY;
        return;
    }
    const double dx = worldX - c.WorldOriginX;
    const double dy = worldY - c.WorldOriginY;
    const double r = std::sqrt(dx * dx + dy * dy);
    const double phi = Direction(dx, dy) - c.Rotation;
    double u = r * std::cos(phi);
    double v = r * std::sin(phi);
    if (dx < 0) {
        u = -u;
        v = -v;
    }
    outX = c.MapOriginX + u / k;
    outY = c.MapOriginY + v / k;
}

// The angle of the line from point 3 to point 4 minus that from point 1 to point 2, in radians and
// not normalised. A line along x followed by one straight up gives pi/2. Swapping the ends of a
// line that is not vertical changes nothing.
double LineAngleDifference(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                           double y4)
{
    return Direction(x4 - x3, y4 - y3) - Direction(x2 - x1, y2 - y1);
}

void SplitStageTexts(TStageTexts &out, const QString &joined)
{
    out.fill(QString());
    int from = 0;
    // A text counts once its closing bar is found: "A|B|C" fills entries 1 and 2 and drops C.
    // Entry 0 stays empty, as stages count from 1, and entries without a text were emptied above.
    for (int n = 1; n <= 10; ++n) {
        const int bar = joined.indexOf(QLatin1Char('|'), from);
        if (bar < 0)
            break;
        out[n] = joined.mid(from, bar - from).left(40);
        from = bar + 1;
    }
}

// Writes a bar after each of the ten texts, empty ones included, so SplitStageTexts finds them at
// the same numbers. A bar inside a text would shift those after it.
void JoinStageTexts(const TStageTexts &texts, QString &out)
{
    out.clear();
    for (int n = 1; n <= 10; ++n)
        out += texts[n].left(40) + QLatin1Char('|');
}

QString StageDateText(int stage)
{
    QString text;
    if (EventBuf[F::ReportShowDayOfWeek])
        text = GetDayName(StageDate(stage));
    return text + QLatin1Char(' ') + StageDateWords(stage);
}

QString EventReportTitle()
{
    QString title = EventName();
    if (EventBuf[F::ReportShowStageNo])
        title += QLatin1Char(' ') + QString::number(CurrentStage) + GetText(EventBuf, F::ReportStageTitle, 10);
    const QString line = StageLine();
    // The bar divides the title from the line below it and is left out when no part of that line
    // is switched on.
    if (!line.isEmpty())
        title += QLatin1Char('|') + line;
    return title;
}

QString PunchingSystemName(int system)
{
    // Only 2 is told apart; other values, including the 0 of a cleared record, give SPORTident.
    return system == 2 ? QStringLiteral("EMIT") : QStringLiteral("SPORTident");
}

QString StageDateIsoText()
{
    // Falls back to stage 1, so the text still holds a date when CurrentStage is out of range. Day
    // 7 of month 5 in 2024 gives 2024-05-07.
    const int s = ValidStage(CurrentStage) ? CurrentStage : 1;
    const int off = F::StageDates(s);
    return QString::number(GetU16(EventBuf, off + 4)) + QLatin1Char('-') + ZeroPad2(GetU16(EventBuf, off + 2))
        + QLatin1Char('-') + ZeroPad2(GetU16(EventBuf, off));
}

QString StageStartTimeText()
{
    return ZeroPad2(quint16(StageZeroHour(CurrentStage))) + QLatin1Char(':')
        + ZeroPad2(quint16(StageZeroMinute(CurrentStage)));
}

TFLAG::TFLAG() { TFLAG::Create(); }

TFLAG::TFLAG(qint32 number)
{
    TFLAG::Create();
    Number = number;
}

// Clears the shared EventBuf as well as this object, so constructing a TFLAG drops whatever event
// record the buffer held. Load the record, or call StoreToBuffer on an object that keeps it,
// afterwards.
void TFLAG::Create()
{
    Kind = rkEvent;
    Found = true;
    ClearEventRecord();
    TFLAG::LoadFromBuffer();
}

// Copies the whole record between this object and EventBuf; neither direction reads or writes the
// file.
void TFLAG::LoadFromBuffer() { std::memcpy(Data.data(), EventBuf, EventBufSize); }
void TFLAG::StoreToBuffer() { std::memcpy(EventBuf, Data.data(), EventBufSize); }

} // namespace vesk
