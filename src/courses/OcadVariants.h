#pragma once
// The relay team variants exported by the course-planning program OCAD: one
// text line per leg of a team, which controls each leg of each team visits.
// Reading such a file stores, for each team, the class variant whose legs
// visit the same controls; a team read from an IOF XML relay file builds a
// relay course of its legs.
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <vector>

namespace vesk {

class CCode {
public:
    explicit CCode(int code) : Code(code) {}
    int Code = 0;
};

class CLeg {
public:
    int LegNo = 0;    // 1 for the first leg of a team
    int StartNo = 0;
    int FinishNo = 0; // 1 for finish 21
    std::vector<CCode> Codes;

    void AddCode(int code) { Codes.emplace_back(code); }
    int CodeCount() const { return int(Codes.size()); }
    // The i-th code, counted from 1; 0 outside.
    int Code(int i) const;
    // ";<name>;<number>.<leg>;;;S1;;<code>;;...;;F1"
    QString OcadLine(const QString &name, int number) const;
};

class CTeam {
public:
    CTeam(const QString &name, int number) : Name(name), Number(number) {}
    QString Name;     // the class name (OCAD text) or the course family (IOF XML)
    int Number = 0;   // the team's start number
    std::vector<std::unique_ptr<CLeg>> Legs;

    void AddLeg(std::unique_ptr<CLeg> leg) { Legs.push_back(std::move(leg)); }
    int LegCount() const { return int(Legs.size()); }
    // The i-th leg, counted from 1; none outside.
    const CLeg *Leg(int i) const;
    // Fills CourseBuf with a relay course of the legs: the codes every leg
    // visits are shared positions, each leg's own codes between them lie on
    // its branch. False (after a message naming the team) when the legs do
    // not fit a course: more than 5 legs, more than 70 positions, or shared
    // codes visited in another order than on the first leg.
    bool BuildRelayCourse() const;
};

// The leg of one line, with its class name and team number; none for an
// empty line.
std::unique_ptr<CLeg> ParseOcadVariantLine(const QString &line, QString &className, int &teamNumber);
// True when the leg visits the course loaded in CurrentCourse: the same
// start, the course's controls first (later codes of the leg are not
// compared) and the same finish.
bool LegMatchesCurrentCourse(const CLeg &leg);
// The highest class variant every leg of the team matches, -1 when none or
// when the class, its course or its variants are missing. classId is the
// class's record number (-1 when the class is not found) and teamIndex the
// team's number within the class.
int FindTeamVariant(const CTeam &team, qint32 &classId, int &teamIndex);
// Stores the variant in the team's variant record and adds the protocol line.
void StoreTeamVariant(const CTeam &team, int variant, qint32 classId, int teamIndex, QStringList &protocol);
// Reads the file, stores the variants and shows the protocol.
void ImportTeamVariantsFromOcad(const QString &fileName);
// The menu command: asks for the file first.
void ImportTeamVariantsFromOcadCommand();

} // namespace vesk
