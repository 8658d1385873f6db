// The old fixed ticket layout: 29-character columns on a page of text lines.
#include "epunch/Tickets.h"

#include "courses/CurrentCourse.h"
#include "datastore/CompetitionTables.h"
#include "datastore/CompetitorLookups.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/CompetitorEntryFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/RunCardFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/TeamFields.h"
#include "foundation/Lang.h"
#include "foundation/LangPair.h"
#include "foundation/StrUtils.h"

#include <cmath>

namespace vesk {

namespace {

// The layout counts in characters: ticket r, from 1, owns columns (r - 1) * 29 + 1 to r * 29 of a
// page line.
constexpr int OldColumn = 29;
constexpr int OldPageLines = 68;

// Writes the 29 characters of ticket r into page line q (from 1).
void PutSegment(QStringList &page, int q, int r, const QString &text)
{
    if (q < 1 || q > OldPageLines)
        return;
    while (page.size() < q)
        page.append(QString());
    QString &line = page[q - 1];
    // Cuts or pads the line to the width of the tickets on the left, then adds this one. What
    // stood to the right is lost, so the tickets of a page must be built from left to right: for r
    // = 3 the line keeps 58 characters and ends with 87.
    line = line.leftJustified((r - 1) * OldColumn, QLatin1Char(' '), true) + PadRightCut(text, OldColumn);
}

} // namespace

// Reads the run in RunBuf, which must be loaded before the call.
QString FinishStartCheckLine()
{
    QString line = Spaces(29);
    auto place = [&](int col, const QString &text) { line.replace(col - 1, text.size(), text); };
    auto timeText = [](int off) {
        const TPackedTime p = ReadPackedTime(RunBuf, off);
        return IsNoTime(p) ? QString() : PackedTimeToText(p);
    };
    place(1, QStringLiteral("F:"));
    // Keeps the last six characters, so a longer time text loses its front; no time gives six
    // blanks, and the next label stays in its column.
    place(3, timeText(RunField::FinishTime).right(6).rightJustified(6));
    place(11, QStringLiteral("S:"));
    place(13, timeText(RunField::StartTime).right(6).rightJustified(6));
    if (PunchingSystem() == 1) {
        place(21, QStringLiteral("C:"));
        const TPackedTime check = ReadPackedTime(RunBuf, RunField::CheckTime);
        const int stage = CurrentStage;
        // A check time counts as missing when it is unset, all zeros, or equal in hundredths to
        // the no-finish marker of the stage.
        const bool missing = IsNoTime(check) || (check.Minutes == 0 && check.Seconds == 0 && check.Hundredths == 0) ||
                             TimeToHundredths(PackedTimeToReal(check)) ==
                                 TimeToHundredths(NoFinishMarkerTime(StageZeroHour(stage), StageZeroMinute(stage)));
        // The cut leaves "Missin", which fills columns 23 to 28 of the 29.
        place(23, missing ? QStringLiteral("Missing").left(6) : timeText(RunField::CheckTime).right(6).rightJustified(6));
    }
    return line.left(29);
}

// The number of lines comes from OldPrintedLines: a sheet with fewer lines is filled up with blank
// ones, and lines beyond it are left out.
QStringList OldTicketPageLines(const TTicketSheet &sheet, int perPage)
{
    perPage = qMax(1, perPage);
    QStringList out;
    for (int q = 0; q < sheet.OldPrintedLines; ++q) {
        QString line = q < sheet.Lines.size() ? sheet.Lines[q] : QString();
        line = line.leftJustified(perPage * OldColumn, QLatin1Char(' '), true);
        // The dot replaces the last character of each column except the rightmost: with three
        // tickets, indexes 28 and 57.
        for (int c = 1; c < perPage; ++c)
            line[c * OldColumn - 1] = QLatin1Char('.');
        out << line;
    }
    return out;
}

void BuildOldTicket(TTicketSheet &sheet, int r, int variant)
{
    QStringList &page = sheet.Lines;
    const int stage = CurrentStage;
    const bool relay = GetU16(RunBuf, RunField::TeamId) != 0;
    const QString teamLeg = QString::number(GetI32(TeamBuf, TeamField::TeamNo)) + QLatin1Char('-') +
                            QString::number(GetU8(RunBuf, RunField::Leg));
    const QString name = GetText(CompetitorBuf, CompetitorField::Name, 40).trimmed();
    const QString clubShort = GetText(ClubBuf, ClubField::ShortName, 10).trimmed();
    const QString natCode = GetText(CompetitorBuf, CompetitorField::NatCode, 10).trimmed();
    const QString className = GetText(ClassBuf, ClassField::Name, 30).trimmed();
    const int compId = GetU16(CompetitorBuf, CompetitorField::Id);

    for (int q = 1; q <= 7; ++q)
        PutSegment(page, q, r, QString());
    PutSegment(page, 8, r, name.left(28));
    PutSegment(page, 9, r, (relay ? GetText(TeamBuf, TeamField::Name, 22) : GetText(ClubBuf, ClubField::Name, 40)).trimmed().left(28));
    // The widths add up to 26: seven for club and code, a blank, one licence letter and 17 for the
    // ID.
    QString l10 = PadRightCut(clubShort + natCode.left(4), 7) + QLatin1Char(' ') +
                  LicenceCodeToLetter(GetI32(CompetitorBuf, CompetitorField::Licence)).left(1).leftJustified(1);
    l10 += (QStringLiteral("ID:") + QString::number(compId).rightJustified(14)).right(17);
    PutSegment(page, 10, r, l10);
    PutSegment(page, 11, r, QString());
    PutSegment(page, 12, r, QLatin1Char(' ') + className + QStringLiteral("  ") + (relay ? teamLeg : QString()));
    PutSegment(page, 13, r, QString());
    PutSegment(page, 15, r, QString());
    const TTicketTemplate &tpl = sheet.Template;
    if (variant == 0) {
        PutSegment(page, 14, r, QStringLiteral("    ") + RunResultText(RunBuf, ClassBuf, stage, false));
        PutSegment(page, 16, r, FinishStartCheckLine());
        PutSegment(page, 17, r, TicketFieldValue(QStringLiteral("RunResultTotal"), false, tpl, nullptr));
    } else {
        PutSegment(page, 14, r, QString());
        PutSegment(page, 16, r, QString());
        PutSegment(page, 17, r, relay ? QString() : FinishStartCheckLine());
    }
    PutSegment(page, 18, r, QString(28, QLatin1Char('-')) + QLatin1Char(' '));
    // Ticket r uses entry r - 1, so the list must reach that far before Percent is set below.
    while (sheet.Bars.size() < r)
        sheet.Bars.append({int(sheet.Bars.size()) + 1, 19, QVector<int>(194, 0)});
    if (!TicketSplitTimes())
        return;

    // The split lines of the template block, without bars, legend, leaders,
    // statistics and product line; losses within -50 and 100 only.
    TTicketTemplate plain;
    plain.CharsPerColumn = 29;
    plain.NavigationLevel = false;
    QVector<int> percent;
    const QStringList block = SplitTimesBlock(false, plain, percent, true).split(QLatin1Char('|'));
    sheet.Bars[r - 1].Percent = percent;
    int q = 19;
    // The lines after the block follow it directly, so their place depends on how many splits
    // there are.
    for (const QString &line : block)
        PutSegment(page, q++, r, line);
    PutSegment(page, q++, r, QString());
    PutSegment(page, q++, r, name);
    PutSegment(page, q++, r, QStringLiteral("ID:") + (relay ? teamLeg : QString::number(compId)) + QLatin1Char(' ') +
                                 L("Čip", "Card").rightJustified(6) + QLatin1Char(':') +
                                 QString::number(GetI32(RunBuf, RunField::CardNo)));
    QString classLine = className;
    const QString startNo = CompetitorStartNoText().trimmed();
    if (relay)
        classLine += QLatin1Char(' ') + teamLeg;
    else if (!startNo.isEmpty())
        classLine += QLatin1Char(' ') + L("St.č.", "St.No.") + QLatin1Char(':') + startNo;
    classLine += QLatin1Char(' ') + clubShort + natCode;
    PutSegment(page, q++, r, classLine.left(29));
    // Blanks the rest of the column, so a page used again keeps nothing of a longer ticket.
    while (q <= OldPageLines)
        PutSegment(page, q++, r, QString());
}

} // namespace vesk
