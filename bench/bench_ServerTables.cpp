// Card readouts at the finish with the event's tables on a database server
// over 127.0.0.1: a generated event (20,000 competitors, about half of them
// still out) is opened in network mode, and card after card goes through
// ProcessCardReadout beside its floor, bare libpq writes of the same PUNCH,
// SPLIT and RUN rows (statements prepared once, one transaction a card sent
// as one pipeline: one round trip) on another connection, in the same round. Per card p50 and p99 and per round min and
// median are printed, with their ratio. Then two readout programs process
// one half of a round each at the same time, and every card is looked for.
// Last "Calculate places" over the stage's runs and splits, beside a bare
// libpq pass that reads the same rows in one query and writes the places
// that change in one transaction, sent without waiting for each answer.
// Usage: bench_ServerTables [--places] [repeats] [cards] [competitors], 3, 10000 and 20000 by default;
// --places runs only the places pass. The server is
// the one named by the file in VESK_TEST_SERVER, else one started here by scripts/test-server.sh.
#include "BenchEvent.h"
#include "BenchFloor.h"
#include "BenchStats.h"
#include "ReadoutCards.h"
#include "courses/CourseOfRun.h"
#include "courses/CurrentCourse.h"
#include "datastore/CompetitionTables.h"
#include "datastore/DataV.h"
#include "datastore/EventFile.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/ServerTables.h"
#include "datastore/TableBranch.h"
#include "datastore/fields/RunFields.h"
#include "entries/ResultPasses.h"
#include "epunch/ReadoutProcessing.h"
#include "foundation/Desktop.h"
#include "platform/db/PgBackend.h"
#include "results/CardReadout.h"
#include "results/ClassRankLists.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <libpq-fe.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace vesk;
using bench::Stats;
using bench::Summary;
using bench::TCard;
using bench::PlanCards;
using bench::Percentile;

namespace {

// Bare rows of another card number range, so that both writers' rows stand apart.
constexpr qint32 BareCardOffset = 50000000;

PGconn *BareConnect(const db::TServerSettings &s, const QString &schema)
{
    const QByteArray host = s.Server.toUtf8(), port = QByteArray::number(s.Port), user = s.User.toUtf8(),
                     dbName = s.DbName.toUtf8();
    const char *keys[] = {"host", "port", "user", "dbname", nullptr};
    const char *values[] = {host.constData(), port.constData(), user.constData(), dbName.constData(), nullptr};
    PGconn *conn = PQconnectdbParams(keys, values, 0);
    if (PQstatus(conn) != CONNECTION_OK)
        qFatal("bare connection: %s", PQerrorMessage(conn));
    const QByteArray path = schema.toUtf8();
    const char *param = path.constData();
    PQclear(PQexecParams(conn, "SELECT set_config('search_path', $1, false)", 1, nullptr, &param, nullptr, nullptr, 0));
    return conn;
}

void Check(PGresult *res)
{
    const ExecStatusType st = PQresultStatus(res);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_PIPELINE_SYNC)
        qFatal("bare libpq: %s", PQresultErrorMessage(res));
    PQclear(res);
}

// The floor: the rows a readout leaves, written with bare libpq in one
// transaction a card sent as one pipeline (the run looked up by its card,
// BEGIN, a PUNCH and a SPLIT row for each punch, the finish, RUN and
// COMMIT), so that a card costs one round trip to the server.
class BareWriter {
public:
    BareWriter(const db::TServerSettings &s, const QString &schema) : m_conn(BareConnect(s, schema))
    {
        prepare("find", "SELECT * FROM run WHERE stageno = $1 AND chipno = $2 AND chipuse = 0");
        prepare("punch", "INSERT INTO punch (stageno, chipno, chipuse, punchno, punchtime, contcode) "
                         "VALUES ($1, $2, 0, $3, $4, $5)");
        prepare("split", "INSERT INTO split (id_run, contno, abstime, splittime, placeinpart, placeoncont) "
                         "VALUES ($1, $2, $3, $4, 0, 0)");
        prepare("run", "UPDATE run SET finishtime = $1, runtime = $2, punchesno = $3 WHERE id_run = $4");
        if (PQenterPipelineMode(m_conn) != 1)
            qFatal("bare pipeline: %s", PQerrorMessage(m_conn));
    }
    ~BareWriter() { PQfinish(m_conn); }

    void Write(const TCard &card)
    {
        const TCardReadout &r = card.Readout;
        const QByteArray cardNo = QByteArray::number(r.CardNo + BareCardOffset), runId = QByteArray::number(card.Run);
        const double start = r.Punches[1].Time;
        double previous = start;
        send(nullptr, "BEGIN", {});
        send("find", nullptr, {"1", QByteArray::number(r.CardNo)});
        for (int k = 1; k <= r.PunchCount; ++k) {
            const double t = r.Punches[size_t(k)].Time;
            send("punch", nullptr, {"1", cardNo, QByteArray::number(k), QByteArray::number(t, 'g', 17),
                                    QByteArray::number(r.Punches[size_t(k)].Code)});
            send("split", nullptr, {runId, QByteArray::number(k), QByteArray::number(SubtractTimes(t, start), 'g', 17),
                                    QByteArray::number(SubtractTimes(t, previous), 'g', 17)});
            previous = t;
        }
        send("punch", nullptr, {"1", cardNo, "97", QByteArray::number(r.Finish.Time, 'g', 17), "0"});
        send("run", nullptr, {QByteArray::number(r.Finish.Time, 'g', 17),
                              QByteArray::number(SubtractTimes(r.Finish.Time, start), 'g', 17),
                              QByteArray::number(r.PunchCount), runId});
        send(nullptr, "COMMIT", {});
        if (PQpipelineSync(m_conn) != 1)
            qFatal("bare sync: %s", PQerrorMessage(m_conn));
        // Every statement's result, each followed by a null, then the sync.
        for (;;) {
            PGresult *res = PQgetResult(m_conn);
            if (!res)
                continue;
            const bool done = PQresultStatus(res) == PGRES_PIPELINE_SYNC;
            Check(res);
            if (done)
                break;
        }
    }

private:
    void prepare(const char *name, const char *sql) { Check(PQprepare(m_conn, name, sql, 0, nullptr)); }
    // A prepared statement by name, or a statement of its own text.
    void send(const char *name, const char *sql, const std::vector<QByteArray> &values)
    {
        std::vector<const char *> p;
        for (const QByteArray &b : values)
            p.push_back(b.constData());
        const int sent = name ? PQsendQueryPrepared(m_conn, name, int(p.size()), p.data(), nullptr, nullptr, 0)
                              : PQsendQueryParams(m_conn, sql, int(p.size()), nullptr, p.data(), nullptr, nullptr, 0);
        if (sent != 1)
            qFatal("bare send: %s", PQerrorMessage(m_conn));
    }
    PGconn *m_conn = nullptr;
};

db::TServerSettings ReadServer(const QString &envFile)
{
    db::TServerSettings s;
    QFile file(envFile);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no server file %s", qPrintable(envFile));
    for (const QByteArray &line : file.readAll().split('\n')) {
        const int eq = line.indexOf('=');
        const QByteArray key = line.left(eq), value = line.mid(eq + 1).trimmed();
        if (key == "VESK_PG_PORT")
            s.Port = value.toInt();
        else if (key == "VESK_PG_USER")
            s.User = QString::fromUtf8(value);
        else if (key == "VESK_PG_DB")
            s.DbName = QString::fromUtf8(value);
    }
    s.Server = QStringLiteral("127.0.0.1");
    return s;
}

// The places pass with bare libpq: the splits of the stage with their runs'
// class and time in one query, the places that change written in one
// transaction, in split order, sent in a pipeline.
class BarePlaces {
public:
    BarePlaces(const db::TServerSettings &s, const QString &schema) : m_conn(BareConnect(s, schema))
    {
        Check(PQprepare(m_conn, "place1", "UPDATE split SET placeoncont = $1 WHERE id_split = $2", 0, nullptr));
        Check(PQprepare(m_conn, "place2", "UPDATE split SET placeinpart = $1 WHERE id_split = $2", 0, nullptr));
    }
    ~BarePlaces() { PQfinish(m_conn); }

    // Places as they stand, to be put back before the program's pass.
    std::vector<std::array<qint64, 3>> Saved()
    {
        std::vector<std::array<qint64, 3>> rows;
        PGresult *r = PQexec(m_conn, "SELECT id_split, placeoncont, placeinpart FROM split");
        for (int i = 0; i < PQntuples(r); ++i)
            rows.push_back({atoll(PQgetvalue(r, i, 0)), atoll(PQgetvalue(r, i, 1)), atoll(PQgetvalue(r, i, 2))});
        Check(r);
        return rows;
    }
    void Restore(const std::vector<std::array<qint64, 3>> &rows)
    {
        Check(PQprepare(m_conn, "back", "UPDATE split SET placeoncont = $1, placeinpart = $2 WHERE id_split = $3", 0,
                        nullptr));
        Check(PQexec(m_conn, "BEGIN"));
        PQenterPipelineMode(m_conn);
        for (const auto &row : rows)
            send("back", {QByteArray::number(row[1]), QByteArray::number(row[2]), QByteArray::number(row[0])});
        sync();
        Check(PQexec(m_conn, "COMMIT"));
        Check(PQexec(m_conn, "DEALLOCATE back"));
    }

    qint64 Pass()
    {
        qint64 written = 0;
        for (int pass = 1; pass <= 2; ++pass) {
            const char *time = pass == 1 ? "abstime" : "splittime";
            const QByteArray select =
                QByteArray("SELECT r.id_categ, r.runtime, s.contno, s.") + time + ", s.id_split, s." +
                (pass == 1 ? "placeoncont" : "placeinpart") +
                ", s.id_run, s.abstime, s.splittime, s.placeinpart, s.placeoncont FROM split s JOIN run r ON "
                "r.id_run = s.id_run WHERE r.stageno = 1 ORDER BY r.id_categ, s.contno, s." + time;
            PGresult *r = PQexecParams(m_conn, select.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
            if (PQresultStatus(r) != PGRES_TUPLES_OK)
                qFatal("bare places: %s", PQresultErrorMessage(r));
            std::vector<std::pair<qint64, int>> changed;
            bench::TRanker ranker;
            int cls = -1, control = -1;
            for (int i = 0; i < PQntuples(r); ++i) {
                const int c = atoi(PQgetvalue(r, i, 0)), k = atoi(PQgetvalue(r, i, 2));
                if (c != cls || k != control)
                    ranker.restart(), cls = c, control = k;
                const int p = ranker.place(QByteArray(PQgetvalue(r, i, 3)).toDouble(),
                                           QByteArray(PQgetvalue(r, i, 1)).toDouble() >= FirstResultState);
                for (int col = 6; col < 11; ++col)
                    m_sum += QByteArray(PQgetvalue(r, i, col)).toDouble(); // the row read whole
                if (atoi(PQgetvalue(r, i, 5)) != p)
                    changed.emplace_back(atoll(PQgetvalue(r, i, 4)), p);
            }
            PQclear(r);
            std::sort(changed.begin(), changed.end());
            Check(PQexec(m_conn, "BEGIN"));
            PQenterPipelineMode(m_conn);
            for (const auto &[split, place] : changed)
                send(pass == 1 ? "place1" : "place2", {QByteArray::number(place), QByteArray::number(split)});
            sync();
            Check(PQexec(m_conn, "COMMIT"));
            written += qint64(changed.size());
        }
        return written;
    }

private:
    void send(const char *name, const std::vector<QByteArray> &values)
    {
        std::vector<const char *> p;
        for (const QByteArray &v : values)
            p.push_back(v.constData());
        if (PQsendQueryPrepared(m_conn, name, int(p.size()), p.data(), nullptr, nullptr, 0) != 1)
            qFatal("bare send: %s", PQerrorMessage(m_conn));
    }
    void sync()
    {
        PQpipelineSync(m_conn);
        for (;;) {
            PGresult *r = PQgetResult(m_conn);
            if (!r)
                continue;
            const bool done = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
            Check(r);
            if (done)
                break;
        }
        PQexitPipelineMode(m_conn);
    }
    PGconn *m_conn;
    double m_sum = 0;
};

} // namespace

// Opens the event as another computer does (its working files, the
// server's tables) and processes the cards from..from+count of the plan.
void OpenShared(const QString &base)
{
    EventBasePath = base;
    AssignEventFiles();
    if (!OpenEventData())
        qFatal("cannot open the event on the server");
    IndexAll();
    CurrentStage = 1;
    BuildClassRankLists();
}

int ProcessCards(const std::vector<TCard> &cards, size_t from, size_t count)
{
    int stored = 0;
    for (size_t i = from; i < std::min(cards.size(), from + count); ++i)
        stored += ProcessCardReadout(cards[i].Readout.CardNo, 0, nullptr, cards[i].Readout.Finish.Time, 1,
                                     cards[i].Readout) > 0;
    return stored;
}

void UseServer(const db::TServerSettings &server)
{
    LanMode = true;
    EventServer.Server = server.Server;
    EventServer.Port = server.Port;
    EventServer.DbName = server.DbName;
    EventServer.User = server.User;
}

// The second readout program: plans the same cards, says so, waits for the
// word and processes its share.
int SecondProgram(const QString &envFile, const QString &base, int total, int from, int count)
{
    UseServer(ReadServer(envFile));
    InitTableUnits();
    UseDbTables = true;
    for (int kind = 0; kind <= MaxRecordKind; ++kind)
        KindInTable[kind] = kind >= rkClub;
    OpenShared(base);
    if (!LoadRecord(rkEvent, 1))
        qFatal("no event settings");
    const std::vector<TCard> cards = PlanCards(total);
    std::printf("ready\n");
    std::fflush(stdout);
    char go[8] = {};
    if (!std::fgets(go, sizeof go, stdin))
        return 1;
    const int stored = ProcessCards(cards, size_t(from), size_t(count));
    FreeClassRankLists();
    CloseFiles();
    return stored == count ? 0 : 2;
}

// Two readout programs at once on one half of the cards each: every card's
// rows must be there afterwards.
void TwoPrograms(const QString &envFile, const QString &base, int count)
{
    if (!UnpackFiles(base, false))
        qFatal("cannot unpack the generated event");
    OpenShared(base);
    const std::vector<TCard> cards = PlanCards(count);
    const int half = int(cards.size()) / 2;
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Index files of its own: they lie in the working folder.
    QDir().mkpath(base + QStringLiteral("_second"));
    env.insert(QStringLiteral("VESK_WORK_FOLDER"), base + QStringLiteral("_second"));
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--second"), envFile, base, QString::number(cards.size()), QString::number(half),
                  QString::number(int(cards.size()) - half)});
    if (!second.waitForReadyRead(600000))
        qFatal("the second program did not start");
    QElapsedTimer t;
    t.start();
    second.write("go\n");
    second.closeWriteChannel();
    const int stored = ProcessCards(cards, 0, size_t(half));
    second.waitForFinished(-1);
    const qint64 ms = t.elapsed();
    int complete = 0;
    for (const TCard &card : cards) {
        const int last = card.Readout.PunchCount;
        complete += LoadPunch(1, card.Readout.CardNo, 0, 97) && LoadPunch(1, card.Readout.CardNo, 0, last)
                    && LoadRecordInPlace(rkRun, card.Run) && !IsNoTime(ReadPackedTime(RunBuf, RunField::RunTime));
    }
    std::printf("two readout programs at once: %zu cards in %lld ms, this one stored %d, the other ended with %d; "
                "%d of %zu cards complete afterwards: %s\n",
                cards.size(), ms, stored, second.exitCode(), complete, cards.size(),
                complete == int(cards.size()) ? "nothing lost" : "CARDS LOST");
    FreeClassRankLists();
    CloseFiles();
}

// "Calculate places" on the server beside the bare pass, each on the event
// as the generator left it.
void PlacesOnServer(const db::TServerSettings &server, const QString &base, int repeats)
{
    std::vector<qint64> pass, floor;
    qint64 written = 0;
    for (int round = 0; round < repeats; ++round) {
        if (!UnpackFiles(base, false) || !OpenEventData())
            qFatal("cannot open the generated event on the server");
        IndexAll();
        CurrentStage = 1;
        BarePlaces bare(server, db::ServerTablesOf(EventDatabase().Backend())->schemaName());
        const auto saved = bare.Saved();
        QElapsedTimer t;
        t.start();
        written = bare.Pass();
        floor.push_back(t.nsecsElapsed());
        bare.Restore(saved);
        t.start();
        CalculatePlaces();
        pass.push_back(t.nsecsElapsed());
        CloseFiles();
    }
    const Stats p = Summary(pass), f = Summary(floor);
    std::printf("Calculate places on the server (%lld places written):\n", written);
    std::printf("  CalculatePlaces     min %9.1f ms  median %9.1f ms\n", p.min, p.median);
    std::printf("  bare libpq pass     min %9.1f ms  median %9.1f ms\n", f.min, f.median);
    const double ratio = p.median / f.median;
    std::printf("  ratio (median) %.2fx, goal 2x: %s\n", ratio, ratio <= 2 ? "met" : "MISSED");
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetSoundPlayer([](const QString &, bool) {});
    if (argc == 7 && std::strcmp(argv[1], "--second") == 0)
        return SecondProgram(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]),
                             atoi(argv[5]), atoi(argv[6]));
    // --places: only the places pass.
    const bool placesOnly = argc > 1 && std::strcmp(argv[1], "--places") == 0;
    if (placesOnly)
        --argc, ++argv;
    const int repeats = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const int count = argc > 2 ? std::max(1, atoi(argv[2])) : 10000;
    const int competitors = argc > 3 ? std::max(1, atoi(argv[3])) : 20000;
    QTemporaryDir dir;

    QString envFile = qEnvironmentVariable("VESK_TEST_SERVER");
    const QString script = QStringLiteral(VESK_SOURCE_DIR_BENCH "/scripts/test-server.sh");
    const bool own = envFile.isEmpty() || !QFile::exists(envFile);
    if (own) {
        envFile = dir.filePath(QStringLiteral("server.env"));
        if (QProcess::execute(script, {QStringLiteral("start"), envFile}) != 0)
            qFatal("cannot start a server");
    }
    const db::TServerSettings server = ReadServer(envFile);

    const TEventGenResult made = bench::GenerateResultsEvent(
        dir, competitors, true, 0.45, QStringLiteral("Srv%1").arg(QFileInfo(dir.path()).fileName().remove('-')));
    const QString base = EventBasePath;
    UseServer(server);

    std::vector<qint64> processed, bare, processRounds, bareRounds;
    qint64 stored = 0, trips = 0, mostTrips = 0, bareTrips = 0;
    QElapsedTimer copy;
    for (int round = 0; round < repeats && !placesOnly; ++round) {
        // Unpacked anew: the first computer copies the event to the server.
        copy.start();
        if (!UnpackFiles(base, false) || !OpenEventData())
            qFatal("cannot open the generated event on the server");
        const qint64 copyMs = copy.elapsed();
        IndexAll();
        CurrentStage = 1;
        BuildClassRankLists();
        const std::vector<TCard> cards = PlanCards(count);
        BareWriter writer(server, db::ServerTablesOf(EventDatabase().Backend())->schemaName());
        qint64 processRound = 0, bareRound = 0;
        db::IServerTables &serverTables = *db::ServerTablesOf(EventDatabase().Backend());
        for (const TCard &card : cards) {
            const qint64 tripsBefore = serverTables.roundTrips();
            QElapsedTimer t;
            t.start();
            stored += ProcessCardReadout(card.Readout.CardNo, 0, nullptr, card.Readout.Finish.Time, 1, card.Readout) > 0;
            processed.push_back(t.nsecsElapsed());
            const qint64 cardTrips = serverTables.roundTrips() - tripsBefore;
            trips += cardTrips;
            // The whole card in one pipeline.
            bareTrips += 1;
            mostTrips = std::max(mostTrips, cardTrips);
            processRound += processed.back();
            t.start();
            writer.Write(card);
            bare.push_back(t.nsecsElapsed());
            bareRound += bare.back();
        }
        processRounds.push_back(processRound);
        bareRounds.push_back(bareRound);
        std::printf("round %d: event copied to the server in %lld ms, %zu cards\n", round + 1, copyMs, cards.size());
        std::fflush(stdout);
        FreeClassRankLists();
        CloseFiles();
    }
    if (placesOnly) {
        PlacesOnServer(server, base, repeats);
        if (own)
            QProcess::execute(script, {QStringLiteral("stop"), envFile});
        return 0;
    }
    const Stats p = Summary(processRounds), b = Summary(bareRounds);
    std::printf("server tables over 127.0.0.1: %d competitors, %lld punches before; %zu cards a round, %lld stored\n",
                made.Competitors, made.Punches, processed.size() / size_t(repeats), stored / repeats);
    std::printf("  ProcessCardReadout  round min %9.1f ms  median %9.1f ms   per card p50 %.3f ms  p99 %.3f ms\n",
                p.min, p.median, Percentile(processed, 0.5), Percentile(processed, 0.99));
    std::printf("  libpq floor         round min %9.1f ms  median %9.1f ms   per card p50 %.3f ms  p99 %.3f ms\n",
                b.min, b.median, Percentile(bare, 0.5), Percentile(bare, 0.99));
    const double cardsDone = double(std::max<size_t>(processed.size(), 1));
    std::printf("  round trips to the server per card: %.2f on average, %lld at most; floor %.2f\n",
                double(trips) / cardsDone, mostTrips, double(bareTrips) / cardsDone);
    const double ratio = p.median / b.median;
    const double p50 = Percentile(processed, 0.5) / Percentile(bare, 0.5);
    const double p99 = Percentile(processed, 0.99);
    std::printf("  readout / floor (median rounds) %.2fx, goal 2x: %s\n", ratio, ratio <= 2 ? "met" : "MISSED");
    std::printf("  readout p50 / floor p50 %.2fx, goal 2x: %s\n", p50, p50 <= 2 ? "met" : "MISSED");
    std::printf("  readout p99 %.3f ms, goal 10 ms: %s\n", p99, p99 < 10 ? "met" : "MISSED");
    TwoPrograms(envFile, base, count);
    PlacesOnServer(server, base, repeats);
    if (own)
        QProcess::execute(script, {QStringLiteral("stop"), envFile});
    return 0;
}
