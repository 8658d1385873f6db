#pragma once
// CurrentCourse: the one working buffer into which a course is loaded before
// it is drawn, printed as descriptions or cards, checked against a read-out
// card, printed on a ticket, analysed, listed or exported. Loading resolves
// what the course record keeps implicitly: the class's course in the current
// stage, the loop, butterfly or fork order of a team's variant, the map
// exchanges at loop master points and the running counts.
//
// Positions are 0..71: 0 the start, 1..Len the controls and other points,
// Len + 1 the finish; at most 70 positions lie between start and finish and
// nothing is ever written beyond them. Consumers read the buffer; they never
// write a course record through it.
//
// Loading also changes the record buffers of kinds 2, 3, 4 and 5 and, in
// relay mode, CurrentTitleNumber. A course or class that does not exist, a
// class without a course in the stage and a damaged course record (reported
// once per course) load no positions: callers test Len or Controls.
//
// LoadCourseById keeps this argument order:
//   (mode, isCourse, id, teamNumber, leg, titleNumber, variant, countRows)
// mode 0 one course (a course with more than one leg loads as mode 1),
// mode 1 a relay team's leg, or with leg <= 0 the team's whole relay.
// Callers written in the order (wholeRelay, isCourse, id, countRows, variant,
// titleNumber, leg, teamNumber) use LoadCourseByIdFlagsFirst; both end in the
// same load. TCourseLoad names every argument for new code.
#include <QString>
#include <QtGlobal>

#include <array>

namespace vesk {

constexpr int CoursePositionCount = 72; // 0..71
constexpr int MaxCoursePositions = 70;  // between start and finish

struct TCourseBuffer {
    std::array<quint16, CoursePositionCount> Codes{};          // point object numbers, 0 = empty
    std::array<quint16, CoursePositionCount> ControlOrdinal{}; // running number of a control (31-599), else 0
    std::array<quint16, CoursePositionCount> ControlSequence{}; // start, the controls in order, finish
    std::array<quint8, CoursePositionCount> LoopGroup{};       // loop master point 1-4; relay: 1 = common position
    std::array<quint8, CoursePositionCount> JunctionGroup{};   // group value of a group point
    std::array<quint8, CoursePositionCount> ButterflyMark{};   // 1 entry, 2 exit
    std::array<quint8, CoursePositionCount> FreeOrder{};       // 1 in a free-order section
    std::array<qint32, CoursePositionCount> LabelX{};
    std::array<qint32, CoursePositionCount> LabelY{};
    std::array<qint16, CoursePositionCount> LegLine{};         // 0 straight, >0 map line, -2 crossing mark
    double Length = 0;                                         // km
    qint32 Climb = 0;                                          // m
    qint32 Controls = 0;                                       // positions holding a control
    qint32 Len = 0;                                            // non-empty positions that are no finish
    qint32 Rows = 0;                                           // description rows of the controls
    QString Title;                                             // up to 35 characters
    QString Name;                                              // up to 30 characters
    bool IsCourse = false;
    qint16 MarkedRoute = 0;
    std::array<qint16, 5> LoopExchangeNo{};                    // [1..4]: map exchange 11-20 of master point
    std::array<std::array<quint8, 6>, 5> LoopExchangeAt{};     // [1..4][1..5]: exchange after that occurrence
    qint32 ClassCardOption = 0;
    bool TextDescriptions = false;
    bool FreeOrderCourse = false;
    bool HasFreeOrder = false;
    bool HasJunctions = false;
    qint32 DescRows = 0;
};

extern TCourseBuffer CurrentCourse;
// The title number of the last relay load; TeamLabel appends it.
extern int CurrentTitleNumber;

// Codes, ordinals, sequence, leg lines, the four flag rows and the counts to 0.
void ClearCourseBuffer(TCourseBuffer &buffer = CurrentCourse);
// Counts position p (1..70) of the buffer; countRows adds a row per control or
// map exchange whose point object has a route type.
void CountPosition(TCourseBuffer &buffer, int p, bool countRows);
// Position q of source into position p of destination (codes, ordinal, leg
// line, flag rows, label offsets).
void CopyPosition(TCourseBuffer &destination, int p, const TCourseBuffer &source, int q);
// Writes one position; the junction, butterfly and free-order rows become 0.
void SetPosition(TCourseBuffer &buffer, int p, int code, int line, int labelX, int labelY, int loopGroup,
                 int ordinal);
// CurrentCourse without its free-order sections, closed up and recounted.
void GetFixedOrderCourse(TCourseBuffer &out);
// out[i], i from 1: the FreeOrder value of the i-th control of CurrentCourse;
// 0 after the last control up to Len. out holds 72 entries.
void GetFreeOrderFlags(std::array<quint8, CoursePositionCount> &out);

void LoadCurrentCourse(int mode, bool isCourse, qint32 id, int teamNumber, int leg, int titleNumber, int variant,
                       bool countRows);
void LoadCourseById(int mode, bool isCourse, qint32 id, int teamNumber, int leg, int titleNumber, int variant,
                    bool countRows);
void LoadCourseByIdFlagsFirst(bool wholeRelay, bool isCourse, qint32 id, bool countRows, int variant,
                              int titleNumber, int leg, int teamNumber);

struct TCourseLoad {
    int mode = 0;
    bool isCourse = true;
    qint32 id = -1;
    int teamNumber = 0;
    int leg = 0;
    int titleNumber = 0;
    int variant = 0;
    bool countRows = false;
};
void LoadCourse(const TCourseLoad &load);

// By the course's name in the current stage (isCourse) or the class's name.
void LoadCourseByName(int mode, bool isCourse, const QString &name, int teamNumber, int leg, int titleNumber,
                      int variant, bool countRows);
// The n-th course of the current stage, or the n-th class in index order.
void LoadCourseByOrdinal(int mode, bool isCourse, qint32 n, int teamNumber, int leg, int titleNumber, int variant,
                         bool countRows);

} // namespace vesk
