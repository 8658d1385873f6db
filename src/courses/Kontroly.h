#pragma once
// Point objects: every point the course setter places on the map of a stage
// (controls, starts, finishes, map exchanges, and the title, texts,
// registration marks, crossing, refreshment and first-aid points, the corner
// of the descriptions, the plotter pen point and the two GPS calibration
// points). Each is one control record (kind 2, 167 bytes, ControlBuf).
//
// A point object used in several stages is one record per stage, all with
// the same Number and StageSet; editing one copy carries every field but
// Stage and the record number to the others (PropagateControlToStages).
//
// Every routine that finds, loads or creates a point object changes
// ControlBuf: a caller holding a record there loads it again afterwards.
#include "datastore/DataV.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>

namespace vesk {

// Point object types and their number ranges.
enum TPointObjectType : quint8 {
    potNone = 0,
    potControl = 1,        // 31-599
    potStart = 2,          // 1-10
    potFinish = 3,         // 21-30
    potAuxiliary = 4,      // 901-1000
    potRefreshment = 5,    // 701-750
    potFirstAid = 6,       // 751-800
    potText = 7,           // 801-850
    potTitle = 8,          // 601
    potRegistration = 9,   // 621-630
    potMapExchange = 10,   // 11-20
    potReserved = 11,      // 611-612, nothing creates it
    potCrossing = 12,      // 651-700
    potDescription = 13,   // 605-607
    potPlotterPen = 14,    // 620
    potGps = 15,           // 631-632
};

constexpr bool IsControlCode(int code) { return code >= 31 && code <= 599; }
constexpr bool IsStartCode(int code) { return code >= 1 && code <= 10; }
constexpr bool IsMapExchangeCode(int code) { return code >= 11 && code <= 20; }
constexpr bool IsFinishCode(int code) { return code >= 21 && code <= 30; }
constexpr int GpsPoint1 = 631;
constexpr int GpsPoint2 = 632;

// ControlBuf to a new point object of CurrentStage; ClearRecord(rkControl)
// calls it once RegisterControlRecord has run.
void InitControlRecord();
// Registers InitControlRecord with the record layer (program start).
void RegisterControlRecord();

// The record object of kind 2.
class TKontrola : public TAbsObject {
public:
    TKontrola();                        // Create: resets ControlBuf
    explicit TKontrola(qint32 number);  // CreateWithNumber
    void Create() override;
    void LoadFromBuffer() override;
    void StoreToBuffer() override;

    // The n-th record in the selected index / record number n; none when
    // absent. Both leave the kind positioned on that record.
    static std::unique_ptr<TKontrola> CreateNth(qint32 n);
    static std::unique_ptr<TKontrola> CreateByRecordNo(qint32 n);
    // The object (CurrentStage, number), loaded into ControlBuf too; none
    // when absent.
    static std::unique_ptr<TKontrola> FindByNumber(int number);
    static qint32 ControlKey(int stage, int number) { return stage * 1000 + number; }
    static void FreeAndNil(std::unique_ptr<TKontrola> &obj) { obj.reset(); }

    // The code an e-card records for this control.
    int PunchCode() const;
    int ObjectNumber() const;
    double X() const;
    double Y() const;

    std::array<quint8, ControlBufSize> Data{};
};

// Finds (stage, number), loads it into ControlBuf and stays on it.
bool LoadControl(int stage, int number);

// Codes 66, 68, 86, 89, 98, 99 only after the user confirms (never when ask
// is false); above 255 the station firmware notice, shown once.
bool CheckControlCode(int code, bool ask);
TPointObjectType ToObjectType(int kind);
int ObjectNumberRange(int type, bool last);
int ObjectTypeOfNumber(int number);

// Appends a new point object of CurrentStage; false (with the message) when
// the number exists there.
bool CreatePointObject(int number, int type, const QString &text, double x, double y);
// The lowest free number of the type in CurrentStage; -1 (with the
// message) when none is left.
int FindFreeObjectNumber(int type);
// From the map tool bar: the number of the new object (or of the existing
// one of the typed code), 0 when nothing was added.
int AddPointObject(int type, bool askCode, double x, double y);
// Removes the CurrentStage copy after asking; refused while a course of the
// stage uses it when checkCourses is set. True when the object went.
bool RemovePointObject(int number, int type, bool checkCourses);

void ShareControlWithStage(int number, int stage);
void UnshareControlFromStage(int number, int stage);
// Writes ControlBuf back and into the copies of the other stages of its set.
void PropagateControlToStages();

// Map calibration of CurrentStage from GPS points 631 and 632: origin from
// 631, rotation and scale from the pair. Two points on one map spot or one
// world spot are refused with a message; scale and rotation then stay.
void CalibrateFromGpsPoints();
bool GpsPointsDefined();

} // namespace vesk
