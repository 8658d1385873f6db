#include "entries/StartDraw.h"

#include "datastore/ClassRecord.h"
#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/EntryChecks.h"
#include "datastore/EventRecord.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/ClassCourseFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassResultFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/ClubAccountFields.h"
#include "datastore/fields/CompetitorEntryFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/EventEntryFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "datastore/fields/RunStartFields.h"
#include "entries/ZavGridRules.h"
#include "foundation/Folders.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/TimeUtils.h"
#include "entries/EntriesPorts.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QTextStream>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace vesk {

namespace R = RunField;
namespace P = CompetitorField;
namespace K = ClassField;

namespace {

// The ranges of "MissingBibs.txt", in file order.
std::vector<std::pair<qint64, qint64>> MissingBibs;

class TDrawRandom {
public:
    TDrawRandom()
        : m_gen(EntriesPorts.DrawSeed ? EntriesPorts.DrawSeed() : quint32(QDateTime::currentMSecsSinceEpoch()))
    {
    }
    // 0 .. n - 1; 0 for n below 1.
    qint64 operator()(qint64 n) { return n < 1 ? 0 : qint64(m_gen.bounded(quint64(n))); }

private:
    QRandomGenerator m_gen;
};

QString Fit(const QString &text, int width) { return text.leftJustified(width, QLatin1Char(' '), true); }
// Appends text right-justified in width (a longer text whole).
void AppendRight(QString &row, QLatin1StringView text, int width)
{
    for (qsizetype i = text.size(); i < width; ++i)
        row += QLatin1Char(' ');
    row += text;
}
void AppendNumber(QString &row, qint64 n, int width)
{
    char digits[24];
    AppendRight(row, QLatin1StringView(digits, std::to_chars(digits, digits + sizeof digits, n).ptr), width);
}
// A draw key in ten characters with that many decimals, as RealToStrF
// gives it: a whole number of at most 15 digits has plain zeros for its
// decimals, any other goes through the full conversion.
void AppendKeyText(QString &row, double key, int decimals)
{
    if (key >= 0 && key < 1e15 && key == std::floor(key) && !std::signbit(key)) {
        char digits[40];
        char *end = std::to_chars(digits, digits + 20, qint64(key)).ptr;
        if (decimals > 0) {
            *end++ = '.';
            for (int i = 0; i < decimals && i < 16; ++i)
                *end++ = '0';
        }
        if (decimals <= 16) {
            AppendRight(row, QLatin1StringView(digits, end), 10);
            return;
        }
    }
    row += RealToStrF(10, decimals, key);
}
QString RunKeyText(qint64 key)
{
    QString text;
    AppendNumber(text, key, 15);
    return text;
}
// A row of a class draw: the class name (ten characters), the key and the
// run key.
QString DrawRow(const QString &className, double key, int decimals, qint64 runKey)
{
    QString row;
    row.reserve(className.size() + 25);
    row += className;
    AppendKeyText(row, key, decimals);
    AppendNumber(row, runKey, 15);
    return row;
}

double RunTime(int off) { return PackedTimeToReal(ReadPackedTime(RunBuf, off)); }
void SetRunTime(int off, double t)
{
    TPackedTime p;
    RealToPackedTime(p, t);
    WritePackedTime(RunBuf, off, p);
}

qint32 ClubOfCompetitor(qint32 competitorId)
{
    TKeepBuffer keep(rkCompetitor);
    if (competitorId <= 0 || !LoadRecordInPlace(rkCompetitor, competitorId) || IsRecordDeleted(rkCompetitor))
        return 0;
    return GetU16(CompetitorBuf, P::ClubId);
}

bool LoadRunByKey(qint64 key)
{
    if (key <= 0 || FindRecord(rkRun, key) <= 0)
        return false;
    ReadRecordInPlace(rkRun);
    return true;
}

// Whether a run key names a relay leg (a team) rather than an individual run.
bool IsTeamRunKey(qint64 runKey) { return runKey % 10000000000LL / 1000000 != 0; }

// Individual runs as read, by run key with their record IDs: a draw copies
// them back instead of reading them again while nothing has changed them.
// A key read twice (two runs of one key) is left to the lookup, and so are
// relay legs, whose starts the draw of their first leg writes.
class TRunCopies {
public:
    // Keeps RunBuf as the lookup of that key reads it.
    void Keep(qint64 key)
    {
        if (IsTeamRunKey(key))
            return;
        TCopy &c = m_runs[key];
        if (c.Id != 0) {
            c.Ambiguous = true;
            return;
        }
        c.Id = GetRecordId(rkRun);
        c.At = m_bytes.size();
        m_bytes.insert(m_bytes.end(), RunBuf, RunBuf + RecordSizeOf(rkRun));
    }
    // The run of that key into RunBuf as LoadRunByKey reads it; false when
    // none was kept.
    bool Restore(qint64 key) const
    {
        const auto it = m_runs.constFind(key);
        if (it == m_runs.constEnd() || it->Ambiguous)
            return false;
        std::memcpy(RunBuf, m_bytes.data() + it->At, size_t(RecordSizeOf(rkRun)));
        SetRecordId(rkRun, it->Id);
        return true;
    }
    // LoadRunByKey, from the copy when there is one; what it reads is kept.
    bool Load(qint64 key)
    {
        if (Restore(key))
            return true;
        if (!LoadRunByKey(key))
            return false;
        Keep(key);
        return true;
    }
    void Forget(qint64 key) { m_runs.remove(key); }
    void Clear()
    {
        m_runs.clear();
        m_bytes.clear();
    }

private:
    struct TCopy {
        qint32 Id = 0;
        bool Ambiguous = false;
        size_t At = 0; // of its bytes in m_bytes
    };
    QHash<qint64, TCopy> m_runs;
    std::vector<quint8> m_bytes; // the runs' records, one after another
};

// A club whose neighbours are pulled apart and listed: not the vacant club
// and not "no club".
bool IsRealClub(qint32 club) { return club != 0 && club != NoClubId; }

struct TClubCount {
    int Runners = 0;
    int Placed = 0;
    qint64 Offset = 0;
};

int StartGroupCount()
{
    const int g = EventBuf ? EventBuf[EventField::DrawGroups] : 0;
    return g > 0 ? g : 1;
}

qint32 ClassOfRowRun(const QString &row)
{
    TKeepBuffer keep(rkRun);
    return LoadRowRun(row) ? qint32(GetU16(RunBuf, R::ClassId)) : 0;
}

// The competitors the draws look at, each read once: the draw itself
// changes no name or club. What the record gave, or a cleared record's
// fields when there was none.
class TDrawCompetitors {
public:
    struct TEntry {
        bool Live = false; // found and not deleted
        QString Name;
        qint32 Club = 0;
        int Licence = 7;
    };
    const TEntry &Of(qint32 comp)
    {
        auto it = m_entries.constFind(comp);
        if (it != m_entries.constEnd())
            return *it;
        TKeepBuffer keep(rkCompetitor);
        bool live = false;
        if (comp > 0 && LoadRecordInPlace(rkCompetitor, comp))
            live = !IsRecordDeleted(rkCompetitor);
        else
            ClearRecord(rkCompetitor);
        return keepBuffer(comp, live);
    }
    // Keeps the live competitor in CompetitorBuf as Of would read it.
    void Keep(qint32 comp) { keepBuffer(comp, true); }
    // The club as ClubOfCompetitor gives it.
    qint32 ClubOf(qint32 comp)
    {
        const TEntry &e = Of(comp);
        return comp > 0 && e.Live ? e.Club : 0;
    }
    void Forget(qint32 comp) { m_entries.remove(comp); }

private:
    QHash<qint32, TEntry> m_entries;
    const TEntry &keepBuffer(qint32 comp, bool live)
    {
        return *m_entries.insert(comp, TEntry{live, GetText(CompetitorBuf, P::Name, 40),
                                              GetU16(CompetitorBuf, P::ClubId), GetI32(CompetitorBuf, P::Licence)});
    }
};

// The competitor of the run a row names, when the row's key alone tells it:
// an individual run is found by its whole key, competitor included.
qint32 KeyCompetitor(qint64 runKey) { return IsTeamRunKey(runKey) ? 0 : qint32(runKey % 100000); }

} // namespace

QString SameClubProtocolTitle()
{
    return GetLangText(QStringLiteral("Losování, souběhy závodníků z oddílu"),
                       QStringLiteral("Time drawing, competitors from the same club"));
}

void ShowProtocol(const QStringList &lines, const QString &title)
{
    if (EntriesPorts.ShowProtocol)
        EntriesPorts.ShowProtocol(lines, title);
}

// ---- missing start numbers ---------------------------------------------------------------

void LoadMissingBibs()
{
    MissingBibs.clear();
    QFile file(GetDataFolder() + QStringLiteral("/MissingBibs.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        const qsizetype dash = line.indexOf(QLatin1Char('-'), 1);
        bool ok1 = false;
        bool ok2 = true;
        const qint64 lo = (dash < 0 ? line : line.left(dash)).trimmed().toLongLong(&ok1);
        const qint64 hi = dash < 0 ? lo : line.mid(dash + 1).trimmed().toLongLong(&ok2);
        // A line that is no number and no range is left out.
        if (!ok1 || !ok2 || hi < lo)
            continue;
        MissingBibs.emplace_back(lo, hi);
    }
}

qint32 NextFreeBib(qint32 n)
{
    if (n == 0)
        return 0;
    qint64 c = qint64(n) + 1;
    // The same walk as over every number of the ranges one by one.
    for (const auto &[lo, hi] : MissingBibs) {
        if (lo > c)
            break;
        if (c <= hi)
            c = hi + 1;
    }
    return qint32(qMin<qint64>(c, 2147483647));
}

void FreeMissingBibs() { MissingBibs.clear(); }

// ---- swapping ------------------------------------------------------------------------------

qint32 SwapRunStarts(QStringList &rows, int a, int b)
{
    if (a < 1 || b < 1 || a > rows.size() || b > rows.size() || a == b)
        return 0;
    QString &rowA = rows[a - 1];
    QString &rowB = rows[b - 1];
    // Both starts are written in one batch.
    const TRecordReadPass pass;
    const TRecordWriteBatch batch;
    if (!LoadRowRun(rowA) || !RunBuf[R::Runs])
        return 0;
    const qint32 runA = GetRecordId(rkRun);
    const qint64 keyA = RowRunKey(rowA);
    const double startA = RunTime(R::StartTime);
    if (!LoadRowRun(rowB) || !RunBuf[R::Runs])
        return 0;
    const qint64 keyB = RowRunKey(rowB);
    const double startB = RunTime(R::StartTime);
    SetRunTime(R::StartTime, startA);
    WriteRecordInPlace(rkRun);
    const qint32 club = ClubOfCompetitor(GetU16(RunBuf, R::CompetitorId));
    if (LoadRecordInPlace(rkRun, runA)) {
        SetRunTime(R::StartTime, startB);
        WriteRecordInPlace(rkRun);
    }
    rowA = Fit(rowA, RowSortKeyWidth) + RunKeyText(keyB) + rowA.mid(RowKeyWidth);
    rowB = Fit(rowB, RowSortKeyWidth) + RunKeyText(keyA) + rowB.mid(RowKeyWidth);
    return club;
}

// ---- drawing a class ---------------------------------------------------------------------

namespace {

// The draw of one class; runs holds copies of runs read before, and keeps
// what the draw reads until it writes it; competitors likewise. A draw of
// several classes passes the number after the last one given before
// (0 for none) in nextNumber: a class without a first number of its own
// goes on from it, and it comes back as the next number after this class.
void DrawClassRows(QStringList &rows, const TDrawEditor &editor, bool separateClubs, bool startNumbers,
                   QStringList &protocol, TRunCopies &runs, TDrawCompetitors &competitors,
                   qint32 *nextNumber = nullptr)
{
    // 1. The class of the first row's run: a name may be longer than the
    // ten characters the rows hold.
    if (rows.isEmpty())
        return;
    // The class's rows are read in one pass and its runs written in one
    // batch.
    const TRecordReadPass pass;
    const TRecordWriteBatch batch;
    const qint32 classId = ClassOfRowRun(rows.first());
    if (classId <= 0 || !LoadRecord(rkClass, classId) || IsRecordDeleted(rkClass))
        return;
    const std::vector<quint8> cls(ClassBuf, ClassBuf + ClassBufSize);
    const quint8 *c = cls.data();
    const int stage = CurrentStage;
    const QString className = Fit(GetText(c, K::Name, 30), 10);
    LoadMissingBibs();
    TDrawRandom random;

    const int method = c[K::DrawMethod(stage)];
    const int n = method == dmRandomSeparClubs || method == dmOppositePrevStage || method == dmRandom
                      ? 700
                      : int(rows.size());
    const int decimals = method == dmRandomSeparClubs ? 4 : method == dmChasing ? 2 : 0;
    const int vacantCount = GetU16(c, K::VacantCount);
    const int vacantPlacing = GetU16(c, K::VacantPlacing);
    const bool byResult = ClassResultKind(c, stage) == 1 || ClassResultKind(c, stage) == 2;
    const int penalty = c[K::PenaltyMinutes];

    // Run keys of the input rows, in their order.
    std::vector<qint64> input;
    input.reserve(size_t(rows.size()));
    for (const QString &row : rows)
        input.push_back(RowRunKey(row));

    // 2. Method 1: random order first, then the runners of each club counted.
    QHash<qint32, TClubCount> clubs;
    if (method == dmRandomSeparClubs) {
        QStringList shuffled;
        shuffled.reserve(qsizetype(input.size()));
        for (const qint64 key : input)
            shuffled << DrawRow(className, double(random(10000)), 0, key);
        shuffled.sort();
        input.clear();
        for (const QString &row : shuffled) {
            input.push_back(RowRunKey(row));
            if (!runs.Load(input.back()))
                continue;
            const qint32 club = competitors.ClubOf(GetU16(RunBuf, R::CompetitorId));
            auto it = clubs.find(club);
            if (it == clubs.end())
                it = clubs.insert(club, TClubCount{0, 0, random(10000)});
            ++it->Runners;
        }
    }

    // The previous stage's run of the runner in RunBuf (same team and leg).
    const auto previousKey = [&](double &key, double &total) {
        TKeepBuffer keep(rkRun);
        const int team = GetU16(RunBuf, R::TeamId);
        const int leg = RunBuf[R::Leg];
        const int comp = GetU16(RunBuf, R::CompetitorId);
        if (stage < 2 || !LoadRunByParts(stage - 1, team, leg, comp))
            return false;
        total = RunTime(R::TotalTime);
        key = total;
        if (byResult)
            key += double(GetI16(RunBuf, R::TotalMistakes)) * penalty;
        return true;
    };

    // 3.
    const int z = vacantCount >= 1 ? n / vacantCount : 0;
    int linear = -(z / 2);
    double leader = 32000;
    const auto vacantKey = [&] {
        switch (vacantPlacing) {
        case 2: return double(n + 1);
        case 3: return double(random(n));
        case 4: linear += z; return double(linear);
        default: return 0.0;
        }
    };

    // 4. and 5. The draw keys.
    QStringList sorted;
    sorted.reserve(qsizetype(input.size()) + vacantCount);
    int vacants = 0;
    for (const qint64 runKey : input) {
        if (!runs.Load(runKey))
            continue;
        const qint32 comp = GetU16(RunBuf, R::CompetitorId);
        QString name;
        qint32 club = 0;
        int licence = 7;
        if (const TDrawCompetitors::TEntry &e = competitors.Of(comp); comp > 0 && e.Live) {
            name = e.Name;
            club = e.Club;
            licence = e.Licence;
        }
        if (IsVacantName(name) && method != dmOppositePrevStage && method != dmChasing) {
            if (++vacants > vacantCount) {
                DeleteCompetitor(comp);
                // Its runs are gone: what was kept of them no longer holds.
                competitors.Forget(comp);
                runs.Clear();
                continue;
            }
            sorted << DrawRow(className, vacantKey(), decimals, runKey);
            continue;
        }
        double key = 0;
        int keyDecimals = 0;
        const int request = GetI32(RunBuf, R::StartReq);
        if (request == 1) {
            key = 0;
        } else if (request == 2) {
            key = 0.95 * n;
            keyDecimals = decimals;
        } else {
            switch (method) {
            case dmRandomSeparClubs: {
                TClubCount &count = clubs[club];
                if (count.Runners <= 1)
                    key = double(random(n));
                else
                    key = double(count.Placed + 1) / count.Runners * n + double(count.Offset) / 10000.0;
                ++count.Placed;
                keyDecimals = 4;
                break;
            }
            case dmStartSeq: key = GetI32(RunBuf, R::StartSeq); break;
            case dmOppositePrevStage: {
                TKeepBuffer keep(rkRun);
                const int team = GetU16(RunBuf, R::TeamId);
                const int leg = RunBuf[R::Leg];
                key = stage >= 2 && LoadRunByParts(stage - 1, team, leg, comp) ? n - RunTime(R::StartTime) : 32000;
                break;
            }
            case dmChasing: {
                double total = 0;
                if (previousKey(key, total)) {
                    keyDecimals = 2;
                } else {
                    key = 32000;
                }
                leader = qMin(leader, key);
                break;
            }
            case dmLicences:
                key = double(random(90)) / 100.0 + (7 - licence);
                keyDecimals = 2;
                break;
            case dmGroups: {
                int groups = GetU16(c, K::DrawGroupCount);
                if (groups == 0)
                    groups = EventBuf ? EventBuf[EventField::DrawGroups] : 0;
                if (groups == 0)
                    groups = 1;
                const int g = qMax(int(RunBuf[R::StartGroup]) - 1, 0);
                key = g * (double(n) / groups) + double(random(qRound(double(n) / groups)));
                break;
            }
            default: key = double(random(n)); break;
            }
        }
        sorted << DrawRow(className, key, keyDecimals, runKey);
    }

    // 6. New vacant places on the Single page of the first stage.
    if (!editor.TeamsPage && stage == 1) {
        for (int i = vacants; i < vacantCount; ++i) {
            const qint32 id = AddCompetitor(0, 0, NoClubId, VacantName, 2, classId);
            competitors.Forget(id);
            runs.Forget(RunKey(stage, 0, 0, id));
            sorted << DrawRow(className, vacantKey(), decimals, RunKey(stage, 0, 0, id));
        }
    }
    std::sort(sorted.begin(), sorted.end());

    // 7. Start times, numbers and places.
    const double firstStart = GetReal(c, K::FirstStart(stage));
    const double interval = GetReal(c, K::StartInterval(stage));
    const int chaseEnd = GetU16(c, K::ChaseEnd);
    double counter = firstStart;
    qint32 number = qint32(std::lround(double(GetU16(c, K::FirstStartNo(stage)))));
    if (number == 0 && nextNumber && *nextNumber > 0)
        number = *nextNumber;
    int place = 0;
    double lastStart = 32000;
    const bool perCompetitor = StartNoPerCompetitor();
    const int legs = editor.TeamsPage && c[K::TeamKind(stage)] != 0 ? LegCountOfClass(classId) : 0;
    QStringList output;
    output.reserve(sorted.size());
    // What the individual runs were given, for the protocol below: as the
    // run reads back, as long as no exchange has moved its start since.
    struct TGiven {
        bool Runs;
        TPackedTime Start;
        qint32 Comp;
    };
    QHash<qint64, TGiven> given;
    for (const QString &row : sorted) {
        const qint64 runKey = RowRunKey(row);
        if (!runs.Restore(runKey) && !LoadRunByKey(runKey))
            continue;
        // Written below: a later read must see the change. The write goes
        // over the run as read here, which is not read again for it.
        runs.Forget(runKey);
        std::array<quint8, RunBufSize> asRead;
        std::memcpy(asRead.data(), RunBuf, asRead.size());
        const qint32 runNo = GetRecordId(rkRun);
        const qint32 comp = GetU16(RunBuf, R::CompetitorId);
        const int team = GetU16(RunBuf, R::TeamId);
        const int leg = RunBuf[R::Leg];
        const bool runs = RunBuf[R::Runs] != 0;
        double start = lastStart;
        if (leg < 2) {
            if (method == dmChasing) {
                double key = 0;
                double total = 0;
                if (previousKey(key, total)) {
                    counter = std::floor(counter);
                    if (total < 32010 && leader < 32010) {
                        const double gap = SubtractTimes(key, leader);
                        if (chaseEnd > gap)
                            counter = AddTimes(firstStart, gap);
                        else if (AddTimes(firstStart, chaseEnd) > counter)
                            counter = AddTimes(firstStart, chaseEnd);
                    }
                }
            }
            qint32 bib = 0;
            if (runs) {
                ++place;
                start = counter;
                bib = number;
            } else {
                start = NoTimeMinutes;
            }
            if (method == dmNoDraw)
                start = NoTimeMinutes;
            SetRunTime(R::StartTime, start);
            if (perCompetitor)
                LoadCompetitor(comp, false);
            if (startNumbers)
                SetStartNoText(QString::number(bib));
            SetU16(RunBuf, R::NoInClass, quint16(place));
            WriteRecordOver(rkRun, runNo, asRead.data());
            if (team == 0) {
                const TPackedTime written = ReadPackedTime(RunBuf, R::StartTime);
                TPackedTime back;
                RealToPackedTime(back, PackedTimeToReal(written));
                if (back == written)
                    given.insert(RunKey(stage, team, leg, comp), TGiven{runs, written, comp});
                else
                    given.remove(RunKey(stage, team, leg, comp));
            }
            if (perCompetitor && startNumbers)
                WriteBufferAt(rkCompetitor, comp);
            if (runs) {
                counter = AddTimes(counter, method == dmMassStart ? 0 : interval);
                if (number > 0)
                    number = NextFreeBib(number);
            }
        }
        lastStart = start;
        output << DrawRow(className, start, 2, RunKey(stage, team, leg, comp));
        if (legs > 0 && leg < 2 && team > 0) {
            for (int l = 2; l <= legs; ++l)
                if (LoadTeamLegRun(stage, team, l)) {
                    SetRunTime(R::StartTime, start);
                    WriteRecordInPlace(rkRun);
                }
        }
    }

    // 8. Neighbours of one club pulled apart.
    if (separateClubs && method != dmOppositePrevStage && method != dmChasing) {
        for (int pass = 0; pass < editor.SplitClubs; ++pass) {
            qint32 remembered = -1;
            for (int i = 1; i < output.size(); ++i) {
                // Every output row's run was found above and none has gone
                // since: an individual run's key names its competitor.
                qint32 comp = KeyCompetitor(RowRunKey(output[i - 1]));
                if (comp <= 0) {
                    if (!LoadRowRun(output[i - 1]))
                        continue;
                    comp = GetU16(RunBuf, R::CompetitorId);
                }
                const qint32 club = competitors.ClubOf(comp);
                if (club == remembered && IsRealClub(club)) {
                    given.remove(RowRunKey(output[i - 1]));
                    given.remove(RowRunKey(output[i]));
                    remembered = SwapRunStarts(output, i, i + 1);
                } else {
                    remembered = club;
                }
            }
        }
    }

    // 9. The neighbours of one club that remain.
    qint32 remembered = -1;
    QString previous;
    for (const QString &row : output) {
        TGiven run{};
        if (const auto it = given.constFind(RowRunKey(row)); it != given.constEnd()) {
            run = *it;
        } else {
            if (!LoadRowRun(row))
                continue;
            run = {RunBuf[R::Runs] != 0, ReadPackedTime(RunBuf, R::StartTime), GetU16(RunBuf, R::CompetitorId)};
        }
        if (!run.Runs || IsNoTime(run.Start))
            continue;
        const TPackedTime start = run.Start;
        const TDrawCompetitors::TEntry &e = competitors.Of(run.Comp);
        const qint32 club = e.Club;
        const QString name = e.Name;
        if (club == remembered && IsRealClub(club))
            protocol << className + QLatin1Char(' ') + ClubShortNameText(club) + QStringLiteral(": ") + name +
                            QLatin1Char(' ') + PackedTimeOrBlankText(start) + QLatin1Char(' ') + previous;
        previous = name + QLatin1Char(' ') + PackedTimeOrBlankText(start) + QLatin1Char(' ');
        remembered = club;
    }

    // 10. The class keeps its last start.
    if (LoadRecordInPlace(rkClass, classId)) {
        SetReal(ClassBuf, K::LastStart(stage), method == dmMassStart ? firstStart : SubtractTimes(counter, interval));
        ClassBuf[K::StartTimesDrawn(stage)] = 1;
        WriteRecordInPlace(rkClass);
    }
    rows = output;
    if (nextNumber && startNumbers && number > 0)
        *nextNumber = number;
    FreeMissingBibs();
}

} // namespace

void DrawClass(QStringList &rows, const TDrawEditor &editor, bool separateClubs, bool startNumbers,
               QStringList &protocol)
{
    TRunCopies runs;
    TDrawCompetitors competitors;
    DrawClassRows(rows, editor, separateClubs, startNumbers, protocol, runs, competitors);
}

void DrawAllClasses(QStringList &rows, const TDrawEditor &editor, bool useRows, bool startNumbers,
                    QStringList &protocol, bool separateClubs)
{
    TProgressGuard progress;
    // Every class drawn in one read pass and one write batch.
    const TRecordReadPass pass;
    const TRecordWriteBatch batch;
    ProgressStart(QString(), 2 * RecordCount(rkCompetitor));
    int step = 0;
    const qint32 shownClass = rows.isEmpty() ? 0 : ClassOfRowRun(rows.first());
    // The run keys by class, in the order of their row texts.
    std::map<qint32, std::vector<qint64>> classes;
    // The runs walked and their competitors, for the draws of their classes.
    TRunCopies runs;
    TDrawCompetitors drawn;
    if (useRows) {
        QStringList given = rows;
        given.sort();
        for (const QString &row : given) {
            ProgressStep(++step);
            classes[ClassOfRowRun(row)].push_back(RowRunKey(row));
        }
    } else {
        // The competitors of the runs, each once; IDs are 16 bits.
        std::vector<qint64> competitors;
        std::vector<bool> ofRun(size_t(1) << 16);
        ForEachRecord(rkRun, [&](qint32) {
            ProgressStep(++step);
            if (GetU16(RunBuf, R::Stage) == CurrentStage && GetU16(RunBuf, R::TeamId) == 0) {
                const qint32 comp = GetU16(RunBuf, R::CompetitorId);
                const qint64 key = RunKey(CurrentStage, 0, RunBuf[R::Leg], comp);
                classes[GetU16(RunBuf, R::ClassId)].push_back(key);
                runs.Keep(key);
                if (!ofRun[size_t(comp)]) {
                    ofRun[size_t(comp)] = true;
                    competitors.push_back(comp);
                }
            }
            return true;
        });
        // The draws read the competitor of each run: most of the event in one
        // walk over the competitors, else in a few queries, not one each.
        if (qint64(competitors.size()) * 2 > RecordCount(rkCompetitor)) {
            const TKeepBuffer keep(rkCompetitor);
            ForEachRecord(rkCompetitor, [&](qint32) {
                if (const qint32 id = GetRecordId(rkCompetitor); id >= 0 && id < qint32(ofRun.size()) && ofRun[size_t(id)])
                    drawn.Keep(id);
                return true;
            });
        } else {
            std::sort(competitors.begin(), competitors.end());
            KeepRecords(rkCompetitor, QList<qint64>(competitors.begin(), competitors.end()));
        }
        // The rows of a class differ in their run keys alone, right-justified
        // numbers: their texts sort as the numbers do.
        for (auto &[classId, keys] : classes)
            std::sort(keys.begin(), keys.end());
    }
    // The classes in class order, that of the class list. Start numbers run
    // on through them from the first class with a first number of its own;
    // the classes before it go on after the last, so that every class
    // drawn gets its numbers.
    std::vector<qint32> order;
    size_t numberedFirst = 0;
    ForEachRecord(rkClass, [&](qint32) {
        const qint32 id = GetRecordId(rkClass);
        if (!classes.count(id))
            return true;
        if (startNumbers && numberedFirst == 0 && GetU16(ClassBuf, K::FirstStartNo(CurrentStage)) > 0)
            numberedFirst = order.size() + 1;
        order.push_back(id);
        return true;
    });
    if (numberedFirst > 0)
        std::rotate(order.begin(), order.begin() + qsizetype(numberedFirst - 1), order.end());
    qint32 nextNumber = 0;
    for (const qint32 classId : order) {
        if (classId <= 0 || !LoadRecord(rkClass, classId) || IsRecordDeleted(rkClass))
            continue;
        const std::vector<qint64> &keys = classes[classId];
        const QString name = Fit(GetText(ClassBuf, K::Name, 30), RowSortKeyWidth);
        QStringList classRows;
        classRows.reserve(qsizetype(keys.size()));
        for (const qint64 key : keys) {
            ProgressStep(++step);
            classRows << name + RunKeyText(key);
        }
        DrawClassRows(classRows, editor, separateClubs, startNumbers, protocol, runs, drawn, &nextNumber);
        if (classId == shownClass)
            rows = classRows;
    }
}

// ---- heats ---------------------------------------------------------------------------------------

namespace {

// The runs dealt into the classes of the group, in one read pass and one
// write batch; true when a final drew its classes (protocol filled).
bool DealIntoClasses(const QStringList &rows, int mode, int group, const TDrawEditor &editor, QStringList &protocol)
{
    struct TTarget {
        int Order;
        qint32 ClassId;
        int Capacity;
        int Count = 0;
    };
    const int stage = CurrentStage;
    const TRecordReadPass pass;
    const TRecordWriteBatch batch;
    std::vector<TTarget> targets;
    ForEachRecord(rkClass, [&](qint32 id) {
        if ((GetU16(ClassBuf, K::StageSet) >> (stage - 1) & 1) && ClassBuf[K::ClassGroup] == group)
            targets.push_back({ClassBuf[K::GroupOrder], id, ClassBuf[K::Advancing(stage)]});
        return true;
    });
    // Nothing to deal into: nothing changes.
    if (targets.empty())
        return false;
    std::stable_sort(targets.begin(), targets.end(), [](const TTarget &a, const TTarget &b) {
        return a.Order != b.Order ? a.Order < b.Order : a.ClassId < b.ClassId;
    });
    TDrawRandom random;
    struct TEntry {
        qint64 Order;
        qint64 RunKey;
    };
    std::vector<TEntry> entries;
    for (const QString &row : rows) {
        if (!LoadRowRun(row))
            continue;
        const qint64 key = RowRunKey(row);
        qint64 order = 0;
        if (mode != 2) {
            TKeepBuffer keep(rkCompetitor);
            const bool found = LoadCompetitor(GetU16(RunBuf, R::CompetitorId), false);
            const int ranking = found ? GetU16(CompetitorBuf, P::Ranking) : 0;
            if (mode == 1) {
                order = ranking;
                if (order == 0)
                    order = random(50) + qint64(GetI32(CompetitorBuf, P::Licence)) * 50;
                if (order == 0)
                    order = random(200);
            } else {
                order = ranking != 0 ? ranking : 10000;
            }
        }
        entries.push_back({order, key});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const TEntry &a, const TEntry &b) {
        return a.Order != b.Order ? a.Order < b.Order : a.RunKey < b.RunKey;
    });
    const size_t last = targets.size() - 1;
    size_t index = 0;
    QStringList collected;
    for (const TEntry &entry : entries) {
        if (!LoadRunByKey(entry.RunKey))
            continue;
        const qint32 runNo = GetRecordId(rkRun);
        const qint32 comp = GetU16(RunBuf, R::CompetitorId);
        qint32 classId = targets[index].ClassId;
        bool takesPart = true;
        if (mode == 1) {
            index = index == last ? 0 : index + 1;
        } else if (mode == 2) {
            takesPart = false;
            int startSeq = GetI32(RunBuf, R::StartSeq);
            if (stage >= 2 && ReadDataBackCasEtaZav(stage - 1, comp)) {
                const int place = GetI32(RunBuf, R::Place);
                int prevOrder = 0;
                {
                    TKeepBuffer keep(rkClass);
                    const qint32 prevClass = GetU16(RunBuf, R::ClassId);
                    if (prevClass > 0 && LoadRecord(rkClass, prevClass))
                        prevOrder = ClassBuf[K::GroupOrder];
                }
                for (const TTarget &t : targets)
                    if (t.Capacity >= place) {
                        takesPart = true;
                        classId = t.ClassId;
                        startSeq = prevOrder + (t.Capacity - place) * 4;
                        break;
                    }
            }
            if (!LoadRecordInPlace(rkRun, runNo))
                continue;
            SetI32(RunBuf, R::StartSeq, startSeq);
            collected << QString::number(classId).leftJustified(20, QLatin1Char(' ')) + RunKeyText(entry.RunKey);
        } else {
            const int wildCard = RunBuf[R::WildCard];
            if (wildCard != 0) {
                classId = targets[last].ClassId;
                for (const TTarget &t : targets)
                    if (t.Order == wildCard) {
                        classId = t.ClassId;
                        break;
                    }
            } else {
                const int wanted = RunBuf[R::RankReq] != 0 ? RunBuf[R::RankReq] : 1;
                size_t from = last;
                for (size_t i = 0; i < targets.size(); ++i)
                    if (targets[i].Order == wanted) {
                        from = i;
                        break;
                    }
                size_t chosen = last;
                for (size_t i = from; i < targets.size(); ++i)
                    if (targets[i].Count < targets[i].Capacity) {
                        chosen = i;
                        break;
                    }
                ++targets[chosen].Count;
                classId = targets[chosen].ClassId;
            }
        }
        RunBuf[R::Runs] = takesPart ? 1 : 0;
        SetU16(RunBuf, R::ClassId, quint16(classId));
        WriteBufferAt(rkRun, runNo);
    }
    if (mode == 2) {
        for (const TTarget &t : targets)
            if (LoadRecordInPlace(rkClass, t.ClassId)) {
                ClassBuf[K::DrawMethod(stage)] = dmStartSeq;
                WriteRecordInPlace(rkClass);
            }
        DrawAllClasses(collected, editor, true, false, protocol, false);
        return true;
    }
    return false;
}

} // namespace

void AssignRunsToClasses(const QStringList &rows, int mode, int group, const TDrawEditor &editor)
{
    // The protocol shows once the runs are written.
    QStringList protocol;
    if (DealIntoClasses(rows, mode, group, editor, protocol))
        ShowProtocol(protocol, SameClubProtocolTitle());
}

// ---- start groups ------------------------------------------------------------------------------

void AssignStartGroupsByClub()
{
    if (MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Přiřadit všem závodníkům startovní skupiny dle oddílu?"),
                                 QStringLiteral("Assign start group for all competitor accordibng to clubs?")),
                     mtConfirmation, TMsgDlgButtons(mbYes | mbNo)) != mrYes)
        return;
    TProgressGuard progress;
    const TRecordReadPass pass;
    const TRecordWriteBatch batch;
    ProgressStart(QString(), RecordCount(rkRun));
    // Clubs by their number of entries, the smallest first.
    std::vector<std::pair<qint64, qint32>> clubs;
    ForEachRecord(rkClub, [&](qint32 id) {
        clubs.emplace_back(GetI32(ClubBuf, ClubField::EntryCount), id);
        return true;
    });
    std::sort(clubs.begin(), clubs.end());
    QHash<qint32, int> position;
    for (size_t i = 0; i < clubs.size(); ++i)
        position.insert(clubs[i].second, int(i) + 1);
    const int groups = StartGroupCount();
    QHash<qint32, qint32> clubOf;
    std::vector<std::pair<qint32, quint8>> changes;
    int step = 0;
    ForEachRecord(rkRun, [&](qint32 runNo) {
        ProgressStep(++step);
        const qint32 comp = GetU16(RunBuf, R::CompetitorId);
        auto it = clubOf.constFind(comp);
        if (it == clubOf.constEnd())
            it = clubOf.insert(comp, ClubOfCompetitor(comp));
        const int p = position.value(*it, int(clubs.size()) + 1);
        changes.emplace_back(runNo, quint8((p - 1) % groups + 1));
        return true;
    });
    for (const auto &[runNo, group] : changes)
        if (LoadRecordInPlace(rkRun, runNo)) {
            RunBuf[R::StartGroup] = group;
            WriteRecordInPlace(rkRun);
        }
}

void RotateStartGroups()
{
    QString answer = QStringLiteral("1");
    if (!MyInputQuery(GetLangText(QStringLiteral("Rotovat startovní skupiny"), QStringLiteral("Rotate start groups")),
                      GetLangText(QStringLiteral("Inkrement"), QStringLiteral("Increment")), answer))
        return;
    const qint64 increment = tablesupport::RoundedNumber(answer);
    TProgressGuard progress;
    const TRecordReadPass pass;
    const TRecordWriteBatch batch;
    ProgressStart(QString(), RecordCount(rkRun));
    const qint64 groups = StartGroupCount();
    std::vector<std::pair<qint32, quint8>> changes;
    int step = 0;
    ForEachRecord(rkRun, [&](qint32 runNo) {
        ProgressStep(++step);
        if (GetU16(RunBuf, R::Stage) != CurrentStage)
            return true;
        // The same as adding or taking the count away until inside 1..count.
        const qint64 g = ((qint64(RunBuf[R::StartGroup]) - 1 + increment % groups) % groups + groups) % groups + 1;
        changes.emplace_back(runNo, quint8(g));
        return true;
    });
    for (const auto &[runNo, group] : changes)
        if (LoadRecordInPlace(rkRun, runNo)) {
            RunBuf[R::StartGroup] = group;
            WriteRecordInPlace(rkRun);
        }
}

} // namespace vesk
