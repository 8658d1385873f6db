#pragma once
// The table of automatic results printing: per class of the current stage
// the finished count at its last print, the new finishers since, the time
// of the last print and how often it was printed; a class is due when
// enough new runners came in or enough time passed with at least one.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <vector>

namespace vesk {

struct TAutoClassCount {
    QString Name;
    int Finished = 0; // the class's 8-bit readout counter
    bool Relay = false;
};

struct TAutoResultRow {
    QString ClassName;
    int Finished = 0;     // at the last print
    int New = 0;
    QString LastPrint;    // time text, empty before the first finisher
    QString Difference;
    int Pages = 0;
};

struct TAutoDue {
    QStringList Individual;
    QStringList Relay;
    bool Empty() const { return Individual.isEmpty() && Relay.isEmpty(); }
};

class TAutoResultsTable {
public:
    std::vector<TAutoResultRow> Rows;
    int Competitors = 10; // new finishers that make a class due
    int Minutes = 30;     // minutes after which one new finisher does

    // The first check: today's counts count as printed, nothing is due.
    void Build(const std::vector<TAutoClassCount> &Classes, const QTime &Now);
    // Rows of the state file, matched to the classes by name: a class
    // without a row gets one as at building, rows of classes gone are
    // dropped, the order is the classes' order.
    void Restore(const QStringList &Lines, const std::vector<TAutoClassCount> &Classes);
    // A check: the due classes. They stay due until MarkPrinted.
    TAutoDue Check(const std::vector<TAutoClassCount> &Classes, const QTime &Now);
    // The classes whose print ended well, with the counts of the check, as
    // printed now.
    void MarkPrinted(const QStringList &Printed, const std::vector<TAutoClassCount> &Classes, const QTime &Now);
    int PageTotal() const;
    // One line per row: class;finished;last print;pages;
    QStringList StateLines() const;
};

// The classes of the current stage in record order with their counts.
std::vector<TAutoClassCount> AutoResultsClassCounts();
// "res<stage>-<yyyy-mm-dd>.dat" in the per-user configuration folder.
QString AutoResultsStateFile(int Stage, const QDate &Day);
// False with the reason when the file could not be written.
bool SaveAutoResultsState(const QString &Path, const TAutoResultsTable &Table, QString &Error);
// The lines of the state file; false when there is none.
bool LoadAutoResultsState(const QString &Path, QStringList &Lines);

} // namespace vesk
