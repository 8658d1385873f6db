/*
 * Builds small events directly in the record buffers and files that the program itself works with.
 * TCourseBuilder gathers a course in a private copy of the course record, and Append sends it
 * through the global course buffer into the file. TFixtureEvent opens the files and indexes in a
 * folder; its Add methods fill the buffer of a kind, append it and return the new record's number,
 * which later calls use as a reference. The buffers, CurrentStage and the KindInTable flags are
 * shared by the whole process, so only one fixture event can live at a time.
 */
#include "FixtureEvent.h"

#include "datastore/ClassRecord.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CourseRecord.h"
#include "datastore/EventRecord.h"
#include "datastore/EventFile.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/Index.h"
#include "datastore/RecordFields.h"
#include "datastore/TeamClimb.h"
#include "datastore/fields/ClassCourseFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "datastore/fields/CourseVariantFields.h"
#include "datastore/fields/EventCourseSettingFields.h"
#include "datastore/fields/LinePointFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunStartFields.h"
#include "datastore/fields/TeamFields.h"
#include "datastore/fields/TeamVariantFields.h"
#include "foundation/Prompts.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace vesk::test {

namespace C = CourseField;
namespace K = ClassField;

namespace {

// The kinds whose files are made, indexed and closed together with the fixture. The event record
// is not among them: PackEvent writes its file.
constexpr TRecordKind FixtureKinds[] = {rkControl, rkCourse, rkClass,       rkTeamVariant, rkClimb, rkLine,
                                       rkLinePoint, rkClub, rkCompetitor, rkRun, rkSplit, rkPunch,
                                       rkFinishQueue, rkTeam};

// A stage of 0 or less stands for the current stage at the time of the call.
int StageOr(int stage) { return stage > 0 ? stage : CurrentStage; }

// Finds the point type that belongs to a control number. The ranges do not overlap, so their order
// has no effect: 45 gives type 1, 601 gives 8, and 900, which falls between two ranges, gives 0.
int TypeOfNumber(int n)
{
    struct R {
        int type, first, last;
    };
    static const R ranges[] = {{1, 31, 599},   {2, 1, 10},     {3, 21, 30},    {4, 901, 1000}, {5, 701, 750},
                               {6, 751, 800},  {7, 801, 850},  {8, 601, 601},  {9, 621, 630},  {10, 11, 20},
                               {11, 611, 612}, {12, 651, 700}, {13, 605, 607}, {14, 620, 620}, {15, 631, 632}};
    for (const R &r : ranges)
        if (n >= r.first && n <= r.last)
            return r.type;
    return 0;
}

} // namespace

// Starts from the defaults that ClearCourseRecord leaves in CourseBuf and then works on its own
// copy, so several builders can be filled side by side. Making a builder overwrites whatever
// course CourseBuf held. Position 1 is emptied explicitly, both its code and its shared mark.
TCourseBuilder::TCourseBuilder(const QString &name, int legs) : m_data(size_t(CourseBufSize))
{
    ClearCourseRecord();
    std::memcpy(m_data.data(), CourseBuf, size_t(CourseBufSize));
    SetText(Data(), C::Name, 30, name);
    m_data[C::Legs] = quint8(legs);
    m_data[C::Branches] = 1;
    SetU16(Data(), C::Code(1, 1), 0);
    m_data[C::SharedPosition(1)] = 0;
}

TCourseBuilder &TCourseBuilder::Codes(std::initializer_list<int> codes) { return Codes(QList<int>(codes)); }

// Writes a whole course without forks into branch 1. The first and last codes are start and
// finish, both marked as shared, and Positions counts what lies between: {620, 31, 32, 601} fills
// positions 0 to 3 and stores 4 - 2 = 2. The list needs at least two codes, or that count goes
// negative.
TCourseBuilder &TCourseBuilder::Codes(const QList<int> &codes)
{
    int p = 0;
    for (int code : codes)
        SetU16(Data(), C::Code(p++, 1), quint16(code));
    m_next = p;
    m_data[C::SharedPosition(0)] = 1;
    m_data[C::SharedPosition(p - 1)] = 1;
    SetI16(Data(), C::Positions, qint16(p - 2));
    return *this;
}

// Sets the writing place back to position 1, so it has to come before Common, Fork and Finish,
// which each write at m_next and move it on.
TCourseBuilder &TCourseBuilder::Start(int code)
{
    SetU16(Data(), C::Code(0, 1), quint16(code));
    m_data[C::SharedPosition(0)] = 1;
    m_next = 1;
    return *this;
}

// The code is written for branch 1 alone; the shared mark makes the position count for the other
// branches too.
TCourseBuilder &TCourseBuilder::Common(int code)
{
    SetU16(Data(), C::Code(m_next, 1), quint16(code));
    m_data[C::SharedPosition(m_next)] = 1;
    ++m_next;
    return *this;
}

// Lays the branches side by side from the same position, and the section takes as many positions
// as its longest branch. With m_next at 2, {{41, 42}, {43}} puts 41 and 42 into branch 1 at
// positions 2 and 3 and 43 into branch 2 at position 2, and m_next becomes 4. The positions get no
// shared mark, and the unused end of a short branch is not written.
TCourseBuilder &TCourseBuilder::Fork(const std::vector<std::vector<int>> &branches)
{
    size_t longest = 0;
    for (size_t b = 0; b < branches.size(); ++b) {
        for (size_t i = 0; i < branches[b].size(); ++i)
            SetU16(Data(), C::Code(m_next + int(i), int(b) + 1), quint16(branches[b][i]));
        longest = std::max(longest, branches[b].size());
    }
    // Keeps the number of the widest fork so far, so a narrower one later on does not take
    // branches away.
    m_branches = std::max(m_branches, int(branches.size()));
    m_data[C::Branches] = quint8(m_branches);
    m_next += int(longest);
    return *this;
}

// Closes the course. Positions leaves out start and finish, as in Codes: after Start and two
// Common calls the finish lands at position 3 and 2 is stored.
TCourseBuilder &TCourseBuilder::Finish(int code)
{
    SetU16(Data(), C::Code(m_next, 1), quint16(code));
    m_data[C::SharedPosition(m_next)] = 1;
    SetI16(Data(), C::Positions, qint16(m_next - 1));
    ++m_next;
    return *this;
}

// Loop, Butterfly, Group and FreeOrder write into the same flag area and differ in the flag kind
// and its value. The position p counts from the start at 0, and nothing checks that it already has
// a code.
TCourseBuilder &TCourseBuilder::Loop(int p, int master)
{
    SetPositionFlag(Data() + C::PositionFlags, p, pfLoop, master);
    return *this;
}

TCourseBuilder &TCourseBuilder::Butterfly(int p, int mark)
{
    SetPositionFlag(Data() + C::PositionFlags, p, pfButterfly, mark);
    return *this;
}

TCourseBuilder &TCourseBuilder::Group(int p, int value)
{
    SetPositionFlag(Data() + C::PositionFlags, p, pfGroup, value);
    return *this;
}

TCourseBuilder &TCourseBuilder::FreeOrder(int p)
{
    SetPositionFlag(Data() + C::PositionFlags, p, pfFreeOrder, 0);
    return *this;
}

TCourseBuilder &TCourseBuilder::Line(int p, int b, int line)
{
    SetI16(Data(), C::LegLine(p, b), qint16(line));
    return *this;
}

TCourseBuilder &TCourseBuilder::LegMask(int section, int b, int mask)
{
    SetU16(Data(), C::ForkLegMask(section, b), quint16(mask));
    return *this;
}

// Two entries belong together here: the exchange that goes with the master, and the mark for the
// occurrence after which it comes.
TCourseBuilder &TCourseBuilder::LoopExchange(int master, int exchange, int occurrence)
{
    SetI16(Data(), C::LoopExchange(master), qint16(exchange));
    m_data[size_t(C::LoopExchangeAfter(master, occurrence))] = 1;
    return *this;
}

TCourseBuilder &TCourseBuilder::Variants(qint32 count)
{
    SetI32(Data(), C::VariantCount, count);
    return *this;
}

TCourseBuilder &TCourseBuilder::Length(double km)
{
    SetReal(Data(), C::Length, km);
    return *this;
}

TCourseBuilder &TCourseBuilder::Climb(int metres)
{
    SetU16(Data(), C::Climb, quint16(metres));
    return *this;
}

TCourseBuilder &TCourseBuilder::Stage(int stage)
{
    SetU16(Data(), C::Stage, quint16(stage));
    return *this;
}

// Raw access for fields without a method of their own. The offset is not checked and has to stay
// below CourseBufSize.
TCourseBuilder &TCourseBuilder::Byte(int offset, quint8 value)
{
    m_data[size_t(offset)] = value;
    return *this;
}

int TCourseBuilder::Positions() const { return GetI16(m_data.data(), C::Positions); }

// Goes through CourseBuf, since AppendRecord takes the record from the global buffer. The builder
// keeps its data, so it can be changed and appended again as a further course.
qint32 TCourseBuilder::Append()
{
    std::memcpy(CourseBuf, m_data.data(), size_t(CourseBufSize));
    AppendRecord(rkCourse);
    return GetRecordId(rkCourse);
}

TFixtureEvent::TFixtureEvent(const QString &folder, int stages) : m_folder(folder)
{
    InitRecordLayouts();
    // The flags go off before the files are made, so that all kinds are kept in typed files and
    // none in database tables.
    for (int kind = 0; kind <= MaxRecordKind; ++kind)
        KindInTable[size_t(kind)] = false;
    CurrentStage = 1;
    ClearEventRecord();
    SetStageCount(stages);
    for (TRecordKind kind : FixtureKinds) {
        RecordFile(kind).Assign(folder + "/fx.$V" + RecordFileLetter(kind));
        RecordFile(kind).Rewrite();
    }
    // The indexes come after the loop above because they are built over files that must already be
    // open.
    IndexAll();
    for (TRecordKind kind : FixtureKinds)
        SelectIndex(kind, 1);
    // Answers message boxes without a user: the text is recorded, then the next queued answer is
    // taken, or mrOk when the queue is empty. The function holds this object's address, so the
    // destructor has to remove it.
    SetMessageDlgAnswerer([this](const QString &, const QString &msg, TMsgDlgType, TMsgDlgButtons, int) {
        Messages << msg;
        if (Answers.empty())
            return mrOk;
        const int a = Answers.front();
        Answers.pop_front();
        return a;
    });
    SetInputQueryAnswerer([this](const QString &, const QString &prompt, QString &value) {
        Prompts << prompt;
        // A null string in the queue plays a cancelled prompt: it is used up, value stays as it
        // was and false is returned. An empty queue cancels as well, while an empty string that is
        // not null counts as typed input.
        if (Inputs.empty() || Inputs.front().isNull()) {
            if (!Inputs.empty())
                Inputs.pop_front();
            return false;
        }
        value = Inputs.front();
        Inputs.pop_front();
        return true;
    });
}

// The answerers go first because they point to this object, and the indexes are closed before the
// files they belong to.
TFixtureEvent::~TFixtureEvent()
{
    SetMessageDlgAnswerer({});
    SetInputQueryAnswerer({});
    CloseAllIndexFiles();
    for (TRecordKind kind : FixtureKinds)
        RecordFile(kind).Close();
    // Sets a fixed state instead of the one found by the constructor: kinds from rkClub upwards
    // are table kinds again, those below it are not.
    for (int kind = 0; kind <= MaxRecordKind; ++kind)
        KindInTable[size_t(kind)] = kind >= rkClub;
    CurrentStage = 1;
}

qint32 TFixtureEvent::AddPoint(int number, double x, double y, int stage, int routeType)
{
    const int s = StageOr(stage);
    const int keep = CurrentStage;
    // The stage is switched just for ClearRecord and put back at once, so adding a point for
    // another stage leaves CurrentStage alone.
    CurrentStage = s;
    ClearRecord(rkControl);
    CurrentStage = keep;
    // Wipes what ClearRecord filled in, so bytes not set below are zero.
    std::memset(ControlBuf, 0, ControlBufSize);
    SetU16(ControlBuf, 5, quint16(s));
    ControlBuf[7] = quint8(TypeOfNumber(number));
    SetU16(ControlBuf, 8, quint16(number));
    SetReal(ControlBuf, 10, x);
    SetReal(ControlBuf, 16, y);
    ControlBuf[64] = quint8(routeType);
    SetText(ControlBuf, 68 + 8 * 5, 7, QStringLiteral("0"));
    ControlBuf[132] = 5;
    SetI16(ControlBuf, 133, 20);
    SetI16(ControlBuf, 135, 20);
    SetU32(ControlBuf, 137, 1000);
    SetU32(ControlBuf, 141, 1000);
    ControlBuf[158] = 1;
    // One bit for each stage, counted from 1: stage 1 gives 1 and stage 3 gives 4.
    SetU16(ControlBuf, 161, quint16(1 << (s - 1)));
    AppendRecord(rkControl);
    return GetRecordId(rkControl);
}

// The course and the first start number are stored for the one stage only; SetClassCourse adds
// courses for the others.
qint32 TFixtureEvent::AddClass(const QString &name, qint32 courseId, int firstStartNo, int stage)
{
    const int s = StageOr(stage);
    ClearClassRecord();
    SetText(ClassBuf, K::Name, 30, name);
    SetI16(ClassBuf, K::CourseId(s), qint16(courseId));
    SetU16(ClassBuf, K::FirstStartNo(s), quint16(firstStartNo));
    AppendRecord(rkClass);
    return GetRecordId(rkClass);
}

// The stage is used as given: unlike in the Add methods, 0 does not stand for the current stage.
void TFixtureEvent::SetClassCourse(qint32 classId, int stage, qint32 courseId)
{
    LoadRecordInPlace(rkClass, classId);
    SetI16(ClassBuf, K::CourseId(stage), qint16(courseId));
    WriteRecordInPlace(rkClass);
}

// Here i counts from 1, and the stored count only ever grows: setting leg 3 and then leg 1 leaves
// it at 3. The course number is kept in one byte, so it has to be 255 or less.
void TFixtureEvent::SetCombinedLeg(qint32 classId, int stage, int i, qint32 courseId, int sourceLeg)
{
    LoadRecordInPlace(rkClass, classId);
    ClassBuf[K::CombinedCourse(stage, i)] = quint8(courseId);
    ClassBuf[K::CombinedSourceLeg(stage, i)] = quint8(sourceLeg);
    ClassBuf[K::CombinedCount(stage)] = quint8(qMax<int>(ClassBuf[K::CombinedCount(stage)], i));
    WriteRecordInPlace(rkClass);
}

// The callback works on ClassBuf itself. It must not load another class, or that record's content
// would be written back.
void TFixtureEvent::EditClass(qint32 classId, const std::function<void(quint8 *)> &edit)
{
    LoadRecordInPlace(rkClass, classId);
    edit(ClassBuf);
    WriteRecordInPlace(rkClass);
}

qint32 TFixtureEvent::AddLinePoint(double x, double y, int stage)
{
    ClearRecord(rkLinePoint);
    SetU16(LinePointBuf, LinePointField::Stage, quint16(StageOr(stage)));
    SetReal(LinePointBuf, LinePointField::X, x);
    SetReal(LinePointBuf, LinePointField::Y, y);
    AppendRecord(rkLinePoint);
    return GetRecordId(rkLinePoint);
}

namespace {
// The number of the record just appended; a table row takes the id the
// engine gave it.
qint32 AppendedId(TRecordKind kind)
{
    return IsTableKind(kind) ? RecordTableBackend()->CurrentRowId(kind) : GetRecordId(kind);
}
} // namespace

qint32 TFixtureEvent::AddTeam(qint32 classId, int stage)
{
    ClearRecord(rkTeam);
    SetU16(TeamBuf, TeamField::Stage, quint16(StageOr(stage)));
    SetU16(TeamBuf, TeamField::ClassId, quint16(classId));
    AppendRecord(rkTeam);
    return AppendedId(rkTeam);
}

qint32 TFixtureEvent::AddTeamVariant(qint32 classId, int teamNumber, qint32 variant, int stage)
{
    ClearTeamVariantRecord();
    SetI16(TeamVariantBuf, TeamVariantField::ClassId, qint16(classId));
    SetU16(TeamVariantBuf, TeamVariantField::Stage, quint16(StageOr(stage)));
    SetI16(TeamVariantBuf, TeamVariantField::TeamNo, qint16(teamNumber));
    SetI32(TeamVariantBuf, TeamVariantField::Variant, variant);
    AppendRecord(rkTeamVariant);
    return GetRecordId(rkTeamVariant);
}

qint32 TFixtureEvent::AddCompetitor(const QString &name)
{
    ClearRecord(rkCompetitor);
    SetText(CompetitorBuf, CompetitorField::Name, 40, name);
    // Worked out before the append, so it is the number that the new record is about to get in a
    // typed file.
    SetU16(CompetitorBuf, CompetitorField::Id, quint16(LastRecordNo(rkCompetitor) + 1));
    AppendRecord(rkCompetitor);
    return AppendedId(rkCompetitor);
}

// Nothing looks for an existing run, so two calls for the same competitor and stage make two
// records. The competitor, class and team numbers are cut to 16 bits and the leg to 8.
qint32 TFixtureEvent::AddRun(qint32 competitorId, qint32 classId, int teamId, int leg, int noInClass, int stage)
{
    ClearRecord(rkRun);
    SetU16(RunBuf, RunField::CompetitorId, quint16(competitorId));
    SetU16(RunBuf, RunField::Stage, quint16(StageOr(stage)));
    SetU16(RunBuf, RunField::ClassId, quint16(classId));
    SetU16(RunBuf, RunField::TeamId, quint16(teamId));
    RunBuf[RunField::Leg] = quint8(leg);
    SetU16(RunBuf, RunField::NoInClass, quint16(noInClass));
    AppendRecord(rkRun);
    return AppendedId(rkRun);
}

qint32 TFixtureEvent::AddClub(const QString &shortName, const QString &name)
{
    ClearRecord(rkClub);
    SetText(ClubBuf, ClubField::ShortName, 10, shortName);
    SetText(ClubBuf, ClubField::Name, 40, name);
    AppendRecord(rkClub);
    return AppendedId(rkClub);
}

// Changes a stored record through its shared buffer and writes it back in place. A missing record
// throws, so a wrong number stops the test instead of changing whatever the buffer held before.
void TFixtureEvent::Edit(TRecordKind kind, qint32 id, const std::function<void(quint8 *rec)> &edit)
{
    if (!LoadRecordInPlace(kind, id))
        throw std::runtime_error(("fixture: no record " + std::to_string(id) + " of kind " + std::to_string(kind) + " to edit").c_str());
    edit(RecordBuffer(kind));
    WriteRecordInPlace(kind);
}

// Writes the event record to its work file, packs the work files and returns the name of the
// packed file. The indexes are closed on the way and not opened again, so it belongs after the
// last Add call.
QString TFixtureEvent::PackEvent()
{
    // Packing runs with the tables switched off, and the switch gets its old value back at the
    // end. EventBasePath and EventDataInDatabase keep the values set here.
    const bool keepTables = UseDbTables;
    UseDbTables = false;
    EventBasePath = Base();
    EventDataInDatabase = false;
    TTypedFile &settings = RecordFile(rkEvent);
    settings.SetRecordSize(EventBufSize);
    settings.Assign(WorkFileName(Base(), RecordFileLetter(rkEvent)));
    settings.Rewrite();
    settings.Write(EventBuf);
    CloseAllIndexFiles();
    // Marks the files as open just for the time of the packing.
    EventFilesOpen = true;
    PackEventFiles(Base());
    EventFilesOpen = false;
    UseDbTables = keepTables;
    return EventFileName(Base());
}

// The qualifier is needed: without it the name would find this method and call it again without
// end.
void TFixtureEvent::SetStageMapScale(int stage, double scale) { vesk::SetStageMapScale(stage, scale); }
// Changes EventBuf only. The setting reaches a file when PackEvent writes that buffer, so it has
// to be made before.
void TFixtureEvent::SetAutoLength(bool on) { SetU16(EventBuf, EventField::AutoLength, on ? 1 : 0); }
void TFixtureEvent::SetAutoClimb(bool on) { SetU16(EventBuf, EventField::AutoClimb, on ? 1 : 0); }

} // namespace vesk::test
