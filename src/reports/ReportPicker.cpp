/*
 * Builds the picker's entries as fixed-width text, in which the leading columns serve as sort key
 * and group head and the later ones as the name. The caption and value functions cut a chosen line
 * at the same positions, so the column widths here have to change together. A line must also be
 * cut under the same event width that it was built with.
 */
#include "reports/ReportPicker.h"

#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassReportFields.h"
#include "datastore/fields/ClubFields.h"
#include "datastore/fields/EventColumnFields.h"
#include "foundation/StrUtils.h"
#include "reportcore/ReportCore.h"

#include <QtGlobal>

namespace vesk {

// A stored width of 0 gives 1 and one of 14 gives 10.
int ReportClubNameWidth() { return qBound(1, int(GetU8(EventBuf, EventField::EventClubShortNameLength)), 10); }

QStringList ReportPickerLines(int Kind)
{
    TSortedKeyList list;
    if (Kind == pkClasses) {
        const qint32 last = MaxRecordNo(rkClass);
        for (qint32 n = 1; n <= last; ++n) {
            if (!LoadRecord(rkClass, n) || IsRecordDeleted(rkClass))
                continue;
            // Bit 0 is stage 1: a set of 5 (binary 101) holds stages 1 and 3. The range test keeps
            // the shift within the 16 bits.
            const int stages = GetU16(ClassBuf, ClassField::StageSet);
            if (CurrentStage < 1 || CurrentStage > 16 || !((stages >> (CurrentStage - 1)) & 1))
                continue;
            // Padding on the left lets 2 sort before 10 as text; the two numbers fill five
            // characters, and the name starts at offset 5.
            list.Add(PadLeft(QString::number(GetU16(ClassBuf, ClassField::PrintGroup)), 3) +
                     PadLeft(QString::number(GetU16(ClassBuf, ClassField::PrintGroupOrder)), 2) +
                     PadRightCut(GetText(ClassBuf, ClassField::Name, 30), 30));
        }
    } else if (Kind == pkClubs) {
        const int width = ReportClubNameWidth();
        for (qint32 n = FirstRecord(rkClub); n > 0; n = NextRecord(rkClub)) {
            ReadRecordInPlace(rkClub);
            if (IsRecordDeleted(rkClub))
                continue;
            list.Add(PadRightCut(GetText(ClubBuf, ClubField::Country, 3), 3) +
                     PadRightCut(GetText(ClubBuf, ClubField::ShortName, 10), width) +
                     PadRightCut(GetText(ClubBuf, ClubField::Name, 40), 40));
        }
    }
    return list.Items();
}

std::vector<TPickerGroup> ReportPickerGroups(const QStringList &Lines)
{
    std::vector<TPickerGroup> groups;
    QString head;
    for (const QString &line : Lines) {
        // The lines must arrive sorted, for a head that comes back later opens a second group.
        if (groups.empty() || line.left(3) != head) {
            head = line.left(3);
            groups.push_back({head.trimmed(), {}});
        }
        groups.back().Lines << line;
    }
    return groups;
}

QString ReportPickerCaption(int Kind, const QString &Line)
{
    if (Kind == pkClasses)
        return Line.mid(5).trimmed();
    const int width = ReportClubNameWidth();
    return PadRightCut(Line.mid(3, width), width) + QStringLiteral("-") + Line.mid(3 + width).trimmed();
}

QString ReportPickerValue(int Kind, const QString &Line)
{
    if (Kind == pkClasses)
        return Line.mid(5).trimmed();
    return Line.mid(3, ReportClubNameWidth()).trimmed();
}

} // namespace vesk
