/*
 * Matches relay teams read from semicolon-separated leg lines to the variants of their class's
 * course. The import parses a line into a leg, begins a new team at leg number 1 and, once a team
 * is complete, tries the variants by loading the course of a leg into CurrentCourse and comparing
 * codes. The outcome goes into the team's existing variant record and into a protocol shown at the
 * end. The search overwrites the shared ClassBuf, CourseBuf and CurrentCourse, so a caller must
 * not keep unsaved data there. Building a relay course is a separate path that leaves its result
 * in CourseBuf.
 */
#include "courses/OcadVariants.h"

#include "courses/CourseAccess.h"
#include "courses/CourseFiles.h"
#include "courses/CurrentCourse.h"
#include "courses/TeamLabels.h"
#include "datastore/ClassRecord.h"
#include "datastore/CourseRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassCourseFields.h"
#include "datastore/fields/ClassStartFields.h"
#include "datastore/fields/CourseLengthFields.h"
#include "datastore/fields/CourseFields.h"
#include "datastore/fields/TeamVariantFields.h"
#include "foundation/FileUtils.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "platform/CodePage.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace C = CourseField;
namespace K = ClassField;
using namespace course;

namespace {

// Caps the fields kept of a line. Codes stand in the even fields from 8 to 198 at the most, so a
// leg holds up to 96 codes.
constexpr int MaxFields = 200;
constexpr int MaxTeamIndex = 999; // TeamKey keeps the index below 1000

// A number of the file: read as a real and rounded, 0 for no number.
int FileNumber(const QString &text) { return ImportedWholeNumber(text); }

// The first %d takes the number and a second one, if the format has it, the variant: "OK: %s %d
// variant %d" with H21, 5 and 3 gives "OK: H21 5 variant 3".
QString Filled(QString format, const QString &name, int number, int variant = 0)
{
    format.replace(format.indexOf(QStringLiteral("%s")), 2, name);
    format.replace(format.indexOf(QStringLiteral("%d")), 2, QString::number(number));
    const qsizetype at = format.indexOf(QStringLiteral("%d"));
    if (at >= 0)
        format.replace(at, 2, QString::number(variant));
    return format;
}

void FinishTeam(const CTeam &team, QStringList &protocol)
{
    qint32 classId = -1;
    int teamIndex = 0;
    const int variant = FindTeamVariant(team, classId, teamIndex);
    StoreTeamVariant(team, variant, classId, teamIndex, protocol);
}

} // namespace

int CLeg::Code(int i) const { return i >= 1 && i <= CodeCount() ? Codes[size_t(i - 1)].Code : 0; }

// Writes the layout ParseOcadVariantLine reads. StartNo and FinishNo are not used: the line has S1
// and F1 whatever the leg holds. Codes 31 and 45 of leg 2 of team 5 in H21 give
// ";H21;5.2;;;S1;;31;;45;;F1".
QString CLeg::OcadLine(const QString &name, int number) const
{
    QString line = QStringLiteral(";") + name + QStringLiteral(";") + QString::number(number) + QStringLiteral(".")
        + QString::number(LegNo) + QStringLiteral(";;;S1;;");
    for (const CCode &c : Codes)
        line += QString::number(c.Code) + QStringLiteral(";;");
    return line + QStringLiteral("F1");
}

const CLeg *CTeam::Leg(int i) const { return i >= 1 && i <= LegCount() ? Legs[size_t(i - 1)].get() : nullptr; }

// Works from one shared code to the next: each leg's own codes before it go on that leg's branch,
// then the shared code takes one row below the longest branch. With legs 31, 32, 40 and 33, 40,
// rows 1 and 2 hold 31 and 32 on branch 1, row 1 holds 33 on branch 2, 40 is shared in row 3 and
// the finish is in row 4. A refusal inside the loop leaves CourseBuf partly filled, so the caller
// must not store it.
bool CTeam::BuildRelayCourse() const
{
    const auto refuse = [this] {
        MyMessageDlg(QString(),
                     GetLangText(QStringLiteral("Štafetovou trať %s nelze sestavit"),
                                 QStringLiteral("Relay course %s cannot be built"))
                         .replace(QStringLiteral("%s"), Name),
                     mtError, mbOK);
        return false;
    };
    const int legs = LegCount();
    if (legs < 1 || legs > MaxBranches)
        return refuse();
    // Codes of leg 1 that every other leg visits too.
    std::vector<int> common;
    // A code that leg 1 visits twice is listed twice, and then every leg must visit it twice or
    // the course is refused.
    for (const CCode &c : Legs[0]->Codes) {
        const bool everywhere = std::all_of(Legs.begin() + 1, Legs.end(), [&c](const std::unique_ptr<CLeg> &leg) {
            return std::any_of(leg->Codes.begin(), leg->Codes.end(), [&c](const CCode &k) { return k.Code == c.Code; });
        });
        if (everywhere)
            common.push_back(c.Code);
    }

    ClearCourseRecord();
    quint8 *buf = CourseBuf;
    SetText(buf, C::Name, 30, Name.left(30));
    buf[C::Legs] = quint8(legs);
    buf[C::Branches] = quint8(legs);
    SetCode(buf, 0, 1, 1);
    SetCommon(buf, 1, false);
    SetCode(buf, 1, 1, 0); // the default finish moves behind the legs

    // For each leg, readIndex is the first code not yet placed and nextRow the first free row on
    // its branch.
    std::vector<int> readIndex(size_t(legs), 0); // from 0 here
    std::vector<int> nextRow(size_t(legs), 1);
    int m = 0;
    for (const int c : common) {
        for (int j = 0; j < legs; ++j) {
            const std::vector<CCode> &codes = Legs[size_t(j)]->Codes;
            // The search starts behind the codes already placed, so a shared code that this leg
            // visited earlier is not found again.
            auto at = std::find_if(codes.begin() + readIndex[size_t(j)], codes.end(),
                                   [c](const CCode &k) { return k.Code == c; });
            if (at == codes.end())
                return refuse(); // shared codes in another order than on leg 1
            for (auto k = codes.begin() + readIndex[size_t(j)]; k != at; ++k) {
                if (nextRow[size_t(j)] > MaxPositions)
                    return refuse();
                SetCode(buf, nextRow[size_t(j)]++, j + 1, k->Code);
            }
            readIndex[size_t(j)] = int(at - codes.begin());
        }
        // The longest branch decides the row, so that no leg's own code lies at or below the
        // shared code.
        m = *std::max_element(nextRow.begin(), nextRow.end());
        if (m > MaxPositions)
            return refuse();
        SetCode(buf, m, 1, c);
        SetCommon(buf, m, true);
        // Each leg steps over the shared code and goes on below it, which brings all branches
        // level again.
        for (int j = 0; j < legs; ++j) {
            ++readIndex[size_t(j)];
            nextRow[size_t(j)] = m + 1;
        }
    }
    // The finish row comes after the last control and is not counted in ControlCount; with m at
    // MaxPositions it is row MaxPositions + 1.
    SetCode(buf, m + 1, 1, 21);
    SetCommon(buf, m + 1, true);
    SetU16(buf, C::ControlCount, quint16(m));
    SetPositions(buf, m);
    return true;
}

// Fields are counted from 1, and the semicolon at the start of a line makes field 1 empty. In
// ";H21;5.1;;;S1;;31;;32;;F1" the class is field 2, team and leg are field 3, the start is field
// 6, the codes are fields 8 and 10 and the finish is field 12, the last one.
std::unique_ptr<CLeg> ParseOcadVariantLine(const QString &line, QString &className, int &teamNumber)
{
    if (line.trimmed().isEmpty())
        return nullptr;
    QStringList f = line.split(QLatin1Char(';'));
    if (f.size() > MaxFields)
        f = f.mid(0, MaxFields);
    const int n = int(f.size());
    const auto field = [&f, n](int i) { return i >= 1 && i <= n ? f[i - 1] : QString(); };
    const auto dropLetter = [](const QString &t) { return FileNumber(t.mid(1)); };

    auto leg = std::make_unique<CLeg>();
    className = field(2);
    const QString numbers = field(3);
    // Without a dot the whole field is the team number and LegNo stays 0, so the import does not
    // begin a team with such a line.
    const qsizetype dot = numbers.indexOf(QLatin1Char('.'));
    teamNumber = FileNumber(dot < 0 ? numbers : numbers.left(dot));
    leg->LegNo = dot < 0 ? 0 : FileNumber(numbers.mid(dot + 1));
    leg->StartNo = dropLetter(field(6));
    // Stopping at n - 2 keeps the finish field and the empty field before it out of the codes.
    for (int i = 8; i <= n - 2; i += 2)
        leg->AddCode(FileNumber(field(i)));
    leg->FinishNo = n >= 1 ? dropLetter(field(n)) : 0;
    return leg;
}

bool LegMatchesCurrentCourse(const CLeg &leg)
{
    const TCourseBuffer &cc = CurrentCourse;
    const int n = qBound(0, int(cc.Len), MaxPositions);
    if (leg.CodeCount() < n)
        return false;
    for (int i = 1; i <= n; ++i)
        if (leg.Code(i) != cc.Codes[size_t(i)])
            return false;
    // Codes[0] is the start, compared as it is, while finish codes begin at 21, so 20 is taken
    // off: finish 21 equals FinishNo 1.
    return leg.StartNo == cc.Codes[0] && leg.FinishNo == cc.Codes[size_t(n + 1)] - 20;
}

// Legs are compared by their place in the team, not by LegNo, so they must have been added in
// running order. Only the legs the team holds are tested.
int FindTeamVariant(const CTeam &team, qint32 &classId, int &teamIndex)
{
    teamIndex = 0;
    classId = FindClassByName(team.Name);
    if (classId <= 0) {
        classId = -1;
        return -1;
    }
    LoadRecordInPlace(rkClass, classId);
    const int stage = CurrentStage;
    int courseId = ClassCourseId(ClassBuf, stage);
    if (courseId <= 0)
        courseId = ClassBuf[K::CombinedCourse(stage, 1)];
    // With a first start number of 101, team 103 has index 3. A number below the first one gives 0
    // or less, which StoreTeamVariant rejects.
    teamIndex = team.Number - GetU16(ClassBuf, K::FirstStartNo(stage)) + 1;
    if (courseId <= 0 || !LoadRecordInPlace(rkCourse, courseId) || IsRecordDeleted(rkCourse))
        return -1;
    const qint32 variants = VariantCount(CourseBuf);
    if (variants <= 0)
        return -1;
    int found = -1;
    // There is no break after a match, so a later matching variant replaces an earlier one.
    for (int v = 1; v <= variants; ++v) {
        bool all = true;
        for (int j = 1; j <= team.LegCount() && all; ++j) {
            // Refills CurrentCourse for leg j of variant v; LegMatchesCurrentCourse reads it, so
            // the two calls must stay together.
            LoadCourseById(1, false, classId, teamIndex, j, 0, v, false);
            all = LegMatchesCurrentCourse(*team.Leg(j));
        }
        if (all)
            found = v;
    }
    return found;
}

// Only changes a variant record that exists; a team without one gets an error line. Each call adds
// exactly one protocol line.
void StoreTeamVariant(const CTeam &team, int variant, qint32 classId, int teamIndex, QStringList &protocol)
{
    if (variant <= 0) {
        protocol << (classId <= 0 ? Filled(GetLangText(QStringLiteral("CHYBA: Kategorie %s pro team %d nenalezena"),
                                                       QStringLiteral("ERROR: Category %s for team %d not found")),
                                           team.Name, team.Number)
                                  : Filled(GetLangText(QStringLiteral("CHYBA: %s %d  Varianta nenalezena"),
                                                       QStringLiteral("ERROR: %s %d  Variant not found")),
                                           team.Name, team.Number));
        return;
    }
    // An index outside the key's range would reach another class's teams.
    const qint32 r = teamIndex >= 1 && teamIndex <= MaxTeamIndex
        ? FindRecord(rkTeamVariant, TeamKey(classId, teamIndex))
        : -1;
    if (r <= 0) {
        protocol << Filled(GetLangText(QStringLiteral("CHYBA: Kategorie %s neobsahuje štafetu %d"),
                                       QStringLiteral("ERROR: Category %s does not contain team %d")),
                           team.Name, team.Number);
        return;
    }
    LoadRecordInPlace(rkTeamVariant, r);
    SetI32(TeamVariantBuf, TeamVariantField::Variant, variant);
    WriteRecordInPlace(rkTeamVariant);
    protocol << Filled(GetLangText(QStringLiteral("OK: %s %d varianta %d"), QStringLiteral("OK: %s %d variant %d")),
                       team.Name, team.Number, variant);
}

void ImportTeamVariantsFromOcad(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QStringList protocol;
    {
        // The guard lives in its own block, so it is destroyed before the protocol is shown.
        TProgressGuard progress;
        ProgressStart(GetLangText(QStringLiteral("Importuji varianty"), QStringLiteral("Importing variants"))
                          + QStringLiteral("..."),
                      EstimateLineCount(fileName));
        std::unique_ptr<CTeam> team;
        int lines = 0;
        while (!file.atEnd()) {
            QByteArray bytes = file.readLine();
            // readLine keeps the line end, which would otherwise become part of the finish field.
            while (bytes.endsWith('\n') || bytes.endsWith('\r'))
                bytes.chop(1);
            ProgressStep(++lines);
            QString className;
            int number = 0;
            std::unique_ptr<CLeg> leg = ParseOcadVariantLine(FromCodePage(bytes), className, number);
            if (!leg)
                continue;
            // Leg 1 alone separates teams: class and number on later lines are ignored, and legs
            // before the first leg 1 are dropped.
            if (leg->LegNo == 1) {
                if (team)
                    FinishTeam(*team, protocol);
                team = std::make_unique<CTeam>(className, number);
            }
            if (team)
                team->AddLeg(std::move(leg));
        }
        // No further leg 1 follows the last team, so it is finished here.
        if (team)
            FinishTeam(*team, protocol);
    }
    ShowProtocol(GetLangText(QStringLiteral("Import variant štafet z OCADU"),
                             QStringLiteral("Import of team variants from OCAD")),
                 protocol);
}

void ImportTeamVariantsFromOcadCommand()
{
    QString fileName;
    if (ExecuteFileDialog(QString(), fileName, QString(), QString(), false))
        ImportTeamVariantsFromOcad(fileName);
}

} // namespace vesk
