/*
 * Checks point objects on the map: creating them with defaults, finding or asking for numbers,
 * sharing copies between stages, removing them and calibrating the map from two GPS points. An
 * object is a record for one stage and number, which LoadControl brings into ControlBuf, so the
 * tests load again before they compare. Its StageSet has one bit per stage and ties together the
 * copies that share edits. User input is scripted through ev.Inputs and ev.Answers, and a port
 * replaces the UTM editor.
 */
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "ScopedPort.h"
#include "courses/Kontroly.h"
#include "datastore/EventRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ControlDrawingFields.h"
#include "datastore/fields/ControlFields.h"
#include "datastore/fields/ControlPunchFields.h"
#include "datastore/fields/ControlRouteFields.h"
#include "foundation/Prompts.h"
#include "courses/CoursesPorts.h"

#include <QTest>

using namespace vesk;
namespace F = ControlField;

namespace {

// Information boxes are recorded, not shown.
class InfoRecorder {
public:
    // The lambda holds this, so the recorder must stay where it was created. The destructor puts
    // the previous shower back before texts is gone.
    InfoRecorder()
    {
        m_old = SetInformationShower([this](const QString &text) {
            texts << text;
            return false;
        });
    }
    ~InfoRecorder() { SetInformationShower(m_old); }
    QStringList texts;

private:
    InformationShower m_old;
};

// Replaces the content of ControlBuf. The result is -1 when the stage has no object of this
// number, a value that no stage set can have.
int StageSetOf(int stage, int number)
{
    return LoadControl(stage, number) ? GetU16(ControlBuf, F::StageSet) : -1;
}

} // namespace

class TestPointObjects : public QObject {
    Q_OBJECT
    test::TestFolders folders;

private slots:
    void initTestCase() { RegisterControlRecord(); }

    void newRecordDefaults()
    {
        test::TFixtureEvent ev(folders.root(), 3);
        CurrentStage = 2;
        // The text has 50 characters but the field takes 40, so the size checked below is that of
        // the shortened text.
        QVERIFY(CreatePointObject(45, potControl, QString(50, 'x'), 12.5, 7.25));
        QVERIFY(LoadControl(2, 45));
        QCOMPARE(GetU16(ControlBuf, F::Stage), quint16(2));
        QCOMPARE(GetU16(ControlBuf, F::StageSet), quint16(2)); // bit of stage 2 only
        QCOMPARE(GetText(ControlBuf, F::DescColumn(6), 7), QStringLiteral("0"));
        QCOMPARE(GetI16(ControlBuf, F::LabelDX), qint16(20));
        QCOMPARE(GetI16(ControlBuf, F::LabelDY), qint16(20));
        QCOMPARE(int(ControlBuf[F::LabelPlacement]), 5);
        QCOMPARE(GetU32(ControlBuf, F::UtmX), 1000u);
        QCOMPARE(GetU32(ControlBuf, F::UtmY), 1000u);
        QCOMPARE(int(ControlBuf[F::SameECode]), 1);
        QCOMPARE(GetText(ControlBuf, F::Text, 40).size(), 40);
        QCOMPARE(GetReal(ControlBuf, F::Y), 7.25);
        // Guards the size of the stored record: a field added to the layout shows up here.
        QCOMPARE(RecordSizeOf(rkControl), 167);
        // The e-card code.
        auto obj = TKontrola::FindByNumber(45);
        QVERIFY(obj);
        // While SameECode is 1 the punch code is the object's own number, 45; with 0 it comes from
        // ECode. The change below is made in the object's own Data, not in ControlBuf.
        QCOMPARE(obj->PunchCode(), 45);
        obj->Data[F::SameECode] = 0;
        SetU16(obj->Data.data(), F::ECode, 145);
        QCOMPARE(obj->PunchCode(), 145);
        QCOMPARE(ObjectTypeOfNumber(631), int(potGps));
        QCOMPARE(ObjectTypeOfNumber(11), int(potMapExchange));
        // 600 lies just past 599, the last control number, and belongs to no type.
        QCOMPARE(ObjectTypeOfNumber(600), int(potNone));
        QCOMPARE(ObjectNumberRange(potText, true), 850);
    }

    void addControlCodes()
    {
        test::TFixtureEvent ev(folders.root());
        InfoRecorder info;
        // 68 confirmed, 68 refused, 300 with the firmware notice, an existing code.
        ev.Inputs = {"68", "6 8", "300", "68", QString()};
        // Answers serve the yes/no questions and Inputs the code prompts, one entry for each of
        // the five calls. The null string at the end of Inputs plays a cancelled prompt.
        ev.Answers = {mrYes, mrNo};
        QCOMPARE(AddPointObject(potControl, true, 1, 1), 68);
        QVERIFY(ev.Messages.last().endsWith(QStringLiteral("This code is not allowed.Write it?")));
        QCOMPARE(AddPointObject(potControl, true, 1, 1), 0);
        QCOMPARE(ev.Messages.last(), QStringLiteral("Incorrect code"));
        QCOMPARE(AddPointObject(potControl, true, 1, 1), 300);
        QCOMPARE(info.texts,
                 QStringList{"SI controls with code higher than 255 require version 5 of SI stations firmware"});
        const int before = RecordCount(rkControl);
        ev.Answers = {mrYes};
        // A code that exists is returned like a new one, but a message tells of it and no record
        // is added.
        QCOMPARE(AddPointObject(potControl, true, 1, 1), 68);
        QCOMPARE(ev.Messages.last(), QStringLiteral("This code already exist"));
        QCOMPARE(RecordCount(rkControl), before);
        QCOMPARE(AddPointObject(potControl, true, 1, 1), 0); // cancelled
        QCOMPARE(RecordCount(rkControl), before);
        QCOMPARE(ev.Prompts.first(), QStringLiteral("Code"));
    }

    void numbersExhausted()
    {
        test::TFixtureEvent ev(folders.root());
        // Takes all 569 control numbers from 31 to 599, so the automatic search finds none and
        // must return 0 without adding a record.
        for (int n = 31; n <= 599; ++n)
            ev.AddPoint(n);
        const int before = RecordCount(rkControl);
        QCOMPARE(AddPointObject(potControl, false, 0, 0), 0);
        QCOMPARE(ev.Messages, QStringList{"Number of objects exhosted"});
        QCOMPARE(RecordCount(rkControl), before);
        // Other types have their own range; a text needs a text.
        ev.Inputs = {"  "};
        QCOMPARE(AddPointObject(potText, false, 0, 0), 0);
        ev.Inputs = {"Hello"};
        // With false as the second argument the number is found automatically: 801 is the first
        // for texts and 1 the first for starts.
        QCOMPARE(AddPointObject(potText, false, 0, 0), 801);
        QCOMPARE(AddPointObject(potStart, false, 0, 0), 1);
    }

    void sharedCopies()
    {
        test::TFixtureEvent ev(folders.root(), 3);
        // X and Y are set to the stage number, so the 2.0 read later proves that stage 2 kept its
        // own values. The copy of stage 3 becomes record 3.
        for (int s = 1; s <= 3; ++s)
            ev.AddPoint(50, s, s, s);
        ShareControlWithStage(50, 3);
        // Bit 0 is stage 1, so 0b101 is the set {1, 3}. Both members carry the same set, while
        // stage 2 still has only its own bit.
        QCOMPARE(StageSetOf(1, 50), 0b101);
        QCOMPARE(StageSetOf(3, 50), 0b101);
        QCOMPARE(StageSetOf(2, 50), 0b010);
        // Edit in stage 1: every field but stage and record number reaches stage 3.
        QVERIFY(LoadControl(1, 50));
        // Propagation writes to records of other stages. ControlBuf has to keep the number of the
        // edited record, or a later write from the buffer would reach the wrong copy.
        const qint32 own = GetRecordId(rkControl);
        SetReal(ControlBuf, F::X, 99.5);
        SetText(ControlBuf, F::Text, 40, QStringLiteral("edited"));
        ControlBuf[F::Radio] = 1;
        PropagateControlToStages();
        QCOMPARE(GetRecordId(rkControl), own);
        QVERIFY(LoadControl(3, 50));
        QCOMPARE(GetReal(ControlBuf, F::X), 99.5);
        QCOMPARE(GetText(ControlBuf, F::Text, 40), QStringLiteral("edited"));
        QCOMPARE(int(ControlBuf[F::Radio]), 1);
        QCOMPARE(GetU16(ControlBuf, F::Stage), quint16(3));
        QCOMPARE(GetRecordId(rkControl), 3);
        QVERIFY(LoadControl(2, 50));
        QCOMPARE(GetReal(ControlBuf, F::X), 2.0);
        // Unshare stage 3 from {1, 2, 3}.
        ShareControlWithStage(50, 2);
        // Stage 2 joins the group that is already there: 0b101 and 0b010 give 0b111. When stage 3
        // leaves, the others drop its bit and it keeps only its own, 0b100.
        QCOMPARE(StageSetOf(2, 50), 0b111);
        UnshareControlFromStage(50, 3);
        QCOMPARE(StageSetOf(1, 50), 0b011);
        QCOMPARE(StageSetOf(2, 50), 0b011);
        QCOMPARE(StageSetOf(3, 50), 0b100);
    }

    void removeObject()
    {
        test::TFixtureEvent ev(folders.root(), 2);
        ev.AddPoint(31);
        ev.AddPoint(77);
        ev.AddPoint(77, 0, 0, 2);
        test::TCourseBuilder("Short", 2).Start(1).Fork({{31}, {77}}).Finish(21).Append();
        // Branch 2 of a two-leg relay still counts.
        QVERIFY(!RemovePointObject(77, potControl, true));
        QCOMPARE(ev.Messages.last(), QStringLiteral("Course Short contains the control 77"));
        QVERIFY(LoadControl(1, 77));
        ev.Answers = {mrNo, mrYes};
        // With false as the last argument the course that contains 77 no longer prevents the
        // removal. The question alone decides, with mrNo first and mrYes on the second call.
        QVERIFY(!RemovePointObject(77, potControl, false));
        QCOMPARE(ev.Messages.last(), QStringLiteral("Remove object 77 ?"));
        QVERIFY(LoadControl(1, 77));
        QVERIFY(RemovePointObject(77, potControl, false));
        QVERIFY(!LoadControl(1, 77));
        QVERIFY(LoadControl(2, 77)); // only the current stage's copy goes
    }

    void gpsCalibration()
    {
        test::TFixtureEvent ev(folders.root());
        SetStageMapScale(1, 15);
        MapCalibration = TMapCalibration();
        // 631 alone: origin only.
        ev.Inputs = {};
        int calls = 0;
        // Takes the place of the UTM editor and hands back fixed coordinates through its
        // references; calls shows that it is opened once for each new point.
        test::TScopedPort editControlUtm(CoursesPorts.EditControlUtm, [&calls](int number, quint32 &x, quint32 &y) {
            ++calls;
            x = number == GpsPoint1 ? 5000 : 5600;
            y = number == GpsPoint1 ? 7000 : 7800;
            return true;
        });
        QCOMPARE(AddPointObject(potGps, false, 10, 20), 631);
        QCOMPARE(MapCalibration.MapOriginX, 10.0);
        QCOMPARE(MapCalibration.WorldOriginY, 7000.0);
        QCOMPARE(StageMapScale(1), 15.0);
        QVERIFY(!GpsPointsDefined());
        // 632 100 mm and 1000 m away.
        QCOMPARE(AddPointObject(potGps, false, 70, 100), 632);
        QCOMPARE(calls, 2);
        QVERIFY(GpsPointsDefined());
        // The points differ by 60 and 80 mm on the map, which is 100 mm, and by 600 and 800 m on
        // the ground, which is 1000 m. 1000 / 100 = 10 replaces the scale of 15, and since both
        // directions agree the rotation is 0.
        QCOMPARE(StageMapScale(1), 10.0);
        QVERIFY(qAbs(MapCalibration.Rotation) < 1e-9);

        // Both on one map spot, or both left at UTM 1000/1000: refused.
        for (bool sameMapSpot : {true, false}) {
            test::TFixtureEvent bad(folders.root());
            SetStageMapScale(1, 15);
            // The scale of 15 and this rotation are markers that a refused calibration must leave
            // as they are.
            MapCalibration.Rotation = 0.25;
            CoursesPorts.EditControlUtm = [sameMapSpot](int number, quint32 &x, quint32 &y) {
                // In the first round 632 gets 5000 + 1 * 100 = 5100 while both points sit at 3/4
                // on the map, so the map distance is 0. In the second round the map points differ
                // but the UTM distance is 0. Neither pair yields a scale or a direction.
                x = sameMapSpot ? 5000 + (number - 631) * 100 : 1000;
                y = sameMapSpot ? 7000 : 1000;
                return !sameMapSpot ? false : true; // cancelled keeps 1000/1000
            };
            bad.AddPoint(631, 3, 4);
            LoadControl(1, 631);
            SetU32(ControlBuf, F::UtmX, sameMapSpot ? 5000 : 1000);
            WriteRecordInPlace(rkControl);
            // The point itself is added and its number returned, even when the calibration is
            // refused or the editor cancelled.
            QCOMPARE(AddPointObject(potGps, false, sameMapSpot ? 3 : 50, sameMapSpot ? 4 : 60), 632);
            QCOMPARE(StageMapScale(1), 15.0);
            QCOMPARE(MapCalibration.Rotation, 0.25);
            // One point is enough for the origin, so it still moves to 631 at 3/4; only scale and
            // rotation need two distinct points.
            QCOMPARE(MapCalibration.MapOriginX, 3.0);
            QCOMPARE(bad.Messages.size(), 1);
            double x = 0, y = 0;
            // Converting must give finite numbers after a refusal too, which would fail if a
            // distance of 0 had found its way into the calibration.
            WorldToMap(x, y, 2000, 2000);
            QVERIFY(std::isfinite(x) && std::isfinite(y));
        }
    }
};

VESK_TEST(TestPointObjects)
#include "tst_PointObjects.moc"
