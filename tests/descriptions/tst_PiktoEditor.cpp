/*
 * Tests the editing side of control descriptions: the order of the symbol palette, and the writing
 * of description fields to a control that two stages share. Each test gets a fresh folder with ten
 * symbol records and a fixture event. The write functions take the object number, and the results
 * are read back from each stage's own copy through the global ControlBuf or by switching
 * CurrentStage. The control has to be added to both stages and shared before a write in one can be
 * expected in the other.
 */
#include "FixtureEvent.h"
#include "SymbolFiles.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "courses/Kontroly.h"
#include "datastore/DataV.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ControlRouteFields.h"
#include "descriptions/PiktoEditor.h"

#include <QTest>

using namespace vesk;

class TestPiktoEditor : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestFolders> folders;
    std::unique_ptr<test::TFixtureEvent> ev;

    // The copy of object 45 in a stage.
    QString slotIn(int stage, int slot)
    {
        // LoadControl replaces the global ControlBuf with that stage's record, so whatever was
        // loaded before is gone after this call.
        LoadControl(stage, 45);
        return GetText(ControlBuf, ControlField::DescColumn(slot), 7);
    }

private slots:
    // Qt Test runs this once, ahead of the first init, so the control record is registered before
    // any fixture event exists.
    void initTestCase() { RegisterControlRecord(); }
    void init()
    {
        // The codes are stored out of order on purpose, and 10.1 sits in group 1 to show that the
        // palette follows the group byte and not the number before the dot. The empty code must
        // not appear in the list of its group.
        folders = std::make_unique<test::TestFolders>();
        QByteArray symbols;
        for (const auto &[code, group] : std::vector<std::pair<QByteArray, int>>{
                 {"1.10", 1}, {"10.1", 1}, {"1.2", 1}, {"1.1", 1}, {"5.2", 2}, {"5.10", 2}, {"8.7L", 3},
                 {"8.10", 3}, {"601.1", 0}, {"", 1}})
            symbols += test::SymbolRecord(code, quint8(group));
        test::OpenTestSymbols(folders->root(), symbols);
        ev = std::make_unique<test::TFixtureEvent>(folders->root(), 2);
    }
    void cleanup()
    {
        // The event goes first, while its folder still exists; the folder goes last.
        ev.reset();
        ClosePiktoFiles();
        folders.reset();
    }

    void paletteOrder()
    {
        // The key pads the group with a blank and the rest with a zero, to two characters each, so
        // that plain text order is number order: 1.2 becomes " 1.02" and sorts before " 1.10".
        QCOMPARE(SymbolSortKey(QStringLiteral("1.1")), QStringLiteral(" 1.01"));
        QCOMPARE(SymbolSortKey(QStringLiteral("10.1")), QStringLiteral("10.01"));
        QCOMPARE(SymbolSortKey(QStringLiteral("8.7L")), QStringLiteral(" 8.7L"));
        QCOMPARE(SymbolSortKey(QStringLiteral("8.L")), QStringLiteral(" 8.0L"));
        const TSymbolLists lists = BuildSymbolLists();
        // In the list for group 3 below, 8.10 precedes 8.7L because their keys are " 8.10" and "
        // 8.7L", and the character 1 sorts before 7.
        QCOMPARE(lists[1], QStringList({"1.1", "1.2", "1.10", "10.1"}));
        QCOMPARE(lists[2], QStringList({"5.2", "5.10"}));
        // Column E: its own symbols, then those of column D.
        QCOMPARE(lists[3], QStringList({"8.10", "8.7L", "5.2", "5.10"}));
        QVERIFY(lists[EmptyPaletteGroup].isEmpty());
        QCOMPARE(PaletteGroupOfColumn(6, false), EmptyPaletteGroup);
        QCOMPARE(PaletteGroupOfColumn(6, true), 4);
        QCOMPARE(PaletteGroupOfColumn(8, false), 8);
    }

    void editsReachEverySharingStage()
    {
        ev->AddPoint(45, 0, 0, 1);
        ev->AddPoint(45, 0, 0, 2);
        ShareControlWithStage(45, 2);
        // The field holds seven characters, so the ten typed here are cut to 5.10ABC and the write
        // still succeeds.
        QVERIFY(WriteDescriptionSlot(45, dsD, QStringLiteral("5.10ABCDEF")));
        QCOMPARE(slotIn(2, dsD), QStringLiteral("5.10ABC"));
        // Both values are filled first; otherwise their being empty after the change of type would
        // prove nothing.
        QVERIFY(WriteDescriptionSlot(45, dsF1, QStringLiteral("3")));
        QVERIFY(WriteDescriptionSlot(45, dsF2, QStringLiteral("4")));
        // A new F type empties both values.
        QVERIFY(WriteFType(45, 1));
        QCOMPARE(slotIn(2, dsFType), QStringLiteral("1"));
        QCOMPARE(slotIn(2, dsF1), QString());
        QCOMPARE(slotIn(1, dsF2), QString());
        QVERIFY(WriteRouteType(45, 4));
        LoadControl(2, 45);
        QCOMPARE(int(ControlBuf[ControlField::RouteType]), 4);
        // Object 46 was never added to the event, so the write reports failure.
        QVERIFY(!WriteDescriptionSlot(46, dsD, QStringLiteral("5.2")));
    }

    // A refused entry keeps the 250 stored beforehand: 40000 exceeds 32767, and -5 is negative.
    // Blanks are dropped before reading, so " 1 20.6" is 120.6 and rounds to 121. Text that is no
    // number, and empty text, store 0.
    void routeDistance_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::newRow("metres") << "120" << 120;
        QTest::newRow("blanks and a fraction") << " 1 20.6" << 121;
        QTest::newRow("largest") << "32767" << 32767;
        QTest::newRow("too long for the field") << "40000" << 250;
        QTest::newRow("negative") << "-5" << 250;
        QTest::newRow("not a number") << "abc" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void routeDistance()
    {
        QFETCH(QString, typed);
        QFETCH(int, stored);
        ev->AddPoint(45, 0, 0, 1);
        ev->AddPoint(45, 0, 0, 2);
        ShareControlWithStage(45, 2);
        QVERIFY(WriteRouteDistance(45, QStringLiteral("250")));
        // The result is not checked because some rows are refused.
        WriteRouteDistance(45, typed);
        QCOMPARE(RouteDistance(45), stored);
        // RouteDistance takes no stage and reads the current one, so the second copy is reached by
        // switching CurrentStage, which is then set back.
        CurrentStage = 2;
        QCOMPARE(RouteDistance(45), stored);
        CurrentStage = 1;
    }
};

VESK_TEST(TestPiktoEditor)
#include "tst_PiktoEditor.moc"
