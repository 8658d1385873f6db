#pragma once
// A small event for tests, built through the record layer only: stages,
// point objects, courses with loops, butterflies and forks, classes, relay
// team variants, competitors and runs, all in typed record files of a
// folder with their index files. Message boxes and input boxes are answered
// from the fixture and recorded.
#include "datastore/DataV.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <initializer_list>
#include <vector>

namespace vesk::test {

// A course record put together in memory, appended with Append().
// Single course: Codes({start, ..., finish}). Relay: Start, then Common and
// Fork pieces, then Finish; each piece takes its positions after the last.
class TCourseBuilder {
public:
    explicit TCourseBuilder(const QString &name, int legs = 1);

    TCourseBuilder &Codes(std::initializer_list<int> codes);
    TCourseBuilder &Codes(const QList<int> &codes);
    TCourseBuilder &Start(int code);
    TCourseBuilder &Common(int code);
    // Branch b (from 1) runs branches[b - 1]; the fork takes as many positions
    // as its longest branch.
    TCourseBuilder &Fork(const std::vector<std::vector<int>> &branches);
    TCourseBuilder &Finish(int code);

    TCourseBuilder &Loop(int p, int master);
    TCourseBuilder &Butterfly(int p, int mark);
    TCourseBuilder &Group(int p, int value);
    TCourseBuilder &FreeOrder(int p);
    TCourseBuilder &Line(int p, int b, int line);
    TCourseBuilder &LegMask(int section, int b, int mask);
    TCourseBuilder &LoopExchange(int master, int exchange, int occurrence);
    TCourseBuilder &Variants(qint32 count);
    TCourseBuilder &Length(double km);
    TCourseBuilder &Climb(int metres);
    TCourseBuilder &Stage(int stage);
    // Raw byte for damaged records.
    TCourseBuilder &Byte(int offset, quint8 value);

    quint8 *Data() { return m_data.data(); }
    int Positions() const;
    // Appends the record to the course file; its record number.
    qint32 Append();

private:
    int m_next = 0; // next free position
    int m_branches = 1;
    std::vector<quint8> m_data;
};

class TFixtureEvent {
public:
    // Typed files of every kind in folder, empty, with their index files.
    explicit TFixtureEvent(const QString &folder, int stages = 1);
    ~TFixtureEvent();
    TFixtureEvent(const TFixtureEvent &) = delete;
    TFixtureEvent &operator=(const TFixtureEvent &) = delete;

    // A point object of the stage (CurrentStage for 0); its type from the
    // number. Its record number.
    qint32 AddPoint(int number, double x = 0, double y = 0, int stage = 0, int routeType = 0);
    qint32 AddClass(const QString &name, qint32 courseId, int firstStartNo = 0, int stage = 0);
    void SetClassCourse(qint32 classId, int stage, qint32 courseId);
    // Combined leg i of the class in the stage: course and its source leg.
    void SetCombinedLeg(qint32 classId, int stage, int i, qint32 courseId, int sourceLeg);
    // Changes the class record in place (start times, counts, stage set...).
    void EditClass(qint32 classId, const std::function<void(quint8 *cls)> &edit);
    // A map line point of the stage (CurrentStage for 0); its record number.
    qint32 AddLinePoint(double x, double y, int stage = 0);
    // A relay team record of the class; its record number (the team ID).
    qint32 AddTeam(qint32 classId, int stage = 0);
    qint32 AddTeamVariant(qint32 classId, int teamNumber, qint32 variant, int stage = 0);
    qint32 AddCompetitor(const QString &name);
    qint32 AddRun(qint32 competitorId, qint32 classId, int teamId = 0, int leg = 0, int noInClass = 0,
                  int stage = 0);

    qint32 AddClub(const QString &shortName, const QString &name);
    // Changes the record of that kind and number: edit works on its buffer,
    // which is written back in place.
    void Edit(TRecordKind kind, qint32 id, const std::function<void(quint8 *rec)> &edit);

    void SetStageMapScale(int stage, double scale);
    void SetAutoLength(bool on);
    void SetAutoClimb(bool on);

    // Writes the event as a real event file "<folder>/fx.VESK" (settings
    // record included) and closes its working files: the fixture is done
    // with afterwards. The file's path.
    QString PackEvent();
    // The base path of the working files ("<folder>/fx").
    QString Base() const { return m_folder + QStringLiteral("/fx"); }

    // Answers: message boxes take the next of Answers (mrOk once empty);
    // input boxes the next of Inputs (a null text cancels).
    QStringList Messages;
    std::deque<int> Answers;
    QStringList Prompts;
    std::deque<QString> Inputs;

private:
    QString m_folder;
};

} // namespace vesk::test
