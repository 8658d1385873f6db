/*
 * Picks the prize winners out of the run records and reads the sheet layout their texts are placed
 * by. BuildAwardList has the runs sorted by class and result, walks the leading entries of a class
 * up to its number of certificates and joins class, name and place with semicolons; SplitAwardLine
 * takes such a line apart again. AwardTemplatePath may return an empty path, which
 * ReadAwardTemplate accepts and answers with zero boxes. Building a list loads records into shared
 * buffers such as ClassBuf and RunBuf, so what the caller had there is lost.
 */
#include "reports/Awards.h"

#include "datastore/ClassRecord.h"
#include "datastore/CompetitionTables.h"
#include "datastore/DataV.h"
#include "datastore/PackedTime.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassReportFields.h"
#include "datastore/fields/CompetitorFields.h"
#include "datastore/fields/RunFields.h"
#include "datastore/fields/RunResultFields.h"
#include "foundation/FileUtils.h"
#include "foundation/Folders.h"
#include "foundation/Lang.h"
#include "foundation/Prompts.h"
#include "foundation/TagReader.h"
#include "foundation/VeskConfig.h"
#include "reportcore/ReportCore.h"

#include <QDir>
#include <QFileInfo>

namespace vesk {

namespace {

// Result states (disqualified, did not finish...) start here: such a run
// has no time to be awarded for.
constexpr double FirstStateMinutes = 31950;

// The order is that of TAwardField and of TAwardTemplate::Boxes, because the reader uses one index
// for all of them; moving a tag here would fill another text's box.
const char *const BoxTags[] = {"category", "name", "place", "date"};

} // namespace

QStringList AllClassNamesSorted()
{
    TSortedKeyList list;
    for (qint32 n = FirstRecord(rkClass); n > 0; n = NextRecord(rkClass)) {
        ReadRecordInPlace(rkClass);
        if (!IsRecordDeleted(rkClass))
            list.Add(GetText(ClassBuf, ClassField::Name, 30));
    }
    return list.Items();
}

QStringList BuildAwardList(int Total, const QStringList *Classes)
{
    const QStringList classes = Classes ? *Classes : AllClassNamesSorted();
    TSortedKeyList keys;
    const int competitors = RecordCount(rkCompetitor);
    ProgressStart(GetLangText(QStringLiteral("vytvářím seznam"), QStringLiteral("creating list")), 2 * competitors);
    TProgressGuard progress;
    int counter = 0;
    BuildRunList(Total == 0 ? 2 : 3, Total == 0 ? 1 : 2, 1, 0, keys, CurrentStage, counter, &classes);
    // Guards the division for an empty class list. With 200 competitors in 8 classes the bar
    // advances by 25 a class.
    const int perClass = classes.isEmpty() ? 0 : competitors / int(classes.size());
    const int timeField = Total == 0 ? RunField::RunTime : RunField::TotalTime;

    QStringList lines;
    for (const QString &className : classes) {
        counter += perClass;
        ProgressStep(counter);
        const QStringList entries = GetClassEntries(keys, className, 30);
        if (entries.isEmpty())
            continue;
        const qint32 classId = FindClassByName(className.trimmed());
        if (classId <= 0 || !LoadRecord(rkClass, classId))
            continue;
        const int prizes = GetU16(ClassBuf, ClassField::AwardCertificates);
        const int n = std::min(int(entries.size()), prizes);
        double previous = 0;
        QString place;
        for (int i = 1; i <= n; ++i) {
            // The last five characters of an entry carry the competitor number, which leads to
            // both the run and the name.
            const qint32 competitor = entries.at(i - 1).right(5).trimmed().toInt();
            if (FindRecord(rkRun, RunKey(CurrentStage, 0, 0, competitor)) <= 0)
                continue;
            ReadRecordInPlace(rkRun);
            if (GetU16(RunBuf, RunField::Stage) != CurrentStage || RunBuf[RunField::NotCompeting] != 0)
                continue;
            const double time = PackedTimeToReal(ReadPackedTime(RunBuf, timeField));
            // Equal times share the place of the first of them, and the next slower one takes its
            // position in the list: 30, 31, 31 and 33 minutes give places 1, 2, 2 and 4. The place
            // text therefore lives outside the loop.
            if (time > previous)
                place = QString::number(i);
            previous = time;
            if (time >= FirstStateMinutes)
                continue;
            QString name;
            if (LoadRecord(rkCompetitor, competitor))
                name = GetText(CompetitorBuf, CompetitorField::Name, 40);
            lines << className.trimmed() + QLatin1Char(';') + name + QLatin1Char(';') + place;
        }
    }
    return lines;
}

QString AwardTemplatePath()
{
    const QString own = QDir(GetReportsFolder()).filePath(QStringLiteral("awards.VRE"));
    if (QFileInfo::exists(own))
        return own;
    const QString installed = QDir(ProgramFolder()).filePath(QStringLiteral("Templates/Reports/awards.VRE"));
    return QFileInfo::exists(installed) ? installed : QString();
}

bool ReadAwardTemplate(const QString &Path, TAwardTemplate &Template, QString &Error)
{
    // Reset before the first return, so that a missing file or body leaves default boxes and
    // nothing from an earlier template.
    Template = TAwardTemplate{};
    if (Path.isEmpty() || !QFileInfo::exists(Path))
        return true;
    QString text, root, body;
    ReadFileText(Path, text);
    if (GetXmlElementText(text, QStringLiteral("veskaword"), root) == 0 ||
        GetXmlElementText(root, QStringLiteral("body"), body) == 0)
        return true;
    Template.ImageFile = GetXmlTagAttr(body, QStringLiteral("image"), QStringLiteral("file")).left(255);
    for (int b = 0; b < 4; ++b) {
        const QString tag = QLatin1String(BoxTags[b]);
        TAwardBox &box = Template.Boxes[size_t(b)];
        for (const char *attr : {"x", "y", "height"}) {
            bool ok = false;
            // Whole numbers pass, "12.5" does not. A failure returns at once, with the boxes read
            // so far already filled in.
            const int value = GetXmlTagAttr(body, tag, QLatin1String(attr)).trimmed().toInt(&ok);
            if (!ok) {
                // The three texts go into one arg call, so a percent sign with a digit in the path
                // is not taken for a further placeholder.
                Error = GetLangText(QStringLiteral("Chybná hodnota \"%1\" prvku <%2> v souboru %3."),
                                    QStringLiteral("Wrong value \"%1\" of the element <%2> in the file %3."))
                            .arg(QLatin1String(attr), tag, Path);
                return false;
            }
            (attr[0] == 'x' ? box.X : attr[0] == 'y' ? box.Y : box.Height) = value;
        }
        const QString center = GetXmlTagAttr(body, tag, QStringLiteral("center")).trimmed().toLower();
        box.Center = center == QLatin1String("1") || center == QLatin1String("yes") || center == QLatin1String("true");
    }
    return true;
}

// Splits at semicolons outside quotes. The quotes themselves are dropped and a doubled one inside
// a quoted field stands for one, so "A;B";C;1 gives A;B, C and 1. An unclosed quote takes the rest
// of the line into its field.
QStringList SplitAwardLine(const QString &Line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (int i = 0; i < Line.size(); ++i) {
        const QChar c = Line.at(i);
        if (c == QLatin1Char('"')) {
            if (quoted && i + 1 < Line.size() && Line.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == QLatin1Char(';') && !quoted) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    // Callers can index the first three fields even for an empty line; further fields are kept.
    while (fields.size() < 3)
        fields << QString();
    return fields;
}

} // namespace vesk
