/*
 * Tests the window that sets a single course from a list of codes, and the command that opens it.
 * The command first lets the user pick a course through a replaceable port, which a test can
 * answer itself by setting the selected record. The window tests then drive the lists, buttons and
 * code field directly on a form made for a known course.
 */
#include "ScopedPort.h"
#include "FixtureEvent.h"
#include "TestFolders.h"
#include "TestMain.h"
#include "courses/Kontroly.h"
#include "courses/RecordList.h"
#include "courses/ui/Tratestv.h"
#include "courses/CoursesPorts.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <optional>

using namespace vesk;
using test::TCourseBuilder;

class TestCourseByCodesWindow : public QObject {
    Q_OBJECT
    std::optional<test::TScopedPort<decltype(CoursesPorts.ShowRecordList)>> m_showRecordList;
    test::TestFolders folders;
    std::unique_ptr<test::TFixtureEvent> ev;

private slots:
    void initTestCase() { RegisterControlRecord(); }
    void init()
    {
        // Brackets the port for one test; the handler assigned later captures that test's locals
        // and must not stay installed after it.
        m_showRecordList.emplace(CoursesPorts.ShowRecordList);
        ev = std::make_unique<test::TFixtureEvent>(folders.root());
        for (int n : {1, 31, 32, 21})
            ev->AddPoint(n);
    }
    void cleanup()
    {
        m_showRecordList.reset();
        ev.reset();
    }

    void commandNeedsASingleCourse()
    {
        ShowCourseByCodes();
        QCOMPARE(ev->Messages, QStringList{QStringLiteral("No courses")});
        const qint32 relay = TCourseBuilder("R", 2).Start(1).Fork({{31}, {32}}).Finish(21).Variants(2).Append();
        QString title;
        // Plays the user's choice: it notes the title and selects the relay course, which the
        // command then has to refuse.
        CoursesPorts.ShowRecordList = [&](const QString &t, int) {
            title = t;
            SelectedCourseRecord = relay;
        };
        ShowCourseByCodes();
        QCOMPARE(title, QStringLiteral("Set the course"));
        QCOMPARE(ev->Messages.last(), QStringLiteral("Only single courses can be set here"));
    }

    void buttonsFollowTheSelectionAndCancelKeepsTheCourse()
    {
        const qint32 id = TCourseBuilder("A").Codes({1, 31, 21}).Append();
        LoadRecordInPlace(rkCourse, id);
        // A copy is needed because CourseBuf is one shared buffer that later loads overwrite.
        const std::vector<quint8> before(CourseBuf, CourseBuf + CourseBufSize);
        {
            TFTrateStv form(id);
            QCOMPARE(form.windowTitle(), QStringLiteral("Set single course"));
            // The rows are start, 31 and finish. Insertion goes after the current row, so it is
            // off at the finish; removal is off at both the start and the finish.
            QCOMPARE(form.DstList->count(), 3);
            QVERIFY(form.IncludeBtn->isEnabled());
            QVERIFY(!form.ExcludeBtn->isEnabled());
            form.DstList->setCurrentRow(1);
            QVERIFY(form.ExcludeBtn->isEnabled());
            form.DstList->setCurrentRow(2);
            QVERIFY(!form.IncludeBtn->isEnabled());
            QVERIFY(!form.ExcludeBtn->isEnabled());
            form.DstList->setCurrentRow(1);
            form.SrcList->setCurrentRow(1);
            form.IncludeBtn->click();
            QCOMPARE(form.DstList->count(), 4);
            // The new code went in after row 1 and became current, giving 1, 31, 32, 21.
            QCOMPARE(form.DstList->currentRow(), 2);
            QCOMPARE(form.DstList->item(2)->text(), QStringLiteral(" 32"));
            form.CancelBtn->click();
        }
        // Reading the record again compares what is stored, not what the form may have left in the
        // buffer.
        LoadRecordInPlace(rkCourse, id);
        QCOMPARE(std::vector<quint8>(CourseBuf, CourseBuf + CourseBufSize), before);
    }

    // Return in the code field adds the typed code once: it does not also
    // press the window's default button and ask about a duplicate.
    void returnAddsATypedCodeOnce()
    {
        const qint32 id = TCourseBuilder("A").Codes({1, 21}).Append();
        TFTrateStv form(id);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.DstList->setCurrentRow(0);
        form.Edit1->setFocus();
        // The first code goes in after the start at row 0, the second after the first, so the
        // selection must move to the new row. Selecting the old text makes the next code replace
        // it.
        for (const char *code : {"31", "32"}) {
            form.Edit1->selectAll();
            QTest::keyClicks(form.Edit1, QLatin1String(code));
            QTest::keyClick(form.Edit1, Qt::Key_Return);
        }
        QCOMPARE(ev->Messages, QStringList());
        QCOMPARE(form.DstList->count(), 4);
        QCOMPARE(form.DstList->item(1)->text(), QStringLiteral(" 31"));
        QCOMPARE(form.DstList->item(2)->text(), QStringLiteral(" 32"));
        // A press of the default button could have closed the window, so it must still be open.
        QVERIFY(form.isVisible());
        form.CancelBtn->click();
    }
};

VESK_TEST(TestCourseByCodesWindow)
#include "tst_CourseByCodesWindow.moc"
