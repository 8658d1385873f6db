/*
 * Opens the relay variants editor and the combined legs editor on small built events and checks
 * their grids, messages and closing behaviour. The variants editor asks for its class through the
 * ShowRecordList port, which the test replaces with a lambda that picks a record directly. Both
 * ports are held in scoped objects renewed around each test, and the prompts are answered from a
 * list queued in the event fixture.
 */
#include "ScopedPort.h"
#include "FixtureEvent.h"
#include "GridText.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "courses/EditorCells.h"
#include "courses/Kontroly.h"
#include "courses/RecordList.h"
#include "courses/RelayLegEditing.h"
#include "courses/ui/EPrevod.h"
#include "courses/ui/EStafet.h"
#include "datastore/RecordFields.h"
#include "datastore/fields/ClassFields.h"
#include "foundation/Prompts.h"
#include "courses/CoursesPorts.h"

#include <QPointer>
#include <QTest>
#include <optional>

using namespace vesk;
using test::TCourseBuilder;
namespace K = ClassField;

using test::Cell;

class TestRelayLegEditors : public QObject {
    Q_OBJECT
    std::optional<test::TScopedPort<decltype(CoursesPorts.ShowRecordList)>> m_showRecordList;
    // The ports sit in optionals so that init and cleanup bound their scope, not the life of the
    // test object.
    std::optional<test::TScopedPort<decltype(CoursesPorts.ShowCombinedLegsEditor)>> m_showCombinedLegsEditor;
    test::TestFolders folders;
    std::unique_ptr<test::TFixtureEvent> ev;

private slots:
    void initTestCase() { RegisterControlRecord(); }
    void init()
    {
        m_showCombinedLegsEditor.emplace(CoursesPorts.ShowCombinedLegsEditor);
        m_showRecordList.emplace(CoursesPorts.ShowRecordList);
        ev = std::make_unique<test::TFixtureEvent>(folders.root());
    }
    void cleanup()
    {
        m_showRecordList.reset();
        m_showCombinedLegsEditor.reset();
        ev.reset();
    }

    void variantsEditorOnlyForClassesWithVariants()
    {
        const qint32 single = TCourseBuilder("A").Codes({1, 31, 21}).Append();
        const qint32 relay = TCourseBuilder("R", 2).Start(1).Fork({{31}, {32}}).Finish(21).Variants(2).Append();
        ev->AddClass("D10", single);
        const qint32 h21 = ev->AddClass("H21", relay, 101);
        ev->EditClass(h21, [](quint8 *c) { SetU16(c, K::CompetitorCount, 2); });
        ev->AddTeamVariant(h21, 1, 2);
        qint32 chosen = 0;
        // Takes the place of the list window: it selects the entry whose record number equals
        // chosen, and with no match leaves the selection alone.
        CoursesPorts.ShowRecordList = [&](const QString &, int kind) {
            for (const TRecordListEntry &e : RecordListEntries(kind))
                if (e.RecordNo == chosen)
                    SetRecordListSelection(kind, e);
        };
        chosen = 1;
        QVERIFY(!ShowVariantsEditor());
        QCOMPARE(ev->Messages, QStringList{QStringLiteral("Class D10 (A) has no variants.")});
        chosen = h21;
        QPointer<TfEditVariant> form = ShowVariantsEditor();
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("Variants: H21"));
        QCOMPARE(form->Grid->RowCount(), 3);
        QCOMPARE(Cell(form->Grid, 3, 1), QStringLiteral("101"));
        // Cell takes the column before the row. Two competitors give rows 1 and 2 below row 0;
        // number 101 has variant 2, and the second has none yet.
        QCOMPARE(Cell(form->Grid, 4, 1), QStringLiteral("2"));
        QCOMPARE(Cell(form->Grid, 4, 2), QString());
        form->close();
        // The form is destroyed some time after close(), so the check keeps the event loop running
        // until the QPointer turns null.
        QTRY_VERIFY(!form);
    }

    // The classes editor's hook opens the editor; closing it with a leg of
    // a used course left out asks, and No drops the class's combined legs.
    void combinedLegsEditorChecksOnClosing()
    {
        const qint32 three = TCourseBuilder("T", 3).Codes({1, 31, 21}).Append();
        const qint32 cls = ev->AddClass("H21", 0);
        ev->SetCombinedLeg(cls, 1, 1, three, 1);
        // The class's second leg is leg 3 of course T, so leg 2 of T is used nowhere; this gap
        // triggers the question on closing.
        ev->SetCombinedLeg(cls, 1, 2, three, 3);
        InstallCombinedLegsEditor();
        CoursesPorts.ShowCombinedLegsEditor(cls);
        QPointer<TfEditPrevod> form = OpenCombinedLegsEditor(cls);
        QCOMPARE(form->windowTitle(), QStringLiteral("H21"));
        QCOMPARE(form->Grid->RowCount(), 3);
        QCOMPARE(Cell(form->Grid, 3, 2), QStringLiteral("T"));
        QCOMPARE(Cell(form->Grid, 4, 2), QStringLiteral("3"));
        // Two prompts appear in turn: mrOk answers the notice and the second value the question.
        // Yes refuses the close, so the same form is still there for the next attempt.
        ev->Answers = {mrOk, mrYes};
        QVERIFY(!form->close());
        QCOMPARE(ev->Messages.last(), QStringLiteral("Correct it? "));
        ev->Answers = {mrOk, mrNo};
        QVERIFY(form->close());
        QCOMPARE(CombinedLegCount(cls), 0);
    }
};

VESK_TEST(TestRelayLegEditors)
#include "tst_RelayLegEditors.moc"
