/*
 * Checks the edits behind a relay class's team variants and combined legs, against a small event
 * built anew for each test. Edits are made by record number and typed text, and the tests read
 * back the cell texts, the stored records and the messages raised. The fixture replies to
 * questions from its Answers list, so replies have to be queued before the call that asks.
 */
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "courses/Kontroly.h"
#include "courses/RelayLegEditing.h"
#include "courses/RelayTeams.h"
#include "datastore/ClassRecord.h"
#include "datastore/RecordFields.h"
#include "datastore/TeamClimb.h"
#include "datastore/fields/ClassCourseFields.h"
#include "datastore/fields/ClassFields.h"
#include "foundation/Prompts.h"

#include <QTest>

using namespace vesk;
using test::TCourseBuilder;
namespace K = ClassField;

class TestRelayLegEditing : public QObject {
    Q_OBJECT
    test::TestFolders folders;
    std::unique_ptr<test::TFixtureEvent> ev;
    qint32 single = 0, relay = 0, three = 0, h21 = 0;

private slots:
    void initTestCase() { RegisterControlRecord(); }
    void init()
    {
        // cleanup has to drop the former event first: make_unique builds the new one before the
        // assignment would release the old.
        ev = std::make_unique<test::TFixtureEvent>(folders.root());
        single = TCourseBuilder("A").Codes({1, 31, 21}).Append();
        relay = TCourseBuilder("R", 2).Start(1).Fork({{31}, {32}}).Finish(21).Variants(6).Append();
        three = TCourseBuilder("T", 3).Codes({1, 31, 21}).Append();
        ev->AddClass("D10", single);
        ev->AddClass("D12", 0);
        ev->AddClass("D14", single);
        // This is the fourth class both by record and by name, so one number serves as id and
        // ordinal. Its team numbers start at 101.
        h21 = ev->AddClass("H21", relay, 101);
        // Three teams are declared but only two get a variant record, which leaves team 3 for the
        // missing-record case.
        ev->EditClass(h21, [](quint8 *c) { SetU16(c, K::CompetitorCount, 3); });
        ev->AddTeamVariant(h21, 1, 1);
        ev->AddTeamVariant(h21, 2, 1);
    }
    void cleanup() { ev.reset(); }

    void onlyClassesWithVariants()
    {
        // Ordinals in the order of the class index: D10, D12, D14, H21.
        QVERIFY(!ClassHasVariants(1));
        QCOMPARE(ev->Messages.value(0), QStringLiteral("Class D10 (A) has no variants."));
        QVERIFY(ClassHasVariants(4));
        QCOMPARE(ev->Messages.size(), 1);
    }

    void variantOfEachTeam()
    {
        QCOMPARE(h21, 4);
        QCOMPARE(ClassTeamCount(h21), 3);
        QCOMPARE(TeamVariantCell(h21, 1, 1), QStringLiteral("H21"));
        QCOMPARE(TeamVariantCell(h21, 1, 3), QStringLiteral("101"));
        QCOMPARE(TeamVariantCell(h21, 2, 3), QStringLiteral("102"));
        QVERIFY(SetTeamVariant(h21, 2, QStringLiteral("3")));
        // The key joins class and team as 4 * 1000 + 2.
        QCOMPARE(TTeam::CreateByKey(4002)->Variant(), 3);
        QCOMPARE(TeamVariantCell(h21, 2, 4), QStringLiteral("3"));
        // A team without a record shows 0 and stores nothing.
        QCOMPARE(TeamVariantCell(h21, 3, 2), QStringLiteral("0"));
        QCOMPARE(TeamVariantCell(h21, 3, 3), QString());
        QCOMPARE(TeamVariantCell(h21, 3, 4), QString());
        const qint32 records = LastRecordNo(rkTeamVariant);
        QVERIFY(!SetTeamVariant(h21, 3, QStringLiteral("2")));
        QCOMPARE(LastRecordNo(rkTeamVariant), records);
        // Only the course's own variants.
        for (const char *text : {"0", "7", "-1"}) {
            QVERIFY(!SetTeamVariant(h21, 2, QString::fromLatin1(text)));
            QCOMPARE(TTeam::CreateByKey(4002)->Variant(), 3);
        }
        // Four edits were refused but only three messages came, so a refusal can be silent.
        QCOMPARE(ev->Messages.size(), 3);
    }

    void combinedLegsTakeCoursesAndTheirLegs()
    {
        ev->EditClass(h21, [](quint8 *c) { c[K::CombinedCount(1)] = 3; });
        QVERIFY(SetCombinedCourse(h21, 1, three));
        QCOMPARE(CombinedLegCell(h21, 1, 3), QStringLiteral("T"));
        LoadRecordInPlace(rkClass, h21);
        // Taking a combined course clears the class's own course for stage 1, which was R until
        // now.
        QCOMPARE(ClassCourseId(ClassBuf, 1), 0);
        QVERIFY(SetCombinedSourceLeg(h21, 1, QStringLiteral("3")));
        // T was built with three legs, so 3 is the highest source leg and both 4 and 0 are
        // refused.
        QVERIFY(!SetCombinedSourceLeg(h21, 1, QStringLiteral("4")));
        QVERIFY(!SetCombinedSourceLeg(h21, 1, QStringLiteral("0")));
        QCOMPARE(CombinedLegCell(h21, 1, 4), QStringLiteral("3"));
        QCOMPARE(CombinedLegCell(h21, 2, 3), QString());
        // A record number the byte cannot hold.
        qint32 far = 0;
        // Adds courses until a record number reaches 300. Cut to a byte, 300 would become 44, the
        // number of another existing course.
        while ((far = TCourseBuilder(QStringLiteral("X%1").arg(LastRecordNo(rkCourse))).Codes({1, 21}).Append()) < 300) {
        }
        QVERIFY(!SetCombinedCourse(h21, 2, far));
        QCOMPARE(CombinedLegCell(h21, 2, 3), QString());
        QCOMPARE(ev->Messages.size(), 3);
    }

    void unusedLegAsksBeforeClosing()
    {
        ev->SetCombinedLeg(h21, 1, 1, three, 1);
        ev->SetCombinedLeg(h21, 1, 2, three, 3);
        // The first reply closes the message about leg 2 and the second answers the question. Yes
        // keeps the legs for correction, while No, further down, lets the editor close and drops
        // them.
        ev->Answers = {mrOk, mrYes};
        QVERIFY(!CombinedLegsMayClose(h21));
        QCOMPARE(ev->Messages.value(0), QStringLiteral("Combine team in class H21 has not used leg 2 in course T"));
        QCOMPARE(ev->Messages.value(1), QStringLiteral("Correct it? "));
        QCOMPARE(CombinedLegCount(h21), 2);
        ev->Answers = {mrOk, mrNo};
        QVERIFY(CombinedLegsMayClose(h21));
        QCOMPARE(CombinedLegCount(h21), 0);
        ev->SetCombinedLeg(h21, 1, 3, three, 2);
        QVERIFY(CombinedLegsMayClose(h21));
    }
};

VESK_TEST(TestRelayLegEditing)
#include "tst_RelayLegEditing.moc"
