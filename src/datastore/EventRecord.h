#pragma once
// The event settings record (kind 1, 4064 bytes, the only record of its file,
// held in EventBuf while an event is open): the whole event and its up to ten
// stages. Every field is read and written at its byte offset; the offsets are
// in EventField, s being a stage 1..10. Texts are short strings (length byte
// and characters), "real6" six-byte reals.
#include "datastore/DataV.h"

#include <QDate>
#include <QString>
#include <array>
#include <memory>

namespace vesk {

// Map calibration of the whole program (set from GPS points, 0 at start).
struct TMapCalibration {
    double MapOriginX = 0;   // map mm
    double MapOriginY = 0;
    double WorldOriginX = 0;
    double WorldOriginY = 0;
    double Rotation = 0;     // radians
};
extern TMapCalibration MapCalibration;

// Per-stage texts kept in one field, index 1..10 (0 unused).
using TStageTexts = std::array<QString, 11>;

// Fills EventBuf with the settings of a new event.
void ClearEventRecord();
// Notes CurrentStage in SavedStage and writes EventBuf as record 1. In
// network mode the record is read again first and only what this program
// changed since it last read or wrote the record goes over it.
void SaveEventRecord();
// EventBuf holds record 1 as read from the file now.
void EventRecordRead();

// Registers the record clearing routines of kinds 1, 3, 4, 5 and 6 with the
// record layer and the stage zero time with the race clock; called once at
// program start before an event is opened.
void InitRecordLayouts();

// Typed access to the fields most callers need (EventBuf, stage s 1..10).
QString EventName();
void SetEventName(const QString &name);
int StageCount();
void SetStageCount(int count);
QDate StageDate(int s);
void SetStageDate(int s, const QDate &date);
int StageZeroHour(int s);
int StageZeroMinute(int s);
int StageZeroSecond(int s);
void SetStageZeroTime(int s, int hour, int minute, int second);
bool StageRelay(int s);
void SetStageRelay(int s, bool relay);
double StageMapScale(int s);
void SetStageMapScale(int s, double scale);
// The punching system (ElPunchType): 0 none, 1 SPORTident, 2 Emit.
int PunchingSystem();

// Map and world co-ordinates of CurrentStage (scale and calibration).
void MapToWorld(double &outX, double &outY, double mapX, double mapY);
void WorldToMap(double &outX, double &outY, double worldX, double worldY);
// Direction of the line (x3,y3)-(x4,y4) minus that of (x1,y1)-(x2,y2).
double LineAngleDifference(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                           double y4);

void SplitStageTexts(TStageTexts &out, const QString &joined);
void JoinStageTexts(const TStageTexts &texts, QString &out);

// day.month.year of stage s without leading zeros.
QString StageDateWords(int s);
QString StageDateText(int stage);
QString EventReportTitle();
QString PunchingSystemName(int system);
QString StageDateIsoText();
QString StageStartTimeText();

// The event settings record as an object.
class TFLAG : public TAbsObject {
public:
    TFLAG();                          // Create: EventBuf to a new event's settings
    explicit TFLAG(qint32 number);    // CreateWithNumber
    void Create() override;
    void LoadFromBuffer() override;
    void StoreToBuffer() override;

    static void FreeAndNil(std::unique_ptr<TFLAG> &obj) { obj.reset(); }
    static void SaveEventRecord() { vesk::SaveEventRecord(); }

    std::array<quint8, EventBufSize> Data{};
};

} // namespace vesk
