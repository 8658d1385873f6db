#pragma once
// Realistic events for measurements and tests: persons with Czech names in
// clubs, classes with courses of 15 to 30 controls, one run a competitor,
// punches and split times of the finished runs. Everything is written through
// the record layer into a new event, which is then packed into its event file
// like a save does; the working files are removed afterwards.
#include <QPointF>
#include <QString>
#include <QtGlobal>

#include <vector>

namespace vesk {

// Competitors, runs and clubs are numbered in 16-bit fields: the generator
// makes at most this many of each, leaving the top of the range free for
// entries made later.
constexpr int MaxGeneratedCompetitors = 65000;
constexpr int MaxGeneratedClubs = 65000;
constexpr int MaxGeneratedClasses = 999;
// Controls of a course record.
constexpr int MaxGeneratedCourseControls = 70;

struct TEventGenOptions {
    // 1 to MaxGeneratedCompetitors.
    int Competitors = 2000;
    // Kinds 11 to 17 in the event's database tables (the DBTables setting on)
    // or in typed files.
    bool DbTables = true;
    // 0 picks a count that fits the competitors (300 clubs for 20,000).
    int Clubs = 0;
    int Classes = 40;
    // Beyond the 40 class names of the age groups the names come round again
    // with a number ("H21 2"), up to 999 classes; off, Classes stops at 40.
    bool NumberedClasses = false;
    int MinControls = 15;
    int MaxControls = 30;
    // Share of the runs that reached the finish and have punches and splits.
    double Finished = 0.9;
    quint32 Seed = 15;
    // 0 picks four times MaxControls, at least 60.
    int Controls = 0;
    // Empty keeps the generator's own event name.
    QString EventName;
    // Records as the program's editors make them: class defaults (report
    // templates, prize places), control kinds, start and finish points and
    // registration codes of the club's short name and a number; the splits
    // as a readout and the result pass leave them, with the finish split
    // (control n + 1) and the places on every control and leg.
    bool Complete = false;
    // With a width, the controls, start and finish lie on a map of this size
    // in map millimetres whose bottom left corner is (0, 0), the stage's map
    // corner, and the stage keeps the template file name and the scale
    // (thousands).
    double MapWidthMm = 0;
    double MapHeightMm = 0;
    QString MapTemplate;
    double MapScale = 0;
};

struct TEventGenPerson {
    QString LastName, FirstName, NatCode, ClubShort, ClubName, ClassName;
    qint32 Card = 0;
    bool Women = false;
};

struct TEventGenResult {
    QString EventFile; // the written event file
    int Clubs = 0;
    int Classes = 0;
    int Controls = 0;
    int Competitors = 0;
    int Runs = 0;
    qint64 Punches = 0;
    qint64 Splits = 0;
    qint64 FileBytes = 0;
    // Filled with Complete: the entries in competitor order, the control
    // positions by code (start 1, finish 21 and the controls).
    std::vector<TEventGenPerson> Persons;
    std::vector<std::pair<int, QPointF>> Positions;
};

// Why the generator cannot make the event the options ask for (a count out
// of its range, naming the largest it can make); empty when it can.
QString EventGenRefusal(const TEventGenOptions &options);

// Writes the event file basePath + ".VESK" (basePath without extension; its
// folder must exist). Sets the record layer's table switches (UseDbTables,
// KindInTable) to the option's setting and leaves them so; the event's files
// are closed at the end. Options it cannot make raise EVeskError with the
// refusal before anything is written; otherwise raises the record layer's
// exceptions.
TEventGenResult GenerateEvent(const QString &basePath, const TEventGenOptions &options);

} // namespace vesk
