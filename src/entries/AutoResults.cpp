/*
 * Decides which classes are due for another results print and remembers what was printed.
 * AutoResultsClassCounts takes a snapshot of the classes of the current stage, Build or Restore
 * makes one row per class from it, and Check compares later snapshots with those rows. After
 * printing, MarkPrinted moves the rows forward; until then Check keeps reporting the same classes.
 * Rows and snapshot are matched by position, so both must be in the same class order. StateLines
 * gives the text that is saved, loaded and handed back to Restore.
 */
#include "entries/AutoResults.h"

#include "datastore/ClassRecord.h"
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "datastore/fields/ClassResultFields.h"
#include "foundation/Folders.h"
#include "foundation/WholeFiles.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTextStream>

namespace vesk {

namespace {

const QString TimeFormat = QStringLiteral("HH:mm:ss");

TAutoResultRow NewRow(const TAutoClassCount &c)
{
    TAutoResultRow r;
    r.ClassName = c.Name;
    r.Finished = c.Finished;
    return r;
}

// Seconds from the last print to now; a print before midnight counts on.
int SecondsSince(const QString &last, const QTime &now)
{
    // An empty or unreadable time gives -1, which Check takes as elapsed time unknown.
    const QTime t = QTime::fromString(last, TimeFormat);
    if (!t.isValid())
        return -1;
    int s = t.secsTo(now);
    // From 23:50:00 to 00:10:00 secsTo gives -85200, and adding 86400 makes it 1200 seconds.
    if (s < 0)
        s += 24 * 3600;
    return s;
}

} // namespace

void TAutoResultsTable::Build(const std::vector<TAutoClassCount> &Classes, const QTime &Now)
{
    Rows.clear();
    for (const TAutoClassCount &c : Classes) {
        TAutoResultRow r = NewRow(c);
        // A class without finishers keeps an empty print time, so its clock starts in Check with
        // the first finisher.
        if (c.Finished != 0)
            r.LastPrint = Now.toString(TimeFormat);
        Rows.push_back(r);
    }
}

void TAutoResultsTable::Restore(const QStringList &Lines, const std::vector<TAutoClassCount> &Classes)
{
    QHash<QString, TAutoResultRow> stored;
    for (const QString &line : Lines) {
        const QStringList f = line.split(QLatin1Char(';'));
        if (f.size() < 4 || f.at(0).isEmpty())
            continue;
        TAutoResultRow r;
        r.ClassName = f.at(0);
        r.Finished = f.at(1).trimmed().toInt();
        r.LastPrint = f.at(2).trimmed();
        r.Pages = f.at(3).trimmed().toInt();
        // When two lines name the same class, the later one replaces the earlier.
        stored.insert(r.ClassName, r);
    }
    Rows.clear();
    // A class without a stored row takes its current count and an empty print time; the next Check
    // then starts its clock.
    for (const TAutoClassCount &c : Classes)
        Rows.push_back(stored.contains(c.Name) ? stored.value(c.Name) : NewRow(c));
}

TAutoDue TAutoResultsTable::Check(const std::vector<TAutoClassCount> &Classes, const QTime &Now)
{
    // The loop below needs row i to belong to class i. On a mismatch the rows pass through their
    // own text form, which keeps count, print time and pages by class name; New and Difference are
    // worked out again afterwards. The size test comes first because std::equal would otherwise
    // read past the shorter list.
    TAutoDue due;
    // Classes added since the table was made get their row at their place.
    if (Rows.size() != Classes.size() ||
        !std::equal(Rows.begin(), Rows.end(), Classes.begin(),
                    [](const TAutoResultRow &r, const TAutoClassCount &c) { return r.ClassName == c.Name; }))
        Restore(StateLines(), Classes);
    // With 250 stored at the last print and 4 now, (4 - 250 + 256) % 256 gives 10 new finishers.
    for (size_t i = 0; i < Classes.size(); ++i) {
        const TAutoClassCount &c = Classes[i];
        TAutoResultRow &r = Rows[i];
        // The counter is one byte and wraps after 255 readouts.
        r.New = (c.Finished - r.Finished + 256) % 256;
        // The first finishers only start the clock; the class is not due in this check, however
        // many came in.
        if (c.Finished != 0 && r.LastPrint.isEmpty()) {
            r.LastPrint = Now.toString(TimeFormat);
            continue;
        }
        if (r.LastPrint.isEmpty())
            continue;
        const int seconds = SecondsSince(r.LastPrint, Now);
        r.Difference = seconds < 0 ? QString() : QTime(0, 0).addSecs(seconds).toString(TimeFormat);
        // Whole minutes count: 1799 seconds are 29 minutes and miss a limit of 30, 1800 reach it.
        // An unknown elapsed time rules out this condition, but the limit on new finishers still
        // applies.
        const bool byTime = seconds >= 0 && seconds / 60 >= Minutes && r.New > 0;
        if (r.New >= Competitors || byTime)
            (c.Relay ? due.Relay : due.Individual) << c.Name;
    }
    return due;
}

void TAutoResultsTable::MarkPrinted(const QStringList &Printed, const std::vector<TAutoClassCount> &Classes,
                                    const QTime &Now)
{
    for (size_t i = 0; i < Classes.size() && i < Rows.size(); ++i) {
        TAutoResultRow &r = Rows[i];
        if (r.ClassName != Classes[i].Name || !Printed.contains(r.ClassName))
            continue;
        // The count comes from the snapshot passed in, so with the one given to Check, runners
        // read out during printing still count as new next time.
        r.Finished = Classes[i].Finished;
        r.New = 0;
        r.LastPrint = Now.toString(TimeFormat);
        r.Difference.clear();
        ++r.Pages;
    }
}

int TAutoResultsTable::PageTotal() const
{
    int total = 0;
    for (const TAutoResultRow &r : Rows)
        total += r.Pages;
    return total;
}

QStringList TAutoResultsTable::StateLines() const
{
    QStringList lines;
    for (const TAutoResultRow &r : Rows)
        lines << QStringLiteral("%1;%2;%3;%4;").arg(r.ClassName).arg(r.Finished).arg(r.LastPrint).arg(r.Pages);
    return lines;
}

std::vector<TAutoClassCount> AutoResultsClassCounts()
{
    std::vector<TAutoClassCount> out;
    const qint32 last = MaxRecordNo(rkClass);
    for (qint32 n = 1; n <= last; ++n) {
        if (!LoadRecord(rkClass, n) || IsRecordDeleted(rkClass))
            continue;
        // Bit 0 stands for stage 1, so a value of 5 means stages 1 and 3. The range test on
        // CurrentStage comes first to keep the shift within the 16 bits.
        const int stages = GetU16(ClassBuf, ClassField::StageSet);
        if (CurrentStage < 1 || CurrentStage > 16 || !((stages >> (CurrentStage - 1)) & 1))
            continue;
        out.push_back({GetText(ClassBuf, ClassField::Name, 30), ClassBuf[ClassField::ReadoutCount(CurrentStage)],
                       CurrentClassLegCount() > 1});
    }
    return out;
}

QString AutoResultsStateFile(int Stage, const QDate &Day)
{
    return QDir(UserFolder()).filePath(QStringLiteral("res%1-%2.dat").arg(Stage).arg(Day.toString(Qt::ISODate)));
}

bool SaveAutoResultsState(const QString &Path, const TAutoResultsTable &Table, QString &Error)
{
    QString text;
    for (const QString &line : Table.StateLines())
        text += line + QLatin1Char('\n');
    return WriteFileWholeCause(Path, text.toUtf8(), Error);
}

bool LoadAutoResultsState(const QString &Path, QStringList &Lines)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // Lines is cleared only once the file is open, so a failed load leaves the caller's list as it
    // was.
    Lines.clear();
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (!line.trimmed().isEmpty())
            Lines << line;
    }
    return true;
}

} // namespace vesk
