// Loads a relay course of 10 legs, 5 branches and 6 fork sections into the
// current-course buffer for 10,000 (team, leg) pairs of a class, each team
// with its own stored variant, and beside it copies the same course record
// field by field 10,000 times. Each is repeated; min and median printed, the
// load first with the order cache cold, then warm.
// Usage: bench_Courses [repeats], 7 by default.
#include "BenchStats.h"
#include "FixtureEvent.h"
#include "courses/CourseAccess.h"
#include "courses/CurrentCourse.h"
#include "courses/Kontroly.h"
#include "courses/RelayCombinatorics.h"
#include "courses/Trate.h"
#include "datastore/CourseRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/CoursePositionFields.h"
#include "datastore/fields/CourseVariantFields.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>

using namespace vesk;
using bench::Stats;
using bench::Summary;
using bench::Timed;
namespace C = CourseField;

namespace {

constexpr int Teams = 1000;
constexpr int Legs = 10;

// Every field of a course record at its offset into a plain structure.
struct TCopiedCourse {
    int legs, branches, positions, climb, climbMin, climbMax, controls, controlsMin, controlsMax, variants;
    double length, lengthMin, lengthMax;
    QString name;
    int codes[72][5], sequence[72][5], lines[72][5], labelX[72][5], labelY[72][5];
    int flags[72], shared[72], masks[31][6], exchange[5], exchangeAt[5][6];
};

void CopyFieldByField(const quint8 *c, TCopiedCourse &out)
{
    out.legs = c[C::Legs];
    out.branches = c[C::Branches];
    out.name = GetText(c, C::Name, 30);
    out.length = GetReal(c, C::Length);
    out.lengthMin = GetReal(c, C::LengthMin);
    out.lengthMax = GetReal(c, C::LengthMax);
    out.climb = GetU16(c, C::Climb);
    out.climbMin = GetU16(c, C::ClimbMin);
    out.climbMax = GetU16(c, C::ClimbMax);
    out.controls = GetU16(c, C::ControlCount);
    out.controlsMin = c[C::ControlCountMin];
    out.controlsMax = c[C::ControlCountMax];
    out.positions = GetI16(c, C::Positions);
    out.variants = GetI32(c, C::VariantCount);
    // All 72 positions and 5 branches are copied however few the course uses, so the cost of a
    // copy does not depend on the course. The inner loop alone reads 72 * 5 * 5 = 1800 fields.
    for (int p = 0; p < 72; ++p) {
        for (int b = 1; b <= 5; ++b) {
            out.codes[p][b - 1] = GetU16(c, C::Code(p, b));
            out.sequence[p][b - 1] = c[C::Sequence(p, b)];
            out.lines[p][b - 1] = GetI16(c, C::LegLine(p, b));
            out.labelX[p][b - 1] = GetI16(c, C::LabelX(p, b));
            out.labelY[p][b - 1] = GetI16(c, C::LabelY(p, b));
        }
        out.flags[p] = c[C::PositionFlags + p];
        out.shared[p] = c[C::SharedPosition(p)];
    }
    for (int s = 1; s <= 30; ++s)
        for (int b = 1; b <= 5; ++b)
            out.masks[s][b] = GetU16(c, C::ForkLegMask(s, b));
    for (int i = 1; i <= 4; ++i) {
        out.exchange[i] = GetI16(c, C::LoopExchange(i));
        for (int k = 1; k <= 5; ++k)
            out.exchangeAt[i][k] = c[C::LoopExchangeAfter(i, k)];
    }
}


} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number gives 0 from atoi and is raised to 1, so there is at least one run
    // to summarise.
    const int repeats = argc > 1 ? qMax(1, atoi(argv[1])) : 7;
    QTemporaryDir dir;
    test::TFixtureEvent ev(dir.path());
    RegisterControlRecord();
    ev.SetAutoLength(false);
    ev.SetAutoClimb(false);

    // Start, six forks of five branches with a common control between them, finish.
    test::TCourseBuilder b(QStringLiteral("Relay"), Legs);
    b.Start(1);
    for (int f = 0; f < 6; ++f) {
        std::vector<std::vector<int>> branches;
        // Each branch has two controls. Fork 0 uses codes 100 to 109, fork 1 uses 120 to 129 and
        // fork 5 uses 200 to 209. The common controls take 250 to 254, so no code occurs twice.
        for (int br = 0; br < 5; ++br)
            branches.push_back({100 + f * 20 + br * 2, 101 + f * 20 + br * 2});
        b.Fork(branches);
        if (f < 5)
            b.Common(250 + f);
    }
    b.Finish(21);
    const qint32 course = b.Append();
    // The stored record is read back into CourseBuf, its length and climb are worked out there,
    // and the result is written back. The variant count is taken from the buffer right after this,
    // while it holds this course.
    LoadRecordInPlace(rkCourse, course);
    CalcCourseLengthClimb(CourseBuf, true, true);
    WriteRecordInPlace(rkCourse);
    const qint32 variants = GetI32(CourseBuf, C::VariantCount);
    const qint32 cls = ev.AddClass(QStringLiteral("Relay"), course, 1);
    std::mt19937 random(7);
    // The remainder lies between 0 and variants - 1, and adding 1 makes it a variant number from 1
    // to variants. The count must be above 0 for the division. The fixed seed hands the same
    // variants to the teams on each run.
    for (int t = 1; t <= Teams; ++t)
        ev.AddTeamVariant(cls, t, qint32(random() % quint32(variants)) + 1);

    // Both loops add to this sum and it is printed at the end, so the compiler cannot drop their
    // work as unused.
    int checksum = 0;
    auto loadAll = [&] {
        for (int t = 1; t <= Teams; ++t)
            for (int leg = 1; leg <= Legs; ++leg) {
                LoadCourseById(1, false, cls, t, leg, 0, 0, false);
                checksum += CurrentCourse.Controls;
            }
    };
    // A private copy of the record, so the copying loop reads the same bytes whatever the loads do
    // to CourseBuf.
    std::vector<quint8> record(CourseBuf, CourseBuf + CourseBufSize);
    auto copyAll = [&] {
        TCopiedCourse copy;
        for (int i = 0; i < Teams * Legs; ++i) {
            CopyFieldByField(record.data(), copy);
            // The element read changes with i and stays inside the 72 x 5 array: i = 73 reads
            // codes[1][3].
            checksum += copy.codes[i % 72][i % 5];
        }
    };

    // The cache is emptied once, just before the cold pass. That pass also warms it for the
    // repeated runs, so the cold figure is a single measurement and has no median.
    ClearPermutationCache();
    const qint64 cold = Timed(loadAll);
    std::vector<qint64> load, copy;
    for (int r = 0; r < repeats; ++r) {
        load.push_back(Timed(loadAll));
        copy.push_back(Timed(copyAll));
    }
    const Stats l = Summary(load);
    const Stats c = Summary(copy);
    std::printf("course: %d legs, %d branches, %d fork sections, %d variants; %d (team, leg) loads per run, %d runs\n",
                Legs, 5, 6, variants, Teams * Legs, repeats);
    std::printf("LoadCourseById, cache cold (first run): %8.2f ms\n", cold / 1e6);
    // The median is in milliseconds for 10,000 loads, so a median of 5 ms comes out as 0.5 us a
    // load.
    std::printf("LoadCourseById, cache warm:  min %8.2f ms  median %8.2f ms  (%.2f us a load)\n", l.min, l.median,
                l.median * 1000.0 / (Teams * Legs));
    std::printf("field-by-field record copy:  min %8.2f ms  median %8.2f ms  (%.2f us a copy)\n", c.min, c.median,
                c.median * 1000.0 / (Teams * Legs));
    std::printf("ratio (median load / median copy): %.1fx, goal within 20x  [checksum %d]\n", l.median / c.median,
                checksum);
    return 0;
}
