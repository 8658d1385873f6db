/*
 * Applies what the competitor form changes in a run and its competitor. Input is read and checked
 * before the first write, so a refused box leaves the records as they were. SetRunResultStatus
 * stores the result and starts the log entry; AppendResultChangeLog must come after it, because it
 * completes the entry from the stored run. The functions share RunBuf, CompetitorBuf and ClassBuf
 * with the code they call, which is why records are loaded again before they are changed.
 */
#include "entries/CompetitorResult.h"

#include "datastore/ClassRecord.h"
#include "datastore/ClubTable.h"
#include "datastore/CompetitionTables.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/TableSupport.h"
#include "datastore/fields/CompetitorEntryFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/TimeUtils.h"
#include "results/ClassRankLists.h"
#include "results/Journals.h"
#include "results/RunResult.h"
#include "foundation/FoundationPorts.h"

#include <cmath>

namespace vesk {

namespace {

namespace R = RunField;
namespace C = CompetitorField;

QString Filled(const QString &text, const QString &value)
{
    // Only the first %s is replaced, so nested calls fill a text with several places from left to
    // right. A text without %s comes back unchanged.
    QString out = text;
    const int at = out.indexOf(QStringLiteral("%s"));
    return at < 0 ? out : out.replace(at, 2, value);
}

void Warn(const QString &text) { MyMessageDlg(QString(), text, mtWarning, mbOK); }

bool ReadTimeBox(const QString &text, const QString &boxName, TPackedTime &time)
{
    if (TextToPackedTime(text, time))
        return true;
    Warn(Filled(Filled(GetLangText(QStringLiteral("%s: \"%s\" není čas"), QStringLiteral("%s: \"%s\" is no time")),
                       boxName),
                text.trimmed()));
    return false;
}

// A number typed with a point or a comma; an empty box is 0.
bool ReadNumberBox(const QString &text, double &value)
{
    // \"12,5\" reads as 12.5, while \"1.234,5\" ends up with two points and is refused.
    const QString t = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty()) {
        value = 0;
        return true;
    }
    bool ok = false;
    value = t.toDouble(&ok);
    return ok && std::isfinite(value);
}

// Besides testing the run, this puts its stored state into RunBuf, so changes not yet written
// there are lost. Call it before setting fields, not between setting and writing.
bool LoadLiveRun(qint32 runId) { return runId > 0 && LoadRecordInPlace(rkRun, runId) && !IsRecordDeleted(rkRun); }

} // namespace

int ResultStatusOfAction(int action)
{
    switch (action) {
    case raDisqualified:
        return rsDisqualified;
    case raDidNotFinish:
        return rsDidNotFinish;
    case raAverage:
        return rsAverage;
    case raDidNotStart:
        return rsNoTime;
    default:
        return 0;
    }
}

bool SetRunResultStatus(qint32 runId, int action, const TResultFields &fields, TChangeLogEntry &entry)
{
    if (!LoadLiveRun(runId))
        return false;
    int status = ResultStatusOfAction(action);
    TPackedTime check, start, finish;
    // The chain stops at the first box that cannot be read, so the user gets one warning at a time
    // and nothing has been written yet.
    if (!ReadTimeBox(fields.Check, GetLangText(QStringLiteral("Kontrola"), QStringLiteral("Check")), check) ||
        !ReadTimeBox(fields.Start, GetLangText(QStringLiteral("Start"), QStringLiteral("Start")), start) ||
        !ReadTimeBox(fields.Finish, GetLangText(QStringLiteral("Cíl"), QStringLiteral("Finish")), finish))
        return false;
    double points = 0;
    if (!ReadNumberBox(fields.Points, points)) {
        Warn(Filled(GetLangText(QStringLiteral("Body: \"%s\" není číslo"), QStringLiteral("Points: \"%s\" is no number")),
                    fields.Points.trimmed()));
        return false;
    }
    const double checkTime = PackedTimeToReal(check);
    const double startTime = PackedTimeToReal(start);
    const double finishTime = PackedTimeToReal(finish);

    LoadLiveRun(runId);
    const qint32 cardNo = GetI32(RunBuf, R::CardNo);
    const int cardUse = RunBuf[R::CardUse];
    int computed = 0;
    int missing = 0;
    // Without a punching system computed and missing both stay 0, and a recalculation then stores
    // status 0.
    if (PunchingSystem() > 0) {
        int shortfall = 0;
        computed = ComputeRunResult(runId, cardNo, cardUse, TCardReadout(), false, false, finishTime, startTime, missing,
                                    shortfall);
    }
    // Classifying by hand passes on no missing punches, even when the computation has just found
    // some.
    if (action == raClassify)
        missing = 0;
    // A recalculation takes the computed status and passes -1 in place of the typed points, though
    // a points box that is no number has already been refused above.
    if (action == raRecalculate) {
        status = computed;
        points = -1;
    }

    // The result writer keeps a stored start or check when given none; the
    // form's empty box means the time is gone.
    if (LoadLiveRun(runId) && (IsNoTime(start) || IsNoTime(check))) {
        // Start and check are cleared separately, so a time that was given is not touched here.
        // The run must be written before WriteReadoutToRun, which would otherwise find the old
        // time still stored.
        if (IsNoTime(start))
            WritePackedTime(RunBuf, R::StartTime, NoTime);
        if (IsNoTime(check))
            WritePackedTime(RunBuf, R::CheckTime, NoTime);
        WriteRecordInPlace(rkRun);
    }
    WriteReadoutToRun(CurrentStage, runId, QString(), true, points, 0, missing, true, status, finishTime, startTime,
                      checkTime);

    // The reset drops whatever the caller's entry held before. Competitor, leg, run, mistakes and
    // points stay 0 until AppendResultChangeLog fills them in.
    entry = TChangeLogEntry{};
    entry.Action = action;
    entry.Check = check;
    entry.Start = start;
    entry.Finish = finish;
    return true;
}

bool AppendResultChangeLog(int lane, qint32 runId, TChangeLogEntry entry)
{
    if (!LoadLiveRun(runId))
        return false;
    // The entry is a copy, so the values filled in here do not reach the caller.
    entry.IdComp = GetU16(RunBuf, R::CompetitorId);
    entry.Leg = RunBuf[R::Leg];
    entry.IdRun = runId;
    entry.Mistakes = GetI16(RunBuf, R::Mistakes);
    // The log holds whole points and halves round away from zero: 12.5 is logged as 13.
    entry.Points = int(std::lround(GetFloat(RunBuf, R::Points)));
    return AppendChangeLogLine(lane, ChangeLogLine(FoundationPorts.ClockNow(), entry.Action, entry.IdComp, entry.Leg, entry.IdRun,
                                                   entry.Check, entry.Start, entry.Finish, entry.Mistakes,
                                                   entry.Points));
}

bool SaveCompetitorEdits(qint32 competitorId, qint32 runId, const TCompetitorEdits &edits)
{
    if (!LoadLiveRun(runId) || competitorId <= 0 || !LoadRecordInPlace(rkCompetitor, competitorId))
        return false;
    bool cardOk = false;
    const QString cardText = edits.CardNo.trimmed();
    // An empty box means card number 0 and leaves cardOk false, so the test below has to ask for
    // text first. \"12a\", \"-5\" and numbers beyond 32 bits are refused.
    const qint32 cardNo = cardText.isEmpty() ? 0 : cardText.toInt(&cardOk);
    if (!cardText.isEmpty() && (!cardOk || cardNo < 0)) {
        Warn(Filled(GetLangText(QStringLiteral("Číslo čipu \"%s\" není celé číslo"),
                                QStringLiteral("Card number \"%s\" is not a whole number")),
                    cardText));
        return false;
    }
    const qint32 classId = FindClassByName(edits.ClassName);
    if (classId <= 0) {
        Warn(Filled(GetLangText(QStringLiteral("Kategorie %s nebyla nalezena"), QStringLiteral("Class %s not found")),
                    edits.ClassName));
        return false;
    }
    // Only the first 10 characters are searched, the length of a stored short name, while the
    // warning shows the full text.
    const qint32 clubId = FindClubByShortName(edits.ClubShortName.left(10));
    if (clubId <= 0) {
        Warn(Filled(GetLangText(QStringLiteral("Oddíl %s nebyla nalezena"), QStringLiteral("Club %s not found")),
                    edits.ClubShortName));
        return false;
    }

    // The lookups of class and club came in between, so the competitor is loaded afresh before its
    // fields are set; the run is treated the same way below.
    LoadRecordInPlace(rkCompetitor, competitorId);
    SetU16(CompetitorBuf, C::ClubId, quint16(clubId));
    SetText(CompetitorBuf, C::Name, 40, edits.Name.left(40));
    SetText(CompetitorBuf, C::NatCode, 10, edits.NatCode.left(10));
    const QString licence = edits.Licence.trimmed();
    // An empty licence box keeps the stored licence. Of a longer text only the first character
    // counts.
    if (!licence.isEmpty())
        SetI32(CompetitorBuf, C::Licence, LicenceLetterToCode(licence.at(0)));
    WriteRecordInPlace(rkCompetitor);

    LoadLiveRun(runId);
    SetU16(RunBuf, R::ClassId, quint16(classId));
    SetI32(RunBuf, R::CardNo, cardNo);
    WriteRecordInPlace(rkRun);
    return true;
}

bool StorePaperCardPoints(qint32 runId, double cardPoints)
{
    if (!LoadLiveRun(runId))
        return false;
    // Everything needed from the run is copied out of RunBuf before the class is loaded.
    const int classId = GetU16(RunBuf, R::ClassId);
    const double start = tablesupport::GetTime(RunBuf, R::StartTime);
    const double finish = tablesupport::GetTime(RunBuf, R::FinishTime);
    // If start or finish is missing, the run time becomes NoTimeMinutes instead of a difference
    // with a placeholder in it.
    const double runTime = start >= NoTimeMinutes || finish >= NoTimeMinutes ? double(NoTimeMinutes)
                                                                             : SubtractTimes(finish, start);
    double penalty = 0;
    // A run without a class, or with one that cannot be loaded, gets no penalty.
    if (classId > 0 && LoadRecord(rkClass, classId))
        penalty = ScoreOvertimePenalty(ClassBuf, runTime);
    if (!LoadLiveRun(runId))
        return false;
    // 120 card points with a penalty of 15 are stored as 105; 30 points with a penalty of 45 as 0.
    SetFloat(RunBuf, R::Points, float(qMax(0.0, cardPoints - penalty)));
    WriteRecordInPlace(rkRun);
    return true;
}

} // namespace vesk
