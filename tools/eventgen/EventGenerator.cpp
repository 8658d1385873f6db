/*
 * Builds a synthetic one-stage event and packs it into a single event file. GenerateEvent has the
 * options checked by EventGenRefusal, sets up the record layer, then writes event, controls,
 * courses with classes, clubs, competitors, runs, and punches with splits; later phases draw on
 * plans kept in memory by the earlier ones. Records pass through shared buffers that are cleared,
 * filled and appended, so one record must be finished before the next of its kind begins. The
 * random choices come from one seeded sequence, so an added, dropped or moved draw changes what
 * follows it. TBatch groups the commits from the clubs onward.
 */
#include "EventGenerator.h"

#include "datastore/ClassRecord.h"
#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CourseRecord.h"
#include "datastore/DataV.h"
#include "datastore/EventFile.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/RecordFields.h"
#include "datastore/TableBranch.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorEntryFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "datastore/fields/EventMapFields.h"
#include "datastore/fields/EventFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/RunStartFields.h"
#include "datastore/fields/SplitFields.h"
#include "datastore/fields/SplitPlaceFields.h"
#include "foundation/Errors.h"
#include "foundation/Identity.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <array>
#include <map>
#include <random>
#include <vector>

namespace vesk {

using tablesupport::SetTime;

namespace {

// Pairs of masculine and feminine surnames.
const std::array<std::pair<const char16_t *, const char16_t *>, 40> Surnames{{
    {u"Novák", u"Nováková"},       {u"Svoboda", u"Svobodová"},   {u"Novotný", u"Novotná"},
    {u"Dvořák", u"Dvořáková"},     {u"Černý", u"Černá"},         {u"Procházka", u"Procházková"},
    {u"Kučera", u"Kučerová"},      {u"Veselý", u"Veselá"},       {u"Horák", u"Horáková"},
    {u"Němec", u"Němcová"},        {u"Pokorný", u"Pokorná"},     {u"Marek", u"Marková"},
    {u"Pospíšil", u"Pospíšilová"}, {u"Hájek", u"Hájková"},       {u"Jelínek", u"Jelínková"},
    {u"Král", u"Králová"},         {u"Růžička", u"Růžičková"},   {u"Beneš", u"Benešová"},
    {u"Fiala", u"Fialová"},        {u"Sedláček", u"Sedláčková"}, {u"Doležal", u"Doležalová"},
    {u"Zeman", u"Zemanová"},       {u"Kolář", u"Kolářová"},      {u"Navrátil", u"Navrátilová"},
    {u"Čermák", u"Čermáková"},     {u"Vaněk", u"Vaňková"},       {u"Urban", u"Urbanová"},
    {u"Blažek", u"Blažková"},      {u"Kříž", u"Křížová"},        {u"Kovář", u"Kovářová"},
    {u"Šimek", u"Šimková"},        {u"Bartoš", u"Bartošová"},    {u"Šťastný", u"Šťastná"},
    {u"Říha", u"Říhová"},          {u"Holub", u"Holubová"},      {u"Žák", u"Žáková"},
    {u"Matějka", u"Matějková"},    {u"Ševčík", u"Ševčíková"},    {u"Tůma", u"Tůmová"},
    {u"Čížek", u"Čížková"},
}};

// Drawn independently of the surname, unlike the surname pairs, where one index yields both forms.
// The array size is written out: with fewer names than the size, the remaining entries would be
// null pointers.
const std::array<const char16_t *, 24> MaleNames{
    u"Jan",    u"Jiří",   u"Petr",  u"Josef",  u"Pavel",  u"Martin",  u"Tomáš",   u"Jaroslav",
    u"Miroslav", u"Zdeněk", u"Václav", u"Michal", u"František", u"Jakub", u"Milan", u"Karel",
    u"Lukáš",  u"David",  u"Ondřej", u"Vojtěch", u"Matěj", u"Štěpán", u"Radek",   u"Dominik",
};

const std::array<const char16_t *, 24> FemaleNames{
    u"Jana",   u"Marie",  u"Eva",    u"Hana",    u"Anna",   u"Lenka",   u"Kateřina", u"Lucie",
    u"Věra",   u"Alena",  u"Petra",  u"Veronika", u"Jaroslava", u"Tereza", u"Martina", u"Michaela",
    u"Zuzana", u"Markéta", u"Barbora", u"Adéla",  u"Klára",  u"Šárka",   u"Eliška",   u"Žaneta",
};

// Town name and the letters used for the club's short name. Beyond 30 clubs the towns come round
// again with a number added.
const std::array<std::pair<const char16_t *, const char16_t *>, 30> Towns{{
    {u"Praha", u"PGP"},      {u"Brno", u"ABM"},         {u"Ostrava", u"VOS"},   {u"Plzeň", u"PZL"},
    {u"Liberec", u"LLI"},    {u"Olomouc", u"SOL"},      {u"Zlín", u"ZLN"},      {u"Pardubice", u"PCE"},
    {u"Hradec Králové", u"HKR"}, {u"Jihlava", u"JIH"},  {u"Třebíč", u"TRE"},    {u"Kladno", u"KLA"},
    {u"Most", u"MOS"},       {u"Opava", u"OPA"},        {u"Karviná", u"KAR"},   {u"Tábor", u"TAB"},
    {u"Znojmo", u"ZNO"},     {u"Příbram", u"PBM"},      {u"Cheb", u"CHE"},      {u"Kolín", u"KOL"},
    {u"Písek", u"PIS"},      {u"Šumperk", u"SUM"},      {u"Žďár nad Sázavou", u"ZDR"}, {u"Vsetín", u"VSE"},
    {u"Děčín", u"DCN"},      {u"Chrudim", u"CHR"},      {u"Český Krumlov", u"CKR"}, {u"Mělník", u"MEL"},
    {u"Beroun", u"BER"},     {u"Náchod", u"NAC"},
}};

// Chosen by the club number modulo 6. As 30 towns is a multiple of 6, a town gets the same kind in
// every round, and the added number alone tells its clubs apart.
const std::array<const char16_t *, 6> ClubKinds{u"OK", u"SK", u"TJ", u"KOB", u"OOB", u"Sokol"};

// Age groups of the classes; each in men's (H) and women's (D) classes.
const std::array<const char *, 20> Groups{"10", "12", "14", "16", "18", "20", "21", "21B", "21C", "35",
                                          "40", "45", "50", "55", "60", "65", "70", "75", "80", "85"};

// Start, finish and controls share one number space in the control records and courses. Controls
// count up from 31, so they cannot meet 1 or 21.
constexpr int StartPoint = 1;
constexpr int FinishPoint = 21;
constexpr int FirstControlCode = 31;
// Offsets in ControlBuf at which addPoint writes 16-bit values.
constexpr int ControlStageOffset = 5;
constexpr int ControlNumberOffset = 8;
constexpr int ControlStageSetOffset = 161;
// Runs of the tables are committed in batches: one commit a row would make
// a 60,000 event take minutes.
constexpr int RowsPerCommit = 20000;

QString Text(const char16_t *s) { return QString::fromUtf16(s); }

// The minutes.seconds times of the records.
double TimeOf(int seconds) { return seconds / 60 + (seconds % 60) / 100.0; }

// Computed from the competitor number, so persons, runs and punches agree on a card without a
// lookup: competitor 7 has card 2100007.
qint32 CardOf(int competitor) { return 2100000 + competitor; }

// Commits the rows written so far every RowsPerCommit rows.
class TBatch {
public:
    // In typed-file mode the backend is null and the methods do nothing, so callers need no test
    // of their own. Otherwise a write is open from here on.
    explicit TBatch(bool tables) : m_backend(tables ? &EventDatabase().Backend() : nullptr)
    {
        if (m_backend)
            m_backend->beginWrite(-1);
    }
    // When an exception leaves GenerateEvent, the rows since the last commit are dropped; batches
    // committed earlier stay.
    ~TBatch()
    {
        if (m_backend)
            m_backend->rollback();
    }
    TBatch(const TBatch &) = delete;
    // Not copyable: a second object would commit or roll back the same open write.
    TBatch &operator=(const TBatch &) = delete;

    void Row()
    {
        // To be called after the row is appended. Row 20,000 triggers a commit, and a new write is
        // opened at once so that the next row again falls inside one.
        if (m_backend && ++m_rows % RowsPerCommit == 0) {
            m_backend->commit();
            m_backend->beginWrite(-1);
        }
    }
    void Commit()
    {
        // Closes the last, usually partial batch. No new write is opened, so rows appended later
        // would not be covered.
        if (m_backend && m_backend->inWrite())
            m_backend->commit();
    }

private:
    // Not owned; null when the tables are off.
    db::IDbBackend *m_backend;
    qint64 m_rows = 0;
};

// Kept at index c while the records use class number c + 1. Competitors, runs and splits read
// their class from here instead of from the records.
struct TClassPlan {
    QString Name;
    bool Women = false;
    std::vector<int> Codes; // controls of its course in order
    // Lower bound of the run times in the class; they reach up to twice this value.
    int WinnerSeconds = 0;
};

} // namespace

// Reports the first count that is out of range. It touches no record state, so it can be asked
// before an event is made.
QString EventGenRefusal(const TEventGenOptions &options)
{
    const auto outside = [](const char *what, int value, int from, int to) {
        return QStringLiteral("cannot make %1 %2: it makes %3 to %4").arg(value).arg(QLatin1String(what)).arg(from).arg(to);
    };
    if (options.Competitors < 1 || options.Competitors > MaxGeneratedCompetitors)
        return outside("competitors", options.Competitors, 1, MaxGeneratedCompetitors)
               + QStringLiteral(" (competitor and run numbers are 16-bit)");
    // Zero passes although the message starts at 1: it asks GenerateEvent to pick the count.
    if (options.Clubs < 0 || options.Clubs > MaxGeneratedClubs)
        return outside("clubs", options.Clubs, 1, MaxGeneratedClubs) + QStringLiteral(" (club numbers are 16-bit)");
    // More than 40 classes without NumberedClasses are not refused; GenerateEvent cuts them to 40.
    if (options.Classes < 1 || options.Classes > MaxGeneratedClasses)
        return outside("classes", options.Classes, 1, MaxGeneratedClasses);
    // Together these tests ensure 1 <= MinControls <= MaxControls <= 70, which the draw of the
    // course size below relies on.
    if (options.MinControls < 1 || options.MinControls > options.MaxControls
        || options.MaxControls > MaxGeneratedCourseControls)
        return QStringLiteral("cannot make courses of %1 to %2 controls: a course has 1 to %3")
            .arg(options.MinControls)
            .arg(options.MaxControls)
            .arg(MaxGeneratedCourseControls);
    return {};
}

TEventGenResult GenerateEvent(const QString &basePath, const TEventGenOptions &options)
{
    // Comes before the switches and files are touched, so a refusal leaves the current event as it
    // was.
    if (const QString refusal = EventGenRefusal(options); !refusal.isEmpty())
        throw EVeskError(refusal);
    InitRecordLayouts();
    InitTableUnits();
    UseDbTables = options.DbTables;
    // Kinds below rkClub stay out of the tables even when the tables are on.
    for (int kind = 0; kind <= MaxRecordKind; ++kind)
        KindInTable[kind] = options.DbTables && kind >= rkClub;

    std::mt19937 rng(options.Seed);
    // Both ends are included, so an index into a list has to be drawn up to its size minus one.
    const auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(rng); };

    TEventGenResult result;
    const int competitors = options.Competitors;
    // Three clubs for 200 competitors, kept within 10 to 5000: 2000 competitors give 30 clubs,
    // while 500 give 7, raised to 10.
    const int clubs = options.Clubs > 0 ? options.Clubs : std::clamp(competitors * 3 / 200, 10, 5000);
    const int classes = std::min(options.Classes, options.NumberedClasses ? MaxGeneratedClasses : int(2 * Groups.size()));
    const int minControls = options.MinControls;
    const int maxControls = options.MaxControls;
    // At least one control more than the longest course has, hence two or more in total. The loop
    // that draws course codes needs a second code to choose, or it would not end. With MaxControls
    // 30 the default is 120; with 10 it is 60.
    const int controls = options.Controls > 0 ? std::max(options.Controls, maxControls + 1)
                                              : std::max(maxControls * 4, 60);
    // Points keep 10 mm from the edges, so each side must exceed 20 mm; otherwise the range of the
    // draw in place could become negative.
    const bool onMap = options.MapWidthMm > 20 && options.MapHeightMm > 20;

    // The files of an event opened earlier are closed before the base path changes.
    CloseAllIndexFiles();
    CloseFiles();
    // Set ahead of AssignEventFiles, which is given no path of its own.
    EventBasePath = basePath;
    AssignEventFiles();
    if (options.DbTables)
        PrepareEventFolder(basePath);
    CreateEventData();

    ClearRecord(rkEvent);
    SetEventName(options.EventName.isEmpty() ? QStringLiteral("Přebor ČR na krátké trati") : options.EventName);
    SetStageCount(1);
    if (onMap) {
        SetText(EventBuf, EventField::StageTemplatePath(1), 79, options.MapTemplate);
        SetReal(EventBuf, EventField::StageMapCornerX(1), 0);
        // The corner is the template's bottom left one: the points lie above it.
        SetReal(EventBuf, EventField::StageMapCornerY(1), 0);
        SetReal(EventBuf, EventField::StageMapScale(1), options.MapScale);
    }
    SetU16(EventBuf, EventField::CreatedByVersion, quint16(ProgramVersion));
    // The event is one record, written at the start of its file rather than appended.
    RewindRecords(rkEvent);
    WriteRecord(rkEvent);

    // Points at least 15 mm apart where the map leaves room, 10 mm from its edges.
    const auto place = [&](int code) {
        // Tries up to 200 spots. If none is 15 mm from the points placed so far, the last one is
        // kept, so a crowded map gets closer points instead of an endless loop.
        QPointF at;
        for (int attempt = 0; attempt < 200; ++attempt) {
            // Whole millimetres: a 200 mm wide map gives x from 10 to 190.
            at = QPointF(10 + pick(0, int(options.MapWidthMm) - 20), 10 + pick(0, int(options.MapHeightMm) - 20));
            const bool free = std::none_of(result.Positions.begin(), result.Positions.end(), [&](const auto &p) {
                return std::hypot(p.second.x() - at.x(), p.second.y() - at.y()) < 15;
            });
            if (free)
                break;
        }
        // Keeps the point for the spacing test, the course lengths and the caller; the control
        // record gets the same coordinates.
        result.Positions.emplace_back(code, at);
        SetReal(ControlBuf, ControlField::X, at.x());
        SetReal(ControlBuf, ControlField::Y, at.y());
    };
    const auto addPoint = [&](int code, quint8 kind) {
        ClearRecord(rkControl);
        SetU16(ControlBuf, ControlStageOffset, 1);
        SetU16(ControlBuf, ControlNumberOffset, quint16(code));
        SetU16(ControlBuf, ControlStageSetOffset, 1);
        // As called below, 1 is a control, 2 the start and 3 the finish. Records of plain events
        // keep what ClearRecord left here.
        if (options.Complete)
            ControlBuf[ControlField::ObjType] = kind;
        // Has to come between ClearRecord and AppendRecord, because place writes the coordinates
        // into ControlBuf.
        if (onMap)
            place(code);
        AppendRecord(rkControl);
    };
    // Placed first, so the controls that follow keep their distance from the start and finish too.
    if (options.Complete) {
        addPoint(StartPoint, 2);
        addPoint(FinishPoint, 3);
    }
    // Codes run without gaps, 18 controls being 31 to 48, so a random code can be drawn as the
    // first code plus an offset.
    for (int i = 0; i < controls; ++i)
        addPoint(FirstControlCode + i, 1);
    // Leaves out the start and finish points.
    result.Controls = controls;

    std::vector<TClassPlan> plans;
    for (int c = 0; c < classes; ++c) {
        TClassPlan plan;
        // Even numbers are men's classes and odd ones women's, so two neighbours share an age
        // group.
        plan.Women = c % 2 == 1;
        const int names = int(2 * Groups.size());
        // The remainder is taken before halving. For c = 42 it is 2, which halves to group 1,
        // "12"; as 42 is past the 40 names, the result is "H12 2".
        plan.Name = QLatin1String(plan.Women ? "D" : "H") + QLatin1String(Groups[size_t(c % names / 2)]);
        if (c >= names)
            plan.Name += QLatin1Char(' ') + QString::number(c / names + 1);
        const int n = pick(minControls, maxControls);
        for (int k = 0; k < n; ++k) {
            int code;
            // Draws again while the code equals the previous one. A control may come back later in
            // the course, but not twice in a row.
            do
                code = FirstControlCode + pick(0, controls - 1);
            while (!plan.Codes.empty() && code == plan.Codes.back());
            plan.Codes.push_back(code);
        }
        // 20 minutes, one more for each control, and up to 30 at random: with 10 controls the
        // value lies between 30 and 60 minutes.
        plan.WinnerSeconds = 60 * (20 + n + pick(0, 30));

        ClearRecord(rkCourse);
        SetU16(CourseBuf, CourseField::Stage, 1);
        CourseBuf[CourseField::Legs] = 1;
        CourseBuf[CourseField::Branches] = 1;
        SetText(CourseBuf, CourseField::Name, 30, plan.Name);
        // Without a map 20 controls give 5.0 to 7.0 km. The draw is made with a map as well,
        // although its result is then replaced.
        double length = 0.25 * n + pick(0, 20) / 10.0;
        if (onMap) {
            // The straight legs from start to finish, in km on the ground.
            const auto at = [&](int code) {
                for (const auto &p : result.Positions)
                    if (p.first == code)
                        return p.second;
                return QPointF();
            };
            std::vector<int> points{StartPoint};
            points.insert(points.end(), plan.Codes.begin(), plan.Codes.end());
            points.push_back(FinishPoint);
            double mm = 0;
            for (size_t k = 1; k < points.size(); ++k)
                mm += std::hypot(at(points[k]).x() - at(points[k - 1]).x(), at(points[k]).y() - at(points[k - 1]).y());
            // Map millimetres times the scale in thousands are metres; the rounding leaves one
            // decimal of a kilometre. At scale 10, 450 mm are 4500 m, which becomes 45 and then
            // 4.5.
            length = std::round(mm * options.MapScale / 100.0) / 10.0;
        }
        SetReal(CourseBuf, CourseField::Length, length);
        SetU16(CourseBuf, CourseField::Climb, quint16(10 * n + pick(0, 100)));
        // Both counts leave out the start and finish, though the codes below include them.
        SetU16(CourseBuf, CourseField::ControlCount, quint16(n));
        SetI16(CourseBuf, CourseField::Positions, qint16(n));
        // Position 0 is the start, 1 to n the controls and n + 1 the finish, so a course uses n +
        // 2 code positions.
        SetU16(CourseBuf, CourseField::Code(0, 1), StartPoint);
        for (int p = 1; p <= n; ++p)
            SetU16(CourseBuf, CourseField::Code(p, 1), quint16(plan.Codes[size_t(p - 1)]));
        SetU16(CourseBuf, CourseField::Code(n + 1, 1), FinishPoint);
        AppendRecord(rkCourse);
        // Read right after the append, while the course is still the current record; the class is
        // linked to it by this number.
        const qint32 courseNo = GetRecordId(rkCourse);

        if (options.Complete)
            ClearClassRecord();
        else
            ClearRecord(rkClass);
        SetU16(ClassBuf, ClassField::StageSet, 1);
        SetText(ClassBuf, ClassField::Name, 30, plan.Name);
        SetI16(ClassBuf, ClassField::CourseId(1), qint16(courseNo));
        AppendRecord(rkClass);
        // The plan is moved from here, so its name and codes must be used before this line.
        // Pushing in loop order keeps index c in step with class number c + 1.
        plans.push_back(std::move(plan));
    }
    result.Classes = classes;

    // Covers the clubs and everything after them; the records above are written outside it.
    TBatch batch(options.DbTables);
    const auto clubShort = [](int i) {
        // Clubs 1 to 30 are round 0 and get no number. Club 1 is "PGP", club 31 is "PGP1".
        const int round = (i - 1) / int(Towns.size());
        return Text(Towns[size_t(i - 1) % Towns.size()].second) + (round ? QString::number(round) : QString());
    };
    const auto clubName = [](int i) {
        // Club 1 becomes "SK Praha" and club 31 "SK Praha 1", with the same round number as in the
        // short name.
        const int round = (i - 1) / int(Towns.size());
        return Text(ClubKinds[size_t(i) % ClubKinds.size()]) + QLatin1Char(' ') + Text(Towns[size_t(i - 1) % Towns.size()].first)
               + (round ? QLatin1Char(' ') + QString::number(round) : QString());
    };
    // Counted from 1, because competitors refer to a club by its place in this order.
    for (int i = 1; i <= clubs; ++i) {
        ClearClubRecord();
        SetText(ClubBuf, ClubField::ShortName, 10, clubShort(i));
        SetText(ClubBuf, ClubField::Name, 40, clubName(i));
        SetText(ClubBuf, ClubField::Country, 3, QStringLiteral("CZE"));
        AppendRecord(rkClub);
        batch.Row();
    }
    result.Clubs = clubs;

    // Competitors first, then their runs, then the punches and splits: the
    // order in which entries and readout fill an event.
    std::vector<int> classOf(size_t(competitors) + 1);
    // Members given a code so far, by club number. Index 0 is unused here and in classOf, as clubs
    // and competitors count from 1.
    std::vector<int> registered(size_t(clubs) + 1, 0);
    for (int i = 1; i <= competitors; ++i) {
        // Classes are drawn at random, so their sizes differ and a small event may leave one
        // empty.
        const int c = pick(0, classes - 1);
        classOf[size_t(i)] = c;
        const auto &surname = Surnames[size_t(pick(0, int(Surnames.size()) - 1))];
        const bool women = plans[size_t(c)].Women;
        const QString first = Text(women ? FemaleNames[size_t(pick(0, int(FemaleNames.size()) - 1))]
                                         : MaleNames[size_t(pick(0, int(MaleNames.size()) - 1))]);
        ClearCompetitorRecord();
        SetU16(CompetitorBuf, CompetitorField::Id, quint16(i));
        // Lists put the family name first; complete records keep the order the
        // person archives join their name parts in.
        const QString family = Text(women ? surname.second : surname.first);
        SetText(CompetitorBuf, CompetitorField::Name, 40,
                options.Complete ? first + QLatin1Char(' ') + family : family + QLatin1Char(' ') + first);
        const int club = pick(1, clubs);
        QString natCode = QStringLiteral("CZE");
        if (options.Complete) {
            TEventGenPerson person;
            person.LastName = family;
            person.FirstName = first;
            person.Women = women;
            person.ClassName = plans[size_t(c)].Name;
            person.Card = CardOf(i);
            person.ClubShort = clubShort(club);
            person.ClubName = clubName(club);
            // A registration code: the club, the year of birth (women's plus 50) and a number.
            const int year = pick(10, 49) + (women ? 50 : 0);
            // Year and running number form four digits: a man with year 12 who is the third
            // registered in club PGP gets "PGP1203". The number counts the club's members of both
            // sexes and all years.
            natCode = person.ClubShort + QStringLiteral("%1").arg(year * 100 + ++registered[size_t(club)], 4, 10, QLatin1Char('0'));
            person.NatCode = natCode;
            result.Persons.push_back(person);
        }
        SetText(CompetitorBuf, CompetitorField::NatCode, 10, natCode);
        SetI32(CompetitorBuf, CompetitorField::Licence, pick(0, 2));
        SetU16(CompetitorBuf, CompetitorField::ClubId, quint16(club));
        SetText(CompetitorBuf, CompetitorField::StartNo, 8, QString::number(i));
        SetU16(CompetitorBuf, CompetitorField::FeeType, 1);
        AppendRecord(rkCompetitor);
        batch.Row();
    }
    result.Competitors = competitors;

    // Whole seconds, kept so that the punch pass can add them exactly; the minutes.seconds form of
    // the records is made by TimeOf at the moment of writing.
    struct TRunPlan {
        int Start = 0;
        int Seconds = 0;
        bool Finished = false;
    };
    std::vector<TRunPlan> runs(size_t(competitors) + 1);
    // Next start slot in each class.
    std::vector<int> sequence(size_t(classes), 0);
    for (int i = 1; i <= competitors; ++i) {
        const int c = classOf[size_t(i)];
        const TClassPlan &plan = plans[size_t(c)];
        TRunPlan &run = runs[size_t(i)];
        // Classes are offset by the last digit of c in minutes, then start a runner a minute. The
        // third runner of class index 13 starts at 180 + 120 = 300 seconds.
        run.Start = 60 * (c % 10) + 60 * sequence[size_t(c)]++;
        // The draw is below 1, so a share of 1 lets every run finish and 0 none.
        run.Finished = std::uniform_real_distribution<double>(0, 1)(rng) < options.Finished;
        // Drawn for unfinished runs too, so changing the share of finishers does not shift the
        // other runs' times.
        run.Seconds = plan.WinnerSeconds + pick(0, plan.WinnerSeconds);
        ClearRunRecord();
        SetU16(RunBuf, RunField::CompetitorId, quint16(i));
        SetU16(RunBuf, RunField::Stage, 1);
        SetU16(RunBuf, RunField::ClassId, quint16(c + 1));
        SetU8(RunBuf, RunField::Runs, 1);
        SetTime(RunBuf, RunField::StartTime, TimeOf(run.Start));
        SetI32(RunBuf, RunField::CardNo, CardOf(i));
        SetText(RunBuf, RunField::StartNo, 8, QString::number(i));
        if (run.Finished) {
            // Clock time, while RunTime is a duration. A start at 300 and 1985 seconds of running
            // make 2285, stored as 38.05.
            SetTime(RunBuf, RunField::FinishTime, TimeOf(run.Start + run.Seconds));
            SetTime(RunBuf, RunField::RunTime, TimeOf(run.Seconds));
            SetU8(RunBuf, RunField::PunchCount, quint8(plan.Codes.size()));
        }
        // One run for each competitor in the same order, so run number and competitor number are
        // equal; the splits use i as run number for that reason.
        AppendRecord(rkRun);
        batch.Row();
    }
    result.Runs = competitors;

    // Complete events get the finish split and the places on every control
    // and leg, as a readout and the result pass leave them.
    struct TSplitPlan {
        qint32 Run;
        // Seconds from the run's start to this control.
        int Absolute;
        // Seconds from the previous control, or from the start for the first one.
        int Leg;
    };
    // Filled in complete events, where the finish has the control number n + 1. Being sorted, it
    // is later walked class by class and control by control.
    std::map<std::pair<int, int>, std::vector<TSplitPlan>> byControl; // class and control
    for (int i = 1; i <= competitors; ++i) {
        const TRunPlan &run = runs[size_t(i)];
        if (!run.Finished)
            continue;
        const TClassPlan &plan = plans[size_t(classOf[size_t(i)])];
        const int n = int(plan.Codes.size());
        // Legs of about equal length, the last one to the finish takes the rest.
        const int leg = run.Seconds / (n + 1);
        // Running sum of the splits in seconds since the start, so absolute and leg times agree.
        int clock = 0;
        for (int p = 1; p <= n; ++p) {
            // A leg varies by up to a third: 2400 seconds over 7 controls make legs of 300, drawn
            // from 200 to 400, with 15 as the floor.
            int split = std::max(15, leg + pick(-leg / 3, leg / 3));
            // Each leg still to come, the finish's too, keeps some time.
            if (options.Complete)
                split = std::max(1, std::min(split, run.Seconds - clock - 15 * (n + 1 - p)));
            // The cap above leaves time for the finish leg. With 2400 seconds, 7 controls and 2000
            // gone before the last one, that split is at most 2400 - 2000 - 15 = 385.
            clock += split;
            // A punch carries the card number and clock time, whereas a split carries the run
            // number and time since the start.
            AddPunchRecord(1, CardOf(i), 0, p, plan.Codes[size_t(p - 1)], TimeOf(run.Start + clock));
            batch.Row();
            if (options.Complete) {
                // Held back, since a place is known only when the class's other runs have their
                // times for this control.
                byControl[{classOf[size_t(i)], p}].push_back({i, clock, split});
            } else {
                ClearSplitRecord();
                SetI32(SplitBuf, SplitField::RunId, i);
                SetU8(SplitBuf, SplitField::ControlNo, quint8(p));
                SetTime(SplitBuf, SplitField::AbsTime, TimeOf(clock));
                SetTime(SplitBuf, SplitField::SplitTime, TimeOf(split));
                AppendRecord(rkSplit);
                batch.Row();
            }
            ++result.Punches;
            ++result.Splits;
        }
        // The finish leg is what remains of the run time, so the legs add up to it exactly. It has
        // no punch record, hence the larger count of splits.
        if (options.Complete) {
            byControl[{classOf[size_t(i)], n + 1}].push_back({i, run.Seconds, run.Seconds - clock});
            ++result.Splits;
        }
    }
    // Places by time as the result pass gives them: equal times share a place.
    const auto placesBy = [](std::vector<TSplitPlan> splits, int TSplitPlan::*time) {
        // Sorts its own copy, so the caller's list keeps its order and can be ranked again by the
        // other time.
        std::stable_sort(splits.begin(), splits.end(),
                         [time](const TSplitPlan &a, const TSplitPlan &b) { return a.*time < b.*time; });
        std::map<qint32, qint32> places;
        // A run that ties with the one before takes over its place, already stored by then;
        // otherwise the place is the sorted position plus one. Times 100, 120, 120, 130 give 1, 2,
        // 2, 4.
        for (size_t k = 0; k < splits.size(); ++k)
            places[splits[k].Run] = k > 0 && splits[k].*time == splits[k - 1].*time ? places[splits[k - 1].Run]
                                                                                     : qint32(k + 1);
        return places;
    };
    for (const auto &[key, splits] : byControl) {
        // Two separate rankings: time since the start, and time on this leg alone.
        const std::map<qint32, qint32> onControl = placesBy(splits, &TSplitPlan::Absolute);
        const std::map<qint32, qint32> onLeg = placesBy(splits, &TSplitPlan::Leg);
        for (const TSplitPlan &s : splits) {
            ClearSplitRecord();
            SetI32(SplitBuf, SplitField::RunId, s.Run);
            SetU8(SplitBuf, SplitField::ControlNo, quint8(key.second));
            SetTime(SplitBuf, SplitField::AbsTime, TimeOf(s.Absolute));
            SetTime(SplitBuf, SplitField::SplitTime, TimeOf(s.Leg));
            // Both maps were built from the list being walked, so at finds an entry for each run.
            SetI32(SplitBuf, SplitField::PlaceOnControl, onControl.at(s.Run));
            SetI32(SplitBuf, SplitField::PlaceOnLeg, onLeg.at(s.Run));
            AppendRecord(rkSplit);
            batch.Row();
        }
    }
    // Rows since the last full batch are still uncommitted, after 50,000 rows the last 10,000.
    // They must be committed before packing, as the destructor would roll them back.
    batch.Commit();

    // Packing comes before the working files are deleted, because it gathers the event from them.
    PackEventFiles(basePath);
    DeleteEventFiles(basePath);
    result.EventFile = EventFileName(basePath);
    // Read after packing, when the file has its final size.
    result.FileBytes = QFileInfo(result.EventFile).size();
    return result;
}

} // namespace vesk
