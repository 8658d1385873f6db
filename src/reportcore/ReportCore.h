#pragma once
// What every list generator shares: sorted lists of fixed-width keys (class or
// print group, order value, record identifier), the class and club choices of
// the report dialogs, closed classes, the column templates (".VRE") that lay a
// line out by columns, and a few text routines.
#include "datastore/DataV.h"
#include "datastore/PackedTime.h"
#include "reportcore/ReportPipeline.h"

#include <QByteArray>
#include <QCollator>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace vesk {

// A string list kept in the order of the user's locale, case-insensitive,
// numbers compared as text and punctuation counted (a blank sorts before
// digits and letters). Adding a text the list holds (equal by that order)
// adds nothing. Keys are sorted once when first read after adding.
class TSortedKeyList {
public:
    TSortedKeyList();
    // False when an equal text is already held.
    bool Add(const QString &text);
    // Adds without telling: keys of a bulk build are merged once when first
    // read (an equal text held or added before stays, the later is dropped).
    void Append(const QString &text);
    // Room for that many more keys appended, so that none is copied as they come.
    void Reserve(qsizetype more);
    int Count() const;
    const QString &At(int i) const;
    const QStringList &Items() const;
    // Position of the first entry not before text (Count() when none).
    int FindNotBefore(const QString &text) const;
    void Clear();
    int Compare(const QString &a, const QString &b) const;

private:
    void settle() const;
    QCollator m_collator;
    mutable std::vector<std::pair<QCollatorSortKey, QString>> m_pending;
    mutable std::vector<QCollatorSortKey> m_keys;
    mutable QStringList m_items;
};

// Options of the report dialogs that the generators read: made with these
// defaults at start, changed only when a report dialog closes with OK.
struct TReportOptions {
    // Results dialog.
    bool NewPages = false;       // every class on a new page
    int ClassChoice = 0;         // 0 all, 1 selected, 2 changed, 3 new closed, 4 all closed, 5 groups
    double DelayMinutes = 5;     // minutes.seconds
    int PeopleRange = 0;         // 0 all, 1 prize places, 2 press places, 3 OtherCount
    int OtherCount = 10;
    bool WritePunches = false;
    bool WritePoints = false;
    int ChangeCodeBy = 0;
    bool SplitTimesPlaces = true;
    bool TotalFinishedStageOnly = false;
    bool IofSplitTimes = true;   // IOF XML results: split times
    bool IofNatCodes = true;     // IOF XML: kept for the dialog, changes nothing
    bool RelayPlaces = false;
    bool RelayTotal = true;
    bool RelaySplitTimes = false;
    bool RelayClubRegCode = false;
    bool ShowId = false;
    int ResultStageChoice = 0;   // 0 stage, 1 total
    int ResultTypeChoice = 0;
    bool PreselectRelayResults = true;
    // Start-list dialog.
    bool StartNewPages = false;
    int StartClassChoice = 0;    // 0 all, 1 selected
    bool ClubPayments = true;
    bool ClubFees = true;
    bool LentCardsOnly = false;
    bool ClubClassAllStages = false;
    bool ClubStartNumbers = true;
    bool ClubStartNumbersAllStages = false;
    bool ClubCards = true;
    bool ClubCardsAllStages = false;
    bool ECardsLentOnly = false;
    bool RelayNames = true;
    bool RelayCards = true;
    bool AllStarts = true;
    int StartNumber = 1;         // 1..10
    bool StartShowId = false;
    int StartStageChoice = 0;
    int StartTypeChoice = 0;
    int RelayEventMode = 0;      // 3: the relay classes are a team event
};
extern TReportOptions ReportOptions;

// The column template of the class being listed; column 0 is not shown.
// Stage columns are indexed 1..10 (0 unused).
using TStageColumns = std::array<qint16, 11>;
struct TReportLayout {
    qint32 Width = 100;
    QString HeaderText;
    QString BodyTemplate;
    std::vector<int> LineBreaks;
    qint16 CompId = 0, CompName = 0, CompNatCode = 0, CompLicence = 0, CompWRE = 0, CompUser = 0,
           CompRankPoints = 0, CompRankPlace = 0;
    qint16 ClubShort = 0, ClubName = 0, ClubCountry = 0;
    TStageColumns RunClass{}, RunCourse{}, RunECard{}, RunStartTime{}, RunStartNo{}, RunResult{}, RunPoints{},
        RunResultTotal{}, RunPlace{}, RunPlaceTotal{}, TeamMemberName{};
    qint16 order = 0;
    qint16 RunLoss = 0, NewRankPoints = 0, Punches = 0;
    qint16 TeamId = 0, TeamName = 0, TeamClubShort = 0, TeamStartNo = 0;
};
extern TReportLayout ReportLayout;

// The individual runs (no team, no leg) a run list walked past, by stage
// and competitor, so that a pass over the list copies them back instead of
// reading each again. A competitor with more than one such run in a stage
// is left to the usual lookup.
class TListedRuns {
public:
    // Keeps RunBuf as read, with its record ID.
    void Keep(int stage, qint32 competitorId);
    // The competitor's run of the stage into RunBuf as the run lookup would
    // load it; false when none was kept.
    bool Load(int stage, qint32 competitorId) const;
    // The kept run, else the lookup itself (ReadDataBackCasEtaZav).
    bool LoadOrRead(int stage, qint32 competitorId) const;
    // Room for that many runs, so that keeping them moves nothing.
    void Reserve(qsizetype runs);

private:
    struct TKept {
        qint32 at = -1; // the run's place in m_bytes, in runs
        qint32 id = 0;
        bool ambiguous = false;
    };
    QHash<qint64, TKept> m_runs;
    std::vector<quint8> m_bytes; // the runs kept, one after the other
};

// Within one list pass: what a load left in a kind's buffer, kept by record
// ID, so that the classes, courses and clubs of thousands of lines are read
// once each. Only for records the pass does not change.
class TPassRecords {
public:
    void LoadClass(qint32 id); // cleared when there is none
    void LoadCourseOfClass();
    void LoadClubOfCompetitor();
    // LoadRecord, read at the first call for the kind and ID: its answer and
    // the buffer as it left it.
    bool Load(TRecordKind kind, qint32 id);
    // Keeps the kind's buffer as read, under its record ID, as Load would.
    void Keep(TRecordKind kind);
    // LoadCompetitor without the run: the competitor kept, else read.
    bool LoadCompetitor(qint32 id);
    // The competitors of these IDs kept before the lines that load them:
    // most of the event in one walk over the competitors, a few read by ID
    // in one go.
    void KeepCompetitors(QList<qint32> ids);
    // Room for that many more records of the kind, kept with no move.
    void Reserve(TRecordKind kind, qsizetype records);
    // In the event's tables, the clubs of the competitors kept read in one
    // go, so that the lines find each one without a query of its own.
    void ReadClubsOfCompetitors() const;

private:
    struct TKept {
        size_t at = 0; // where the buffer lies in m_bytes
        bool found = false;
    };
    QHash<qint64, TKept> m_kept;
    std::vector<quint8> m_bytes; // the buffers kept, one after the other
    QList<qint64> m_clubs;       // of the competitors kept
    void keepBuffer(qint64 key, TRecordKind kind, bool found);
};

// Key builders (see the layout in the report generators): class in 1-30 (or
// its number in 1-3), the order part, the record identifier. Counter counts
// the records visited and steps the progress bar. Runs, when given, keeps
// the individual runs of the stage walked past.
void BuildRunList(int Mode, int OrderKind, int ClassKeyKind, int Leg, TSortedKeyList &Result, int Stage,
                  int &Counter, const QStringList *Classes, TListedRuns *Runs = nullptr);
// With Classes in the event's tables, only the runs of those classes are
// read, through the class index; Runs, when given, then keeps them.
// Records, when given, keeps the competitors that have a line.
void BuildCompetitorList(int Mode, int OrderKind, int ClassKeyKind, const QStringList *Classes, int &Counter,
                         bool StageFlag, int ToStage, int FromStage, TSortedKeyList &Result,
                         TListedRuns *Runs = nullptr, TPassRecords *Records = nullptr);
void BuildTeamList(int Mode, TSortedKeyList &Result, int Stage, const QStringList *Classes, int &Counter);

// What 1 classes (Scope 0 those of CurrentStage, 1 all; Choice 0 all, 1 those
// whose results of CurrentStage are not printed, 5 their print groups), What 2
// club short names. In sorted order.
QStringList GetClassList(int What, int Scope, int Choice);
// Classes whose prize places can no longer change; sets their closed flag.
QStringList FindClosedClasses(bool Total, bool AllClosed);
// Leading places to list for the class in ClassBuf; 0 lists all.
int GetPeopleRangeCount(const TReportOptions &Options);
// The entries whose first Width characters, trimmed, are Key, in list order.
QStringList GetClassEntries(const TSortedKeyList &List, const QString &Key, int Width);

// Kind 0 start list, 1 results, 2 relay start list, 3 relay results. Reads
// the template the class record in ClassBuf names; a broken element is
// reported once and left out.
void LoadReportFormat(int Kind, int Total);
// The template of a name: the reports folder, then Templates/Formats of the
// program folder, then DEFAULT.VRE there; empty when none. A name that is no
// plain base name finds nothing.
QString ReportTemplatePath(const QString &name);
void TemplateCompetitorColumns(QString &Line, bool Fresh);
void TemplateRunColumns(QString &Line, int Stage);
void TemplateTeamLine(QString &Line);
void WriteTemplateLine(std::unique_ptr<QStringList> &Lines, const QString &Text, int &Count, TReportKind Kind);

QString FinalOrPreliminaryText();
QString ListHeadingText(int Total, int Results, int Group);
QString ExpandTownName(const QString &Text);
// An 8-byte real of a record.
double GetDoubleField(const quint8 *rec, int off);
QString ClockTimeText(const TPackedTime &PackedTime);
// A field of a ";"-separated line: a ";" inside would shift the later
// fields, so it becomes ",".
QString CsvField(const QString &text);
// The club of the competitor in CompetitorBuf into ClubBuf; club 10000
// (vacant places) and missing clubs give a cleared club.
void LoadClubOfCompetitor();
// The course of the class in ClassBuf in CurrentStage into CourseBuf;
// cleared when it has none.
void LoadCourseOfClass();
qint64 UnixMillisecondsNow();

} // namespace vesk
